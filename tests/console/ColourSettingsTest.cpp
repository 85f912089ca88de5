/*
 * Tests of the colour-scheme editor, run headless with every answer typed before the editor
 * starts. A hook runs whenever a key is awaited and records the question on screen: its row, its
 * colour and its text. The tests then check four things: the order and colour of those questions,
 * the scheme stored in the session, the screen left cleared in the new background, and the list of
 * sixteen colour names. A last test reaches the editor through F5 in a selection menu.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/ColourSettings.h"
#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "support/Headless.h"

namespace korvalis {
namespace {

using test::HeadlessTest;

class ColourSettings : public HeadlessTest {
protected:
    // One recorded question; the defaulted comparison lets two questions be compared as a whole.
    struct Prompt {
        int row;
        int colour;
        std::string text;
        bool operator==(const Prompt&) const = default;
    };
    // Every time an answer is about to be typed: where and in which colour
    // the question stands, and what it says.
    std::vector<Prompt> prompts;
    void recordPrompts() {
        // A wait counts only if the cursor sits just after a question. That is column 49 on row 9,
        // after the background question, or column 37 on rows 10 to 19, after a slot question. Any
        // other wait is ignored.
        keys.onKeyAwaited([this](const ScreenModel&, std::size_t) {
            const int y = cursorRow(w);
            const int expectedColumn = y == 9 ? 30 + 19 : 30 + 7;
            if (y >= 9 && y <= 19 && cursorColumn(w) == expectedColumn) {
                // The question is read as 51 columns from column 30, and trailing blanks are
                // dropped before it is stored.
                std::string r = at(30, y, 51);
                while (!r.empty() && r.back() == ' ') r.pop_back();
                prompts.push_back({y, colourAt(w, 30, y), r});
            }
        });
    }
};

TEST_F(ColourSettings, AsksBackgroundThenNineSlotsEachInItsOldColour) {
    // The hook must be installed before editColourScheme runs, because the keys are already queued
    // and each wait happens inside that call.
    recordPrompts();
    // Background: 8 and a word are refused. Slot 1 takes black, even with a
    // dark background; slot 2 refuses 16 and -1.
    type(
        "8<Enter>rot<Enter>3<Enter>"
        "0<Enter>"
        "16<Enter>-1<Enter>7<Enter>"
        "15<Enter>14<Enter>13<Enter>12<Enter>11<Enter>10<Enter>9<Enter>");
    editColourScheme(w);
    // No keys left means the editor read exactly as many answers as were typed.
    EXPECT_EQ(keys.keysLeft(), 0u);

    const int white = 15;  // slot 3 of the default scheme asks for the background
    const std::vector<Prompt> expected = {
        {9, white, "Hintergrund (0-7):"},
        {9, white, "Hintergrund (0-7):"},
        {9, white, "Hintergrund (0-7):"},
        {11, 2, "Farbe:"},
        {12, 4, "Farbe:"},
        {12, 4, "Farbe:"},
        {12, 4, "Farbe:"},
        {13, 15, "Farbe:"},
        {14, 0, "Farbe:"},
        {15, 9, "Farbe:"},
        {16, 5, "Farbe:"},
        {17, 14, "Farbe:"},
        {18, 3, "Farbe:"},
        {19, 6, "Farbe:"},
    };
    // The length is checked on its own, and the loop stops at the shorter list, so a mismatch is
    // reported without reading past either vector.
    EXPECT_EQ(prompts.size(), expected.size());
    for (std::size_t i = 0; i < prompts.size() && i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(prompts[i].row, expected[i].row);
        EXPECT_EQ(prompts[i].colour, expected[i].colour);
        EXPECT_EQ(prompts[i].text, expected[i].text);
    }

    // Slot 0 holds the background (3). Slot 1 holds 0, slot 2 holds 7 (the answer after the two
    // refusals), and slots 3 to 9 hold 15 down to 9 in typed order.
    const int32_t scheme[10] = {3, 0, 7, 15, 14, 13, 12, 11, 10, 9};
    for (int slot = 0; slot < 10; ++slot) EXPECT_EQ(w.session.colourScheme[slot], scheme[slot]) << "slot " << slot;
    // Left with a cleared screen in the new background.
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(row(y), "") << "row " << y;
    EXPECT_EQ(backgroundAt(w, 1, 1), 3);
    EXPECT_EQ(backgroundAt(w, 80, 25), 3);
}

TEST_F(ColourSettings, ListsTheSixteenColourNames) {
    const char* names[16] = {"0: Schwarz",    "1: Blau",         "2: Grün",      "3: Cyan",
                             "4: Rot",        "5: Magenta",      "6: Braun",     "7: Hellgrau",
                             "8: Dunkelgrau", "9: Hellblau",     "10: Hellgrün", "11: Hellcyan",
                             "12: Hellrot",   "13: Hellmagenta", "14: Gelb",     "15: Weiß"};
    w.session.menuMode = MenuPlain;  // as opened from the main menu
    std::vector<std::string> listed;
    std::string header;
    // Only the first wait (n == 0) is inspected: the colour list is on screen at that point.
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t n) {
        if (n != 0) return;
        header = at(5, 1, 33);
        for (int c = 0; c < 16; ++c) {
            // Names stand from column 14 on rows 4 to 19, one colour per row, compared with
            // trailing blanks dropped.
            std::string name = at(14, 4 + c, 16);
            while (!name.empty() && name.back() == ' ') name.pop_back();
            listed.push_back(name);
            EXPECT_EQ(colourAt(w, 14, 4 + c), w.session.colourScheme[8]) << names[c];
        }
    });
    // Background 1 and then 2 for each of the nine slots, so the editor finishes and the call
    // returns.
    type("1<Enter>");
    for (int slot = 1; slot <= 9; ++slot) type("2<Enter>");
    editColourScheme(w);
    EXPECT_EQ(header, "- Korvalis 4 - Farben-Einstellung");
    ASSERT_EQ(listed.size(), 16u);
    for (int c = 0; c < 16; ++c) EXPECT_EQ(listed[c], names[c]);
}

// Five plain menu items are used. Down moves within the menu, F5 opens the editor, and 0 and nine
// answers of 14 complete it. The menu then returns 6, one more than its item count.
TEST_F(ColourSettings, F5LeavesTheMenuWithCountPlusOne) {
    w.session.menuMode = MenuPlain;
    setMenuText(w, 0, "Menü"_cp);
    for (int n = 1; n <= 5; ++n) setMenuText(w, n, "Punkt");
    type("<Down><F5>0<Enter>");
    for (int slot = 1; slot <= 9; ++slot) type("14<Enter>");
    EXPECT_EQ(runSelectionMenu(w, 5, 1), 6);
    // The background answer 0 lands in slot 0 and a slot answer of 14 in slot 5, so the F5 path
    // stored the editor's results.
    EXPECT_EQ(w.session.colourScheme[0], 0);
    EXPECT_EQ(w.session.colourScheme[5], 14);
    EXPECT_EQ(keys.keysLeft(), 0u);
}

}  // namespace
}  // namespace korvalis
