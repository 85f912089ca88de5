#!/usr/bin/env bash
# What `make run` builds, checked without building the game a second time:
#  - the Makefile's own configure line, played into a scratch build folder,
#    and its own list of targets: building that list compiles every
#    catalog of po/ into locale/ beside the programs, where a program
#    started from its build folder looks first (catalogFolders());
#  - the catalogs built there for real, and the tests' korvalis-headless
#    started from that folder, as `make run` starts its korvalis: --lang en
#    and an English locale both give the English main menu.
# A few seconds: a configure, a dry run and msgfmt.
#
#   tests/cli/run-build.sh SOURCE_DIR HEADLESS
set -u
if [ $# -ne 2 ]; then
    echo "usage: $0 SOURCE_DIR HEADLESS" >&2
    exit 2
fi
SOURCE=$(cd "$1" && pwd) || exit 2
HEADLESS=$2
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh" run-build
# A make above this test (make test) must not hand its flags to ours.
unset MAKEFLAGS MFLAGS MAKELEVEL MAKEOVERRIDES
BUILD=$WORK/build-run

# The recipe of `make build-run` with this build folder, as make would run
# it (continued lines joined): its configure line and its build line.
if ! recipe=$(make -n -s --no-print-directory -C "$SOURCE" build-run RUN_DIR="$BUILD" 2>&1); then
    fail "make -n build-run: $recipe"
    verdict
fi
recipe=$(sed -e ':a' -e '/\\$/{N; s/\\\n//; ba' -e '}' <<<"$recipe")
configure=$(grep -E '^cmake -S ' <<<"$recipe")
build=$(grep -E '^cmake --build ' <<<"$recipe")
targets=$(sed -n 's/.* --target \(.*\)$/\1/p' <<<"$build")
if [ -z "$configure" ] || [ -z "$targets" ]; then
    fail "make -n build-run shows no configure line and build line with --target:"
    printf '%s\n' "$recipe" | sed 's/^/  /'
    verdict
fi
echo "make run builds: $targets"
(cd "$SOURCE" && eval "$configure") >"$WORK/configure.log" 2>&1 || {
    fail "the configure line of make run failed: $configure"
    tail -5 "$WORK/configure.log" | sed 's/^/  /'
    verdict
}

# Every command building the list would run, nothing run.
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$BUILD/CMakeCache.txt")
read -r -a target_list <<<"$targets"
if [ "$generator" = Ninja ]; then
    ninja -C "$BUILD" -t commands "${target_list[@]}" >"$WORK/commands" 2>&1 ||
        fail "ninja lists no commands for make run's targets: $(tail -3 "$WORK/commands")"
else
    # make's dry run prints every command, and stops at the first program
    # whose libraries are not built yet (-k: at each of them); the
    # catalogs' commands come before.
    cmake --build "$BUILD" --target "${target_list[@]}" -- -n -k >"$WORK/commands" 2>&1
fi
for po in "$SOURCE"/po/*.po; do
    lang=$(basename "$po" .po)
    mo=$BUILD/locale/$lang/LC_MESSAGES/korvalis.mo
    grep -F "msgfmt" "$WORK/commands" | grep -qF -- "-o $mo" ||
        fail "make run builds no $lang catalog beside its programs ($mo)"
done

# The catalogs built for real, and a program of that folder speaking English.
cmake --build "$BUILD" --target korvalis_catalogs >"$WORK/catalogs.log" 2>&1 ||
    fail "the catalogs do not build: $(tail -3 "$WORK/catalogs.log")"
cp "$HEADLESS" "$BUILD/korvalis-headless" || fail "cannot copy $HEADLESS"
mkdir -p "$WORK/play"
menu() { # LINE-OF-THE-MENU ENV... -- ARGS...
    local want=$1
    shift
    local env=()
    while [ "$1" != -- ]; do
        env+=("$1")
        shift
    done
    shift
    local screen status
    screen=$(cd "$WORK/play" && printf 'x' | env "${env[@]}" "$BUILD/korvalis-headless" --seed 1 "$@" 2>"$WORK/stderr")
    status=$?
    # 3: the keys ran out at the main menu, as they should.
    if [ $status != 3 ]; then
        fail "korvalis-headless $* (${env[*]}) ended with status $status: $(head -2 "$WORK/stderr")"
    elif ! grep -qE "^ +$want\$" <<<"$screen"; then
        fail "korvalis-headless $* (${env[*]}) shows no '$want' in its main menu:"
        tail -8 <<<"$screen" | sed 's/^/  /'
    fi
}
menu "New game" -- --lang en
menu "New game" -u LC_ALL LANG=en_GB.UTF-8 --
menu "Neues spiel" -- --lang de
menu "Neues spiel" -u LC_ALL LANG=de_DE.UTF-8 --

verdict
