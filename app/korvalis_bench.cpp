// korvalis-bench: plays the real game as fast as it goes and says how fast
// that is. The settings are typed into "Voreinstellungen" exactly as a player
// would, so the game it plays is the game korvalis-headless (or the real
// program) plays with the same seed and settings, draw for draw.
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GameSetup.h"
#include "Program.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "flow/GameCycle.h"
#include "flow/MainMenu.h"
#include "platform/HeadlessBackend.h"
#include "state/ChronicleFiles.h"
#include "state/CostTable.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "state/SaveGame.h"

namespace {

using namespace korvalis;

const char* const usageText =
    "Usage: korvalis-bench [--participants N | --humans H --cpus C] [--years Y]\n"
    "                      [--seed S] [--difficulty D] [--resources R] [--events E]\n"
    "                      [--type T] [--aggr PERCENT] [--lock YEAR]\n"
    "                      [--names 'Name/Planet'...] [--save DIR] [--repeat R]\n"
    "                      [--chronicle FILE] [--seeds A-B [--jobs N]]\n"
    "       korvalis-bench --help | --version\n"
    "\n"
    "Plays a game through the real turn code, with nothing drawn to a terminal,\n"
    "and reports its speed. Every setting has the meaning and range it has in\n"
    "\"Voreinstellungen\":\n"
    "  --participants N  N computer participants and no human (1..100); the run\n"
    "                    ends after Y years\n"
    "  --humans H        human participants (0..100), default 1; with humans the\n"
    "  --cpus C          computers play for everybody for Y years (\"a. simulieren\")\n"
    "                    and the run ends where the first human takes over: at\n"
    "                    participant 0's orders menu in the year 2200 + Y.\n"
    "                    Computers default to 5.\n"
    "  --years Y         years to play (0..10000), default 100\n"
    "  --seed S          seed of the random generator (0..4294967295), default 1\n"
    "  --difficulty D    1..100, default 5       --resources R  50..99999, default 500\n"
    "  --events E        percent 0..100, default 0\n"
    "  --type T          0 normal, 1 Cpu vs Mensch (needs --humans), 2 Allianzen,\n"
    "                    default 0\n"
    "  --aggr PERCENT    1..100, default 10      --lock YEAR    0..4000, default 2219\n"
    "  --names 'N/P'     name and planet of the next human (default Spieler<i>/Planet<i>)\n"
    "  --save DIR        write the record where the run ended as KV1.dat and\n"
    "                    KV2.dat into DIR; korvalis loads it when humans play\n"
    "                    (a game of computers only stops between two years)\n"
    "  --repeat R        play the game R times (1..1000) and report medians\n"
    "  --chronicle FILE  write the chronicle of the game, everybody's points year by\n"
    "                    year up to where the run ended, as FILE: a table when FILE\n"
    "                    ends in .csv (a column year, then one a participant), a\n"
    "                    line chart when it ends in .svg; with --repeat the\n"
    "                    chronicle of the last play (every play is the same game);\n"
    "                    not with --seeds\n"
    "  --seeds A-B       play one game per seed A..B, each as --seed would; with\n"
    "                    --save DIR each record goes to DIR/seed-S/\n"
    "  --jobs N          play the games of --seeds on N threads at once (1..256)\n"
    "  --help            show this text\n"
    "  --version         show the version\n"
    "\n"
    "Every notice that waits for a key gets Enter; the question whether a winning\n"
    "alliance is dissolved gets 1, so the game goes on. A ruler's victory ends the\n"
    "run early, and the report says so.\n"
    "\n"
    "Exit status: 0 the run was reported; 2 bad usage; 1 an error (the record\n"
    "could not be saved, among others); 130 interrupted. See korvalis-bench(6).\n";

// The game's settings, and how the bench plays it.
struct Options : GameSettings {
    uint32_t seed = 1;
    std::string saveDir;
    std::string chronicleFile;
    int repeat = 1;
    // --seeds A-B: one game per seed, on `jobs` threads at once.
    bool seedRange = false;
    uint32_t firstSeed = 1, lastSeed = 1;
    int jobs = 1;
};

// Bad usage: one line on standard error.
int usageError(const std::string& message) {
    std::fprintf(stderr, "korvalis-bench: %s (see 'korvalis-bench --help')\n", message.c_str());
    return ExitUsage;
}

// ---- the run ---------------------------------------------------------------

struct StopRun {};

volatile std::sig_atomic_t interrupted = 0;
extern "C" void onInterrupt(int) { interrupted = 1; }

struct Run {
    const Options* options = nullptr;
    uint32_t seed = 0;
    bool started = false;  // the first year has begun
    bool rulerWon = false;
    int32_t wonInYear = 0;
    uint64_t turns = 0;
    std::chrono::steady_clock::time_point begin;
    double cpuBegin = 0;
};

// One game of the run: its world, the screen it is played on, and how far
// it got. The world's hooks find it through the world's host.
struct BenchGame {
    std::unique_ptr<World> world = std::make_unique<World>();
    Console console;
    Run run;
    BenchGame() {
        world->console = &console;
        world->host = this;
    }
};

Run& runOf(World& w) { return static_cast<BenchGame*>(w.host)->run; }

// Processor time of this thread: on a shared machine it leaves out the time
// other programs took.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Which of `texts` the screen shows, bit i for texts[i]; each line is read
// once for all of them.
template <std::size_t N>
unsigned screenShows(const ScreenModel& model, const char* const (&texts)[N]) {
    static_assert(N <= 8 * sizeof(unsigned));
    unsigned shown = 0;
    for (int y = 0; y < ScreenHeight; ++y) {
        char line[ScreenWidth + 1];
        for (int x = 0; x < ScreenWidth; ++x) line[x] = static_cast<char>(model.cells[y][x].ch);
        line[ScreenWidth] = 0;
        for (std::size_t i = 0; i < N; ++i)
            if (std::strlen(texts[i]) <= ScreenWidth && std::strstr(line, texts[i])) shown |= 1u << i;
    }
    return shown;
}

// Types the settings and names, then answers the game's waits; stops where
// the run ends.
class BenchBackend : public Backend {
public:
    BenchBackend(World& world, std::vector<Key> typed)
        : w(world), run(runOf(world)), typed_(typed.begin(), typed.end()) {}
    void present(const ScreenModel&) override {}
    void sleepMs(int) override {}
    void poll() override {
        if (interrupted) throw QuitRequested();
    }
    Key readKey(const ScreenModel& model) override {
        poll();
        if (!typed_.empty()) {
            const Key k = typed_.front();
            typed_.pop_front();
            return k;
        }
        if (!run.started) throw std::runtime_error("the settings did not start a game");
        // The first human's orders menu: the humans take over here.
        if (w.session.menuMode == MenuOrders && isHumanTurn(w.game)) throw StopRun{};
        static constexpr const char* watched[] = {"Soll die Alli aufgel", "hat gewonnen!!", "hast gewonnen!!"};
        const unsigned shown = screenShows(model, watched);
        if (shown & 1u) {
            typed_.push_back({KeyEnter, false});
            return {'1', false};
        }
        // One ruler holds every planet: the game is over, its record as the
        // victory left it.
        if (shown & 6u) {
            run.rulerWon = true;
            run.wonInYear = w.game.year;
            throw StopRun{};
        }
        return {KeyEnter, false};
    }

private:
    World& w;
    Run& run;
    std::deque<Key> typed_;
};

bool beforeYear(World& w) {
    Run& run = runOf(w);
    if (!run.started) {
        run.started = true;
        run.begin = std::chrono::steady_clock::now();
        run.cpuBegin = cpuSeconds();
    }
    // A game of computers only ends after its years: the year counter would
    // now move to 2200 + Y. The run stops right here, before anything of the
    // game is reset.
    if (run.options->computerOnly && w.game.year + 1 >= FirstYear + run.options->years) throw StopRun{};
    return false;
}

void afterTurn(World& w) { ++runOf(w).turns; }

struct Result {
    double seconds = 0;
    double cpuSeconds = 0;
    uint64_t turns = 0;
    uint64_t draws = 0;
    uint64_t computations = 0;
    int32_t lastYear = 0;
    bool rulerWon = false;
    int32_t wonInYear = 0;
    uint32_t seed = 0;
};

// Plays the game of `seed` once in `game`'s world, which it starts afresh.
Result playOnce(BenchGame& game, const Options& o, uint32_t seed) {
    World& w = *game.world;
    Run& run = game.run;
    run = Run{};
    run.options = &o;
    run.seed = seed;
    BenchBackend backend(w, settingsKeys(o));
    setBackend(w, &backend);
    setPauseUnitMs(w, 0);
    // Seeded as KORVALIS_SEED would seed it, without the process-wide variable.
    w.seedGiven = true;
    w.seed = seed;
    setCycleObserver(w, {&beforeYear, &afterTurn});

    Result r;
    try {
        mainMenu(w);
    } catch (const StopRun&) {
    }
    const auto end = std::chrono::steady_clock::now();
    const double cpuEnd = cpuSeconds();
    setCycleObserver(w, {});
    setBackend(w, nullptr);
    r.seconds = std::chrono::duration<double>(end - run.begin).count();
    r.cpuSeconds = cpuEnd - run.cpuBegin;
    r.turns = run.turns;
    r.draws = w.random.draws;
    r.computations = costTableComputations(w);
    r.lastYear = w.game.year;
    r.rulerWon = run.rulerWon;
    r.wonInYear = run.wonInYear;
    r.seed = seed;
    return r;
}

// The bare chain of draws the game's numbers come from: each depends on the
// last, so no game can make them faster than this.
struct ChainTime {
    double seconds = 0;
    double cpuSeconds = 0;
};
ChainTime drawChainSeconds(uint64_t draws) {
    uint32_t state = 12345;
    uint32_t sink = 0;
    const double cpuBegin = cpuSeconds();
    const auto begin = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < draws; ++i) {
        state = state * 22695477u + 1u;
        sink += (state >> 16) & 0x7FFFu;
    }
    const auto end = std::chrono::steady_clock::now();
    const double cpuEnd = cpuSeconds();
    volatile uint32_t keep = sink;
    (void)keep;
    return {std::chrono::duration<double>(end - begin).count(), cpuEnd - cpuBegin};
}

// A game with humans stops at the first human's orders menu, and its record
// loads in korvalis like any game saved there. A game of computers only stops
// between two years, where no turn can take the game up again.
constexpr const char* ComputersOnlyRecordNote =
    "note: a game of computers only is saved between two years and does not load in korvalis; "
    "play it with --humans to save a game that does";

// Writes a world's record as KV1.dat and KV2.dat into `folder`, made if need be.
bool saveRecord(const World& w, const std::string& folder) {
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return false;
    const std::string file1 = folder + "/KV1.dat", file2 = folder + "/KV2.dat";
    return writeSaveFiles(w.game, file1.c_str(), file2.c_str());
}

// --seeds A-B: every seed's game, each in a world of its own, on `jobs`
// threads at once. A game plays exactly as it does alone with --seed.
int playSeeds(const Options& o) {
    const uint32_t count = o.lastSeed - o.firstSeed + 1;
    std::vector<Result> results(count);
    std::vector<std::string> errors(count);
    std::atomic<uint32_t> next{0};
    std::atomic<bool> quit{false};
    const auto worker = [&] {
        for (uint32_t i; !quit && (i = next++) < count;) {
            // A fresh world for every game, as a program run of its own has:
            // nothing of the game before may reach into it.
            BenchGame game;
            const uint32_t seed = o.firstSeed + i;
            try {
                results[i] = playOnce(game, o, seed);
                if (!o.saveDir.empty() && !saveRecord(*game.world, o.saveDir + "/seed-" + std::to_string(seed)))
                    errors[i] = "cannot write the record into '" + o.saveDir + "/seed-" + std::to_string(seed) + "'";
            } catch (const QuitRequested&) {
                quit = true;
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        }
    };
    if (!o.saveDir.empty() && ::mkdir(o.saveDir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "korvalis-bench: cannot make the folder '%s'\n", o.saveDir.c_str());
        return ExitError;
    }
    const auto begin = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    const int jobs = std::min<int>(o.jobs, static_cast<int>(count));
    for (int j = 1; j < jobs; ++j) threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads) t.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (quit) {
        std::fprintf(stderr, "korvalis-bench: interrupted\n");
        return 130;
    }
    uint64_t turns = 0;
    double cpu = 0;
    int status = ExitDone;
    for (uint32_t i = 0; i < count; ++i) {
        const Result& r = results[i];
        if (!errors[i].empty()) {
            std::fprintf(stderr, "korvalis-bench: seed %u: %s\n", o.firstSeed + i, errors[i].c_str());
            status = ExitError;
            continue;
        }
        std::printf("seed %u: %llu participant-turns to the year %d%s, processor time %.3f s\n", r.seed,
                    static_cast<unsigned long long>(r.turns), r.lastYear, r.rulerWon ? " (one ruler won)" : "",
                    r.cpuSeconds);
        turns += r.turns;
        cpu += r.cpuSeconds;
    }
    std::printf("games: %u on %d thread%s\n", count, jobs, jobs == 1 ? "" : "s");
    std::printf("participant-turns: %llu\n", static_cast<unsigned long long>(turns));
    std::printf("wall time: %.3f s, %.0f participant-turns per second\n", wall, wall > 0 ? turns / wall : 0.0);
    std::printf("processor time: %.3f s, %.2f us per participant-turn\n", cpu, turns ? cpu * 1e6 / turns : 0.0);
    if (!o.saveDir.empty() && status == ExitDone) {
        std::printf("records saved: %s/seed-%u ... %s/seed-%u\n", o.saveDir.c_str(), o.firstSeed, o.saveDir.c_str(),
                    o.lastSeed);
        if (o.computerOnly) std::printf("%s\n", ComputersOnlyRecordNote);
    }
    return status;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    bool humansGiven = false, cpusGiven = false, seedGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string settingError;
        switch (parseSettingOption(argc, argv, i, o, settingError)) {
            case SettingOption::Taken: continue;
            case SettingOption::Bad: return usageError(settingError);
            case SettingOption::NotOne: break;
        }
        auto next = [&](const char*) -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usageText, stdout);
            return ExitDone;
        } else if (arg == "--version") {
            std::fputs("korvalis-bench " KORVALIS_VERSION "\n", stdout);
            return ExitDone;
        } else if (arg == "--participants") {
            if (!parseInt(next("--participants"), 1, 100, o.cpus)) return usageError("--participants takes 1..100");
            o.computerOnly = true;
        } else if (arg == "--humans") {
            if (!parseInt(next("--humans"), 0, 100, o.humans)) return usageError("--humans takes 0..100");
            humansGiven = true;
        } else if (arg == "--cpus") {
            if (!parseInt(next("--cpus"), 0, 100, o.cpus)) return usageError("--cpus takes 0..100");
            cpusGiven = true;
        } else if (arg == "--years") {
            if (!parseInt(next("--years"), 0, 10000, o.years)) return usageError("--years takes 0..10000");
        } else if (arg == "--seed") {
            const char* text = next("--seed");
            if (!text || !parseSeed(text, o.seed)) return usageError("--seed takes 0..4294967295");
            seedGiven = true;
        } else if (arg == "--save") {
            const char* text = next("--save");
            if (!text || !*text) return usageError("--save needs a folder");
            o.saveDir = text;
        } else if (arg == "--chronicle") {
            const char* text = next("--chronicle");
            if (!text || !*text) return usageError("--chronicle needs a file");
            if (chronicleFormatOf(text) == ChronicleFormat::None)
                return usageError("--chronicle writes FILE.csv (a table) or FILE.svg (a chart), not " + quoted(text));
            o.chronicleFile = text;
        } else if (arg == "--seeds") {
            const char* text = next("--seeds");
            const std::string range = text ? text : "";
            const std::size_t dash = range.find('-');
            if (dash == std::string::npos || !parseSeed(range.substr(0, dash).c_str(), o.firstSeed) ||
                !parseSeed(range.substr(dash + 1).c_str(), o.lastSeed) || o.lastSeed < o.firstSeed ||
                o.lastSeed - o.firstSeed >= 10000)
                return usageError("--seeds takes A-B, A <= B, at most 10000 seeds");
            o.seedRange = true;
        } else if (arg == "--jobs") {
            if (!parseInt(next("--jobs"), 1, 256, o.jobs)) return usageError("--jobs takes 1..256");
        } else if (arg == "--repeat") {
            if (!parseInt(next("--repeat"), 1, 1000, o.repeat)) return usageError("--repeat takes 1..1000");
        } else {
            return usageError("unknown argument " + quoted(arg));
        }
    }
    if (o.seedRange && (seedGiven || o.repeat > 1)) return usageError("--seeds stands alone: no --seed or --repeat");
    if (o.jobs > 1 && !o.seedRange) return usageError("--jobs plays the games of --seeds");
    if (o.seedRange && !o.chronicleFile.empty())
        return usageError("--chronicle writes the chronicle of one game: not with --seeds");
    if (o.computerOnly && (humansGiven || cpusGiven))
        return usageError("--participants stands alone: no --humans or --cpus");
    if (!o.computerOnly && o.humans + o.cpus > 100) return usageError("--humans and --cpus come to more than 100");
    if (!o.computerOnly && o.humans + o.cpus < 1) return usageError("nobody plays: --humans and --cpus are both 0");
    if (!o.computerOnly && o.humans == 0) o.computerOnly = true;  // no human takes over: the years end the run
    // "Cpu vs Mensch" without a human to fight has nothing to decide: the
    // game ends as by "Ende" in its first year, and the run would never start.
    if (o.computerOnly && o.type == CpuVsHuman)
        return usageError("--type 1 (Cpu vs Mensch) needs --humans: without a human the game ends at once");
    if (std::string error; !checkNames(o, error)) return usageError(error);

    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    if (o.seedRange) return playSeeds(o);

    BenchGame game;
    World& w = *game.world;
    std::vector<double> seconds, cpu;
    Result last;
    try {
        for (int r = 0; r < o.repeat; ++r) {
            const uint64_t drawsBefore = w.random.draws;
            const uint64_t computationsBefore = costTableComputations(w);
            last = playOnce(game, o, o.seed);
            last.draws -= drawsBefore;
            last.computations -= computationsBefore;
            seconds.push_back(last.seconds);
            cpu.push_back(last.cpuSeconds);
        }
    } catch (const QuitRequested&) {
        std::fprintf(stderr, "korvalis-bench: interrupted\n");
        return 130;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvalis-bench: %s\n", e.what());
        return ExitError;
    }

    if (!o.saveDir.empty()) {
        if (!saveRecord(w, o.saveDir)) {
            std::fprintf(stderr, "korvalis-bench: cannot write the record into '%s'\n", o.saveDir.c_str());
            return ExitError;
        }
    }

    if (!o.chronicleFile.empty()) {
        // The run ended between two years, or inside a year at the victory:
        // the row of that moment is the record --save writes, whether the
        // year's end noted it or not.
        w.log.chronicle.note(w.game);
        if (std::string error; !writeChronicleFile(w.log.chronicle, o.chronicleFile, error)) {
            std::fprintf(stderr, "korvalis-bench: %s\n", error.c_str());
            return ExitError;
        }
    }

    const double time = median(seconds);
    const double cpuTime = median(cpu);
    std::vector<double> chain, chainCpu;
    for (int r = 0; r < o.repeat; ++r) {
        const ChainTime c = drawChainSeconds(last.draws);
        chain.push_back(c.seconds);
        chainCpu.push_back(c.cpuSeconds);
    }
    const double chainTime = median(chain);
    const double chainCpuTime = median(chainCpu);
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);

    const int participants = o.computerOnly ? o.cpus : o.humans + o.cpus;
    std::printf("participants: %d%s\n", participants, o.computerOnly ? " (computers only)" : "");
    std::printf("years played: %d (to the year %d)\n", last.lastYear - (FirstYear - 1), last.lastYear);
    if (last.rulerWon) std::printf("the game ended early: one ruler won in the year %d\n", last.wonInYear);
    std::printf("participant-turns: %llu\n", static_cast<unsigned long long>(last.turns));
    std::printf("time (median of %d): %.3f s\n", o.repeat, time);
    std::printf("participant-turns per second: %.0f\n", time > 0 ? last.turns / time : 0.0);
    std::printf("time per participant-turn: %.2f us\n", last.turns ? time * 1e6 / last.turns : 0.0);
    // The processor time leaves out what other programs on the machine took.
    std::printf("processor time (median of %d): %.3f s, %.2f us per participant-turn\n", o.repeat, cpuTime,
                last.turns ? cpuTime * 1e6 / last.turns : 0.0);
    std::printf("1,000,000 participant-turns at this speed: %.2f s (processor time)\n",
                last.turns ? cpuTime * 1e6 / last.turns : 0.0);
    std::printf("draws: %llu\n", static_cast<unsigned long long>(last.draws));
    std::printf("draw chain alone: %.4f s (processor time %.4f s)\n", chainTime, chainCpuTime);
    std::printf("ratio to the draw chain: %.1f\n", chainTime > 0 ? time / chainTime : 0.0);
    std::printf("ratio to the draw chain in processor time: %.1f\n", chainCpuTime > 0 ? cpuTime / chainCpuTime : 0.0);
    std::printf("cost-table computations per turn: %.1f\n",
                last.turns ? static_cast<double>(last.computations) / last.turns : 0.0);
    std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    if (!o.saveDir.empty()) {
        std::printf("record saved: %s/KV1.dat, %s/KV2.dat\n", o.saveDir.c_str(), o.saveDir.c_str());
        if (o.computerOnly) std::printf("%s\n", ComputersOnlyRecordNote);
    }
    if (!o.chronicleFile.empty())
        std::printf("chronicle written: %s (%d rows, %d participants)\n", o.chronicleFile.c_str(),
                    w.log.chronicle.rows(), w.log.chronicle.columns());
    return ExitDone;
}
