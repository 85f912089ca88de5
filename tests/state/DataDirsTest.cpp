/*
 * Checks the directory and colour-file helpers: xdgDirectory picks a base folder from an XDG-style
 * value or a home folder and appends the program folder, makeDirectories creates a path together
 * with its parents, and writeColourFile/readColourFile store and load ten colour numbers. The
 * tests that touch files work inside a ScratchDir from the test support code, each under its own
 * name.
 */
#include "state/DataDirs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/SaveFiles.h"

namespace korvalis {
namespace {

using test::Bytes;
using test::readBytes;
using test::ScratchDir;
using test::writeBytes;

// One input pair and its result. A null pointer stands for an unset variable, and an expected ""
// means no directory can be chosen.
struct DirCase {
    const char* xdg;
    const char* home;
    const char* expected;
};

TEST(DataDirs, TheDirectoryFollowsXdgThenHome) {
    // The table carries the rule. A non-empty absolute xdg value wins. Otherwise an absolute home
    // gets the suffix, and a trailing slash is not doubled ("/home/a/" gives
    // "/home/a/.local/share/korvalis"). A relative xdg counts as unset, and a relative or missing
    // home yields "".
    const std::vector<DirCase> cases = {
        {"/x/data", "/home/a", "/x/data/korvalis"},
        {"/x/data", nullptr, "/x/data/korvalis"},
        {nullptr, "/home/a", "/home/a/.local/share/korvalis"},
        {"", "/home/a/", "/home/a/.local/share/korvalis"},
        {"relative/data", "/home/a", "/home/a/.local/share/korvalis"},
        {nullptr, "/", "/.local/share/korvalis"},
        {nullptr, nullptr, ""},
        {"", "", ""},
        {"rel", "home/a", ""},
    };
    for (const DirCase& c : cases) {
        // Null inputs are printed as "(unset)", since building a std::string from a null pointer
        // is undefined.
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " / " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(xdgDirectory(c.xdg, c.home, ".local/share"), c.expected);
    }
    // The suffix comes from the third argument, so the same rule gives the config folder.
    EXPECT_EQ(xdgDirectory(nullptr, "/home/a", ".config"), "/home/a/.config/korvalis");
}

TEST(DataDirs, MissingParentsAreMadeAndAFileInTheWayRefuses) {
    ScratchDir dir("datadirs");
    const std::string deep = dir.file("a/b/c/korvalis");
    // The parents a, a/b and a/b/c are created on the way. A second call on a directory that
    // already exists still succeeds.
    EXPECT_TRUE(makeDirectories(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_TRUE(makeDirectories(deep));  // there already
    writeBytes(dir.file("file"), Bytes{1});
    // A regular file as a parent fails, and so does a regular file at the path itself.
    EXPECT_FALSE(makeDirectories(dir.file("file/korvalis")));
    EXPECT_FALSE(makeDirectories(dir.file("file")));
    EXPECT_FALSE(makeDirectories(""));
}

TEST(DataDirs, ColoursComeBackAsTheyWereKept) {
    ScratchDir dir("colours");
    // The values are chosen so that the first one, 7, is taken while 8 in the same slot is refused
    // below.
    const int32_t kept[10] = {7, 15, 0, 3, 14, 9, 1, 2, 12, 5};
    ASSERT_TRUE(writeColourFile(dir.file("colours"), kept));
    int32_t back[10] = {};
    ASSERT_TRUE(readColourFile(dir.file("colours"), back));
    EXPECT_EQ(std::memcmp(back, kept, sizeof kept), 0);
    // A scheme the game cannot show is not written.
    const int32_t wrong[10] = {8, 15, 0, 3, 14, 9, 1, 2, 12, 5};
    // A refused scheme fails before any file is opened, so nothing appears at the path.
    EXPECT_FALSE(writeColourFile(dir.file("wrong"), wrong));
    EXPECT_FALSE(std::filesystem::exists(dir.file("wrong")));
}

TEST(DataDirs, ADamagedColourFileIsIgnored) {
    // Each text breaks one rule of the format: a header line "korvalis colours 1", then one line
    // of exactly ten accepted numbers ending in a newline, and nothing after it.
    const std::vector<std::string> damaged = {
        "",
        "korvalis colours 1\n",
        "korvalis colours 1\n1 2 3 4 5 6 7 8 9\n",
        "korvalis colours 1\n1 2 3 4 5 6 7 8 9 10 11\n",
        "korvalis colours 1\n8 2 3 4 5 6 7 8 9 10\n",
        "korvalis colours 1\n1 2 3 4 5 6 7 8 9 16\n",
        "korvalis colours 1\n1 2 3 4 5 6 7 8 9 10",
        "korvalis colours 1\n1 2 3 -4 5 6 7 8 9 10\n",
        "korvalis colours 1\n1 2 3 4 5 6 7 8 9 10\nmore\n",
        "other colours 1\n1 2 3 4 5 6 7 8 9 10\n",
    };
    ScratchDir dir("colours-damaged");
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        writeBytes(dir.file("colours"), Bytes(text.begin(), text.end()));
        // The array is pre-filled with 1s so the loop below catches a partial fill. A failed read
        // must leave every slot as it was.
        int32_t scheme[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        EXPECT_FALSE(readColourFile(dir.file("colours"), scheme));
        for (int32_t c : scheme) EXPECT_EQ(c, 1);
    }
    int32_t scheme[10] = {};
    EXPECT_FALSE(readColourFile(dir.file("absent"), scheme));
    // Reading a missing file fails, and so does reading a directory.
    EXPECT_FALSE(readColourFile(dir.path().string(), scheme));  // a directory
}

}  // namespace
}  // namespace korvalis
