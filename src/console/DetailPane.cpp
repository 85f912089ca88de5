#include "console/DetailPane.h"

#include <cstring>

#include "console/Console.h"
#include "console/Draw.h"
#include "state/CostTable.h"
#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

namespace {

// Label positions of the five cost lines, in resource order.
struct CostLine {
    int row;
    const char* label;
};
constexpr CostLine costLines[ResourceCount] = {
    {7, "erforderliche Einwohner: "},
    {9, "Steinkosten:  "},
    {10, "Holzkosten:   "},
    {11, "Metallkosten: "},
    {13, "Titan kosten: "},
};
constexpr int CostColumn = 20;

// A field of the record may come from a damaged save without its terminator;
// the pane only ever shows what lies inside the field.
template <std::size_t N>
struct Bounded {
    char text[N + 1];
    explicit Bounded(const char (&field)[N]) {
        std::memcpy(text, field, N);
        text[N] = 0;
    }
};

// Moves to the label, writes it, clears what an earlier, longer value left
// behind, and leaves the cursor where the value goes.
void label(int x, int y, const char* text) {
    moveCursor(x, y);
    writeText(text);
    clearToLineEnd();
}

void drawTitle(const char* format, int s, int32_t value) {
    useColour(1);
    moveCursor(15, 5);
    clearToLineEnd();
    writeText(format, Bounded(session.menuText[s]).text, value);
}

void drawCosts(const int32_t (&cost)[ResourceCount], const int32_t (&stock)[ResourceCount]) {
    useColour(3);
    for (int r = 0; r < ResourceCount; ++r) {
        label(CostColumn, costLines[r].row, costLines[r].label);
        writeText("%lu / %lu", cost[r], stock[r]);
    }
}

void drawMeaning(const char (&info)[80]) {
    useColour(4);
    label(5, 16, "Bedeutung: ");
    writeText("%s", Bounded(info).text);
}

}  // namespace

void drawDetailPane(int s) {
    recomputeCostTable();

    const int p = game.currentPlayer;
    if (p < 0 || p >= MaxParticipants) return;
    if (s < 1 || s >= static_cast<int>(std::size(session.menuText))) return;
    const int k = s - 1;  // building, unit kind or research slot of the item
    useBackground(0);

    switch (session.menuMode) {
        case MenuBuildings:
            if (k >= BuildingCount) return;
            drawTitle("> %s (stufe %d)", s, game.buildingLevel[p][k]);
            drawCosts(game.buildingCost[k], game.resources[p]);
            drawMeaning(game.buildingInfo[k]);
            break;

        case MenuUnitPurchase:
            if (k >= UnitKindCount) return;
            drawTitle("> %s (derzeitige anzahl %lu)", s, game.unitCount[p][k]);
            drawCosts(game.unitCost[k], game.resources[p]);
            useColour(4);
            label(50, 9, "Leben:        ");
            writeText("%lu", game.unitStats[k][Life]);
            label(50, 10, "Angriff:      ");
            writeText("%lu", game.unitStats[k][Attack]);
            label(50, 11, "Verteidigung: ");
            writeText("%lu", game.unitStats[k][Defence]);
            useColour(7);
            label(50, 13, "Entwickelt:   ");
            writeText("%d", game.unitDevLevelWork[p][k]);
            break;

        case MenuUnitDevelopment:
            if (k >= UnitKindCount) return;
            drawTitle("> %s (stufe %d)", s, game.unitDevLevelWork[p][k]);
            drawCosts(game.unitDevCost[k], game.resources[p]);
            break;

        case MenuResearch: {
            // The research menu lists its TechCenter topics 0, 1, ... first and
            // then the BattleStation topics, which start at topic 5.
            int64_t t = k;
            if (s > session.researchTopicCount) t = int64_t{k} + 5 - session.researchTopicCount;
            if (t < 0 || t >= TopicCount) return;
            drawTitle("> %s (stufe %lu)", s, game.researchLevel[p][t]);
            drawCosts(game.researchCost[t], game.resources[p]);
            drawMeaning(game.researchInfo[t]);
            break;
        }

        default:
            break;
    }
}

}  // namespace korvalis
