// How the backend shows the game's characters and colours on terminals that
// differ: codesets, eight or sixteen colours, small windows.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <set>
#include <string>

#include "platform/TerminalText.h"
#include "state/Catalog.h"
#include "state/Cp850.h"
#include "support/ScreenText.h"

namespace korvalis {
namespace {

// isUtf8Codeset accepts the case and separator variants listed and refuses other codesets, longer
// names such as "UTF-8x", the empty string and a null pointer.
TEST(Utf8Codeset, RecognisesTheSpellingsOfUtf8Only) {
    for (const char* yes : {"UTF-8", "utf-8", "UTF8", "utf8", "Utf_8"}) EXPECT_TRUE(isUtf8Codeset(yes)) << yes;
    for (const char* no : {"ANSI_X3.4-1968", "ISO-8859-1", "ISO-8859-15", "UTF-16", "", "UTF-8x"})
        EXPECT_FALSE(isUtf8Codeset(no)) << no;
    EXPECT_FALSE(isUtf8Codeset(nullptr));
}

// cp gives a character's code page 850 byte for use as a table index and records a test failure
// when the character has none, in which case the byte returned means nothing.
unsigned char cp(char32_t c) {
    int b = unicodeToCp850(c);
    EXPECT_GE(b, 0) << "no code page 850 form for U+" << std::hex << static_cast<unsigned>(c);
    return static_cast<unsigned char>(b);
}

// Each case names a character by its code page byte together with the ASCII character asciiStandIn
// must show for it: frame corners and crossings become '+', horizontal lines '-' and vertical ones
// '|', the shades rise from '.' through ':' to '#', accented letters lose their accent, and ASCII
// stays as it is.
TEST(AsciiStandIn, FramesShadesAndLetters) {
    struct Case {
        char32_t c;
        char ascii;
    };
    const Case cases[] = {
        {U'╔', '+'}, {U'╗', '+'}, {U'╚', '+'}, {U'╝', '+'}, {U'╠', '+'}, {U'╣', '+'}, {U'╦', '+'},
        {U'╩', '+'}, {U'╬', '+'}, {U'═', '-'}, {U'║', '|'}, {U'─', '-'}, {U'│', '|'}, {U'┌', '+'},
        {U'┼', '+'}, {U'░', '.'}, {U'▒', ':'}, {U'▓', '#'}, {U'█', '#'}, {U'ä', 'a'}, {U'ö', 'o'},
        {U'ü', 'u'}, {U'Ä', 'A'}, {U'Ö', 'O'}, {U'Ü', 'U'}, {U'ß', 's'}, {U'é', 'e'}, {U'ç', 'c'},
        {U'A', 'A'}, {U'z', 'z'}, {U'%', '%'}, {U'~', '~'}, {U' ', ' '}, {U'£', 'L'}, {U'¿', '?'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(asciiStandIn(cp(c.c)), c.ascii);
    }
}

TEST(AsciiStandIn, EveryByteBecomesOnePrintableAsciiCharacter) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        char a = asciiStandIn(static_cast<unsigned char>(b));
        EXPECT_GE(a, 0x20);
        EXPECT_LE(a, 0x7E);
        if (b >= 0x20 && b <= 0x7E) {
            EXPECT_EQ(a, static_cast<char>(b));  // ASCII stays itself
        }
        if (b < 0x20 || b == 0x7F) {
            EXPECT_EQ(a, ' ');  // control bytes show nothing
        }
        char32_t u = cp850ToUnicode[b];
        if (u >= 0x2500 && u <= 0x257F) {
            EXPECT_NE(std::string("+-|").find(a), std::string::npos);
        }
    }
}

// With UTF-8 the glyph table holds each byte's character from cp850ToUnicode, except control bytes
// and DEL, which show as a blank.
TEST(TerminalGlyphs, Utf8SendsEveryPrintableByteAsItsOwnCharacter) {
    const auto glyph = terminalGlyphs(true);
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const bool control = b < 0x20 || b == 0x7F;
        EXPECT_EQ(glyph[b], control ? L' ' : static_cast<wchar_t>(cp850ToUnicode[b]));
    }
}

TEST(TerminalGlyphs, AnAsciiLocaleGetsTheStandInsAboveAscii) {
    std::setlocale(LC_ALL, "C");
    const auto glyph = terminalGlyphs(false);
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(glyph[b], static_cast<wchar_t>(asciiStandIn(static_cast<unsigned char>(b))));
    }
    EXPECT_EQ(glyph[cp(U'╔')], L'+');
    EXPECT_EQ(glyph[cp(U'ä')], L'a');
}

TEST(TerminalColour, PaletteOrderBecomesTerminalOrder) {
    // Game palette: 0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown 7 grey.
    // Terminal order: 0 black 1 red 2 green 3 yellow 4 blue 5 magenta 6 cyan 7 white.
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(terminalColour(c), expected[c]) << c;
}

// With sixteen colours each of the 8 × 16 = 128 background and foreground combinations gets its
// own pair number from 1 to 128, so none of them takes pair 0.
TEST(ColourPairs, SixteenColoursGiveEveryCombinationItsOwnPair) {
    std::set<int> seen;
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg) {
            int p = colourPairNumber(fg, bg, true);
            EXPECT_GE(p, 1);
            EXPECT_LE(p, 128);
            seen.insert(p);
        }
    EXPECT_EQ(seen.size(), 128u);
}

// With eight colours a bright foreground shares the pair of its dark counterpart (fg + 8 gives the
// same number), which leaves 64 distinct pairs from 0 to 63, and grey on black takes pair 0.
TEST(ColourPairs, EightColoursShareThePairOfTheDarkColourAndKeepGreyOnBlackAsDefault) {
    std::set<int> seen;
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 8; ++fg) {
            int p = colourPairNumber(fg, bg, false);
            EXPECT_GE(p, 0);
            EXPECT_LE(p, 63);
            seen.insert(p);
            EXPECT_EQ(colourPairNumber(fg + 8, bg, false), p) << fg << " on " << bg;
        }
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(colourPairNumber(7, 0, false), 0);
}

std::size_t characters(const std::string& s) { return static_cast<std::size_t>(test::characters(s)); }

// joined puts the notice's lines back together with single blanks, so a wrapped notice can be
// compared with its whole sentence.
std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += (all.empty() ? "" : " ") + l;
    return all;
}

// The arguments are the current columns and rows, the width to wrap to and whether the terminal
// takes UTF-8; without UTF-8 the notice writes "ö" as "oe" and every byte stays below 0x80.
TEST(SmallTerminalNotice, NamesTheNeededAndTheCurrentSize) {
    auto lines = smallTerminalNotice(70, 20, 70, true);
    EXPECT_EQ(joined(lines), "Bitte das Fenster auf mindestens 80 x 25 Zeichen vergrößern (jetzt 70 x 20).");
    auto ascii = smallTerminalNotice(41, 9, 80, false);
    EXPECT_EQ(joined(ascii), "Bitte das Fenster auf mindestens 80 x 25 Zeichen vergroessern (jetzt 41 x 9).");
    for (unsigned char c : joined(ascii)) EXPECT_LT(c, 0x80);
}

// Loads the English catalog from the build's catalog directory; a failure is reported with the
// loader's error text, and the null pointer is returned for the caller's ASSERT to stop on.
std::unique_ptr<const Catalog> englishTexts() {
    std::string error;
    auto c = Catalog::fromFile(std::string(KORVALIS_CATALOG_DIR) + "/en/LC_MESSAGES/korvalis.mo", &error);
    EXPECT_TRUE(c) << error;
    return c;
}

// With a catalog the notice is English, and at every wrap width from 1 to 80 none of the German
// words turns up in any line.
TEST(SmallTerminalNotice, SpeaksTheLanguageOfTheGame) {
    const auto english = englishTexts();
    ASSERT_TRUE(english);
    auto lines = smallTerminalNotice(70, 20, 70, true, english.get());
    EXPECT_EQ(joined(lines), "Please enlarge the window to at least 80 x 25 characters (now 70 x 20).");
    auto ascii = smallTerminalNotice(41, 9, 80, false, english.get());
    EXPECT_EQ(joined(ascii), "Please enlarge the window to at least 80 x 25 characters (now 41 x 9).");
    // No word of the German notice is left, however narrow the window.
    for (int width = 1; width <= 80; ++width)
        for (const auto& l : smallTerminalNotice(12, 3, width, true, english.get()))
            for (const char* german : {"Bitte", "Fenster", "mindestens", "Zeichen", "jetzt"})
                EXPECT_EQ(l.find(german), std::string::npos) << width << ": " << l;
}

// In German (no catalog) and in English, at every width from 1 to 80, each line is non-empty and
// no longer than the width, and the lines with blanks removed equal the sentence with blanks
// removed, so wrapping adds and loses nothing but blanks.
TEST(SmallTerminalNotice, FitsEveryWidthAndNeverBreaksASize) {
    const auto english = englishTexts();
    ASSERT_TRUE(english);
    const struct {
        const Catalog* texts;
        const char* sentence;
    } languages[] = {{nullptr, "Bitte das Fenster auf mindestens 80 x 25 Zeichen vergrößern (jetzt 12 x 3)."},
                     {english.get(), "Please enlarge the window to at least 80 x 25 characters (now 12 x 3)."}};
    for (const auto& language : languages) {
        for (int width = 1; width <= 80; ++width) {
            SCOPED_TRACE(std::to_string(width) + " " + language.sentence);
            auto lines = smallTerminalNotice(12, 3, width, true, language.texts);
            ASSERT_FALSE(lines.empty());
            std::string all;
            for (const auto& l : lines) {
                EXPECT_LE(characters(l), static_cast<std::size_t>(width)) << l;
                EXPECT_FALSE(l.empty());
                all += l;
            }
            // Nothing is lost: the characters without blanks are those of the sentence.
            std::string compact;
            for (char c : std::string(language.sentence))
                if (c != ' ') compact += c;
            std::string got;
            for (char c : all)
                if (c != ' ') got += c;
            EXPECT_EQ(got, compact);
            // From width 7 on, "80 x 25" and "12 x 3" must each stand whole on one line; the
            // longer of the two has seven characters, so a narrower width has to split it.
            if (width >= 7) {
                bool whole = false, now = false;
                for (const auto& l : lines) {
                    whole = whole || l.find("80 x 25") != std::string::npos;
                    now = now || l.find("12 x 3") != std::string::npos;
                }
                EXPECT_TRUE(whole);
                EXPECT_TRUE(now);
            }
        }
    }
}

}  // namespace
}  // namespace korvalis
