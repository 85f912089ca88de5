#include "turn/PlayerTurn.h"

#include <cstring>

#include "actions/Buildings.h"
#include "actions/Combat.h"
#include "actions/Research.h"
#include "actions/Spying.h"
#include "actions/Units.h"
#include "actions/Views.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "state/Cp850.h"
#include "state/CostTable.h"
#include "state/GameState.h"
#include "turn/ComputerTurn.h"
#include "turn/RandomEvents.h"
#include "turn/SaveScreens.h"
#include "turn/YearEnd.h"

namespace korvalis {

OrdersMenu buildOrdersMenu(int p, bool withTexts) {
    const int32_t* level = game.buildingLevel[p];
    OrdersMenu m;
    int n = 0;
    // A computer sees no menu: the item numbers are all its turn needs.
    auto setMenuText = [withTexts](int index, const char* text) {
        if (withTexts) korvalis::setMenuText(index, text);
    };
    setMenuText(0, "Hauptmenü"_cp);
    m.buildings = ++n;
    setMenuText(n, "Gebäude kaufen"_cp);
    if (level[Spaceport] > 3) {
        m.buyUnits = ++n;
        setMenuText(n, "Einheit kaufen");
    }
    if (level[TrainingCamp] > 3 && level[Spaceport] > 3) {
        m.developUnits = ++n;
        setMenuText(n, "Einheit entwickeln");
    }
    if (level[TechCenter] > 3 || level[BattleStation] > 3) {
        m.research = ++n;
        setMenuText(n, "Forschen");
    }
    if (level[SpyCenter] > 3) {
        m.spy = ++n;
        setMenuText(n, "Spionieren");
    }
    m.attack = ++n;
    setMenuText(n, "Angreifen");
    m.endYear = ++n;
    setMenuText(n, "Jahr beenden");
    m.unitList = ++n;
    setMenuText(n, "Einheiten ansehen");
    m.ranking = ++n;
    setMenuText(n, "Planeten Rangliste");
    m.save = ++n;
    setMenuText(n, "Spiel speichern");
    m.load = ++n;
    setMenuText(n, "Spiel laden");
    m.quit = ++n;
    setMenuText(n, "Ende");
    m.itemCount = n;
    return m;
}

namespace {

// Writes a label in one colour slot and its value in another.
void labelled(int x, int y, const char* label, const char* value) {
    moveCursor(x, y);
    useColour(5);
    writeText("%s", label);
    useColour(3);
    writeText("%s", value);
}

int percentOfDivisor(int32_t divisor) {
    if (divisor <= 0) divisor = 1;  // a damaged save must not divide by zero
    return (divisor + 100) / divisor - 1;
}

}  // namespace

void drawStatusScreen(int cur) {
    const int32_t* level = game.buildingLevel[cur];
    const int32_t* stock = game.resources[cur];

    labelled(4, 4, "Spieler ", game.playerName[cur]);
    labelled(6, 5, "  Herscher vom Planet: ", game.planetName[cur]);
    moveCursor(55, 4);
    useColour(8);
    writeText("Jahr ");
    useColour(3);
    writeText("%d", game.year);
    if (game.gameType == Mission) {
        moveCursor(55, 5);
        useColour(1);
        writeText("Mission: %d", game.missionNumber);
    }

    int64_t empirePoints = 0;
    const int n = participantCount();
    for (int q = 0; q < n; ++q)
        if (game.ruler[q] == game.ruler[cur]) empirePoints += session.points[q];
    useColour(8);
    writeAt(55, 6, "Punkte:    %lu", session.points[cur]);
    writeAt(55, 7, "GesPunkte: %lu", empirePoints);
    writeAt(55, 8, "Planeten:  %d", game.planetCount[cur]);
    writeAt(55, 9, "Platz:     %d", game.rankPlace[cur]);
    writeAt(55, 11, "Siege:     %d", game.victories[cur]);
    writeAt(55, 12, "Verluste:  %d", game.defeats[cur]);

    useColour(4);
    writeAt(5, 7, "Einwohner: %lu (+ca.", stock[Population]);
    writeText("%lu)", session.populationEstimate);
    struct StockLine {
        int row;
        const char* label;
        Resource r;
    };
    static constexpr StockLine stockLines[] = {{8, "Stein:     %lu (+", Stone},
                                               {9, "Holz:      %lu (+", Wood},
                                               {10, "Metal:     %lu (+", Metal},
                                               {11, "Titan:     %lu (+", Titan}};
    for (const StockLine& l : stockLines) {
        writeAt(5, l.row, l.label, stock[l.r]);
        writeText("%lu)", session.yearlyYield[l.r]);
    }

    const int a = game.alliance[cur];
    if (game.gameType == Alliances && a >= 0 && a < MaxAlliances) {
        useColour(9);
        // The name is cut where the line would run over the frame.
        writeAt(50, 18, "Alli:       ");
        writeFitting(game.allianceName[a], ScreenWidth - 5);
        writeText(" (%d)", a);
        writeAt(50, 19, "Mitglieder: %d", game.allianceMembers[a]);
        writeAt(50, 20, "Planeten:   %d", game.alliancePlanets[a]);
    }

    struct LevelLine {
        int x, y;
        const char* label;
        Building b;
    };
    static constexpr LevelLine levelLines[] = {
        {34, 6, "Haupthaus:    %d", MainHouse},          {34, 7, "Clon-Labor:   %d", CloneLab},
        {34, 8, "Steinmine:    %d", StonePit},           {34, 9, "Sägewerk:     %d"_cp, Sawmill},
        {34, 10, "Metalwerk:    %d", MetalWorks},        {34, 11, "Titan-Fabrik: %d", TitanFactory},
        {5, 13, "Raumhafen:        %d", Spaceport},      {5, 14, "Ausbildungslager: %d", TrainingCamp},
        {5, 15, "Kampfstation:     %d", BattleStation},  {5, 16, "Schutztschild:    %d", DefenceShield},
        {34, 13, "Technikcenter:  %d", TechCenter},      {34, 14, "Kolostation:    %d", ColonyStation},
        {34, 15, "Spionagecenter: %d", SpyCenter},
    };
    useColour(5);
    for (const LevelLine& l : levelLines) {
        writeAt(l.x, l.y, l.label, level[l.b]);
        // the metal works and the shield show the research that drives them
        if (l.b == MetalWorks) writeText(" (Stufe %d)", game.researchLevel[cur][MetalResearch]);
        if (l.b == DefenceShield) writeText(" (Stufe %d)", game.researchLevel[cur][MorePower]);
    }

    useColour(7);
    writeAt(55, 14, "Schwierigkeit:  %d", game.difficulty);
    writeAt(55, 15, "Agresivität:    %d%"_cp, percentOfDivisor(game.aggressiveness));
    writeAt(55, 16, "Ereignisse:     %d%", eventPercentOf(game.researchLevel[cur][FewerEvents], game.eventChance));
}

namespace {

// "Wirklich beenen?" — true when the player confirms the end of the game.
bool confirmQuit() {
    clearScreen();
    moveCursor(20, 12);
    useColour(2);
    writeText("Wirklich beenen?");
    setMenuText(0, "Ende");
    setMenuText(1, "Ja");
    setMenuText(2, "Nein");
    return runSelectionMenu(2, 1) == 1;
}

void refuseEarlyAttack() {
    char text[64];
    char year[12];
    numberToText(year, game.attackLockYear + 1);
    copyText(text, "Es ist noch zu früh für Kriege!(ab "_cp);
    std::strncat(text, year, sizeof text - std::strlen(text) - 1);
    std::strncat(text, ").", sizeof text - std::strlen(text) - 1);
    showMessage(text);
}

}  // namespace

void playTurn(int& endFlag) {
    for (int& a : game.attackedThisTurn) a = 0;
    game.attacksThisTurn = 0;
    game.spiesThisTurn = 0;
    if (game.eventChance > 0) drawRandomEvent();

    int turnRound = 0;
    // Where "Forschen" and "Spionieren" stood the last time they were listed;
    // they keep that number through passes that do not list them.
    int researchItem = 0;
    int spyItem = 0;
    for (;;) {
        const int cur = game.currentPlayer;
        if (cur < 0 || cur >= MaxParticipants) return;
        ++turnRound;
        int turnOver = 0;
        endFlag = 0;
        const bool human = game.control[cur] == Human;

        if (human) clearScreen();
        if (human)
            recomputeCostTable();
        else
            recomputeBeforeComputerChoice();
        if (human) {
            computeYearlyYield();
            drawStatusScreen(cur);
        }
        const OrdersMenu menu = buildOrdersMenu(cur, human);
        const int n = menu.itemCount;
        if (menu.research) researchItem = menu.research;
        if (menu.spy) spyItem = menu.spy;
        session.menuMode = MenuOrders;
        int choice = human ? runSelectionMenu(n, -1) : computerChoice(turnRound);
        session.menuMode = MenuNone;
        // A computer never reaches the items behind "Jahr beenden"; should its
        // pass count ever overtake them, the turn simply ends.
        if (!human && choice > menu.endYear) choice = menu.endYear;

        // Every test is made against the one choice; the building conditions
        // keep a number that means something else in a smaller menu from
        // opening the wrong screen.
        // A choice of 0 (Esc) never names an item, and `level` is read anew at
        // every test, as a screen before may have changed it.
        const int32_t* level = game.buildingLevel[cur];
        auto is = [choice](int item) { return item != 0 && choice == item; };
        if (is(menu.buildings)) buyBuildings();
        if (is(menu.buyUnits) && level[Spaceport] > 3) buyUnits();
        if (is(menu.developUnits) && level[TrainingCamp] > 3 && level[Spaceport] > 3) developUnits();
        if (is(researchItem) && (level[TechCenter] > 3 || level[BattleStation] > 3)) doResearch();
        if (is(spyItem) && level[SpyCenter] > 3) spyOn();
        if (is(menu.attack)) {
            if (game.year > game.attackLockYear)
                attackPlanet();
            else
                refuseEarlyAttack();
        }
        if (is(menu.endYear)) {
            turnOver = 1;
            endFlag = 0;
        }
        if (is(menu.unitList)) showUnitList();
        if (is(menu.ranking)) showRanking();
        if (is(menu.save)) saveGame();
        // A loaded game goes on with the next pass, which shows its own
        // currentPlayer in its own year.
        if (is(menu.load)) (void)loadFromOrdersMenu();
        if (is(menu.quit) || choice == 0) {
            if (confirmQuit()) {
                endFlag = 1;
                game.currentPlayer = GameOverPlayer;
            }
        }
        if (endFlag == 1 || turnOver == 1) return;
    }
}

}  // namespace korvalis
