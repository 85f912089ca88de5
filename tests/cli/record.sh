#!/usr/bin/env bash
# korvalis --record on a real terminal, in a private tmux server: the first
# line names the seed the game starts with (--seed wins over KORVALIS_SEED),
# a game ended from its main menu leaves its keys in the record, and a record
# that cannot be written is said on standard error and ends the game with
# status 1.
#
#   tests/cli/record.sh KORVALIS
#
# Status 77 (skipped) without tmux.
set -u
if [ $# -ne 1 ]; then
    echo "usage: $0 KORVALIS" >&2
    exit 2
fi
# The game runs in the scratch folder, so its path is made absolute.
GAME=$(cd "$(dirname "$1")" 2>/dev/null && pwd)/$(basename "$1")
if [ ! -x "$GAME" ]; then
    echo "record: $1 is missing; build first" >&2
    exit 2
fi
if ! command -v tmux >/dev/null; then
    echo "record: tmux is missing (apt-get install tmux); skipped"
    exit 77
fi
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh" "record"

SOCKET=korvalis-record-$$
CONF=$WORK/tmux.conf
export LC_ALL=C.UTF-8
unset TMUX ESCDELAY
TERMINAL=tmux-256color
infocmp "$TERMINAL" >/dev/null 2>&1 || TERMINAL=screen
cat >"$CONF" <<EOF
set -g escape-time 0
set -g default-terminal $TERMINAL
set -g status off
set -g exit-empty off
EOF
tm() { tmux -L "$SOCKET" -f "$CONF" "$@"; }
trap 'tm kill-server >/dev/null 2>&1; rm -rf "$WORK"' EXIT
tm start-server

now_ms() { date +%s%3N; }

# until COMMAND... succeeds, polling for up to ten seconds.
until_true() {
    local deadline=$(($(now_ms) + 10000))
    until "$@"; do
        [ "$(now_ms)" -gt "$deadline" ] && return 1
        sleep 0.05
    done
}
screen_has() { tm capture-pane -p -t "$1" 2>/dev/null | grep -Eq -- "$2"; }

# start SESSION ENVIRONMENT... -- ARGS...: the game in an 80 x 25 pane of its
# own; standard error goes to $WORK/SESSION.err and the exit status, once it
# ends, to $WORK/SESSION.status.
start() {
    local session=$1 envs=() args=()
    shift
    while [ "$1" != -- ]; do envs+=("$1"); shift; done
    shift
    args=("$@")
    rm -f "$WORK/$session.err" "$WORK/$session.status"
    tm new-session -d -s "$session" -x 80 -y 25 -c "$WORK" \
        "env -u KORVALIS_SEED LANG=C.UTF-8 KORVALIS_PAUSE_MS=0 ${envs[*]} $GAME ${args[*]} 2>$WORK/$session.err; echo \$? >$WORK/$session.status"
}

# --- The seed line ------------------------------------------------------------------
# Each row: the environment and the arguments after --record, separated by
# '|', and the seed the first line must name.
SEEDS=(
    'KORVALIS_SEED=5||5'
    'KORVALIS_SEED=9|--seed 5|5'
    'KORVALIS_SEED=9|--seed=0005|5'
    'KORVALIS_SEED=9|--seed 4294967295|4294967295'
)
n=0
for row in "${SEEDS[@]}"; do
    IFS='|' read -r envs args expected <<<"$row"
    n=$((n + 1))
    record=$WORK/seed$n.keys
    # shellcheck disable=SC2086  # the arguments are words
    start "seed$n" $envs -- --record "$record" $args
    if until_true screen_has "seed$n" '^ +weiter$'; then
        line=$(head -1 "$record")
        [ "$line" = "#!korvalis seed $expected" ] ||
            fail "$envs korvalis --record FILE $args: the record starts '$line', expected '#!korvalis seed $expected'"
    else
        fail "$envs korvalis --record FILE $args: the game did not start ($(head -1 "$WORK/seed$n.err" 2>/dev/null))"
    fi
    tm kill-session -t "seed$n" 2>/dev/null
done

# --- A game ended from the main menu ----------------------------------------------
# Each row: the record file, the exit status, and what standard error says
# (a regular expression; empty: nothing at all).
ENDINGS=(
    "$WORK/game.keys|0|"
    "/dev/full|1|^korvalis: cannot write the record '/dev/full': .+"
)
n=0
for row in "${ENDINGS[@]}"; do
    IFS='|' read -r record expected_status expected_err <<<"$row"
    n=$((n + 1))
    s=ending$n
    start $s KORVALIS_SEED=1 -- --record "$record"
    # The banner, the main menu, Esc ends the game with a farewell, a key.
    until_true screen_has $s '^ +weiter$' || { fail "--record $record: the game did not start ($(head -1 "$WORK/$s.err" 2>/dev/null))"; continue; }
    tm send-keys -t $s x
    until_true screen_has $s 'Neues spiel' || { fail "--record $record: no main menu"; continue; }
    tm send-keys -t $s Escape
    until_true screen_has $s 'Das war Korvalis 4' || { fail "--record $record: no farewell"; continue; }
    tm send-keys -t $s x
    until_true test -s "$WORK/$s.status" || { fail "--record $record: the game did not end"; continue; }
    status=$(cat "$WORK/$s.status")
    [ "$status" = "$expected_status" ] || fail "--record $record: status $status, expected $expected_status"
    if [ -z "$expected_err" ]; then
        [ -s "$WORK/$s.err" ] && fail "--record $record: standard error says '$(head -1 "$WORK/$s.err")'"
        [ "$(cat "$record")" = $'#!korvalis seed 1\nx<Esc>x' ] ||
            fail "--record $record: the record holds '$(cat "$record")'"
    else
        [ "$(wc -l <"$WORK/$s.err")" = 1 ] || fail "--record $record: $(wc -l <"$WORK/$s.err") lines on standard error, expected 1"
        grep -Eq -- "$expected_err" "$WORK/$s.err" ||
            fail "--record $record: standard error says '$(head -1 "$WORK/$s.err")', expected /$expected_err/"
    fi
    tm kill-session -t $s 2>/dev/null
done

verdict
