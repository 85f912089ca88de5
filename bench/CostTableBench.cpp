// How long one recompute of the cost table takes. It runs several times in
// every computer turn, so a long simulation calls it millions of times; with
// 100 participants in play it must stay well below a microsecond per participant.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "BenchGames.h"
#include "state/Changes.h"
#include "state/CostTable.h"
#include "state/GameState.h"

namespace korvalis {
namespace {

// A game of n computer participants somewhere in the middle of play: mixed
// levels, many equal scores, planets conquered, and alliances in use.
void setUpGame(World& w, int n) {
    computersOnlyGame(w, n);
    w.game.allianceCount = 10;
    std::mt19937 rng(12345);
    for (int p = 0; p < n; ++p) {
        w.game.control[p] = Computer;
        for (int b = 0; b < BuildingCount; ++b) w.game.buildingLevel[p][b] = static_cast<int32_t>(rng() % 25);
        for (int t = 0; t < TopicCount; ++t) w.game.researchLevel[p][t] = static_cast<int32_t>(rng() % 15);
        for (int u = 0; u < UnitKindCount; ++u) w.game.unitDevLevel[p][u] = static_cast<int32_t>(rng() % 10);
        w.game.alliance[p] = static_cast<int32_t>(rng() % 11) - 1;
        w.game.ruler[p] = rng() % 4 == 0 ? static_cast<int32_t>(rng() % n) : p;
    }
    recordChanged(w);
}

// Each recompute follows a purchase: one level of the participant moved, as
// in a turn, so the table, the points and the places have work to do.
void recomputeWithParticipants(benchmark::State& state) {
    auto world = std::make_unique<World>();
    World& w = *world;
    const int n = static_cast<int>(state.range(0));
    setUpGame(w, n);
    int cur = 0;
    for (auto _ : state) {
        w.game.currentPlayer = cur;
        ++w.game.buildingLevel[cur][cur % BuildingCount];
        levelsChanged(w, cur);
        recomputeCostTable(w);
        benchmark::DoNotOptimize(w.game.rankPlace[cur]);
        benchmark::ClobberMemory();
        cur = cur + 1 == n ? 0 : cur + 1;
    }
    // Time per participant in play, the figure the per-turn budget is set in.
    state.counters["perParticipant"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(recomputeWithParticipants)
    ->Arg(6)
    ->Arg(25)
    ->Arg(100)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace korvalis
