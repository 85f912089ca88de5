/*
 * Tests the random event that may strike the participant whose turn it is. The first tests check
 * how the event chance and the FewerEvents research give a percentage and a divisor. The rest run
 * drawRandomEvent or applyEvent on a headless world: a Planet snapshot of the current participant
 * goes through the case's expect function to become the predicted result, which differences
 * compares field by field with what the run left. Each run seeds the generator with stateWhere so
 * the first draw picks a known event, and stateAfter checks how many further draws were made. A
 * computer participant gets no screen output and no key wait; a human sees the message and must
 * press one key.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "state/CostTable.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "support/Generator.h"
#include "support/Headless.h"
#include "support/Records.h"
#include "turn/RandomEvents.h"

namespace korvalis {
namespace {

using test::Lcg;
using test::stateWhere;

// ---- the decision ---------------------------------------------------------------

struct DivisorCase {
    // The event chance in percent, as stored in eventChance.
    int32_t chance;
    // Research level of the FewerEvents topic.
    int32_t fewerEvents;
    // Expected results of eventPercentOf and eventDivisor for this pair.
    int32_t percent;
    int32_t divisor;
};

// Lets gtest print a case as its two inputs instead of its raw bytes.
void PrintTo(const DivisorCase& c, std::ostream* os) { *os << c.chance << " % at FewerEvents " << c.fewerEvents; }

class EventDivisor : public ::testing::TestWithParam<DivisorCase> {};

TEST_P(EventDivisor, WeighsTheChanceAgainstFewerEvents) {
    const DivisorCase& c = GetParam();
    EXPECT_EQ(eventPercentOf(c.fewerEvents, c.chance), c.percent);
    EXPECT_EQ(eventDivisor(c.fewerEvents, c.chance), c.divisor);
}

// At FewerEvents 0 the divisor is 3000 divided by the percent in every listed case: 10 gives 300,
// 100 gives 30 and 1 gives 3000. Higher levels lower the percent and raise the divisor, for
// example 10 % at level 4 becomes 5 % with divisor 680.
const DivisorCase divisorCases[] = {
    {10, 0, 10, 300},
    {10, 3, 10, 330},
    {10, 4, 5, 680},
    {10, 8, 4, 950},
    {100, 0, 100, 30},
    {1, 0, 1, 3000},
    {100, 12, 25, 168},
    {7, 4, 4, 850},
    // no chance at all: no event can happen, and nothing divides by zero
    {0, 0, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Settings, EventDivisor, ::testing::ValuesIn(divisorCases));

// Events are picked as indices 0..29 of a draw, so this sweeps all 100 chances against levels
// 0..60 and requires the divisor never to drop under 30.
TEST(EventDivisor, NeverBelowThirty) {
    for (int32_t chance = 1; chance <= 100; ++chance)
        for (int32_t fewer = 0; fewer <= 60; ++fewer) {
            // ASSERT stops at the first failing pair, so a broken formula reports one pair, not
            // thousands.
            SCOPED_TRACE(::testing::Message() << chance << " % at FewerEvents " << fewer);
            ASSERT_GE(eventDivisor(fewer, chance), 30);
        }
}

// ---- one participant's planet, before and after ---------------------------------

struct Planet {
    // Holds only the values an event may change, so one comparison covers every event.
    int32_t resources[ResourceCount];
    int32_t building[BuildingCount];
    int32_t units[UnitKindCount];
    int32_t development[UnitKindCount];
    int32_t developmentWork[UnitKindCount];
    int32_t research[TopicCount];
    // These two counters are shared by the whole game, not kept per participant.
    int32_t attacksThisTurn;
    int32_t spiesThisTurn;
};

// Copies participant p's rows by memcpy; each row's size comes from the Planet array, so the two
// must match in length.
Planet planetOf(World& w, int p) {
    Planet s{};
    std::memcpy(s.resources, w.game.resources[p], sizeof s.resources);
    std::memcpy(s.building, w.game.buildingLevel[p], sizeof s.building);
    std::memcpy(s.units, w.game.unitCount[p], sizeof s.units);
    std::memcpy(s.development, w.game.unitDevLevel[p], sizeof s.development);
    std::memcpy(s.developmentWork, w.game.unitDevLevelWork[p], sizeof s.developmentWork);
    std::memcpy(s.research, w.game.researchLevel[p], sizeof s.research);
    s.attacksThisTurn = w.game.attacksThisTurn;
    s.spiesThisTurn = w.game.spiesThisTurn;
    return s;
}

// Names every field in which two planets differ ("" when they are equal).
std::string differences(const Planet& want, const Planet& got) {
    std::ostringstream out;
    // Adds one entry for each index where the two arrays differ, so a failure names every wrong
    // field at once.
    auto each = [&](const char* what, const int32_t* a, const int32_t* b, int n) {
        for (int i = 0; i < n; ++i)
            if (a[i] != b[i]) out << what << "[" << i << "] expected " << a[i] << " got " << b[i] << "; ";
    };
    each("resources", want.resources, got.resources, ResourceCount);
    each("building", want.building, got.building, BuildingCount);
    each("units", want.units, got.units, UnitKindCount);
    each("development", want.development, got.development, UnitKindCount);
    each("developmentWork", want.developmentWork, got.developmentWork, UnitKindCount);
    each("research", want.research, got.research, TopicCount);
    // Single values go through the same lambda as one-element arrays.
    each("attacksThisTurn", &want.attacksThisTurn, &got.attacksThisTurn, 1);
    each("spiesThisTurn", &want.spiesThisTurn, &got.spiesThisTurn, 1);
    return out.str();
}

// The extra draws an event makes, as the rules' generator yields them.
using Draws = std::array<int, 13>;

struct EventCase {
    int event;
    const char* headline;
    // Every other line is compared as written.
    const char* line;  // event 11: filled with the unit name
    EventKind kind;
    // Generator draws the event makes after the deciding one; checked with stateAfter.
    int extraDraws;
    // Changes the snapshot taken before the event into the values expected after it.
    void (*expect)(Planet&, const Draws&);
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << "event " << c.event << " (" << c.headline << ")"; }

// Names the instances event0 to event29 so a failing event shows in the test name.
std::string caseName(const ::testing::TestParamInfo<EventCase>& info) {
    return "event" + std::to_string(info.param.event);
}

// Indexed by unit kind, as event 11 uses the kind drawn to name the vanished units.
const char* const unitNames[UnitKindCount] = {"kl. Shuttle",   "Rakete",       "Kampfschiff", "Space Shuttle",
                                              "Kampfsonde",    "Mutterschiff", "Kampfbomber", "Ufo",
                                              "R. Enterprise", "Todesstern"};

constexpr EventKind Loss = EventKind::Loss;
constexpr EventKind Gain = EventKind::Gain;

// Planet 2 before every event: stock 7000 / 1000 / 2000 / 3000 / 4000, building b at
// level 10 + b, unit kind u counting 3 + u and developed to 2, topic t at level
// 5 + t except FewerEvents at 0.
const EventCase eventCases[] = {
    {0, "Steinspeicher ist explodiert", "Verlust aller Steine", Loss, 0,
     [](Planet& s, const Draws&) { s.resources[Stone] = 0; }},
    {1, "Holzspeicher ist explodiert", "Verlust des Holzvorates", Loss, 0,
     [](Planet& s, const Draws&) { s.resources[Wood] = 0; }},
    {2, "Metallspeicher ist explodiert", "Verlust des Gesammten Metalls", Loss, 0,
     [](Planet& s, const Draws&) { s.resources[Metal] = 0; }},
    {3, "Titan speicher ist explodiert", "Verlust des Gesammten Titanes", Loss, 0,
     [](Planet& s, const Draws&) { s.resources[Titan] = 0; }},
    {4, "Seuche", "1/4 der Bevölkerung stirbt", Loss, 0,
     [](Planet& s, const Draws&) { s.resources[Population] = 5250; }},
    {5, "Raumhafen explodiert", "Raumhafen stufe=0", Loss, 0,
     [](Planet& s, const Draws&) { s.building[Spaceport] = 0; }},
    {6, "Steingrube explodiert", "Steingrube stufe=0", Loss, 0,
     [](Planet& s, const Draws&) { s.building[StonePit] = 0; }},
    {7, "Sägewerk explodiert", "Sägewerk stufe=0", Loss, 0, [](Planet& s, const Draws&) { s.building[Sawmill] = 0; }},
    {8, "Metallwerk explodiert", "Metallwerk stufe=0", Loss, 0,
     [](Planet& s, const Draws&) { s.building[MetalWorks] = 0; }},
    {9, "Schutzschild explodiert", "Schutzschild stufe=0", Loss, 0,
     [](Planet& s, const Draws&) { s.building[DefenceShield] = 0; }},
    {10, "Haupthaus explodiert", "Haupthaus stufe=0", Loss, 0,
     [](Planet& s, const Draws&) { s.building[MainHouse] = 0; }},
    {11, "Einheiten Verschwunden", "alle %s sind weg!", Loss, 1,
     [](Planet& s, const Draws& d) { s.units[d[0] % 10] = 0; }},
    {12, "Sponser gefunden", "+5 stufen zu alle Mienen", Gain, 0,
     [](Planet& s, const Draws&) {
         // Buildings stand at 10 + b, so 16, 17 and 18 are each five levels up from 11, 12 and 13.
         s.building[StonePit] = 16;
         s.building[Sawmill] = 17;
         s.building[MetalWorks] = 18;
     }},
    {13, "Fertiggestellt", "Haupthaus stufe 40", Gain, 0, [](Planet& s, const Draws&) { s.building[MainHouse] = 40; }},
    {14, "zusammengebrochen", "Haupthaus total kaputt", Loss, 0,
     [](Planet& s, const Draws&) { s.building[MainHouse] = 0; }},
    {15, "Einwanderungszuschuss", "1000 Einwohner kommen auf deinen Planeten", Gain, 0,
     [](Planet& s, const Draws&) { s.resources[Population] = 8000; }},
    {16, "Erlaubniss bekommen", "dieses Jahr darfst du so oft wie du willst anngreifen", Gain, 0,
     [](Planet& s, const Draws&) { s.attacksThisTurn = -1000; }},
    {17, "Sponsor", "Du bekommst ein fertiges Ausbildungslager", Gain, 0,
     [](Planet& s, const Draws&) { s.building[TrainingCamp] = 40; }},
    {18, "Asteroid hat eingeschlagen", "er trifft dein Schild, und spengt sie", Loss, 0,
     [](Planet& s, const Draws&) { s.building[DefenceShield] = 0; }},
    {19, "Entwicklungsverlusst", "All deine Einheits-Entwickungen gehen verloren", Loss, 0,
     [](Planet& s, const Draws&) {
         // Both the level and the work copy are cleared.
         for (int u = 0; u < UnitKindCount; ++u) s.development[u] = s.developmentWork[u] = 0;
     }},
    {20, "Kinder-Welle", "du bekommst um 1/3 mehr Einwohner", Gain, 0,
     [](Planet& s, const Draws&) { s.resources[Population] = 9333; }},
    {21, "Sperre", "Diese Runde darfst du keinen Krieg führen", Loss, 0,
     [](Planet& s, const Draws&) { s.attacksThisTurn = 1000; }},
    {22, "Spionier", "dieses Jahr darfst du so oft spionieren wie du willst", Gain, 0,
     [](Planet& s, const Draws&) { s.spiesThisTurn = -1000; }},
    {23, "Sperre", "Diese Runde darfst du nicht spionieren", Loss, 0,
     [](Planet& s, const Draws&) { s.spiesThisTurn = 1000; }},
    {24, "Wirbelsturm", "Deine Gebäude verloren an Stufen", Loss, 13,
     [](Planet& s, const Draws& d) {
         // building b stood at 10 + b and loses draw % 5 + 1 levels, in building order
         for (int b = 0; b < BuildingCount; ++b) s.building[b] = 10 + b - d[b] % 5 - 1;
     }},
    {25, "Entwicklungsverlust", "du verlierst alle allg. Entwicklungen", Loss, 0,
     [](Planet& s, const Draws&) {
         // Only these three research topics are cleared; the others keep 5 + t.
         s.research[GeneralLife] = 0;
         s.research[GeneralAttack] = 0;
         s.research[GeneralDefence] = 0;
     }},
    {26, "Geschenk", "du bekommst rohstoffe!", Gain, 4,
     [](Planet& s, const Draws& d) {
         // Each stock before the gift is its own base here, so the gift adds draw % 1000, in the
         // order stone, wood, metal, titan.
         s.resources[Stone] = 1000 + d[0] % 1000;
         s.resources[Wood] = 2000 + d[1] % 1000;
         s.resources[Metal] = 3000 + d[2] % 1000;
         s.resources[Titan] = 4000 + d[3] % 1000;
     }},
    {27, "Stärke", "allg. Angriff wird mehr", Gain, 0, [](Planet& s, const Draws&) { s.research[GeneralAttack] = 21; }},
    {28, "Massenmörder", "tötet 10 Einwohner", Loss, 0,
     [](Planet& s, const Draws&) { s.resources[Population] = 6990; }},
    {29, "Erbe (von Lord Grimma)", "Du bekommst einen Todesstern!", Gain, 0,
     [](Planet& s, const Draws&) { s.units[DeathStar] = 1; }},
};
// Keeps the table in step with the number of events the rules define.
static_assert(sizeof eventCases / sizeof eventCases[0] == EventCount);

class Events : public test::HeadlessTest {
protected:
    // Participant 0 is human and 1 to 3 are computers. Each computer planet gets the same values,
    // different from field to field, so any change shows up.
    void SetUp() override {
        HeadlessTest::SetUp();
        w.game.humanCount = 1;
        w.game.cpuCount = 3;
        w.game.control[0] = Human;
        for (int p = 1; p < 4; ++p) w.game.control[p] = Computer;
        w.game.eventChance = 100;  // with no FewerEvents: d = 30, an event every turn
        for (int p = 1; p < 4; ++p) {
            const int32_t stock[ResourceCount] = {7000, 1000, 2000, 3000, 4000};
            std::memcpy(w.game.resources[p], stock, sizeof stock);
            for (int b = 0; b < BuildingCount; ++b) w.game.buildingLevel[p][b] = 10 + b;
            for (int u = 0; u < UnitKindCount; ++u) {
                w.game.unitCount[p][u] = 3 + u;
                w.game.unitDevLevel[p][u] = w.game.unitDevLevelWork[p][u] = 2;
            }
            for (int t = 0; t < TopicCount; ++t) w.game.researchLevel[p][t] = 5 + t;
            // FewerEvents at 0 keeps the divisor at 30, so the first draw % 30 always names an
            // event.
            w.game.researchLevel[p][FewerEvents] = 0;
        }
        // Participant 2 is the one struck in most tests; 1 serves as the neighbour that must stay
        // untouched.
        w.game.currentPlayer = 2;
    }

    // Sets the generator so that the deciding draw picks `event`; returns the
    // extra draws that follow it.
    Draws forceEvent(int event) {
        // Finds a seed whose first draw, taken modulo 30, equals the event index.
        const uint32_t s = stateWhere([event](Lcg& g) { return g.next() % 30 == event; });
        w.random.state = s;
        // Replays a copy of the same generator to learn the draws the event will see; this holds
        // only while Lcg and the world's generator give the same sequence.
        Lcg g{s};
        // Skips the deciding draw so d[0] is the first extra draw.
        g.next();
        Draws d{};
        for (int& x : d) x = g.next();
        return d;
    }

    // The generator state after the deciding draw and n extra draws from s.
    static uint32_t stateAfter(uint32_t s, int n) {
        Lcg g{s};
        // i runs to n inclusive, so the deciding draw is counted too: n = 0 means one draw in all.
        for (int i = 0; i <= n; ++i) g.next();
        return g.state;
    }
};

class Event : public Events, public ::testing::WithParamInterface<EventCase> {};

TEST_P(Event, StrikesAComputerParticipantSilently) {
    const EventCase& c = GetParam();
    Planet want = planetOf(w, 2);
    const Planet neighbour = planetOf(w, 1);
    const Draws d = forceEvent(c.event);
    // Read after forceEvent, so it is the seed the event run starts from.
    const uint32_t start = w.random.state;
    // The expected planet is built from the draws before the run changes anything.
    c.expect(want, d);

    drawRandomEvent(w);  // no keys queued: a key wait would end the test with an error

    EXPECT_EQ(differences(want, planetOf(w, 2)), "");
    Planet after = planetOf(w, 1);
    after.attacksThisTurn = neighbour.attacksThisTurn;  // the turn counters belong to nobody
    after.spiesThisTurn = neighbour.spiesThisTurn;
    EXPECT_EQ(differences(neighbour, after), "") << "another participant was touched";
    EXPECT_EQ(w.random.state, stateAfter(start, c.extraDraws)) << "draws made";
    // A computer's event reads no key and leaves rows 5 and 8, where a human's headline and line
    // appear, blank.
    EXPECT_EQ(keys.keysRead(), 0u);
    EXPECT_EQ(row(5), "");
    EXPECT_EQ(row(8), "");
}

// SetUp prepared only participants 1 to 3, so the human copies participant 2's planet to get the
// same expected values.
TEST_P(Event, ShowsAHumanItsMessageAndWaitsForAKey) {
    const EventCase& c = GetParam();
    // participant 0 takes over the prepared planet's values
    std::memcpy(w.game.resources[0], w.game.resources[2], sizeof w.game.resources[0]);
    std::memcpy(w.game.buildingLevel[0], w.game.buildingLevel[2], sizeof w.game.buildingLevel[0]);
    std::memcpy(w.game.unitCount[0], w.game.unitCount[2], sizeof w.game.unitCount[0]);
    std::memcpy(w.game.unitDevLevel[0], w.game.unitDevLevel[2], sizeof w.game.unitDevLevel[0]);
    std::memcpy(w.game.unitDevLevelWork[0], w.game.unitDevLevelWork[2], sizeof w.game.unitDevLevelWork[0]);
    std::memcpy(w.game.researchLevel[0], w.game.researchLevel[2], sizeof w.game.researchLevel[0]);
    w.game.currentPlayer = 0;
    Planet want = planetOf(w, 0);
    const Draws d = forceEvent(c.event);
    c.expect(want, d);
    // Queues the single key the message waits for.
    type("x");

    drawRandomEvent(w);

    EXPECT_EQ(differences(want, planetOf(w, 0)), "");
    EXPECT_EQ(keys.keysRead(), 1u);
    EXPECT_NE(row(1).find("Ereigniss"), std::string::npos) << screen();
    const std::string headline = std::string("> ") + c.headline;
    EXPECT_EQ(row(5), std::string(4, ' ') + headline) << screen();
    // Loss headlines use colour 2 of the scheme and gains colour 1.
    EXPECT_EQ(colourAt(w, 5, 5), w.session.colourScheme[c.kind == Loss ? 2 : 1]);
    std::string line = c.line;
    // The unit kind is the first extra draw modulo 10, the same index the expect function clears.
    if (c.event == 11) line = std::string("alle ") + unitNames[d[0] % 10] + " sind weg!";
    EXPECT_EQ(row(8), std::string(14, ' ') + line) << screen();
    EXPECT_EQ(colourAt(w, 15, 8), w.session.colourScheme[9]);
    // "weiter" is six characters at column 30 of row 11.
    EXPECT_EQ(at(30, 11, 6), "weiter");
    EXPECT_EQ(colourAt(w, 30, 11), w.session.colourScheme[2]);
}

INSTANTIATE_TEST_SUITE_P(All, Event, ::testing::ValuesIn(eventCases), caseName);

// ---- the extra draws, event by event ----------------------------------------------

TEST_F(Events, StormLeavesEveryBuildingAtOneOrMore) {
    // MainHouse at 4 loses 1..5 levels by its draw; draws 2, 3 and 4 all leave 1
    const int32_t expected[5] = {3, 2, 1, 1, 1};
    // k is the storm's first extra draw modulo 5, which sets the loss for MainHouse: k = 3 gives 4
    // - 4 = 0, which comes out as 1.
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        w.game.buildingLevel[2][MainHouse] = 4;
        // StonePit at 0 and Sawmill at 1 must both end at 1 whatever their draws, so a storm lifts
        // an empty building to level 1.
        w.game.buildingLevel[2][StonePit] = 0;
        w.game.buildingLevel[2][Sawmill] = 1;
        w.random.state = (stateWhere([k](Lcg& g) { return g.next() % 30 == 24 && g.next() % 5 == k; }));
        drawRandomEvent(w);
        EXPECT_EQ(w.game.buildingLevel[2][MainHouse], expected[k]);
        EXPECT_EQ(w.game.buildingLevel[2][StonePit], 1);
        EXPECT_EQ(w.game.buildingLevel[2][Sawmill], 1);
    }
}

TEST_F(Events, VanishingUnitsTakeTheKindOfTheirOwnDraw) {
    for (int k = 0; k < UnitKindCount; ++k) {
        SCOPED_TRACE(k);
        // Reset each round, as the previous round cleared one kind.
        for (int u = 0; u < UnitKindCount; ++u) w.game.unitCount[2][u] = 5;
        w.random.state = (stateWhere([k](Lcg& g) { return g.next() % 30 == 11 && g.next() % 10 == k; }));
        drawRandomEvent(w);
        for (int u = 0; u < UnitKindCount; ++u) EXPECT_EQ(w.game.unitCount[2][u], u == k ? 0 : 5) << u;
    }
}

TEST_F(Events, GiftDrawsStoneWoodMetalTitanInThatOrder) {
    // draws chosen so each resource gets a different gift: 0..999 in a known order
    const uint32_t s = stateWhere([](Lcg& g) {
        // Only seeds that first pick the gift and then give four rising remainders qualify, so any
        // swap in the order of resources would break the ordering below.
        if (g.next() % 30 != 26) return false;
        const int a = g.next() % 1000, b = g.next() % 1000, c = g.next() % 1000, d = g.next() % 1000;
        return a < b && b < c && c < d;
    });
    // With the stocks at 0, each resource ends up as just its own draw modulo 1000.
    for (int r = Stone; r <= Titan; ++r) w.game.resources[2][r] = 0;
    w.random.state = s;
    drawRandomEvent(w);
    EXPECT_LT(w.game.resources[2][Stone], w.game.resources[2][Wood]);
    EXPECT_LT(w.game.resources[2][Wood], w.game.resources[2][Metal]);
    EXPECT_LT(w.game.resources[2][Metal], w.game.resources[2][Titan]);
    EXPECT_LT(w.game.resources[2][Titan], 1000);
    // The gift leaves the population (7000 from SetUp) alone.
    EXPECT_EQ(w.game.resources[2][Population], 7000);
}

TEST_F(Events, VanishingUnitsNameTheirKindWithoutAnyRecomputeBefore) {
    // Clearing the name table shows the event finds the unit name without a cost-table recompute
    // filling it first.
    std::memset(w.session.unitName, 0, sizeof w.session.unitName);
    w.game.currentPlayer = 0;
    w.random.state = (stateWhere([](Lcg& g) { return g.next() % 30 == 11 && g.next() % 10 == Cruiser; }));
    type("x");
    drawRandomEvent(w);
    // 29 characters from column 15 of row 8, so the trailing blank after the message is checked
    // too.
    EXPECT_EQ(at(15, 8, 29), "alle R. Enterprise sind weg! ") << screen();
}

// ---- no event -------------------------------------------------------------------------

TEST_F(Events, DrawsAboveTwentyNineLeaveThePlanetAlone) {
    w.game.eventChance = 10;  // d = 300
    // A first draw of 30 or more modulo 300 selects no event.
    const uint32_t s = stateWhere([](Lcg& g) { return g.next() % 300 >= 30; });
    const Planet before = planetOf(w, 2);
    w.random.state = s;
    drawRandomEvent(w);
    EXPECT_EQ(differences(before, planetOf(w, 2)), "");
    // Only the deciding draw was spent.
    EXPECT_EQ(w.random.state, stateAfter(s, 0));
    EXPECT_EQ(row(5), "");
}

TEST_F(Events, NoChanceNoDraw) {
    // With no chance the divisor is 0 (see the table above), so no draw is made and nothing
    // divides by zero.
    w.game.eventChance = 0;
    const Planet before = planetOf(w, 2);
    const uint32_t s = w.random.state;
    drawRandomEvent(w);
    EXPECT_EQ(w.random.state, s);
    EXPECT_EQ(differences(before, planetOf(w, 2)), "");
}

// ---- limits ------------------------------------------------------------------------------

struct LimitCase {
    const char* name;
    int event;
    // Points into participant 2's data, so one table can check population, buildings and research.
    int32_t* (*field)(World&);
    int32_t before;
    int32_t after;
};

int32_t* population(World& w) { return &w.game.resources[2][Population]; }
int32_t* stonePit(World& w) { return &w.game.buildingLevel[2][StonePit]; }
int32_t* mainHouse(World& w) { return &w.game.buildingLevel[2][MainHouse]; }
int32_t* generalAttack(World& w) { return &w.game.researchLevel[2][GeneralAttack]; }

// Worked limits: plague on 7 leaves 7 - 7 / 4 = 6, children on 7 give 7 + 7 / 3 = 9, and the
// killer's minus 10 stops at 0, so 15 becomes 5. Sums past INT32_MAX stop there, for example
// 2000000000 plus a third of it. The finished main house sets 40 even from 45.
const LimitCase limitCases[] = {
    {"plagueOnSeven", 4, population, 7, 6},
    {"childrenOnSeven", 20, population, 7, 9},
    {"killerOnSeven", 28, population, 7, 0},
    {"killerOnTen", 28, population, 10, 0},
    {"killerOnFifteen", 28, population, 15, 5},
    {"immigrantsAtTheTop", 15, population, INT32_MAX - 1, INT32_MAX},
    {"childrenAtTheTop", 20, population, 2000000000, INT32_MAX},
    {"sponsorAtTheTop", 12, stonePit, INT32_MAX - 2, INT32_MAX},
    {"strengthAtTheTop", 27, generalAttack, INT32_MAX - 3, INT32_MAX},
    {"finishedMainHouseAboveForty", 13, mainHouse, 45, 40},
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class Limit : public test::HeadlessTest, public ::testing::WithParamInterface<LimitCase> {};

// applyEvent runs the event by index directly, with no draw and no message, since no human takes
// part.
TEST_P(Limit, KeepsAmountsAndLevelsInRange) {
    const LimitCase& c = GetParam();
    w.game.humanCount = 0;
    w.game.cpuCount = 3;
    w.game.control[2] = Computer;
    w.game.currentPlayer = 2;
    *c.field(w) = c.before;
    const EventResult r = applyEvent(w, c.event);
    // Checks that the event actually happened, so the value below was not just left alone.
    EXPECT_NE(r.kind, EventKind::None);
    EXPECT_EQ(*c.field(w), c.after);
}
INSTANTIATE_TEST_SUITE_P(Events, Limit, ::testing::ValuesIn(limitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Events, GiftStopsAtTheLargestAmount) {
    const uint32_t s = stateWhere([](Lcg& g) {
        if (g.next() % 30 != 26) return false;
        // Every gift must be at least 10, more than the 5 left below INT32_MAX, so each resource
        // has to stop at the top.
        for (int r = 0; r < 4; ++r)
            if (g.next() % 1000 < 10) return false;
        return true;
    });
    for (int r = Stone; r <= Titan; ++r) w.game.resources[2][r] = INT32_MAX - 5;
    w.random.state = s;
    drawRandomEvent(w);
    for (int r = Stone; r <= Titan; ++r) EXPECT_EQ(w.game.resources[2][r], INT32_MAX) << r;
}

TEST_F(Events, LostDevelopmentsArePricedAtLevelZeroByTheNextRecompute) {
    w.random.state = (stateWhere([](Lcg& g) { return g.next() % 30 == 19; }));
    drawRandomEvent(w);
    // The cost table is rebuilt from the cleared development levels, so the prices below are those
    // for level 0.
    recomputeCostTable(w);
    for (int u = 0; u < UnitKindCount; ++u) EXPECT_EQ(w.game.unitDevLevelWork[2][u], 0);
    EXPECT_EQ(w.game.unitDevCost[Bomber][Stone], 2500);
    EXPECT_EQ(w.game.unitDevCost[Bomber][Metal], 15000);
    EXPECT_EQ(w.game.unitDevCost[DeathStar][Titan], 2000);
}

TEST_F(Events, OutOfRangeIndicesDoNothing) {
    const Planet before = planetOf(w, 2);
    // 30 and -1 lie outside 0..29 and change nothing.
    EXPECT_EQ(applyEvent(w, 30).kind, EventKind::None);
    EXPECT_EQ(applyEvent(w, -1).kind, EventKind::None);
    // A participant index outside the game also makes applyEvent and drawRandomEvent do nothing,
    // which leaves participant 2 as it was.
    w.game.currentPlayer = 100;
    EXPECT_EQ(applyEvent(w, 0).kind, EventKind::None);
    drawRandomEvent(w);
    EXPECT_EQ(differences(before, planetOf(w, 2)), "");
}

}  // namespace
}  // namespace korvalis
