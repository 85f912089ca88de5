#include "flow/ClubScreen.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/Console.h"
#include "console/Draw.h"
#include "console/PagedNumber.h"
#include "console/SelectionMenu.h"
#include "flow/GameCycle.h"
#include "flow/MainMenu.h"
#include "flow/Settings.h"
#include "state/Catalog.h"
#include "state/Changes.h"
#include "state/Club.h"
#include "state/ClubNotify.h"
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
    // Found out on the way.
    bool passed = false;
    bool won = false;
    bool quit = false;  // "Ende" was chosen: the turn is broken off
    bool saveFailed = false;
    bool createFailed = false;
    std::string next;     // the login whose turn it is now
    bool notify = false;  // the turn passed to another member, who is told so (ClubNotify.h)
    int32_t nextYear = 0;
};

// A text of the club screen in the player's language.
std::string say(World& w, const char* german) { return text(w, german); }

std::string seatLogin(const std::vector<club::Seat>& seats, int participant) {
    for (const club::Seat& s : seats)
        if (s.participant == participant) return s.login;
    return {};
}

bool knownPlayer(const std::string& dir, const ClubPlayer& player, const std::string& name) {
    if (!club::isLogin(name)) return false;
    return player.isPlayer ? player.isPlayer(dir, name) : club::isPlayer(dir, name);
}

ClubTurn& turnOf(World& w) { return *static_cast<ClubTurn*>(w.host); }

// ---- saving at the handover -------------------------------------------------
//
// A turn handed over to another member is saved before that member's year
// report, which is then shown to them when they take the game up: the
// folder's file "due" names the pair it belongs to, and is written in the
// same step as the pair.

// The running record and generator into the game's folder. The first turn
// of a new game comes before its first standings, which a saved record
// needs: they are worked out on a copy, the running game is left as it is.
bool saveRunning(World& w, const ClubTurn& t, bool due, bool played) {
    std::unique_ptr<World> copy;
    const GameState* record = &w.game;
    if (!isValidRecord(w.game)) {
        copy = std::make_unique<World>(w);
        recomputeCostTable(*copy);
        record = &copy->game;
    }
    const std::string line = due ? club::dueLine(*record) : std::string();
    club::SaveSet set;
    set.game = record;
    set.random = w.random;
    set.log = &w.log;
    set.due = due ? &line : nullptr;
    set.player = played ? &t.player->login : nullptr;
    return club::saveGame(t.dir, t.name, set);
}

// "Spiel speichern" and "Spiel laden" of a club game: the game's own folder,
// with its generator, so that a game loaded again draws as it did.
bool saveToClub(World& w, int slot) {
    const ClubTurn& t = turnOf(w);
    if (slot != FreeGameSlot || !t.bound) return false;
    club::SaveSet set;
    set.game = &w.game;
    set.random = w.random;
    set.log = &w.log;
    return club::saveGame(t.dir, t.name, set);
}

bool readFromClub(World& w, int slot, GameState& out, Random* random, GameLog* log) {
    const ClubTurn& t = turnOf(w);
    if (slot != FreeGameSlot || !t.bound) return false;
    return club::loadGame(t.dir, t.name, out, random, log);
}

// The save paths the save messages name: the game's folder, relative to it,
// so they fit the path field however deep the club lies.
void useGameFolder(World& w) {
    const char* names[4] = {"KV1.dat", "KV2.dat", "KV1m.dat", "KV2m.dat"};
    for (int i = 0; i < 4; ++i) copyText(w.session.savePath[i], names[i]);
}

// A new game's human seats, each bound to a player of the club; Enter alone
// binds the player's own name. A member seated in as many games as the
// club allows without having played them is not seated in one more (the
// club's own account, which keeps the club, is not invited: it sits where
// it likes).
std::vector<club::Seat> askSeats(World& w, const ClubTurn& t) {
    const ClubPlayer& player = *t.player;
    std::vector<club::Seat> seats;
    const int limit = club::inviteLimit(t.dir);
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
            if (!knownPlayer(t.dir, player, login)) {
                showMessage(w, "Unbekannter Login!");
                continue;
            }
            int seatedHere = 0;
            for (const club::Seat& s : seats) seatedHere += s.login == login ? 1 : 0;
            if (seatedHere == 0 && login != club::currentLogin() && club::gamesNotPlayed(t.dir, login) >= limit) {
                showMessage(w, "Zu viele Einladungen!");
                continue;
            }
            seats.push_back({p, login});
            break;
        }
    }
    return seats;
}

void passTo(World& w, ClubTurn& t, const std::string& login, bool due) {
    if (!saveRunning(w, t, due, true)) {
        t.saveFailed = true;
        throw TurnPassedSignal{};
    }
    t.passed = true;
    t.next = login;
    t.notify = login != t.player->login;
    t.nextYear = w.game.year;
    throw TurnPassedSignal{};
}

// A new game: its seats are bound once the first human's turn is there,
// before that human's year report, and it goes into the club as
// korvalis-club puts one in, with the generator as it stands, so the turn
// draws the same whenever it is played. A first seat of another member
// hands the game over at once, the report still due to them.
void bindNewGame(World& w, ClubTurn& t) {
    t.seats = askSeats(w, t);
    const auto copy = std::make_unique<World>(w);
    if (!isValidRecord(copy->game)) recomputeCostTable(*copy);
    if (club::createGame(t.dir, t.name, copy->game, w.random, t.seats, &w.log) != club::CreateResult::Created ||
        club::takeLock(t.dir, t.name, t.player->login, t.lock) != club::LockTaken) {
        t.createFailed = true;
        throw TurnPassedSignal{};
    }
    t.bound = true;
    t.year = w.game.year;
    useGameFolder(w);
    const std::string login = seatLogin(t.seats, w.game.currentPlayer);
    if (login != t.player->login) {
        const std::string line = club::dueLine(copy->game);
        club::SaveSet set;
        set.game = &copy->game;
        set.random = w.random;
        set.log = &w.log;
        set.due = &line;
        if (!club::saveGame(t.dir, t.name, set)) {
            t.saveFailed = true;
            throw TurnPassedSignal{};
        }
        t.passed = true;
        t.next = login;
        t.notify = true;
        t.nextYear = copy->game.year;
        throw TurnPassedSignal{};
    }
}

void onClubMoment(World& w, GameMoment moment) {
    ClubTurn& t = turnOf(w);
    switch (moment) {
        case GameMoment::HumanTurnComes: {
            if (!t.bound) {
                bindNewGame(w, t);
                return;
            }
            // Another member's seat ends the sitting, and so does the year's
            // end: each year a player comes back to the club screen and sees
            // how the others stand. Two seats of one member within a year are
            // played on in one sitting.
            const std::string login = seatLogin(t.seats, w.game.currentPlayer);
            if (login != t.player->login || w.game.year != t.year) passTo(w, t, login, true);
            break;
        }
        case GameMoment::HumanTurnStarts: break;
        case GameMoment::GameWon: t.won = true; break;
        case GameMoment::Quitting: t.quit = true; break;
        case GameMoment::BeforeLoad:
        case GameMoment::HumanTurnEnds: break;
    }
}

// Puts the club's hooks and save paths in for one sitting, and everything
// back afterwards, whichever way the sitting ends. In the club every turn
// opens with the player's news: what the others did meanwhile.
class Sitting {
public:
    Sitting(World& w, ClubTurn& t) : w_(w), hooks_(w.hooks), host_(w.host), newsShown_(w.newsShown) {
        std::memcpy(paths_, w.session.savePath, sizeof paths_);
        w.newsShown = true;
        w.hooks.gameMoment = &onClubMoment;
        w.hooks.saveSlot = &saveToClub;
        w.hooks.readSlot = &readFromClub;
        w.host = &t;
    }
    ~Sitting() {
        w_.hooks = hooks_;
        w_.host = host_;
        w_.newsShown = newsShown_;
        std::memcpy(w_.session.savePath, paths_, sizeof paths_);
    }
    Sitting(const Sitting&) = delete;
    Sitting& operator=(const Sitting&) = delete;

private:
    World& w_;
    WorldHooks hooks_;
    void* host_;
    bool newsShown_;
    char paths_[4][80];
};

// How the sitting ended, saved where the game is over. The lock goes back
// here, before any screen waits for a key.
ClubPlay endOfSitting(World& w, ClubTurn& t, std::string& said) {
    const char* saveFailed = "Speichern fehlgeschlagen: das Spiel steht wie zu Beginn des Zuges.";
    ClubPlay result = ClubPlay::BrokenOff;
    if (t.createFailed) {
        said = say(w, "Das Spiel konnte nicht angelegt werden.");
        result = ClubPlay::Damaged;
    } else if (t.saveFailed) {
        said = say(w, saveFailed);
        result = ClubPlay::Damaged;
    } else if (t.passed) {
        said = t.next == t.player->login ? say(w, "Du bist wieder am Zug.") : t.next + say(w, " ist am Zug.");
        result = ClubPlay::TurnPassed;
    } else if (t.bound && (t.won || (!t.quit && w.game.currentPlayer == GameOverPlayer + 1))) {
        // Won, or a game that can go on no more and ends as by "Ende": in
        // "Cpu vs Mensch" no human is left, or the calendar is full. For the
        // club it is over for everyone, and it is kept as a finished game;
        // broken off, the last human's turn would be played again and again.
        if (!t.won) w.game.currentPlayer = GameOverPlayer;
        if (!saveRunning(w, t, false, true)) {
            said = say(w, saveFailed);
            result = ClubPlay::Damaged;
        } else {
            said = say(w, "Das Spiel ist zu Ende.");
            result = ClubPlay::GameOver;
        }
    } else {
        said = t.bound ? say(w, "Zug abgebrochen: das Spiel steht wie zuletzt gespeichert.")
                       : say(w, "Kein neues Spiel angelegt.");
    }
    t.lock.release();
    // Told once the game is free for them; the player never waits for it.
    if (result == ClubPlay::TurnPassed && t.notify) club::notifyTurn(t.dir, t.next, t.name, t.nextYear);
    return result;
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
    bool damaged = false;
    club::Turn turn;
    std::optional<club::Holder> playing;
};

// The player's games: those where it is the player's turn first, then the
// rest, each part by name. A damaged game is listed to its seated players,
// and to everyone when its seats cannot be read.
std::vector<MyGame> gamesOf(const std::string& dir, const std::string& login) {
    std::vector<MyGame> mine, others;
    for (club::GameEntry& e : club::listGames(dir)) {
        bool seated = !e.seatsKnown;
        for (const club::Seat& s : e.seats) seated = seated || s.login == login;
        if (!seated) continue;
        MyGame g{e.name, e.damaged, e.turn, e.playing};
        const bool myTurn = !e.damaged && !e.turn.over && e.turn.human && e.turn.login == login;
        (myTurn ? mine : others).push_back(std::move(g));
    }
    for (MyGame& g : others) mine.push_back(std::move(g));
    return mine;
}

std::string turnText(World& w, const MyGame& g, const std::string& login) {
    const club::Turn& t = g.turn;
    if (g.damaged) return say(w, "beschädigt"_cp);
    if (t.over) return say(w, "zu Ende");
    if (!t.human) return say(w, "Computer am Zug");
    if (t.login == login) return say(w, "Du bist am Zug");
    return t.login + say(w, " ist am Zug");
}

// Rows 5 to 14 hold a page of the list, row 15 says which page it is, and
// the prompt of "Spielen" has row 16 to itself, above the menu's frame.
constexpr int ListRows = 10;
constexpr int PageRow = 5 + ListRows;
constexpr int PromptRow = PageRow + 1;

int pageCount(const std::vector<MyGame>& games) {
    const int count = static_cast<int>(games.size());
    return count == 0 ? 1 : (count + ListRows - 1) / ListRows;
}

void drawClubList(World& w, const std::vector<MyGame>& games, const ClubPlayer& player, int page) {
    clearMessageArea(w);
    const int savedMode = w.session.menuMode;
    w.session.menuMode = MenuSettings;  // the header shows outside a turn
    drawHeader(w, ("Club: " + player.login).c_str());
    w.session.menuMode = savedMode;
    useColour(w, SlotHeading);
    writeAt(w, 3, 4, "Nr  Spiel                Jahr  Am Zug                    Spielt gerade");
    useColour(w, SlotBody);
    if (games.empty()) writeAt(w, 7, 6, "Du hast noch kein Spiel in diesem Club.");
    const int first = page * ListRows;
    for (int i = first; i < static_cast<int>(games.size()) && i < first + ListRows; ++i) {
        const MyGame& g = games[static_cast<std::size_t>(i)];
        const std::string turn = turnText(w, g, player.login).substr(0, 25);
        const std::string playing = g.playing ? (g.playing->login.empty() ? "?" : g.playing->login) : "";
        char line[100];
        if (g.damaged)
            std::snprintf(line, sizeof line, "%2d  %-20.20s       %-25s", i + 1, g.name.c_str(), turn.c_str());
        else
            std::snprintf(line, sizeof line, "%2d  %-20.20s %4d  %-25s %.15s", i + 1, g.name.c_str(),
                          static_cast<int>(g.turn.year), turn.c_str(), playing.c_str());
        writeAt(w, 3, 5 + i - first, "%s", line);
    }
    if (pageCount(games) > 1) writeAt(w, 7, PageRow, "Seite %d/%d (Bild auf/ab, Pfeile)", page + 1, pageCount(games));
}

// The number of the game to play, typed at its own row; the page keys and
// the arrows turn the list's pages meanwhile. 0 or Esc: none.
int askGameNumber(World& w, const std::vector<MyGame>& games, const ClubPlayer& player, int& page) {
    const int count = static_cast<int>(games.size());
    return readNumberPaged(
        w, 10, PromptRow,
        [&] {
            useColour(w, SlotHeading);
            writeText(w, "Welches Spiel (1-%d, 0=zurück): "_cp, count);
        },
        count, pageCount(games), page, [&](int shown) { drawClubList(w, games, player, shown); });
}

void playFromList(World& w, const std::string& dir, const std::vector<MyGame>& games, const ClubPlayer& player,
                  int& page) {
    if (games.empty()) {
        notice(w, say(w, "Kein Spiel zum Spielen."));
        return;
    }
    const int number = askGameNumber(w, games, player, page);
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
    if (club::isGameName(name)) club::settleGame(dir, name);
    if (!club::isGameName(name) || !club::filesSound(dir, name) || !club::readTurn(dir, name, turn)) {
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
    // Read again under the lock: somebody may have played it meanwhile. The
    // generator comes with the record, so a turn broken off and played again
    // draws exactly as the first time.
    const auto record = std::make_unique<GameState>();
    Random random;
    GameLog log;
    if (!club::loadGame(dir, name, *record, &random, &log) || !club::readSeats(dir, name, t.seats)) {
        said = say(w, "Das Spiel ") + name + say(w, " ist beschädigt."_cp);
        return ClubPlay::Damaged;
    }
    // A member plays only their own seats.
    const std::string login = seatLogin(t.seats, record->currentPlayer);
    if (login != player.login) {
        said = say(w, "Im Spiel ") + name + say(w, " ist ") +
               (login.empty() ? std::string(say(w, "ein Computer")) : login) + say(w, " am Zug.");
        return ClubPlay::NotYourTurn;
    }
    const bool due = club::reportDue(dir, name, *record);
    std::memcpy(&w.game, record.get(), sizeof w.game);
    w.random = random;
    w.log = std::move(log);
    recordChanged(w);
    t.bound = true;
    t.year = w.game.year;
    {
        const Sitting sitting(w, t);
        useGameFolder(w);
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
    int page = 0;
    for (;;) {
        prepareScreen(w);
        const std::vector<MyGame> games = gamesOf(dir, player.login);
        if (page >= pageCount(games)) page = pageCount(games) - 1;
        drawClubList(w, games, player, page);
        // The menu draws the header anew with its title: the member's name in it.
        setMenuText(w, 0, ("Club: " + player.login).substr(0, 19).c_str());
        setMenuText(w, 1, "Spielen");
        setMenuText(w, 2, "Neues Spiel");
        setMenuText(w, 3, "Ende");
        w.session.menuMode = MenuPlain;
        const int choice = runSelectionMenu(w, 3, previous);
        w.session.menuMode = MenuNone;
        if (choice == Leave || choice == End) return;
        if (choice == Redraw) continue;
        previous = choice;
        if (choice == Play) playFromList(w, dir, games, player, page);
        if (choice == New) newClubGame(w, dir, player);
    }
}

}  // namespace korvalis
