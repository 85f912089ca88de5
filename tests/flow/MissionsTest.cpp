/*
 * Checks how mission access codes are read, how each of the sixteen missions is set up, how its
 * story is typed onto the screen, which result screen follows a mission, and how the mission
 * screen links these from name prompt to code prompt. The Missions fixture fills the game state
 * with leftover names before each setup, so a test can tell which rows setupMission rewrote and
 * which it left alone. Its answerScreens hook records every screen that waits for a key and, once
 * the scripted keys run out, answers according to what is shown. This lets whole games run from
 * playMissions or mainMenu without scripting every key. Story adds per-page recording, PausingKeys
 * captures each pause the typewriter effect makes, and ResumedMission starts playMissions from a
 * mission that looks freshly loaded.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "flow/GameCycle.h"
#include "flow/MainMenu.h"
#include "flow/Missions.h"
#include "flow/Names.h"
#include "support/Headless.h"
#include "support/ScreenText.h"

namespace korvalis {
namespace {

using test::characters;

// The access codes as the players learn them, mission 1 to 16.
const char* const codes[16] = {"1",      "ZB4172", "MR7310", "TG5586", "HL2247", "VA8803", "RJ1469", "NW6632",
                               "EY9051", "BQ3718", "FX2294", "LC5907", "GS8126", "YM0653", "JV4481", "CZ7735"};

// Each code is tried three ways: as listed, fully lower-cased, and lower-cased with only its first
// letter raised. For example, "ZB4172", "zb4172" and "Zb4172" must all give 2. For mission 1 the
// code "1" is the same in all three forms.
TEST(MissionCodes, EveryCodeStartsItsMissionInAnyLetterCase) {
    for (int n = 1; n <= 16; ++n) {
        SCOPED_TRACE(n);
        std::string lower = codes[n - 1];
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string mixed = lower;
        mixed[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[0])));
        EXPECT_EQ(missionForCode(codes[n - 1]), n);
        EXPECT_EQ(missionForCode(lower), n);
        EXPECT_EQ(missionForCode(mixed), n);
    }
}

// Only an exact code is accepted. "00" shows that a leading zero turns "0" into a wrong code, and
// surrounding spaces are not trimmed. "CZ7736" differs from mission 16's code only in its last
// digit.
TEST(MissionCodes, ZeroLeavesAndEverythingElseIsWrong) {
    struct Case {
        const char* line;
        int expected;
    };
    const Case cases[] = {
        {"0", EndOfMissions},        {"", WrongCode},       {"XYZ", WrongCode},   {"00", WrongCode},
        {" 1", WrongCode},           {"1 ", WrongCode},     {"ZB417", WrongCode},  // a code cut short
        {"ZB41720", WrongCode},                                                    // seven characters, one too many
        {"ZB4172ZB4172", WrongCode},                                               // far too long
        {"ZB4172 ", WrongCode},      {"CZ7736", WrongCode},
    };
    // The quotes in the trace make empty and space-padded lines visible when a case fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.line + "\"");
        EXPECT_EQ(missionForCode(c.line), c.expected);
    }
}

// Sets KORVALIS_SEED for one test and puts the old value back.
class SeedVariable {
public:
    // This variant always sets the variable, so the value handed in must be a real string; there
    // is no way to unset it here.
    explicit SeedVariable(const char* value) {
        // The earlier value is saved before setenv overwrites it, so the destructor can restore
        // it.
        if (const char* old = std::getenv("KORVALIS_SEED")) saved_ = old;
        setenv("KORVALIS_SEED", value, 1);
    }
    // If nothing was set before the test, the variable is removed again instead of being left at
    // the test's value.
    ~SeedVariable() {
        if (saved_)
            setenv("KORVALIS_SEED", saved_->c_str(), 1);
        else
            unsetenv("KORVALIS_SEED");
    }

private:
    std::optional<std::string> saved_;
};

// The fixture provides mission-specific preparation and a self-answering key hook on top of the
// headless screen and scripted keys.
class Missions : public test::HeadlessTest {
protected:
    // Installing an empty GameKeyHooks before the base teardown means no hook installed during a
    // test stays on the world afterwards.
    void TearDown() override {
        installGameKeyHooks(w, GameKeyHooks{});
        HeadlessTest::TearDown();
    }

    // Names a game before this one left behind in every row.
    void leaveOldNames() {
        // The markers go into every participant row, including rows beyond a mission's participant
        // count. A row that still reads "Altlast" or "Altplanet" after setup was therefore never
        // written.
        for (int p = 0; p < MaxParticipants; ++p) {
            copyText(w.game.playerName[p], "Altlast");
            copyText(w.game.planetName[p], "Altplanet");
        }
        // An alliance that still reads "Altbund" after setup was never named by the mission.
        for (auto& name : w.game.allianceName) copyText(name, "Altbund");
    }

    // What the mission screen knows when a mission is set up: the name typed
    // on entering, the reset defaults and the leftovers of an earlier game.
    void prepare(const char* typedName = "Vorher", const char* baseName = "Ida") {
        // The reset comes first and the leftovers second, so the markers survive whatever the
        // reset touches.
        resetDefaults(w);
        leaveOldNames();
        // The typed name overrides the "Altlast" marker in row 0. Missions 1 to 4 keep this name,
        // while later missions build row 0 from missionBaseName instead.
        copyText(w.game.playerName[0], typedName);
        // missionBaseName is the name entered on the mission screen. Titled player names such as
        // "Rek Ida" are built from it.
        copyText(w.game.missionBaseName, baseName);
        // The game type is set to Mission as the mission screen would leave it, so setup runs on a
        // state already marked as a mission game.
        w.game.gameType = Mission;
    }

    // Stored names are converted to UTF-8 so they compare directly with the literals, which
    // include umlauts.
    std::string name(int p) { return toUtf8(w.game.playerName[p]); }
    std::string planet(int p) { return toUtf8(w.game.planetName[p]); }
    std::string allianceName(int a) { return toUtf8(w.game.allianceName[a]); }

    // Every screen at which a key was awaited.
    std::vector<std::string> seen;
    // The count rises once for each time the hook answered a human's orders menu. ResumedMission
    // uses it to show that a lost mission never reached one.
    int ordersMenus = 0;
    // Called at a human's orders menu before its keys are given.
    std::function<void()> atOrders;

    // Codes to give at the code screen, one a visit of it; "0" when none are left.
    std::vector<std::string> codesToGive;

    // Records every screen; once the prepared keys are used up, answers what
    // the screen shows: `ordersKeys` at a human's orders menu, "Ja" to ending
    // the game, the next code at the code screen, Esc in the main menu, Enter
    // otherwise. A game that never ends runs out of keys instead of running on.
    void answerScreens(const std::string& ordersKeys) {
        // ordersKeys is captured by value because the hook outlives this call and runs at every
        // key wait during playMissions or mainMenu.
        keys.onKeyAwaited([this, ordersKeys](const ScreenModel&, std::size_t) {
            const std::string s = screenAsUtf8(w);
            seen.push_back(s);
            // While scripted keys remain, the hook only records. After 2000 screens it stops
            // answering, so a game that never ends exhausts the keys and fails instead of looping
            // forever.
            if (keys.keysLeft() > 0 || seen.size() > 2000) return;
            // The end-game confirmation is matched by its exact spelling; Enter takes the answer
            // "Ja", as the fixture's comment above puts it.
            if (s.find("Wirklich beenen?") != std::string::npos) {
                type("<Enter>");
            } else if (w.session.menuMode == MenuOrders && isHumanTurn(w.game)) {
                ++ordersMenus;
                if (atOrders) atOrders();
                type(ordersKeys);
            } else if (at(30, 23, 6) == "Code: ") {
                // "0" at the code prompt leaves the mission screen, which ends playMissions or
                // returns to the main menu.
                if (codesToGive.empty()) {
                    type("0<Enter>");
                } else {
                    type(codesToGive.front() + "<Enter>");
                    // Each visit to the code screen uses the front code and removes it, so codes
                    // start missions in the listed order.
                    codesToGive.erase(codesToGive.begin());
                }
            } else if (at(10, 18, 11) == "Neues spiel") {
                type("<Esc>");
            } else {
                // Story pages, result screens and year reports all accept Enter as their
                // continuing key.
                type("<Enter>");
            }
        });
    }

    // Screens are counted, not occurrences. A text shown on four consecutive key waits counts 4,
    // and a text appearing twice on one screen counts 1.
    int count(const std::string& text) const {
        int n = 0;
        for (const auto& s : seen)
            if (s.find(text) != std::string::npos) ++n;
        return n;
    }
};

// ---- setting a mission up ----

struct Seat {
    // The player's own row is checked through SetupCase::playerName, so its seat carries no name.
    const char* name;  // nullptr for the player
    const char* planet;
    int alliance;
};

// Each case lists the expected settings for one mission, its seats in participant order and its
// alliance names in alliance order.
struct SetupCase {
    int mission;
    int humans, computers, difficulty, resources, year, attackLock, eventChance, aggressivenessDivisor;
    const char* playerName;
    std::vector<Seat> seats;
    std::vector<const char*> alliances;
};

// Every case starts from prepare() with typed name "Vorher" and base name "Ida". Missions 1 to 4
// therefore expect "Vorher" in row 0, and later ones expect a title built on "Ida".
TEST_F(Missions, SetupGivesEachMissionItsSettingsSeatsAndAlliances) {
    // The player typed "Vorher" and entered the missions as "Ida".
    const SetupCase cases[] = {
        {1,
         1,
         1,
         1,
         500000,
         2199,
         2219,
         0,
         10,
         "Vorher",
         {{nullptr, "Jupiter", 0}, {"Koal", "Venus", 1}},
         {"Anwerter 1", "Anwerter 2"}},
        {3,
         1,
         1,
         3,
         190000,
         2202,
         2222,
         10,
         10,
         "Vorher",
         {{nullptr, "Uranus", 0}, {"Hauns", "Pluto", 1}},
         {"Schüler 1", "Schüler 2"}},
        // 50 % aggressiveness is a divisor of 2 once the game starts
        {4,
         1,
         2,
         4,
         500000,
         2203,
         2303,
         0,
         2,
         "Vorher",
         {{nullptr, "Uranus", 0}, {"Sepp", "Venus", 1}, {"Rikko", "Merkur", 2}},
         {"Schüler 1", "Schüler 2", "Schüler 3"}},
        {5,
         1,
         2,
         5,
         300000,
         2205,
         2225,
         0,
         10,
         "Rek Ida",
         {{nullptr, "AC-3", 0}, {"irgend ein Wostok", "AC-2", 1}, {"noch ein Wostok", "AC-7", 1}},
         {"UTO", "Wostoks"}},
        {8,
         2,
         4,
         7,
         500000,
         2220,
         2230,
         0,
         10,
         "General Ida",
         {{nullptr, "Erde", 0},
          {"Rikko", "Mars", 0},
          {"Tirthtid", "Jupiter", 1},
          {"Sritht", "Merkur", 1},
          {"Dizizid", "Uranus", 1},
          {"Hizit", "Venus", 1}},
         {"UTO", "MITH"}},
        {9,
         1,
         1,
         8,
         500000,
         2250,
         2280,
         0,
         10,
         "Ida",
         {{nullptr, "Surien", 0}, {"Sinasox", "Endus", 1}},
         {"Menschen", "Krenox"}},
        {10,
         1,
         1,
         9,
         200000,
         2270,
         0,
         0,
         10,
         " Ida",
         {{nullptr, "Surien", 0}, {"Rikko", "Endos", 1}},
         {"Krenox", "Verückt"}},
        {11,
         1,
         4,
         14,
         300,
         2271,
         2291,
         0,
         10,
         "Flüchtling Ida",
         {{nullptr, "Endos", 0},
          {"Slet", "Surien", 1},
          {"Siposus", "Satus", 2},
          {"Sinasox", "Sarien", 3},
          {"Cip", "Sados", 4}},
         {"Menschen", "Untranen", "WeLaner", "Krenox", "Steinier"}},
        {14,
         1,
         3,
         12,
         300000,
         2295,
         0,
         0,
         10,
         "Herscher+1 Ida",
         {{nullptr, "Thi iiii", 0}, {"Phil Marrow", "Thi iii", 0}, {"Dithid", "Thi i", 1}, {"Ciiid", "Thi ii", 1}},
         {"UTO", "MITH"}},
        {15,
         1,
         9,
         18,
         300000,
         2300,
         0,
         0,
         10,
         "UTO-Herscher Ida",
         {{nullptr, "N8", 0},
          {"Fred", "N2", 2},
          {"Sefus", "N5", 1},
          {"Sad", "N4", 1},
          {"Sry", "N1", 3},
          {"Lotol", "N3", 1},
          {"Jax", "N9", 2},
          {"Xaj", "N7", 0},
          {"Huzt", "N6", 3}},
         {"UTO", "Nost", "Jaoren", "Lan"}},
        {16,
         1,
         1,
         20,
         300000,
         2305,
         0,
         0,
         10,
         "UTO-Herscher Ida",
         {{nullptr, "NCX-364513-5", 0}, {"Murk", "NCX-364513-2", 1}},
         {"UTO", "Murks"}},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.mission);
        // Preparing again in each iteration keeps one mission's setup from leaking into the next
        // case.
        prepare();
        setupMission(w, c.mission);
        EXPECT_EQ(w.game.missionNumber, c.mission);
        EXPECT_EQ(w.game.gameType, Mission);
        EXPECT_EQ(w.game.humanCount, c.humans);
        EXPECT_EQ(w.game.cpuCount, c.computers);
        EXPECT_EQ(w.game.difficulty, c.difficulty);
        EXPECT_EQ(w.game.startResources, c.resources);
        EXPECT_EQ(w.game.year, c.year);
        EXPECT_EQ(w.game.attackLockYear, c.attackLock);
        EXPECT_EQ(w.game.eventChance, c.eventChance);
        EXPECT_EQ(w.game.aggressiveness, c.aggressivenessDivisor);
        EXPECT_EQ(w.game.simulateYears, 0);
        // allianceCount stays 0 even though named alliances exist, so setup sets names and
        // memberships but not the founded count.
        EXPECT_EQ(w.game.allianceCount, 0) << "the count of founded alliances is left alone";
        EXPECT_EQ(name(0), c.playerName);

        // Mission 15 has ten participants but only nine seats are listed. Its tenth row gets a
        // name from the opponent table, which a separate test checks.
        ASSERT_EQ(static_cast<int>(c.seats.size()), c.humans + c.computers - (c.mission == 15 ? 1 : 0));
        for (int p = 0; p < static_cast<int>(c.seats.size()); ++p) {
            SCOPED_TRACE(p);
            const Seat& s = c.seats[p];
            // The player's seat has no name here because row 0 was already compared with
            // playerName.
            if (s.name) {
                EXPECT_EQ(name(p), s.name);
            }
            EXPECT_EQ(planet(p), s.planet);
            EXPECT_EQ(w.game.alliance[p], s.alliance);
        }
        // All participants start alike: population 1000, stone, wood and metal each equal to the
        // mission's startResources, a main house at level 1 and no spaceport. For example, mission
        // 11 gives 300 of each.
        for (int p = 0; p < c.humans + c.computers; ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(w.game.control[p], p < c.humans ? Human : Computer);
            EXPECT_EQ(w.game.resources[p][Population], 1000);
            EXPECT_EQ(w.game.resources[p][Stone], c.resources);
            EXPECT_EQ(w.game.resources[p][Wood], c.resources);
            EXPECT_EQ(w.game.resources[p][Metal], c.resources);
            EXPECT_EQ(w.game.buildingLevel[p][MainHouse], 1);
            EXPECT_EQ(w.game.buildingLevel[p][Spaceport], 0);
        }
        // The first row after the last participant must keep its leftover name and be Absent. For
        // mission 1 that is row 2.
        const int first = c.humans + c.computers;
        EXPECT_EQ(name(first), "Altlast") << "nobody beyond the mission's participants is renamed";
        EXPECT_EQ(w.game.control[first], Absent);

        for (int a = 0; a < static_cast<int>(c.alliances.size()); ++a) EXPECT_EQ(allianceName(a), c.alliances[a]);
        const int named = static_cast<int>(c.alliances.size());
        // With fewer names than MaxAlliances, the next alliance slot must still hold the marker.
        // Mission 1 names two alliances, so alliance 2 must read "Altbund"; when all slots are
        // named there is nothing left to check.
        if (named < MaxAlliances) {
            EXPECT_EQ(allianceName(named), "Altbund");
        }
    }
}

// Index 0 is padding so that expected[n] belongs to mission n. Mission 9 uses the bare name and
// mission 10 gives " Ida" with a leading space, so the title and its separator are not always
// there.
TEST_F(Missions, TheNameTitleGoesInFrontOfTheNameGivenOnEntering) {
    const char* expected[17] = {"",
                                "Vorher",
                                "Vorher",
                                "Vorher",
                                "Vorher",
                                "Rek Ida",
                                "Rek Ida",
                                "Offizier Ida",
                                "General Ida",
                                "Ida",
                                " Ida",
                                "Flüchtling Ida",
                                "Reisender Ida",
                                "Herscher Ida",
                                "Herscher+1 Ida",
                                "UTO-Herscher Ida",
                                "UTO-Herscher Ida"};
    for (int n = 1; n <= 16; ++n) {
        SCOPED_TRACE(n);
        prepare("Vorher", "Ida");
        // The scratch field is filled with "Kritzel" to show which missions write it. Missions 1
        // to 4 leave it alone, and later ones overwrite it with the base name.
        copyText(w.game.missionNameScratch, "Kritzel");
        setupMission(w, n);
        EXPECT_EQ(name(0), expected[n]);
        EXPECT_EQ(toUtf8(w.game.missionBaseName), "Ida");
        EXPECT_EQ(toUtf8(w.game.missionNameScratch), n <= 4 ? "Kritzel" : "Ida");
    }
}

TEST_F(Missions, ATitleAndALongNameAreCutToTheNameField) {
    // "UTO-Herscher " is 13 characters, and the 19-character name would make 32. The result is cut
    // to 19: 13 plus "Abcdef".
    prepare("Vorher", "Abcdefghijklmnopqrs");  // 19 characters, the longest name there is
    setupMission(w, 15);
    EXPECT_EQ(name(0), "UTO-Herscher Abcdef");
    // Row 1 reading "Fred" shows that the cut name did not run past the end of row 0's field.
    EXPECT_EQ(toUtf8(w.game.playerName[1]), "Fred") << "the next participant's name is untouched";
    EXPECT_EQ(toUtf8(w.game.missionNameScratch), "Abcdefghijklmnopqrs");
}

// Each mission must start with 2 to MaxParticipants participants, no leftover names or planets,
// distinct names and planets, alliances in range and named, the player in alliance 0, and no
// victory yet.
TEST_F(Missions, EveryMissionStartsPlayableAndUndecided) {
    for (int n = 1; n <= 16; ++n) {
        SCOPED_TRACE(n);
        prepare("Vorher", "Ida");
        setupMission(w, n);
        const int count = w.game.humanCount + w.game.cpuCount;
        ASSERT_GE(count, 2);
        ASSERT_LE(count, MaxParticipants);
        std::set<std::string> names, planets;
        for (int p = 0; p < count; ++p) {
            SCOPED_TRACE(p);
            EXPECT_NE(name(p), "Altlast");
            EXPECT_NE(planet(p), "Altplanet");
            names.insert(name(p));
            planets.insert(planet(p));
            const int a = w.game.alliance[p];
            ASSERT_GE(a, NoAlliance);
            ASSERT_LT(a, MaxAlliances);
            if (a != NoAlliance) {
                EXPECT_NE(allianceName(a), "Altbund") << "an alliance without a name";
            }
        }
        EXPECT_EQ(static_cast<int>(names.size()), count) << "two participants share a name";
        EXPECT_EQ(static_cast<int>(planets.size()), count) << "two participants share a planet";
        EXPECT_EQ(w.game.alliance[0], 0);
        EXPECT_EQ(victoryOf(w.game).kind, VictoryKind::None) << "the mission would be over before it began";

        const MissionSpec* m = missionSpec(n);
        ASSERT_NE(m, nullptr);
        // the code a won mission hands out opens the next one
        if (n < 16) {
            // The code stored in the next mission's spec must lead back to that mission, so the
            // codes form an unbroken chain from mission 1 to 16.
            EXPECT_EQ(missionForCode(missionSpec(n + 1)->code), n + 1);
        }
    }
    // Numbers outside 1 to 16, including negative ones, have no spec.
    EXPECT_EQ(missionSpec(0), nullptr);
    EXPECT_EQ(missionSpec(17), nullptr);
    EXPECT_EQ(missionSpec(-1), nullptr);
}

TEST_F(Missions, MissionEightSeatsTwoHumansOnOneSide) {
    prepare();
    setupMission(w, 8);
    EXPECT_EQ(w.game.humanCount, 2);
    EXPECT_EQ(w.game.control[0], Human);
    EXPECT_EQ(w.game.control[1], Human);
    EXPECT_EQ(name(1), "Rikko");
    EXPECT_EQ(planet(1), "Mars");
    EXPECT_EQ(w.game.alliance[0], 0);
    EXPECT_EQ(w.game.alliance[1], 0);
    for (int p = 2; p < 6; ++p) EXPECT_EQ(w.game.control[p], Computer);
}

// The allies are the computers sharing the player's alliance. Each listed mission must have
// exactly one, in the given row, and it must be computer-controlled.
TEST_F(Missions, MissionsFourteenAndFifteenStartWithOneComputerAlly) {
    struct Case {
        int mission, ally;
    };
    for (const Case c : {Case{14, 1}, Case{15, 7}}) {
        SCOPED_TRACE(c.mission);
        prepare();
        setupMission(w, c.mission);
        std::vector<int> allies;
        for (int p = w.game.humanCount; p < w.game.humanCount + w.game.cpuCount; ++p)
            if (w.game.alliance[p] == w.game.alliance[0]) allies.push_back(p);
        EXPECT_EQ(allies, std::vector<int>{c.ally});
        EXPECT_EQ(w.game.control[c.ally], Computer);
    }
    // Elsewhere the player starts alone (mission 8's second human is no computer).
    for (int n : {1, 5, 8, 11, 16}) {
        SCOPED_TRACE(n);
        prepare();
        setupMission(w, n);
        for (int p = w.game.humanCount; p < w.game.humanCount + w.game.cpuCount; ++p) EXPECT_NE(w.game.alliance[p], 0);
    }
}

// Row 9 is the tenth participant. Its name must match some entry among the first 100 of
// opponentNameTable, and its planet must come from the same entry; the last matching index is the
// one kept.
TEST_F(Missions, TheNinthComputerOfMissionFifteenGetsAnOpponentNameOfItsOwn) {
    prepare();
    setupMission(w, 15);
    EXPECT_EQ(w.game.cpuCount, 9);
    EXPECT_EQ(w.game.control[9], Computer);
    int entry = -1;
    for (int k = 0; k < 100; ++k)
        if (name(9) == toUtf8(opponentNameTable[k].name)) entry = k;
    ASSERT_GE(entry, 0) << name(9) << " is no opponent name";
    EXPECT_EQ(planet(9), toUtf8(opponentNameTable[entry].planet));
    EXPECT_NE(name(9), "Altlast");
    EXPECT_NE(planet(9), "Altplanet");
    EXPECT_EQ(w.game.alliance[9], NoAlliance) << "it belongs to nobody, so the player must win it over too";
    for (int p = 0; p < 9; ++p) {
        EXPECT_NE(name(p), name(9));
        EXPECT_NE(planet(p), planet(9));
    }
    // The same in a later visit: the name does not depend on what came before.
    const std::string first = name(9);
    prepare();
    copyText(w.game.playerName[9], "Zweitlast");
    copyText(w.game.planetName[9], "Zweitplanet");
    setupMission(w, 15);
    EXPECT_EQ(name(9), first);
}

// ---- the story ----

struct Page {
    // title, line1, line2 and button are rows 5, 9, 11 and 16. The two colours are taken inside
    // the first line and on the button.
    std::string title, line1, line2, button;
    int line1Colour, buttonColour;
};

// Story adds recording of one Page for each key the story waits for, so each page is one entry.
class Story : public Missions {
protected:
    std::vector<Page> pages;
    std::vector<std::string> rows9, rows11;
    void recordPages() {
        keys.onKeyAwaited([this](const ScreenModel&, std::size_t) {
            // The colour sample at column 40 lies inside any centred first line, and column 36
            // lies inside the button word, which starts at column 36.
            pages.push_back({row(5), row(9), row(11), row(16), colourAt(w, 40, 9), colourAt(w, 36, 16)});
        });
    }
    // A line as it stands centred on its row: from column 40 - length / 2.
    static std::string centred(const std::string& text) {
        // An empty line leaves its row blank, and row() returns that as an empty string rather
        // than a run of spaces.
        if (text.empty()) return "";
        // row() is a zero-based string of one-based columns, so text starting at column 40 -
        // length / 2 has one space fewer in front. For "Hallo Junger Student Ida" (24 characters)
        // that is 40 - 12 - 1 = 27 spaces and column 28.
        return std::string(40 - characters(text) / 2 - 1, ' ') + text;
    }
};

TEST_F(Story, MissionOneIsToldTwoLinesAPageInFourPages) {
    prepare("Ida", "Ida");
    setupMission(w, 1);
    recordPages();
    // Four keys, one for each page: eight lines at two per page.
    type("abcd");
    tellStory(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    const char* lines[8] = {"Hallo Junger Student Ida",
                            "Willkommen auf der Cambridge Universität.",
                            "Es gibt ein kleines Ausscheidungsverfahren,",
                            "damit wir wissen wie gut du bist.",
                            "1 Gegner, jeder von euch bekommt einen Planeten.",
                            "Doch nur der bessere von euch wird aufgenommen.",
                            "Besiege deinen Gegner, in dem du ihn einfach Kolonialisierst.",
                            "Viel Glück!"};
    ASSERT_EQ(pages.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(pages[k].title, "         Mission 1: Cambridge");
        EXPECT_EQ(pages[k].line1, centred(lines[2 * k]));
        EXPECT_EQ(pages[k].line2, centred(lines[2 * k + 1]));
        // "beginnen" on the last page; "weiter" before it, its longer
        // successor leaving no trace of it
        EXPECT_EQ(pages[k].button, std::string(35, ' ') + (k < 3 ? "weiter" : "beginnen"));
        // The first line's colour comes from scheme slot 4 and the button's from slot 2.
        EXPECT_EQ(pages[k].line1Colour, w.session.colourScheme[4]);
        EXPECT_EQ(pages[k].buttonColour, w.session.colourScheme[2]);
    }
    // After the story, the mission header stays on row 5 with the title colour from slot 1.
    EXPECT_EQ(shown(5, 1, "- Korvalis 4 - Missionen"), "- Korvalis 4 - Missionen");
    EXPECT_EQ(colourAt(w, 10, 5), w.session.colourScheme[1]);
}

TEST_F(Story, ThePlayersNameEndsTheLineThatAsksForIt) {
    prepare("Vorher", "Ida");
    setupMission(w, 6);
    recordPages();
    type("abcd");
    tellStory(w);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].title, "         Mission 6: UTO Part 2");
    EXPECT_EQ(pages[0].line1, centred("Gut gemacht Rek Ida"));
}

// Six keys for six pages. Only the last page's button is "beginnen".
TEST_F(Story, MissionEightTellsTwelveLinesInSixPages) {
    prepare();
    setupMission(w, 8);
    recordPages();
    type("abcdef");
    tellStory(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    ASSERT_EQ(pages.size(), 6u);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(pages[k].button, std::string(35, ' ') + "weiter");
    EXPECT_EQ(pages[0].line1, centred("Doch wie es zu erwarten war,"));
    EXPECT_EQ(pages[5].line1, centred("Ihr müsst euch die anderen Planeten zurückhohlen."));
    // The empty twelfth line must also erase what the previous page left on row 11, so a page
    // redraws both rows.
    EXPECT_EQ(pages[5].line2, "") << "the twelfth line is empty, and the eleventh of the page before is gone";
    EXPECT_EQ(pages[5].button, std::string(35, ' ') + "beginnen");
}

TEST_F(Story, EachStoryHasHalfAsManyPagesAsLines) {
    // Lines per mission, 1 to 16.
    const int lines[16] = {8, 4, 6, 10, 10, 8, 14, 12, 20, 16, 4, 8, 8, 4, 8, 6};
    for (int n = 1; n <= 16; ++n) {
        SCOPED_TRACE(n);
        prepare();
        setupMission(w, n);
        pages.clear();
        recordPages();
        type(std::string(lines[n - 1] / 2, 'x'));
        tellStory(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        ASSERT_EQ(static_cast<int>(pages.size()), lines[n - 1] / 2);
        EXPECT_EQ(pages.back().button, std::string(35, ' ') + "beginnen");
    }
}

// A headless backend that keeps what the screen showed at every pause.
class PausingKeys : public HeadlessBackend {
public:
    // Each pause stores its length, how many keys had been read when it happened, and row 9 as it
    // stood then.
    struct Wait {
        int ms;
        std::size_t keysBefore;
        std::string row9;
    };
    std::vector<Wait> waits;
    // Every pause shows the screen first.
    void present(const ScreenModel& model) override {
        // The model's row index 8 is screen row 9, where a story page's first line is typed.
        // Copying it at each present() keeps the latest state for the next sleepMs.
        std::copy(std::begin(model.cells[8]), std::end(model.cells[8]), row9_.begin());
    }
    // The pause is logged with the number of keys read so far, so a pause can be assigned to the
    // page it happened on.
    void sleepMs(int ms) override {
        std::string row(ScreenWidth, ' ');
        for (int x = 0; x < ScreenWidth; ++x) row[x] = static_cast<char>(row9_[x].ch);
        waits.push_back({ms, keysRead(), test::trimRight(toUtf8(row))});
    }

private:
    // Until the first present(), the row holds value-initialised cells.
    std::array<Cell, ScreenWidth> row9_{};
};

TEST_F(Story, TheStoryIsTypedACharacterAtATime) {
    prepare("Ida", "Ida");
    setupMission(w, 1);
    PausingKeys timed;
    timed.addKeys("a");
    setBackend(w, &timed);
    // The pause unit is 3 ms, so each character waits 20 units, that is 60 ms.
    setPauseUnitMs(w, 3);
    // One key only: the story stops at the second page's key.
    EXPECT_THROW(tellStory(w), ScriptExhausted);
    // The default backend is restored because timed is local and would dangle after the test.
    setBackend(w, &keys);
    const std::string first = "Hallo Junger Student Ida";  // 24 characters, from column 28
    const int second = 41;                                 // "Willkommen auf der Cambridge Universität."
    int onFirstPage = 0;
    for (const auto& w : timed.waits)
        if (w.keysBefore == 0) ++onFirstPage;
    // The first page types 24 + 41 = 65 characters, each followed by one pause, before any key is
    // read.
    EXPECT_EQ(onFirstPage, 24 + second);
    for (const auto& w : timed.waits) EXPECT_EQ(w.ms, 20 * 3) << "twenty pause units a character";
    // The first 24 pauses show the first line growing one character at a time from column 28, that
    // is 27 spaces and then a prefix of 1 to 24 characters.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(timed.waits[i].row9, test::trimRight(std::string(27, ' ') + first.substr(0, i + 1)));
}

// Mission 9 has 20 lines in 10 pages, so ten keys finish it. With a pause unit of 0 no sleepMs
// call happens at all.
TEST_F(Story, WithoutAPauseUnitTheStoryTakesNoTime) {
    prepare();
    setupMission(w, 9);
    PausingKeys timed;
    timed.addKeys(std::string(10, 'x'));
    setBackend(w, &timed);
    setPauseUnitMs(w, 0);
    tellStory(w);
    setBackend(w, &keys);
    EXPECT_TRUE(timed.waits.empty());
    EXPECT_EQ(timed.keysLeft(), 0u);
}

// ---- the result screens ----

struct WonCase {
    int mission;
    const char* line1;
    const char* line2;
    const char* code;
    const char* cheat;
};

TEST_F(Missions, AWonMissionShowsItsLinesTheNextCodeAndACheat) {
    const WonCase cases[] = {
        {1, "Gratuliere, du bist in der Uni aufgenommen!", "", "Code für Mission 2: ZB4172",
         "Cheat: Spieler Name: Runde Backe ....... keine Rohstoffe"},
        {7, "Das ging ja gerade noch mal gut.", "Du bekommst einen Orden, und den Titel \"General\".",
         "Code für Mission 8: NW6632", "Cheat: Spieler Name: Vernichter ........ alles was mit Krieg zu tun hat"},
        {15, "Gratuliere, diese Galaxy ist", "uns Untertan.", "Code für Mission 16: CZ7735",
         "Cheat: Planet Name:  Hinterödlandhain .. alle Mienen auf 100"},
    };
    for (const WonCase& c : cases) {
        SCOPED_TRACE(c.mission);
        resetDefaults(w);
        w.game.missionNumber = c.mission;
        // missionResult 1 is taken here as a won mission, 0 as a lost one and 2 as one left
        // unfinished, following the tests below.
        w.session.missionResult = 1;
        std::vector<std::vector<std::string>> screens;
        std::vector<int> colours;
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            // The result screen has five lines: headline on row 6, two text lines on rows 9 and
            // 11, the next code on row 15 and the cheat on row 17.
            screens.push_back({row(6), row(9), row(11), row(15), row(17)});
            colours = {colourAt(w, 15, 6), colourAt(w, 10, 9), colourAt(w, 25, 15), colourAt(w, 5, 17)};
        });
        type("x");
        showMissionResult(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        ASSERT_EQ(screens.size(), 1u);
        const std::string won = "Gratuliere, Mission " + std::to_string(c.mission) + " erfolgreich abgeschlossen!";
        EXPECT_EQ(screens[0][0], std::string(14, ' ') + won);
        EXPECT_EQ(screens[0][1], std::string(9, ' ') + c.line1);
        // An empty second line leaves row 11 blank instead of indented spaces.
        EXPECT_EQ(screens[0][2], *c.line2 ? std::string(9, ' ') + c.line2 : "");
        EXPECT_EQ(screens[0][3], std::string(24, ' ') + c.code);
        EXPECT_EQ(screens[0][4], std::string(4, ' ') + c.cheat);
        const int* slot = w.session.colourScheme;
        // The expected colours are scheme slots 1, 4, 6 and 5, for headline, text, code and cheat
        // in that order.
        EXPECT_EQ(colours, (std::vector<int>{slot[1], slot[4], slot[6], slot[5]}));
    }
}

// A lost mission shows a single line on row 10 in slot 2, and the won screen's rows stay empty.
TEST_F(Missions, ALostMissionShowsOnlyItsVerdict) {
    for (int n : {3, 16}) {
        SCOPED_TRACE(n);
        resetDefaults(w);
        w.game.missionNumber = n;
        w.session.missionResult = 0;
        std::vector<std::string> screens;
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) { screens.push_back(screenAsUtf8(w)); });
        type("x");
        showMissionResult(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        ASSERT_EQ(screens.size(), 1u);
        EXPECT_EQ(row(10), std::string(9, ' ') + "Gratuliere, Mission " + std::to_string(n) + " voll verhaut!");
        EXPECT_EQ(colourAt(w, 10, 10), w.session.colourScheme[2]);
        for (int y : {6, 9, 11, 15, 17}) EXPECT_EQ(row(y), "") << "row " << y << screen();
    }
}

// With result 2 nothing is drawn and no key is awaited, so the earlier text on row 10 remains.
TEST_F(Missions, AMissionLeftUnfinishedShowsNothing) {
    resetDefaults(w);
    w.game.missionNumber = 5;
    w.session.missionResult = 2;
    writeAt(w, 1, 10, "vorher");
    int waits = 0;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) { ++waits; });
    showMissionResult(w);
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(row(10), "vorher");
}

// Two keys for two screens: the success screen, with rows 11 and 15 blank because mission 16 opens
// no next mission, then the closing screen with the same text line and cheat.
TEST_F(Missions, WinningTheLastMissionEndsTheStory) {
    resetDefaults(w);
    w.game.missionNumber = 16;
    w.session.missionResult = 1;
    std::vector<std::vector<std::string>> screens;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        screens.push_back({row(6), row(9), row(11), row(15), row(17)});
    });
    type("xy");
    showMissionResult(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    ASSERT_EQ(screens.size(), 2u);
    const std::string cheat = "    Cheat: Spieler Name: BFalk ............. alle Gebäude fertig bzw auf 100";
    // The success screen without a code: there is no mission to open.
    EXPECT_EQ(screens[0], (std::vector<std::string>{"              Gratuliere, Mission 16 erfolgreich abgeschlossen!",
                                                    "         Das Universum ist dir Untertan!", "", "", cheat}));
    EXPECT_EQ(screens[1], (std::vector<std::string>{"              Gratuliere, du hast Korvalis durchgepielt!",
                                                    "         Das Universum ist dir Untertan!", "", "", cheat}));
    EXPECT_EQ(colourAt(w, 15, 6), w.session.colourScheme[1]);
}

// Numbers outside 1 to 16 still appear in the headline, but every other line stays empty, so no
// mission's texts are looked up.
TEST_F(Missions, AResultOfADamagedSaveShowsNoForeignTexts) {
    for (int n : {0, 17, -3, 40}) {
        SCOPED_TRACE(n);
        resetDefaults(w);
        w.game.missionNumber = n;
        w.session.missionResult = 1;
        type("x");
        showMissionResult(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        EXPECT_EQ(row(6),
                  std::string(14, ' ') + "Gratuliere, Mission " + std::to_string(n) + " erfolgreich abgeschlossen!");
        for (int y : {9, 11, 15, 17}) EXPECT_EQ(row(y), "");
    }
}

// ---- the mission screen ----

TEST_F(Missions, TheNameIsAskedOnceAndTooLongANameAgainWithoutAMessage) {
    std::vector<std::string> prompts;
    std::vector<int> promptColours;
    // The prompt check runs at every key wait, and each keystroke of the name is a separate wait.
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
        if (shown(10, 5, "Wie ist dein Name: ") == "Wie ist dein Name: ") {
            prompts.push_back(row(5));
            promptColours.push_back(colourAt(w, 10, 5));
        }
        seen.push_back(screenAsUtf8(w));
    });
    // 20 characters are one too many; 19 are taken. Then a wrong code, and
    // "0" to leave.
    type("Abcdefghijklmnopqrst<Enter>Abcdefghijklmnopqrs<Enter>XYZ<Enter>x0<Enter>");
    playMissions(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(toUtf8(w.game.missionBaseName), "Abcdefghijklmnopqrs");
    EXPECT_EQ(name(0), "Abcdefghijklmnopqrs");
    EXPECT_EQ(count("FALSCH!!"), 1) << "only the wrong code is refused";
    EXPECT_EQ(count("Zeichen"), 0);
    // the prompt waited for the 20 + 1 keys of the first answer and the 19 + 1
    // of the second, and never again after the wrong code
    EXPECT_EQ(prompts.size(), 41u);
    EXPECT_EQ(prompts.front(), "         Wie ist dein Name:");
    // Entry 21 is the first wait of the second answer. It shows the prompt alone on its row, with
    // the refused text cleared.
    EXPECT_EQ(prompts[21], "         Wie ist dein Name:") << "asked again on a cleared line";
    EXPECT_EQ(promptColours.front(), w.session.colourScheme[3]);
}

TEST_F(Missions, TheCodeScreenOffersMissionOneAndLeavesWithZero) {
    std::vector<std::string> codeScreen;
    std::vector<int> colours;
    keys.onKeyAwaited([&](const ScreenModel&, std::size_t n) {
        // Keys 0 to 3 are "I", "d", "a" and Enter, so wait number 4 is the first one at the code
        // prompt.
        if (n != 4) return;  // the first key at the code prompt
        for (int y = 1; y <= 25; ++y) codeScreen.push_back(row(y));
        // The cursor is expected at column 36 of row 23, right after "Code: ", which takes columns
        // 30 to 35.
        colours = {colourAt(w, 50, 4),  colourAt(w, 5, 5), colourAt(w, 10, 7),
                   colourAt(w, 30, 23), cursorColumn(w),   cursorRow(w)};
    });
    type("Ida<Enter>0<Enter>");
    playMissions(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    ASSERT_EQ(codeScreen.size(), 25u);
    const std::string header = "    - Korvalis 4 - Missionen";
    EXPECT_EQ(codeScreen[0].substr(0, header.size()), header);
    EXPECT_EQ(codeScreen[3], std::string(49, ' ') + "0 = Esc");
    EXPECT_EQ(codeScreen[4], "    Missionen:" + std::string(35, ' ') + "1 = Anfangsmission");
    const std::vector<std::string> intro = {
        "Du schlüpfst in die Rolle eines Korvaliers,",
        "und beginnst an einer Schule.",
        "",
        "Du spielst das leben einer Fantasy Figur nach.",
        "Natürlich mit einer fesselnden Handlung.",
        "",
        "Nach jeder erfolgreichen Mission",
        "erhältst du den Code für die nächste Mission,",
        "und einen Cheat (bzw. eine Anfangshilfe).",
        "Auch wenn die Missionen immer etwas ähnlich sind,",
        "lernt man dadurch das Spiel etwas näher kennen, ...",
    };
    for (int k = 0; k < static_cast<int>(intro.size()); ++k)
        EXPECT_EQ(codeScreen[6 + k], intro[k].empty() ? "" : "         " + intro[k]);
    EXPECT_EQ(codeScreen[22], std::string(29, ' ') + "Code:");
    const int* slot = w.session.colourScheme;
    EXPECT_EQ(colours, (std::vector<int>{slot[6], slot[3], slot[1], slot[4], 36, 23}));
}

TEST_F(Missions, AWrongCodeIsRefusedAndAskedAgain) {
    for (const char* wrong : {"XYZ", "", "ZB41720", "abcdefgh"}) {
        SCOPED_TRACE(std::string("\"") + wrong + "\"");
        // Each wrong code is tried from fresh defaults, so the missionNumber check below is not
        // affected by an earlier iteration.
        resetDefaults(w);  // as the main menu does before every visit
        seen.clear();
        std::vector<std::string> message;
        keys.onKeyAwaited([&](const ScreenModel&, std::size_t) {
            seen.push_back(screenAsUtf8(w));
            if (row(9).find("FALSCH!!") != std::string::npos) message = {row(9), row(12)};
        });
        // "x" is the key for the wrong-code message; the prompt then returns and "0" leaves.
        type(std::string("Ida<Enter>") + wrong + "<Enter>x0<Enter>");
        playMissions(w);
        EXPECT_EQ(keys.keysLeft(), 0u);
        ASSERT_EQ(message.size(), 2u);
        EXPECT_EQ(message[0], std::string(35, ' ') + "FALSCH!!");
        EXPECT_EQ(message[1], std::string(33, ' ') + "> Code Falsch! <");
        EXPECT_EQ(count("Mission 1:"), 0) << "no mission was set up";
        EXPECT_EQ(w.game.missionNumber, 0);
    }
}

TEST_F(Missions, ASmallLetterCodeStartsMissionTwo) {
    std::vector<int> years;
    // The checks run at the player's first orders menu, after mission 2 has been set up and its
    // story told.
    atOrders = [&] {
        years.push_back(w.game.year);
        EXPECT_EQ(name(1), "egal");
        EXPECT_EQ(planet(1), "auch egal");
        EXPECT_EQ(planet(0), "Jupiter");
    };
    answerScreens("<Esc>");
    type("Ida<Enter>zb4172<Enter>");
    playMissions(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(count("Mission 2: Semester 1"), 2) << "two pages of story";
    // Exactly one orders menu is reached, in 2202. Esc there and the confirmed ending stop the
    // game before a second turn.
    EXPECT_EQ(years, std::vector<int>{2202});
    EXPECT_EQ(count("Gratuliere"), 0) << "a mission left through \"Ende\" shows no result";
}

TEST_F(Missions, EveryMissionStartsFromTheDefaults) {
    struct Turn {
        int mission, humans, computers, eventChance, aggressiveness, controlOf2;
    };
    std::vector<Turn> turns;
    atOrders = [&] {
        turns.push_back({w.game.missionNumber, w.game.humanCount, w.game.cpuCount, w.game.eventChance,
                         w.game.aggressiveness, w.game.control[2]});
    };
    answerScreens("<Esc>");
    // Mission 3 (events at 10 %), mission 4 (aggressiveness 50 %, three
    // participants), then mission 2, all in one visit: nothing of one mission
    // is left in the next.
    codesToGive = {"TG5586", "zb4172"};
    type("Ida<Enter>MR7310<Enter>");
    playMissions(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_EQ(turns[0].mission, 3);
    EXPECT_EQ(turns[0].eventChance, 10);
    EXPECT_EQ(turns[1].mission, 4);
    EXPECT_EQ(turns[1].eventChance, 0);
    EXPECT_EQ(turns[1].aggressiveness, 2);
    EXPECT_EQ(turns[1].controlOf2, Computer);
    EXPECT_EQ(turns[2].mission, 2);
    EXPECT_EQ(turns[2].computers, 1);
    EXPECT_EQ(turns[2].aggressiveness, 10);
    EXPECT_EQ(turns[2].controlOf2, Absent);
    // 4 comes from the waits for "I", "d", "a" and Enter of the single name entry; later missions
    // do not ask again.
    EXPECT_EQ(count("Wie ist dein Name:"), 4) << "one name for the whole visit";
}

TEST_F(Missions, MissionOneFromTheMainMenu) {
    SeedVariable seed("11");
    struct InGame {
        int year, player, mission;
        std::string name0, planet0, name1, planet1, alliance1, status;
        int alliance0;
    };
    std::vector<InGame> turns;
    atOrders = [&] {
        // The alliance index is range-checked before its name is read, so a participant with no
        // alliance records an empty string.
        const int a1 = w.game.alliance[1];
        turns.push_back({w.game.year, w.game.currentPlayer, w.game.missionNumber, name(0), planet(0), name(1),
                         planet(1), a1 >= 0 && a1 < MaxAlliances ? allianceName(a1) : "", at(55, 5, 10),
                         w.game.alliance[0]});
    };
    answerScreens("<Esc>");
    // Banner, "Missionen", the name, the code.
    type("x<Down><Down><Enter>Ida<Enter>1<Enter>");
    mainMenu(w);
    EXPECT_EQ(keys.keysLeft(), 0u);

    // The four pages of the story, "weiter" three times and then "beginnen".
    std::vector<std::string> buttons;
    for (const auto& s : seen)
        if (s.find("Mission 1: Cambridge") != std::string::npos) {
            // Everything after the story title is searched for the button word, so other text on
            // the screen cannot supply "beginnen".
            const std::string button = s.substr(s.find("Mission 1: Cambridge"));
            buttons.push_back(button.find("beginnen") != std::string::npos ? "beginnen" : "weiter");
        }
    EXPECT_EQ(buttons, (std::vector<std::string>{"weiter", "weiter", "weiter", "beginnen"}));

    ASSERT_EQ(turns.size(), 1u) << "the game was ended in the player's first turn";
    const InGame& t = turns[0];
    // Setup leaves mission 1 in 2199, yet the first orders menu is in 2200, so play begins with
    // the year after setup.
    EXPECT_EQ(t.year, 2200);
    EXPECT_EQ(t.player, 0);
    EXPECT_EQ(t.mission, 1);
    EXPECT_EQ(t.name0, "Ida");
    EXPECT_EQ(t.planet0, "Jupiter");
    EXPECT_EQ(t.name1, "Koal");
    EXPECT_EQ(t.planet1, "Venus");
    EXPECT_EQ(t.alliance1, "Anwerter 2");
    EXPECT_EQ(t.alliance0, 0);
    EXPECT_EQ(t.status, "Mission: 1");

    // Ending the game led back to the code screen, "0" to the main menu.
    EXPECT_EQ(count("Wie ist dein Name:"), 4) << "asked once: the prompt waited for 'I', 'd', 'a' and Enter";
    EXPECT_EQ(count("Gratuliere"), 0);
    EXPECT_EQ(count("Das war Korvalis 4"), 1) << "the farewell after the main menu";
}

// A mission saved in its second year and loaded again from the main menu.
class ResumedMission : public Missions {
protected:
    // A mission 16 set-up is changed afterwards so it looks like a save taken mid-game and marked
    // Loaded. playMissions must then skip the name prompt and the story.
    void SetUp() override {
        Missions::SetUp();
        prepare("Vorher", "Ida");
        setupMission(w, 16);
        // As it was saved: its second year, during the computer's turn, with
        // the computer already won over.
        w.game.year = 2307;
        w.game.currentPlayer = 1;
        // With the only computer already in the player's alliance, ending the year gives mission
        // 16 to the player.
        w.game.alliance[1] = 0;
        w.game.resumeState = Loaded;
    }
};

TEST_F(ResumedMission, GoesStraightIntoTheGameAndShowsItsOwnSuccess) {
    std::vector<std::pair<int, int>> turns;
    atOrders = [&] { turns.emplace_back(w.game.year, w.game.currentPlayer); };
    // Two Downs and Enter choose "Jahr beenden" at the player's orders menu.
    answerScreens("<Down><Down><Enter>");  // "Jahr beenden"
    playMissions(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(count("Wie ist dein Name"), 0);
    EXPECT_EQ(count("Mission 16: Endmission"), 0) << "no story";
    // Entered as a newly set-up mission: the next year, from participant 0.
    EXPECT_EQ(turns, (std::vector<std::pair<int, int>>{{2308, 0}}));
    EXPECT_EQ(count("Gratuliere, Mission 16 erfolgreich abgeschlossen!"), 1);
    // 2 because the line appears on both the success screen and the closing screen.
    EXPECT_EQ(count("Das Universum ist dir Untertan!"), 2);
    EXPECT_EQ(count("Gratuliere, du hast Korvalis durchgepielt!"), 1);
    // Then the code screen of an ordinary visit, and "0".
    EXPECT_EQ(at(30, 23, 5), "Code:");
}

TEST_F(ResumedMission, LostWhenThePlayerNoLongerRulesItsPlanet) {
    // Once the player's row is computer-controlled, the mission counts as lost and no human orders
    // menu is ever shown.
    w.game.control[0] = Computer;
    answerScreens("<Enter>");
    playMissions(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(ordersMenus, 0);
    EXPECT_EQ(count("Gratuliere, Mission 16 voll verhaut!"), 1);
    EXPECT_EQ(count("erfolgreich abgeschlossen"), 0);
    EXPECT_EQ(count("Cheat:"), 0);
}

}  // namespace
}  // namespace korvalis
