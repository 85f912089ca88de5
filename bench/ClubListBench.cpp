// The list of a club of 1,000 games: what `korvalis-club DIR list` and
// `status` read on every call, and what a login's shell profile waits for.
// Each game is the record korvalis-club new makes (the settings typed into
// "Voreinstellungen", up to the first human's turn), stored through the
// club's own calls; a tenth of the games are being played, so their holders
// are read too. The figure that counts is the median time of one list,
// which must stay well under a second.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameSetup.h"
#include "console/Console.h"
#include "state/Club.h"
#include "state/World.h"

namespace korvalis {
namespace {

constexpr int ClubGames = 1000;

// The club, made once for every run of the benchmark and removed at exit.
struct BenchClub {
    std::string dir = "/tmp/korvalis-club-bench-" + std::to_string(::getpid());
    std::vector<club::GameLock> playing;

    BenchClub() {
        std::filesystem::remove_all(dir);
        // A club folder is its account's alone.
        if (::mkdir(dir.c_str(), 0700) != 0) throw std::runtime_error("cannot make the club " + dir);
        auto world = std::make_unique<World>();
        Console console;
        world->console = &console;
        GameSettings settings;
        settings.humans = 2;
        settings.cpus = 3;
        settings.years = 0;
        startAtFirstHuman(*world, settings, true, 1);
        const std::string me = club::currentLogin();
        const std::vector<club::Seat> seats = {{0, me}, {1, me}};
        for (int g = 0; g < ClubGames; ++g) {
            const std::string name = "Spiel-" + std::to_string(g);
            if (club::createGame(dir, name, world->game, world->random, seats) != club::CreateResult::Created)
                throw std::runtime_error("cannot make the club's game " + name);
            if (g % 10 == 0) {
                playing.emplace_back();
                club::takeLock(dir, name, me, playing.back());
            }
        }
    }
    ~BenchClub() {
        playing.clear();
        std::filesystem::remove_all(dir);
    }
};

const BenchClub& benchClub() {
    static const BenchClub made;
    return made;
}

void BM_ClubListOf1000Games(benchmark::State& state) {
    const BenchClub& c = benchClub();
    for (auto _ : state) {
        const std::vector<club::GameEntry> games = club::listGames(c.dir);
        if (games.size() != ClubGames) state.SkipWithError("the list misses games");
        int held = 0;
        for (const club::GameEntry& g : games) held += g.playing ? 1 : 0;
        if (held != ClubGames / 10) state.SkipWithError("the list misses games being played");
        benchmark::DoNotOptimize(games.data());
    }
}
BENCHMARK(BM_ClubListOf1000Games)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvalis
