/*
 * Checks that two worlds can play in separate threads without touching each other. Two recorded
 * games alternate turn by turn through a Baton, and each must end with exactly the state it
 * reaches when played alone. A cycle observer called after every turn counts turns; while the
 * global baton is set, it also hands the turn over and waits for its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "console/Console.h"
#include "flow/GameCycle.h"
#include "flow/MainMenu.h"
#include "platform/HeadlessBackend.h"
#include "replays/Replay.h"
#include "state/World.h"
#include "support/RecordedGame.h"

namespace korvalis {
namespace {

// One game from its recorded keys, in a world of its own.
struct Game : test::RecordedGame {
    int turns = 0;
    // host lets passAfterTurn find its Game from the World it is given.
    explicit Game(const std::string& name) : RecordedGame(name) { world->host = this; }
};

// Two games take turns: after every turn of one, the other plays its next.
class Baton {
public:
    void waitFor(int side) {
        std::unique_lock lock(m_);
        // A side also goes on once the other side has finished, so the longer game plays out
        // alone.
        cv_.wait(lock, [&] { return holder_ == side || finished_[1 - side]; });
    }
    void pass(int side) {
        {
            std::lock_guard lock(m_);
            holder_ = 1 - side;
        }
        cv_.notify_all();
    }
    void finish(int side) {
        {
            std::lock_guard lock(m_);
            finished_[side] = true;
            holder_ = 1 - side;
        }
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    // Side 0 holds the turn first.
    int holder_ = 0;
    bool finished_[2] = {false, false};
};

Baton* baton = nullptr;
// Each thread sets its own side, so the shared observer knows whose turn just ended.
thread_local int side = -1;
std::string order;  // the side of every turn played, while a baton is passed

void passAfterTurn(World& w) {
    ++static_cast<Game*>(w.host)->turns;
    if (!baton) return;
    order += static_cast<char>('a' + side);
    baton->pass(side);
    // Blocks this thread until the other game has played its turn or finished.
    baton->waitFor(side);
}

GameState playedAlone(const std::string& name) {
    Game g(name);
    // With no baton set, the observer only counts turns, which gives the reference state for each
    // game.
    setCycleObserver(*g.world, {nullptr, &passAfterTurn});
    g.play();
    return g.world->game;
}

TEST(Worlds, TwoGamesInterleavedTurnByTurnEndAsEachAlone) {
    const GameState aloneA = playedAlone("cpu-victory");
    const GameState aloneB = playedAlone("human-orders");

    Game a("cpu-victory"), b("human-orders");
    for (Game* g : {&a, &b}) setCycleObserver(*g->world, {nullptr, &passAfterTurn});
    Baton turns;
    baton = &turns;
    const auto run = [&turns](Game& g, int s) {
        side = s;
        turns.waitFor(s);
        g.play();
        turns.finish(s);
    };
    std::thread first(run, std::ref(a), 0), second(run, std::ref(b), 1);
    first.join();
    second.join();
    baton = nullptr;

    // While both games ran they took strict turns.
    const std::size_t shorter = static_cast<std::size_t>(std::min(a.turns, b.turns));
    // Only the first 2 × shorter turns must alternate; after the shorter game finishes, the other
    // runs without waiting.
    ASSERT_GE(order.size(), 2 * shorter);
    for (std::size_t i = 0; i < 2 * shorter; ++i) EXPECT_EQ(order[i], i % 2 == 0 ? 'a' : 'b') << "turn " << i;
    EXPECT_GT(a.turns, 100);
    EXPECT_GT(b.turns, 10);
    EXPECT_EQ(std::memcmp(&a.world->game, &aloneA, sizeof aloneA), 0) << "the first game differs from its game alone";
    EXPECT_EQ(std::memcmp(&b.world->game, &aloneB, sizeof aloneB), 0) << "the second game differs from its game alone";
    // The two games must differ; otherwise the comparisons above could not detect the worlds
    // swapping state.
    EXPECT_NE(std::memcmp(&aloneA, &aloneB, sizeof aloneA), 0);
}

}  // namespace
}  // namespace korvalis
