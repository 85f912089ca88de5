#!/usr/bin/env bash
# `cmake --install` into a scratch DESTDIR: the five programs land in bin/
# and run from there, the manual pages in share/man/man6/, the desktop entry,
# icon, AppStream data and documents under share/, the service of the club in
# a browser under lib/systemd/system/, naming korvalis-web where it was
# installed, and nothing else of the build comes along.
#
#   tests/cli/install.sh CMAKE BUILD_DIR SOURCE_DIR VERSION
set -u
if [ $# -ne 4 ]; then
    echo "usage: $0 CMAKE BUILD_DIR SOURCE_DIR VERSION" >&2
    exit 2
fi
CMAKE=$1 BUILD=$2 SOURCE=$3 VERSION=$4
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh" "install"
PREFIX=/opt/korvalis-test
ROOT=$WORK/root$PREFIX

if ! DESTDIR=$WORK/root "$CMAKE" --install "$BUILD" --prefix "$PREFIX" >"$WORK/log" 2>&1; then
    cat "$WORK/log"
    echo "FAIL: cmake --install failed"
    exit 1
fi
# Nothing lands outside DESTDIR: everything is under the prefix.
[ "$(ls -A "$WORK/root")" = opt ] || fail "installed outside the prefix: $(ls -A "$WORK/root")"

[ "$(ls "$ROOT/bin" 2>/dev/null | tr '\n' ' ')" = "korvalis korvalis-bench korvalis-club korvalis-headless korvalis-web " ] ||
    fail "bin/ holds '$(ls "$ROOT/bin" 2>/dev/null | tr '\n' ' ')', expected the five programs"
for name in korvalis korvalis-club korvalis-web korvalis-headless korvalis-bench; do
    program=$ROOT/bin/$name
    if [ ! -x "$program" ]; then
        fail "$name is not installed as a program"
        continue
    fi
    out=$(env -u TERM "$program" --version </dev/null 2>&1)
    [ "$out" = "$name $VERSION" ] || fail "installed $name --version printed '$out'"
    page=$ROOT/share/man/man6/$name.6
    cmp -s "$page" "$SOURCE/man/$name.6" || fail "share/man/man6/$name.6 is missing or not the page of the source"
done
[ "$(ls "$ROOT/share/man/man6" 2>/dev/null | wc -l)" = 5 ] || fail "share/man/man6 holds more or less than the five pages"

# The service starts the korvalis-web of this install, and is otherwise the
# unit of the source; its settings' example lies with the documents.
unit=$ROOT/lib/systemd/system/korvalis-web@.service
if [ ! -f "$unit" ]; then
    fail "lib/systemd/system/korvalis-web@.service is not installed"
else
    grep -qx "ExecStart=$PREFIX/bin/korvalis-web /srv/%i .*" "$unit" ||
        fail "the service does not start $PREFIX/bin/korvalis-web: $(grep '^ExecStart=' "$unit")"
    sed "s|@KORVALIS_WEB_PROGRAM@|$PREFIX/bin/korvalis-web|g" "$SOURCE/packaging/korvalis-web@.service.in" |
        cmp -s - "$unit" || fail "the installed service differs from packaging/korvalis-web@.service.in beyond the program"
fi
cmp -s "$ROOT/share/doc/korvalis/examples/korvalis-web.conf.example" "$SOURCE/packaging/korvalis-web.conf.example" ||
    fail "share/doc/korvalis/examples/korvalis-web.conf.example is missing or not the one of the source"

# Beside them the desktop entry, its icon and the AppStream data, each as in
# the source, and the README, the licence and the player's guide (German and
# English) with its key scripts in the game's documents.
for pair in applications/io.github.korvalis.korvalis.desktop:packaging/io.github.korvalis.korvalis.desktop \
            icons/hicolor/scalable/apps/korvalis.svg:packaging/korvalis.svg \
            metainfo/io.github.korvalis.korvalis.metainfo.xml:packaging/io.github.korvalis.korvalis.metainfo.xml \
            doc/korvalis/README.md:README.md doc/korvalis/LICENSE:LICENSE doc/korvalis/guide.md:docs/guide.md \
            doc/korvalis/guide.en.md:docs/guide.en.md; do
    installed=${pair%%:*} source=${pair#*:}
    cmp -s "$ROOT/share/$installed" "$SOURCE/$source" || fail "share/$installed is missing or not $source"
done
# The English catalog, where the build had msgfmt to make it.
if [ -e "$BUILD/locale/en/LC_MESSAGES/korvalis.mo" ]; then
    cmp -s "$ROOT/share/locale/en/LC_MESSAGES/korvalis.mo" "$BUILD/locale/en/LC_MESSAGES/korvalis.mo" ||
        fail "share/locale/en/LC_MESSAGES/korvalis.mo is missing or not the build's catalog"
fi
guide_keys=$(cd "$SOURCE/docs/guide" && ls ./*.keys | wc -l)
[ "$guide_keys" -gt 0 ] && [ "$(ls "$ROOT/share/doc/korvalis/guide"/*.keys 2>/dev/null | wc -l)" = "$guide_keys" ] ||
    fail "share/doc/korvalis/guide lacks the guide's $guide_keys key scripts"
# The entry names a program that was installed, started in a terminal.
grep -qx 'Exec=korvalis' "$ROOT/share/applications/io.github.korvalis.korvalis.desktop" &&
    grep -qx 'Terminal=true' "$ROOT/share/applications/io.github.korvalis.korvalis.desktop" ||
    fail "the desktop entry does not start korvalis in a terminal"
if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$ROOT/share/applications/io.github.korvalis.korvalis.desktop" 2>&1) && [ -z "$out" ] ||
        fail "desktop-file-validate: $out"
fi
if command -v appstreamcli >/dev/null; then
    out=$(appstreamcli validate --no-net --pedantic "$ROOT/share/metainfo/io.github.korvalis.korvalis.metainfo.xml" 2>&1) ||
        fail "appstreamcli validate: $out"
fi
# The AppStream data names the game's languages, German and one for each
# catalog of po/, and the project's page.
for lang in de $(cd "$SOURCE/po" && ls -- *.po | sed 's/\.po$//'); do
    grep -q "<lang>$lang</lang>" "$ROOT/share/metainfo/io.github.korvalis.korvalis.metainfo.xml" ||
        fail "the AppStream data does not list the language $lang"
done
grep -q '<url type="homepage">https://' "$ROOT/share/metainfo/io.github.korvalis.korvalis.metainfo.xml" ||
    fail "the AppStream data names no homepage"

# The installed game plays: the banner, the main menu, Esc and the farewell.
if [ -x "$ROOT/bin/korvalis-headless" ]; then
    out=$(cd "$WORK" && printf 'x<Esc>x' | "$ROOT/bin/korvalis-headless" --seed 1 2>&1)
    status=$?
    [ $status = 0 ] || fail "installed korvalis-headless: status $status, expected 0"
    grep -q 'Das war Korvalis 4' <<<"$out" || fail "installed korvalis-headless did not reach the farewell"
fi
# The page is found by man through the installed tree.
if command -v man >/dev/null; then
    MANPATH=$ROOT/share/man MANWIDTH=80 man 6 korvalis 2>/dev/null | grep -q 'korvalis - turn-based' ||
        fail "man 6 korvalis does not show the installed page"
fi

verdict
