#!/usr/bin/env bash
# The layer check (cmake/check_layers.sh) passes the real src/ and fails a
# copy of it with one bad include added, naming the file, the include and
# the rule; an allowed include in the copy still passes.
#
#   tests/layers/rules.sh CHECK_SCRIPT SRC_DIR
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 CHECK_SCRIPT SRC_DIR" >&2
    exit 2
fi
CHECK=$1
SRC=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-layers.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=$((failed + 1))
}

if ! out=$("$CHECK" "$SRC" 2>&1); then
    fail "the real tree breaks a rule:"
    echo "$out"
fi

cp -r "$SRC" "$WORK/src"

# layer | line added to a new file of that layer | words the complaint holds (empty: allowed)
cases=(
    'state|#include "console/Console.h"|state includes nothing of the other layers'
    'state|#include "platform/Backend.h"|state includes nothing of the other layers'
    'console|#include "flow/GameCycle.h"|console never includes flow/, turn/ or actions/'
    'console|#include "turn/YearEnd.h"|console never includes flow/, turn/ or actions/'
    'console|#include "actions/Units.h"|console never includes flow/, turn/ or actions/'
    'actions|#include "turn/PlayerTurn.h"|actions never includes turn/ or flow/'
    'actions|#include "flow/Missions.h"|actions never includes turn/ or flow/'
    'turn|#include "flow/Settings.h"|turn never includes flow/'
    'platform|#include "console/Console.h"|platform sits under console'
    'flow|#include "platform/CursesBackend.h"|only the interface platform/Backend.h'
    'console|#include <curses.h>|only src/platform includes curses'
    'turn|  #  include <ncursesw/curses.h>|only src/platform includes curses'
    'console|#include "../flow/Settings.h"|never a relative path'
    'actions|#include "orders/Order.h"|orders/ is no layer'
    'web|#include "console/Console.h"|web includes only state/'
    'web|#include "platform/Backend.h"|web includes only state/'
    'web|#include <ncurses.h>|only src/platform includes curses'
    'flow|#include "web/Login.h"|no layer includes web/'
    'state|#include "web/Passwords.h"|no layer includes web/'
    'platform|#include "web/Login.h"|no layer includes web/'
    'web|#include "state/Club.h"|'
    'web|#include "Login.h"|'
    'flow|#include "turn/YearEnd.h"|'
    'turn|#include "actions/Units.h"|'
    'actions|#include "console/Draw.h"|'
    'console|#include "platform/Backend.h"|'
    'platform|#include "state/Cp850.h"|'
    'platform|#include <curses.h>|'
    'console|#include "Draw.h"|'
    'console|// #include "flow/Settings.h"|'
)
for c in "${cases[@]}"; do
    IFS='|' read -r layer line complaint <<<"$c"
    probe=$WORK/src/$layer/LayerProbe.cpp
    printf '// A probe of the layer check.\n%s\n' "$line" >"$probe"
    out=$("$CHECK" "$WORK/src" 2>&1)
    status=$?
    include=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*//' <<<"$line")
    if [ -z "$complaint" ]; then
        [ "$status" -eq 0 ] || fail "$layer: '$line' is allowed, yet: $out"
    elif [ "$status" -eq 0 ]; then
        fail "$layer: '$line' passed"
    elif ! grep -qF -- "$probe:2: $include: " <<<"$out" || ! grep -qF -- "$complaint" <<<"$out"; then
        fail "$layer: '$line' should name the file, the include and '$complaint', got: $out"
    fi
    rm -f "$probe"
done

# A folder the rules do not know is refused as a whole.
mkdir "$WORK/src/orders"
echo '#include "state/GameState.h"' >"$WORK/src/orders/Order.h"
if out=$("$CHECK" "$WORK/src" 2>&1); then
    fail "a folder outside the layers passed"
elif ! grep -qF "$WORK/src/orders/Order.h: src/orders/ is no layer" <<<"$out"; then
    fail "a folder outside the layers: got $out"
fi

[ "$failed" -eq 0 ] && echo "layer rules: ${#cases[@]} includes and an unknown folder checked"
exit $((failed > 0))
