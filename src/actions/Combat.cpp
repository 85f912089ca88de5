#include "actions/Combat.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "actions/CombatRules.h"
#include "actions/NewsRules.h"
#include "actions/Orders.h"
#include "actions/Spying.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "console/Help.h"
#include "console/SelectionMenu.h"
#include "state/Amounts.h"
#include "state/Catalog.h"
#include "state/Changes.h"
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

// The order of a menu choice; "Verschohnen", Esc and anything else spare.
OrderKind followUpOf(int choice) {
    switch (choice) {
        case Plunder: return OrderKind::Plunder;
        case Colonize: return OrderKind::Colonize;
        case Exterminate: return OrderKind::Exterminate;
        default: return OrderKind::Spare;
    }
}

int32_t plusOne(int32_t v) { return v < INT32_MAX ? v + 1 : v; }

// The attack's menus are drawn over what the attack has just shown (the
// confirmation line, the fleet table, the outcome), so they run without the
// clearing of the plain menus. Left through F5 or an alliance key, the screen
// is drawn again and the menu offered again.
template <typename Redraw>
int runAttackMenu(World& w, std::initializer_list<const char*> items, Redraw redraw) {
    const int count = static_cast<int>(items.size());
    for (;;) {
        setMenuText(w, 0, "Angriff");
        int i = 1;
        for (const char* item : items) setMenuText(w, i++, item);
        w.session.menuMode = MenuNone;
        const HelpTopicScope help(w, HelpTopic::Attack);
        const int choice = runSelectionMenu(w, count, 1);
        if (choice != count + 1) return choice;
        useBackground(w, SlotBackground);
        clearScreen(w);
        redraw();
    }
}

// ---- target -------------------------------------------------------------

int chooseHumanTarget(World& w, int a) {
    for (;;) {
        const int t = selectParticipant(w, "Angriff", HelpTopic::AttackList);
        if (t < 0) return -1;
        if (!isParticipant(w.game, t)) continue;
        const bool ally = inSameAlliance(w, a, t);
        // Planets of your own are simply not in question, nor is the planet
        // you attack from. Played from a colony, your own are those of the
        // colony's ruler: its home planet and its other colonies.
        const bool own = t == a || w.game.ruler[t] == a || w.game.ruler[t] == w.game.ruler[a];
        if (ally && !own) showMessage(w, "Idiot, der gehört doch zu dir!"_cp);
        if (own || ally) continue;
        return t;
    }
}

void drawConfirmation(World& w, int t) {
    useBackground(w, SlotBackground);
    clearScreen(w);
    useColour(w, SlotHeading);
    writeAt(w, 15, 15, "%d. Angriff auf %s", plusOne(w.game.attacksThisTurn), w.game.playerName[t]);
}

bool confirmAttack(World& w, int t) {
    drawConfirmation(w, t);
    return runAttackMenu(w, {"bestätigen"_cp, "doch nicht"}, [&w, t] { drawConfirmation(w, t); }) == 1;
}

// The progress bar and the confirmation's menu items go before the results.
void clearBattleArea(World& w) {
    useBackground(w, SlotBackground);
    for (int y = FirstBattleRow; y <= LastBattleRow; ++y) {
        moveCursor(w, 1, y);
        clearToLineEnd(w);
    }
    for (int y = FirstItemRow; y <= LastItemRow; ++y) {
        moveCursor(w, 2, y);
        clearToLineEnd(w);
    }
}

// ---- results ------------------------------------------------------------

void drawDefeat(World& w) {
    useBackground(w, SlotBackground);
    useColour(w, SlotAlert);
    writeAt(w, 10, 4, "Du bist ein LOOSER!");
}

struct Fleets {
    int32_t attackerBefore[UnitKindCount];
    int32_t attackerAfter[UnitKindCount];
    int32_t defenderBefore[UnitKindCount];
};

void drawVictory(World& w, int a, int t, const Fleets& f) {
    useBackground(w, SlotBackground);
    useColour(w, SlotBody);
    writeAt(w, 10, 4, "Gratuliere du hast gewonnen!");
    useColour(w, SlotHint);
    writeAt(w, 30, 19, "Kolo-Chance:      %d %", colonyChancePercent(w.game.buildingLevel[a][ColonyStation]));
    writeAt(w, 30, 21, "Titan kosten: %li (von %li)", ColonyPrice, w.game.resources[a][Titan]);
    useColour(w, SlotDetail);
    writeAt(w, 40, 6, "%s", w.game.playerName[a]);
    writeAt(w, 60, 6, "%s", w.game.playerName[t]);
    useColour(w, SlotHeading);
    writeAt(w, 60, 17, "Abwehrschild: %d", w.game.buildingLevel[t][DefenceShield]);
    for (int u = 0; u < UnitKindCount; ++u) {
        const int y = FirstFleetRow + u;
        writeAt(w, 20, y, "%s:", text(w, w.session.unitName[u]));
        writeAt(w, 40, y, "%lu / ", f.attackerBefore[u]);
        writeText(w, "%lu", f.attackerAfter[u]);
        writeAt(w, 60, y, "%lu / %d", f.defenderBefore[u], 0);
    }
}

struct Outcome {
    const char* text = nullptr;
    bool success = false;
    bool settled = false;
    bool plundered = false;
    int32_t loot[ResourceCount] = {};
};

void drawOutcome(World& w, const Outcome& o) {
    useBackground(w, SlotBackground);
    if (o.plundered) {
        static const char* const lines[ResourceCount] = {nullptr, "Stein:    %lu", "Holz:     %lu", "Metall:   %lu",
                                                         "Titan:    %lu"};
        useColour(w, SlotAlliance);
        for (int r = Stone; r < ResourceCount; ++r) writeAt(w, 20, 12 + r - Stone, lines[r], o.loot[r]);
    }
    useColour(w, o.success ? SlotBody : SlotAlert);
    writeAt(w, 10, 10, "%s", text(w, o.text));
}

// ---- follow-ups ---------------------------------------------------------

// What the screen tells of a follow-up its order has made.
Outcome outcomeOf(World& w, OrderKind kind, int t, const OrderResult& done) {
    Outcome o;
    o.success = done.attempt == Attempt::Succeeded;
    switch (kind) {
        case OrderKind::Plunder:
            // What the planet kept is what was taken from it.
            for (int r = Stone; r < ResourceCount; ++r) o.loot[r] = w.game.resources[t][r];
            o.plundered = true;
            o.text = "Blünderung erfolgreich"_cp;
            break;
        case OrderKind::Colonize:
            o.text = o.success ? "Koloversuch erfolgreich" : "Koloversuch fehlgeschlagen";
            o.settled = o.success;
            break;
        default: o.text = o.success ? "Gegner Vernichtet!" : "Vernichtung fehlgeschlagen!"; break;
    }
    return o;
}

// ---- a new colony -------------------------------------------------------

int32_t askSettlers(World& w, int32_t population) {
    // Nobody at home means nobody to send: no answer could be right, so the
    // question is not asked.
    if (population < 1) return 0;
    for (;;) {
        useColour(w, SlotHint);
        moveCursor(w, 15, 14);
        clearToLineEnd(w);
        writeText(w, "Wie viele Einwohner sollen übersiedeln(1-%lu): "_cp, population);
        const int64_t n = readNumber(w);
        if (n >= 1 && n <= population) return static_cast<int32_t>(n);
    }
}

// Told to whoever sits at the console, also during a computer's turn. The
// page shows the planet under its old names; the settling renames it after.
void announceColony(World& w, int a, int t) {
    useBackground(w, SlotBackground);
    clearScreen(w);
    w.session.menuMode = MenuPlain;  // the header shows for a computer participant too
    drawHeader(w, "Nachricht");
    w.session.menuMode = MenuNone;
    useColour(w, SlotAlliance);
    writeAt(w, 10, 5, "Spieler %s (%s)", w.game.playerName[t], w.game.planetName[t]);
    writeAt(w, 20, 7, "wurde von Spieler %s Kolonialisiert!", w.game.playerName[a]);
    useColour(w, SlotAlert);
    writeAt(w, 37, 10, "weiter");
    waitForKey(w);
    clearScreen(w);
}

// A human names the colony and says how many settle there; a computer sends
// a third of its people and the console is told. The settling order follows.
void settleNewColony(World& w, int a, int t, bool human) {
    useBackground(w, SlotBackground);
    useColour(w, SlotHint);
    moveCursor(w, 15, 12);
    clearToLineEnd(w);

    Order settle{OrderKind::Settle, a, t};
    std::string name;
    if (human) {
        writeAt(w, 15, 12, "Wie soll der Neue Planet heißen: "_cp);
        name = readLine(w);
        settle.name = name.c_str();
        settle.amount = askSettlers(w, w.game.resources[a][Population]);
    } else {
        settle.amount = static_cast<int32_t>((int64_t{w.game.resources[a][Population]} + 3) / 3);
        announceColony(w, a, t);
    }
    applyOrder(w, settle, Mode::Execute);
}

// ---- the two ends of a combat -------------------------------------------

void attackRepelled(World& w, int a, int t, bool human, const UnitStats& defenderStats, int64_t defenderLife) {
    w.game.victories[t] = plusOne(w.game.victories[t]);
    w.game.defeats[a] = plusOne(w.game.defeats[a]);
    w.game.attackOutcome[t] = AttackedDefended;
    if (human) drawDefeat(w);
    int32_t survivors[UnitKindCount];
    sweepSurvivors(w.game.unitCount[t], defenderStats, defenderLife, survivors);
    static constexpr int32_t none[UnitKindCount] = {};
    noteBattle(w, a, t, true, w.game.unitCount[t], survivors, w.game.unitCount[a], none);
    std::memcpy(w.game.unitCount[t], survivors, sizeof survivors);
    std::memset(w.game.unitCount[a], 0, sizeof w.game.unitCount[a]);
    if (human) runAttackMenu(w, {"weiter"}, [&w] { drawDefeat(w); });
}

void attackWon(World& w, int a, int t, bool human, const UnitStats& attackerStats, int64_t attackerLife) {
    w.game.attackOutcome[t] = AttackedLost;
    recomputeCostTable(w);
    w.game.victories[a] = plusOne(w.game.victories[a]);
    w.game.defeats[t] = plusOne(w.game.defeats[t]);

    Fleets fleets;
    std::memcpy(fleets.attackerBefore, w.game.unitCount[a], sizeof fleets.attackerBefore);
    std::memcpy(fleets.defenderBefore, w.game.unitCount[t], sizeof fleets.defenderBefore);
    sweepSurvivors(w.game.unitCount[a], attackerStats, attackerLife, fleets.attackerAfter);
    static constexpr int32_t none[UnitKindCount] = {};
    noteBattle(w, a, t, false, fleets.defenderBefore, none, fleets.attackerBefore, fleets.attackerAfter);
    if (human) drawVictory(w, a, t, fleets);
    std::memcpy(w.game.unitCount[a], fleets.attackerAfter, sizeof fleets.attackerAfter);
    std::memset(w.game.unitCount[t], 0, sizeof w.game.unitCount[t]);

    // The attack is won: its follow-up is open until one of the four is made.
    openFollowUp(w, t);
    int choice;
    if (human) {
        choice = runAttackMenu(w, {"Plündern"_cp, "Koloversuch", "ausrott-Versuch", "Verschohnen"},
                               [&] { drawVictory(w, a, t, fleets); });
        useBackground(w, SlotBackground);
        clearScreen(w);
    } else {
        choice = w.game.buildingLevel[a][ColonyStation] > 0 ? Colonize : Plunder;
    }

    const Order followUp{followUpOf(choice), a, t};
    const OrderResult done = applyOrder(w, followUp, Mode::Execute);
    if (!done.allowed() || followUp.kind == OrderKind::Spare) return;
    if (done.attempt == Attempt::TooPoor) showMessage(w, "du bist zu Arm!");
    const Outcome outcome = outcomeOf(w, followUp.kind, t, done);
    if (human) {
        drawOutcome(w, outcome);
        runAttackMenu(w, {outcome.settled ? "besiedeln" : "weiter"}, [&] { drawOutcome(w, outcome); });
    }
    if (outcome.settled) settleNewColony(w, a, t, human);
}

}  // namespace

void attackPlanet(World& w) {
    const int a = w.game.currentPlayer;
    if (a < 0 || a >= MaxParticipants) return;
    const bool human = w.game.control[a] == Human;

    const int t = human ? chooseHumanTarget(w, a) : chooseComputerTarget(w, a);
    if (t < 0 || t >= MaxParticipants) return;

    const Order attack{OrderKind::Attack, a, t};
    const OrderResult allowed = applyOrder(w, attack, Mode::Check);
    if (!allowed.allowed()) {
        const auto toldOf = [&allowed](Refusal r) { return allowed.refusal == r || allowed.alsoRefused == r; };
        if (toldOf(Refusal::AttacksUsedUp)) showMessage(w, "du darfst dieses Jahr nicht mehr angreifen!");
        if (toldOf(Refusal::TargetTaken)) showMessage(w, "Du hast dieses Jahr schon diesen Spieler angegriffen!");
        return;
    }
    if (human && !confirmAttack(w, t)) return;
    applyOrder(w, attack, Mode::Execute);
    if (human) {
        useBackground(w, SlotBackground);
        moveCursor(w, 1, ProgressRow);
        showProgressBar(w, "Kampf wird Simuliert ...");
        clearBattleArea(w);
    }

    // Both fleets are valued as a recompute for their owner values them. The
    // record's table goes through the attacker and then the defender, as it
    // always has, since the defender's working copies are saved with the game.
    recomputeCostTable(w);
    UnitStats attackerStats;
    unitStatsOf(w, a, attackerStats);
    const FleetSums attacker = fleetSums(w.game.unitCount[a], attackerStats);
    recomputeCostTableFor(w, t);
    UnitStats defenderStats;
    unitStatsOf(w, t, defenderStats);
    const FleetSums defender = fleetSums(w.game.unitCount[t], defenderStats);

    const CombatResult combat =
        fightCombat(w, attacker, defender, w.game.buildingLevel[t][DefenceShield], w.game.researchLevel[t][MorePower]);
    if (combat.attackerWins)
        attackWon(w, a, t, human, attackerStats, combat.attackerLife);
    else
        attackRepelled(w, a, t, human, defenderStats, combat.defenderLife);
}

}  // namespace korvalis
