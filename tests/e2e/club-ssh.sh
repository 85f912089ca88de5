#!/usr/bin/env bash
# The club over a real OpenSSH server, the way a host runs one: a private
# sshd on a free port of 127.0.0.1 with a host key made here, one throwaway
# club account that owns the club's folder, and two members, anna and bernd,
# who have no account of their own: korvalis-club's add writes their keys
# into the club account's authorized_keys, each bound to its seat by the
# key's command=. Each member connects with `ssh -t` in a tmux session of its
# own, and one two-human game is played across a year's end: the turn goes
# from anna to bernd, bernd sees his year's report, and the turn comes back.
# On the way: a login asking for another command still gets only its club
# screen; another local account can neither read, write nor play the club;
# a turn broken off by a dropped connection leaves the game's folder as it
# was, and the same keys played again give the same files as on a copy of
# the folder; a link planted where a save writes is never followed; and the
# saves still load in the plain game. The club's notify command, a script
# that appends its arguments to a file as a mail would send them, hears of
# every turn that passes to a member, status names the member's turns, and
# chronicle writes the game's chronicle once a year has ended.
#
#   tests/e2e/club-ssh.sh BUILD_DIR
#
# Accounts and a daemon need root: without it the test says so and passes,
# except under CI=true, where anything missing fails it. Whichever way it
# ends, the accounts, sshd, tmux and the scratch folder are gone.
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
for tool in tmux useradd userdel usermod runuser sha256sum pgrep ss; do
    command -v "$tool" >/dev/null || cannot "$tool is missing"
done

# --- The throwaway host ----------------------------------------------------------

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-ssh.XXXXXX") || exit 1
# Every account passes through it to the club's folder and its programs.
chmod 0755 "$WORK"
SOCKET=korvalis-ssh-$$
ACCOUNTS="" SSHD_PID=""

# Sessions are named after what they do; every target is written =NAME: so
# that tmux never takes it for the prefix of a window's name.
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
    for user in $ACCOUNTS; do
        # Whatever the account still runs ends before the account does.
        for pid in $(pgrep -u "$user"); do kill -KILL "$pid" 2>/dev/null; done
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            pgrep -u "$user" >/dev/null || break
            sleep 0.1
        done
        userdel "$user" >/dev/null 2>&1 || echo "club-ssh: could not remove the account $user" >&2
        getent group "$user" >/dev/null && groupdel "$user" >/dev/null 2>&1
    done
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
    tm list-panes -a -F '#{session_name}: #{pane_current_command} dead=#{pane_dead}' 2>/dev/null
    if [ -s "$WORK/sshd.log" ]; then
        echo "----- sshd log (last lines) -----"
        tail -15 "$WORK/sshd.log"
    fi
    exit 1
}
ok() { echo "ok  $1"; }

# Names of their own: the club's account and another one, no one on the
# host has either.
suffix=$$
while getent passwd "kvclub$suffix" >/dev/null || getent passwd "kvother$suffix" >/dev/null ||
    getent group "kvclub$suffix" >/dev/null || getent group "kvother$suffix" >/dev/null; do
    suffix=$((suffix + 1))
done
CLUBUSER=kvclub$suffix
OTHER=kvother$suffix
mkdir -p "$WORK/home" "$WORK/bin" "$WORK/client" "$WORK/srv"
for login in "$CLUBUSER" "$OTHER"; do
    useradd -M -U -d "$WORK/home/$login" -s /bin/sh "$login" || fail "useradd $login failed"
    ACCOUNTS="$ACCOUNTS $login"
    # No password anyone could type, and yet not the "!" of a locked
    # account, which sshd without PAM turns away even with a good key.
    usermod -p '*' "$login" || fail "usermod $login failed"
    install -d -m 0755 -o "$login" -g "$login" "$WORK/home/$login"
done
# The club account's place for clubs; the first add makes the club in it.
install -d -m 0755 -o "$CLUBUSER" -g "$CLUBUSER" "$WORK/srv"
DIR=$WORK/srv/club
# A file of the club account outside the club, that nothing of the club may
# ever write.
OUTSIDE=$WORK/srv/outside.txt
printf 'not the club'"'"'s\n' >"$OUTSIDE"
chown "$CLUBUSER:$CLUBUSER" "$OUTSIDE"
chmod 0600 "$OUTSIDE"
OUTSIDE_SUM=$(sha256sum <"$OUTSIDE")

# The programs where every account may run them; the keys start the
# korvalis beside korvalis-club.
install -m 0755 "$BUILD/korvalis" "$BUILD/korvalis-club" "$WORK/bin/"
GAME=$WORK/bin/korvalis
CLUB=$WORK/bin/korvalis-club

# The members' keys are theirs, not the club account's: made here, and
# given to add on its standard input.
for member in anna bernd; do
    ssh-keygen -q -t ed25519 -N '' -C "$member@elsewhere" -f "$WORK/client/$member" || fail "ssh-keygen failed"
done

ssh-keygen -q -t ed25519 -N '' -C korvalis-test-host -f "$WORK/host_key" || fail "ssh-keygen (host) failed"
mkdir -p /run/sshd && chmod 0755 /run/sshd

# A free port: one nothing listens on, and sshd saying it listens there.
# No Match block and no ForceCommand: each key's command= seats its member.
start_sshd() {
    local port=$1
    cat >"$WORK/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $WORK/host_key
PidFile $WORK/sshd.pid
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PermitRootLogin no
AllowUsers $CLUBUSER
StrictModes yes
AcceptEnv LANG LC_* KORVALIS_PAUSE_MS
PrintMotd no
PrintLastLog no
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

# wait_screen SESSION REGEX [SECONDS [WHY]]: until a line of the screen matches.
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

# wait_dead SESSION: until the program in the pane has ended.
wait_dead() {
    local deadline=$(($(now_ms) + 15000))
    until [ "$(tm display-message -p -t "=$1:" '#{pane_dead}')" = 1 ]; do
        [ "$(now_ms)" -gt "$deadline" ] && { capture "$1"; fail "the program in $1 did not end"; }
        sleep 0.05
    done
}

# wait_gone PID WHAT: until that process has ended.
wait_gone() {
    local deadline=$(($(now_ms) + 10000))
    while kill -0 "$1" 2>/dev/null; do
        [ "$(now_ms)" -gt "$deadline" ] && fail "$2 goes on"
        sleep 0.05
    done
}

# pick_item (shared.sh) presses keys through press.
press() {
    local s=$1
    shift
    tm send-keys -t "=$s:" "$@"
}

# ssh_command MEMBER: the client's command line: the member's key and
# nothing else, the host known beforehand, never a question.
ssh_command() {
    echo "ssh -F /dev/null -t -p $PORT -i $WORK/client/$1 -o IdentitiesOnly=yes -o BatchMode=yes \
-o StrictHostKeyChecking=yes -o UserKnownHostsFile=$WORK/client/known_hosts \
-o SendEnv=LANG -o SendEnv=LC_ALL -o SendEnv=KORVALIS_PAUSE_MS $CLUBUSER@127.0.0.1"
}

# connect SESSION MEMBER [COMMAND]: `ssh -t` with MEMBER's key in a new
# 80 x 25 session, asking for COMMAND when given; its exit status lands in
# ssh-SESSION.status. Waits for the club screen.
connect() {
    tm kill-session -t "=$1" >/dev/null 2>&1
    rm -f "$WORK/ssh-$1.status"
    tm new-session -d -s "$1" -x 80 -y 25 -c "$WORK" \
        "env LANG=C.UTF-8 LC_ALL=C.UTF-8 KORVALIS_PAUSE_MS=0 $(ssh_command "$2") ${3:+"'$3'"}; \
         echo \$? >$WORK/ssh-$1.status"
    wait_screen "$1" "^  Nr  Spiel +Jahr  Am Zug" 15 "the club screen did not come to $2 over ssh"
}

# local_seat SESSION CLUBDIR MEMBER: the club screen of MEMBER run by the
# club account on this host, as the key's command= runs it.
local_seat() {
    tm kill-session -t "=$1" >/dev/null 2>&1
    tm new-session -d -s "$1" -x 80 -y 25 -c "$WORK" \
        "runuser -u $CLUBUSER -- env LANG=C.UTF-8 LC_ALL=C.UTF-8 KORVALIS_PAUSE_MS=0 $GAME --club $2 --seat $3"
    wait_screen "$1" "^  Nr  Spiel +Jahr  Am Zug" 15 "the club screen of $3 did not start on $2"
}

# as LOGIN COMMAND...: a command run by that account.
as() {
    local login=$1
    shift
    (cd "$WORK" && runuser -u "$login" -- "$@")
}
club() { as "$CLUBUSER" "$CLUB" "$@"; }

# header_names SESSION MEMBER: the club screen's header says whose it is.
header_names() {
    sed -n 1,3p <<<"$SCREEN" | grep -Eq -- "- Korvalis 4 - Club: $2( |\$)" ||
        fail "the header of $1 does not name $2"
}

# choose_game SESSION: on the club screen, "Spielen" and then the
# first game of the list.
choose_game() {
    tm send-keys -t "=$1:" Enter
    wait_screen "$1" '^ +Welches Spiel \(1-1, 0=zurück\): *$'
    tm send-keys -t "=$1:" 1 Enter
}

# to_orders SESSION: past the pages of the year's report a taken-up turn
# opens with, each left with one key once it shows, up to the orders menu.
# The pages seen are left in PAGES.
PAGES=""
to_orders() {
    local deadline=$(($(now_ms) + 20000)) pressed="" previous=""
    PAGES=""
    while :; do
        capture "$1"
        sed -n 25p <<<"$SCREEN" | grep -Eq '^ +Gebäude kaufen$' && return 0
        [ "$(now_ms)" -gt "$deadline" ] && fail "the orders menu did not come to $1"
        # A page waits for a key: one key for each page, once it stands
        # still, never one ahead.
        if [ "$SCREEN" = "$previous" ] && [ "$SCREEN" != "$pressed" ] &&
            grep -Eq '^ +(- )?weiter( -)?$' <<<"$SCREEN"; then
            pressed=$SCREEN
            PAGES+="$SCREEN"$'\n'
            tm send-keys -t "=$1:" x
        fi
        previous=$SCREEN
        sleep 0.05
    done
}

# end_turn SESSION NEXT: "Jahr beenden"; the club screen says NEXT's turn.
end_turn() {
    pick_item "$1" 'Jahr beenden'
    tm send-keys -t "=$1:" Enter
    wait_screen "$1" "^ *$2 ist am Zug\\.$" 40
}

# play_turn SESSION NEXT: the keys of a whole turn from the club screen:
# the game, its report, "Jahr beenden"; NEXT has the turn then.
play_turn() {
    choose_game "$1"
    to_orders "$1"
    end_turn "$1" "$2"
}

# folder_sums FOLDER: every entry of a folder with its kind, owner, mode and
# size, and every file's checksum.
folder_sums() {
    (cd "$1" && ls -A | while read -r f; do
        stat -c '%F %U %a %s %n' "$f"
        [ -f "$f" ] && [ ! -L "$f" ] && sha256sum "$f"
    done)
}
# set_sums FOLDER: the checksums of the files a turn's end writes.
set_sums() { (cd "$1" && sha256sum KV1.dat KV2.dat random due 2>&1); }

# --- The club ---------------------------------------------------------------------

# The members come in with their keys, as the club account; add makes the
# club's folder, the account's ~/.ssh and authorized_keys.
for member in anna bernd; do
    club "$DIR" add "$member" - <"$WORK/client/$member.pub" >"$WORK/add.out" 2>&1 ||
        fail "korvalis-club add $member: $(cat "$WORK/add.out")"
done
[ "$(stat -c '%U %a' "$DIR")" = "$CLUBUSER 700" ] || fail "the club folder is $(stat -c '%U %a' "$DIR")"
SSHDIR=$WORK/home/$CLUBUSER/.ssh
[ "$(stat -c '%U %a' "$SSHDIR")" = "$CLUBUSER 700" ] || fail "the .ssh folder of the club account is $(stat -c '%U %a' "$SSHDIR")"
[ "$(stat -c '%U %a' "$SSHDIR/authorized_keys")" = "$CLUBUSER 600" ] ||
    fail "authorized_keys is $(stat -c '%U %a' "$SSHDIR/authorized_keys")"
expected=""
for member in anna bernd; do
    expected+="restrict,pty,command=\"$GAME --club $DIR --seat $member\" $(cut -d' ' -f1,2 "$WORK/client/$member.pub") korvalis-club:$member"$'\n'
done
[ "$(cat "$SSHDIR/authorized_keys")"$'\n' = "$expected" ] || fail "authorized_keys holds:
$(cat "$SSHDIR/authorized_keys")
instead of:
$expected"
expected=""
for member in anna bernd; do
    expected+="$member $(ssh-keygen -l -f "$WORK/client/$member.pub" | cut -d' ' -f2) (ED25519)"$'\n'
done
members=$(club "$DIR" members 2>&1)
[ "$members"$'\n' = "$expected" ] || fail "members says:
$members
instead of:
$expected"
ok "anna and bernd added with their keys: the club folder 0700, authorized_keys with a seat line each, members lists them"

# The club account's notify command: run in the club's folder, it appends
# its arguments to a file there.
printf '#!/bin/sh\necho "$@" >>notified\n' >"$DIR/notify"
chown "$CLUBUSER:$CLUBUSER" "$DIR/notify"
chmod 0700 "$DIR/notify"
# told LINE...: until the notify command has written exactly these lines.
told() {
    local expected deadline=$(($(now_ms) + 5000))
    expected=$(printf '%s\n' "$@")
    until [ "$(cat "$DIR/notified" 2>/dev/null)" = "$expected" ]; do
        [ "$(now_ms)" -gt "$deadline" ] && fail "the notify command was told:
$(cat "$DIR/notified" 2>/dev/null)
instead of:
$expected"
        sleep 0.05
    done
}

club "$DIR" new G --humans anna,bernd --cpus 3 --seed 7 >"$WORK/new.out" 2>&1 ||
    fail "korvalis-club new: $(cat "$WORK/new.out")"
list=$(club "$DIR" list)
[ "$list" = "G 2200 anna -" ] || fail "list after new: '$list'"
told "anna G 2200"
ok "G made for anna and bernd; list shows anna's turn, and the notify command was told 'anna G 2200'"

# A club folder others may enter is refused, with the way to mend it.
chmod 0711 "$DIR"
club "$DIR" list >"$WORK/open.out" 2>"$WORK/open.err" && fail "korvalis-club list took a club of mode 0711"
grep -q 'chmod 700' "$WORK/open.err" || fail "korvalis-club list of a club of mode 0711 said: $(cat "$WORK/open.err")"
as "$CLUBUSER" "$GAME" --club "$DIR" --seat anna </dev/null >"$WORK/open.out" 2>"$WORK/open.err"
STATUS=$?
[ "$STATUS" = 1 ] && [ "$(wc -l <"$WORK/open.err")" = 1 ] && grep -q 'chmod 700' "$WORK/open.err" ||
    fail "korvalis --club of a club of mode 0711 ended with $STATUS: $(cat "$WORK/open.out" "$WORK/open.err")"
chmod 0700 "$DIR"
ok "a club folder of mode 0711 is refused by both programs (chmod 700)"

# --- Another account of the host ---------------------------------------------------

# outsider WHAT COMMAND: as the other account, COMMAND fails; its output
# and status are kept in OUT and STATUS.
OUT="" STATUS=0
outsider() {
    OUT=$(as "$OTHER" sh -c "$2" 2>&1)
    STATUS=$?
    [ "$STATUS" != 0 ] || fail "as $OTHER, $1 succeeded: '$OUT'"
}
outsider "ls of the club" "ls $DIR"
outsider "reading the seats" "cat $DIR/games/G/seats"
outsider "writing into the club" "echo x >$DIR/planted"
outsider "writing into a game" "echo x >$DIR/games/G/planted"
[ ! -e "$DIR/planted" ] && [ ! -e "$DIR/games/G/planted" ] || fail "$OTHER wrote into the club"
as "$OTHER" "$GAME" --club "$DIR" </dev/null >"$WORK/other.out" 2>"$WORK/other.err"
STATUS=$?
[ "$STATUS" = 1 ] || fail "korvalis --club as $OTHER ended with $STATUS"
[ "$(wc -l <"$WORK/other.err")" = 1 ] && [ ! -s "$WORK/other.out" ] ||
    fail "korvalis --club as $OTHER said: $(cat "$WORK/other.out" "$WORK/other.err")"
grep -q "only the club's account may open it" "$WORK/other.err" ||
    fail "korvalis --club as $OTHER said: $(cat "$WORK/other.err")"
as "$OTHER" "$CLUB" "$DIR" list >"$WORK/other.out" 2>&1 && fail "korvalis-club list as $OTHER succeeded"
ok "$OTHER can neither list, read, write nor play the club"

# --- Logins that ask for something else ----------------------------------------------

# The key's command= seats the member whatever the login asks for: its club
# screen shows, and the command's output never does.
connect cat anna 'cat /etc/passwd'
connect id anna 'sh -c id'
for s in cat id; do
    capture "$s"
    header_names "$s" anna
    grep -Eq '^ +1  G +2200  Du bist am Zug' <<<"$SCREEN" || fail "the club screen of $s does not list G as anna's turn"
    tm send-keys -t "=$s:" Escape
    wait_dead "$s"
    [ "$(cat "$WORK/ssh-$s.status" 2>/dev/null)" = 0 ] ||
        fail "leaving the club screen ended ssh with '$(cat "$WORK/ssh-$s.status" 2>/dev/null)'"
    SCREEN=$(tm capture-pane -p -S - -t "=$s:")
    grep -Eq 'root:|uid=[0-9]' <<<"$SCREEN" && fail "the command asked for in $s ran"
done
ok "anna's logins asking for 'cat /etc/passwd' and 'sh -c id' got only anna's club screen"

# --- The hand-over across a year's end ----------------------------------------------

# bernd sees G and cannot play it while it is anna's turn.
connect b bernd
header_names b bernd
wait_screen b "^ +1  G +2200  anna ist am Zug" 5
choose_game b
wait_screen b "Im Spiel G ist anna am Zug\."
tm send-keys -t =b: x
wait_row b 25 '^ +Spielen$'
ok "bernd over ssh sees G and is told it is anna's turn"

# anna plays her turn: while she does, the club shows her playing it.
connect a anna
header_names a anna
wait_screen a "^ +1  G +2200  Du bist am Zug" 5
choose_game a
to_orders a
playing=$(club "$DIR" list)
[ "$playing" = "G 2200 anna anna" ] || fail "list while anna plays: '$playing'"
read -r holder _ <"$DIR/playing/G" || fail "no record of who plays G"
[ "$holder" = anna ] || fail "the record of who plays G names '$holder'"
end_turn a bernd
list=$(club "$DIR" list)
[ "$list" = "G 2200 bernd -" ] || fail "list after anna's turn: '$list'"
[ -s "$DIR/games/G/due" ] || fail "anna's hand-over left no due report for bernd"
told "anna G 2200" "bernd G 2200"
status=$(club "$DIR" status bernd)
[ "$status" = "G 2200: Du bist am Zug" ] || fail "status bernd after anna's turn: '$status'"
[ -z "$(club "$DIR" status anna)" ] || fail "status anna after her turn: '$(club "$DIR" status anna)'"
ok "anna played over ssh and ended her turn: bernd's turn, his report due, he was told, status names G for him"

# The club as it stands at the start of bernd's turn, for playing it a
# second time.
COPY=$WORK/srv/copy
cp -a "$DIR" "$COPY" || fail "cannot copy the club"
before=$(folder_sums "$DIR/games/G")
set_before=$(set_sums "$DIR/games/G")

# bernd takes his turn up; his year's report comes first, drawn from the
# game's generator. The connection drops mid-turn (the ssh client killed):
# the host hangs up on the game, which ends without a word to the folder and
# frees the lock.
tm send-keys -t =b: Enter
wait_screen b '^ +Welches Spiel'
tm send-keys -t =b: 0 Enter
wait_screen b "^ +1  G +2200  Du bist am Zug" 5
choose_game b
to_orders b
grep -q 'Jahresbericht von Spieler bernd ' <<<"$PAGES" && grep -q 'im Jahr 2199 / 2200' <<<"$PAGES" ||
    fail "bernd was shown no report of his year:
$PAGES"
first_pages=$PAGES
tm send-keys -t =b: Enter
wait_row b 25 '^ +Haupthaus$'
read -r holder pid _ <"$DIR/playing/G" || fail "no record of who plays G"
[ "$holder" = bernd ] && [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null ||
    fail "the record of who plays G: '$(cat "$DIR/playing/G")'"
[ "$(stat -c %U /proc/"$pid")" = "$CLUBUSER" ] || fail "bernd's game runs as $(stat -c %U /proc/"$pid")"
client=$(pgrep -P "$(tm display-message -p -t =b: '#{pane_pid}')" -x ssh)
[ -n "$client" ] || fail "no ssh client in the session of bernd"
kill -KILL "$client"
wait_dead b
wait_gone "$pid" "bernd's game after its connection dropped"
[ "$(folder_sums "$DIR/games/G")" = "$before" ] || fail "the dropped turn changed games/G:
$(diff <(echo "$before") <(folder_sums "$DIR/games/G"))"
list=$(club "$DIR" list)
[ "$list" = "G 2200 bernd -" ] || fail "list after the dropped turn: '$list'"
ok "bernd's report showed; his connection dropped mid-turn left games/G/ byte for byte as it was, the lock free"

# bernd comes back and plays his turn through: the same report again, and
# the year's end; anna has the turn in 2201.
connect b bernd
wait_screen b "^ +1  G +2200  Du bist am Zug" 5
choose_game b
to_orders b
[ "$PAGES" = "$first_pages" ] || fail "bernd's report taken up again differs from the first:
$PAGES"
end_turn b anna
list=$(club "$DIR" list)
[ "$list" = "G 2201 anna -" ] || fail "list after bernd's turn: '$list'"
told "anna G 2200" "bernd G 2200" "anna G 2201"
set_after=$(set_sums "$DIR/games/G")
[ "$set_after" != "$set_before" ] || fail "bernd's turn changed none of KV1.dat, KV2.dat, random, due"
# The computers and the year's end drew: a generator from anywhere else
# would show on the copy.
[ "$(grep ' random$' <<<"$set_after")" != "$(grep ' random$' <<<"$set_before")" ] ||
    fail "the generator of G did not move in bernd's turn"
# The year 2200 is over: its row of the chronicle, everybody's points.
club "$DIR" chronicle G "$WORK/srv/G.csv" >"$WORK/chronicle.out" 2>&1 ||
    fail "korvalis-club chronicle: $(cat "$WORK/chronicle.out")"
head -1 "$WORK/srv/G.csv" | grep -q '^year,' && grep -q '^2200,' "$WORK/srv/G.csv" ||
    fail "the chronicle of G holds:
$(cat "$WORK/srv/G.csv")"
ok "bernd came back, saw the same report, and ended the year: anna's turn in 2201, told; the chronicle holds 2200"

# The same turn on the copy, started on this host as the key would start it,
# with a generator of its own from the clock: the same keys give the same
# files, the generator being the game's.
local_seat c "$COPY" bernd
header_names c bernd
play_turn c anna
[ "$PAGES" = "$first_pages" ] || fail "bernd's report on the copy differs:
$PAGES"
copied=$(set_sums "$COPY/games/G")
[ "$copied" = "$set_after" ] || fail "the same turn on the copy gave other files:
$(diff <(echo "$set_after") <(echo "$copied"))"
ok "the same keys on a copy of the club gave the same KV1.dat, KV2.dat, random and due"
tm send-keys -t =c: x
wait_row c 25 '^ +Spielen$'
tm send-keys -t =c: Escape
wait_dead c

# anna's connection shows 2201 once its screen is drawn again.
tm send-keys -t =a: x
wait_row a 25 '^ +Spielen$'
tm send-keys -t =a: Enter
wait_screen a '^ +Welches Spiel'
tm send-keys -t =a: 0 Enter
wait_screen a "^ +1  G +2201  Du bist am Zug" 5
ok "anna's club screen shows her turn in 2201"

# --- A link where a save writes ---------------------------------------------------------

# Mid-turn, a link appears at due.new pointing out of the club: the end of
# the turn follows no link. The save's own passing name is taken back, the
# hand-over goes on, and the file outside stays as it was.
choose_game a
to_orders a
as "$CLUBUSER" ln -s "$OUTSIDE" "$DIR/games/G/due.new" || fail "cannot plant the link"
end_turn a bernd
[ "$(sha256sum <"$OUTSIDE")" = "$OUTSIDE_SUM" ] || fail "the file the link points to was written"
[ ! -e "$DIR/games/G/due.new" ] && [ ! -L "$DIR/games/G/due.new" ] || fail "the planted link is still there"
[ -f "$DIR/games/G/due" ] && [ ! -L "$DIR/games/G/due" ] || fail "due is no plain file after the hand-over"
list=$(club "$DIR" list)
[ "$list" = "G 2201 bernd -" ] || fail "list after the hand-over past the link: '$list'"
told "anna G 2200" "bernd G 2200" "anna G 2201" "bernd G 2201"
ok "a link at due.new: the hand-over follows no link, the file outside is untouched"
tm send-keys -t =a: x
wait_row a 25 '^ +Spielen$'
tm send-keys -t =a: Escape
wait_dead a
[ "$(cat "$WORK/ssh-a.status" 2>/dev/null)" = 0 ] ||
    fail "leaving the club screen ended ssh with '$(cat "$WORK/ssh-a.status" 2>/dev/null)'"

# --- What the club keeps -------------------------------------------------------------

# The two saves, copied out of the club, load in the plain game.
mkdir "$WORK/loaded"
cp "$DIR/games/G/KV1.dat" "$DIR/games/G/KV2.dat" "$WORK/loaded/"
printf '<Enter><Down><Enter>0<Enter><Enter><Enter><Enter>' >"$WORK/load.keys"
(cd "$WORK/loaded" && HOME=$WORK/loaded "$BUILD/korvalis-headless" --keys ../load.keys --screens >screens.txt 2>&1)
grep -q "laden fehlgeschlagen" "$WORK/loaded/screens.txt" && fail "the saves of G do not load"
grep -q "Jahr beenden" "$WORK/loaded/screens.txt" || fail "the saves of G do not reach the orders menu"
grep -q "Spieler bernd" "$WORK/loaded/screens.txt" || fail "the loaded game is not at bernd's turn"
ok "the saves of G load in korvalis-headless"

# Everything in the club is the club account's, and only its.
# The notify command is the one file the club's account runs: 0700.
bad=$(find "$DIR" \( -type d ! -perm 0700 \) -o \( -type f ! -perm 0600 ! -path "$DIR/notify" \) -o \
    ! -type d ! -type f -o ! -user "$CLUBUSER")
[ -z "$bad" ] || fail "in the club with other kinds, modes or owners: $(ls -ld $bad)"
[ ! -e "$DIR/notify.log" ] || fail "the notify command failed: $(cat "$DIR/notify.log")"
ok "the club's folders are 0700, its files 0600 (notify 0700), all the club account's; notify.log is empty"
echo "club-ssh: all passed"
