# Korvalis — the two commands:
#   make run    build the game and start it
#   make test   build and run every test: unit tests, tmux end-to-end tests,
#               the club played over a local OpenSSH server,
#               the unit tests once more with address and undefined-
#               behaviour sanitizers, random key scripts against the
#               sanitized game, a minute of fuzzing the save loader, and
#               the Debian packages built and checked with lintian
# Both first install what the machine lacks (Debian/Ubuntu, as root), or say
# what to install.

SHELL := /bin/bash
.DEFAULT_GOAL := help

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings are errors in CI; at home a newer compiler's new warning should not
# stop anyone from playing.
WERROR ?= $(if $(filter true 1 yes,$(CI)),ON,OFF)

RUN_DIR := build-run
TEST_DIR := build-test
SANITIZE_DIR := build-sanitize
FUZZ_DIR := build-fuzz
# How long `make fuzz` feeds the save loader.
FUZZ_SECONDS ?= 60
# Random key scripts `make monkey` types into the sanitized game, and where it
# writes the failing ones.
MONKEY_CASES ?= 200
MONKEY_FINDINGS ?= $(SANITIZE_DIR)/monkey-findings

# Debian 12 package names. The optional ones are installed along when we
# install anyway: ninja-build (without it CMake writes Makefiles) and
# libbenchmark-dev (for the benchmarks, which the tests do not build).
RUN_PACKAGES := g++ cmake libncurses-dev gettext
# The club's door for browsers (korvalis-web, and the passwords korvalis-club
# sets): Boost.Beast over Boost.Asio, libsodium, found with pkg-config.
RUN_PACKAGES += libboost-dev libsodium-dev pkg-config
# The terminal's script built into korvalis-web, joined from xterm.js's own
# modules: Debian's browser file of it only calls require().
RUN_PACKAGES += node-xterm
# clang with its runtime libraries (libFuzzer among them) builds the fuzzer.
FUZZ_PACKAGES := clang libclang-rt-14-dev
# openssh-server and openssh-client carry the club's test over SSH, which runs
# an sshd of its own on a free local port (on a host run by systemd,
# installing openssh-server also starts the host's sshd).
TEST_PACKAGES := $(RUN_PACKAGES) libgtest-dev tmux openssh-server openssh-client $(FUZZ_PACKAGES)
# The terminal korvalis-web serves to the page, needed when it runs.
WEB_RUN_PACKAGES := libjs-xterm
TEST_PACKAGES += $(WEB_RUN_PACKAGES)
# The club's page in a real browser (tests/e2e/web-browser.py): headless
# Chromium driven through chromium-driver by Python's selenium.
TEST_PACKAGES += chromium chromium-driver python3-selenium
OPTIONAL_PACKAGES := ninja-build libbenchmark-dev

.PHONY: help run test deps-run deps-test deps-fuzz build-run build-test unit e2e e2e-ssh sanitize monkey fuzz clean

help:
	@echo "make run    build Korvalis and start it (needs an 80 x 25 terminal)"
	@echo "make test   build and run all tests (unit, tmux end-to-end, the club over SSH, sanitizers, monkey, fuzzing)"
	@echo "make clean  remove the build directories"
	@echo "make install   build a release and install it (PREFIX=/usr/local, DESTDIR)"
	@echo "make package MAINTAINER='Name <address>'   build a release and write the Debian packages"
	@echo "make check-package   build the Debian packages and check them with lintian"

# ensure_packages REQUIRED OPTIONAL: installs what is missing when we may
# (root with apt-get), otherwise names the command that would.
define ensure_packages
	@required="$(1)"; optional="$(2)"; missing=""; missing_optional=""; \
	if command -v dpkg-query >/dev/null 2>&1; then \
	    for p in $$required; do \
	        dpkg-query -W -f='$${Status}' "$$p" 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	    done; \
	    for p in $$optional; do \
	        dpkg-query -W -f='$${Status}' "$$p" 2>/dev/null | grep -q 'install ok installed' || missing_optional="$$missing_optional $$p"; \
	    done; \
	else \
	    for c in c++ cmake; do command -v $$c >/dev/null 2>&1 || missing="$$missing $$c"; done; \
	    case " $$required " in *" tmux "*) command -v tmux >/dev/null 2>&1 || missing="$$missing tmux";; esac; \
	fi; \
	if [ -z "$$missing$$missing_optional" ]; then exit 0; fi; \
	if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then \
	    echo "Installing:$$missing$$missing_optional"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing $$missing_optional; \
	elif [ -n "$$missing" ]; then \
	    echo "Korvalis needs these packages:$$missing"; \
	    echo "Install them with:  sudo apt-get install$$missing$$missing_optional"; \
	    exit 1; \
	else \
	    echo "Note: not installed (optional):$$missing_optional"; \
	fi
endef

generator = $(if $(shell command -v ninja 2>/dev/null),Ninja,Unix Makefiles)
# A build directory keeps the generator it was first made with.
configure = cmake -S . -B $(1) $(if $(wildcard $(1)/CMakeCache.txt),,-G "$(generator)")

deps-run:
	$(call ensure_packages,$(RUN_PACKAGES),$(OPTIONAL_PACKAGES))

deps-test:
	$(call ensure_packages,$(TEST_PACKAGES),$(OPTIONAL_PACKAGES))

deps-fuzz:
	$(call ensure_packages,$(RUN_PACKAGES) $(FUZZ_PACKAGES),$(OPTIONAL_PACKAGES))

# The programs bring their message catalogs along into $(RUN_DIR)/locale,
# where the game looks first (CMakeLists.txt; tests/cli/run-build.sh checks).
build-run: deps-run
	$(call configure,$(RUN_DIR)) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKORVALIS_TESTS=OFF -DKORVALIS_WERROR=$(WERROR)
	cmake --build $(RUN_DIR) -j $(JOBS) --target korvalis korvalis-headless korvalis-bench korvalis-club

run: build-run
	./$(RUN_DIR)/korvalis

build-test: deps-test
	$(call configure,$(TEST_DIR)) -DCMAKE_BUILD_TYPE=Debug -DKORVALIS_WERROR=$(WERROR)
	cmake --build $(TEST_DIR) -j $(JOBS)

unit: build-test
	ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)

e2e: build-test
	tests/e2e/run.sh $(TEST_DIR)

# The club over a real OpenSSH server on a free local port, played by two
# throwaway accounts, each in a tmux session of its own; as root (without it
# the test says so and passes, under CI=true it fails).
e2e-ssh: build-test
	tests/e2e/club-ssh.sh $(TEST_DIR)

sanitize: deps-test
	$(call configure,$(SANITIZE_DIR)) -DCMAKE_BUILD_TYPE=Debug \
	    -DKORVALIS_SANITIZE=ON -DKORVALIS_WERROR=$(WERROR)
	cmake --build $(SANITIZE_DIR) -j $(JOBS) --target korvalis_tests
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# Plays MONKEY_CASES random cases (seeds 1, 2, ...) against the sanitized
# korvalis-headless --check, JOBS at a time, its keys chosen screen by screen
# and damaging the save files between its runs; a failing case is shrunk and
# written under $(MONKEY_FINDINGS)/. Prints how many cases reached each
# outcome (an attack, a colonization, a victory, ...).
monkey: deps-test
	$(call configure,$(SANITIZE_DIR)) -DCMAKE_BUILD_TYPE=Debug \
	    -DKORVALIS_SANITIZE=ON -DKORVALIS_WERROR=$(WERROR)
	cmake --build $(SANITIZE_DIR) -j $(JOBS) --target korvalis-headless korvalis_monkey
	./$(SANITIZE_DIR)/korvalis_monkey --headless $(SANITIZE_DIR)/korvalis-headless \
	    --cases $(MONKEY_CASES) --jobs $(JOBS) --findings $(MONKEY_FINDINGS)

# Feeds the save loader arbitrary bytes for FUZZ_SECONDS, starting from the
# save pairs of a few real games; anything it finds fails the run and is kept
# under $(FUZZ_DIR)/findings/.
fuzz: deps-fuzz
	$(call configure,$(FUZZ_DIR)) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	    -DKORVALIS_FUZZ=ON -DKORVALIS_TESTS=OFF -DKORVALIS_WERROR=$(WERROR)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target korvalis_load_fuzz korvalis_fuzz_seeds
	rm -rf $(FUZZ_DIR)/seeds $(FUZZ_DIR)/corpus $(FUZZ_DIR)/findings
	mkdir -p $(FUZZ_DIR)/seeds $(FUZZ_DIR)/corpus $(FUZZ_DIR)/findings
	./$(FUZZ_DIR)/korvalis_fuzz_seeds $(FUZZ_DIR)/seeds
	ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ./$(FUZZ_DIR)/korvalis_load_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -max_len=40000 \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/findings/ $(FUZZ_DIR)/corpus $(FUZZ_DIR)/seeds

# All the stages run even when one fails, so one run shows everything;
# the result fails if any stage did.
test: build-test
	@failed=""; \
	echo "=== unit tests ==="; \
	ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS) || failed="$$failed unit"; \
	echo "=== end-to-end tests (tmux) ==="; \
	timeout 600 tests/e2e/run.sh $(TEST_DIR) || failed="$$failed end-to-end"; \
	echo "=== the club over SSH ==="; \
	timeout 180 tests/e2e/club-ssh.sh $(TEST_DIR) || failed="$$failed club-over-ssh"; \
	echo "=== the game in English ==="; \
	timeout 600 tests/lang/check.sh $(TEST_DIR) || failed="$$failed language"; \
	echo "=== unit tests with address and undefined-behaviour sanitizers ==="; \
	$(MAKE) --no-print-directory sanitize || failed="$$failed sanitizer"; \
	echo "=== monkey test ($(MONKEY_CASES) random key scripts, sanitized) ==="; \
	$(MAKE) --no-print-directory monkey || failed="$$failed monkey"; \
	echo "=== fuzzing the save loader ($(FUZZ_SECONDS) s) ==="; \
	$(MAKE) --no-print-directory fuzz || failed="$$failed fuzz"; \
	echo "=== the Debian packages, built and checked with lintian ==="; \
	$(MAKE) --no-print-directory check-package || failed="$$failed package"; \
	if [ -n "$$failed" ]; then echo "make test: FAILED:$$failed"; exit 1; fi; \
	echo "make test: all passed"

clean:
	rm -rf $(RUN_DIR) $(TEST_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)

# --- Installing and the Debian packages ------------------------------------------
# `make install` builds a release and installs the programs into $(PREFIX)/bin,
# the manual pages into $(PREFIX)/share/man/man6, the desktop entry, icon and
# AppStream data under $(PREFIX)/share, and the guide into
# $(PREFIX)/share/doc/korvalis, under DESTDIR when given.
# `make package MAINTAINER='Name <address>'` writes two Debian packages into
# build-package/: korvalis_<version>_<arch>.deb (the game) and
# korvalis-tools_<version>_<arch>.deb (korvalis-headless, korvalis-bench), with
# the programs in /usr/games. MAINTAINER is required: the packages and their
# changelog are signed with it, and there is no address that could stand in.
PREFIX ?= /usr/local
INSTALL_DIR := build-install
PACKAGE_DIR ?= build-package
MAINTAINER ?=
# groff checks the manual pages in the tests; dpkg-shlibdeps (dpkg-dev) finds
# the package's library dependencies (without it they are named by hand).
TEST_PACKAGES += groff-base
PACKAGE_OPTIONAL_PACKAGES := dpkg-dev
# The packages' programs are hardened as Debian builds its own: checked buffer
# functions, stack protectors, and read-only relocations bound at start.
PACKAGE_CXXFLAGS ?= -D_FORTIFY_SOURCE=2 -fstack-protector-strong
PACKAGE_LDFLAGS ?= -Wl,-z,relro -Wl,-z,now

.PHONY: install package check-package clean-install-package

install: deps-run
	$(call configure,$(INSTALL_DIR)) -DCMAKE_BUILD_TYPE=Release -DKORVALIS_TESTS=OFF \
	    -DKORVALIS_WERROR=$(WERROR) -DCMAKE_INSTALL_PREFIX="$(PREFIX)"
	cmake --build $(INSTALL_DIR) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_DIR)

package:
	@if [ -z "$(MAINTAINER)" ]; then \
	    echo "make package needs the packages' maintainer, for example:"; \
	    echo "  make package MAINTAINER='Your Name <you@example.org>'"; \
	    exit 1; \
	fi
	$(call ensure_packages,$(RUN_PACKAGES),$(OPTIONAL_PACKAGES) $(PACKAGE_OPTIONAL_PACKAGES))
	$(call configure,$(PACKAGE_DIR)) -DCMAKE_BUILD_TYPE=Release -DKORVALIS_TESTS=OFF \
	    -DKORVALIS_WERROR=$(WERROR) -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
	    -DKORVALIS_DEBIAN_LAYOUT=ON -DKORVALIS_PACKAGE_MAINTAINER="$(MAINTAINER)" \
	    -DCMAKE_CXX_FLAGS="$(PACKAGE_CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(PACKAGE_LDFLAGS)"
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	rm -f $(PACKAGE_DIR)/korvalis_*.deb $(PACKAGE_DIR)/korvalis-tools_*.deb
	cd $(PACKAGE_DIR) && cpack -G DEB
	@echo "Packages:"; ls -1 $(PACKAGE_DIR)/korvalis_*.deb $(PACKAGE_DIR)/korvalis-tools_*.deb

# Builds both packages in a scratch folder and fails on any error or warning
# of lintian, on a package missing a file or holding the other's, and on a
# desktop entry or AppStream data their validators refuse, and on a service
# of the club in a browser that systemd-analyze (of systemd) refuses or finds
# less hardened, or whose korvalis-web, started from the unpacked package,
# does not serve its pages (libjs-xterm gives the terminal's style sheet).
# The last stage of `make test`: a release build with link-time
# optimization takes minutes.
check-package:
	$(call ensure_packages,$(RUN_PACKAGES) $(WEB_RUN_PACKAGES) lintian dpkg-dev systemd,$(OPTIONAL_PACKAGES) desktop-file-utils appstream)
	JOBS=$(JOBS) tests/package/check.sh

clean: clean-install-package
clean-install-package:
	rm -rf $(INSTALL_DIR) $(PACKAGE_DIR)
