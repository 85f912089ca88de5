#!/usr/bin/env bash
# korvalis-club in a scratch club, as the account running the check: new makes
# the game the settings screen makes (the record equals korvalis-bench's at
# the first human's turn), list and status say whose turn it is, the saves
# load in the plain game, files are the group's only, chronicle writes a
# game's chronicle as a table or a chart, a game whose first turn is its
# maker's tells nobody, and bad input is one line on standard error with
# status 2, leaving the club as it was.
#
#   club.sh KORVALIS-CLUB KORVALIS-BENCH KORVALIS-HEADLESS
set -u
CLUB=$1
BENCH=$2
HEADLESS=$3
source "$(dirname "$0")/common.sh" club
cd "$WORK" || exit 1
ME=$(id -un)
DIR=$WORK/club

"$CLUB" --help </dev/null >help.out 2>&1 && head -1 help.out | grep -q "^Usage: korvalis-club DIR add NAME KEYFILE" ||
    fail "--help: $(head -1 help.out)"
"$CLUB" --version </dev/null | grep -qx "korvalis-club [0-9][0-9.]*" || fail "--version: $("$CLUB" --version 2>&1)"

"$CLUB" "$DIR" new G --humans "$ME,$ME" --cpus 3 --seed 7 --aggr 50 >new.out 2>&1 ||
    fail "new G ended with $?: $(cat new.out)"
"$BENCH" --humans 2 --cpus 3 --years 0 --seed 7 --aggr 50 --names "$ME/Planet0" --names "$ME/Planet1" \
    --save bench >/dev/null 2>&1 || fail "korvalis-bench ended with $?"
for f in KV1.dat KV2.dat; do
    cmp -s "bench/$f" "$DIR/games/G/$f" || fail "$f of new G is not the game korvalis-bench sets up"
done
[ "$(cat "$DIR/games/G/seats")" = "$(printf '0 %s\n1 %s' "$ME" "$ME")" ] ||
    fail "the seats of G are '$(cat "$DIR/games/G/seats")'"

# Names from --names, a computer-free game, a second club game.
"$CLUB" "$DIR" new Zwei_2 --humans "$ME" --cpus 0 --names "Kapitan/Heimat" --type 2 >/dev/null 2>&1 ||
    fail "new Zwei_2 ended with $?"

"$CLUB" "$DIR" list >list.out 2>list.err || fail "list ended with $?"
[ -s list.err ] && fail "list wrote to standard error: $(cat list.err)"
[ "$(cat list.out)" = "$(printf 'G 2200 %s -\nZwei_2 2200 %s -' "$ME" "$ME")" ] || fail "list printed: $(cat list.out)"
"$CLUB" "$DIR" status >status.out 2>&1 || fail "status ended with $?"
[ "$(wc -l <status.out)" = 2 ] && grep -q "^G 2200" status.out && grep -q "^Zwei_2 2200" status.out ||
    fail "status printed: $(cat status.out)"

# The club account's files and nobody else's, whatever the umask.
bad_modes=$(find "$DIR" \( -type d ! -perm 0700 \) -o \( -type f ! -perm 0600 \))
[ -z "$bad_modes" ] || fail "made with other modes: $bad_modes"

# A damaged or foreign entry is marked, and
# the rest of the list still comes.
mkdir "$DIR/games/kaputt" && echo "0 $ME" >"$DIR/games/kaputt/seats"
echo junk >"$DIR/games/stray-file"
"$CLUB" "$DIR" list >list.out 2>&1 || fail "list with damaged entries ended with $?"
grep -q "^kaputt ! damaged" list.out || fail "the folder without saves is not marked: $(cat list.out)"
grep -q "^stray-file ! damaged" list.out || fail "the stray file is not marked: $(cat list.out)"
grep -q "^G 2200 $ME -$" list.out || fail "a damaged entry hid G: $(cat list.out)"
"$CLUB" "$DIR" status >status.out 2>&1 || fail "status with damaged entries ended with $?"
[ "$(wc -l <status.out)" = 2 ] || fail "status with damaged entries printed: $(cat status.out)"

# The saves, copied to an empty folder, load in the plain game.
mkdir copy && cp "$DIR/games/G/KV1.dat" "$DIR/games/G/KV2.dat" copy/
printf '<Enter><Down><Enter>0<Enter><Enter><Enter><Enter>' >load.keys
(cd copy && "$HEADLESS" --keys ../load.keys --screens >screens.txt 2>&1)
grep -q "laden fehlgeschlagen" copy/screens.txt && fail "the saves of G do not load"
grep -q "Jahr beenden" copy/screens.txt || fail "the saves of G do not reach the orders menu"
grep -q "Spieler $ME" copy/screens.txt || fail "the first human is not named after its login"

# Bad input: status 2, one line on standard error, and the club unchanged.
before=$(cd "$DIR" && find . -printf '%p %s %T@\n' | sort)
while IFS= read -r row; do
    IFS='|' read -ra args <<<"$row"
    "$CLUB" "${args[@]//@ME@/$ME}" >out 2>err
    status=$?
    [ "$status" = 2 ] || fail "'${args[*]}' ended with $status, not 2"
    [ "$(wc -l <err)" = 1 ] || fail "'${args[*]}': $(wc -l <err) lines on standard error: $(cat err)"
    grep -q "^korvalis-club: " err || fail "'${args[*]}': the message does not name the program"
    [ -s out ] && fail "'${args[*]}' wrote to standard output"
done <<ROWS
$DIR|new|G|--humans|@ME@
$DIR|new|../evil|--humans|@ME@
$DIR|new|-x|--humans|@ME@
$DIR|new|.x|--humans|@ME@
$DIR|new|a/b|--humans|@ME@
$DIR|new|\$(id)|--humans|@ME@
$DIR|new|H|--humans|no-such-login-here
$DIR|new|H|--humans|@ME@,no-such-login-here
$DIR|new|H|--humans|../root
$DIR|new|H|--humans|
$DIR|new|H|--humans|,
$DIR|new|H|--humans|@ME@,
$DIR|new|H
$DIR|new|H|--humans|@ME@|--cpus|x
$DIR|new|H|--humans|@ME@|--cpus|100
$DIR|new|H|--humans|@ME@|--seed|-1
$DIR|new|H|--humans|@ME@|--difficulty|0
$DIR|new|H|--humans|@ME@|--names|ohne-schraegstrich
$DIR|new|H|--humans|@ME@|--names|a/b|--names|c/d
$DIR|new|H|--humans|@ME@|--bogus
$DIR|new
$DIR|list|extra
$DIR|status|../x
$DIR|status|@ME@|extra
$DIR|members|extra
$DIR|set|invite-limit|x
$DIR|set|invite-limit|-1
$DIR|set|bogus|1
$DIR|set|invite-limit
$DIR|chronicle
$DIR|chronicle|G
$DIR|chronicle|G|bad.txt
$DIR|chronicle|G|bad
$DIR|chronicle|../G|bad.csv
$DIR|chronicle|Nope|bad.csv
$DIR|chronicle|G|bad.csv|extra
$DIR|bogus
$DIR
$WORK/no-such-club|list
$WORK/no-such-club|status
ROWS
after=$(cd "$DIR" && find . -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "bad input changed the club: $(diff <(echo "$before") <(echo "$after"))"
ls bad* >/dev/null 2>&1 && fail "bad input wrote a chronicle: $(ls bad*)"

# The chronicle of G, before any year of it has ended: a table of the year
# column alone, and a chart, written whole; none while a member plays G.
"$CLUB" "$DIR" chronicle G G.csv >out 2>err || fail "chronicle G G.csv ended with $?: $(cat err)"
[ -s out ] || [ -s err ] && fail "chronicle G G.csv said: $(cat out err)"
[ "$(cat G.csv)" = year ] || fail "the chronicle of a game without a year ended is: $(cat G.csv)"
"$CLUB" "$DIR" chronicle G G.svg >out 2>err || fail "chronicle G G.svg ended with $?: $(cat err)"
grep -q '^<svg ' G.svg && tail -1 G.svg | grep -q '^</svg>$' || fail "G.svg is no whole chart"
if command -v flock >/dev/null; then
    flock "$DIR/games/G/lock" sleep 3 &
    holder=$!
    sleep 0.5
    "$CLUB" "$DIR" chronicle G busy.csv >out 2>err
    status=$?
    [ "$status" = 1 ] && grep -q "G is being played" err && [ ! -e busy.csv ] ||
        fail "chronicle of a game being played ended with $status: $(cat out err)"
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
fi

# A notify command: a game whose first turn is its maker's own tells nobody.
printf '#!/bin/sh\necho "$@" >>%s\n' "'$WORK/notified'" >"$DIR/notify"
chmod 700 "$DIR/notify"
"$CLUB" "$DIR" new Drei --humans "$ME" --cpus 1 >/dev/null 2>&1 || fail "new Drei ended with $?"
sleep 0.5
[ -e "$WORK/notified" ] && fail "the maker of Drei was told of its own turn: $(cat "$WORK/notified")"
[ -e "$DIR/notify.log" ] && fail "notify.log after new Drei: $(cat "$DIR/notify.log")"

verdict
