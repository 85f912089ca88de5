/*
 * Random events for the participant whose turn it is: drawRandomEvent turns the FewerEvents
 * research level and the game's eventChance into a draw range, and only draws below EventCount
 * pick an event. applyEvent changes that participant's resources, buildings, research, units or
 * turn counters, and its result drives both the news note and, for a human, the message screen.
 * The events table gives each event number its headline, line and loss-or-gain kind, and the
 * numbers must match the switch in applyEvent. eventPercentOf and eventDivisor hold the odds
 * without any console.
 */
#include "turn/RandomEvents.h"

#include <array>
#include <cstring>

#include "actions/NewsRules.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "state/Amounts.h"
#include "state/Catalog.h"
#include "state/Changes.h"
#include "state/CostTable.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis {

namespace {

// One row of the table: what the message screen shows for an event and whether it counts as a loss
// or a gain.
struct EventText {
    const char* headline;
    const char* line;  // event 11 names the vanished unit kind in its line instead
    EventKind kind;
};

constexpr EventKind Loss = EventKind::Loss;
constexpr EventKind Gain = EventKind::Gain;

// The index is the event number that applyEvent switches on and that noteEvent records, so
// reordering rows changes what each event does to its text.
constexpr std::array<EventText, EventCount> events = {{
    /*  0 */ {"Steinspeicher ist explodiert"_cp, "Verlust aller Steine"_cp, Loss},
    /*  1 */ {"Holzspeicher ist explodiert"_cp, "Verlust des Holzvorates"_cp, Loss},
    /*  2 */ {"Metallspeicher ist explodiert"_cp, "Verlust des Gesammten Metalls"_cp, Loss},
    /*  3 */ {"Titan speicher ist explodiert"_cp, "Verlust des Gesammten Titanes"_cp, Loss},
    /*  4 */ {"Seuche"_cp, "1/4 der Bevölkerung stirbt"_cp, Loss},
    /*  5 */ {"Raumhafen explodiert"_cp, "Raumhafen stufe=0"_cp, Loss},
    /*  6 */ {"Steingrube explodiert"_cp, "Steingrube stufe=0"_cp, Loss},
    /*  7 */ {"Sägewerk explodiert"_cp, "Sägewerk stufe=0"_cp, Loss},
    /*  8 */ {"Metallwerk explodiert"_cp, "Metallwerk stufe=0"_cp, Loss},
    /*  9 */ {"Schutzschild explodiert"_cp, "Schutzschild stufe=0"_cp, Loss},
    /* 10 */ {"Haupthaus explodiert"_cp, "Haupthaus stufe=0"_cp, Loss},
    /* 11 */ {"Einheiten Verschwunden"_cp, "alle %s sind weg!"_cp, Loss},
    /* 12 */ {"Sponser gefunden"_cp, "+5 stufen zu alle Mienen"_cp, Gain},
    /* 13 */ {"Fertiggestellt"_cp, "Haupthaus stufe 40"_cp, Gain},
    /* 14 */ {"zusammengebrochen"_cp, "Haupthaus total kaputt"_cp, Loss},
    /* 15 */ {"Einwanderungszuschuss"_cp, "1000 Einwohner kommen auf deinen Planeten"_cp, Gain},
    /* 16 */ {"Erlaubniss bekommen"_cp, "dieses Jahr darfst du so oft wie du willst anngreifen"_cp, Gain},
    /* 17 */ {"Sponsor"_cp, "Du bekommst ein fertiges Ausbildungslager"_cp, Gain},
    /* 18 */ {"Asteroid hat eingeschlagen"_cp, "er trifft dein Schild, und spengt sie"_cp, Loss},
    /* 19 */ {"Entwicklungsverlusst"_cp, "All deine Einheits-Entwickungen gehen verloren"_cp, Loss},
    /* 20 */ {"Kinder-Welle"_cp, "du bekommst um 1/3 mehr Einwohner"_cp, Gain},
    /* 21 */ {"Sperre"_cp, "Diese Runde darfst du keinen Krieg führen"_cp, Loss},
    /* 22 */ {"Spionier"_cp, "dieses Jahr darfst du so oft spionieren wie du willst"_cp, Gain},
    /* 23 */ {"Sperre"_cp, "Diese Runde darfst du nicht spionieren"_cp, Loss},
    /* 24 */ {"Wirbelsturm"_cp, "Deine Gebäude verloren an Stufen"_cp, Loss},
    /* 25 */ {"Entwicklungsverlust"_cp, "du verlierst alle allg. Entwicklungen"_cp, Loss},
    /* 26 */ {"Geschenk"_cp, "du bekommst rohstoffe!"_cp, Gain},
    /* 27 */ {"Stärke"_cp, "allg. Angriff wird mehr"_cp, Gain},
    /* 28 */ {"Massenmörder"_cp, "tötet 10 Einwohner"_cp, Loss},
    /* 29 */ {"Erbe (von Lord Grimma)"_cp, "Du bekommst einen Todesstern!"_cp, Gain},
}};
static_assert(events.size() == EventCount);

// The one event whose line is a format, filled with a unit name from the result.
constexpr int VanishingUnits = VanishingUnitsEvent;

// Counter values that lift or forbid attacks and spying for the rest of the turn.
constexpr int32_t Unlimited = -1000;
constexpr int32_t Forbidden = 1000;

// Levels raised by events stop at the largest value instead of wrapping.
void raise(int32_t& level, int32_t by) { addAmount(level, by); }

// A loss headline is drawn in the alert colour and a gain in the body colour; the screen stays
// until a key is pressed.
void showEventMessage(World& w, int i, const EventResult& result) {
    const EventText& e = events[static_cast<std::size_t>(i)];
    useBackground(w, SlotBackground);
    clearScreen(w);
    drawHeader(w, "Ereigniss"_cp);
    moveCursor(w, 5, 5);
    useColour(w, e.kind == EventKind::Loss ? SlotAlert : SlotBody);
    writeText(w, "> %s", text(w, e.headline));
    useColour(w, SlotAlliance);
    moveCursor(w, 15, 8);
    if (i == VanishingUnits) {
        // The name from the game's own table, so the message never depends
        // on a recompute having run.
        writeText(w, e.line, text(w, unitNameText(result.unitKind)));
    } else {
        // Passed through "%s" so that a line is never read as a format of its own.
        writeText(w, "%s", text(w, e.line));
    }
    useColour(w, SlotAlert);
    moveCursor(w, 30, 11);
    writeText(w, "weiter");
    waitForKey(w);
}

}  // namespace

// Out-of-range numbers give "" (or EventKind::None) instead of reading past the table.
const char* eventHeadline(int i) {
    return i >= 0 && i < EventCount ? events[static_cast<std::size_t>(i)].headline : "";
}
const char* eventLine(int i) { return i >= 0 && i < EventCount ? events[static_cast<std::size_t>(i)].line : ""; }
EventKind eventKindOf(int i) {
    return i >= 0 && i < EventCount ? events[static_cast<std::size_t>(i)].kind : EventKind::None;
}

// Rounds the division up: with FewerEvents 4 and eventChance 7, q = (4 + 4) / 4 = 2, and (2 + 7 −
// 1) / 2 = 4, so 7 / 2 = 3.5 shows as 4 percent.
int32_t eventPercentOf(int32_t fewerEvents, int32_t eventChance) {
    if (eventChance <= 0) return 0;
    // A negative research level cannot come about in play; taken as 0 it keeps q at 1 or more.
    const int64_t f = fewerEvents < 0 ? 0 : fewerEvents;
    const int64_t q = (f + 4) / 4;
    return static_cast<int32_t>((q + eventChance - 1) / q);
}

int32_t eventDivisor(int32_t fewerEvents, int32_t eventChance) {
    const int32_t m = eventPercentOf(fewerEvents, eventChance);
    if (m <= 0) return 0;
    const int64_t f = fewerEvents < 0 ? 0 : fewerEvents;
    // With FewerEvents 0 and eventChance 10, m = 10 and d = 3000 / 10 = 300, so the 30 events
    // share 30 of 300 draws, which is 10 percent; with FewerEvents 4, m = 5 and d = 3400 / 5 =
    // 680. As m is at least 1, the int64 product cannot overflow before the clamp.
    const int64_t d = (100 * f + 3000) / m;
    return d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d);
}

EventResult applyEvent(World& w, int i) {
    EventResult result;
    const int cur = w.game.currentPlayer;
    // A bad participant or event number leaves the result at kind None, so drawRandomEvent neither
    // notes nor shows anything.
    if (cur < 0 || cur >= MaxParticipants || i < 0 || i >= EventCount) return result;
    result.kind = events[static_cast<std::size_t>(i)].kind;

    int32_t* res = w.game.resources[cur];
    int32_t* building = w.game.buildingLevel[cur];
    int32_t* research = w.game.researchLevel[cur];
    switch (i) {
        case 0: res[Stone] = 0; break;
        case 1: res[Wood] = 0; break;
        case 2: res[Metal] = 0; break;
        case 3: res[Titan] = 0; break;
        // Integer division: 103 inhabitants lose 25 and keep 78.
        case 4: res[Population] -= res[Population] / 4; break;
        case 5: building[Spaceport] = 0; break;
        case 6: building[StonePit] = 0; break;
        case 7: building[Sawmill] = 0; break;
        case 8: building[MetalWorks] = 0; break;
        case 9: building[DefenceShield] = 0; break;
        case 10: building[MainHouse] = 0; break;
        case 11: {
            const int k = randomBelow(w.random, UnitKindCount);
            // If the draw falls outside the unit kinds, nothing vanishes, but the result is still
            // a loss with unitKind −1.
            if (k >= 0 && k < UnitKindCount) {
                w.game.unitCount[cur][k] = 0;
                result.unitKind = k;
            }
            break;
        }
        case 12:
            raise(building[StonePit], 5);
            raise(building[Sawmill], 5);
            raise(building[MetalWorks], 5);
            break;
        case 13: building[MainHouse] = 40; break;
        case 14: building[MainHouse] = 0; break;
        case 15: addAmount(res[Population], 1000); break;
        case 16: w.game.attacksThisTurn = Unlimited; break;
        case 17: building[TrainingCamp] = 40; break;
        case 18: building[DefenceShield] = 0; break;
        case 19:
            std::memset(w.game.unitDevLevel[cur], 0, sizeof w.game.unitDevLevel[cur]);
            std::memset(w.game.unitDevLevelWork[cur], 0, sizeof w.game.unitDevLevelWork[cur]);
            break;
        // A third rounded down: 10 inhabitants become 13, and fewer than 3 gain nothing.
        case 20: addAmount(res[Population], res[Population] / 3); break;
        case 21: w.game.attacksThisTurn = Forbidden; break;
        case 22: w.game.spiesThisTurn = Unlimited; break;
        case 23: w.game.spiesThisTurn = Forbidden; break;
        case 24:
            // Every building loses 1..5 levels, but none falls below 1.
            for (int b = 0; b < BuildingCount; ++b) {
                // A level of 3 with the draw 4 gives 3 − 4 − 1 = −2, which is stored as 1; the
                // int64 keeps the subtraction from wrapping near the lowest int32.
                const int64_t level = int64_t{building[b]} - randomBelow(w.random, 5) - 1;
                building[b] = level < 1 ? 1 : static_cast<int32_t>(level);
            }
            break;
        case 25:
            research[GeneralLife] = 0;
            research[GeneralAttack] = 0;
            research[GeneralDefence] = 0;
            break;
        case 26:
            // Each of Stone through Titan draws separately, 0..999 each, and stops at the largest
            // amount.
            for (int r = Stone; r <= Titan; ++r) addAmount(res[r], randomBelow(w.random, 1000));
            break;
        case 27: raise(research[GeneralAttack], 10); break;
        case 28:
            // Never fewer than no inhabitants at all.
            res[Population] = res[Population] < 10 ? 0 : res[Population] - 10;
            break;
        case 29: w.game.unitCount[cur][DeathStar] = 1; break;
        default: break;
    }
    // Runs after each valid event, whichever fields it touched.
    levelsChanged(w, cur);
    return result;
}

void drawRandomEvent(World& w) {
    const int cur = w.game.currentPlayer;
    if (cur < 0 || cur >= MaxParticipants) return;
    const int32_t d = eventDivisor(w.game.researchLevel[cur][FewerEvents], w.game.eventChance);
    // With no possible event, no draw is made either, so the random sequence moves on only when an
    // event could happen.
    if (d <= 0) return;
    const int i = randomBelow(w.random, d);
    // The usual case: most draws lie past the 30 event numbers and nothing happens.
    if (i >= EventCount) return;
    const EventResult result = applyEvent(w, i);
    if (result.kind != EventKind::None) noteEvent(w, cur, i, result.unitKind);
    if (w.game.control[cur] == Human && result.kind != EventKind::None) showEventMessage(w, i, result);
}

}  // namespace korvalis
