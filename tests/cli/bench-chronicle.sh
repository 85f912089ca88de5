#!/usr/bin/env bash
# korvalis-bench --chronicle: the table's last row is the year and the points
# of the record --save wrote where the run ended (between two years, at the
# first human's orders, at a victory), every row a year; the chart is an SVG
# that an XML parser reads, with a line for every participant and the names
# in the legend, whatever characters they hold. A file of another kind, one
# that cannot be written, or --seeds are refused, and nothing is left behind.
#
#   bench-chronicle.sh KORVALIS-BENCH KORVALIS-RECORD-POINTS
set -u
BENCH=$1
POINTS=$2
CHECK=$(cd "$(dirname "$0")" && pwd)/chronicle-check.py
source "$(dirname "$0")/common.sh" bench-chronicle
cd "$WORK" || exit 1
if ! command -v python3 >/dev/null; then
    echo "FAIL: python3 is missing"
    exit 1
fi

n=0
while IFS= read -r line; do
    n=$((n + 1))
    eval "set -- $line" # the names hold blanks and quotes
    "$BENCH" "$@" --save "game-$n" --chronicle "game-$n.csv" >"game-$n.out" 2>&1 ||
        fail "'$line' --chronicle game-$n.csv ended with $?: $(cat "game-$n.out")"
    grep -q "^chronicle written: game-$n.csv (" "game-$n.out" || fail "'$line' does not say it wrote the chronicle"
    "$BENCH" "$@" --chronicle "game-$n.svg" >"game-$n-svg.out" 2>&1 ||
        fail "'$line' --chronicle game-$n.svg ended with $?: $(cat "game-$n-svg.out")"
    points=$("$POINTS" "game-$n/KV1.dat" "game-$n/KV2.dat") || fail "'$line' saved no record"
    python3 "$CHECK" "game-$n.csv" "game-$n.svg" "$points" || fail "the chronicle of '$line' is not its game's"
done <<'GAMES'
--participants 7 --years 30 --seed 3
--humans 2 --cpus 4 --years 12 --seed 5 --names 'A&B <"x">/Heim' --names 'Zoë, die "Erste"/Ort'
--humans 1 --cpus 0 --years 0
--humans 0 --cpus 5 --type 2 --seed 11 --years 1000
--participants 2 --years 2050 --seed 2
GAMES

# The victory run stops inside the year 2710, and the chronicle with it.
grep -q "one ruler won in the year 2710" game-4.out || fail "the game of seed 11 did not end in a victory in 2710"
[ "$(tail -1 game-4.csv | cut -d, -f1)" = 2710 ] || fail "the victory's chronicle does not end in 2710"
# Past 2000 years every tenth year only, and the last.
[ "$(tail -3 game-5.csv | cut -d, -f1 | tr '\n' ' ')" = "4230 4240 4249 " ] ||
    fail "2050 years are not kept as every year to 4199, then every tenth, then the last: $(tail -3 game-5.csv | cut -d, -f1)"
# The names in their columns, quoted where the table needs it.
head -1 game-2.csv | grep -q '^year,"A&B <""x"">","Zoë, die ""Erste""",[^,"]*,[^,"]*,[^,"]*,[^,"]*$' ||
    fail "the names head the columns otherwise: $(head -1 game-2.csv)"
grep -qF '<title>A&amp;B &lt;&quot;x&quot;&gt;</title>' game-2.svg || fail "a name is not escaped in the chart"

# Every play of --repeat is the same game: the same chronicle.
"$BENCH" --participants 7 --years 30 --seed 3 --repeat 3 --chronicle again.csv >again.out 2>&1 ||
    fail "--repeat 3 --chronicle ended with $?"
cmp -s again.csv game-1.csv || fail "--repeat 3 wrote another chronicle than one play"
# An existing file is replaced by the new chronicle, with nothing beside it.
cp game-3.csv replaced.csv
"$BENCH" --participants 7 --years 30 --seed 3 --chronicle replaced.csv >replaced.out 2>&1 || fail "replacing ended with $?"
cmp -s replaced.csv game-1.csv || fail "the chronicle did not replace the file there"
ls | grep -q '\.\(csv\|svg\)\.' && fail "a temporary file stayed: $(ls | grep '\.\(csv\|svg\)\.')"
# Any case of the endings.
"$BENCH" --participants 3 --years 2 --chronicle UPPER.SVG >upper.out 2>&1 || fail "--chronicle UPPER.SVG ended with $?"
head -2 UPPER.SVG | grep -q '<svg ' || fail "UPPER.SVG is no chart"

# Refused: status 2 and a line that says why, or status 1 when the file
# cannot be written; no file either way.
while IFS='|' read -r status expect args; do
    # shellcheck disable=SC2086
    "$BENCH" $args >refused.out 2>&1
    got=$?
    [ "$got" = "$status" ] || fail "'$args' ended with $got, not $status"
    grep -qF -e "$expect" refused.out || fail "'$args' does not say '$expect': $(cat refused.out)"
done <<'REFUSED'
2|.csv (a table) or FILE.svg (a chart), not 'c.txt'|--participants 3 --years 2 --chronicle c.txt
2|.csv (a table) or FILE.svg (a chart), not 'csv'|--participants 3 --years 2 --chronicle csv
2|--chronicle needs a file|--participants 3 --years 2 --chronicle
2|--chronicle writes the chronicle of one game: not with --seeds|--participants 3 --years 2 --seeds 1-2 --chronicle s.csv
1|cannot write 'missing/c.csv': No such file or directory|--participants 3 --years 2 --chronicle missing/c.csv
REFUSED
[ -e c.txt ] || [ -e csv ] || [ -e s.csv ] || [ -e missing ] && fail "a refused chronicle left a file"
verdict
