// korvalis_monkey: plays random cases against korvalis-headless --check, one
// child process per run, and damages the save files between runs. Each run is
// played through --interactive: the monkey's player reads every screen and
// chooses its keys among what the screen offers, and the keys are recorded,
// so the case replays later as a plain key script. A run that crashes, hangs,
// trips a sanitizer, breaks the record's rules or ends with a status other
// than 0 or 3 is a finding: its case is shrunk to the fewest keys that still
// fail the same way and written out for replaying. At the end the monkey
// tells how many cases reached each of the outcomes it aims at.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "monkey/MonkeyCase.h"
#include "monkey/MonkeyEvents.h"
#include "monkey/MonkeyPlayer.h"
#include "monkey/MonkeyScreen.h"

namespace fs = std::filesystem;
using namespace korvalis::monkey;
using Clock = std::chrono::steady_clock;

namespace {

const char* const usageText =
    "Usage: korvalis_monkey --headless PATH [options]\n"
    "\n"
    "Plays random cases against korvalis-headless --check (best built with the\n"
    "sanitizers): each run's keys are chosen screen by screen and recorded.\n"
    "Every failing case is shrunk to a short script; at the end the number of\n"
    "cases that reached each outcome (an attack, a victory, ...) is printed.\n"
    "\n"
    "  --headless PATH    the korvalis-headless to test\n"
    "  --cases N          cases to play (default 40)\n"
    "  --first-seed S     seed of the first case; the others follow (default 1)\n"
    "  --timeout SEC      longest a run may take before it counts as a hang (default 60)\n"
    "  --shrink-seconds S time spent shrinking one finding (default 90)\n"
    "  --findings DIR     where failing cases are written (default monkey-findings)\n"
    "  --case FILE        play the one case in FILE (a case.txt written earlier)\n"
    "  --max-findings N   stop after N findings (default 3)\n"
    "  --jobs N           cases played at once, each by its own worker (default 1)\n"
    "  --show S           play the case of seed S, print it and stop\n"
    "  --trace FILE       with --show: write every screen and the keys typed on it\n";

struct Options {
    std::string headless;
    int cases = 40;
    uint32_t firstSeed = 1;
    int timeoutSeconds = 60;
    int shrinkSeconds = 90;
    std::string findings = "monkey-findings";
    std::string caseFile;
    int maxFindings = 3;
    bool show = false;
    std::string trace;
    int jobs = 1;
};
Options options;

struct Outcome {
    bool failed = false;
    std::string signature;  // what failed, the same for the same fault
    std::string detail;     // the lines that say so
    int status = 0;         // 0 or 3 for a passing run
    long keysRead = -1;     // from the message of a run whose keys ran out
};

struct Tally {
    long runs = 0;
    long keysTyped = 0;
    long screens = 0;  // screens read by the player
    long keysRead = 0;
    long endedByItself = 0;
    long keysRanOut = 0;
} tally;

// With --trace: every screen of the runs played, and the keys typed on it.
FILE* trace = nullptr;

// The run under way, so an interrupted monkey takes its game along, and
// the workers, which take theirs.
volatile sig_atomic_t runningChild = 0;
constexpr int MaxJobs = 64;
volatile sig_atomic_t workerPids[MaxJobs] = {};

void stopChild(int signal) {
    const pid_t child = runningChild;
    if (child > 0) kill(-child, SIGKILL);
    for (int i = 0; i < MaxJobs; ++i)
        if (workerPids[i] > 0) kill(workerPids[i], SIGTERM);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

std::string readAll(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return "";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string lineWith(const std::string& text, const char* needle) {
    const std::size_t at = text.find(needle);
    if (at == std::string::npos) return "";
    const std::size_t begin = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    const std::size_t end = text.find('\n', at);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The same fault gives the same signature: the kind of failure and where.
Outcome classify(int waitStatus, bool timedOut, const std::string& errors) {
    Outcome o;
    o.detail = errors.size() > 4000 ? errors.substr(0, 4000) + "\n[...]\n" : errors;
    const std::string ranOut = lineWith(errors, "ran out after ");
    if (!ranOut.empty()) o.keysRead = std::atol(ranOut.c_str() + ranOut.find("ran out after ") + 14);
    if (timedOut) {
        o.failed = true;
        o.signature = "hang: no end within " + std::to_string(options.timeoutSeconds) + " s";
        return o;
    }
    std::string line = lineWith(errors, "SUMMARY: ");
    if (line.empty()) line = lineWith(errors, "runtime error:");
    if (line.empty()) line = lineWith(errors, "ERROR: AddressSanitizer");
    if (line.empty()) line = lineWith(errors, "ERROR: LeakSanitizer");
    if (!line.empty()) {
        o.failed = true;
        // Without addresses and sizes, which differ from run to run.
        std::string kept;
        for (char c : line) kept += (c >= '0' && c <= '9') ? '#' : c;
        o.signature = "sanitizer: " + kept;
        return o;
    }
    const std::string check = lineWith(errors, "check failed");
    if (!check.empty()) {
        o.failed = true;
        // The broken field, whatever its row and value.
        const std::size_t colon = check.rfind(": ");
        std::string field = colon == std::string::npos ? check : check.substr(colon + 2);
        field = field.substr(0, field.find_first_of("[ "));
        o.signature = "broken record: " + field;
        return o;
    }
    if (WIFSIGNALED(waitStatus)) {
        o.failed = true;
        o.signature = "crash: signal " + std::to_string(WTERMSIG(waitStatus));
        return o;
    }
    o.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    if (o.status != 0 && o.status != 3) {
        o.failed = true;
        std::string last = errors;
        while (!last.empty() && last.back() == '\n') last.pop_back();
        last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
        o.signature = "exit status " + std::to_string(o.status) + ": " + last;
    }
    return o;
}

// One run of the game in `directory`, its keys in `scriptPath`.
// Kills a child's whole process group and reaps the child.
void killChild(pid_t child, int& status) {
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
}

// Waits for a child to end, looking every `stepMs`; past the deadline it is
// killed. True when it had to be.
bool waitOrKill(pid_t child, Clock::time_point deadline, int& status, int stepMs) {
    for (;;) {
        if (waitpid(child, &status, WNOHANG) == child) return false;
        if (Clock::now() > deadline) {
            killChild(child, status);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
}

Outcome runGame(const std::string& directory, const std::string& scratch, const Step& step) {
    const std::string scriptPath = scratch + "/keys";
    const std::string errorsPath = scratch + "/stderr";
    writeAll(scriptPath, scriptText(step.keys));
    ++tally.runs;
    tally.keysTyped += static_cast<long>(step.keys.size());

    const pid_t child = fork();
    if (child < 0) {
        std::perror("korvalis_monkey: fork");
        std::exit(2);
    }
    if (child == 0) {
        setpgid(0, 0);
        if (chdir(directory.c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_RDWR);
        const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null < 0 || errors < 0) _exit(126);
        dup2(null, 0);
        dup2(null, 1);
        dup2(errors, 2);
        setenv("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0:exitcode=23", 1);
        setenv("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1:exitcode=24", 1);
        const std::string seed = std::to_string(step.gameSeed);
        // The monkey reads German screens, whatever the caller's locale.
        execl(options.headless.c_str(), options.headless.c_str(), "--lang", "de", "--check", "--seed", seed.c_str(),
              "--keys", scriptPath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(child, child);
    runningChild = child;
    const auto deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
    int status = 0;
    const bool timedOut = waitOrKill(child, deadline, status, 2);
    runningChild = 0;
    Outcome o = classify(status, timedOut, readAll(errorsPath));
    if (!o.failed) {
        if (o.status == 0) ++tally.endedByItself;
        if (o.status == 3) ++tally.keysRanOut;
        tally.keysRead += o.keysRead >= 0 ? o.keysRead : static_cast<long>(step.keys.size());
    }
    return o;
}

// Writes all of `text` to a pipe; false when the reader has gone.
bool writeAllTo(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One run of the game in `directory`, played through --interactive: each
// screen goes to the player, and the keys it answers are typed and recorded
// in step.keys. The watch sees every screen and the keys typed on it.
Outcome runInteractive(const std::string& directory, const std::string& scratch, Step& step, Player& player,
                       EventWatch& watch) {
    const std::string errorsPath = scratch + "/stderr";
    step.keys.clear();
    ++tally.runs;
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
        std::perror("korvalis_monkey: pipe");
        std::exit(2);
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("korvalis_monkey: fork");
        std::exit(2);
    }
    if (child == 0) {
        setpgid(0, 0);
        if (chdir(directory.c_str()) != 0) _exit(126);
        const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errors < 0) _exit(126);
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        dup2(errors, 2);
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        close(errors);
        setenv("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0:exitcode=23", 1);
        setenv("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1:exitcode=24", 1);
        const std::string seed = std::to_string(step.gameSeed);
        execl(options.headless.c_str(), options.headless.c_str(), "--lang", "de", "--check", "--seed", seed.c_str(),
              "--interactive", static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(child, child);
    runningChild = child;
    close(toChild[0]);
    close(fromChild[1]);
    int keysFd = toChild[1];
    const int screensFd = fromChild[0];

    const auto deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
    bool timedOut = false;
    bool brokenProtocol = false;
    std::string buffer;
    std::vector<std::string> lines;  // of the screen being read
    Screen screen;
    bool ended = false;  // "--- end ---" seen: the last screen follows
    char chunk[65536];
    for (;;) {
        // Whole lines first.
        std::size_t newline;
        std::size_t used = 0;
        while ((newline = buffer.find('\n', used)) != std::string::npos) {
            std::string text = buffer.substr(used, newline - used);
            used = newline + 1;
            if (ended) continue;
            if (lines.empty() && text == "--- end ---") {
                // No key is read any more.
                ended = true;
                if (keysFd >= 0) close(keysFd);
                keysFd = -1;
                continue;
            }
            if (lines.size() < static_cast<std::size_t>(Screen::Height)) {
                lines.push_back(std::move(text));
                continue;
            }
            if (!screen.read(lines, text)) {
                brokenProtocol = true;
                break;
            }
            ++tally.screens;
            watch.screen(screen);
            Keys keys;
            if (trace) {
                for (const std::string& l : lines) std::fprintf(trace, "%s\n", l.c_str());
                std::fprintf(trace, "%s\n", text.c_str());
            }
            if (keysFd >= 0 && player.answer(screen, keys)) {
                if (trace) std::fprintf(trace, ">>> %s\n", scriptText(keys).c_str());
                watch.typed(keys);
                const std::string line = scriptText(keys) + "\n";
                step.keys.insert(step.keys.end(), keys.begin(), keys.end());
                if (!writeAllTo(keysFd, line)) {
                    close(keysFd);
                    keysFd = -1;
                }
            } else if (keysFd >= 0) {
                // The keys run out here.
                close(keysFd);
                keysFd = -1;
            }
            lines.clear();
        }
        buffer.erase(0, used);
        if (brokenProtocol) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{screensFd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t got = read(screensFd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) break;  // the game has ended
        buffer.append(chunk, static_cast<std::size_t>(got));
    }
    if (keysFd >= 0) close(keysFd);
    close(screensFd);
    tally.keysTyped += static_cast<long>(step.keys.size());

    int status = 0;
    if (timedOut || brokenProtocol)
        killChild(child, status);
    else  // its output is closed: the game is at its end, unless it hangs there
        timedOut = waitOrKill(child, deadline, status, 1);
    runningChild = 0;
    Outcome o = classify(status, timedOut, readAll(errorsPath));
    if (brokenProtocol && !o.failed) {
        o.failed = true;
        o.signature = "interactive: a screen without its key line";
    }
    if (!o.failed) {
        if (o.status == 0) ++tally.endedByItself;
        if (o.status == 3) ++tally.keysRanOut;
        tally.keysRead += o.keysRead >= 0 ? o.keysRead : static_cast<long>(step.keys.size());
    }
    return o;
}

struct Played {
    Outcome outcome;
    int failingStep = -1;
};

// A step that works on the files of the working directory rather than
// running the game.
void prepare(const Step& s, const std::string& directory) {
    switch (s.kind) {
        case Step::Hurt: applyDamage(s, directory); break;
        case Step::Generate: writeGeneratedSaves(s.value, directory); break;
        case Step::Run: break;
    }
}

std::string scratchRoot;
// Where this process plays its cases: each worker has its own.
std::string caseDirectory;

// Plays a case's steps in a fresh directory; stops at the first failing run.
// With `keepUpTo` >= 0 the directory's files before that step are copied to
// `keepTo`.
Played play(const Case& c, int keepUpTo = -1, const std::string& keepTo = "") {
    const std::string scratch = caseDirectory;
    const std::string directory = scratch + "/work";
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(directory);
    Played p;
    for (int i = 0; i < static_cast<int>(c.steps.size()); ++i) {
        const Step& s = c.steps[static_cast<std::size_t>(i)];
        if (i == keepUpTo) {
            fs::create_directories(keepTo);
            fs::copy(directory, keepTo, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        }
        if (s.kind != Step::Run) {
            prepare(s, directory);
            continue;
        }
        Outcome o = runGame(directory, scratch, s);
        if (o.failed) {
            p.outcome = std::move(o);
            p.failingStep = i;
            return p;
        }
    }
    return p;
}

// Makes the case of a seed by playing it: the runs and the damage between
// them are drawn from the seed, the keys of each run chosen by a player on
// the screens it meets and recorded. Stops at the first failing run.
struct Made {
    Case c;
    Played played;
    Events reached;
};
Made makeCase(uint32_t seed) {
    const std::string scratch = caseDirectory;
    const std::string directory = scratch + "/work";
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(directory);
    Made made;
    made.c.seed = seed;
    Dice dice(seed);
    const int runs = dice.chance(35) ? 1 : dice.between(2, 3);
    // Some cases start from saves made up inside every range the loader
    // allows, and load one of them first.
    const bool generated = dice.chance(25);
    if (generated) {
        Step g;
        g.kind = Step::Generate;
        g.value = static_cast<uint32_t>(dice.next());
        made.c.steps.push_back(g);
        prepare(g, directory);
    }
    for (int r = 0; r < runs; ++r) {
        bool damaged = false;
        if (r > 0) {
            for (int d = dice.below(4); d > 0; --d) {
                made.c.steps.push_back(damageStep(dice));
                prepare(made.c.steps.back(), directory);
                damaged = true;
            }
        }
        Step run;
        run.gameSeed = static_cast<uint32_t>(dice.next());
        const bool loadFirst = (r == 0 && generated) || (r > 0 && (damaged ? dice.chance(70) : dice.chance(40)));
        Player player(dice, r == 0, loadFirst);
        EventWatch watch;
        Outcome o = runInteractive(directory, scratch, run, player, watch);
        made.reached |= watch.seen();
        made.c.steps.push_back(std::move(run));
        if (o.failed) {
            made.played.outcome = std::move(o);
            made.played.failingStep = static_cast<int>(made.c.steps.size()) - 1;
            break;
        }
    }
    return made;
}

// A case as a worker reports it: what it reached, what it cost, and for a
// failing case its text and how it failed, so the monkey can shrink it.
struct CaseReport {
    uint32_t seed = 0;
    Events reached;
    Tally tally;  // of this case alone
    bool failed = false;
    int failingStep = -1;
    std::string signature;
    std::string text;
};

std::string encode(const CaseReport& r) {
    char head[256];
    std::snprintf(head, sizeof head, "case %u %lu %d %d %ld %ld %ld %ld %ld %ld %zu %zu\n", r.seed,
                  r.reached.to_ulong(), r.failed ? 1 : 0, r.failingStep, r.tally.runs, r.tally.screens,
                  r.tally.keysTyped, r.tally.keysRead, r.tally.endedByItself, r.tally.keysRanOut, r.signature.size(),
                  r.text.size());
    return head + r.signature + r.text;
}

// Takes one whole report off the front of `buffer`; false while it is not all there.
bool decode(std::string& buffer, CaseReport& r) {
    const std::size_t newline = buffer.find('\n');
    if (newline == std::string::npos) return false;
    unsigned long bits = 0;
    int failed = 0;
    std::size_t signatureSize = 0, textSize = 0;
    if (std::sscanf(buffer.c_str(), "case %u %lu %d %d %ld %ld %ld %ld %ld %ld %zu %zu", &r.seed, &bits, &failed,
                    &r.failingStep, &r.tally.runs, &r.tally.screens, &r.tally.keysTyped, &r.tally.keysRead,
                    &r.tally.endedByItself, &r.tally.keysRanOut, &signatureSize, &textSize) != 12) {
        std::fprintf(stderr, "korvalis_monkey: a worker's report is garbled\n");
        std::exit(2);
    }
    if (buffer.size() < newline + 1 + signatureSize + textSize) return false;
    r.reached = Events(bits);
    r.failed = failed != 0;
    r.signature = buffer.substr(newline + 1, signatureSize);
    r.text = buffer.substr(newline + 1 + signatureSize, textSize);
    buffer.erase(0, newline + 1 + signatureSize + textSize);
    return true;
}

// A worker: plays the cases k = index, index + jobs, ... of `total` and
// reports each on `fd`, until they are done or the monkey stops listening.
[[noreturn]] void runWorker(int index, int jobs, int total, int fd) {
    caseDirectory = scratchRoot + "/worker" + std::to_string(index);
    for (int k = index; k < total; k += jobs) {
        const Tally before = tally;
        const Made made = makeCase(options.firstSeed + static_cast<uint32_t>(k));
        CaseReport r;
        r.seed = made.c.seed;
        r.reached = made.reached;
        r.tally.runs = tally.runs - before.runs;
        r.tally.screens = tally.screens - before.screens;
        r.tally.keysTyped = tally.keysTyped - before.keysTyped;
        r.tally.keysRead = tally.keysRead - before.keysRead;
        r.tally.endedByItself = tally.endedByItself - before.endedByItself;
        r.tally.keysRanOut = tally.keysRanOut - before.keysRanOut;
        r.failed = made.played.outcome.failed;
        r.failingStep = made.played.failingStep;
        r.signature = made.played.outcome.signature;
        if (r.failed) r.text = caseText(made.c);
        if (!writeAllTo(fd, encode(r))) break;
    }
    close(fd);
    std::error_code ec;
    fs::remove_all(caseDirectory, ec);
    // Straight out: the monkey's own end (its leak check) is the monkey's.
    _exit(0);
}

long keyCount(const Case& c) {
    long n = 0;
    for (const auto& s : c.steps) n += static_cast<long>(s.keys.size());
    return n;
}

// Shrinks a failing case: later steps go, earlier steps go where they can,
// then the failing run's keys are cut (shortest failing prefix, then chunks
// and single keys left out) while time is left.
Case shrink(Case c, int failingStep, const std::string& signature) {
    const auto deadline = Clock::now() + std::chrono::seconds(options.shrinkSeconds);
    auto stillFails = [&](const Case& candidate) {
        const Played p = play(candidate);
        return p.outcome.failed && p.outcome.signature == signature &&
               p.failingStep == static_cast<int>(candidate.steps.size()) - 1;
    };
    c.steps.resize(static_cast<std::size_t>(failingStep) + 1);

    // Earlier steps, last first: damage and whole runs.
    for (int i = static_cast<int>(c.steps.size()) - 2; i >= 0 && Clock::now() < deadline; --i) {
        Case candidate = c;
        candidate.steps.erase(candidate.steps.begin() + i);
        if (stillFails(candidate)) c = std::move(candidate);
    }

    auto shortenKeys = [&](std::size_t index) {
        // The shortest prefix that fails, by halving.
        std::size_t low = 0, high = c.steps[index].keys.size();
        while (low < high && Clock::now() < deadline) {
            const std::size_t middle = low + (high - low) / 2;
            Case candidate = c;
            candidate.steps[index].keys.resize(middle);
            if (stillFails(candidate))
                high = middle;
            else
                low = middle + 1;
        }
        if (high < c.steps[index].keys.size()) {
            Case candidate = c;
            candidate.steps[index].keys.resize(high);
            if (stillFails(candidate)) c = std::move(candidate);
        }
        // Chunks left out, from halves down to single keys.
        for (std::size_t chunk = c.steps[index].keys.size() / 2; chunk >= 1 && Clock::now() < deadline; chunk /= 2) {
            for (std::size_t at = 0; at < c.steps[index].keys.size() && Clock::now() < deadline;) {
                Case candidate = c;
                Keys& keys = candidate.steps[index].keys;
                const std::size_t end = std::min(keys.size(), at + chunk);
                keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(at),
                           keys.begin() + static_cast<std::ptrdiff_t>(end));
                if (stillFails(candidate))
                    c = std::move(candidate);
                else
                    at += chunk;
            }
            if (chunk == 1) break;
        }
    };
    shortenKeys(c.steps.size() - 1);
    // Then the runs that made the save files the failing run meets.
    for (std::size_t i = c.steps.size() - 1; i-- > 0 && Clock::now() < deadline;)
        if (c.steps[i].kind == Step::Run) shortenKeys(i);
    return c;
}

void report(const Case& original, const Played& first) {
    const std::string& signature = first.outcome.signature;
    std::printf("monkey: case %u FAILS: %s\n", original.seed, signature.c_str());
    std::fflush(stdout);
    const Case small = shrink(original, first.failingStep, signature);
    const std::string directory = options.findings + "/seed-" + std::to_string(original.seed);
    std::error_code ec;
    fs::remove_all(directory, ec);
    fs::create_directories(directory);
    const int last = static_cast<int>(small.steps.size()) - 1;
    const Played again = play(small, last, directory + "/files");
    fs::create_directories(directory + "/files");
    writeAll(directory + "/case.txt", "# korvalis_monkey case; play it again with --case\n" + caseText(small));
    const Step& run = small.steps[static_cast<std::size_t>(last)];
    writeAll(directory + "/keys",
             std::string("#!korvalis seed ") + std::to_string(run.gameSeed) + "\n" + scriptText(run.keys) + "\n");
    writeAll(directory + "/stderr", again.outcome.detail);
    std::printf("monkey: seed %u: shrunk from %ld keys in %zu steps to %zu keys in %zu steps%s\n", original.seed,
                keyCount(original), original.steps.size(), run.keys.size(), small.steps.size(),
                again.outcome.signature == signature ? "" : " (the shrunk case fails differently now!)");
    std::printf(
        "monkey: written to %s/ (case.txt, keys, stderr; files/ holds the save files the failing run "
        "starts with)\n",
        directory.c_str());
    std::printf(
        "monkey: replay: cp -r %s/files /tmp/replay && cd /tmp/replay && korvalis-headless --lang de --check --keys "
        "%s/keys\n",
        directory.c_str(), fs::absolute(directory).c_str());
    std::printf("monkey: keys: %s\n", scriptText(run.keys).c_str());
    std::printf("%s\n", again.outcome.detail.c_str());
    std::fflush(stdout);
}

bool parseNumber(const char* text, long long lowest, long long highest, long long& out) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || v < lowest || v > highest) return false;
    out = v;
    return true;
}

int usage(const std::string& message) {
    std::fprintf(stderr, "korvalis_monkey: %s\n%s", message.c_str(), usageText);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto number = [&](long long lowest, long long highest, long long& out) {
            return i + 1 < argc && parseNumber(argv[++i], lowest, highest, out);
        };
        long long v = 0;
        if (arg == "--help") {
            std::fputs(usageText, stdout);
            return 0;
        } else if (arg == "--headless" && i + 1 < argc) {
            options.headless = argv[++i];
        } else if (arg == "--findings" && i + 1 < argc) {
            options.findings = argv[++i];
        } else if (arg == "--trace" && i + 1 < argc) {
            options.trace = argv[++i];
        } else if (arg == "--case" && i + 1 < argc) {
            options.caseFile = argv[++i];
        } else if (arg == "--cases" && number(0, 100000000, v)) {
            options.cases = static_cast<int>(v);
        } else if (arg == "--first-seed" && number(0, 4294967295LL, v)) {
            options.firstSeed = static_cast<uint32_t>(v);
        } else if (arg == "--timeout" && number(1, 3600, v)) {
            options.timeoutSeconds = static_cast<int>(v);
        } else if (arg == "--shrink-seconds" && number(0, 36000, v)) {
            options.shrinkSeconds = static_cast<int>(v);
        } else if (arg == "--show" && number(0, 4294967295LL, v)) {
            options.show = true;
            options.firstSeed = static_cast<uint32_t>(v);
        } else if (arg == "--max-findings" && number(1, 1000000, v)) {
            options.maxFindings = static_cast<int>(v);
        } else if (arg == "--jobs" && number(1, MaxJobs, v)) {
            options.jobs = static_cast<int>(v);
        } else {
            return usage("bad argument '" + arg + "'");
        }
    }
    if (options.headless.empty()) return usage("--headless is needed");
    options.headless = fs::absolute(options.headless).string();
    if (access(options.headless.c_str(), X_OK) != 0) return usage("cannot run " + options.headless);

    // A game that ends while keys are on their way must not end the monkey.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, stopChild);
    std::signal(SIGTERM, stopChild);
    std::signal(SIGHUP, stopChild);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvalis-monkey.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("korvalis_monkey: mkdtemp");
        return 2;
    }
    scratchRoot = pattern;
    caseDirectory = scratchRoot + "/case";

    std::vector<Case> cases;
    if (!options.caseFile.empty()) {
        Case c;
        if (!parseCase(readAll(options.caseFile), c) || c.steps.empty())
            return usage("cannot read the case in " + options.caseFile);
        cases.push_back(std::move(c));
    }

    if (options.show) {
        if (!options.trace.empty()) {
            trace = std::fopen(options.trace.c_str(), "w");
            if (!trace) return usage("cannot write " + options.trace);
        }
        const Made made = makeCase(options.firstSeed);
        std::fputs(caseText(made.c).c_str(), stdout);
        if (trace) std::fclose(trace);
        std::error_code ec;
        fs::remove_all(scratchRoot, ec);
        return 0;
    }

    const auto start = Clock::now();
    int findings = 0;
    long played = 0;
    std::array<long, EventCount> reached{};
    if (!options.caseFile.empty()) {
        const Played p = play(cases[0]);
        played = 1;
        if (p.outcome.failed) {
            ++findings;
            report(cases[0], p);
        }
    } else {
        // The workers play the cases; the monkey gathers their reports and
        // shrinks the failing cases itself, one after the other.
        struct Worker {
            pid_t pid;
            int fd;
            std::string buffer;
        };
        std::vector<Worker> workers;
        const int jobs = std::min(options.jobs, std::max(options.cases, 1));
        for (int w = 0; w < jobs; ++w) {
            int fds[2];
            if (pipe2(fds, O_CLOEXEC) != 0) {
                std::perror("korvalis_monkey: pipe");
                return 2;
            }
            std::fflush(stdout);
            const pid_t pid = fork();
            if (pid < 0) {
                std::perror("korvalis_monkey: fork");
                return 2;
            }
            if (pid == 0) {
                close(fds[0]);
                for (const Worker& other : workers) close(other.fd);
                for (auto& worker : workerPids) worker = 0;
                runWorker(w, jobs, options.cases, fds[1]);
            }
            close(fds[1]);
            workerPids[w] = pid;
            workers.push_back({pid, fds[0], {}});
        }
        auto stopWorkers = [&] {
            for (Worker& w : workers) {
                if (w.fd >= 0) close(w.fd);
                w.fd = -1;
                kill(w.pid, SIGTERM);
            }
        };
        for (;;) {
            std::vector<pollfd> polled;
            for (const Worker& w : workers)
                if (w.fd >= 0) polled.push_back({w.fd, POLLIN, 0});
            if (polled.empty()) break;
            if (poll(polled.data(), polled.size(), -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            for (Worker& w : workers) {
                if (w.fd < 0) continue;
                bool ready = false;
                for (const pollfd& p : polled)
                    if (p.fd == w.fd && p.revents) ready = true;
                if (!ready) continue;
                char chunk[65536];
                const ssize_t got = read(w.fd, chunk, sizeof chunk);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) {
                    close(w.fd);
                    w.fd = -1;
                    continue;
                }
                w.buffer.append(chunk, static_cast<std::size_t>(got));
                CaseReport r;
                while (findings < options.maxFindings && decode(w.buffer, r)) {
                    ++played;
                    for (int e = 0; e < EventCount; ++e)
                        reached[static_cast<std::size_t>(e)] += r.reached[static_cast<std::size_t>(e)];
                    tally.runs += r.tally.runs;
                    tally.screens += r.tally.screens;
                    tally.keysTyped += r.tally.keysTyped;
                    tally.keysRead += r.tally.keysRead;
                    tally.endedByItself += r.tally.endedByItself;
                    tally.keysRanOut += r.tally.keysRanOut;
                    if (r.failed) {
                        ++findings;
                        Case c;
                        Played p;
                        parseCase(r.text, c);
                        p.outcome.failed = true;
                        p.outcome.signature = r.signature;
                        p.failingStep = r.failingStep;
                        report(c, p);
                        if (findings >= options.maxFindings) stopWorkers();
                    }
                    if (options.cases >= 200 && played % 100 == 0) {
                        std::printf("monkey: %ld cases, %ld runs, %ld keys typed, %d findings\n", played, tally.runs,
                                    tally.keysTyped, findings);
                        std::fflush(stdout);
                    }
                }
            }
        }
        for (Worker& w : workers) {
            int status = 0;
            waitpid(w.pid, &status, 0);
            workerPids[&w - workers.data()] = 0;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "monkey: %ld cases (seeds %u..%u), %ld runs, %ld screens read, %ld keys typed, %ld read by passing runs; "
        "runs ended by the game %ld, by running out of keys %ld; %d findings; %.0f s\n",
        played, options.caseFile.empty() ? options.firstSeed : cases[0].seed,
        options.caseFile.empty() ? options.firstSeed + static_cast<uint32_t>(played) - 1 : cases[0].seed, tally.runs,
        tally.screens, tally.keysTyped, tally.keysRead, tally.endedByItself, tally.keysRanOut, findings, seconds);
    if (options.caseFile.empty()) {
        std::printf("monkey: cases that reached each outcome (of %ld):\n", played);
        for (int e = 0; e < EventCount; ++e)
            std::printf("monkey:   %-32s %ld\n", eventName(static_cast<Event>(e)),
                        reached[static_cast<std::size_t>(e)]);
    }
    std::error_code ec;
    fs::remove_all(scratchRoot, ec);
    return findings == 0 ? 0 : 1;
}
