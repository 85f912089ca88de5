#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "state/ClubMembers.h"
#include "support/SaveFiles.h"

namespace korvalis {
namespace {

using club::MemberKey;
using test::ScratchDir;

// Public halves of keys made for these tests.
const std::string Ed1 = "AAAAC3NzaC1lZDI1NTE5AAAAIDkOq7/YLi3hyCoG+q2J+mSaI5+jBpGgH3/vowN+kfCk";
const std::string Ed2 = "AAAAC3NzaC1lZDI1NTE5AAAAIIvPibih+TqnVXokzgytZjeldI8Xv/ua/HYCiAnXjTUF";
const std::string Ed3 = "AAAAC3NzaC1lZDI1NTE5AAAAIH/AULmE5Pns1oSwRGKWxwGK1xzshLP5w7GcPrs270Ae";
const std::string Rsa =
    "AAAAB3NzaC1yc2EAAAADAQABAAABAQC1mmF9KicbxxtOCo/dqOq8t5ic4RnUcb7XgVQXW94BKpK3VMd1fYyiuzsssCRqsDrAdetyscaJqlq+"
    "8jhqLHioQRKdpYBgkk8dKds1awiua4oXVO3VrY4jyI6Gb/"
    "o+cZ0aAGtGecytMqlzvNi5+m4YlVSYD8Dn+QuzZ5RvrbXx3NX+dPkD5dayS5gN6xCdOwU"
    "E5Z/gabaa8/I+2DgMnAPDUSKx0a40lI/"
    "3LLpf9sBdoKvQ+KxbM7jbS7GdV8FdagInpF1vIPpc5BrBjQnWdsE8l9E29WCYPrWW6CEcKmP79jrZE0MTWpbf3A"
    "nZZkng768W3JIxGnNvujniQL2OB4y9";
// Ends in one '=' of padding.
const std::string Ecdsa =
    "AAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlzdHAyNTYAAABBBGZN4srFKu87UclwLeoUyPY9vfrpDC+"
    "7tNf2ZMACGbmraykvy2dolIubexQj7rAyr"
    "HbCqErlABFf1yoXnvoAAuU=";

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A club folder as the club account has it: 0700, opened as a folder.
class ClubFolder {
public:
    explicit ClubFolder(const std::string& name) : scratch_(name) {
        std::filesystem::create_directory(scratch_.file("club"));
        ::chmod(scratch_.file("club").c_str(), 0700);
        fd_ = ::open(scratch_.file("club").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~ClubFolder() { ::close(fd_); }
    ClubFolder(const ClubFolder&) = delete;
    ClubFolder& operator=(const ClubFolder&) = delete;

    int fd() const { return fd_; }
    std::string file(const std::string& name) const { return scratch_.file("club/" + name); }
    std::string outside(const std::string& name) const { return scratch_.file(name); }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(scratch_.file("club")))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    ScratchDir scratch_;
    int fd_ = -1;
};

struct KeyCase {
    const char* what;
    std::string text;
    const char* type;     // the type taken; nullptr: refused
    std::string blob;     // the data taken
    const char* problem;  // a word the refusal names
};

TEST(ClubMembers, APublicKeyFileIsOneKeyLineOfAKnownTypeWithSoundData) {
    const std::vector<KeyCase> cases = {
        {"ed25519 with its comment", "ssh-ed25519 " + Ed1 + " anna@laptop\n", "ssh-ed25519", Ed1, ""},
        {"ed25519 alone, no newline", "ssh-ed25519 " + Ed2, "ssh-ed25519", Ed2, ""},
        {"rsa with a comment of words", "ssh-rsa " + Rsa + " Anna  am Laptop\n", "ssh-rsa", Rsa, ""},
        {"rsa alone", "ssh-rsa " + Rsa + "\n", "ssh-rsa", Rsa, ""},
        {"ecdsa, data padded", "ecdsa-sha2-nistp256 " + Ecdsa + "\n", "ecdsa-sha2-nistp256", Ecdsa, ""},
        {"comments, blank lines, tabs, CRLF", "# Annas Schluessel\r\n\n \tssh-ed25519\t" + Ed1 + "\r\n\n",
         "ssh-ed25519", Ed1, ""},
        {"an option before the type", "restrict ssh-ed25519 " + Ed1 + "\n", nullptr, "", "options"},
        {"a command before the type", "command=\"sh -c 'id'\" ssh-ed25519 " + Ed1 + "\n", nullptr, "", "options"},
        {"options joined by commas", "no-pty,from=\"10.0.0.1\" ssh-rsa " + Rsa + "\n", nullptr, "", "options"},
        {"two keys", "ssh-ed25519 " + Ed1 + " a\nssh-ed25519 " + Ed2 + " b\n", nullptr, "", "more than one"},
        {"two keys, one commented between", "ssh-ed25519 " + Ed1 + "\n# b\nssh-rsa " + Rsa + "\n", nullptr, "",
         "more than one"},
        {"a character outside base64", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI$kOq7\n", nullptr, "", "base64"},
        {"base64 cut short", "ssh-ed25519 " + Ed1.substr(0, Ed1.size() - 1) + "\n", nullptr, "", "base64"},
        {"padding inside", "ssh-ed25519 AAAA=AAA\n", nullptr, "", "base64"},
        {"data of another type", "ssh-rsa " + Ed1 + "\n", nullptr, "", "no ssh-rsa key"},
        {"data too short to name a type", "ssh-ed25519 AAAA\n", nullptr, "", "no ssh-ed25519 key"},
        {"an unknown type", "ssh-dss " + Ed1 + "\n", nullptr, "", "ssh-dss"},
        {"a certificate", "ssh-ed25519-cert-v01@openssh.com " + Ed1 + "\n", nullptr, "", "not one the club takes"},
        {"the type alone", "ssh-ed25519\n", nullptr, "", "no key data"},
        {"a private key",
         "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----\n", nullptr,
         "", "private key"},
        {"empty", "", nullptr, "", "no key"},
        {"only comments and blanks", "# nothing\n\n   \n", nullptr, "", "no key"},
        {"a control character", "ssh-ed25519 " + Ed1 + " a\x1b[2Jb\n", nullptr, "", "control"},
        {"a NUL in the line", "ssh-ed25519 " + Ed1 + std::string(" a\0b\n", 5), nullptr, "", "control"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        MemberKey key{"anna", "untouched", "untouched"};
        std::string problem;
        const bool taken = club::parsePublicKey(c.text, key, problem);
        EXPECT_EQ(taken, c.type != nullptr);
        if (c.type) {
            EXPECT_EQ(key, (MemberKey{"anna", c.type, c.blob}));
        } else {
            EXPECT_EQ(key, (MemberKey{"anna", "untouched", "untouched"}));
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
}

TEST(ClubMembers, TheMembersFileReadsBackAsWrittenWithTheClubAccountsModeOnly) {
    ClubFolder club("club-members");
    std::vector<MemberKey> keys = {{"stale", "ssh-rsa", Rsa}};
    ASSERT_TRUE(club::readMembers(club.fd(), keys));  // no file yet: nobody
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(club::isMember(club.fd(), "anna"));

    const std::vector<MemberKey> written = {
        {"anna", "ssh-ed25519", Ed1}, {"bernd", "ssh-rsa", Rsa}, {"anna", "ecdsa-sha2-nistp256", Ecdsa}};
    // Whatever the umask lets through, the file is the club account's only.
    const mode_t umask = ::umask(0);
    const bool wrote = club::writeMembers(club.fd(), written);
    ::umask(umask);
    ASSERT_TRUE(wrote);
    EXPECT_EQ(readText(club.file("members")),
              "anna ssh-ed25519 " + Ed1 + "\nbernd ssh-rsa " + Rsa + "\nanna ecdsa-sha2-nistp256 " + Ecdsa + "\n");
    EXPECT_EQ(modeOf(club.file("members")), 0600u);
    EXPECT_EQ(club.entries(), std::vector<std::string>{"members"});  // no temporary file left
    ASSERT_TRUE(club::readMembers(club.fd(), keys));
    EXPECT_EQ(keys, written);
    EXPECT_TRUE(club::isMember(club.fd(), "anna"));
    EXPECT_TRUE(club::isMember(club.fd(), "bernd"));
    EXPECT_FALSE(club::isMember(club.fd(), "ann"));
    EXPECT_FALSE(club::isMember(club.fd(), "Anna"));

    // The last member taken out leaves an empty file: a club without members.
    ASSERT_TRUE(club::writeMembers(club.fd(), {}));
    ASSERT_TRUE(club::readMembers(club.fd(), keys));
    EXPECT_TRUE(keys.empty());

    struct Damaged {
        const char* what;
        std::string text;
    };
    const std::vector<Damaged> damaged = {
        {"the last line without its newline", "anna ssh-ed25519 " + Ed1},
        {"a comment", "anna ssh-ed25519 " + Ed1 + " anna@laptop\n"},
        {"two spaces", "anna  ssh-ed25519 " + Ed1 + "\n"},
        {"a name that is no login", "../x ssh-ed25519 " + Ed1 + "\n"},
        {"no name", "ssh-ed25519 " + Ed1 + "\n"},
        {"an unknown type", "anna ssh-dss " + Ed1 + "\n"},
        {"data of another type", "anna ssh-rsa " + Ed1 + "\n"},
        {"bad base64", "anna ssh-ed25519 AAAA$AAA\n"},
        {"one key for two members", "anna ssh-ed25519 " + Ed1 + "\nbernd ssh-ed25519 " + Ed1 + "\n"},
        {"a blank line", "anna ssh-ed25519 " + Ed1 + "\n\n"},
        {"CRLF", "anna ssh-ed25519 " + Ed1 + "\r\n"},
    };
    for (const Damaged& d : damaged) {
        SCOPED_TRACE(d.what);
        writeText(club.file("members"), "bernd ssh-ed25519 " + Ed2 + "\n" + d.text);
        std::vector<MemberKey> out = {{"kept", "ssh-rsa", Rsa}};
        EXPECT_FALSE(club::readMembers(club.fd(), out));
        EXPECT_EQ(out, (std::vector<MemberKey>{{"kept", "ssh-rsa", Rsa}}));
        EXPECT_FALSE(club::isMember(club.fd(), "bernd"));
    }
}

TEST(ClubMembers, ALinkOrAnythingButARegularFileNamedMembersIsNeverRead) {
    ClubFolder club("club-members-link");
    // Outside the club a sound members file: read through the link it would pass.
    const std::string outside = club.outside("elsewhere");
    const std::string outsideText = "mallory ssh-ed25519 " + Ed3 + "\n";
    writeText(outside, outsideText);
    ASSERT_EQ(::symlink(outside.c_str(), club.file("members").c_str()), 0);
    std::vector<MemberKey> out;
    EXPECT_FALSE(club::readMembers(club.fd(), out));
    EXPECT_FALSE(club::isMember(club.fd(), "mallory"));
    // Written over, the link is replaced, never what it points at.
    ASSERT_TRUE(club::writeMembers(club.fd(), {{"anna", "ssh-ed25519", Ed1}}));
    EXPECT_EQ(readText(outside), outsideText);
    struct stat st {};
    ASSERT_EQ(::lstat(club.file("members").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(club::isMember(club.fd(), "anna"));

    // A pipe is not waited on, a folder not taken for a file.
    std::filesystem::remove(club.file("members"));
    ASSERT_EQ(::mkfifo(club.file("members").c_str(), 0600), 0);
    EXPECT_FALSE(club::readMembers(club.fd(), out));
    std::filesystem::remove(club.file("members"));
    std::filesystem::create_directory(club.file("members"));
    EXPECT_FALSE(club::readMembers(club.fd(), out));
}

TEST(ClubMembers, APathIsAShellWordOfTheForcedCommandOrRefused) {
    struct WordCase {
        std::string path;
        const char* word;  // nullptr: refused
    };
    const std::vector<WordCase> cases = {
        {"/usr/games/korvalis", "/usr/games/korvalis"},
        {"/srv/a-b_c.d+e/9", "/srv/a-b_c.d+e/9"},
        {"/srv/my club", "'/srv/my club'"},
        {"/srv/$HOME", "'/srv/$HOME'"},
        {"/srv/a;b`c`*", "'/srv/a;b`c`*'"},
        {"/srv/sp\xc3\xa4t", "'/srv/sp\xc3\xa4t'"},
        {"/srv/a'b", nullptr},
        {"/srv/a\"b", nullptr},
        {"/srv/a\\b", nullptr},
        {"/srv/a\nb", nullptr},
        {"/srv/a\tb", nullptr},
        {"/srv/a\x7f", nullptr},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.path);
        std::string word = "untouched";
        EXPECT_EQ(club::shellWord(c.path, word), c.word != nullptr);
        EXPECT_EQ(word, c.word ? c.word : "untouched");
    }
    EXPECT_EQ(club::seatLinePrefix("/opt/k/korvalis", "'/srv/my club'"),
              "restrict,pty,command=\"/opt/k/korvalis --club '/srv/my club' --seat ");
    EXPECT_EQ(club::seatLine("P ", {"anna", "ssh-ed25519", Ed1}),
              "P anna\" ssh-ed25519 " + Ed1 + " korvalis-club:anna");
}

TEST(ClubMembers, AuthorizedKeysGetsThisClubsLinesAnewAndKeepsEveryOtherLineInItsPlace) {
    ScratchDir home("club-members-home");
    std::string problem;
    // No ~/.ssh yet: made, the account's only.
    const int ssh = club::openSshFolder(home.path().string(), problem);
    ASSERT_GE(ssh, 0) << problem;
    EXPECT_EQ(modeOf(home.file(".ssh")), 0700u);
    const std::string keysPath = home.file(".ssh/authorized_keys");

    const std::string prefix = club::seatLinePrefix("/opt/k/korvalis", "'/srv/my club'");
    const std::string foreign1 = "# Schluessel des Verwalters\n";
    const std::string foreign2 = "ssh-ed25519 " + Ed2 + " admin@laptop\n";
    const std::string otherClub =
        "restrict,pty,command=\"/opt/k/korvalis --club /srv/other --seat anna\" ssh-ed25519 " + Ed3 +
        " korvalis-club:anna\n";
    const std::string clubBelow =
        "restrict,pty,command=\"/opt/k/korvalis --club '/srv/my club/sub' --seat x\" "
        "ssh-rsa " +
        Rsa + " korvalis-club:x\n";
    const std::string noRestrict =
        "command=\"/opt/k/korvalis --club '/srv/my club' --seat zed\" ssh-ed25519 " + Ecdsa + " hand-made\r\n";
    const std::string oldAnna = prefix + "anna\" ssh-ed25519 " + Ed1 + " korvalis-club:anna\n";
    const std::string oldZed = prefix + "zed\" ssh-ed25519 " + Ed3 + " korvalis-club:zed\n";
    const std::string lastWithoutNewline = "from=\"10.0.0.1\" ssh-ed25519 " + Ed2 + " backup";
    writeText(keysPath,
              foreign1 + foreign2 + otherClub + oldAnna + clubBelow + oldZed + noRestrict + lastWithoutNewline);
    ::chmod(keysPath.c_str(), 0644);

    std::string text;
    ASSERT_TRUE(club::readAuthorizedKeys(ssh, text, problem)) << problem;
    // A key that opens the account through a line the club did not write.
    EXPECT_EQ(club::otherLineWithKey(text, prefix, {"x", "ssh-ed25519", Ed2}), 2);
    EXPECT_EQ(club::otherLineWithKey(text, prefix, {"x", "ssh-ed25519", Ed3}), 3);  // the other club's anna
    EXPECT_EQ(club::otherLineWithKey(text, prefix, {"x", "ecdsa-sha2-nistp256", Ecdsa}), 7);
    EXPECT_EQ(club::otherLineWithKey(text, prefix, {"x", "ssh-ed25519", Ed1}), 0);  // only this club's own line

    const std::vector<MemberKey> members = {
        {"anna", "ssh-ed25519", Ed1}, {"anna", "ssh-rsa", Rsa}, {"bernd", "ecdsa-sha2-nistp256", Ecdsa}};
    ASSERT_TRUE(club::replaceAuthorizedKeys(ssh, club::withSeatLines(text, prefix, members), problem)) << problem;
    const std::string ours = "restrict,pty,command=\"/opt/k/korvalis --club '/srv/my club' --seat anna\" ssh-ed25519 " +
                             Ed1 + " korvalis-club:anna\n" +
                             "restrict,pty,command=\"/opt/k/korvalis --club '/srv/my club' --seat anna\" ssh-rsa " +
                             Rsa + " korvalis-club:anna\n" +
                             "restrict,pty,command=\"/opt/k/korvalis --club '/srv/my club' --seat bernd\" "
                             "ecdsa-sha2-nistp256 " +
                             Ecdsa + " korvalis-club:bernd\n";
    EXPECT_EQ(readText(keysPath), foreign1 + foreign2 + otherClub + ours + clubBelow + noRestrict + lastWithoutNewline);
    EXPECT_EQ(modeOf(keysPath), 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.file(".ssh")), {}), 1);

    // Without members, the club's lines go and nothing else moves; a line
    // added at the end gives the last line its newline.
    ASSERT_TRUE(club::readAuthorizedKeys(ssh, text, problem));
    EXPECT_EQ(club::withSeatLines(text, prefix, {}),
              foreign1 + foreign2 + otherClub + clubBelow + noRestrict + lastWithoutNewline);
    const std::string noClubYet = foreign2 + lastWithoutNewline;
    EXPECT_EQ(club::withSeatLines(noClubYet, prefix, {members[2]}), foreign2 + lastWithoutNewline + "\n" + prefix +
                                                                        "bernd\" ecdsa-sha2-nistp256 " + Ecdsa +
                                                                        " korvalis-club:bernd\n");
    ::close(ssh);

    // Links are refused, for the folder and for the file.
    std::filesystem::rename(keysPath, home.file("real_keys"));
    ASSERT_EQ(::symlink(home.file("real_keys").c_str(), keysPath.c_str()), 0);
    const int again = club::openSshFolder(home.path().string(), problem);
    ASSERT_GE(again, 0) << problem;
    problem.clear();
    EXPECT_FALSE(club::readAuthorizedKeys(again, text, problem));
    EXPECT_NE(problem.find("link"), std::string::npos) << problem;
    ::close(again);
    std::filesystem::remove(keysPath);
    std::filesystem::rename(home.file(".ssh"), home.file("real_ssh"));
    ASSERT_EQ(::symlink(home.file("real_ssh").c_str(), home.file(".ssh").c_str()), 0);
    problem.clear();
    EXPECT_LT(club::openSshFolder(home.path().string(), problem), 0);
    EXPECT_NE(problem.find("link"), std::string::npos) << problem;
}

}  // namespace
}  // namespace korvalis
