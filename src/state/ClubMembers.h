// The members of a club and the SSH keys they come in with.
//
// A club folder belongs to one club account. Players have no account of their
// own on the host: they log in over SSH as the club account, and the key they
// log in with says which member they are. The folder's file `members` lists
// the keys, one line each:
//   NAME TYPE BLOB\n    (a member may have several keys, one line per key)
// and the club account's ~/.ssh/authorized_keys holds, for every one of them,
// a line that starts the game on that member's seat and nothing else:
//   restrict,pty,command="KORVALIS --club DIR --seat NAME" TYPE BLOB korvalis-club:NAME
//
// Every function that takes clubFd works relative to that descriptor of the
// club folder (O_DIRECTORY), which the caller has checked to be the club
// account's and nobody else's. Nothing follows a link, only regular files are
// read, and a file is written under a temporary name made with O_EXCL, then
// renamed into place: a reader sees the old file or the new one, whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvalis::club {

struct MemberKey {
    std::string name;  // the member, as isLogin takes it
    std::string type;  // "ssh-ed25519", "ssh-rsa", ...
    std::string blob;  // the key itself, base64 as in a public key file
    bool operator==(const MemberKey&) const = default;
};

// The mode of every file this writes: the club account's only.
constexpr unsigned MemberFileMode = 0600;

// ---- public keys -----------------------------------------------------------

// One of the key types the club takes: ssh-ed25519, ssh-rsa,
// ecdsa-sha2-nistp256/384/521 and the two security-key types.
bool isKeyType(std::string_view type);

// Reads a public key file's text: exactly one line "TYPE BLOB [comment]",
// blank lines and lines starting with '#' aside. TYPE must pass isKeyType and
// BLOB be base64 whose data names the same type. A line with options before
// the type, or a second key, is refused. On success sets out.type and
// out.blob (out.name is left alone); otherwise `problem` says why in a few
// words and `out` is untouched.
bool parsePublicKey(std::string_view text, MemberKey& out, std::string& problem);

// ---- the members file ------------------------------------------------------

// DIR/members, in file order (the order the keys were added). A missing file
// is a club without members: true and `out` empty. False (and `out`
// untouched) for a link, anything but a regular file, or a damaged file:
// a line that is not "NAME TYPE BLOB\n" with NAME passing isLogin and the key
// passing as parsePublicKey takes it, or a key given twice.
bool readMembers(int clubFd, std::vector<MemberKey>& out);

// The name has at least one key in a sound members file.
bool isMember(int clubFd, const std::string& name);

// Replaces DIR/members by `keys` in one step (0600, flushed to disk). False
// when it could not, with errno saying why; the old file then stands.
bool writeMembers(int clubFd, const std::vector<MemberKey>& keys);

// ---- authorized_keys -------------------------------------------------------

// A path as the shell that sshd runs a forced command with reads it: as it is
// when it holds only [A-Za-z0-9/._+-], otherwise in single quotes. False for a
// path holding a quote ('"), a backslash or a control character, which no
// forced command of the club may carry.
bool shellWord(const std::string& path, std::string& out);

// What every line of one club in authorized_keys starts with, up to the
// member's name: `restrict,pty,command="KORVALIS --club DIR --seat ` (the
// space included), where KORVALIS and DIR are shell words already.
std::string seatLinePrefix(const std::string& korvalisWord, const std::string& clubWord);

// The whole line (without its newline) for one key of a member.
std::string seatLine(std::string_view prefix, const MemberKey& key);

// authorized_keys' text with the club's lines (those starting with `prefix`)
// replaced by one line per key of `keys`, in their order: the new lines stand
// where the first of the old ones stood, or at the end. Every other line,
// other clubs' included, stays byte for byte in its place.
std::string withSeatLines(std::string_view authorizedKeys, std::string_view prefix, const std::vector<MemberKey>& keys);

// The number (from 1) of the first line not starting with `prefix` that holds
// the key's data, so the key already opens the account in another way; 0 when
// no such line is there.
int otherLineWithKey(std::string_view authorizedKeys, std::string_view prefix, const MemberKey& key);

// HOME/.ssh opened as a folder, made 0700 when missing. -1 with `problem` set
// when it cannot be, is a link, or is not this account's.
int openSshFolder(const std::string& home, std::string& problem);

// authorized_keys in that folder; a missing file reads as empty. False with
// `problem` set for a link, anything but a regular file, or a file that is
// not this account's.
bool readAuthorizedKeys(int sshFd, std::string& text, std::string& problem);

// Replaces authorized_keys in that folder by `text` in one step (0600,
// flushed to disk). False with `problem` set when the old file still stands.
bool replaceAuthorizedKeys(int sshFd, std::string_view text, std::string& problem);

}  // namespace korvalis::club
