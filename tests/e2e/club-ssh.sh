#!/usr/bin/env bash
# The club over a real OpenSSH server: a private sshd on a free port of
# 127.0.0.1, with a host key made here, two throwaway accounts in a
# throwaway group, and a Match Group block that forces the club screen on
# them. Each account connects with `ssh -t` in a tmux session of its own, and
# one two-human game is played across a year's end: the turn goes from the
# first login to the second and back, a turn killed midway leaves the game's
# folder as it was, the saves load in the plain game, and the club's files
# are the group's only.
#
#   tests/e2e/club-ssh.sh BUILD_DIR
#
# Accounts and a daemon need root: without it the test says so and passes,
# except under CI=true, where anything missing fails it. Whichever way it
# ends, the accounts, the group, sshd, tmux and the scratch folder are gone.
set -u

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
BUILD=$(cd "$1" && pwd) || exit 2

# cannot WHY: skips, or fails under CI.
cannot() {
    if [ "${CI:-}" = true ]; then
        echo "club-ssh: FAIL: $1" >&2
        exit 1
    fi
    echo "club-ssh: skipped: $1"
    exit 0
}

for program in korvalis korvalis-club korvalis-headless; do
    [ -x "$BUILD/$program" ] || {
        echo "club-ssh: $BUILD/$program is missing; build first" >&2
        exit 2
    }
done
[ "$(id -u)" = 0 ] || cannot "needs root to make throwaway accounts and start sshd"
if ! [ -x /usr/sbin/sshd ] || ! command -v ssh >/dev/null || ! command -v ssh-keygen >/dev/null; then
    if command -v apt-get >/dev/null; then
        echo "club-ssh: installing openssh-server and openssh-client"
        { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
            openssh-server openssh-client; } >/dev/null 2>&1
    fi
    [ -x /usr/sbin/sshd ] && command -v ssh >/dev/null && command -v ssh-keygen >/dev/null ||
        cannot "openssh-server and openssh-client are missing (apt-get install openssh-server openssh-client)"
fi
for tool in tmux useradd userdel groupadd groupdel usermod runuser sha256sum; do
    command -v "$tool" >/dev/null || cannot "$tool is missing"
done

# --- The throwaway host ----------------------------------------------------------

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-ssh.XXXXXX") || exit 1
chmod 0755 "$WORK"
SOCKET=korvalis-ssh-$$
GROUP="" A="" B="" SSHD_PID=""

# Sessions are named a and b; every target is written =NAME: so that tmux
# never takes it for the prefix of a window's name.
tm() { tmux -L "$SOCKET" -f "$WORK/tmux.conf" "$@"; }
cleanup() {
    tm kill-server >/dev/null 2>&1
    # The connections' own sshd processes first, then the listener.
    if [ -n "$SSHD_PID" ]; then
        local child
        for child in $(pgrep -P "$SSHD_PID"); do kill -TERM "$child" 2>/dev/null; done
        kill -TERM "$SSHD_PID" 2>/dev/null
        wait "$SSHD_PID" 2>/dev/null
    fi
    local user pid
    for user in $A $B; do
        # Whatever the account still runs ends before the account does.
        for pid in $(pgrep -u "$user"); do kill -KILL "$pid" 2>/dev/null; done
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            pgrep -u "$user" >/dev/null || break
            sleep 0.1
        done
        userdel "$user" >/dev/null 2>&1 || echo "club-ssh: could not remove the account $user" >&2
    done
    [ -n "$GROUP" ] && { groupdel "$GROUP" >/dev/null 2>&1 || echo "club-ssh: could not remove the group $GROUP" >&2; }
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

SCREEN=""
# fail WHY: the reason, the last screen, and out.
fail() {
    echo "club-ssh: FAIL: $1"
    if [ -n "$SCREEN" ]; then
        echo "----- last screen -----"
        printf '%s\n' "$SCREEN"
        echo "-----------------------"
    fi
    echo "----- sessions -----"
    tm list-panes -a -F '#{session_name}: #{window_name} #{pane_current_command} dead=#{pane_dead}' 2>/dev/null
    if [ -s "$WORK/sshd.log" ]; then
        echo "----- sshd log (last lines) -----"
        tail -15 "$WORK/sshd.log"
    fi
    exit 1
}

# Names of their own: a group and two logins no one on the host has.
suffix=$$
while getent group "kvt$suffix" >/dev/null || getent passwd "kvt${suffix}a" >/dev/null ||
    getent passwd "kvt${suffix}b" >/dev/null; do
    suffix=$((suffix + 1))
done
groupadd "kvt$suffix" || fail "groupadd failed"
GROUP=kvt$suffix
mkdir -p "$WORK/home" "$WORK/keys" "$WORK/bin" "$WORK/client"
for who in a b; do
    login=kvt$suffix$who
    # A group of its own and the club's beside it, as the README adds a
    # player; no password, yet not locked (sshd lets no locked account in).
    useradd -M -U -G "$GROUP" -d "$WORK/home/$login" -s /bin/sh "$login" || fail "useradd $login failed"
    [ "$who" = a ] && A=$login || B=$login
    usermod -p '*' "$login" || fail "usermod $login failed"
    install -d -m 0700 -o "$login" -g "$login" "$WORK/home/$login"
    ssh-keygen -q -t ed25519 -N '' -C "$login" -f "$WORK/client/$login" || fail "ssh-keygen failed"
    install -m 0644 "$WORK/client/$login.pub" "$WORK/keys/$login"
done

# The programs where the accounts may run them.
install -m 0755 "$BUILD/korvalis" "$BUILD/korvalis-club" "$WORK/bin/"
GAME=$WORK/bin/korvalis
CLUB=$WORK/bin/korvalis-club
# The club as the README sets one up.
DIR=$WORK/club
install -d -m 2770 -g "$GROUP" "$DIR"

ssh-keygen -q -t ed25519 -N '' -C korvalis-test-host -f "$WORK/host_key" || fail "ssh-keygen (host) failed"
mkdir -p /run/sshd && chmod 0755 /run/sshd

# A free port: one nothing listens on, and sshd saying it listens there.
start_sshd() {
    local port=$1
    cat >"$WORK/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $WORK/host_key
PidFile $WORK/sshd.pid
AuthorizedKeysFile $WORK/keys/%u
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PermitRootLogin no
AllowGroups $GROUP
# The scratch folder lies under /tmp, which is everyone's.
StrictModes no
AcceptEnv LANG LC_* KORVALIS_SEED KORVALIS_PAUSE_MS
PrintMotd no
PrintLastLog no
Match Group $GROUP
    ForceCommand $GAME --club $DIR
EOF
    /usr/sbin/sshd -t -f "$WORK/sshd_config" >"$WORK/sshd.log" 2>&1 || fail "sshd refuses its config"
    /usr/sbin/sshd -f "$WORK/sshd_config" -D -e >"$WORK/sshd.log" 2>&1 &
    SSHD_PID=$!
    local deadline=$(($(date +%s) + 10))
    while [ "$(date +%s)" -le "$deadline" ]; do
        grep -q "Server listening on 127.0.0.1 port $port" "$WORK/sshd.log" && return 0
        kill -0 "$SSHD_PID" 2>/dev/null || break
        sleep 0.05
    done
    kill -TERM "$SSHD_PID" 2>/dev/null
    wait "$SSHD_PID" 2>/dev/null
    SSHD_PID=""
    return 1
}
PORT=""
for _ in 1 2 3 4 5 6 7 8; do
    candidate=$((20000 + RANDOM % 40000))
    ss -Htln "sport = :$candidate" 2>/dev/null | grep -q . && continue
    if start_sshd "$candidate"; then
        PORT=$candidate
        break
    fi
done
[ -n "$PORT" ] || fail "sshd did not start on a free port"
# The client knows the host key beforehand: no first-contact question.
echo "[127.0.0.1]:$PORT $(cut -d' ' -f1,2 "$WORK/host_key.pub")" >"$WORK/client/known_hosts"

# --- The terminals -------------------------------------------------------------

# shellcheck source=shared.sh
source "$(dirname "${BASH_SOURCE[0]}")/shared.sh"
write_tmux_conf "$WORK/tmux.conf"
export LC_ALL=C.UTF-8
unset TMUX ESCDELAY
tm start-server

now_ms() { date +%s%3N; }
capture() { SCREEN=$(tm capture-pane -p -t "=$1:" 2>/dev/null); }

# wait_screen SESSION REGEX [SECONDS]: until a line of the screen matches.
wait_screen() {
    local deadline=$(($(now_ms) + ${3:-15} * 1000))
    while :; do
        capture "$1"
        grep -Eq -- "$2" <<<"$SCREEN" && return 0
        [ "$(now_ms)" -gt "$deadline" ] && fail "${4:-timed out waiting for /$2/ on the screen of $1}"
        sleep 0.05
    done
}

# wait_row SESSION ROW REGEX [SECONDS]: until that row (1-based) matches.
wait_row() {
    local deadline=$(($(now_ms) + ${4:-15} * 1000))
    while :; do
        capture "$1"
        sed -n "${2}p" <<<"$SCREEN" | grep -Eq -- "$3" && return 0
        [ "$(now_ms)" -gt "$deadline" ] && fail "timed out waiting for row $2 of $1 to match /$3/"
        sleep 0.05
    done
}

# wait_dead SESSION: until the connection in the pane has ended.
wait_dead() {
    local deadline=$(($(now_ms) + 15000))
    until [ "$(tm display-message -p -t "=$1:" '#{pane_dead}')" = 1 ]; do
        [ "$(now_ms)" -gt "$deadline" ] && { capture "$1"; fail "the connection of $1 did not end"; }
        sleep 0.05
    done
}

# end_year SESSION NEXT YEAR: "Jahr beenden"; the club screen comes back
# saying NEXT's turn, and lists the game in YEAR with NEXT to move.
end_year() {
    pick_item "$1" 'Jahr beenden'
    tm send-keys -t "=$1:" Enter
    wait_screen "$1" "$2 ist am Zug\\." 30
    tm send-keys -t "=$1:" x
    wait_screen "$1" "^ +1  G +$3  $2 ist am Zug *\$" 5
}

# into_shop: a connects, takes G up and opens the first shop: mid-turn,
# with a's game process in pid.
into_shop() {
    connect a "$A"
    choose_game a
    to_orders a
    tm send-keys -t =a: Enter
    wait_row a 25 '^ +Haupthaus$'
    pid=$(pgrep -u "$A" -x korvalis)
}

# untouched WHAT: games/G/ is byte for byte as before the turn, and free.
untouched() {
    [ "$(folder_sums "$DIR/games/G")" = "$before" ] || fail "$1 changed games/G:
$(diff <(echo "$before") <(folder_sums "$DIR/games/G"))"
    list=$(as "$B" "$CLUB" "$DIR" list)
    [ "$list" = "G 2201 $A -" ] || fail "list after $1: '$list'"
}

# choose_game SESSION [PROMPT]: on the club screen, "Spielen" and then the
# first game of the list.
choose_game() {
    tm send-keys -t "=$1:" Enter
    wait_screen "$1" "${2:-Welches Spiel}"
    tm send-keys -t "=$1:" 1 Enter
}

# pick_item (shared.sh) presses keys through press.
press() {
    local s=$1
    shift
    tm send-keys -t "=$s:" "$@"
}

# to_orders SESSION: past the year's report a taken-up turn opens with (a
# page or two, each left with a key), up to the orders menu.
to_orders() {
    local deadline=$(($(now_ms) + 15000))
    while :; do
        capture "$1"
        sed -n 25p <<<"$SCREEN" | grep -Eq '^ +Gebäude kaufen$' && return 0
        [ "$(now_ms)" -gt "$deadline" ] && fail "the orders menu did not come to $1"
        # A page of the report waits for a key; the orders menu never shows
        # before its last page is left.
        if grep -Eq '^ +(- )?weiter( -)?$' <<<"$SCREEN"; then
            tm send-keys -t "=$1:" x
        fi
        sleep 0.1
    done
}

# connect SESSION LOGIN [LOCALE]: `ssh -t` as LOGIN in a new 80 x 25
# session, the client's locale (C.UTF-8 unless given) sent along; the host
# forces the club screen, whatever command is asked for.
connect() {
    tm kill-session -t "=$1" >/dev/null 2>&1
    rm -f "$WORK/ssh-$1.status"
    tm new-session -d -s "$1" -x 80 -y 25 -c "$WORK" \
        "env LANG=${3:-C.UTF-8} LC_ALL=${3:-C.UTF-8} KORVALIS_SEED=1 KORVALIS_PAUSE_MS=0 \
         ssh -F /dev/null -t -p $PORT -i $WORK/client/$2 -o IdentitiesOnly=yes -o BatchMode=yes \
         -o StrictHostKeyChecking=yes -o UserKnownHostsFile=$WORK/client/known_hosts \
         -o SendEnv=LANG -o SendEnv=LC_ALL -o SendEnv=KORVALIS_SEED -o SendEnv=KORVALIS_PAUSE_MS \
         $2@127.0.0.1 /bin/sh; echo \$? >$WORK/ssh-$1.status"
    wait_screen "$1" "^  Nr  Spiel +Jahr  Am Zug" 15 "the club screen did not come to $2 over ssh"
}

# as LOGIN COMMAND...: a command of the club run by that account.
as() {
    local login=$1
    shift
    (cd "$WORK" && runuser -u "$login" -- "$@")
}

# The game folder's files with their checksums, the lock among them.
folder_sums() { (cd "$1" && for f in $(ls -A); do sha256sum "$f"; done); }

# --- The game --------------------------------------------------------------------

# a starts a game of two humans and three computers; it is a's turn.
as "$A" "$CLUB" "$DIR" new G --humans "$A,$B" --cpus 3 --seed 7 >"$WORK/new.out" 2>&1 ||
    fail "korvalis-club new as $A: $(cat "$WORK/new.out")"
list=$(as "$A" "$CLUB" "$DIR" list)
[ "$list" = "G 2200 $A -" ] || fail "list after new: '$list'"
echo "ok  $A made G; list shows $A's turn"

# b sees G and cannot play it.
connect b "$B"
wait_screen b "^ +1  G +2200  $A ist am Zug" 5
choose_game b 'Welches Spiel \(1-1'
wait_screen b "Im Spiel G ist $A am Zug\."
tm send-keys -t =b: x
wait_row b 25 '^ +Spielen$'
[ "$(as "$B" "$CLUB" "$DIR" status)" = "" ] || fail "status as $B names a game on $A's turn"
echo "ok  $B over ssh sees G and is told it is $A's turn"

# A client whose locale the host lacks gets the club screen in plain ASCII,
# whole and readable, and leaves it as from any other.
connect c "$B" xx_XX.UTF-8
wait_screen c "^ +1  G +2200  $A ist am Zug" 5
LC_ALL=C grep -q $'[\x80-\xff]' <<<"$SCREEN" && fail "bytes outside ASCII on a screen for a locale the host lacks"
sed -n 2p <<<"$SCREEN" | grep -Eq '^ [-=]{78}$' || fail "the frame for a locale the host lacks is not drawn in ASCII"
tm send-keys -t =c: Escape
wait_dead c
[ "$(cat "$WORK/ssh-c.status" 2>/dev/null)" = 0 ] || fail "leaving the ASCII club screen ended ssh with '$(cat "$WORK/ssh-c.status" 2>/dev/null)'"
echo "ok  a client locale the host lacks gets the club screen in plain ASCII"

# a plays its turn and ends the year: b's turn now.
connect a "$A"
wait_screen a "^ +1  G +2200  Du bist am Zug" 5
choose_game a 'Welches Spiel \(1-1'
wait_row a 25 '^ +Gebäude kaufen$'
# While a plays, another login sees who plays, both on its screen and in list.
playing=$(as "$B" "$CLUB" "$DIR" list)
[ "$playing" = "G 2200 $A $A" ] || fail "list as $B while $A plays: '$playing'"
tm send-keys -t =b: Enter
wait_screen b 'Welches Spiel'
tm send-keys -t =b: 0 Enter
wait_screen b "^ +1  G +2200  $A ist am Zug +$A$" 5
end_year a "$B" 2200
list=$(as "$A" "$CLUB" "$DIR" list)
[ "$list" = "G 2200 $B -" ] || fail "list after $A's turn: '$list'"
status=$(as "$B" "$CLUB" "$DIR" status)
grep -q "^G 2200" <<<"$status" || fail "status as $B does not name G: '$status'"
[ "$(as "$A" "$CLUB" "$DIR" status)" = "" ] || fail "status as $A still names G"
echo "ok  $A played over ssh, ended the year: $B's turn, and status as $B names G"

# b plays and ends the year; the computers and the year's end run in b's
# process, and it is a's turn in 2201.
choose_game b
# b's report of the year comes first, then the orders.
to_orders b
end_year b "$A" 2201
list=$(as "$B" "$CLUB" "$DIR" list)
[ "$list" = "G 2201 $A -" ] || fail "list after $B's turn: '$list'"
echo "ok  $B played and ended the year: $A's turn in 2201"

# a's connection shows it too once its screen is drawn again; a leaves.
tm send-keys -t =a: Enter
wait_screen a 'Welches Spiel'
tm send-keys -t =a: 0 Enter
wait_screen a "^ +1  G +2201  Du bist am Zug" 5
tm send-keys -t =a: Escape
wait_dead a
# ssh ends with the status of the program the host forced on the login.
[ "$(cat "$WORK/ssh-a.status" 2>/dev/null)" = 0 ] ||
    fail "leaving the club screen ended ssh with '$(cat "$WORK/ssh-a.status" 2>/dev/null)'"

# a's process killed mid-turn: the folder as before the turn, the lock free.
before=$(folder_sums "$DIR/games/G")
into_shop
[ -n "$pid" ] && [ "$(wc -w <<<"$pid")" = 1 ] || fail "not one korvalis process of $A: '$pid'"
read -r _ recorded _ <"$DIR/playing/G" || fail "no record of who plays G"
[ "$recorded" = "$pid" ] || fail "the record names process $recorded, $A runs $pid"
kill -KILL "$pid"
wait_dead a
untouched "the killed turn"
echo "ok  $A's process killed mid-turn left games/G/ byte for byte as before"

# a's connection dropped mid-turn (its ssh client killed): the host hangs up
# on the game, which ends without a word to the folder and frees the lock.
into_shop
[ -n "$pid" ] || fail "no korvalis process of $A mid-turn"
client=$(pgrep -P "$(tm display-message -p -t =a: '#{pane_pid}')" -x ssh)
[ -n "$client" ] || fail "no ssh client in the session of $A"
kill -KILL "$client"
wait_dead a
deadline=$(($(now_ms) + 10000))
while kill -0 "$pid" 2>/dev/null; do
    [ "$(now_ms)" -gt "$deadline" ] && fail "the game of $A goes on after its connection dropped"
    sleep 0.05
done
untouched "the dropped connection"
echo "ok  $A's connection dropped mid-turn left games/G/ as before and the lock free"

# And a takes the game up again and passes the turn on.
connect a "$A"
wait_screen a "^ +1  G +2201  Du bist am Zug *$" 5
choose_game a
to_orders a
pick_item a 'Jahr beenden'
tm send-keys -t =a: Enter
wait_screen a "$B ist am Zug\." 30
list=$(as "$A" "$CLUB" "$DIR" list)
[ "$list" = "G 2201 $B -" ] || fail "list after $A played again: '$list'"
echo "ok  $A took the game up again and passed the turn to $B"

# The two saves, copied to an empty folder, load in the plain game.
mkdir "$WORK/copy"
cp "$DIR/games/G/KV1.dat" "$DIR/games/G/KV2.dat" "$WORK/copy/"
printf '<Enter><Down><Enter>0<Enter><Enter><Enter><Enter>' >"$WORK/load.keys"
(cd "$WORK/copy" && "$BUILD/korvalis-headless" --keys ../load.keys --screens >screens.txt 2>&1)
grep -q "laden fehlgeschlagen" "$WORK/copy/screens.txt" && fail "the saves of G do not load"
grep -q "Jahr beenden" "$WORK/copy/screens.txt" || fail "the saves of G do not reach the orders menu"
grep -q "Spieler $B" "$WORK/copy/screens.txt" || fail "the loaded game is not at $B's turn"
echo "ok  the saves of G load in korvalis-headless"

# Everything in the club is the group's to read and write, nobody else's.
bad=$(find "$DIR" \( -type d ! -perm 2770 \) -o \( -type f ! -perm 0660 \) -o ! -group "$GROUP")
[ -z "$bad" ] || fail "in the club with other modes or group: $(ls -ld $bad)"
echo "ok  the club's files are the group's only"
echo "club-ssh: all passed"
