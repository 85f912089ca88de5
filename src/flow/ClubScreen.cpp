#include "flow/ClubScreen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "console/Console.h"
#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "flow/GameCycle.h"
#include "flow/MainMenu.h"
#include "flow/Settings.h"
#include "state/Catalog.h"
#include "state/Club.h"
#include "state/CostTable.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "state/SaveGame.h"

namespace korvalis {

namespace {

// Leaves the game cycle once the turn has passed to another login.
struct TurnPassedSignal {};

// One sitting at a club game: what the game moments need to know and what
// they found out.
struct ClubTurn {
    std::string dir;
    std::string name;
    const ClubPlayer* player = nullptr;
    std::vector<club::Seat> seats;
    club::GameLock lock;
    bool bound = false;  // the game is in the club (a new one only once its seats are bound)
    int32_t year = 0;    // the year the sitting plays in
    int cwd = -1;        // the working directory to go back to
    // Found out on the way.
    bool passed = false;
    bool won = false;
    bool quit = false;  // "Ende" was chosen: the turn is broken off
    bool saveFailed = false;
    bool createFailed = false;
    std::string next;  // the login whose turn it is now
};

// A text of the club screen in the player's language.
std::string say(World& w, const char* german) { return text(w, german); }

std::string seatLogin(const std::vector<club::Seat>& seats, int participant) {
    for (const club::Seat& s : seats)
        if (s.participant == participant) return s.login;
    return {};
}

bool knownLogin(const ClubPlayer& player, const std::string& login) {
    if (!club::isLogin(login)) return false;
    return player.loginExists ? player.loginExists(login) : club::loginExists(login);
}

// ---- the report still due ---------------------------------------------------
//
// A turn handed over to another login is saved before that login's year
// report, which is then shown to them when they take the game up. The
// folder's file "due" names the year, the participant and the save pair it
// belongs to; any other pair (a save made during a turn, a copy) is taken up
// after its report, as the plain game does. The new pair's line is added
// before the pair is written and the old one dropped after, so whichever
// pair a crash leaves behind, its line is there if its report is due.

std::string dueFile(const std::string& dir, const std::string& name) { return club::gameFolder(dir, name) + "/due"; }

std::string digestText(uint64_t h) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

uint64_t digestOf(const unsigned char* bytes, std::size_t size) {
    uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

std::string fileDigest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "-";
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return digestText(digestOf(bytes.data(), bytes.size()));
}

// The line of the pair on disk.
std::string dueLine(const std::string& dir, const std::string& name, const GameState& g) {
    const std::string folder = club::gameFolder(dir, name);
    return std::to_string(g.year) + " " + std::to_string(g.currentPlayer) + " " + fileDigest(folder + "/KV1.dat") +
           " " + fileDigest(folder + "/KV2.dat") + "\n";
}

// The line of the pair a save of g writes: the same bytes the save puts down.
std::string pairLine(const GameState& g) {
    std::vector<unsigned char> one(BlockBSize), two(BlockASize);
    encodeRecord(g, one.data(), two.data());
    return std::to_string(g.year) + " " + std::to_string(g.currentPlayer) + " " +
           digestText(digestOf(one.data(), one.size())) + " " + digestText(digestOf(two.data(), two.size())) + "\n";
}

std::string readDue(const std::string& dir, const std::string& name) {
    std::ifstream in(dueFile(dir, name), std::ios::binary);
    if (!in) return {};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeDue(const std::string& dir, const std::string& name, const std::string& text) {
    const std::string path = dueFile(dir, name);
    const std::string temp = path + ".new";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, club::FileMode);
    if (fd < 0) return;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    fchmod(fd, club::FileMode);
    close(fd);
    if (!written || rename(temp.c_str(), path.c_str()) != 0) unlink(temp.c_str());
}

bool reportDue(const std::string& dir, const std::string& name, const GameState& g) {
    const std::string lines = readDue(dir, name);
    const std::string line = dueLine(dir, name, g);
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = lines.find('\n', at);
        if (end == std::string::npos) break;
        if (lines.compare(at, end + 1 - at, line) == 0) return true;
        at = end + 1;
    }
    return false;
}

// ---- saving at the handover -------------------------------------------------

// The running record into the game's folder. The first turn of a new game
// comes before its first standings, which a saved record needs: they are
// worked out on a copy, the running game is left as it is.
bool saveRunning(World& w, const ClubTurn& t, bool due) {
    std::unique_ptr<World> copy;
    const GameState* record = &w.game;
    if (!isValidRecord(w.game)) {
        copy = std::make_unique<World>(w);
        recomputeCostTable(*copy);
        record = &copy->game;
    }
    const std::string line = due ? pairLine(*record) : std::string();
    if (due) writeDue(t.dir, t.name, readDue(t.dir, t.name) + line);
    if (!club::saveGame(t.dir, t.name, *record)) return false;
    if (due) writeDue(t.dir, t.name, line);
    return true;
}

void useGameFolder(World& w, const ClubTurn& t) {
    // The save paths of the game folder, relative to it, so they fit the
    // path field however deep the club lies.
    if (chdir(club::gameFolder(t.dir, t.name).c_str()) != 0) return;
    const char* names[4] = {"KV1.dat", "KV2.dat", "KV1m.dat", "KV2m.dat"};
    for (int i = 0; i < 4; ++i) copyText(w.session.savePath[i], names[i]);
}

// A new game's human seats, each bound to a login of the club; Enter alone
// binds the player's own login.
std::vector<club::Seat> askSeats(World& w, const ClubPlayer& player) {
    std::vector<club::Seat> seats;
    for (int p = 0; p < participantCount(w.game); ++p) {
        if (w.game.control[p] != Human) continue;
        for (;;) {
            drawHeader(w, "Club: Plätze"_cp);
            clearMessageArea(w);
            useColour(w, SlotHeading);
            writeAt(w, 10, 5, "Spieler %s (%d)", w.game.playerName[p], p);
            writeAt(w, 10, 7, "Login (Enter = %s): ", player.login.c_str());
            std::string login = readLine(w);
            if (login.empty()) login = player.login;
            if (knownLogin(player, login)) {
                seats.push_back({p, login});
                break;
            }
            showMessage(w, "Unbekannter Login!");
        }
    }
    return seats;
}

ClubTurn& turnOf(World& w) { return *static_cast<ClubTurn*>(w.host); }

void passTo(World& w, ClubTurn& t, const std::string& login, bool due) {
    if (!saveRunning(w, t, due)) {
        t.saveFailed = true;
        throw TurnPassedSignal{};
    }
    t.passed = true;
    t.next = login;
    throw TurnPassedSignal{};
}

void onClubMoment(World& w, GameMoment moment) {
    ClubTurn& t = turnOf(w);
    switch (moment) {
        case GameMoment::HumanTurnComes: {
            if (!t.bound) return;
            // Another login's seat ends the sitting, and so does the year's
            // end: each year a player comes back to the club screen and sees
            // how the others stand. Two seats of one login within a year are
            // played on in one sitting.
            const std::string login = seatLogin(t.seats, w.game.currentPlayer);
            if (login != t.player->login || w.game.year != t.year) passTo(w, t, login, true);
            break;
        }
        case GameMoment::HumanTurnStarts: {
            if (t.bound) return;
            // A new game: its seats are bound once the first human's turn is
            // there, and it goes into the club as korvalis-club puts one in.
            t.seats = askSeats(w, *t.player);
            const auto copy = std::make_unique<World>(w);
            if (!isValidRecord(copy->game)) recomputeCostTable(*copy);
            if (club::createGame(t.dir, t.name, copy->game, t.seats) != club::CreateResult::Created ||
                club::takeLock(t.dir, t.name, t.player->login, t.lock) != club::LockTaken) {
                t.createFailed = true;
                throw TurnPassedSignal{};
            }
            t.bound = true;
            t.year = w.game.year;
            useGameFolder(w, t);
            const std::string login = seatLogin(t.seats, w.game.currentPlayer);
            if (login != t.player->login) {
                t.passed = true;
                t.next = login;
                throw TurnPassedSignal{};
            }
            break;
        }
        case GameMoment::GameWon: t.won = true; break;
        case GameMoment::Quitting: t.quit = true; break;
        case GameMoment::BeforeLoad: break;
    }
}

// Puts the club's hook and save paths in for one sitting, and everything
// back afterwards, whichever way the sitting ends.
class Sitting {
public:
    Sitting(World& w, ClubTurn& t) : w_(w), hooks_(w.hooks), host_(w.host) {
        std::memcpy(paths_, w.session.savePath, sizeof paths_);
        t.cwd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        cwd_ = t.cwd;
        w.hooks.gameMoment = &onClubMoment;
        w.host = &t;
    }
    ~Sitting() {
        w_.hooks = hooks_;
        w_.host = host_;
        std::memcpy(w_.session.savePath, paths_, sizeof paths_);
        if (cwd_ >= 0) {
            if (fchdir(cwd_) != 0) {
                // The folder the program came from is gone: it stays where it is.
            }
            close(cwd_);
        }
    }
    Sitting(const Sitting&) = delete;
    Sitting& operator=(const Sitting&) = delete;

private:
    World& w_;
    WorldHooks hooks_;
    void* host_;
    char paths_[4][80];
    int cwd_ = -1;
};

ClubPlay endOfSitting(World& w, ClubTurn& t, std::string& said) {
    if (t.createFailed) {
        said = say(w, "Das Spiel konnte nicht angelegt werden.");
        return ClubPlay::Damaged;
    }
    if (t.saveFailed) {
        said = say(w, "Speichern fehlgeschlagen: das Spiel steht wie zu Beginn des Zuges.");
        return ClubPlay::Damaged;
    }
    if (t.passed) {
        said = t.next == t.player->login ? say(w, "Du bist wieder am Zug.") : t.next + say(w, " ist am Zug.");
        return ClubPlay::TurnPassed;
    }
    if (t.won && t.bound) {
        if (!saveRunning(w, t, false)) {
            said = say(w, "Speichern fehlgeschlagen: das Spiel steht wie zu Beginn des Zuges.");
            return ClubPlay::Damaged;
        }
        said = say(w, "Das Spiel ist zu Ende.");
        return ClubPlay::GameOver;
    }
    // A game that can go on no more ends as by "Ende": in "Cpu vs Mensch" no
    // human is left, or the calendar is full. For the club it is over for
    // everyone, and it is kept as a finished game; broken off, the last
    // human's turn would be played again and again.
    if (t.bound && !t.quit && w.game.currentPlayer == GameOverPlayer + 1) {
        w.game.currentPlayer = GameOverPlayer;
        if (!saveRunning(w, t, false)) {
            said = say(w, "Speichern fehlgeschlagen: das Spiel steht wie zu Beginn des Zuges.");
            return ClubPlay::Damaged;
        }
        said = say(w, "Das Spiel ist zu Ende.");
        return ClubPlay::GameOver;
    }
    said = t.bound ? say(w, "Zug abgebrochen: das Spiel steht wie zuletzt gespeichert.")
                   : say(w, "Kein neues Spiel angelegt.");
    return ClubPlay::BrokenOff;
}

// Every showing of the club screen starts from the defaults, as the main
// menu's does.
void prepareScreen(World& w) {
    resetDefaults(w);
    useBackground(w, SlotBackground);
    clearScreen(w);
}

void notice(World& w, const std::string& text) {
    clearMessageArea(w);
    useColour(w, SlotAlert);
    const int x = 40 - static_cast<int>(text.size()) / 2;
    writeAt(w, x < 1 ? 1 : x, 10, "%s", text.c_str());
    waitForKey(w);
}

// ---- the club screen --------------------------------------------------------

struct MyGame {
    std::string name;
    club::Turn turn;
    std::optional<club::Holder> playing;
};

std::vector<MyGame> gamesOf(const std::string& dir, const std::string& login) {
    std::vector<MyGame> mine;
    for (club::GameEntry& e : club::listGames(dir)) {
        if (e.damaged) continue;
        std::vector<club::Seat> seats;
        if (!club::readSeats(dir, e.name, seats)) continue;
        bool seated = false;
        for (const club::Seat& s : seats) seated = seated || s.login == login;
        if (seated) mine.push_back({e.name, e.turn, e.playing});
    }
    return mine;
}

std::string turnText(World& w, const club::Turn& t, const std::string& login) {
    if (t.over) return say(w, "zu Ende");
    if (!t.human) return say(w, "Computer am Zug");
    if (t.login == login) return say(w, "Du bist am Zug");
    return t.login + say(w, " ist am Zug");
}

constexpr int ListRows = 11;

void drawClubList(World& w, const std::vector<MyGame>& games, const ClubPlayer& player) {
    clearMessageArea(w);
    const int savedMode = w.session.menuMode;
    w.session.menuMode = MenuSettings;  // the header shows outside a turn
    drawHeader(w, ("Club: " + player.login).c_str());
    w.session.menuMode = savedMode;
    useColour(w, SlotHeading);
    writeAt(w, 3, 4, "Nr  Spiel                Jahr  Am Zug                    Spielt gerade");
    useColour(w, SlotBody);
    if (games.empty()) writeAt(w, 7, 6, "Du hast noch kein Spiel in diesem Club.");
    for (int i = 0; i < static_cast<int>(games.size()) && i < ListRows; ++i) {
        const MyGame& g = games[i];
        const std::string turn = turnText(w, g.turn, player.login).substr(0, 25);
        const std::string playing = g.playing ? (g.playing->login.empty() ? "?" : g.playing->login) : "";
        char line[100];
        std::snprintf(line, sizeof line, "%2d  %-20.20s %4d  %-25s %.15s", i + 1, g.name.c_str(),
                      static_cast<int>(g.turn.year), turn.c_str(), playing.c_str());
        writeAt(w, 3, 5 + i, "%s", line);
    }
    if (static_cast<int>(games.size()) > ListRows)
        writeAt(w, 7, 5 + ListRows, "... und %d weitere (korvalis-club list)",
                static_cast<int>(games.size()) - ListRows);
}

void playFromList(World& w, const std::string& dir, const std::vector<MyGame>& games, const ClubPlayer& player) {
    int count = static_cast<int>(games.size());
    if (count > ListRows) count = ListRows;
    if (count == 0) {
        notice(w, say(w, "Kein Spiel zum Spielen."));
        return;
    }
    int64_t number = 0;
    for (;;) {
        useColour(w, SlotHeading);
        moveCursor(w, 10, 16);
        clearToLineEnd(w);
        writeText(w, "Welches Spiel (1-%d, 0=zurück): "_cp, count);
        number = readNumber(w);
        if (number >= 0 && number <= count) break;
    }
    if (number == 0) return;
    std::string said;
    playClubGame(w, dir, games[static_cast<std::size_t>(number - 1)].name, player, said);
    prepareScreen(w);
    notice(w, said);
}

void newClubGame(World& w, const std::string& dir, const ClubPlayer& player) {
    std::string name;
    for (;;) {
        clearMessageArea(w);
        useColour(w, SlotHeading);
        writeAt(w, 10, 8, "Name des neuen Spiels (Enter = zurück): "_cp);
        name = readLine(w);
        if (name.empty()) return;
        if (!club::isGameName(name)) {
            showMessage(w, "Nur A-Z a-z 0-9 _ - (max 32 Zeichen)!");
            continue;
        }
        if (club::gameExists(dir, name)) {
            showMessage(w, "Den Namen gibt es schon!");
            continue;
        }
        break;
    }
    ClubTurn t;
    t.dir = dir;
    t.name = name;
    t.player = &player;
    std::string said;
    {
        const Sitting sitting(w, t);
        try {
            newGameSettings(w);
        } catch (const TurnPassedSignal&) {
        }
        endOfSitting(w, t, said);
    }
    prepareScreen(w);
    notice(w, said);
}

}  // namespace

void prepareClubWorld(World& w) {
    installGameHooks(w);
    startProgramWorld(w);
}

ClubPlay playClubGame(World& w, const std::string& dir, const std::string& name, const ClubPlayer& player,
                      std::string& said) {
    said.clear();
    club::Turn turn;
    if (!club::isGameName(name) || !club::readTurn(dir, name, turn)) {
        said = say(w, "Das Spiel ") + name + say(w, " gibt es nicht oder es ist beschädigt.");
        return ClubPlay::Damaged;
    }
    if (turn.over) {
        said = say(w, "Das Spiel ") + name + say(w, " ist zu Ende.");
        return ClubPlay::NotYourTurn;
    }
    if (!turn.human || turn.login != player.login) {
        said = say(w, "Im Spiel ") + name + say(w, " ist ") +
               (turn.human ? turn.login : std::string(say(w, "ein Computer"))) + say(w, " am Zug.");
        return ClubPlay::NotYourTurn;
    }
    ClubTurn t;
    t.dir = dir;
    t.name = name;
    t.player = &player;
    club::Holder holder;
    switch (club::takeLock(dir, name, player.login, t.lock, &holder)) {
        case club::LockTaken: break;
        case club::LockBusy:
            said = say(w, "Das Spiel ") + name + say(w, " spielt gerade ") +
                   (holder.login.empty() ? std::string(say(w, "jemand")) : holder.login) + ".";
            return ClubPlay::Busy;
        case club::LockFailed:
            said = say(w, "Das Spiel ") + name + say(w, " lässt sich nicht sperren."_cp);
            return ClubPlay::Damaged;
    }
    // Read again under the lock: somebody may have played it meanwhile.
    const auto record = std::make_unique<GameState>();
    if (!club::loadGame(dir, name, *record) || !club::readSeats(dir, name, t.seats)) {
        said = say(w, "Das Spiel ") + name + say(w, " ist beschädigt."_cp);
        return ClubPlay::Damaged;
    }
    // A login plays only its own seats.
    const std::string login = seatLogin(t.seats, record->currentPlayer);
    if (login != player.login) {
        said = say(w, "Im Spiel ") + name + say(w, " ist ") +
               (login.empty() ? std::string(say(w, "ein Computer")) : login) + say(w, " am Zug.");
        return ClubPlay::NotYourTurn;
    }
    const bool due = reportDue(dir, name, *record);
    std::memcpy(&w.game, record.get(), sizeof w.game);
    t.bound = true;
    t.year = w.game.year;
    {
        const Sitting sitting(w, t);
        useGameFolder(w, t);
        w.game.resumeState = due ? HandedOver : Loaded;
        try {
            runGame(w);
        } catch (const TurnPassedSignal&) {
        }
    }
    return endOfSitting(w, t, said);
}

void clubScreen(World& w, const std::string& dir, const ClubPlayer& player) {
    enum Choice { Leave = 0, Play = 1, New = 2, End = 3, Redraw = 4 };
    int previous = Play;
    for (;;) {
        prepareScreen(w);
        const std::vector<MyGame> games = gamesOf(dir, player.login);
        drawClubList(w, games, player);
        setMenuText(w, 0, "Club");
        setMenuText(w, 1, "Spielen");
        setMenuText(w, 2, "Neues Spiel");
        setMenuText(w, 3, "Ende");
        w.session.menuMode = MenuPlain;
        const int choice = runSelectionMenu(w, 3, previous);
        w.session.menuMode = MenuNone;
        if (choice == Leave || choice == End) return;
        if (choice == Redraw) continue;
        previous = choice;
        if (choice == Play) playFromList(w, dir, games, player);
        if (choice == New) newClubGame(w, dir, player);
    }
}

}  // namespace korvalis
