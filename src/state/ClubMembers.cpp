/*
 * Keeps the club's member list and the club's lines in the account's authorized_keys. A member is
 * a login bound to one public key, kept as "NAME TYPE BLOB" lines in the club folder's members
 * file. A key given by a member passes parsePublicKey and then checkKey, which decodes its base64
 * and matches the type named inside the data. Each seat line in authorized_keys starts with the
 * prefix seatLinePrefix builds. withSeatLines swaps the whole set of those lines for the current
 * members and leaves every other line as it was. Both files are read through readFileAt, which
 * takes only regular files reached without a link, and written through replaceFileAt, which swaps
 * a whole new file in with one rename.
 */
#include "state/ClubMembers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "state/Club.h"
#include "state/Lines.h"
#include "state/WriteAll.h"

namespace korvalis::club {

namespace {

// The member list's name inside the club folder descriptor passed to readMembers and writeMembers.
constexpr const char* MembersFile = "members";
// Looked up in the .ssh folder descriptor that openSshFolder returns, not in the club folder.
constexpr const char* AuthorizedKeysFile = "authorized_keys";
// Room for a few hundred members with the largest keys; anything longer is
// no file the club wrote.
constexpr std::size_t MaxMembersFile = 1 << 20;
// authorized_keys is the account's, not only the club's: room for many clubs.
constexpr std::size_t MaxAuthorizedKeys = 4 << 20;
// An RSA key of 16384 bits is under 3000 characters of base64.
constexpr std::size_t MaxBlob = 16384;

// The only key types isKeyType accepts. checkKey also requires the type named inside the decoded
// data to equal the type given on the line.
constexpr std::array<std::string_view, 7> KeyTypes = {
    "ssh-ed25519",
    "ssh-rsa",
    "ecdsa-sha2-nistp256",
    "ecdsa-sha2-nistp384",
    "ecdsa-sha2-nistp521",
    "sk-ssh-ed25519@openssh.com",
    "sk-ecdsa-sha2-nistp256@openssh.com",
};

// O_NOFOLLOW makes an open fail on a final link. O_NONBLOCK keeps the open of a pipe from waiting
// for a writer, so fstat can then refuse it. O_NOCTTY keeps a terminal device from becoming the
// controlling terminal.
constexpr int OpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// Bytes below 0x20 and DEL. Callers decide whether a tab is allowed.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// The value of one base64 digit, 0..63, or -1 for any other byte. '=' also gives -1, so padding is
// only accepted where decodeBase64 strips it at the end.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard base64 with its padding, nothing else; false for anything that is not.
bool decodeBase64(std::string_view text, std::string& out) {
    // Each group of four characters carries three bytes, so any other length cannot be standard
    // base64.
    if (text.empty() || text.size() % 4 != 0) return false;
    std::size_t padding = 0;
    while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
    out.clear();
    uint32_t bits = 0;
    int count = 0;
    // Six bits are gathered per digit and three bytes are emitted for every four digits. With the
    // length a multiple of four, the digits left over at the end can only number 0, 3 (one '=') or
    // 2 (two '=').
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const int v = base64Value(text[i]);
        if (v < 0) return false;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out += static_cast<char>((bits >> 16) & 0xFF);
            out += static_cast<char>((bits >> 8) & 0xFF);
            out += static_cast<char>(bits & 0xFF);
            bits = 0;
            count = 0;
        }
    }
    // Three digits hold 18 bits. One more shift of 6 makes 24, and the top two bytes are the data.
    // For example "TWE=" decodes to "Ma".
    if (count == 3) {  // one '='
        bits <<= 6;
        out += static_cast<char>((bits >> 16) & 0xFF);
        out += static_cast<char>((bits >> 8) & 0xFF);
    } else if (count == 2) {  // two '='
        // Two digits hold 12 bits. A shift of 12 makes 24, and only the top byte is data. For
        // example "TQ==" decodes to "M".
        bits <<= 12;
        out += static_cast<char>((bits >> 16) & 0xFF);
    }
    return true;
}

// The type a key's data names: its first field, a length and the type's name.
std::string_view typeInBlob(std::string_view data) {
    // The data must start with a four-byte big-endian length followed by that many bytes. Bytes 00
    // 00 00 0B followed by "ssh-ed25519" give that name. Data that is too short, or that gives a
    // length beyond its end, gives an empty view, which matches no type.
    if (data.size() < 4) return {};
    const uint32_t length = (static_cast<uint32_t>(static_cast<unsigned char>(data[0])) << 24) |
                            (static_cast<uint32_t>(static_cast<unsigned char>(data[1])) << 16) |
                            (static_cast<uint32_t>(static_cast<unsigned char>(data[2])) << 8) |
                            static_cast<uint32_t>(static_cast<unsigned char>(data[3]));
    if (length > data.size() - 4) return {};
    return data.substr(4, length);
}

// The key's type and data agree, and the data is sound base64. `problem`
// says why not.
bool checkKey(std::string_view type, std::string_view blob, std::string& problem) {
    if (!isKeyType(type)) {
        problem = "the key type '" + std::string(type) + "' is not one the club takes";
        return false;
    }
    std::string data;
    // The size limit comes before decoding, so an oversized blob is never decoded.
    if (blob.size() > MaxBlob || !decodeBase64(blob, data)) {
        problem = "the key's data is no sound base64";
        return false;
    }
    if (typeInBlob(data) != type) {
        problem = "the key's data is no " + std::string(type) + " key";
        return false;
    }
    return true;
}

// The words of a line, split at spaces and tabs.
std::vector<std::string_view> wordsOf(std::string_view line) {
    // Runs of spaces and tabs count as one separator. Leading and trailing runs give no empty
    // words.
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isSpace(line[at])) ++at;
        const std::size_t start = at;
        while (at < line.size() && !isSpace(line[at])) ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

// The lines of a text, each with its newline where it has one.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    // The last line keeps no newline when the text does not end in one. An empty text gives no
    // lines.
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, next - at));
        at = next;
    }
    return lines;
}

enum class ReadResult { Read, Missing, Refused };

// A regular file of the folder, not through a link, up to `limit` bytes.
ReadResult readFileAt(int dirFd, const char* name, std::size_t limit, std::string& out, bool ownOnly) {
    // An absent file is Missing. Any other open failure is Refused, and so is a link, because of
    // O_NOFOLLOW.
    const int fd = ::openat(dirFd, name, O_RDONLY | OpenFlags);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Refused;
    struct stat st {};
    // With ownOnly the file must also belong to the running account.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= limit &&
              (!ownOnly || st.st_uid == ::geteuid());
    std::string text;
    while (ok) {
        char buffer[8192];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // The read loop checks the limit again, so a file that grows after fstat is still refused
        // once it passes the limit.
        if (text.size() > limit) ok = false;
    }
    ::close(fd);
    if (!ok) return ReadResult::Refused;
    out = std::move(text);
    return ReadResult::Read;
}

// Replaces a file of the folder by `text` in one step: written whole under a
// name of this process, flushed, then renamed over the old one. False (with
// errno) when the old file still stands.
bool replaceFileAt(int dirFd, const char* name, std::string_view text) {
    // The temporary name carries this process's id, so two processes replacing the same file never
    // write into one temporary file.
    const std::string temp = std::string(name) + ".new-" + std::to_string(::getpid());
    int fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | OpenFlags, MemberFileMode);
    if (fd < 0 && errno == EEXIST) {
        // Left by a process that had our number and died mid-write: no
        // living process but this one writes under this name.
        ::unlinkat(dirFd, temp.c_str(), 0);
        fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | OpenFlags, MemberFileMode);
    }
    // Only when both opens failed. No temporary file is left behind then.
    if (fd < 0) return false;
    // The umask may have taken bits away; none is ever added.
    bool ok = ::fchmod(fd, MemberFileMode) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    // close or unlink may change errno, so the first failure's errno is kept and restored for the
    // caller.
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    // The rename happens only after the data is synced. Before it, the old file stands untouched.
    if (ok && ::renameat(dirFd, temp.c_str(), dirFd, name) != 0) {
        ok = false;
        saved = errno;
    }
    // On any failure the partial temporary file is removed. The target still holds its old text.
    if (!ok) {
        ::unlinkat(dirFd, temp.c_str(), 0);
        errno = saved;
        return false;
    }
    // The rename itself reaches the disk with the folder.
    (void)::fsync(dirFd);
    return true;
}

std::string formatMembers(const std::vector<MemberKey>& keys) {
    std::string text;
    // One "NAME TYPE BLOB\n" line per key, in the vector's order: the form parseMembers reads
    // back.
    for (const MemberKey& k : keys) text += k.name + " " + k.type + " " + k.blob + "\n";
    return text;
}

// Builds the list in a local vector and hands it to `out` only at the end, so a refused file
// leaves `out` as it was.
bool parseMembers(std::string_view text, std::vector<MemberKey>& out) {
    std::vector<MemberKey> keys;
    std::vector<std::string_view> lines;
    if (!wholeLines(text, lines)) return false;
    for (const std::string_view line : lines) {
        const std::size_t a = line.find(' ');
        if (a == std::string_view::npos) return false;
        const std::size_t b = line.find(' ', a + 1);
        // Exactly two spaces are needed, so a line with a third field or a doubled space is
        // refused.
        if (b == std::string_view::npos || line.find(' ', b + 1) != std::string_view::npos) return false;
        MemberKey key{std::string(line.substr(0, a)), std::string(line.substr(a + 1, b - a - 1)),
                      std::string(line.substr(b + 1))};
        std::string problem;
        // One bad name or key refuses the whole file, not just that line.
        if (!isLogin(key.name) || !checkKey(key.type, key.blob, problem)) return false;
        for (const MemberKey& k : keys)
            if (k.blob == key.blob) return false;  // one key opens one seat
        keys.push_back(std::move(key));
    }
    out = std::move(keys);
    return true;
}

}  // namespace

bool isKeyType(std::string_view type) {
    for (std::string_view t : KeyTypes)
        if (t == type) return true;
    return false;
}

// Takes a whole .pub file. Newlines, carriage returns, blank lines, '#' lines and leading spaces
// are skipped, so exactly one key line must remain.
bool parsePublicKey(std::string_view text, MemberKey& out, std::string& problem) {
    std::string_view keyLine;
    int keyLines = 0;
    for (std::string_view line : linesOf(text)) {
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        while (!line.empty() && isSpace(line.front())) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        ++keyLines;
        keyLine = line;
    }
    // The whole text is searched, so a private key is named even when its lines were counted as
    // key lines.
    if (text.find("PRIVATE KEY-----") != std::string_view::npos) {
        problem = "it is a private key; the club takes the public one (the .pub file)";
        return false;
    }
    if (keyLines == 0) {
        problem = "it holds no key";
        return false;
    }
    if (keyLines > 1) {
        problem = "it holds more than one key";
        return false;
    }
    for (char c : keyLine) {
        if (isControl(c) && c != '\t') {
            problem = "its key line holds a control character";
            return false;
        }
    }
    const std::vector<std::string_view> words = wordsOf(keyLine);
    // A first word that is not a key type, with a type later on the line, is taken as options in
    // front of the key (an authorized_keys line).
    if (!isKeyType(words[0])) {
        for (std::size_t w = 1; w < words.size(); ++w) {
            if (isKeyType(words[w])) {
                problem = "it puts options before the key type; give the key alone";
                return false;
            }
        }
    }
    // Only a lone known type gets this message. A lone unknown word falls through to checkKey's
    // message about the type.
    if (words.size() < 2 && isKeyType(words[0])) {
        problem = "its key line has no key data after the type";
        return false;
    }
    // A trailing comment after the blob is ignored, and `out.name` is left for the caller. `out`
    // is filled only once checkKey has passed.
    if (!checkKey(words[0], words.size() < 2 ? std::string_view() : words[1], problem)) return false;
    out.type = std::string(words[0]);
    out.blob = std::string(words[1]);
    return true;
}

bool readMembers(int clubFd, std::vector<MemberKey>& out) {
    std::string text;
    switch (readFileAt(clubFd, MembersFile, MaxMembersFile, text, false)) {
        // A missing file means the club has no members yet, which is not an error.
        case ReadResult::Missing: out.clear(); return true;
        case ReadResult::Refused: return false;
        case ReadResult::Read: break;
    }
    return parseMembers(text, out);
}

// False both when the name is not listed and when the member list cannot be read or parsed.
bool isMember(int clubFd, const std::string& name) {
    std::vector<MemberKey> keys;
    if (!readMembers(clubFd, keys)) return false;
    for (const MemberKey& k : keys)
        if (k.name == name) return true;
    return false;
}

bool writeMembers(int clubFd, const std::vector<MemberKey>& keys) {
    return replaceFileAt(clubFd, MembersFile, formatMembers(keys));
}

// Gives a path as one word for the command line in authorized_keys. A path of only
// [A-Za-z0-9/._+-] is given as it is. Any other path is wrapped in single quotes, so "/srv/my
// club" becomes "'/srv/my club'" and an empty path becomes "''". A quote, backslash or control
// character makes it false, with `out` untouched.
bool shellWord(const std::string& path, std::string& out) {
    bool plain = !path.empty();
    for (char c : path) {
        if (c == '\'' || c == '"' || c == '\\' || isControl(c)) return false;
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                          c == '.' || c == '_' || c == '+' || c == '-';
        if (!safe) plain = false;
    }
    out = plain ? path : "'" + path + "'";
    return true;
}

std::string seatLinePrefix(const std::string& korvalisWord, const std::string& clubWord) {
    // The double quote that opens the command stays open here: seatLine adds the member's name and
    // then closes it. The prefix alone marks a line as one of the club's.
    return "restrict,pty,command=\"" + korvalisWord + " --club " + clubWord + " --seat ";
}

std::string seatLine(std::string_view prefix, const MemberKey& key) {
    // For example: PREFIX + "NAME\" ssh-ed25519 BLOB korvalis-club:NAME". The trailing comment
    // names the member.
    return std::string(prefix) + key.name + "\" " + key.type + " " + key.blob + " korvalis-club:" + key.name;
}

std::string withSeatLines(std::string_view authorizedKeys, std::string_view prefix,
                          const std::vector<MemberKey>& keys) {
    std::string seatLines;
    for (const MemberKey& k : keys) seatLines += seatLine(prefix, k) + "\n";
    std::string text;
    bool placed = false;
    for (std::string_view line : linesOf(authorizedKeys)) {
        // Every club line is dropped. The new set goes where the first one stood, so the club's
        // block keeps its place among the account's other keys.
        if (line.starts_with(prefix)) {
            if (!placed) text += seatLines;
            placed = true;
            continue;
        }
        text += line;
    }
    // With no club lines present, the set is appended. An empty key list then adds nothing, and
    // withSeatLines simply removes the club's lines.
    if (!placed && !seatLines.empty()) {
        // A last line without its newline gets one when the club's follow it.
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += seatLines;
    }
    return text;
}

// The 1-based number of the first line that is not the club's and holds the key's blob as a word,
// or 0 when no such line exists.
int otherLineWithKey(std::string_view authorizedKeys, std::string_view prefix, const MemberKey& key) {
    int number = 0;
    for (std::string_view line : linesOf(authorizedKeys)) {
        ++number;
        if (line.starts_with(prefix)) continue;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        for (std::string_view word : wordsOf(line))
            if (word == key.blob) return number;
    }
    return 0;
}

int openSshFolder(const std::string& home, std::string& problem) {
    const std::string where = home + "/.ssh";
    const int homeFd = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (homeFd < 0) {
        problem = "cannot open the home folder '" + home + "': " + std::strerror(errno);
        return -1;
    }
    bool made = false;
    // O_NOFOLLOW makes a link at .ssh fail, with ELOOP or ENOTDIR, instead of being entered.
    int fd = ::openat(homeFd, ".ssh", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        made = ::mkdirat(homeFd, ".ssh", 0700) == 0;
        fd = ::openat(homeFd, ".ssh", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    // Taken before closing the home folder, so the message reports the open's own error.
    const int saved = errno;
    ::close(homeFd);
    if (fd < 0) {
        problem = (saved == ELOOP || saved == ENOTDIR)
                      ? "'" + where + "' is a link or no folder; the club writes no key there"
                      : "cannot open '" + where + "': " + std::strerror(saved);
        return -1;
    }
    struct stat st {};
    // The folder must belong to the running account.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        ::close(fd);
        problem = "'" + where + "' is not this account's; the club writes no key there";
        return -1;
    }
    // A folder made here is set to 0700 explicitly, because the umask may have taken bits from the
    // mkdir. A folder that already existed keeps its mode.
    if (made && ::fchmod(fd, 0700) != 0) {
        problem = "cannot make '" + where + "' the account's only: " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readAuthorizedKeys(int sshFd, std::string& text, std::string& problem) {
    // Unlike the member list, this file must also belong to the running account. A missing file
    // reads as empty, so the first seat line creates it.
    switch (readFileAt(sshFd, AuthorizedKeysFile, MaxAuthorizedKeys, text, true)) {
        case ReadResult::Missing: text.clear(); return true;
        case ReadResult::Read: return true;
        case ReadResult::Refused: break;
    }
    problem =
        "authorized_keys is a link, no regular file, too long or not this account's; the club replaces only "
        "a plain file of its own";
    return false;
}

bool replaceAuthorizedKeys(int sshFd, std::string_view text, std::string& problem) {
    if (replaceFileAt(sshFd, AuthorizedKeysFile, text)) return true;
    // replaceFileAt leaves the errno of the step that failed, so the message names the real cause.
    problem = std::string("cannot write authorized_keys: ") + std::strerror(errno);
    return false;
}

}  // namespace korvalis::club
