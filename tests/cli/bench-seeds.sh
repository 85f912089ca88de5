#!/usr/bin/env bash
# korvalis-bench --seeds A-B --jobs N: each game's record equals that seed's
# game played alone with --seed S, however many threads play them.
#
#   bench-seeds.sh KORVALIS-BENCH
set -u
BENCH=$1
source "$(dirname "$0")/common.sh" bench-seeds
cd "$WORK" || exit 1

GAME=(--participants 12 --years 60 --type 2 --aggr 60 --lock 2200)
"$BENCH" "${GAME[@]}" --seeds 1-4 --jobs 2 --save two >two.out 2>&1 || fail "--jobs 2 ended with $?: $(cat two.out)"
"$BENCH" "${GAME[@]}" --seeds 1-4 --jobs 1 --save one >one.out 2>&1 || fail "--jobs 1 ended with $?: $(cat one.out)"
for s in 1 2 3 4; do
    "$BENCH" "${GAME[@]}" --seed "$s" --save "alone-$s" >/dev/null 2>&1 || fail "--seed $s ended with $?"
    for f in KV1.dat KV2.dat; do
        cmp -s "alone-$s/$f" "two/seed-$s/$f" || fail "seed $s: $f of --jobs 2 is not the game played alone"
        cmp -s "alone-$s/$f" "one/seed-$s/$f" || fail "seed $s: $f of --jobs 1 is not the game played alone"
    done
done
# The seeds are different games.
cmp -s alone-1/KV1.dat alone-2/KV1.dat && fail "seeds 1 and 2 played the same game"
grep -q "games: 4 on 2 threads" two.out || fail "the report of --jobs 2 does not name its games and threads: $(cat two.out)"

# Bad usage: one line and status 2.
for bad in "--seeds 5-4" "--seeds 1" "--seeds 1-3 --seed 2" "--jobs 2" "--seeds 1-2 --jobs 0" "--seeds 1-2 --repeat 3"; do
    # shellcheck disable=SC2086
    "$BENCH" --participants 4 --years 1 $bad >out 2>err
    status=$?
    [ "$status" = 2 ] || fail "'$bad' ended with $status, not 2"
    [ "$(wc -l <err)" = 1 ] || fail "'$bad' said more or less than one line: $(cat err)"
done
verdict
