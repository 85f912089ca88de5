/*
 * Draws the two read-only views for a human participant: the unit list and the scrolling ranking.
 * The plain rule functions at the top decide rows, order, scrolling and colours, and the screens
 * only feed them game state. showRanking builds the place-to-participant order once, then loops:
 * it draws the window, reads a key and moves the offset until Enter or Esc.
 */
#include "actions/Views.h"

#include "actions/ViewRules.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "console/Help.h"
#include "console/SelectionMenu.h"
#include "state/Catalog.h"
#include "state/CostTable.h"
#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

// Counts up while the next kind's threshold lies below the level. Level 8 lists kinds 0 and 1 (3 <
// 8, 7 < 8, 11 not); level 3 lists none.
int listedUnitKinds(int32_t spaceportLevel) {
    int kinds = 0;
    while (kinds < UnitKindCount && 4 * kinds + 3 < spaceportLevel) ++kinds;
    return kinds;
}

bool showsGeneralFigure(int topic, int32_t battleStationLevel) {
    switch (topic) {
        case GeneralLife: return battleStationLevel > 3;
        case GeneralAttack: return battleStationLevel > 7;
        case GeneralDefence: return battleStationLevel > 11;
        default: return false;
    }
}

// Inverts rankPlace: with rankPlace {2, 1, 3} and n = 3, order becomes {1, 0, 2}. Places outside
// 1..n are skipped. If two participants claim one place the higher index wins, and the other
// position stays empty.
void buildRankOrder(const int32_t* rankPlace, int n, int (&order)[MaxParticipants]) {
    if (n < 0) n = 0;
    if (n > MaxParticipants) n = MaxParticipants;
    for (int& q : order) q = NoParticipant;
    for (int q = 0; q < n; ++q) {
        const int32_t place = rankPlace[q];
        if (place >= 1 && place <= n) order[place - 1] = q;
    }
}

// Down stops once the last row shows the last participant, so with n = 30 the offset never passes
// 11. PageDown moves only when a whole further page fits, so below 38 participants it never moves.
// PageUp needs a full page above, so from offset 11 only Up reaches the top. With 19 or fewer
// participants nothing scrolls.
int scrollRanking(int offset, int n, MenuCommand command) {
    switch (command) {
        case MenuCommand::Down:
            if (offset < n - RankingRows) ++offset;
            break;
        case MenuCommand::Up:
            if (offset >= 1) --offset;
            break;
        case MenuCommand::PageDown:
            if (offset <= n - 2 * RankingRows) offset += RankingRows;
            break;
        case MenuCommand::PageUp:
            if (offset >= RankingRows) offset -= RankingRows;
            break;
        default: break;
    }
    return offset;
}

// A human viewer's own row comes out as SlotHeading, since the viewer test comes last.
int rankingRowSlot(bool humanControlled, bool viewersRuler, bool isViewer) {
    int slot = SlotBody;
    if (humanControlled) slot = SlotHint;
    if (viewersRuler) slot = SlotListing;
    if (isViewer) slot = SlotHeading;
    return slot;
}

bool inViewersAlliance(int32_t gameType, int32_t viewerAlliance, int32_t alliance) {
    if (gameType != Alliances) return false;
    // An alliance number out of range gives no highlight, even when the row's alliance holds the
    // same value.
    if (viewerAlliance < 0 || viewerAlliance >= MaxAlliances) return false;
    return alliance == viewerAlliance;
}

namespace {

// Row y shows position offset + y - 5. Positions past n and those holding NoParticipant are
// skipped.
void drawRanking(World& w, int viewer, int n, const int (&order)[MaxParticipants], int offset) {
    // With more participants than rows the window scrolls, so the old rows go.
    if (n > RankingRows) clearListArea(w);
    drawHeader(w, "Spieler Ansehen");
    drawFrame(w, 25);

    // The column appears for gameType Alliances and any higher value, while inViewersAlliance
    // highlights rows only for Alliances itself.
    const bool allianceColumn = w.game.gameType >= Alliances;
    useBackground(w, SlotBackground);
    useColour(w, SlotAlert);
    writeAt(w, 3, 4, "Platz");
    writeAt(w, 11, 4, "Punkte");
    writeAt(w, 20, 4, "Name");
    if (allianceColumn) writeAt(w, 55, 4, "Alli");
    writeAt(w, 35, 24, "zurück"_cp);

    for (int y = 5; y <= 23; ++y) {
        const int position = y + offset - 5;
        if (position < 0 || position >= n) continue;
        const int q = order[position];
        if (q < 0 || q >= MaxParticipants) continue;

        // Everyone sharing the viewer's ruler gets the ruler colour, unless the viewer test
        // overrides it.
        useColour(w, rankingRowSlot(w.game.control[q] == Human, w.game.ruler[q] == w.game.ruler[viewer], q == viewer));
        useBackground(w, inViewersAlliance(w.game.gameType, w.game.alliance[viewer], w.game.alliance[q])
                             ? SlotDeveloped
                             : SlotBackground);
        // The place is 1-based, so position 0 prints as 1, followed by the ruler in parentheses.
        writeAt(w, 3, y, "%d (%d)", position + 1, w.game.ruler[q]);
        writeAt(w, 11, y, "%lu", w.session.points[q]);
        writeAt(w, 20, y, "%s", w.game.playerName[q]);
        if (allianceColumn) {
            moveCursor(w, 55, y);
            const int32_t a = w.game.alliance[q];
            if (a >= 0 && a < MaxAlliances) {
                // A name of 29 characters would run over the frame.
                writeFitting(w, w.game.allianceName[a], ScreenWidth - 2);
                writeText(w, " ");
            } else
                writeText(w, " -");
        }
        // Goes back to the normal background so the highlight does not spill into the next row.
        useBackground(w, SlotBackground);
    }
}

}  // namespace

void showUnitList(World& w) {
    const int p = w.game.currentPlayer;
    // Only a human opens the list: it ends in a menu that waits for a key.
    if (p < 0 || p >= MaxParticipants || w.game.control[p] != Human) return;

    useBackground(w, SlotBackground);
    clearScreen(w);
    useColour(w, SlotAlert);
    writeAt(w, 5, 4, "Name");
    writeAt(w, 20, 4, "Anzahl");
    writeAt(w, 30, 4, "Entwickelt");
    writeAt(w, 45, 4, "Leben");
    writeAt(w, 55, 4, "Angriff");
    writeAt(w, 65, 4, "Verteidigung");

    useColour(w, SlotBody);
    // Rows 5 to 14 hold at most the ten kinds the Spaceport level unlocks.
    const int kinds = listedUnitKinds(w.game.buildingLevel[p][Spaceport]);
    for (int i = 0; i < kinds; ++i) {
        const int y = 5 + i;
        writeAt(w, 5, y, "%s", text(w, w.session.unitName[i]));
        writeAt(w, 20, y, "%lu", w.game.unitCount[p][i]);
        writeAt(w, 30, y, "%d", w.game.unitDevLevelWork[p][i]);
        writeAt(w, 45, y, "%lu", w.game.unitStats[i][Life]);
        writeAt(w, 55, y, "%lu", w.game.unitStats[i][Attack]);
        writeAt(w, 65, y, "%lu", w.game.unitStats[i][Defence]);
    }

    useColour(w, SlotHint);
    const int32_t battleStation = w.game.buildingLevel[p][BattleStation];
    // Each general figure sits on row 16 in its own column and appears from BattleStation levels
    // 4, 8 and 12.
    if (showsGeneralFigure(GeneralLife, battleStation))
        writeAt(w, 5, 16, "allg. Leben: %lu", w.game.researchLevel[p][GeneralLife]);
    if (showsGeneralFigure(GeneralAttack, battleStation))
        writeAt(w, 30, 16, "allg. Angriff: %lu", w.game.researchLevel[p][GeneralAttack]);
    if (showsGeneralFigure(GeneralDefence, battleStation))
        writeAt(w, 55, 16, "allg. Verteidigung: %lu", w.game.researchLevel[p][GeneralDefence]);

    setMenuText(w, 0, "Einheiten ansehen");
    setMenuText(w, 1, "zurück"_cp);
    w.session.menuMode = MenuNone;
    const HelpTopicScope help(w, HelpTopic::UnitList);
    (void)runSelectionMenu(w, 1, 1);
}

void showRanking(World& w) {
    // This runs before the human check, so a computer participant recomputes the cost table here
    // as well.
    recomputeCostTable(w);
    const int viewer = w.game.currentPlayer;
    // Only a human looks at the ranking: it waits for keys until Enter or Esc.
    if (viewer < 0 || viewer >= MaxParticipants || w.game.control[viewer] != Human) return;

    const int n = participantCount(w.game);
    int order[MaxParticipants];
    // The order is built once: while the window is open only its offset changes.
    buildRankOrder(w.game.rankPlace, n, order);

    useBackground(w, SlotBackground);
    clearScreen(w);
    int offset = 0;
    for (;;) {
        drawRanking(w, viewer, n, order, offset);
        hideCursor(w);
        const MenuCommand command = menuCommandFor(nextKey(w));
        if (command == MenuCommand::Choose || command == MenuCommand::Back) return;
        // The next loop pass redraws the ranking over the help page. Help leaves the offset as it
        // was, because scrollRanking ignores it.
        if (command == MenuCommand::Help) showHelp(w, HelpTopic::Ranking);
        offset = scrollRanking(offset, n, command);
    }
}

}  // namespace korvalis
