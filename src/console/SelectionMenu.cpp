#include "console/SelectionMenu.h"

#include <cstring>

#include "console/ColourSettings.h"
#include "console/Console.h"
#include "console/DetailPane.h"
#include "console/Draw.h"
#include "console/Help.h"
#include "console/MenuCommands.h"
#include "console/TextScreens.h"
#include "state/Catalog.h"
#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

namespace {

constexpr int MaxItems = 29;
constexpr int ItemsPerColumn = 6;
constexpr int CellWidth = 20;
// Item cells stop before column 80: that column carries the right border of
// the double frame, and a cell running past it would wrap into the next row.
constexpr int LastCellColumn = 79;

int itemColumn(int i) { return 10 + CellWidth * (i / ItemsPerColumn); }
int itemRow(int i) { return 18 + i % ItemsPerColumn; }

// Participant whose alliance the menu shows and changes, or -1 when
// currentPlayer names no table row (after a game has been ended it is 100).
int allianceOwner(World& w) {
    int p = w.game.currentPlayer;
    return p >= 0 && p < MaxParticipants ? p : -1;
}

void drawItem(World& w, int i, bool highlighted) {
    int x = itemColumn(i);
    // Items 25..29 would stand in a fifth column at column 90. No screen of
    // the game has that many items; should one ever come, its fifth column is
    // not drawn in the grid, and the status line on row 25 still names the
    // highlighted item.
    if (x > LastCellColumn) return;
    int width = LastCellColumn - x + 1;
    if (width > CellWidth) width = CellWidth;
    if (highlighted) {
        useBackground(w, SlotBody);
        useColour(w, SlotBackground);
    } else {
        useBackground(w, SlotBackground);
        useColour(w, SlotBody);
    }
    moveCursor(w, x, itemRow(i));
    for (int k = 0; k < width; ++k) putChar(w, ' ');
    moveCursor(w, x, itemRow(i));
    const char* text = w.session.menuText[i + 1];
    int len = static_cast<int>(strnlen(text, sizeof w.session.menuText[0] - 1));
    for (int k = 0; k < len && k < width; ++k) putChar(w, static_cast<unsigned char>(text[k]));
}

void drawStatusLine(World& w, int s) {
    useBackground(w, SlotBackground);
    useColour(w, SlotAlert);
    moveCursor(w, 1, 25);
    clearToLineEnd(w);
    const char* text = w.session.menuText[s];
    int x = 40 - static_cast<int>(strnlen(text, sizeof w.session.menuText[0] - 1)) / 2;
    moveCursor(w, x, 25);
    writeText(w, " %s ", text);
}

void drawAllianceHints(World& w, int p) {
    bool inAlliance = p >= 0 && w.game.alliance[p] != -1;
    useColour(w, SlotAlliance);
    moveCursor(w, 50, 22);
    writeText(w, "1) Allianz %s", text(w, inAlliance ? "austreten" : "beitreten"));
    moveCursor(w, 50, 23);
    writeText(w, "2) neue Allianz Gründen"_cp);
}

// The short breath after an extended key, whatever the key did.
void extendedKeyPause(World& w) {
    pause(w, 3);
    pause(w, 1);
}

// The breath before the menu hands back its answer.
void leavingPause(World& w) {
    pause(w, 10);
    pause(w, 2);
}

}  // namespace

int moveDown(int s, int count) {
    if (s % ItemsPerColumn != 0 && s < count) return s + 1;
    if (s % ItemsPerColumn == 0) return (s / ItemsPerColumn - 1) * ItemsPerColumn + 1;
    return (count / ItemsPerColumn) * ItemsPerColumn + 1;
}

int moveUp(int s, int count) {
    if (s % ItemsPerColumn != 1) return s - 1;
    return s + 5 < count ? s + 5 : count;
}

int moveRight(int s, int count) {
    if (s + ItemsPerColumn <= count) return s + ItemsPerColumn;
    return (s - 1) % ItemsPerColumn + 1;
}

int moveLeft(int s, int count) {
    if (s > ItemsPerColumn) return s - ItemsPerColumn;
    if (count > ItemsPerColumn) return s + ItemsPerColumn * ((count - s) / ItemsPerColumn);
    return s;
}

void installGameKeyHooks(World& w, const GameKeyHooks& h) {
    w.hooks.showCheatPages = h.showCheatPages;
    w.hooks.allianceKey = h.allianceKey;
    w.hooks.missionGoalLine = h.missionGoalLine;
}

void setMenuText(World& w, int index, const char* text) {
    if (index < 0 || index >= static_cast<int>(sizeof w.session.menuText / sizeof w.session.menuText[0])) return;
    copyText(w.session.menuText[index], korvalis::text(w, text));
}

int runSelectionMenu(World& w, int count, int selection) {
    if (count < 1) count = 1;
    if (count > MaxItems) count = MaxItems;
    int s = selection < 1 || selection > count ? 1 : selection;
    int cheatSequence = 0;
    const int mode = w.session.menuMode;
    const int p = allianceOwner(w);

    useBackground(w, SlotBackground);
    // The orders menu lies over the status screen, and the plain menus of a
    // computer or absent participant over whatever the caller drew.
    if (mode == MenuSettings || (mode >= MenuUnitPurchase && mode <= MenuPlain && isHumanTurn(w.game))) clearScreen(w);

    int result = 0;
    for (;;) {
        useBackground(w, SlotBackground);
        drawHeader(w, w.session.menuText[0]);
        drawFrame(w, 24);
        drawSeparator(w, 17);

        // The last item is always "zurück": highlighting it keeps the pane of
        // the item before on screen.
        if (s != count) {
            if (mode >= MenuBuildings && mode <= MenuResearch) {
                drawDetailPane(w, s);
            } else if (mode == MenuSettings && s < count - 1) {
                useColour(w, SlotDetail);
                moveCursor(w, 5, 16);
                writeText(w, "Bedeutung: ");
                clearToLineEnd(w);
                writeText(w, "%s", w.session.menuHelpText[s - 1]);
            }
        }
        if (mode == MenuSettings) drawInfoText(w);
        if (mode == MenuOrders && w.game.gameType == Alliances) drawAllianceHints(w, p);

        for (int i = 0; i < count; ++i) {
            bool highlighted = i + 1 == s;
            drawItem(w, i, highlighted);
            if (highlighted) drawStatusLine(w, s);
        }
        useBackground(w, SlotBackground);
        useColour(w, SlotBody);

        hideCursor(w);
        const KeyValue key = nextKey(w);
        const MenuCommand command = menuCommandFor(key);

        // The alliance keys leave the menu as if an item had been chosen; the
        // caller shows its screen again.
        if (w.game.gameType == Alliances && p >= 0 &&
            (command == MenuCommand::AllianceOne || command == MenuCommand::AllianceTwo)) {
            if (w.hooks.allianceKey) w.hooks.allianceKey(w, command == MenuCommand::AllianceOne ? '1' : '2');
            result = count + LeftToRedraw;
            break;
        }
        // The news and the chronicle are pages of the turn, behind its menu only.
        if (mode == MenuOrders && isHumanTurn(w.game) &&
            (command == MenuCommand::News || command == MenuCommand::Chronicle)) {
            result = count + (command == MenuCommand::News ? LeftForNews : LeftForChronicle);
            break;
        }

        switch (command) {
            case MenuCommand::CheatFirst:
                if (cheatSequence == 0) cheatSequence = 1;
                break;
            case MenuCommand::CheatSecond:
                if (cheatSequence == 1) cheatSequence = 2;
                break;
            case MenuCommand::CheatThird:
                // The counter stays at 2: F3 alone opens the pages again.
                if (cheatSequence == 2) {
                    if (w.hooks.showCheatPages) w.hooks.showCheatPages(w);
                    useBackground(w, SlotBackground);
                    clearScreen(w);
                    drawAboutText(w);
                }
                break;
            case MenuCommand::ColourSettings:
                editColourScheme(w);
                if (w.hooks.coloursChosen) w.hooks.coloursChosen(w);
                result = count + LeftToRedraw;
                break;
            case MenuCommand::Down: s = moveDown(s, count); break;
            case MenuCommand::Up: s = moveUp(s, count); break;
            case MenuCommand::Right: s = moveRight(s, count); break;
            case MenuCommand::Left: s = moveLeft(s, count); break;
            case MenuCommand::Help: showHelp(w, menuHelpTopic(w)); break;
            default: break;
        }
        if (key.extended()) extendedKeyPause(w);
        if (result) break;

        useBackground(w, SlotBackground);
        useColour(w, SlotBody);
        if (command == MenuCommand::Choose) {
            result = s;
            break;
        }
        if (command == MenuCommand::Back) {
            result = 0;
            break;
        }
    }

    useBackground(w, SlotBackground);
    leavingPause(w);
    return result;
}

}  // namespace korvalis
