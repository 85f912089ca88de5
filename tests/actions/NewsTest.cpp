// What each event of a game tells the humans it befell: the attack on a
// planet and what the winner made of it, an alliance's steps, a random
// event, the victory; and that a spy, a computer's planet or the human's own
// doing tells nobody anything.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actions/Combat.h"
#include "actions/NewsRules.h"
#include "actions/Orders.h"
#include "actions/Spying.h"
#include "flow/GameCycle.h"
#include "state/Changes.h"
#include "state/CostTable.h"
#include "state/GameLog.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "support/Headless.h"
#include "turn/RandomEvents.h"

namespace korvalis {
namespace {

// Anna and Bruno take turns at one keyboard; Cleo is a computer, and so is
// the planet Mond, which belongs to Bruno's empire.
class NewsTold : public test::HeadlessTest {
protected:
    // Each index names a participant and also the planet it starts on, so planetName[p] is
    // participant p's planet. Mond starts as participant 3 but is made a computer-run planet of
    // Bruno's below.
    static constexpr int Anna = 0, Bruno = 1, Cleo = 2, Mond = 3;

    void SetUp() override {
        HeadlessTest::SetUp();
        seatParticipants(2, 2, Anna);
        GameState& g = w.game;
        g.year = 2230;
        // The year set above, 2230, lies past this lock year.
        g.attackLockYear = 2200;
        // Mond carries Bruno's player name because it belongs to his empire.
        const char* names[] = {"Anna", "Bruno", "Cleo", "Bruno"};
        const char* planets[] = {"Erde", "Mars", "Venus", "Mond"};
        for (int p = 0; p < 4; ++p) {
            copyText(g.playerName[p], names[p]);
            copyText(g.planetName[p], planets[p]);
            // At first every planet rules itself; Mond is given to Bruno after the loop.
            g.ruler[p] = p;
            g.alliance[p] = NoAlliance;
            g.planetCount[p] = 1;
            g.buildingLevel[p][MainHouse] = 3;
            // Every stock differs by participant and by resource. For example, participant 2's
            // resource 3 holds 902003, so a value read from the wrong row or column shows in a
            // failure.
            for (int r = 0; r < ResourceCount; ++r) g.resources[p][r] = 900000 + 1000 * p + r;
        }
        g.ruler[Mond] = Bruno;
        g.control[Mond] = Computer;
        // Bruno's two planets are Mars and Mond.
        g.planetCount[Bruno] = 2;
        // Announces the direct edits above before any action runs; the tests call it again after
        // each further edit of the record.
        recordChanged(w);
    }

    // Index 0 of newest is the latest entry, so the vector lists p's news newest first.
    std::vector<NewsEntry> newsOf(int p) {
        std::vector<NewsEntry> out;
        for (int k = 0; k < w.log.news.count(p); ++k) out.push_back(w.log.news.newest(p, k));
        return out;
    }
    // Keys that pick participant q in the attack or spy list.
    static std::string pick(int q) {
        std::string s;
        // Moves down q times, then confirms; pick(2) gives "<Down><Down><Enter>".
        for (int i = 0; i < q; ++i) s += "<Down>";
        return s + "<Enter>";
    }
};

// Totals the ships of every unit kind in one participant's row.
int32_t ships(const int32_t (&count)[UnitKindCount]) {
    int32_t n = 0;
    for (int32_t c : count) n += c;
    return n;
}

// ---- who is told ------------------------------------------------------------

TEST_F(NewsTold, TheOwnerOfAPlanetIsToldUnlessItIsNoHumanOrDidItItself) {
    struct Case {
        const char* name;
        std::function<void(GameState&)> change;
        // An actor of -1 stands for nobody's doing, and a told value of -1 means no participant is
        // told.
        int planet, actor, told;
    };
    const Case cases[] = {
        {"a human's planet", [](GameState&) {}, Bruno, Anna, Bruno},
        {"a planet of a human's empire that a computer runs", [](GameState&) {}, Mond, Cleo, Bruno},
        {"nobody's doing", [](GameState&) {}, Mond, -1, Bruno},
        {"a computer's planet", [](GameState&) {}, Cleo, Anna, -1},
        {"the actor's own planet", [](GameState&) {}, Bruno, Bruno, -1},
        {"a computer-run planet of a human's empire acting by itself", [](GameState&) {}, Mond, Mond, Bruno},
        {"a human-controlled colony acts for its human", [](GameState& g) { g.control[Mond] = Human; }, Bruno, Mond,
         -1},
        {"a human whose home planet was taken is no human any more", [](GameState& g) { g.control[Bruno] = Computer; },
         Mond, Cleo, -1},
        {"a ruler outside the game", [](GameState& g) { g.ruler[Mond] = 7; }, Mond, Cleo, -1},
        {"a planet outside the table", [](GameState&) {}, MaxParticipants, Cleo, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes a copy, so its change neither reaches w.game nor the cases after it.
        GameState g = w.game;
        c.change(g);
        EXPECT_EQ(newsRecipient(g, c.planet, c.actor), c.told);
    }
}

// ---- attacks ----------------------------------------------------------------

// Anna attacks; what the owner of the planet she attacks hears of it.
struct AttackCase {
    const char* name;
    // The planet Anna attacks; its owner is the one expected to be told.
    int target;
    // Sets both sides' fleets and levels for the battle.
    std::function<void(GameState&)> fleets;
    const char* followUpKeys;  // after the battle
    NewsKind kind;
    NewsFollowUp followUp;
    const char* planetName;  // as it was at the attack
};

TEST_F(NewsTold, AnAttackIsOneEntryForTheOwnerWithTheBattleAndItsFollowUp) {
    // One developed DeathStar and four shuttles, the fleet these cases use to win.
    const auto strongAnna = [](GameState& g) {
        g.unitCount[Anna][DeathStar] = 1;
        g.unitDevLevel[Anna][DeathStar] = 1;
        g.unitCount[Anna][SmallShuttle] = 4;
    };
    const AttackCase cases[] = {
        {"won and plundered", Bruno,
         [&](GameState& g) {
             strongAnna(g);
             g.unitCount[Bruno][SmallShuttle] = 5;
             g.unitCount[Bruno][Rocket] = 3;
         },
         "<Enter><Enter>", NewsKind::AttackLost, NewsFollowUp::Plundered, "Mars"},
        {"repelled", Bruno,
         [](GameState& g) {
             g.unitCount[Anna][SmallShuttle] = 2;
             g.unitCount[Bruno][DeathStar] = 1;
             g.unitDevLevel[Bruno][DeathStar] = 1;
             g.unitCount[Bruno][Rocket] = 6;
         },
         "<Enter>", NewsKind::AttackRepelled, NewsFollowUp::None, "Mars"},
        {"a colony taken", Mond,
         [&](GameState& g) {
             strongAnna(g);
             g.buildingLevel[Anna][ColonyStation] = 20;  // the roll always succeeds
             g.unitCount[Mond][SmallShuttle] = 2;
         },
         "<Down><Enter><Enter>Neuland<Enter>10<Enter>", NewsKind::PlanetTaken, NewsFollowUp::Colonized, "Mond"},
        {"a colonization that fails", Mond,
         [&](GameState& g) {
             strongAnna(g);
             g.buildingLevel[Anna][ColonyStation] = 20;
             g.resources[Anna][Titan] = 49999;  // too poor
         },
         "<Down><Enter>x<Enter>", NewsKind::AttackLost, NewsFollowUp::ColonyFailed, "Mond"},
        {"exterminated", Bruno, strongAnna, "<Down><Down><Enter><Enter>", NewsKind::Exterminated,
         NewsFollowUp::Exterminated, "Mars"},
        {"spared", Bruno, strongAnna, "<Down><Down><Down><Enter>", NewsKind::AttackLost, NewsFollowUp::Spared, "Mars"},
    };
    // Every case restarts from this record so that no earlier battle's losses or plunder carry
    // over.
    const GameState start = w.game;
    for (const AttackCase& c : cases) {
        SCOPED_TRACE(c.name);
        w.game = start;
        // With the log emptied, Bruno's count holds only this attack's entries.
        w.log.clear();
        c.fleets(w.game);
        recordChanged(w);
        // Taken after the fleets are set, so the differences below come from the battle and its
        // follow-up alone.
        const GameState before = w.game;
        // The target is picked, followed by Enter and "x", then the keys the case gives for what
        // comes after the battle.
        type(pick(c.target) + "<Enter>x" + c.followUpKeys);
        attackPlanet(w);
        // Every typed key was consumed, so the menus asked exactly what the case expected.
        EXPECT_EQ(keys.keysLeft(), 0u);

        EXPECT_EQ(w.log.news.count(Anna), 0) << "the attacker is told nothing";
        const std::vector<NewsEntry> told = newsOf(Bruno);
        ASSERT_EQ(told.size(), 1u);
        const NewsEntry& e = told[0];
        EXPECT_EQ(e.year, 2230);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.detail, static_cast<uint8_t>(c.followUp));
        EXPECT_EQ(e.other, Anna);
        EXPECT_STREQ(e.otherName, "Anna");
        EXPECT_EQ(e.planet, c.target);
        EXPECT_STREQ(e.planetName, c.planetName);
        // The ships the record lost on either side.
        EXPECT_EQ(e.value[4], ships(before.unitCount[c.target]) - ships(w.game.unitCount[c.target]));
        EXPECT_EQ(e.value[5], ships(before.unitCount[Anna]) - ships(w.game.unitCount[Anna]));
        // What a plunder took is what Anna gained; nothing else fills these.
        for (int r = Stone; r <= Titan; ++r) {
            // value[0] onward line up with Stone onward, one slot per material from Stone to
            // Titan.
            const int32_t gained = w.game.resources[Anna][r] - before.resources[Anna][r];
            EXPECT_EQ(e.value[r - Stone], c.followUp == NewsFollowUp::Plundered ? gained : 0) << r;
        }
    }
}

TEST_F(NewsTold, TheEntriesKeepTheNamesAsTheyWereWhenTheColonyTakesNewOnes) {
    w.game.unitCount[Anna][DeathStar] = 1;
    w.game.buildingLevel[Anna][ColonyStation] = 20;
    recordChanged(w);
    // Picks Mond, wins, then chooses the second follow-up, which takes Mond as a colony named
    // Neuland.
    type(pick(Mond) + "<Enter>x<Down><Enter><Enter>Neuland<Enter>10<Enter>");
    attackPlanet(w);
    ASSERT_EQ(w.log.news.count(Bruno), 1);
    EXPECT_STREQ(w.game.planetName[Mond], "Neuland");
    EXPECT_EQ(w.game.ruler[Mond], Anna);
    // The entry keeps the planet name from the moment of the attack, although the record now says
    // Neuland.
    EXPECT_STREQ(w.log.news.newest(Bruno, 0).planetName, "Mond");

    // Mond is Anna's now: a battle for it tells Bruno nothing more.
    const int32_t none[UnitKindCount] = {}, one[UnitKindCount] = {1};
    // Cleo's battle for Mond now concerns Anna, Mond's new ruler, and not Bruno.
    noteBattle(w, Cleo, Mond, false, one, none, one, one);
    EXPECT_EQ(w.log.news.count(Bruno), 1);
    ASSERT_EQ(w.log.news.count(Anna), 1) << "the new owner is told";
    EXPECT_STREQ(w.log.news.newest(Anna, 0).planetName, "Neuland");
}

TEST_F(NewsTold, AFollowUpCompletesItsOwnBattleEvenWhenAnAllianceNoteCameBetween) {
    // Only the first unit kind of "three" holds ships: three of them.
    const int32_t none[UnitKindCount] = {}, three[UnitKindCount] = {3};
    // Leaves Bruno's planet as a lost attack by Anna would, with its follow-up open.
    openFollowUp(w, Bruno);
    w.game.attackedThisTurn[Bruno] = 1;
    w.game.lastAttacker[Bruno] = Anna;
    w.game.attackOutcome[Bruno] = AttackedLost;
    noteBattle(w, Anna, Bruno, false, three, none, none, none);
    // Anna presses 1 in the winner's menu and joins Bruno's alliance.
    w.log.news.note(Bruno, allianceEntry(w.game, NewsKind::AllianceJoined, Anna, 0));
    // The plunder must complete the older battle entry, told[1], not the alliance note now on top.
    applyOrder(w, {OrderKind::Plunder, Anna, Bruno}, Mode::Execute);

    const std::vector<NewsEntry> told = newsOf(Bruno);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].kind, NewsKind::AllianceJoined);
    EXPECT_EQ(told[0].detail, 0);
    EXPECT_EQ(told[1].kind, NewsKind::AttackLost);
    EXPECT_EQ(told[1].detail, static_cast<uint8_t>(NewsFollowUp::Plundered));
    // The three ships come from the noteBattle call above.
    EXPECT_EQ(told[1].value[4], 3);
    // After the split, Bruno keeps as much stone as the entry says Anna took.
    EXPECT_EQ(told[1].value[0], w.game.resources[Bruno][Stone]);
    EXPECT_GT(told[1].value[0], 0);
}

TEST_F(NewsTold, AnAttackOnAComputersPlanetTellsNobody) {
    w.game.unitCount[Anna][DeathStar] = 1;
    // Cleo's planet is picked, the attack is won, and the follow-up keys lead to a plunder.
    type(pick(Cleo) + "<Enter>x<Enter><Enter>");
    attackPlanet(w);
    EXPECT_TRUE(w.log.news.empty());
    // The value set up was 900000 plus small offsets, so any plunder lifts Anna above it.
    EXPECT_GT(w.game.resources[Anna][Stone], 900000) << "the plunder was made";
}

TEST_F(NewsTold, ASpiedOnPlanetLearnsNothing) {
    // A high SpyCenter level, with the cost table recomputed below, so that the spy may go.
    w.game.buildingLevel[Anna][SpyCenter] = 30;
    recordChanged(w);
    recomputeCostTable(w);
    const GameState before = w.game;
    // The typed keys pick Bruno and then "x".
    type(pick(Bruno) + "x");
    spyOn(w);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_EQ(w.game.spiesThisTurn, before.spiesThisTurn + 1) << "the spy went";
    EXPECT_TRUE(w.log.news.empty());
}

// ---- alliances --------------------------------------------------------------

struct Told {
    // The participant expected to hold this entry.
    int participant;
    NewsKind kind;
    int other;
    int alliance;
    // Expected as the entry's text: the alliance's name.
    const char* name;
};

struct AllianceCase {
    const char* name;
    std::function<void(GameState&)> setUp;
    Order order;
    std::vector<Told> told;  // newest first for each participant
};

TEST_F(NewsTold, TheOtherHumansOfAnAllianceHearOfItsSteps) {
    // An alliance game with two alliances, 0 and 1. Slot 2's name is prepared because founding
    // takes the next slot, as the FoundAlliance case expects with alliance 2.
    w.game.gameType = Alliances;
    w.game.allianceCount = 2;
    copyText(w.game.allianceName[0], "Nordbund");
    copyText(w.game.allianceName[1], "Suedbund");
    copyText(w.game.allianceName[2], "Ostbund");  // the next to be founded
    const AllianceCase cases[] = {
        {"a computer joins",
         [](GameState& g) { g.alliance[Bruno] = g.alliance[Mond] = 0; },
         Order{OrderKind::JoinAlliance, Cleo, 0},
         {{Bruno, NewsKind::AllianceJoined, Cleo, 0, "Nordbund"}}},
        {"a computer leaves",
         [](GameState& g) { g.alliance[Bruno] = g.alliance[Cleo] = 0; },
         Order{OrderKind::LeaveAlliance, Cleo, 0},
         {{Bruno, NewsKind::AllianceLeft, Cleo, 0, "Nordbund"}}},
        {"a computer changes sides",
         [](GameState& g) {
             g.alliance[Bruno] = g.alliance[Cleo] = 0;
             g.alliance[Anna] = 1;
         },
         Order{OrderKind::JoinAlliance, Cleo, 1},
         {{Anna, NewsKind::AllianceJoined, Cleo, 1, "Suedbund"}, {Bruno, NewsKind::AllianceLeft, Cleo, 0, "Nordbund"}}},
        {"a computer goes out of every alliance",
         [](GameState& g) { g.alliance[Bruno] = g.alliance[Cleo] = 1; },
         Order{OrderKind::JoinAlliance, Cleo, NoAlliance},
         {{Bruno, NewsKind::AllianceLeft, Cleo, 1, "Suedbund"}}},
        {"a planet of Bruno's that a computer runs founds one",
         [](GameState&) {},
         Order{OrderKind::FoundAlliance, Mond, 0},
         {{Bruno, NewsKind::AllianceFounded, Mond, 2, "Ostbund"}}},
        {"founding leaves the alliance it was in",
         [](GameState& g) { g.alliance[Anna] = g.alliance[Cleo] = 1; },
         Order{OrderKind::FoundAlliance, Cleo, 0},
         {{Anna, NewsKind::AllianceLeft, Cleo, 1, "Suedbund"}}},
        {"a human joins with its whole empire: the other human hears once",
         [](GameState& g) { g.alliance[Anna] = 0; },
         Order{OrderKind::JoinAlliance, Bruno, 0},
         {{Anna, NewsKind::AllianceJoined, Bruno, 0, "Nordbund"}}},
        {"among computers", [](GameState& g) { g.alliance[Cleo] = 0; }, Order{OrderKind::LeaveAlliance, Cleo, 0}, {}},
        {"a computer joins an alliance without humans",
         [](GameState& g) { g.alliance[Anna] = 1; },
         Order{OrderKind::JoinAlliance, Cleo, 0},
         {}},
    };
    const GameState start = w.game;
    for (const AllianceCase& c : cases) {
        SCOPED_TRACE(c.name);
        w.game = start;
        w.log.clear();
        c.setUp(w.game);
        recordChanged(w);
        // The order's participant is made the one on turn, so only the alliance rules decide.
        w.game.currentPlayer = c.order.participant;
        ASSERT_TRUE(applyOrder(w, c.order, Mode::Execute).allowed());
        // Counts how many entries each participant has been matched against. Within one
        // participant, the k-th expected entry is read as the k-th newest.
        int expected[MaxParticipants] = {};
        for (const Told& t : c.told) {
            SCOPED_TRACE(t.participant);
            const int k = expected[t.participant]++;
            ASSERT_LT(k, w.log.news.count(t.participant));
            const NewsEntry& e = w.log.news.newest(t.participant, k);
            EXPECT_EQ(e.year, 2230);
            EXPECT_EQ(e.kind, t.kind);
            EXPECT_EQ(e.other, t.other);
            EXPECT_STREQ(e.otherName, w.game.playerName[t.other]);
            EXPECT_EQ(e.alliance, t.alliance);
            EXPECT_STREQ(e.text, t.name);
        }
        // Nobody, including participants with no expected entries, holds more news than the case
        // lists.
        for (int p = 0; p < 4; ++p) EXPECT_EQ(w.log.news.count(p), expected[p]) << p;
    }
}

// ---- random events and the victory ------------------------------------------

TEST_F(NewsTold, ARandomEventIsToldToTheHumanWhosePlanetItStruck) {
    w.game.eventChance = 100;  // every draw of the 30 is an event
    for (int struck : {Mond, Cleo}) {
        SCOPED_TRACE(struck);
        w.log.clear();
        w.game.currentPlayer = struck;
        // The deciding draw, and for event 11 the next one picks the kind
        // that vanished.
        Random ahead = w.random;
        // The first draw, below 30, picks the event. The second, below UnitKindCount, is the kind
        // that event 11 names.
        const int event = randomBelow(ahead, 30);
        const int kind = randomBelow(ahead, UnitKindCount);
        drawRandomEvent(w);
        // Cleo is a computer with no human behind it, so the event reaches nobody.
        if (struck == Cleo) {
            EXPECT_TRUE(w.log.news.empty());
            continue;
        }
        ASSERT_EQ(w.log.news.count(Bruno), 1);
        const NewsEntry& e = w.log.news.newest(Bruno, 0);
        EXPECT_EQ(e.kind, NewsKind::EventStruck);
        EXPECT_EQ(e.detail, event);
        EXPECT_EQ(e.planet, Mond);
        EXPECT_STREQ(e.planetName, "Mond");
        EXPECT_EQ(e.year, 2230);
        // Only the vanishing-units event records a unit kind; every other event stores -1.
        EXPECT_EQ(e.value[0], event == VanishingUnitsEvent ? kind : -1);
    }
}

TEST_F(NewsTold, EveryHumanHearsOfTheVictoryAndTheOthersOfTheDissolving) {
    w.game.gameType = Alliances;
    w.game.allianceCount = 1;
    copyText(w.game.allianceName[0], "Nordbund");
    // All four planets are in Nordbund, which leaves that one alliance as the victor.
    for (int p = 0; p < 4; ++p) w.game.alliance[p] = 0;
    // Announces the alliance edits before the victory is checked.
    alliancesChanged(w);
    w.game.currentPlayer = Anna;  // Anna answers the question
    // Anna's answer to the question leads to the alliance being dissolved rather than the game
    // ending.
    type("1<Enter>");
    int endFlag = 0;
    checkVictory(w, endFlag);
    EXPECT_EQ(endFlag, 0) << "dissolved, the game goes on";

    ASSERT_EQ(w.log.news.count(Anna), 1);
    // Anna, who answered, hears only of the win.
    EXPECT_EQ(w.log.news.newest(Anna, 0).kind, NewsKind::AllianceWon);
    EXPECT_STREQ(w.log.news.newest(Anna, 0).text, "Nordbund");
    const std::vector<NewsEntry> bruno = newsOf(Bruno);
    ASSERT_EQ(bruno.size(), 2u);
    // Bruno's newest entry is the dissolving, which came after the win.
    EXPECT_EQ(bruno[0].kind, NewsKind::AllianceDissolved);
    EXPECT_STREQ(bruno[0].text, "Nordbund");
    EXPECT_EQ(bruno[1].kind, NewsKind::AllianceWon);
    EXPECT_EQ(bruno[1].alliance, 0);

    // One ruler over every planet: Bruno's planets are Anna's, and she hears
    // of it once.
    w.log.clear();
    // Anna now rules every planet, Bruno's and Mond included.
    for (int p = 0; p < 4; ++p) w.game.ruler[p] = Anna;
    // The key answers whatever checkVictory may ask this time.
    type("x");
    checkVictory(w, endFlag);
    EXPECT_EQ(endFlag, 1);
    // Bruno's planets are Anna's now, so he holds no news.
    EXPECT_EQ(w.log.news.count(Bruno), 0);
    ASSERT_EQ(w.log.news.count(Anna), 1);
    EXPECT_EQ(w.log.news.newest(Anna, 0).kind, NewsKind::RulerWon);
    // The entry names Anna herself as the ruler who won.
    EXPECT_EQ(w.log.news.newest(Anna, 0).other, Anna);
    EXPECT_STREQ(w.log.news.newest(Anna, 0).otherName, "Anna");
}

}  // namespace
}  // namespace korvalis
