#include "actions/Combat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "actions/CombatRules.h"
#include "actions/Spying.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "state/Amounts.h"
#include "state/CostTable.h"
#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

namespace {

// Where the battle is shown: the progress bar's top row, then the rows the
// result screens draw on.
constexpr int ProgressRow = 8;
constexpr int FirstBattleRow = 5;
constexpr int LastBattleRow = 16;
constexpr int FirstItemRow = 18;
constexpr int LastItemRow = 23;
constexpr int FirstFleetRow = 7;

// The follow-ups a winner can choose, in menu order.
enum FollowUp { Plunder = 1, Colonize = 2, Exterminate = 3, Spare = 4 };

int32_t plusOne(int32_t v) { return v < INT32_MAX ? v + 1 : v; }
int32_t minusOne(int32_t v) { return v > INT32_MIN ? v - 1 : v; }

// A name field copied into another; stops at the field's end even when the
// source lacks its terminator.
template <std::size_t N>
void copyName(char (&to)[N], const char (&from)[N]) {
    const std::size_t n = strnlen(from, N - 1);
    std::memmove(to, from, n);
    std::memset(to + n, 0, N - n);
}

// The attack's menus are drawn over what the attack has just shown (the
// confirmation line, the fleet table, the outcome), so they run without the
// clearing of the plain menus. Left through F5 or an alliance key, the screen
// is drawn again and the menu offered again.
template <typename Redraw>
int runAttackMenu(std::initializer_list<const char*> items, Redraw redraw) {
    const int count = static_cast<int>(items.size());
    for (;;) {
        setMenuText(0, "Angriff");
        int i = 1;
        for (const char* item : items) setMenuText(i++, item);
        session.menuMode = MenuNone;
        const int choice = runSelectionMenu(count, 1);
        if (choice != count + 1) return choice;
        useBackground(0);
        clearScreen();
        redraw();
    }
}

// ---- target -------------------------------------------------------------

int chooseHumanTarget(int a) {
    for (;;) {
        const int t = selectParticipant("Angriff");
        if (t < 0) return -1;
        if (!isParticipant(t)) continue;
        const bool ally = inSameAlliance(a, t);
        if (ally && game.ruler[t] != a) showMessage("Idiot, der gehört doch zu dir!"_cp);
        // Planets of your own are simply not in question, nor is the planet
        // you attack from (a colony's ruler is somebody else).
        if (t == a || game.ruler[t] == a || ally) continue;
        return t;
    }
}

void drawConfirmation(int t) {
    useBackground(0);
    clearScreen();
    useColour(3);
    writeAt(15, 15, "%d. Angriff auf %s", plusOne(game.attacksThisTurn), game.playerName[t]);
}

bool confirmAttack(int t) {
    drawConfirmation(t);
    return runAttackMenu({"bestätigen"_cp, "doch nicht"}, [t] { drawConfirmation(t); }) == 1;
}

// The progress bar and the confirmation's menu items go before the results.
void clearBattleArea() {
    useBackground(0);
    for (int y = FirstBattleRow; y <= LastBattleRow; ++y) {
        moveCursor(1, y);
        clearToLineEnd();
    }
    for (int y = FirstItemRow; y <= LastItemRow; ++y) {
        moveCursor(2, y);
        clearToLineEnd();
    }
}

// ---- results ------------------------------------------------------------

void drawDefeat() {
    useBackground(0);
    useColour(2);
    writeAt(10, 4, "Du bist ein LOOSER!");
}

struct Fleets {
    int32_t attackerBefore[UnitKindCount];
    int32_t attackerAfter[UnitKindCount];
    int32_t defenderBefore[UnitKindCount];
};

void drawVictory(int a, int t, const Fleets& f) {
    useBackground(0);
    useColour(1);
    writeAt(10, 4, "Gratuliere du hast gewonnen!");
    useColour(6);
    writeAt(30, 19, "Kolo-Chance:      %d %", colonyChancePercent(game.buildingLevel[a][ColonyStation]));
    writeAt(30, 21, "Titan kosten: %li (von %li)", ColonyPrice, game.resources[a][Titan]);
    useColour(4);
    writeAt(40, 6, "%s", game.playerName[a]);
    writeAt(60, 6, "%s", game.playerName[t]);
    useColour(3);
    writeAt(60, 17, "Abwehrschild: %d", game.buildingLevel[t][DefenceShield]);
    for (int u = 0; u < UnitKindCount; ++u) {
        const int y = FirstFleetRow + u;
        writeAt(20, y, "%s:", session.unitName[u]);
        writeAt(40, y, "%lu / ", f.attackerBefore[u]);
        writeText("%lu", f.attackerAfter[u]);
        writeAt(60, y, "%lu / %d", f.defenderBefore[u], 0);
    }
}

struct Outcome {
    const char* text = nullptr;
    bool success = false;
    bool settled = false;
    bool plundered = false;
    int32_t loot[ResourceCount] = {};
};

void drawOutcome(const Outcome& o) {
    useBackground(0);
    if (o.plundered) {
        static const char* const lines[ResourceCount] = {nullptr, "Stein:    %lu", "Holz:     %lu", "Metall:   %lu",
                                                         "Titan:    %lu"};
        useColour(9);
        for (int r = Stone; r < ResourceCount; ++r) writeAt(20, 12 + r - Stone, lines[r], o.loot[r]);
    }
    useColour(o.success ? 1 : 2);
    writeAt(10, 10, "%s", o.text);
}

// ---- follow-ups ---------------------------------------------------------

Outcome plunder(int a, int t) {
    Outcome o;
    for (int r = Stone; r < ResourceCount; ++r) {
        const int32_t share = plunderShare(game.resources[t][r]);
        addAmount(game.resources[a][r], share);
        game.resources[t][r] = share;
        o.loot[r] = share;
    }
    o.plundered = true;
    o.text = "Blünderung erfolgreich"_cp;
    o.success = true;
    return o;
}

Outcome colonize(int a, int t, bool human) {
    Outcome o;
    const ColonyAttempt attempt = attemptColony(game.buildingLevel[a][ColonyStation], game.resources[a][Titan], !human);
    if (attempt == ColonyAttempt::TooPoor) showMessage("du bist zu Arm!");
    if (attempt != ColonyAttempt::Settled) {
        o.text = "Koloversuch fehlgeschlagen";
        return o;
    }
    game.attackOutcome[t] = NotAttacked;
    game.ruler[t] = game.ruler[a];
    game.control[t] = game.control[a];
    game.alliance[t] = game.alliance[a];
    game.victories[t] = 0;
    game.defeats[t] = 0;
    o.text = "Koloversuch erfolgreich";
    o.success = true;
    o.settled = true;
    return o;
}

Outcome exterminate(int a, int t) {
    Outcome o;
    recomputeCostTable();
    UnitStats stats;
    unitStatsOf(a, stats);
    const int32_t strength = fleetSums(game.unitCount[a], stats).attack;
    if (session.points[t] >= strength) {
        o.text = "Vernichtung fehlgeschlagen!";
        return o;
    }
    std::memset(game.playerName[t], 0, sizeof game.playerName[t]);
    game.control[t] = Computer;
    std::memset(game.researchLevel[t], 0, sizeof game.researchLevel[t]);
    std::memset(game.buildingLevel[t], 0, sizeof game.buildingLevel[t]);
    std::memset(game.unitDevLevel[t], 0, sizeof game.unitDevLevel[t]);
    std::memset(game.unitDevLevelWork[t], 0, sizeof game.unitDevLevelWork[t]);
    game.resources[t][Population] = 1000;
    o.text = "Gegner Vernichtet!";
    o.success = true;
    return o;
}

// ---- a new colony -------------------------------------------------------

int32_t askSettlers(int32_t population) {
    // Nobody at home means nobody to send: no answer could be right, so the
    // question is not asked.
    if (population < 1) return 0;
    for (;;) {
        useColour(6);
        moveCursor(15, 14);
        clearToLineEnd();
        writeText("Wie viele Einwohner sollen übersiedeln(1-%lu): "_cp, population);
        const int64_t n = readNumber();
        if (n >= 1 && n <= population) return static_cast<int32_t>(n);
    }
}

// The colony's planet name for a computer colonizer: its own planet's name and
// its planet count, "Mars 3". Built in place, cut to the field.
void nameAfterColonizer(int a, int t) {
    char number[12];
    numberToText(number, game.planetCount[a]);
    char name[sizeof game.planetName[0]];
    std::size_t n = strnlen(game.planetName[a], sizeof name - 1);
    std::memcpy(name, game.planetName[a], n);
    if (n < sizeof name - 1) name[n++] = ' ';
    for (const char* c = number; *c && n < sizeof name - 1; ++c) name[n++] = *c;
    name[n] = 0;
    copyName(game.planetName[t], name);
}

// Told to whoever sits at the console, also during a computer's turn.
void announceColony(int a, int t) {
    useBackground(0);
    clearScreen();
    session.menuMode = MenuPlain;  // the header shows for a computer participant too
    drawHeader("Nachricht");
    session.menuMode = MenuNone;
    useColour(9);
    writeAt(10, 5, "Spieler %s (%s)", game.playerName[t], game.planetName[t]);
    nameAfterColonizer(a, t);
    writeAt(20, 7, "wurde von Spieler %s Kolonialisiert!", game.playerName[a]);
    useColour(2);
    writeAt(37, 10, "weiter");
    (void)readKey();
    clearScreen();
    copyName(game.playerName[t], game.playerName[a]);
}

void settleColony(int a, int t, bool human) {
    useBackground(0);
    useColour(6);
    moveCursor(15, 12);
    clearToLineEnd();
    game.planetCount[a] = plusOne(game.planetCount[a]);
    game.planetCount[t] = minusOne(game.planetCount[t]);

    int32_t settlers;
    if (human) {
        writeAt(15, 12, "Wie soll der Neue Planet heißen: "_cp);
        const std::string name = readLine();
        copyText(game.planetName[t], name.c_str());  // keeps 49 characters
        copyName(game.playerName[t], game.playerName[a]);
        settlers = askSettlers(game.resources[a][Population]);
    } else {
        settlers = static_cast<int32_t>((int64_t{game.resources[a][Population]} + 3) / 3);
        announceColony(a, t);
    }
    addAmount(game.resources[a][Population], -int64_t{settlers});
    game.resources[t][Population] = settlers;
}

// ---- the two ends of a combat -------------------------------------------

void attackRepelled(int a, int t, bool human, const UnitStats& defenderStats, int64_t defenderLife) {
    game.victories[t] = plusOne(game.victories[t]);
    game.defeats[a] = plusOne(game.defeats[a]);
    game.attackOutcome[t] = AttackedDefended;
    if (human) drawDefeat();
    int32_t survivors[UnitKindCount];
    sweepSurvivors(game.unitCount[t], defenderStats, defenderLife, survivors);
    std::memcpy(game.unitCount[t], survivors, sizeof survivors);
    std::memset(game.unitCount[a], 0, sizeof game.unitCount[a]);
    if (human) runAttackMenu({"weiter"}, [] { drawDefeat(); });
}

void attackWon(int a, int t, bool human, const UnitStats& attackerStats, int64_t attackerLife) {
    game.attackOutcome[t] = AttackedLost;
    recomputeCostTable();
    game.victories[a] = plusOne(game.victories[a]);
    game.defeats[t] = plusOne(game.defeats[t]);

    Fleets fleets;
    std::memcpy(fleets.attackerBefore, game.unitCount[a], sizeof fleets.attackerBefore);
    std::memcpy(fleets.defenderBefore, game.unitCount[t], sizeof fleets.defenderBefore);
    sweepSurvivors(game.unitCount[a], attackerStats, attackerLife, fleets.attackerAfter);
    if (human) drawVictory(a, t, fleets);
    std::memcpy(game.unitCount[a], fleets.attackerAfter, sizeof fleets.attackerAfter);
    std::memset(game.unitCount[t], 0, sizeof game.unitCount[t]);

    int choice;
    if (human) {
        choice = runAttackMenu({"Plündern"_cp, "Koloversuch", "ausrott-Versuch", "Verschohnen"},
                               [&] { drawVictory(a, t, fleets); });
        useBackground(0);
        clearScreen();
    } else {
        choice = game.buildingLevel[a][ColonyStation] > 0 ? Colonize : Plunder;
    }

    Outcome outcome;
    switch (choice) {
        case Plunder: outcome = plunder(a, t); break;
        case Colonize: outcome = colonize(a, t, human); break;
        case Exterminate: outcome = exterminate(a, t); break;
        default: return;  // spared, or Esc
    }
    if (human) {
        drawOutcome(outcome);
        runAttackMenu({outcome.settled ? "besiedeln" : "weiter"}, [&] { drawOutcome(outcome); });
    }
    if (outcome.settled) settleColony(a, t, human);
}

}  // namespace

void attackPlanet() {
    const int a = game.currentPlayer;
    if (a < 0 || a >= MaxParticipants) return;
    const bool human = game.control[a] == Human;

    const int t = human ? chooseHumanTarget(a) : chooseComputerTarget(a);
    if (t < 0 || t >= MaxParticipants) return;

    const AttackLimits limits =
        attackLimits(game.researchLevel[a][Speed], game.attacksThisTurn, game.attackedThisTurn[t]);
    if (!limits.allowed()) {
        if (limits.attacksUsedUp) showMessage("du darfst dieses Jahr nicht mehr angreifen!");
        if (limits.targetTaken) showMessage("Du hast dieses Jahr schon diesen Spieler angegriffen!");
        return;
    }
    if (human && !confirmAttack(t)) return;

    game.attacksThisTurn = plusOne(game.attacksThisTurn);
    game.attackedThisTurn[t] = 1;
    game.lastAttacker[t] = a;
    if (human) {
        useBackground(0);
        moveCursor(1, ProgressRow);
        showProgressBar("Kampf wird Simuliert ...");
        clearBattleArea();
    }

    // Both fleets are valued as a recompute for their owner values them; the
    // table goes through the attacker, the defender and back as it always has,
    // since it is saved with the game.
    recomputeCostTable();
    UnitStats attackerStats;
    unitStatsOf(a, attackerStats);
    const FleetSums attacker = fleetSums(game.unitCount[a], attackerStats);
    game.currentPlayer = t;
    recomputeCostTable();
    UnitStats defenderStats;
    unitStatsOf(t, defenderStats);
    const FleetSums defender = fleetSums(game.unitCount[t], defenderStats);
    game.currentPlayer = a;

    const CombatResult combat =
        fightCombat(attacker, defender, game.buildingLevel[t][DefenceShield], game.researchLevel[t][MorePower]);
    if (combat.attackerWins)
        attackWon(a, t, human, attackerStats, combat.attackerLife);
    else
        attackRepelled(a, t, human, defenderStats, combat.defenderLife);
}

}  // namespace korvalis
