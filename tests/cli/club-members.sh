#!/usr/bin/env bash
# korvalis-club's members in scratch clubs, as the club account with a scratch
# home: add takes a member's public keys into the members file and writes the
# seat lines into ~/.ssh/authorized_keys, beside the lines the club did not
# write; members shows the fingerprints as ssh-keygen shows them; remove takes
# a member out; a refused key or name is one line on standard error with
# status 2 and changes nothing.
#
#   club-members.sh KORVALIS-CLUB
set -u
CLUB=$1
source "$(dirname "$0")/common.sh" club-members
cd "$WORK" || exit 1
export HOME=$WORK/home TMPDIR=$WORK/tmp
mkdir -m 700 "$HOME" "$HOME/.ssh" "$TMPDIR" keys
if ! command -v ssh-keygen >/dev/null; then
    fail "ssh-keygen (package openssh-client) is needed to make the keys of these checks"
    verdict
fi
KORVALIS=$(dirname "$(readlink -f "$CLUB")")/korvalis
[ -x "$KORVALIS" ] || fail "there is no korvalis beside $CLUB"

# A path as the forced command carries it: as is, or in single quotes.
word() {
    if [[ $1 =~ ^[A-Za-z0-9/._+-]+$ ]]; then printf '%s' "$1"; else printf "'%s'" "$1"; fi
}
blob() { cut -d' ' -f2 "keys/$1.pub"; }
fingerprint() { ssh-keygen -l -f "keys/$1.pub" | awk '{ print $2, $NF }'; }
# The line of one key: seat_line DIR NAME KEY
seat_line() {
    printf 'restrict,pty,command="%s --club %s --seat %s" %s %s korvalis-club:%s\n' "$(word "$KORVALIS")" \
        "$(word "$1")" "$2" "$(cut -d' ' -f1 "keys/$3.pub")" "$(blob "$3")" "$2"
}
# Everything of the scratch club and home, to see that nothing changed.
snapshot() { find "$WORK/home" "$@" -printf '%p %s %m %T@\n' | sort; }

for k in anna1 anna2 carl admin other; do ssh-keygen -q -t ed25519 -N '' -C "$k@laptop" -f "keys/$k"; done
ssh-keygen -q -t rsa -b 2048 -N '' -C "bernd@laptop" -f keys/bernd1

DIR=$WORK/club
mkdir -m 700 "$DIR"
DIR=$(readlink -f "$DIR")
KEYS=$HOME/.ssh/authorized_keys
# Lines the club did not write: the account's own key, and another club's.
foreign="ssh-ed25519 $(blob admin) admin@laptop"
other_club=$(seat_line /srv/other anna other)
printf '%s\n%s\n' "$foreign" "$other_club" >"$KEYS"
chmod 600 "$KEYS"

"$CLUB" "$DIR" members >members.out 2>&1 || fail "members of a club without members ended with $?: $(cat members.out)"
[ -s members.out ] && fail "members of a club without members printed: $(cat members.out)"

# anna with two keys (the second from standard input), bernd in between.
"$CLUB" "$DIR" add anna keys/anna1.pub >add.out 2>&1 || fail "add anna ended with $?: $(cat add.out)"
[ "$(cat add.out)" = "anna: key $(fingerprint anna1) added" ] || fail "add anna printed: $(cat add.out)"
"$CLUB" "$DIR" add bernd keys/bernd1.pub >add.out 2>&1 || fail "add bernd ended with $?: $(cat add.out)"
"$CLUB" "$DIR" add anna - <keys/anna2.pub >add.out 2>&1 || fail "add anna - ended with $?: $(cat add.out)"

"$CLUB" "$DIR" members >members.out 2>members.err || fail "members ended with $?: $(cat members.err)"
[ -s members.err ] && fail "members wrote to standard error: $(cat members.err)"
expected=$(printf 'anna %s\nanna %s\nbernd %s' "$(fingerprint anna1)" "$(fingerprint anna2)" "$(fingerprint bernd1)")
[ "$(cat members.out)" = "$expected" ] || fail "members printed: $(cat members.out)"
grep -q '^anna SHA256:[A-Za-z0-9+/]* (ED25519)$' members.out && grep -q '^bernd SHA256:.* (RSA)$' members.out ||
    fail "members shows no SHA256 fingerprints with their types: $(cat members.out)"

[ "$(cat "$DIR/members")" = "$(printf 'anna ssh-ed25519 %s\nbernd ssh-rsa %s\nanna ssh-ed25519 %s' \
    "$(blob anna1)" "$(blob bernd1)" "$(blob anna2)")" ] || fail "the members file is: $(cat "$DIR/members")"
expected=$(printf '%s\n%s\n' "$foreign" "$other_club"
    seat_line "$DIR" anna anna1
    seat_line "$DIR" bernd bernd1
    seat_line "$DIR" anna anna2)
[ "$(cat "$KEYS")" = "$expected" ] || fail "authorized_keys after the adds: $(diff <(echo "$expected") "$KEYS")"
grep -q "^restrict,pty,command=\"$KORVALIS --club $DIR --seat anna\" ssh-ed25519 " "$KEYS" ||
    fail "no line starts the korvalis beside korvalis-club for anna"
[ "$(stat -c %a "$KEYS") $(stat -c %a "$DIR/members")" = "600 600" ] ||
    fail "authorized_keys and members have modes $(stat -c %a "$KEYS") and $(stat -c %a "$DIR/members")"

# Refused: status 2, one line on standard error, and nothing changed.
printf 'ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIA== short\n' >keys/short.pub  # sound base64, no key in it
printf 'no key at all\n' >keys/junk.pub
printf 'restrict %s\n' "$(cat keys/carl.pub)" >keys/options.pub
cat keys/carl.pub keys/anna1.pub >keys/two.pub
printf 'ssh-rsa %s\n' "$(blob carl)" >keys/mismatch.pub
: >keys/empty.pub
before=$(snapshot "$DIR")
while IFS= read -r row; do
    IFS='|' read -ra args <<<"$row"
    "$CLUB" "$DIR" "${args[@]}" </dev/null >out 2>err
    status=$?
    [ "$status" = 2 ] || fail "'${args[*]}' ended with $status, not 2: $(cat err)"
    [ "$(wc -l <err)" = 1 ] || fail "'${args[*]}': $(wc -l <err) lines on standard error: $(cat err)"
    grep -q "^korvalis-club: " err || fail "'${args[*]}': the message does not name the program: $(cat err)"
    [ -s out ] && fail "'${args[*]}' wrote to standard output"
done <<ROWS
add|carl|keys/short.pub
add|carl|keys/junk.pub
add|carl|keys/options.pub
add|carl|keys/two.pub
add|carl|keys/mismatch.pub
add|carl|keys/empty.pub
add|carl|keys/carl
add|carl|keys/no-such.pub
add|carl|keys
add|carl|-
add|bernd|keys/anna1.pub
add|carl|keys/admin.pub
add|../x|keys/carl.pub
add|-x|keys/carl.pub
add|.x|keys/carl.pub
add|a b|keys/carl.pub
add||keys/carl.pub
add|carl
add|carl|keys/carl.pub|extra
remove|../x
remove
members|extra
ROWS
"$CLUB" "$DIR" add bernd keys/anna1.pub 2>&1 | grep -q "'anna'" || fail "a key of anna's given to bernd is not named anna's"
"$CLUB" "$DIR" add carl keys/admin.pub 2>&1 | grep -q "line 1 of" ||
    fail "a key that opens the account already is not shown where"
grep -q "ssh-keygen does not take it" <("$CLUB" "$DIR" add carl keys/short.pub 2>&1) ||
    fail "a key ssh-keygen refuses is not refused for that"
PATH=/nonexistent "$CLUB" "$DIR" add carl keys/carl.pub >out 2>err
status=$?
[ "$status" = 1 ] && grep -q "openssh-client" err || fail "without ssh-keygen add ended with $status: $(cat err)"
"$CLUB" "$DIR" remove carl >out 2>err
status=$?
[ "$status" = 1 ] && [ "$(wc -l <err)" = 1 ] || fail "remove of no member ended with $status: $(cat err)"
[ "$before" = "$(snapshot "$DIR")" ] || fail "refused input changed a file: $(diff <(echo "$before") <(snapshot "$DIR"))"

# A club folder with a space is quoted for the shell, and sshd's shell reads
# the command as the game, the club and the seat.
DIR2="$WORK/mein club"
mkdir -m 700 "$DIR2"
"$CLUB" "$DIR2" add carl keys/carl.pub >out 2>&1 || fail "add carl to '$DIR2' ended with $?: $(cat out)"
expected_carl=$(seat_line "$DIR2" carl carl)
[[ $expected_carl == *"--club '$DIR2' --seat carl\""* ]] || fail "the folder with a space is not quoted: $expected_carl"
grep -qxF "$expected_carl" "$KEYS" || fail "no line for carl in '$DIR2': $(cat "$KEYS")"
command=$(grep -F "korvalis-club:carl" "$KEYS" | sed 's/^restrict,pty,command="\([^"]*\)" .*/\1/')
[ "$(sh -c "printf '[%s]' $command")" = "[$KORVALIS][--club][$DIR2][--seat][carl]" ] ||
    fail "the shell reads carl's command as $(sh -c "printf '[%s]' $command")"
"$CLUB" "$DIR2" members >out 2>&1 && [ "$(cat out)" = "carl $(fingerprint carl)" ] ||
    fail "members of '$DIR2': $(cat out)"

# A folder whose name no command can carry.
DIR3=$WORK/o\'clock
mkdir -m 700 "$DIR3"
"$CLUB" "$DIR3" add dora keys/other.pub >out 2>err
status=$?
[ "$status" = 2 ] && grep -q "quote" err || fail "add in a folder with a quote ended with $status: $(cat err)"
[ -e "$DIR3/members" ] && fail "add in a folder with a quote wrote the members file"

# A members file that is a link is not read, nor what it points at written.
DIR4=$WORK/linked
mkdir -m 700 "$DIR4"
printf 'mallory ssh-ed25519 %s\n' "$(blob other)" >outside
ln -s "$WORK/outside" "$DIR4/members"
"$CLUB" "$DIR4" add dora keys/other.pub >out 2>err
status=$?
[ "$status" = 1 ] && [ "$(wc -l <err)" = 1 ] || fail "add with a linked members file ended with $status: $(cat err)"
[ "$(cat outside)" = "mallory ssh-ed25519 $(blob other)" ] || fail "the file behind the link changed"
grep -q "korvalis-club:dora" "$KEYS" && fail "a refused add wrote authorized_keys"

# remove takes anna and both her keys out; the other lines stay.
"$CLUB" "$DIR" remove anna >out 2>&1 || fail "remove anna ended with $?: $(cat out)"
[ "$(cat out)" = "anna: removed with 2 keys" ] || fail "remove anna printed: $(cat out)"
[ "$(cat "$DIR/members")" = "bernd ssh-rsa $(blob bernd1)" ] || fail "members file after remove: $(cat "$DIR/members")"
expected=$(printf '%s\n%s\n' "$foreign" "$other_club"
    seat_line "$DIR" bernd bernd1
    echo "$expected_carl")
[ "$(cat "$KEYS")" = "$expected" ] || fail "authorized_keys after remove: $(diff <(echo "$expected") "$KEYS")"
"$CLUB" "$DIR" members >out 2>&1 && [ "$(cat out)" = "bernd $(fingerprint bernd1)" ] ||
    fail "members after remove: $(cat out)"

# authorized_keys lost: the next add or remove writes the club's lines again.
rm "$KEYS"
"$CLUB" "$DIR" add anna keys/anna2.pub >out 2>&1 || fail "add anna again ended with $?: $(cat out)"
[ "$(cat "$KEYS")" = "$(seat_line "$DIR" bernd bernd1; seat_line "$DIR" anna anna2)" ] ||
    fail "authorized_keys written again: $(cat "$KEYS")"

leftovers=$(find "$TMPDIR" "$HOME/.ssh" "$DIR" "$DIR2" -name '*.new-*' -o -name 'korvalis-key.*')
[ -z "$leftovers" ] || fail "temporary files were left: $leftovers"

verdict
