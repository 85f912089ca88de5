#!/usr/bin/env bash
# The Debian packages: `make package` refuses to run without a maintainer or
# with one nobody can reach, and with a real address it builds korvalis and
# korvalis-tools, each holding what belongs to it, which lintian accepts
# without a single error or warning. The desktop entry and the AppStream data
# pass their own validators, the service of the club in a browser passes
# systemd-analyze, hardened, and the package's korvalis-web serves its pages.
#
#   tests/package/check.sh [SOURCE_DIR]
#
# Builds a release into a scratch folder (a few minutes on two cores). Exits
# 77 (skipped) when lintian is missing: apt-get install lintian dpkg-dev.
set -u
SOURCE=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
if ! command -v lintian >/dev/null; then
    echo "SKIP: lintian is missing (apt-get install lintian)"
    exit 77
fi
# shellcheck source=../cli/common.sh
source "$SOURCE/tests/cli/common.sh" package
MAINTAINER='Korvalis Test <test@example.org>'
BUILD=$WORK/build

# No maintainer: a clear refusal before anything is built.
out=$(make -C "$SOURCE" --no-print-directory package PACKAGE_DIR="$BUILD" MAINTAINER= 2>&1)
status=$?
[ $status != 0 ] || fail "make package without MAINTAINER succeeded"
grep -q "MAINTAINER='Your Name <you@example.org>'" <<<"$out" ||
    fail "make package without MAINTAINER did not say how to name one: $out"
[ ! -e "$BUILD" ] || fail "make package without MAINTAINER configured a build"

# Maintainers the packages cannot carry stop the configuration.
for bad in 'Korvalis developers <korvalis@localhost>' 'nobody@example.org' 'Name <no address>' \
           'Name <a@example.org> extra'; do
    if cmake -S "$SOURCE" -B "$WORK/bad" -DKORVALIS_TESTS=OFF -DKORVALIS_DEBIAN_LAYOUT=ON \
             -DKORVALIS_PACKAGE_MAINTAINER="$bad" >"$WORK/bad.log" 2>&1; then
        fail "configuring the packages accepted the maintainer '$bad'"
    fi
    grep -q KORVALIS_PACKAGE_MAINTAINER "$WORK/bad.log" ||
        fail "refusing the maintainer '$bad' did not name the setting"
    rm -rf "$WORK/bad"
done

if ! make -C "$SOURCE" --no-print-directory package PACKAGE_DIR="$BUILD" MAINTAINER="$MAINTAINER" \
         JOBS="${JOBS:-2}" >"$WORK/make.log" 2>&1; then
    tail -30 "$WORK/make.log"
    fail "make package failed"
    verdict
fi
version=$(sed -n 's/^project(korvalis VERSION \([0-9.]*\).*/\1/p' "$SOURCE/CMakeLists.txt")
arch=$(dpkg --print-architecture)
GAME=$BUILD/korvalis_${version}_$arch.deb
TOOLS=$BUILD/korvalis-tools_${version}_$arch.deb
[ -f "$GAME" ] || fail "no $(basename "$GAME")"
[ -f "$TOOLS" ] || fail "no $(basename "$TOOLS")"
[ "$(find "$BUILD" -maxdepth 1 -name '*.deb' | wc -l)" = 2 ] ||
    fail "expected two packages, found: $(cd "$BUILD" && ls ./*.deb)"
[ -f "$GAME" ] && [ -f "$TOOLS" ] || verdict

# --fail-on also fails a run of lintian that could not check the packages.
if ! lintian --fail-on error,warning --display-level '>=warning' "$GAME" "$TOOLS" >"$WORK/lintian.log" 2>&1 ||
   grep -qE '^[EW]: ' "$WORK/lintian.log"; then
    cat "$WORK/lintian.log"
    fail "lintian reports errors or warnings"
fi

# What each package holds.
contents() { dpkg-deb --fsys-tarfile "$1" | tar -t | sed 's|^\./|/|' | grep -v '/$' | sort; }
contents "$GAME" >"$WORK/game.list"
contents "$TOOLS" >"$WORK/tools.list"
for path in /usr/games/korvalis /usr/share/man/man6/korvalis.6.gz \
            /usr/games/korvalis-club /usr/share/man/man6/korvalis-club.6.gz \
            /usr/games/korvalis-web /usr/share/man/man6/korvalis-web.6.gz \
            /usr/lib/systemd/system/korvalis-web@.service \
            /usr/share/doc/korvalis/examples/korvalis-web.conf.example \
            /usr/share/doc/korvalis/copyright /usr/share/doc/korvalis/changelog.gz \
            /usr/share/doc/korvalis/guide.md /usr/share/doc/korvalis/guide.en.md \
            /usr/share/doc/korvalis/guide/first-game-orders.keys \
            /usr/share/locale/en/LC_MESSAGES/korvalis.mo \
            /usr/share/applications/io.github.korvalis.korvalis.desktop \
            /usr/share/icons/hicolor/scalable/apps/korvalis.svg \
            /usr/share/metainfo/io.github.korvalis.korvalis.metainfo.xml; do
    grep -qx "$path" "$WORK/game.list" || fail "korvalis lacks $path"
done
for path in /usr/games/korvalis-headless /usr/games/korvalis-bench \
            /usr/share/man/man6/korvalis-headless.6.gz /usr/share/man/man6/korvalis-bench.6.gz \
            /usr/share/doc/korvalis-tools/copyright /usr/share/doc/korvalis-tools/changelog.gz; do
    grep -qx "$path" "$WORK/tools.list" || fail "korvalis-tools lacks $path"
done
grep -E 'korvalis-(headless|bench)' "$WORK/game.list" && fail "the game's package holds the developer tools"
grep -qE '^/usr/games/korvalis$|/korvalis(-web)?\.6\.gz$|korvalis-web|/usr/share/(applications|icons|metainfo)/' \
    "$WORK/tools.list" && fail "korvalis-tools holds the game's files"
grep -q '\.6$' "$WORK/game.list" "$WORK/tools.list" && fail "a manual page is not compressed"

# The control fields: signed by the maintainer, in games, short descriptions.
for deb in "$GAME" "$TOOLS"; do
    name=$(basename "$deb")
    [ "$(dpkg-deb -f "$deb" Maintainer)" = "$MAINTAINER" ] || fail "$name: Maintainer is '$(dpkg-deb -f "$deb" Maintainer)'"
    [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "$name: Section is not games"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$name: Version is not $version"
    dpkg-deb -f "$deb" Description | awk 'length > 80 {bad = 1} END {exit !bad}' &&
        fail "$name: a description line is longer than 80 columns"
    dpkg-deb --fsys-tarfile "$deb" | tar -xO --wildcards './usr/share/doc/*/changelog.gz' | gzip -dc |
        grep -qF -- " -- $MAINTAINER  " || fail "$name: the changelog is not signed by $MAINTAINER"
done

# korvalis-web serves the terminal's style sheet of libjs-xterm, and the
# members' passwords are hashed and checked with libsodium: the game's
# package depends on both.
depends=$(dpkg-deb -f "$GAME" Depends)
for library in libjs-xterm libsodium23; do
    grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "korvalis does not depend on $library: $depends"
done

# The pages, the desktop entry and the AppStream data as installed.
mkdir -p "$WORK/root"
dpkg-deb -x "$GAME" "$WORK/root"
for page in korvalis korvalis-web; do
    gzip -dc "$WORK/root/usr/share/man/man6/$page.6.gz" | cmp -s - "$SOURCE/man/$page.6" ||
        fail "$page.6.gz is not the page of the source"
done
desktop=$WORK/root/usr/share/applications/io.github.korvalis.korvalis.desktop
grep -qx 'Terminal=true' "$desktop" || fail "the desktop entry does not open a terminal"
grep -qx 'Exec=korvalis' "$desktop" || fail "the desktop entry does not start korvalis"
if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
else
    echo "note: desktop-file-validate is missing (apt-get install desktop-file-utils), not checked"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --pedantic \
        "$WORK/root/usr/share/metainfo/io.github.korvalis.korvalis.metainfo.xml" >"$WORK/appstream.log" 2>&1 ||
        fail "appstreamcli validate: $(cat "$WORK/appstream.log")"
    grep -qE '^[EWIP]: ' "$WORK/appstream.log" && fail "appstreamcli has remarks: $(cat "$WORK/appstream.log")"
else
    echo "note: appstreamcli is missing (apt-get install appstream), not checked"
fi

# The package's korvalis-web serves a club from the unpacked tree, started as
# the service starts it: the login page, the page's own script, and the
# terminal's script (built into the program) and style sheet (libjs-xterm's).
# SIGTERM ends it with status 0.
get() {  # get PORT PATH: the whole answer, head and body
    local answer
    exec 3<>"/dev/tcp/127.0.0.1/$1" || return 1
    printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n\r\n' "$2" "$1" >&3
    answer=$(timeout 10 cat <&3)
    exec 3<&-
    printf '%s' "$answer"
}
if [ -x "$WORK/root/usr/games/korvalis-web" ]; then
    install -d -m 700 "$WORK/club"
    "$WORK/root/usr/games/korvalis-web" "$WORK/club" --listen 127.0.0.1:0 --behind-proxy 2>"$WORK/web.log" &
    web=$!
    port=
    for _ in $(seq 100); do
        port=$(sed -n 's|^korvalis-web: serving the club .* at http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$WORK/web.log")
        [ -n "$port" ] && break
        kill -0 $web 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$port" ]; then
        fail "the package's korvalis-web did not start: $(cat "$WORK/web.log")"
    else
        for check in '/:<form' '/static/korvalis-web.js:window.term' '/xterm/xterm.js:Terminal' '/xterm/xterm.css:.xterm'; do
            path=${check%%:*} expected=${check#*:}
            answer=$(get "$port" "$path")
            head -1 <<<"$answer" | grep -q '^HTTP/1.1 200' && grep -qF -- "$expected" <<<"$answer" ||
                fail "the package's korvalis-web: GET $path answered $(head -1 <<<"$answer")"
        done
        kill -TERM $web 2>/dev/null
        for _ in $(seq 100); do
            kill -0 $web 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 $web 2>/dev/null; then
            kill -KILL $web
            fail "the package's korvalis-web did not end within 10 s of SIGTERM"
        fi
    fi
    wait $web
    status=$?
    [ -z "$port" ] || [ $status = 0 ] ||
        fail "the package's korvalis-web ended with status $status on SIGTERM: $(tail -3 "$WORK/web.log")"
fi

# The service korvalis-web@ACCOUNT as the package installs it: systemd takes
# it without a remark, it runs the package's korvalis-web as the account, it
# may write the very folder it serves and nothing else, and it is hardened.
# systemd-analyze reads the unit from the unpacked package, which gets the
# host's own units beside it for the targets it names.
unit=/usr/lib/systemd/system/korvalis-web@.service
if ! command -v systemd-analyze >/dev/null; then
    fail "systemd-analyze is missing (apt-get install systemd): the service is not checked"
elif [ -f "$WORK/root$unit" ]; then
    host_units=
    for dir in /usr/lib/systemd/system /lib/systemd/system; do
        [ -f "$dir/sysinit.target" ] && host_units=$dir && break
    done
    [ -n "$host_units" ] || fail "the host's systemd units are missing (apt-get install systemd)"
    analyze() { MANPATH=$WORK/root/usr/share/man systemd-analyze --root="$WORK/root" "$@"; }
    cp -an "$host_units/." "$WORK/root/usr/lib/systemd/system/"
    if ! analyze verify korvalis-web@korvalis.service >"$WORK/verify.log" 2>&1 || [ -s "$WORK/verify.log" ]; then
        fail "systemd-analyze verify: $(cat "$WORK/verify.log")"
    fi
    # A unit whose program is missing does not pass: the check above reads
    # this very root and its programs.
    sed 's|^ExecStart=/usr/games/korvalis-web |ExecStart=/usr/games/korvalis-absent |' "$WORK/root$unit" \
        >"$WORK/root/usr/lib/systemd/system/korvalis-absent@.service"
    analyze verify korvalis-absent@korvalis.service >/dev/null 2>&1 &&
        fail "systemd-analyze verify took a unit whose program is missing"
    rm -f "$WORK/root/usr/lib/systemd/system/korvalis-absent@.service"

    # The settings as systemd reads them, the last of each key.
    setting() { sed -n "s/^$1=//p" "$WORK/root$unit" | tail -1; }
    [ "$(setting User)" = %i ] || fail "the service does not run as the account its instance names: User=$(setting User)"
    exec_start=$(setting ExecStart)
    read -r program folder _ <<<"$exec_start"
    [ "$program" = /usr/games/korvalis-web ] || fail "the service starts $program"
    [ "$(setting ReadWritePaths)" = "$folder" ] ||
        fail "the service serves $folder but may write $(setting ReadWritePaths)"
    for option in --listen --behind-proxy; do
        grep -qE -- "(^| )$option( |$)" <<<"$exec_start" || fail "the service does not start korvalis-web with $option"
    done
    grep -qx 'EnvironmentFile=-/etc/korvalis/web-%i.conf' "$WORK/root$unit" ||
        fail "the service does not read /etc/korvalis/web-ACCOUNT.conf"

    # Each of these fully in force, as systemd-analyze security rates it.
    analyze security --offline=yes --json=short korvalis-web@korvalis.service >"$WORK/security.json" 2>&1 ||
        fail "systemd-analyze security: $(head -c 300 "$WORK/security.json")"
    tr '{' '\n' <"$WORK/security.json" >"$WORK/security.lines"
    for field in UserOrDynamicUser NoNewPrivileges ProtectSystem ProtectHome PrivateTmp PrivateDevices \
                 ProtectKernelTunables ProtectControlGroups LockPersonality RestrictRealtime \
                 SystemCallArchitectures UMask RestrictAddressFamilies_AF_PACKET RestrictAddressFamilies_OTHER; do
        grep -q "^\"set\":true,.*\"json_field\":\"$field\",.*\"exposure\":null" "$WORK/security.lines" ||
            fail "the service lacks $field: $(grep "\"json_field\":\"$field\"" "$WORK/security.lines")"
    done
    analyze security --offline=yes --threshold=40 korvalis-web@korvalis.service >"$WORK/security.log" 2>&1 ||
        fail "the service's exposure is above 4.0: $(tail -1 "$WORK/security.log")"
fi

verdict
