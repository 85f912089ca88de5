#!/usr/bin/env bash
# korvalis-club DIR passwd NAME in a scratch club: a password from standard
# input is kept as an Argon2id hash in DIR/passwords, mode 0600 whatever the
# umask, never in the clear; a member's new password replaces their line and
# leaves the others'; what is refused changes nothing; and on a terminal (a
# private tmux server) the password is asked twice without being shown, two
# that differ change nothing, and Ctrl-C leaves the terminal echoing again.
# Status 77 (skipped) without tmux.
#
#   club-passwd.sh KORVALIS-CLUB
set -u
CLUB=$(readlink -f "$1")
if ! command -v tmux >/dev/null; then
    echo "club-passwd: tmux is missing (apt-get install tmux); skipped"
    exit 77
fi
source "$(dirname "$0")/common.sh" club-passwd
[ -x "$CLUB" ] || { fail "no program $1"; verdict; }
cd "$WORK" || exit 1
export HOME=$WORK/home TMPDIR=$WORK/tmp
mkdir -m 700 "$HOME" "$HOME/.ssh" "$TMPDIR" keys
if ! command -v ssh-keygen >/dev/null; then
    fail "ssh-keygen (package openssh-client) is needed to make the keys of these checks"
    verdict
fi
for k in anna bernd; do ssh-keygen -q -t ed25519 -N '' -C "$k@laptop" -f "keys/$k"; done
DIR=$WORK/club
mkdir -m 700 "$DIR"
"$CLUB" "$DIR" add anna keys/anna.pub >/dev/null 2>&1 || fail "add anna failed"
"$CLUB" "$DIR" add bernd keys/bernd.pub >/dev/null 2>&1 || fail "add bernd failed"
FILE=$DIR/passwords

# A line as crypto_pwhash_str writes it with libsodium's interactive limits.
HASH='\$argon2id\$v=19\$m=65536,t=2,p=1\$[A-Za-z0-9+/]+\$[A-Za-z0-9+/]+'
line_of() { grep "^$1 " "$FILE"; }

# --- From standard input --------------------------------------------------------
out=$(printf 'Sternenstaub 7\n' | (umask 000 && "$CLUB" "$DIR" passwd anna) 2>&1)
status=$?
[ "$status" = 0 ] || fail "passwd anna from standard input ended with $status: $out"
[ "$out" = "anna: password set" ] || fail "passwd anna printed: $out"
[ "$(stat -c '%a %u' "$FILE")" = "600 $(id -u)" ] ||
    fail "the password file is $(stat -c '%a %u' "$FILE"), not 600 of this account"
[ -f "$FILE" ] && [ ! -L "$FILE" ] || fail "the password file is no regular file"
grep -qE "^anna $HASH\$" "$FILE" || fail "anna's line is no Argon2id hash: $(cat "$FILE")"
[ "$(wc -l <"$FILE")" = 1 ] || fail "one password, yet the file holds: $(cat "$FILE")"
grep -q 'Sternenstaub' "$FILE" && fail "the password file holds the password itself"
[ "$(ls -A "$DIR" | tr '\n' ' ')" = "members passwords " ] ||
    fail "the club folder holds $(ls -A "$DIR" | tr '\n' ' ')"

# bernd's from a file without a line end; then anna's anew.
anna_first=$(line_of anna)
printf 'Kometenschweif' >bernd.password
"$CLUB" "$DIR" passwd bernd <bernd.password >out 2>&1 || fail "passwd bernd ended with $?: $(cat out)"
grep -qE "^bernd $HASH\$" "$FILE" || fail "bernd's line is no Argon2id hash: $(cat "$FILE")"
[ "$(line_of anna)" = "$anna_first" ] || fail "bernd's password changed anna's line"
printf 'Mondfinsternis\r\n' | "$CLUB" "$DIR" passwd anna >out 2>&1 || fail "passwd anna again ended with $?"
[ "$(wc -l <"$FILE")" = 2 ] || fail "two members with a password, yet the file holds: $(cat "$FILE")"
grep -qE "^anna $HASH\$" "$FILE" || fail "anna's new line is no Argon2id hash"
[ "$(line_of anna)" != "$anna_first" ] || fail "anna's new password left her old line"
grep -qE 'Kometenschweif|Mondfinsternis' "$FILE" && fail "the password file holds a password itself"

# --- Refused: nothing changes ---------------------------------------------------
head -c 201 /dev/zero | tr '\0' x >long.password
printf 'abc\0def\n' >nul.password
printf '\n' >empty-line.password
: >empty.password
printf 'Sternenstaub 7\n' >good.password
before=$(cat "$FILE")
# status | input file | arguments after DIR
refused=(
    '2|empty.password|passwd anna'
    '2|empty-line.password|passwd anna'
    '2|long.password|passwd anna'
    '2|nul.password|passwd anna'
    '2|good.password|passwd carla'
    '2|good.password|passwd -anna'
    '2|good.password|passwd'
    '2|good.password|passwd anna bernd'
)
for r in "${refused[@]}"; do
    IFS='|' read -r want input args <<<"$r"
    # shellcheck disable=SC2086
    "$CLUB" "$DIR" $args <"$input" >out 2>err
    status=$?
    [ "$status" = "$want" ] || fail "'$args' < $input ended with $status, not $want: $(cat err)"
    [ "$(wc -l <err)" = 1 ] && grep -q '^korvalis-club: ' err || fail "'$args' < $input said: $(cat err)"
    [ -s out ] && fail "'$args' < $input printed: $(cat out)"
    [ "$(cat "$FILE")" = "$before" ] || fail "'$args' < $input changed the password file"
done

# A link planted where the file belongs: refused, nothing written through it.
mv "$FILE" kept
echo "planted" >target
ln -s "$WORK/target" "$FILE"
"$CLUB" "$DIR" passwd anna <good.password >out 2>err
status=$?
[ "$status" = 1 ] || fail "a link at DIR/passwords: ended with $status, not 1: $(cat err)"
[ "$(cat target)" = planted ] || fail "a link at DIR/passwords: written through"
[ -L "$FILE" ] || fail "a link at DIR/passwords: taken away"
rm -f "$FILE"
mv kept "$FILE"

# --- On a terminal --------------------------------------------------------------
SOCKET=korvalis-club-passwd-$$
CONF=$WORK/tmux.conf
printf 'set -g status off\nset -g exit-empty off\nset -g default-shell /bin/sh\n' >"$CONF"
tm() { tmux -L "$SOCKET" -f "$CONF" "$@"; }
trap 'tm kill-server >/dev/null 2>&1; rm -rf "$WORK"' EXIT
tm start-server
now_ms() { date +%s%3N; }
until_true() {
    local deadline=$(($(now_ms) + 20000))
    until "$@"; do
        [ "$(now_ms)" -gt "$deadline" ] && return 1
        sleep 0.05
    done
}
screen_has() { tm capture-pane -p -t term 2>/dev/null | grep -Eq -- "$1"; }
screen() { tm capture-pane -p -t term 2>/dev/null; }
# An interactive shell: its line editor keeps the terminal's settings as a
# command leaves them, so stty shows what korvalis-club left behind.
tm new-session -d -s term -x 80 -y 25 -c "$WORK" \
    "env HOME=$HOME TMPDIR=$TMPDIR PATH=$PATH PS1='$ ' bash --norc --noprofile -i"
until_true screen_has '^\$' || fail "the shell in tmux did not start: $(screen)"
# enter TEXT: the text, then Enter.
enter() {
    tm send-keys -t term -l "$1"
    tm send-keys -t term Enter
}

# Typed twice, shown never.
enter "$CLUB $DIR passwd anna; echo \$? >status1"
until_true screen_has 'Password for anna: *$' || fail "no prompt for anna's password: $(screen)"
enter "Polarlicht 9"
until_true screen_has '^The same again: *$' || fail "no second prompt: $(screen)"
enter "Polarlicht 9"
until_true test -s status1 || fail "passwd on the terminal did not end: $(screen)"
[ "$(cat status1 2>/dev/null)" = 0 ] || fail "passwd on the terminal ended with $(cat status1): $(screen)"
screen_has 'anna: password set' || fail "passwd on the terminal printed: $(screen)"
screen_has 'Polarlicht' && fail "the password was shown on the terminal: $(screen)"
grep -qE "^anna $HASH\$" "$FILE" || fail "anna's line from the terminal is no Argon2id hash"
[ "$(wc -l <"$FILE")" = 2 ] || fail "after the terminal, the file holds: $(cat "$FILE")"
grep -q 'Polarlicht' "$FILE" && fail "the password file holds the password typed on the terminal"

# Two that differ: nothing changes.
tm send-keys -t term C-l
before=$(cat "$FILE")
enter "$CLUB $DIR passwd bernd; echo \$? >status2"
until_true screen_has 'Password for bernd: *$' || fail "no prompt for bernd's password: $(screen)"
enter "Nordwind"
until_true screen_has '^The same again: *$' || fail "no second prompt for bernd: $(screen)"
enter "Suedwind"
until_true test -s status2 || fail "passwd with two passwords that differ did not end: $(screen)"
[ "$(cat status2 2>/dev/null)" = 2 ] || fail "two passwords that differ: ended with $(cat status2), not 2"
screen_has 'the two passwords differ' || fail "two passwords that differ: the terminal shows $(screen)"
[ "$(cat "$FILE")" = "$before" ] || fail "two passwords that differ changed the password file"

# Ctrl-C at the prompt: the terminal echoes again. Run from a plain shell
# that goes on after it (an interactive one would mend the terminal itself).
tm new-session -d -s ctrlc -x 80 -y 25 -c "$WORK" \
    "trap 'echo interrupted' INT; $CLUB $DIR passwd bernd; echo \$? >status3; stty -a >stty.out; sleep 600"
until_true eval "tm capture-pane -p -t ctrlc | grep -Eq 'Password for bernd: *\$'" ||
    fail "no prompt for bernd's password: $(tm capture-pane -p -t ctrlc)"
tm send-keys -t ctrlc -l "halb"
tm send-keys -t ctrlc C-c
until_true test -s stty.out || fail "the shell did not go on after Ctrl-C: $(tm capture-pane -p -t ctrlc)"
[ "$(cat status3 2>/dev/null)" = 130 ] || fail "Ctrl-C: passwd ended with $(cat status3), not by the signal"
grep -qE '(^| )echo( |;|$)' stty.out || fail "after Ctrl-C the terminal does not echo: $(cat stty.out)"
[ "$(cat "$FILE")" = "$before" ] || fail "Ctrl-C changed the password file"

verdict
