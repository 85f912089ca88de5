#!/usr/bin/env bash
# A record korvalis-bench --save writes loads in the game ("spiel laden",
# slot 0) when humans play; a game of computers only does not, and the bench
# says so when it saves one.
#
#   bench-save-loads.sh KORVALIS-BENCH KORVALIS-HEADLESS
set -u
BENCH=$1
HEADLESS=$2
source "$(dirname "$0")/common.sh" bench-save-loads
cd "$WORK" || exit 1

NOTE="a game of computers only is saved between two years and does not load in korvalis"
# Main menu: "spiel laden", then "Was laden (0=Spiel,1=Mission)": 0; then a
# few Enters for the notices a loaded turn may open with (an event).
printf '<Enter><Down><Enter>0<Enter><Enter><Enter><Enter>' >load.keys

# loads DIR: the record in DIR loads, and the game shows its orders menu.
loads() {
    (cd "$1" && "$HEADLESS" --keys ../load.keys --screens >screens.txt 2>&1)
    ! grep -q "laden fehlgeschlagen" "$1/screens.txt" && grep -q "Jahr beenden" "$1/screens.txt"
}

n=0
while read -r expect args; do
    n=$((n + 1))
    dir=game-$n
    # shellcheck disable=SC2086
    "$BENCH" $args --save "$dir" >"$dir.out" 2>&1 || fail "'$args' ended with $?: $(cat "$dir.out")"
    if [ "$expect" = loads ]; then
        loads "$dir" || fail "the record of '$args' does not load: $(tail -25 "$dir/screens.txt")"
        grep -q "$NOTE" "$dir.out" && fail "'$args' says its record does not load"
    else
        loads "$dir" && fail "the record of '$args' loads, yet a game of computers only should not"
        grep -q "laden fehlgeschlagen" "$dir/screens.txt" || fail "loading '$args' did not say it failed"
        grep -q "$NOTE" "$dir.out" || fail "'$args' does not say its record does not load: $(cat "$dir.out")"
    fi
done <<'GAMES'
loads --humans 1 --cpus 3 --years 3
loads --humans 2 --cpus 0 --years 3 --type 2
loads --humans 1 --cpus 20 --years 40 --type 1 --events 50 --lock 2201 --aggr 100
loads --humans 3 --cpus 30 --years 20 --type 2 --difficulty 100 --resources 99999 --lock 2200
loads --humans 1 --cpus 0 --years 0
fails --participants 5 --years 3
fails --humans 0 --cpus 4 --years 2 --type 2
GAMES

# --seeds writes one record per seed; the note comes once.
"$BENCH" --participants 3 --years 1 --seeds 1-2 --save seeds >seeds.out 2>&1 || fail "--seeds ended with $?"
[ "$(grep -c "$NOTE" seeds.out)" = 1 ] || fail "--seeds of computers only does not say once that its records do not load"
verdict
