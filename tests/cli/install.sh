#!/usr/bin/env bash
# `cmake --install` into a scratch DESTDIR: the three programs land in bin/
# and run from there, the manual pages in share/man/man6/, and nothing else
# of the build comes along.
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

[ "$(ls "$ROOT/bin" 2>/dev/null | tr '\n' ' ')" = "korvalis korvalis-bench korvalis-headless " ] ||
    fail "bin/ holds '$(ls "$ROOT/bin" 2>/dev/null | tr '\n' ' ')', expected the three programs"
for name in korvalis korvalis-headless korvalis-bench; do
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
[ "$(ls "$ROOT/share/man/man6" 2>/dev/null | wc -l)" = 3 ] || fail "share/man/man6 holds more or less than the three pages"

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
