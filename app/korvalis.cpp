// Korvalis on the real terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "Program.h"
#include "console/Console.h"
#include "flow/ClubScreen.h"
#include "flow/MainMenu.h"
#include "flow/SafetyNet.h"
#include "platform/CursesBackend.h"
#include "platform/HeadlessBackend.h"
#include "state/Catalog.h"
#include "state/Club.h"
#include "state/Cp850.h"
#include "state/DataDirs.h"
#include "state/Random.h"
#include "state/SaveGame.h"

namespace {

using korvalis::ExitError;
using korvalis::ExitUsage;

// One pause unit in milliseconds: KORVALIS_PAUSE_MS if it is a whole number
// from 0 to 1000, else 1.
int pauseUnitFromEnvironment() {
    const char* text = std::getenv("KORVALIS_PAUSE_MS");
    if (!text || !*text) return 1;
    long v = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return 1;
        v = v * 10 + (*c - '0');
        if (v > 1000) return 1;
    }
    return static_cast<int>(v);
}

const char* const usageText =
    "Usage: korvalis [--seed N] [--record FILE] [--dir DIR] [--handover]\n"
    "                [--news] [--continue | --restore] [--lang de|en]\n"
    "       korvalis --club DIR [--seat NAME] [--play NAME] [--lang de|en]\n"
    "       korvalis --help | --version\n"
    "\n"
    "Starts Korvalis, a turn-based space strategy game, in this terminal\n"
    "(at least 80 x 25 characters).\n"
    "\n"
    "  --seed N       seed the random generator with N (0..4294967295) instead\n"
    "                 of the clock, as KORVALIS_SEED does; --seed wins over it\n"
    "  --record FILE  also write every key the game reads to FILE, in the\n"
    "                 notation of korvalis-headless, after a first line that\n"
    "                 names the seed; 'korvalis-headless --keys FILE' plays\n"
    "                 the same game again\n"
    "  --dir DIR      keep saves and safety points in DIR (created if need be)\n"
    "                 instead of $XDG_DATA_HOME/korvalis; '--dir .' keeps them\n"
    "                 in the working directory\n"
    "  --continue     go on with the newest safety point\n"
    "  --restore      list the safety points and go on with the one chosen\n"
    "  --handover     with two or more humans, a page naming the next player\n"
    "                 before each human turn\n"
    "  --news         a human's turn opens with its news since its last turn\n"
    "                 (what befell its planets and alliances), and the orders\n"
    "                 screen counts them; the news is behind the key n in\n"
    "                 every game, and a club game always shows it\n"
    "  --club DIR     the club screen of the club folder DIR (see\n"
    "                 korvalis-club(6)): your games, their turns, and new\n"
    "                 games with seats bound to the club's members\n"
    "  --seat NAME    with --club: play as member NAME (what the club's SSH\n"
    "                 keys run); without it you play as your login\n"
    "  --play NAME    with --club: play your turn in game NAME at once, and\n"
    "                 return to the shell when the turn passes\n"
    "  --lang de|en   the language of the game's texts: German (the game's\n"
    "                 own) or English; without it the locale chooses\n"
    "                 (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), German where\n"
    "                 the game has no texts in its language\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Environment: KORVALIS_SEED (seed, 0..4294967295), KORVALIS_PAUSE_MS (one\n"
    "pause unit in ms, 0..1000, default 1), ESCDELAY (ms to wait after Esc,\n"
    "default 25).\n"
    "Saved games: KV1.dat and KV2.dat (free game), KV1m.dat and KV2m.dat\n"
    "(missions) and the last ten safety points (safety/) in the data directory,\n"
    "$XDG_DATA_HOME/korvalis or ~/.local/share/korvalis; \"Speichern / Laden\"\n"
    "in the main menu puts the saves elsewhere. The F5 colours are kept in\n"
    "$XDG_CONFIG_HOME/korvalis or ~/.config/korvalis. See korvalis(6).\n";

// An argument as an error message may quote it: control characters (a line
// end among them) become '?', so the message stays one line.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    return out + "'";
}

// Bad usage: one line on standard error, before the terminal is touched.
int usageError(const std::string& message) {
    std::fprintf(stderr, "korvalis: %s (see 'korvalis --help')\n", message.c_str());
    return ExitUsage;
}

// Whether FILE could be written as the record, found out without creating or
// emptying it: a game that then cannot start leaves an earlier record as it
// was. 0, or the errno that says why not.
int recordProblem(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return 0;
    }
    if (errno == ENXIO) return 0;  // a pipe nobody reads yet; it may have a reader when the game starts
    if (errno != ENOENT) return errno;
    // A new file: its folder must be there and take it.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

// The record file. Every write is flushed at once, so the record is whole
// however the game ends. The first failed write is kept for the end of the
// game, and nothing is written after it: a record may stop short, but never
// skips keys in its middle.
class Record {
public:
    // Creates or empties the file; false (errno set) if it cannot be opened.
    bool open(const std::string& path) {
        file_ = std::fopen(path.c_str(), "w");
        return file_ != nullptr;
    }
    bool isOpen() const { return file_ != nullptr; }
    void write(const std::string& text) {
        if (!file_ || error_) return;
        errno = 0;
        if (std::fputs(text.c_str(), file_) == EOF || std::fflush(file_) == EOF) error_ = errno ? errno : EIO;
    }
    // Closes the file; the errno of the first failed write or of the close, or 0.
    int close() {
        if (!file_) return error_;
        errno = 0;
        if (std::fclose(file_) == EOF && !error_) error_ = errno ? errno : EIO;
        file_ = nullptr;
        return error_;
    }

private:
    std::FILE* file_ = nullptr;
    int error_ = 0;
};

// Passes everything to the terminal and writes each key read to the record.
class RecordingBackend : public korvalis::Backend {
public:
    RecordingBackend(korvalis::Backend& inner, Record& out) : inner_(inner), out_(out) {}
    void present(const korvalis::ScreenModel& model) override { inner_.present(model); }
    korvalis::Key readKey(const korvalis::ScreenModel& model) override {
        const korvalis::Key k = inner_.readKey(model);
        std::string text = korvalis::keyScriptText(k);
        // A line per Enter keeps a long record readable; line ends are no keys.
        if (k.code == korvalis::KeyEnter && !k.extended && !text.empty()) text += '\n';
        if (!text.empty()) out_.write(text);
        return k;
    }
    void sleepMs(int ms) override { inner_.sleepMs(ms); }
    void poll() override { inner_.poll(); }

private:
    korvalis::Backend& inner_;
    Record& out_;
};

// A path as the shell takes it back: in single quotes, each quote spelled
// out.
std::string shellWord(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string workingDirectory() {
    char dir[4096];
    return getcwd(dir, sizeof dir) ? std::string(dir) : std::string(".");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvalis;
    std::string recordFile;
    std::string seedText;
    std::string dirOption;
    bool dirGiven = false;
    std::string clubDir;
    std::string playName;
    std::string seatName;
    std::string langOption;
    bool langGiven = false;
    bool news = false;
    SafetyNet net;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // "--name VALUE" or "--name=VALUE"; false when the value is missing.
        auto value = [&](const std::string& name, std::string& out) {
            if (arg == name) {
                if (i + 1 >= argc) return false;
                out = argv[++i];
            } else {
                out = arg.substr(name.size() + 1);
            }
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usageText, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::fputs("korvalis " KORVALIS_VERSION "\n", stdout);
            return 0;
        }
        if (arg == "--seed" || arg.rfind("--seed=", 0) == 0) {
            uint32_t parsed = 0;
            if (!value("--seed", seedText)) return usageError("--seed needs a number");
            if (!parseSeed(seedText.c_str(), parsed))
                return usageError("--seed takes a whole number from 0 to 4294967295, not " + quoted(seedText));
        } else if (arg == "--record" || arg.rfind("--record=", 0) == 0) {
            if (!value("--record", recordFile) || recordFile.empty()) return usageError("--record needs a file name");
        } else if (arg == "--dir" || arg.rfind("--dir=", 0) == 0) {
            if (!value("--dir", dirOption) || dirOption.empty()) return usageError("--dir needs a directory");
            dirGiven = true;
        } else if (arg == "--continue" || arg == "--restore") {
            const StartWith start = arg == "--continue" ? StartWith::NewestPoint : StartWith::PointList;
            if (net.start != StartWith::Menu && net.start != start)
                return usageError("--continue and --restore exclude each other");
            net.start = start;
        } else if (arg == "--club" || arg.rfind("--club=", 0) == 0) {
            if (!value("--club", clubDir) || clubDir.empty()) return usageError("--club needs a club folder");
        } else if (arg == "--play" || arg.rfind("--play=", 0) == 0) {
            if (!value("--play", playName) || playName.empty()) return usageError("--play needs a game name");
        } else if (arg == "--seat" || arg.rfind("--seat=", 0) == 0) {
            if (!value("--seat", seatName) || seatName.empty()) return usageError("--seat needs a member's name");
            if (!club::isLogin(seatName)) return usageError("--seat takes a member's name, not " + quoted(seatName));
        } else if (arg == "--handover") {
            net.handover = true;
        } else if (arg == "--news") {
            news = true;
        } else if (arg == "--lang" || arg.rfind("--lang=", 0) == 0) {
            if (!value("--lang", langOption) || langOption.empty()) return usageError("--lang needs de or en");
            langGiven = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError("unknown option " + quoted(arg));
        } else {
            return usageError("unexpected argument " + quoted(arg));
        }
    }
    const bool club = !clubDir.empty();
    if (!playName.empty() && !club) return usageError("--play needs --club");
    if (!seatName.empty() && !club) return usageError("--seat needs --club");
    if (club && (dirGiven || net.start != StartWith::Menu || !recordFile.empty()))
        return usageError("--club goes with no --dir, --continue, --restore or --record");
    std::string login;
    std::string said;
    if (club) {
        // The club works with the folder's full path: a turn is played with
        // the game's folder as the working directory.
        char* full = realpath(clubDir.c_str(), nullptr);
        if (!full) {
            std::fprintf(stderr, "korvalis: no club folder %s: %s\n", quoted(clubDir).c_str(), std::strerror(errno));
            return 1;
        }
        clubDir = full;
        std::free(full);
        // Only the club's account may open its folder, and nobody else may
        // enter it: anything else is refused before the terminal is touched.
        if (std::string problem; !club::checkClubFolder(clubDir, problem)) {
            std::fprintf(stderr, "korvalis: %s\n", problem.c_str());
            return 1;
        }
        login = seatName.empty() ? club::currentLogin() : seatName;
        if (login.empty()) {
            std::fputs("korvalis: this account has no name the club could seat\n", stderr);
            return 1;
        }
        if (!club::isPlayer(clubDir, login)) {
            std::fprintf(stderr, "korvalis: %s is no member of the club %s\n", quoted(login).c_str(),
                         quoted(clubDir).c_str());
            return 1;
        }
        if (!playName.empty()) {
            club::Turn turn;
            if (club::isGameName(playName)) club::settleGame(clubDir, playName);
            if (!club::isGameName(playName) || !club::filesSound(clubDir, playName) ||
                !club::readTurn(clubDir, playName, turn)) {
                std::fprintf(stderr, "korvalis: no sound game %s in the club\n", quoted(playName).c_str());
                return 1;
            }
            if (turn.over || !turn.human || turn.login != login) {
                std::fprintf(stderr, "korvalis: it is not your turn in %s (%s)\n", quoted(playName).c_str(),
                             turn.over    ? "the game is over"
                             : turn.human ? (turn.login + "'s turn").c_str()
                                          : "a computer's turn");
                return 1;
            }
            if (const auto holder = club::whoPlays(clubDir, playName)) {
                std::fprintf(stderr, "korvalis: %s is being played by %s\n", quoted(playName).c_str(),
                             holder->login.empty() ? "somebody" : holder->login.c_str());
                return 1;
            }
        }
        // Everything a club game writes is the club account's, nobody else's.
        umask(077);
    }
    // A game resumed from its newest safety point goes on with the options it
    // was played with, unless the command line names them anew.
    if (!club && net.start != StartWith::Menu) {
        const std::string data =
            dirGiven ? dirOption : xdgDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), ".local/share");
        std::string pointLang;
        bool pointHandover = false, pointNews = false;
        if (!data.empty() && newestPointOptions(data + "/safety", pointLang, pointHandover, pointNews)) {
            if (!langGiven && !pointLang.empty()) {
                langOption = pointLang;
                langGiven = true;
            }
            net.handover = net.handover || pointHandover;
            news = news || pointNews;
        }
    }
    // The language of every text: --lang, else the locale.
    const LanguageChoice language = chooseLanguage(langGiven ? langOption.c_str() : nullptr);
    // The shell line's --lang: the language asked for, as the game went on.
    if (langGiven) net.lang = langOption == "en" ? "en" : "de";
    if (!language.error.empty()) {
        if (language.usage) return usageError(language.error);
        std::fprintf(stderr, "korvalis: %s\n", language.error.c_str());
        return ExitError;
    }
    // Said once, before the terminal is taken: the line waits on the
    // terminal the game gives back.
    if (!language.notice.empty()) std::fprintf(stderr, "korvalis: %s\n", language.notice.c_str());
    // The game seeds itself at start-up from KORVALIS_SEED, or the clock.
    if (!seedText.empty()) setenv("KORVALIS_SEED", seedText.c_str(), 1);
    std::string seed;
    if (!recordFile.empty()) {
        if (const int problem = recordProblem(recordFile)) {
            std::fprintf(stderr, "korvalis: cannot write %s: %s\n", quoted(recordFile).c_str(), std::strerror(problem));
            return ExitUsage;
        }
        // The game seeds itself from KORVALIS_SEED; the record names that seed.
        seed = std::to_string(startupSeed());
        setenv("KORVALIS_SEED", seed.c_str(), 1);
    }
    // The record is named from where the program was started, whatever
    // directory the game then keeps its files in.
    if (!recordFile.empty() && recordFile[0] != '/') recordFile = workingDirectory() + "/" + recordFile;
    // The data directory: --dir, else the XDG one, else (with a notice at the
    // end) the working directory. The game works in it, so the save paths and
    // the save-path screen are relative to it.
    std::string notice;
    if (club) {
        if (chdir(clubDir.c_str()) != 0) {
            std::fprintf(stderr, "korvalis: cannot use the club folder %s: %s\n", quoted(clubDir).c_str(),
                         std::strerror(errno));
            return 1;
        }
    } else if (dirGiven) {
        if (!makeDirectories(dirOption) || chdir(dirOption.c_str()) != 0) {
            std::fprintf(stderr, "korvalis: cannot use the directory %s: %s\n", quoted(dirOption).c_str(),
                         std::strerror(errno ? errno : ENOTDIR));
            return ExitUsage;
        }
    } else {
        const std::string data = xdgDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), ".local/share");
        // In the player's language; the folder's name goes in as the file
        // system has it.
        if (data.empty()) {
            notice = "korvalis: " +
                     toUtf8(text(language.catalog.get(),
                                 "HOME ist nicht gesetzt; Spielstände liegen im Arbeitsverzeichnis."_cp)) +
                     "\n";
        } else if (!makeDirectories(data) || chdir(data.c_str()) != 0) {
            notice = "korvalis: " +
                     toUtf8(text(language.catalog.get(),
                                 "%s lässt sich nicht anlegen; Spielstände liegen im Arbeitsverzeichnis."_cp)) +
                     "\n";
            if (const std::size_t at = notice.find("%s"); at != std::string::npos) notice.replace(at, 2, data);
        }
    }
    // A club game keeps no safety points: its folder holds the game as it
    // was at the start of the turn.
    net.folder = club ? "" : "safety";
    const std::string config = xdgDirectory(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), ".config");
    // The members of a club share its account's home: each keeps colours of
    // their own.
    if (!config.empty()) net.colourFile = config + (seatName.empty() ? "/colours" : "/colours-" + seatName);
    // A save that meets the file size limit must fail with an error the game
    // reports, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    int status = 0;
    Record record;
    try {
        CursesBackend terminal(language.catalog.get());
        // Only now that the terminal is there is the record created: a game
        // that cannot start leaves the file as it was.
        if (!recordFile.empty()) {
            if (!record.open(recordFile)) {
                const int error = errno;
                terminal.shutdown();
                std::fprintf(stderr, "korvalis: cannot write %s: %s\n", quoted(recordFile).c_str(),
                             std::strerror(error));
                return ExitUsage;
            }
            record.write(SeedLinePrefix + seed + "\n");
        }
        RecordingBackend recorder(terminal, record);
        // The one game of this process, played on this terminal.
        const auto world = std::make_unique<World>();
        World& w = *world;
        Console console;
        w.console = &console;
        w.texts = language.catalog.get();
        w.newsShown = news;
        net.news = news;
        setBackend(w, record.isOpen() ? static_cast<Backend*>(&recorder) : &terminal);
        setPauseUnitMs(w, pauseUnitFromEnvironment());
        installSafetyNet(w, net);
        try {
            if (!club) {
                mainMenu(w);
            } else {
                const ClubPlayer player{login, nullptr};
                prepareClubWorld(w);
                if (playName.empty())
                    clubScreen(w, clubDir, player);
                else {
                    const ClubPlay played = playClubGame(w, clubDir, playName, player, said);
                    if (played == ClubPlay::NotYourTurn || played == ClubPlay::Busy || played == ClubPlay::Damaged)
                        status = 1;
                }
            }
        } catch (const QuitRequested&) {
            // Ctrl-C, SIGTERM or a hang-up: end as the shell expects, with a
            // safety point of a game whose turns were being played.
            if (net.inGame && isValidRecord(w.game)) takePointNow(w, net, ReasonQuit);
            status = 128 + CursesBackend::quitSignal();
        } catch (...) {
            setBackend(w, nullptr);
            terminal.shutdown();  // give the terminal back before the message
            throw;
        }
        setBackend(w, nullptr);
        terminal.shutdown();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvalis: %s\n", e.what());
        status = 1;
    } catch (...) {
        std::fprintf(stderr, "korvalis: %s\n", toUtf8(text(language.catalog.get(), "unbekannter Fehler"_cp)).c_str());
        status = 1;
    }
    // One line on how to go on with a game left unfinished, and where the
    // files went when the data directory was not to be had.
    if (!notice.empty()) std::fputs(notice.c_str(), stderr);
    // The game's texts are code page 850; the shell gets them as UTF-8.
    if (!said.empty()) std::printf("%s\n", toUtf8(said).c_str());
    if (net.unfinished) {
        // The folder's name goes in as the file system has it, and so do the
        // options the game was played with. When the last point could not be
        // written, the line says how far --continue goes back.
        const bool back = net.pointFailed && net.lastPointYear >= 0;
        std::string line = toUtf8(text(language.catalog.get(), back ? continueBackLine : continueLine));
        if (const std::size_t at = line.find("%s"); at != std::string::npos)
            line.replace(at, 2, (dirGiven ? " --dir " + shellWord(dirOption) : std::string()) + continueOptions(net));
        if (const std::size_t at = line.find("%d"); back && at != std::string::npos)
            line.replace(at, 2, std::to_string(net.lastPointYear));
        std::fputs(line.c_str(), stdout);
    }
    // A record that did not reach its file is no record: said once the
    // terminal is given back, and the game does not end as a success.
    if (const int error = record.close()) {
        std::fprintf(stderr, "korvalis: cannot write the record %s: %s\n", quoted(recordFile).c_str(),
                     std::strerror(error));
        if (status == 0) status = 1;
    }
    return status;
}
