// A whole computer turn: the year end, then the orders menu pass by pass with
// every screen a computer opens (buildings, units, development, research,
// spying, attack). A simulation of 10,000 years with 100 participants is a
// million of these, so the figure that counts is the median time per
// participant-turn.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "BenchGames.h"
#include "console/Console.h"
#include "platform/Backend.h"
#include "state/Changes.h"
#include "state/CostTable.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "turn/PlayerTurn.h"
#include "turn/YearEnd.h"

namespace korvalis {
namespace {

// Pages that wait for a key during a computer turn (a colonization notice)
// get Enter at once; the screen is never shown.
class EnterBackend : public Backend {
public:
    void present(const ScreenModel&) override {}
    Key readKey(const ScreenModel&) override { return {KeyEnter, false}; }
    void sleepMs(int) override {}
};

// 100 computer participants some decades into a game: built-up planets with
// spaceports, camps, research and spy centres, fleets and stocks, so every
// screen of the turn has something to do.
void setUpGame(World& w, int n) {
    computersOnlyGame(w, n);
    w.game.year = 2260;
    w.game.attackLockYear = 2219;
    w.game.aggressiveness = 2;
    std::mt19937 rng(4242);
    for (int p = 0; p < n; ++p) {
        w.game.control[p] = Computer;
        w.game.ruler[p] = p;
        w.game.planetCount[p] = 1;
        int32_t* level = w.game.buildingLevel[p];
        level[MainHouse] = 10 + static_cast<int32_t>(rng() % 30);
        for (int b = StonePit; b <= DefenceShield; ++b) level[b] = static_cast<int32_t>(rng() % 20);
        level[Spaceport] = 4 + static_cast<int32_t>(rng() % 20);
        level[TechCenter] = static_cast<int32_t>(rng() % 20);
        level[TrainingCamp] = 4 + static_cast<int32_t>(rng() % 20);
        level[BattleStation] = static_cast<int32_t>(rng() % 16);
        level[SpyCenter] = static_cast<int32_t>(rng() % 12);
        level[ColonyStation] = static_cast<int32_t>(rng() % 4);
        w.game.resources[p][Population] = 5000 + static_cast<int32_t>(rng() % 20000);
        for (int r = Stone; r < ResourceCount; ++r) w.game.resources[p][r] = static_cast<int32_t>(rng() % 200000);
        for (int u = 0; u < 4; ++u) w.game.unitCount[p][u] = static_cast<int32_t>(rng() % 50);
    }
    seedRandom(w.random, 99);
    recordChanged(w);
}

void computerTurns(benchmark::State& state) {
    auto world = std::make_unique<World>();
    World& w = *world;
    Console console;
    w.console = &console;
    const int n = static_cast<int>(state.range(0));
    EnterBackend enter;
    setBackend(w, &enter);
    setPauseUnitMs(w, 0);
    setUpGame(w, n);
    int endFlag = 0;
    int cur = 0;
    for (auto _ : state) {
        w.game.currentPlayer = cur;
        runYearEnd(w);
        playTurn(w, endFlag);
        benchmark::DoNotOptimize(w.game.resources[cur][Stone]);
        if (++cur == n) {
            cur = 0;
            ++w.game.year;
        }
    }
    setBackend(w, nullptr);
    // One iteration is one participant-turn.
    state.counters["perParticipantTurn"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(computerTurns)->Arg(100)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvalis
