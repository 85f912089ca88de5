// A whole computer turn: the year end, then the orders menu pass by pass with
// every screen a computer opens (buildings, units, development, research,
// spying, attack). A simulation of 10,000 years with 100 participants is a
// million of these, so the figure that counts is the median time per
// participant-turn.
#include <benchmark/benchmark.h>

#include <random>

#include "console/Console.h"
#include "platform/Backend.h"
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
void setUpGame(int n) {
    game = GameState{};
    session = Session{};
    resetDefaults();
    game.humanCount = 0;
    game.cpuCount = n;
    game.year = 2260;
    game.attackLockYear = 2219;
    game.aggressiveness = 2;
    std::mt19937 rng(4242);
    for (int p = 0; p < n; ++p) {
        game.control[p] = Computer;
        game.ruler[p] = p;
        game.planetCount[p] = 1;
        int32_t* level = game.buildingLevel[p];
        level[MainHouse] = 10 + static_cast<int32_t>(rng() % 30);
        for (int b = StonePit; b <= DefenceShield; ++b) level[b] = static_cast<int32_t>(rng() % 20);
        level[Spaceport] = 4 + static_cast<int32_t>(rng() % 20);
        level[TechCenter] = static_cast<int32_t>(rng() % 20);
        level[TrainingCamp] = 4 + static_cast<int32_t>(rng() % 20);
        level[BattleStation] = static_cast<int32_t>(rng() % 16);
        level[SpyCenter] = static_cast<int32_t>(rng() % 12);
        level[ColonyStation] = static_cast<int32_t>(rng() % 4);
        game.resources[p][Population] = 5000 + static_cast<int32_t>(rng() % 20000);
        for (int r = Stone; r < ResourceCount; ++r) game.resources[p][r] = static_cast<int32_t>(rng() % 200000);
        for (int u = 0; u < 4; ++u) game.unitCount[p][u] = static_cast<int32_t>(rng() % 50);
    }
    seedRandom(99);
}

void computerTurns(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    EnterBackend enter;
    setBackend(&enter);
    setPauseUnitMs(0);
    setUpGame(n);
    int endFlag = 0;
    int cur = 0;
    for (auto _ : state) {
        game.currentPlayer = cur;
        runYearEnd();
        playTurn(endFlag);
        benchmark::DoNotOptimize(game.resources[cur][Stone]);
        if (++cur == n) {
            cur = 0;
            ++game.year;
        }
    }
    setBackend(nullptr);
    // One iteration is one participant-turn.
    state.counters["perParticipantTurn"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(computerTurns)->Arg(100)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvalis
