#!/usr/bin/env bash
# The Debian packages: `make package` refuses to run without a maintainer or
# with one nobody can reach, and with a real address it builds korvalis and
# korvalis-tools, each holding what belongs to it, which lintian accepts
# without a single error or warning. The desktop entry and the AppStream data
# pass their own validators.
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
grep -qE '^/usr/games/korvalis$|/korvalis\.6\.gz$|/usr/share/(applications|icons|metainfo)/' "$WORK/tools.list" &&
    fail "korvalis-tools holds the game's files"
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

# The page, the desktop entry and the AppStream data as installed.
mkdir -p "$WORK/root"
dpkg-deb -x "$GAME" "$WORK/root"
gzip -dc "$WORK/root/usr/share/man/man6/korvalis.6.gz" | cmp -s - "$SOURCE/man/korvalis.6" ||
    fail "korvalis.6.gz is not the page of the source"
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

verdict
