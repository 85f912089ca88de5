#include "actions/Views.h"

#include "actions/ViewRules.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "state/CostTable.h"
#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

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

void buildRankOrder(const int32_t* rankPlace, int n, int (&order)[MaxParticipants]) {
    if (n < 0) n = 0;
    if (n > MaxParticipants) n = MaxParticipants;
    for (int& q : order) q = NoParticipant;
    for (int q = 0; q < n; ++q) {
        const int32_t place = rankPlace[q];
        if (place >= 1 && place <= n) order[place - 1] = q;
    }
}

int scrollRanking(int offset, int n, int scanCode) {
    switch (scanCode) {
        case ScanDown:
            if (offset < n - RankingRows) ++offset;
            break;
        case ScanUp:
            if (offset >= 1) --offset;
            break;
        case ScanPageDown:
            if (offset <= n - 2 * RankingRows) offset += RankingRows;
            break;
        case ScanPageUp:
            if (offset >= RankingRows) offset -= RankingRows;
            break;
        default: break;
    }
    return offset;
}

int rankingRowSlot(bool humanControlled, bool viewersRuler, bool isViewer) {
    int slot = 1;
    if (humanControlled) slot = 6;
    if (viewersRuler) slot = 8;
    if (isViewer) slot = 3;
    return slot;
}

bool inViewersAlliance(int32_t gameType, int32_t viewerAlliance, int32_t alliance) {
    if (gameType != Alliances) return false;
    if (viewerAlliance < 0 || viewerAlliance >= MaxAlliances) return false;
    return alliance == viewerAlliance;
}

namespace {

void drawRanking(int viewer, int n, const int (&order)[MaxParticipants], int offset) {
    // With more participants than rows the window scrolls, so the old rows go.
    if (n > RankingRows) clearListArea();
    drawHeader("Spieler Ansehen");
    drawFrame(25);

    const bool allianceColumn = game.gameType >= Alliances;
    useBackground(0);
    useColour(2);
    writeAt(3, 4, "Platz");
    writeAt(11, 4, "Punkte");
    writeAt(20, 4, "Name");
    if (allianceColumn) writeAt(55, 4, "Alli");
    writeAt(35, 24, "zurück"_cp);

    for (int y = 5; y <= 23; ++y) {
        const int position = y + offset - 5;
        if (position < 0 || position >= n) continue;
        const int q = order[position];
        if (q < 0 || q >= MaxParticipants) continue;

        useColour(rankingRowSlot(game.control[q] == Human, game.ruler[q] == game.ruler[viewer], q == viewer));
        useBackground(inViewersAlliance(game.gameType, game.alliance[viewer], game.alliance[q]) ? 7 : 0);
        writeAt(3, y, "%d (%d)", position + 1, game.ruler[q]);
        writeAt(11, y, "%lu", session.points[q]);
        writeAt(20, y, "%s", game.playerName[q]);
        if (allianceColumn) {
            moveCursor(55, y);
            const int32_t a = game.alliance[q];
            if (a >= 0 && a < MaxAlliances) {
                // A name of 29 characters would run over the frame.
                writeFitting(game.allianceName[a], ScreenWidth - 2);
                writeText(" ");
            } else
                writeText(" -");
        }
        useBackground(0);
    }
}

}  // namespace

void showUnitList() {
    const int p = game.currentPlayer;
    // Only a human opens the list: it ends in a menu that waits for a key.
    if (p < 0 || p >= MaxParticipants || game.control[p] != Human) return;

    useBackground(0);
    clearScreen();
    useColour(2);
    writeAt(5, 4, "Name");
    writeAt(20, 4, "Anzahl");
    writeAt(30, 4, "Entwickelt");
    writeAt(45, 4, "Leben");
    writeAt(55, 4, "Angriff");
    writeAt(65, 4, "Verteidigung");

    useColour(1);
    const int kinds = listedUnitKinds(game.buildingLevel[p][Spaceport]);
    for (int i = 0; i < kinds; ++i) {
        const int y = 5 + i;
        writeAt(5, y, "%s", session.unitName[i]);
        writeAt(20, y, "%lu", game.unitCount[p][i]);
        writeAt(30, y, "%d", game.unitDevLevelWork[p][i]);
        writeAt(45, y, "%lu", game.unitStats[i][Life]);
        writeAt(55, y, "%lu", game.unitStats[i][Attack]);
        writeAt(65, y, "%lu", game.unitStats[i][Defence]);
    }

    useColour(6);
    const int32_t battleStation = game.buildingLevel[p][BattleStation];
    if (showsGeneralFigure(GeneralLife, battleStation))
        writeAt(5, 16, "allg. Leben: %lu", game.researchLevel[p][GeneralLife]);
    if (showsGeneralFigure(GeneralAttack, battleStation))
        writeAt(30, 16, "allg. Angriff: %lu", game.researchLevel[p][GeneralAttack]);
    if (showsGeneralFigure(GeneralDefence, battleStation))
        writeAt(55, 16, "allg. Verteidigung: %lu", game.researchLevel[p][GeneralDefence]);

    setMenuText(0, "Einheiten ansehen");
    setMenuText(1, "zurück"_cp);
    session.menuMode = MenuNone;
    (void)runSelectionMenu(1, 1);
}

void showRanking() {
    recomputeCostTable();
    const int viewer = game.currentPlayer;
    // Only a human looks at the ranking: it waits for keys until Enter or Esc.
    if (viewer < 0 || viewer >= MaxParticipants || game.control[viewer] != Human) return;

    const int n = participantCount();
    int order[MaxParticipants];
    buildRankOrder(game.rankPlace, n, order);

    useBackground(0);
    clearScreen();
    int offset = 0;
    for (;;) {
        drawRanking(viewer, n, order, offset);
        moveCursor(80, 25);
        const int key = readKey();
        if (key == 0) {
            offset = scrollRanking(offset, n, readKey());
            continue;
        }
        if (key == KeyEnter || key == KeyEscape) return;
    }
}

}  // namespace korvalis
