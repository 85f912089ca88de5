/*
 * Tests the club password file that sits beside the members file in a club folder. setPassword
 * writes an Argon2id hash line for a listed member, and checkPassword verifies a password against
 * that line. Each test starts from a scratch folder with mode 0700 whose members file lists two
 * names, sets passwords through the fixture's set, and then reads the file's text, mode and
 * neighbours directly. Later tests replace the file by hand to show that only a regular,
 * owner-only file with well-formed lines is read, and that a damaged line costs only its own
 * member.
 */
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
#include "web/Passwords.h"

namespace korvalis::web {
namespace {

using club::MemberKey;

// Reads the whole file as bytes; a missing file gives an empty string.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const std::string& path, const std::string& text) {
    // Truncates first; a newly made file gets the mode the umask allows, so a test needing
    // owner-only must chmod it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    // Splits on '\n' and drops the newline; a final newline adds no empty line, a last line
    // without one is still returned, and '\r' stays in its line.
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

// A club folder (0700) whose members are anna and bernd.
class ClubPasswords : public testing::Test {
protected:
    // ScratchDir gives each test its own folder; club is made inside it at mode 0700 and given a
    // members file.
    ClubPasswords() : scratch_("web-passwords") {
        std::filesystem::create_directory(dir());
        ::chmod(dir().c_str(), 0700);
        setMembers({"anna", "bernd"});
    }

    std::string dir() const { return scratch_.file("club"); }
    std::string file() const { return scratch_.file("club/passwords"); }
    std::string outside(const std::string& name) const { return scratch_.file(name); }

    void setMembers(const std::vector<std::string>& names) {
        // One fixed key blob per member, so at most two names can be set here.
        const std::vector<std::string> blobs = {"AAAAC3NzaC1lZDI1NTE5AAAAIDkOq7/YLi3hyCoG+q2J+mSaI5+jBpGgH3/vowN+kfCk",
                                                "AAAAC3NzaC1lZDI1NTE5AAAAIIvPibih+TqnVXokzgytZjeldI8Xv/ua/HYCiAnXjTUF"};
        std::vector<MemberKey> keys;
        for (std::size_t i = 0; i < names.size(); ++i) keys.push_back({names[i], "ssh-ed25519", blobs[i]});
        // writeMembers takes an open folder descriptor rather than a path, so the folder is opened
        // with O_DIRECTORY and closed afterwards.
        const int fd = ::open(dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(club::writeMembers(fd, keys));
        ::close(fd);
    }

    void set(const std::string& member, const std::string& password) {
        std::string error;
        // An ASSERT in a helper ends only the helper on failure; the message carries the error
        // text setPassword fills in.
        ASSERT_TRUE(setPassword(dir(), member, password, error)) << member << ": " << error;
    }

    test::ScratchDir scratch_;
};

TEST_F(ClubPasswords, APasswordSetLetsOnlyItselfIn) {
    set("anna", "Sternenstaub 7");
    struct Try {
        const char* member;
        std::string password;
        bool in;
    };
    // Only the exact bytes match: a trailing space, another case, a prefix, empty, a trailing NUL,
    // a member without a password, a non-member and another case of the name are all refused.
    const std::vector<Try> tries = {
        {"anna", "Sternenstaub 7", true},
        {"anna", "Sternenstaub 7 ", false},
        {"anna", "sternenstaub 7", false},
        {"anna", "Sternenstaub", false},
        {"anna", "", false},
        {"anna", std::string("Sternenstaub 7\0", 15), false},
        {"bernd", "Sternenstaub 7", false},  // bernd has none yet
        {"carla", "Sternenstaub 7", false},  // no member
        {"Anna", "Sternenstaub 7", false},
    };
    for (const Try& t : tries)
        EXPECT_EQ(checkPassword(dir(), t.member, t.password), t.in) << t.member << " '" << t.password << "'";

    // bernd's password leaves anna's as it was; a new one of anna's ends her old one.
    set("bernd", "Kometenschweif");
    EXPECT_TRUE(checkPassword(dir(), "bernd", "Kometenschweif"));
    EXPECT_FALSE(checkPassword(dir(), "bernd", "Sternenstaub 7"));
    EXPECT_TRUE(checkPassword(dir(), "anna", "Sternenstaub 7"));
    set("anna", "Mondfinsternis");
    EXPECT_FALSE(checkPassword(dir(), "anna", "Sternenstaub 7"));
    EXPECT_TRUE(checkPassword(dir(), "anna", "Mondfinsternis"));
    EXPECT_TRUE(checkPassword(dir(), "bernd", "Kometenschweif"));
}

TEST_F(ClubPasswords, TheFileHoldsOneArgon2idHashAMemberOwnerOnly) {
    // umask 0 takes the process mask out of play, so the 0600 checked below must come from
    // setPassword itself.
    const mode_t old = ::umask(0);
    set("anna", "Sternenstaub 7");
    set("bernd", "Kometenschweif");
    set("anna", "Mondfinsternis");
    ::umask(old);
    struct stat st {};
    // lstat, so a link in the file's place would not pass as a regular file.
    ASSERT_EQ(::lstat(file().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string text = readText(file());
    for (const char* clear : {"Sternenstaub", "Kometenschweif", "Mondfinsternis"})
        EXPECT_EQ(text.find(clear), std::string::npos) << clear;
    const std::vector<std::string> lines = linesOf(text);
    // Three sets for two members leave two lines, and setting the first member again moves her
    // line after the other's.
    ASSERT_EQ(lines.size(), 2u) << text;
    // Each line is the member's name, one space and an Argon2id hash string beginning with version
    // 19.
    EXPECT_EQ(lines[0].rfind("bernd $argon2id$v=19$", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("anna $argon2id$v=19$", 0), 0u) << lines[1];
    EXPECT_EQ(text.back(), '\n');
    // Nothing else is left behind in the folder.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    // No temporary or backup file remains beside the two the folder should hold.
    EXPECT_EQ(names, (std::vector<std::string>{"members", "passwords"}));
}

TEST_F(ClubPasswords, RefusesWhatIsNoPasswordOrNoMember) {
    struct Case {
        const char* member;
        std::string password;
    };
    // Refused: empty, one byte over MaxPasswordBytes, an embedded NUL, a non-member, a name
    // starting with '-' and a name with path parts.
    const std::vector<Case> cases = {{"anna", ""},
                                     {"anna", std::string(MaxPasswordBytes + 1, 'x')},
                                     {"anna", std::string("Stern\0staub", 11)},
                                     {"carla", "Sternenstaub 7"},
                                     {"-anna", "Sternenstaub 7"},
                                     {"anna/../bernd", "Sternenstaub 7"}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(setPassword(dir(), c.member, c.password, error)) << c.member;
        EXPECT_FALSE(error.empty()) << c.member;
    }
    // No refused call has created the file.
    EXPECT_FALSE(std::filesystem::exists(file()));
    // The longest password there is.
    set("anna", std::string(MaxPasswordBytes, 'x'));
    EXPECT_TRUE(checkPassword(dir(), "anna", std::string(MaxPasswordBytes, 'x')));
}

TEST_F(ClubPasswords, AMemberTakenOutLogsInNoMore) {
    set("anna", "Sternenstaub 7");
    set("bernd", "Kometenschweif");
    // Rewriting the members file is enough to shut the member out; her password line is left as it
    // was.
    setMembers({"bernd"});
    EXPECT_FALSE(checkPassword(dir(), "anna", "Sternenstaub 7"));
    EXPECT_TRUE(checkPassword(dir(), "bernd", "Kometenschweif"));
}

TEST_F(ClubPasswords, NothingButAFileOfTheAccountIsReadOrWrittenThrough) {
    set("anna", "Sternenstaub 7");
    // A valid copy outside the folder serves as the target of links and as proof that nothing was
    // written through them.
    const std::string good = readText(file());
    writeText(outside("planted"), good);
    std::filesystem::remove(file());

    // What can be found where the file belongs.
    struct Planted {
        const char* what;
        void (*plant)(const std::string& at, const std::string& target);
    };
    const std::vector<Planted> planted = {
        {"a link to a file with anna's line",
         [](const std::string& at, const std::string& target) { std::filesystem::create_symlink(target, at); }},
        {"a link to nowhere",
         [](const std::string& at, const std::string& target) {
             std::filesystem::create_symlink(target + "-missing", at);
         }},
        {"a pipe", [](const std::string& at, const std::string&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a folder", [](const std::string& at, const std::string&) { std::filesystem::create_directory(at); }},
        {"a file others may write",
         [](const std::string& at, const std::string& target) {
             std::filesystem::copy_file(target, at);
             ::chmod(at.c_str(), 0666);
         }},
    };
    for (const Planted& p : planted) {
        // Each kind of object is put where the password file belongs, pointing at the planted copy
        // where it is a link or a copy.
        p.plant(file(), outside("planted"));
        EXPECT_FALSE(checkPassword(dir(), "anna", "Sternenstaub 7")) << p.what;
        std::string error;
        EXPECT_FALSE(setPassword(dir(), "bernd", "Kometenschweif", error)) << p.what;
        EXPECT_FALSE(error.empty()) << p.what;
        // The planted copy must still hold its original text.
        EXPECT_EQ(readText(outside("planted")), good) << p.what << ": written through";
        // A dangling link must not have led to its target being made.
        EXPECT_FALSE(std::filesystem::exists(outside("planted-missing"))) << p.what << ": made through a link";
        struct stat st {};
        // The planted object is still in place, so neither call removed or replaced it.
        EXPECT_EQ(::lstat(file().c_str(), &st), 0) << p.what << ": taken away";
        std::filesystem::remove(file());
    }
}

TEST_F(ClubPasswords, ADamagedLineIsPassedOverAndTheRestStands) {
    set("anna", "Sternenstaub 7");
    set("bernd", "Kometenschweif");
    const std::vector<std::string> lines = linesOf(readText(file()));
    ASSERT_EQ(lines.size(), 2u);
    // substr(5) and substr(6) cut off each name and its space, leaving only the hashes.
    const std::string annaHash = lines[0].substr(5), berndHash = lines[1].substr(6);
    struct Case {
        const char* what;
        std::string text;
        bool annaIn, berndIn;
    };
    // These cases show which members still get in: garbage lines are passed over, and another hash
    // variant, a cut hash, an invalid name, two spaces, a missing final newline or a '\r' each
    // cost only their own line, while a name given twice locks that member out.
    const std::vector<Case> cases = {
        {"garbage around the lines", "Sternenstaub 7\n\n" + lines[0] + "\nbernd\n#\n" + lines[1] + "\n", true, true},
        {"a hash that is none", lines[0] + "\nbernd $argon2i$v=19$m=4096,t=3,p=1$abc$def\n", true, false},
        {"a hash cut short", lines[0] + "\nbernd " + berndHash.substr(0, 40) + "\n", true, false},
        {"a name no member may have", lines[0] + "\n-bernd " + berndHash + "\n", true, false},
        {"two spaces", "anna  " + annaHash + "\n" + lines[1] + "\n", false, true},
        {"a last line without its newline", lines[0] + "\n" + lines[1], true, false},
        {"a name given twice", lines[0] + "\n" + lines[1] + "\nanna " + berndHash + "\n", false, true},
        {"a line with a carriage return", lines[0] + "\r\n" + lines[1] + "\n", false, true},
    };
    for (const Case& c : cases) {
        writeText(file(), c.text);
        ::chmod(file().c_str(), 0600);
        EXPECT_EQ(checkPassword(dir(), "anna", "Sternenstaub 7"), c.annaIn) << c.what;
        EXPECT_EQ(checkPassword(dir(), "bernd", "Kometenschweif"), c.berndIn) << c.what;
    }
    // The next password written leaves the damage out and keeps the sound lines.
    writeText(file(), "Sternenstaub 7\n" + lines[1] + "\n");
    set("anna", "Mondfinsternis");
    const std::vector<std::string> after = linesOf(readText(file()));
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], lines[1]);
    EXPECT_EQ(after[1].rfind("anna $argon2id$", 0), 0u);
}

}  // namespace
}  // namespace korvalis::web
