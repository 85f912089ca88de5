#include <gtest/gtest.h>

#include <string>

#include "console/Console.h"
#include "console/Draw.h"
#include "flow/Missions.h"
#include "support/Headless.h"

namespace korvalis {
namespace {

// A terminal whose player types during the pause numbered `typeAt` (from 1):
// that pause, and none after it, finds keys waiting. Counts the pauses slept
// and the keys thrown away, and hands out scripted keys as the headless
// backend does.
class TypingAhead : public HeadlessBackend {
public:
    int typeAt = 0;
    int sleeps = 0;
    int drops = 0;
    int quietDrops = 0;
    void sleepMs(int) override { ++sleeps; }
    bool dropTypedKeys(int quietMs) override {
        if (quietMs > 0) {
            ++quietDrops;
            return false;
        }
        if (sleeps != typeAt) return false;
        ++drops;
        return true;
    }
};

class TypedAhead : public test::HeadlessTest {
protected:
    TypingAhead terminal;
    void SetUp() override {
        HeadlessTest::SetUp();
        setPauseUnitMs(w, 1);  // the pauses are slept, so they can be counted
        setBackend(w, &terminal);
    }
    std::string screen() {
        std::string all;
        for (int y = 1; y <= 25; ++y) all += rowText(w, y) + "\n";
        return all;
    }
};

// The first story page of mission 1, typed out with a key during its tenth
// pause and without one: the same page, complete, waiting for the one key
// the script holds; the key and its burst are thrown away in between, and
// no pause is slept after it.
TEST_F(TypedAhead, AKeyWhileAStoryPageIsTypedFinishesThePageAndIsThrownAway) {
    std::string pages[2];
    int sleeps[2] = {};
    for (int typeAt : {0, 10}) {
        SCOPED_TRACE(testing::Message() << "typed at pause " << typeAt);
        SetUp();
        terminal.typeAt = typeAt;
        w.game.missionNumber = 1;
        copyText(w.game.playerName[0], "Ida");
        std::string first;
        terminal.onKeyAwaited([&](const ScreenModel&, std::size_t n) {
            if (n == 0) first = screen();
        });
        terminal.addKeys("xxxx");  // the four pages of the story, one key each
        tellStory(w);
        EXPECT_EQ(terminal.keysLeft(), 0u);
        EXPECT_NE(first.find("Willkommen auf der Cambridge"), std::string::npos) << first;
        pages[typeAt ? 1 : 0] = first;
        sleeps[typeAt ? 1 : 0] = terminal.sleeps;
        EXPECT_EQ(terminal.drops, typeAt ? 1 : 0);
        EXPECT_EQ(terminal.quietDrops, typeAt ? 1 : 0) << "the rest of the burst goes too";
        terminal = TypingAhead{};
    }
    EXPECT_EQ(pages[1], pages[0]) << "the page typed in a hurry is the page typed out";
    EXPECT_GT(sleeps[0], 100);
    EXPECT_LT(sleeps[1], sleeps[0] - 40) << "the rest of the first page and the other pages go on typing";
}

// A key while the progress bar runs fills the bar at once; the bar then
// waits on "weiter" for a fresh key, as it does after running out.
TEST_F(TypedAhead, AKeyWhileTheProgressBarRunsFillsItAtOnceAndIsThrownAway) {
    std::string bars[2];
    int sleeps[2] = {};
    for (int typeAt : {0, 5}) {
        SCOPED_TRACE(testing::Message() << "typed at pause " << typeAt);
        SetUp();
        terminal.typeAt = typeAt;
        terminal.onKeyAwaited([&](const ScreenModel&, std::size_t) { bars[typeAt ? 1 : 0] = screen(); });
        terminal.addKeys("x");
        showProgressBar(w, "Kampf");
        EXPECT_EQ(terminal.keysLeft(), 0u);
        sleeps[typeAt ? 1 : 0] = terminal.sleeps;
        EXPECT_EQ(terminal.drops, typeAt ? 1 : 0);
        terminal = TypingAhead{};
    }
    EXPECT_NE(bars[0].find("Kampf 100 %"), std::string::npos) << bars[0];
    EXPECT_EQ(bars[1], bars[0]);
    EXPECT_EQ(sleeps[0], 72);
    EXPECT_EQ(sleeps[1], 5);
}

}  // namespace
}  // namespace korvalis
