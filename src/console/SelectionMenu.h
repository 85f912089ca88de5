// The selection menu: the one widget through which the player picks anything
// from a list. Also answers the game-wide keys: F1 F2 F3 (cheat pages), F5
// (colour settings), '?' (the help page of the menu, console/Help.h), in an
// alliance game 1 and 2 (alliances), and in a human's orders menu n and c
// (the news and the chronicle).
#pragma once
#include "state/World.h"

namespace korvalis {

// Fills menuText[index] (0 = title, 1.. = items), cut to 19 characters.
void setMenuText(World& w, int index, const char* text);

// Runs the menu with count items (1..29), highlighting `selection` first.
// Returns 1..count on Enter, 0 on Esc, count + LeftToRedraw when left through
// an alliance key or F5, and in a human's orders menu count + LeftForNews for
// n and count + LeftForChronicle for c: the caller shows that page and then
// its own screen again.
int runSelectionMenu(World& w, int count, int selection);
enum MenuLeftBy : int { LeftToRedraw = 1, LeftForNews = 2, LeftForChronicle = 3 };

// Where the arrow keys take the highlight from item s (1..count) of a menu
// laid out six items a column.
int moveDown(int s, int count);
int moveUp(int s, int count);
int moveRight(int s, int count);
int moveLeft(int s, int count);

// The game-wide keys reach the game through hooks installed at start-up, so
// the console never calls up into the game.
struct GameKeyHooks {
    void (*showCheatPages)(World&) = nullptr;                 // F1 F2 F3
    void (*allianceKey)(World&, int key) = nullptr;           // '1' or '2' in an alliance game
    const char* (*missionGoalLine)(World&, int i) = nullptr;  // for the help pages
};
void installGameKeyHooks(World& w, const GameKeyHooks& hooks);

}  // namespace korvalis
