#!/usr/bin/env bash
# The command lines of the three programs: --help and --version answer without
# a terminal, bad usage is one line on standard error and status 2 before the
# terminal is touched, and --record leaves its file alone when the game
# cannot start.
#
#   tests/cli/options.sh VERSION KORVALIS KORVALIS_HEADLESS KORVALIS_BENCH
set -u
if [ $# -ne 4 ]; then
    echo "usage: $0 VERSION KORVALIS KORVALIS_HEADLESS KORVALIS_BENCH" >&2
    exit 2
fi
VERSION=$1 GAME=$2 HEADLESS=$3 BENCH=$4
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh" "options"

# run PROGRAM ARGS...: no terminal anywhere (standard input from /dev/null,
# output to files, no TERM); the status goes to $STATUS, the output to
# $WORK/out and $WORK/err.
run() {
    env -u TERM -u KORVALIS_SEED timeout 10 "$@" </dev/null >"$WORK/out" 2>"$WORK/err"
    STATUS=$?
}

has_escape() { grep -q $'\033' "$WORK/out" "$WORK/err"; }

# --- --help and --version --------------------------------------------------------
for program in "$GAME" "$HEADLESS" "$BENCH"; do
    name=$(basename "$program")
    run "$program" --help
    [ $STATUS = 0 ] || fail "$name --help: status $STATUS, expected 0 ($(head -1 "$WORK/err"))"
    head -1 "$WORK/out" | grep -q "^Usage: $name " || fail "$name --help: no usage line first"
    [ -s "$WORK/err" ] && fail "$name --help wrote to standard error: $(head -1 "$WORK/err")"
    has_escape && fail "$name --help wrote terminal control codes"
    run "$program" --version
    [ $STATUS = 0 ] || fail "$name --version: status $STATUS, expected 0"
    [ "$(cat "$WORK/out")" = "$name $VERSION" ] || fail "$name --version printed '$(cat "$WORK/out")', expected '$name $VERSION'"
done

# The game's usage names its environment and its save files.
run "$GAME" -h
for text in KORVALIS_SEED KORVALIS_PAUSE_MS ESCDELAY KV1.dat KV2.dat KV1m.dat KV2m.dat --seed --record --version --dir --continue --restore --handover --news; do
    grep -qF -- "$text" "$WORK/out" || fail "korvalis --help does not mention $text"
done

# --- Bad usage: status 2, exactly one line on standard error, nothing else --------
# Each row: the arguments, separated by '|'.
BAD_GAME=(
    '--bogus'
    '-x'
    'extra'
    '--seed|x'
    '--seed'
    '--seed='
    '--seed|-1'
    '--seed|4294967296'
    '--seed|12x'
    '--seed| 5'
    $'--seed|1\n2'
    '--seed=5|--bogus'
    '--record'
    '--record='
    '--record|/nonexistent-folder/keys'
    '--dir'
    '--dir='
    '--continue|--restore'
    '--dir|/proc/version/korvalis'
)
check_bad() { # PROGRAM ROW
    local program=$1 row=$2 name args
    name=$(basename "$program")
    IFS='|' read -ra args <<<"$row"
    [[ $row == *$'\n'* ]] && args=(--seed $'1\n2')
    run "$program" "${args[@]}"
    [ $STATUS = 2 ] || fail "$name ${args[*]}: status $STATUS, expected 2"
    [ "$(wc -l <"$WORK/err")" = 1 ] || fail "$name ${args[*]}: $(wc -l <"$WORK/err") lines on standard error, expected 1"
    grep -q "^$name: " "$WORK/err" || fail "$name ${args[*]}: the message does not start with '$name: '"
    [ -s "$WORK/out" ] && fail "$name ${args[*]}: wrote to standard output"
    has_escape && fail "$name ${args[*]}: wrote terminal control codes"
}
for row in "${BAD_GAME[@]}"; do check_bad "$GAME" "$row"; done
for row in '--bogus' '--seed|x' '--seed' $'--seed|1\n2' '--interactive|--screens' '--interactive|--keys|-'; do
    check_bad "$HEADLESS" "$row"
done
for row in '--bogus' '--seed|x' '--years|10001' '--participants|5|--humans|1' '--participants|5|--type|1'; do check_bad "$BENCH" "$row"; done

# With a terminal it cannot use the game gets past its options and fails
# with status 1: so status 2 above came from the options alone.
run "$GAME" --seed 5
[ $STATUS = 1 ] || fail "korvalis --seed 5 without a terminal: status $STATUS, expected 1"

# --- --record touches its file only once the game starts ---------------------------
# A game that cannot start (no terminal here) leaves an earlier record as it
# was and creates none. (tests/cli/record.sh checks the record of a game that
# starts.)
printf 'an earlier record\n' >"$WORK/record"
cp -p "$WORK/record" "$WORK/record.before"
run "$GAME" --record "$WORK/record"
[ $STATUS = 1 ] || fail "korvalis --record FILE without a terminal: status $STATUS, expected 1"
cmp -s "$WORK/record" "$WORK/record.before" || fail "korvalis --record FILE without a terminal changed FILE"
[ "$(stat -c %.9Y "$WORK/record")" = "$(stat -c %.9Y "$WORK/record.before")" ] ||
    fail "korvalis --record FILE without a terminal touched FILE"
run "$GAME" --record "$WORK/new-record"
[ -e "$WORK/new-record" ] && fail "korvalis --record FILE without a terminal created FILE"

# --- --news is an option of both, and takes no value ----------------------------
run "$GAME" --news --seed 5
[ $STATUS = 1 ] || fail "korvalis --news --seed 5 without a terminal: status $STATUS, expected 1"
check_bad "$GAME" '--news=1'
printf 'x' | env -u TERM -u KORVALIS_SEED timeout 10 "$HEADLESS" --news --seed 3 >"$WORK/out" 2>"$WORK/err"
STATUS=${PIPESTATUS[1]}
[ $STATUS = 3 ] || fail "korvalis-headless --news: status $STATUS, expected 3 (keys ran out) ($(head -1 "$WORK/err"))"
grep -q "Neues spiel" "$WORK/out" || fail "korvalis-headless --news did not reach the main menu"

# --- korvalis-headless --interactive --------------------------------------------
# Each key awaited once the keys are used up: the screen (25 lines) and its key
# line, then one line of keys is read; the end of the input ends the run as a
# script that runs out does, and the keys typed play again as a plain script
# to the same last screen. The monkey test relies on all of it.
interactive() { # LINES ARGS...: LINES is standard input
    local lines=$1
    shift
    printf '%b' "$lines" | env -u TERM -u KORVALIS_SEED timeout 10 "$HEADLESS" "$@" >"$WORK/out" 2>"$WORK/err"
    STATUS=${PIPESTATUS[1]}
}
# The banner, the main menu, down to "Missionen" and into it: its name prompt.
interactive 'x\n<Down><Down>\n<Enter>\n' --interactive --seed 3
[ $STATUS = 3 ] || fail "--interactive at the end of its input: status $STATUS, expected 3"
keylines=$(awk '/^--- key / { if (n != 25) print "after " n " lines"; else print; n = 0; next }
                /^--- end ---$/ { exit } { n++ }' "$WORK/out" | tr '\n' '|')
[ "$keylines" = "--- key 1 cursor 43 23 ---|--- key 2 cursor 80 25 ---|--- key 4 cursor 80 25 ---|--- key 5 cursor 29 5 ---|" ] ||
    fail "--interactive: screens and key lines are '$keylines'"
sed -n '/^--- end ---$/,$p' "$WORK/out" | tail -n +2 >"$WORK/last-interactive"
printf 'x<Down><Down><Enter>' | env -u TERM -u KORVALIS_SEED timeout 10 "$HEADLESS" --seed 3 >"$WORK/last-script" 2>/dev/null
grep -q "Wie ist dein Name:" "$WORK/last-script" || fail "the plain script did not reach the name prompt"
cmp -s "$WORK/last-interactive" "$WORK/last-script" || fail "--interactive ends on another screen than its keys as a script"
# A key line with a bad key name: status 2 and one line naming it.
interactive 'x\n<Dwn>\n' --interactive --seed 3
[ $STATUS = 2 ] || fail "--interactive with a bad key line: status $STATUS, expected 2"
[ "$(wc -l <"$WORK/err")" = 1 ] && grep -q "unknown key name '<Dwn>'" "$WORK/err" ||
    fail "--interactive with a bad key line: '$(cat "$WORK/err")'"

verdict
