// A club: games shared by the accounts of one group on one host, each human
// seat bound to a login, turns taken in order.
//
// A club folder DIR holds DIR/games/NAME/ for each game:
//   KV1.dat, KV2.dat  the ordinary save pair (writeSaveFiles), so a copy of
//                     the folder loads in the plain game
//   seats             one line per human seat: "PARTICIPANT LOGIN"
//   lock              flock'ed while a login plays the game; always empty
// and DIR/playing/NAME, while the lock is held, the holder's record
// "LOGIN PID SINCE" (apart, so a killed turn leaves the game folder as it was).
// Folders are made 2770 (the group inherited through setgid), files 0660:
// the club's group reads and writes everything, nobody else anything.
//
// Paths are only ever made from names isGameName accepts; logins only from
// the system's account database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/GameState.h"

namespace korvalis::club {

// 1..32 characters of [A-Za-z0-9_-], not starting with '-'.
bool isGameName(std::string_view name);
// A login as the club writes it into a seat file: 1..32 characters of
// [A-Za-z0-9._-], not starting with '-' or '.'.
bool isLogin(std::string_view login);

// The account running the program, as the system names it
// (getpwuid(geteuid())); empty when the system knows none.
std::string currentLogin();
// True when the system has an account of that name (getpwnam).
bool loginExists(const std::string& login);

// ---- seats -----------------------------------------------------------------

struct Seat {
    int participant = 0;
    std::string login;
    bool operator==(const Seat&) const = default;
};

// The seat file's text: one "PARTICIPANT LOGIN\n" per seat.
std::string formatSeats(const std::vector<Seat>& seats);
// Reads a seat file's text. False (and `out` untouched) unless it is at least
// one line, each "PARTICIPANT LOGIN" with PARTICIPANT 0..99 given once and
// LOGIN passing isLogin.
bool parseSeats(std::string_view text, std::vector<Seat>& out);

// ---- folders ---------------------------------------------------------------

std::string gamesFolder(const std::string& clubDir);
// DIR/games/NAME; NAME must pass isGameName.
std::string gameFolder(const std::string& clubDir, const std::string& name);
// DIR/playing: who plays each game, one record per game being played. Kept
// apart from the game folders, so a process killed mid-turn leaves its game
// folder exactly as it found it.
std::string playingFolder(const std::string& clubDir);

// The permissions of what the club makes.
constexpr unsigned FolderMode = 02770;
constexpr unsigned FileMode = 0660;

// True when DIR/games holds anything under that name.
bool gameExists(const std::string& clubDir, const std::string& name);

enum class CreateResult { Created, BadName, NameInUse, NoSeats, Failed };

// Makes DIR (if missing), DIR/games (if missing) and the game's folder with
// its seats, an unheld lock and `game` as its save pair. The folder is built
// under a hidden name and moved into place in one step, so nobody sees half
// a game, and two logins creating the same name cannot both succeed.
CreateResult createGame(const std::string& clubDir, const std::string& name, const GameState& game,
                        const std::vector<Seat>& seats);

// The game's seats; false when the seat file is missing or damaged.
bool readSeats(const std::string& clubDir, const std::string& name, std::vector<Seat>& out);

// The game's record, read as the game reads a slot; false when the pair is
// missing or damaged (`out` untouched).
bool loadGame(const std::string& clubDir, const std::string& name, GameState& out);
// Writes the record into the game's folder as one pair (writeSaveFiles),
// made with the club's permissions. False when the old pair still stands.
bool saveGame(const std::string& clubDir, const std::string& name, const GameState& game);

// ---- whose turn ------------------------------------------------------------

struct Turn {
    int32_t year = 0;
    int32_t participant = 0;  // GameOverPlayer once the game has ended
    bool over = false;        // the game has ended: nobody's turn
    bool human = false;       // a human seat's turn
    std::string login;        // that seat's login; empty for a computer
};

// Whose turn the game's saved record stands at. Reads only the first save
// file, without changing anything (a save cut short is settled by the next
// load or save, not here). False when the record or the seats are damaged,
// or a human's turn has no seat.
bool readTurn(const std::string& clubDir, const std::string& name, Turn& out);

// ---- who is playing --------------------------------------------------------

struct Holder {
    std::string login;  // may be empty: the holder has not written its record yet
    long pid = 0;
    long long since = 0;  // seconds since the epoch
};

enum LockResult { LockTaken, LockBusy, LockFailed };

// The play lock of one game. Held from takeLock until release or
// destruction; the kernel frees it when the process dies, however it dies.
class GameLock {
public:
    GameLock() = default;
    ~GameLock();
    GameLock(const GameLock&) = delete;
    GameLock& operator=(const GameLock&) = delete;
    GameLock(GameLock&& other) noexcept;
    GameLock& operator=(GameLock&& other) noexcept;

    bool held() const { return fd_ >= 0; }
    void release();

private:
    friend LockResult takeLock(const std::string&, const std::string&, const std::string&, GameLock&, Holder*);
    int fd_ = -1;        // the game's lock file, locked
    int recordFd_ = -1;  // the holder record in the club's playing/ folder
};

// Takes the game's lock for `login` without waiting for it (only a few
// moments for a reader's glance at it). LockBusy fills `holder` (when given)
// with who plays; LockFailed when the lock file cannot be opened.
LockResult takeLock(const std::string& clubDir, const std::string& name, const std::string& login, GameLock& lock,
                    Holder* holder = nullptr);

// Who plays the game right now; nothing when nobody does. Never waits.
std::optional<Holder> whoPlays(const std::string& clubDir, const std::string& name);

// ---- the list of games -----------------------------------------------------

struct GameEntry {
    std::string name;     // the folder's name, made printable
    bool damaged = false;  // a foreign or damaged entry: `problem` says why
    std::string problem;
    Turn turn;
    std::optional<Holder> playing;
};

// Every entry of DIR/games, sorted by name. Hidden entries (a game being
// created) are left out; anything else that is not a sound game is listed
// as damaged. Never waits for a game being played.
std::vector<GameEntry> listGames(const std::string& clubDir);

}  // namespace korvalis::club
