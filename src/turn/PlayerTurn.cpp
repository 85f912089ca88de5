#include "turn/PlayerTurn.h"

#include <cstring>

#include "actions/Buildings.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "state/Cp850.h"
#include "state/CostTable.h"
#include "state/GameState.h"
#include "turn/ComputerTurn.h"
#include "turn/RandomEvents.h"
#include "turn/YearEnd.h"

namespace korvalis {

OrdersMenu buildOrdersMenu(int p) {
    const int32_t* level = game.buildingLevel[p];
    OrdersMenu m;
    int n = 0;
    setMenuText(0, "Hauptmenü"_cp);
    setMenuText(++n, "Gebäude kaufen"_cp);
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
    setMenuText(++n, "Einheiten ansehen");
    setMenuText(++n, "Planeten Rangliste");
    setMenuText(++n, "Spiel speichern");
    setMenuText(++n, "Spiel laden");
    setMenuText(++n, "Ende");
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
    moveCursor(55, 6);
    writeText("Punkte:    %lu", session.points[cur]);
    moveCursor(55, 7);
    writeText("GesPunkte: %lu", empirePoints);
    moveCursor(55, 8);
    writeText("Planeten:  %d", game.planetCount[cur]);
    moveCursor(55, 9);
    writeText("Platz:     %d", game.rankPlace[cur]);
    moveCursor(55, 11);
    writeText("Siege:     %d", game.victories[cur]);
    moveCursor(55, 12);
    writeText("Verluste:  %d", game.defeats[cur]);

    useColour(4);
    moveCursor(5, 7);
    writeText("Einwohner: %lu (+ca.", stock[Population]);
    writeText("%lu)", session.populationEstimate);
    struct Line {
        int row;
        const char* label;
        Resource r;
    };
    static constexpr Line lines[] = {{8, "Stein:     %lu (+", Stone},
                                     {9, "Holz:      %lu (+", Wood},
                                     {10, "Metal:     %lu (+", Metal},
                                     {11, "Titan:     %lu (+", Titan}};
    for (const Line& l : lines) {
        moveCursor(5, l.row);
        writeText(l.label, stock[l.r]);
        writeText("%lu)", session.yearlyYield[l.r]);
    }

    const int a = game.alliance[cur];
    if (game.gameType == Alliances && a >= 0 && a < MaxAlliances) {
        useColour(9);
        moveCursor(50, 18);
        writeText("Alli:       %s (%d)", game.allianceName[a], a);
        moveCursor(50, 19);
        writeText("Mitglieder: %d", game.allianceMembers[a]);
        moveCursor(50, 20);
        writeText("Planeten:   %d", game.alliancePlanets[a]);
    }

    useColour(5);
    moveCursor(34, 6);
    writeText("Haupthaus:    %d", level[MainHouse]);
    moveCursor(34, 7);
    writeText("Clon-Labor:   %d", level[CloneLab]);
    moveCursor(34, 8);
    writeText("Steinmine:    %d", level[StonePit]);
    moveCursor(34, 9);
    writeText("Sägewerk:     %d"_cp, level[Sawmill]);
    moveCursor(34, 10);
    writeText("Metalwerk:    %d", level[MetalWorks]);
    writeText(" (Stufe %d)", game.researchLevel[cur][MetalResearch]);
    moveCursor(34, 11);
    writeText("Titan-Fabrik: %d", level[TitanFactory]);
    moveCursor(5, 13);
    writeText("Raumhafen:        %d", level[Spaceport]);
    moveCursor(5, 14);
    writeText("Ausbildungslager: %d", level[TrainingCamp]);
    moveCursor(5, 15);
    writeText("Kampfstation:     %d", level[BattleStation]);
    moveCursor(5, 16);
    writeText("Schutztschild:    %d (Stufe %d)", level[DefenceShield], game.researchLevel[cur][MorePower]);
    moveCursor(34, 13);
    writeText("Technikcenter:  %d", level[TechCenter]);
    moveCursor(34, 14);
    writeText("Kolostation:    %d", level[ColonyStation]);
    moveCursor(34, 15);
    writeText("Spionagecenter: %d", level[SpyCenter]);

    useColour(7);
    moveCursor(55, 14);
    writeText("Schwierigkeit:  %d", game.difficulty);
    moveCursor(55, 15);
    writeText("Agresivität:    %d%"_cp, percentOfDivisor(game.aggressiveness));
    moveCursor(55, 16);
    writeText("Ereignisse:     %d%", eventPercentOf(game.researchLevel[cur][FewerEvents], game.eventChance));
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
    for (;;) {
        const int cur = game.currentPlayer;
        if (cur < 0 || cur >= MaxParticipants) return;
        ++turnRound;
        int turnOver = 0;
        endFlag = 0;
        const bool human = game.control[cur] == Human;

        if (human) clearScreen();
        recomputeCostTable();
        if (human) {
            computeYearlyYield();
            drawStatusScreen(cur);
        }
        const OrdersMenu menu = buildOrdersMenu(cur);
        const int n = menu.itemCount;
        session.menuMode = MenuOrders;
        int choice = human ? runSelectionMenu(n, -1) : computerChoice(turnRound);
        session.menuMode = MenuNone;
        // A computer never reaches the items behind "Jahr beenden"; should its
        // pass count ever overtake them, the turn simply ends.
        if (!human && choice > n - 5) choice = n - 5;

        // Every test is made against the one choice; the building conditions
        // keep a number that means something else in a smaller menu from
        // opening the wrong screen.
        const int32_t* level = game.buildingLevel[cur];
        if (choice == 1) buyBuildings();
        if (choice == 2 && level[Spaceport] > 3) {
            // unit purchase: its screen is not in the game yet
        }
        if (choice == 3 && level[TrainingCamp] > 3 && level[Spaceport] > 3) {
            // unit development: not in the game yet
        }
        if (choice == menu.research && menu.research != 0 && (level[TechCenter] > 3 || level[BattleStation] > 3)) {
            // research: not in the game yet
        }
        if (choice == menu.spy && menu.spy != 0 && level[SpyCenter] > 3) {
            // spying: not in the game yet
        }
        if (choice == n - 6) {
            if (game.year > game.attackLockYear) {
                // the attack screen is not in the game yet
            } else {
                refuseEarlyAttack();
            }
        }
        if (choice == n - 5) {
            turnOver = 1;
            endFlag = 0;
        }
        if (choice == n || choice == 0) {
            if (confirmQuit()) {
                endFlag = 1;
                game.currentPlayer = 100;
            }
        }
        if (endFlag == 1 || turnOver == 1) return;
    }
}

}  // namespace korvalis
