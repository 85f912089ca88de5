#include "console/DetailPane.h"

#include <cstring>

#include "console/Console.h"
#include "console/Draw.h"
#include "state/Catalog.h"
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
    {7, "erforderliche Einwohner: "}, {9, "Steinkosten:  "},  {10, "Holzkosten:   "},
    {11, "Metallkosten: "},           {13, "Titan kosten: "},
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
void label(World& w, int x, int y, const char* text) {
    moveCursor(w, x, y);
    writeText(w, text);
    clearToLineEnd(w);
}

void drawTitle(World& w, const char* format, int s, int32_t value) {
    useColour(w, SlotBody);
    moveCursor(w, 15, 5);
    clearToLineEnd(w);
    writeText(w, format, Bounded(w.session.menuText[s]).text, value);
}

void drawCosts(World& w, const int32_t (&cost)[ResourceCount], const int32_t (&stock)[ResourceCount]) {
    useColour(w, SlotHeading);
    for (int r = 0; r < ResourceCount; ++r) {
        label(w, CostColumn, costLines[r].row, costLines[r].label);
        writeText(w, "%lu / %lu", cost[r], stock[r]);
    }
}

void drawMeaning(World& w, const char (&info)[80]) {
    useColour(w, SlotDetail);
    label(w, 5, 16, "Bedeutung: ");
    // The record keeps the meaning in German; the player reads it in theirs.
    writeText(w, "%s", text(w, Bounded(info).text));
}

}  // namespace

void drawDetailPane(World& w, int s) {
    const int p = w.game.currentPlayer;
    if (p < 0 || p >= MaxParticipants) return;
    if (s < 1 || s >= static_cast<int>(std::size(w.session.menuText))) return;
    const int k = s - 1;  // building, unit kind or research slot of the item
    useBackground(w, SlotBackground);

    switch (w.session.menuMode) {
        case MenuBuildings:
            if (k >= BuildingCount) return;
            drawTitle(w, "> %s (stufe %d)", s, w.game.buildingLevel[p][k]);
            drawCosts(w, w.game.buildingCost[k], w.game.resources[p]);
            drawMeaning(w, w.game.buildingInfo[k]);
            break;

        case MenuUnitPurchase:
            if (k >= UnitKindCount) return;
            drawTitle(w, "> %s (derzeitige anzahl %lu)", s, w.game.unitCount[p][k]);
            drawCosts(w, w.game.unitCost[k], w.game.resources[p]);
            useColour(w, SlotDetail);
            label(w, 50, 9, "Leben:        ");
            writeText(w, "%lu", w.game.unitStats[k][Life]);
            label(w, 50, 10, "Angriff:      ");
            writeText(w, "%lu", w.game.unitStats[k][Attack]);
            label(w, 50, 11, "Verteidigung: ");
            writeText(w, "%lu", w.game.unitStats[k][Defence]);
            useColour(w, SlotDeveloped);
            label(w, 50, 13, "Entwickelt:   ");
            writeText(w, "%d", w.game.unitDevLevelWork[p][k]);
            break;

        case MenuUnitDevelopment:
            if (k >= UnitKindCount) return;
            drawTitle(w, "> %s (stufe %d)", s, w.game.unitDevLevelWork[p][k]);
            drawCosts(w, w.game.unitDevCost[k], w.game.resources[p]);
            break;

        case MenuResearch: {
            // The research menu lists its TechCenter topics 0, 1, ... first and
            // then the BattleStation topics, which start at topic 5.
            int64_t t = k;
            if (s > w.session.researchTopicCount) t = int64_t{k} + 5 - w.session.researchTopicCount;
            if (t < 0 || t >= TopicCount) return;
            drawTitle(w, "> %s (stufe %lu)", s, w.game.researchLevel[p][t]);
            drawCosts(w, w.game.researchCost[t], w.game.resources[p]);
            drawMeaning(w, w.game.researchInfo[t]);
            break;
        }

        default: break;
    }
}

}  // namespace korvalis
