// A club: games shared by the members of one club on one host, each human
// seat bound to a member, turns taken in order.
//
// A club folder DIR belongs to one account, the club's, and nobody else may
// enter it: DIR is 0700, what the club makes in it 0700 (folders) and 0600
// (files). Members have no account of their own; they log in as the club
// account, bound to their seat by the key they log in with (ClubMembers.h).
//
// DIR holds DIR/games/NAME/ for each game:
//   KV1.dat, KV2.dat  the ordinary save pair (the bytes writeSaveFiles
//                     writes), so a copy of the folder loads in the plain game
//   random            the generator's state that goes with the pair, so a
//                     sitting broken off and played again draws the same
//   seats             one line per human seat: "PARTICIPANT NAME"
//   due               the pair whose year report is still to be shown
//   played            the members that have played a turn of the game
//   news, chronicle   the game's log (GameLog.h): each member's news and the
//                     chronicle, naming the pair they belong to
//   lock              flock'ed while a member plays the game; always empty
// and DIR/playing/NAME, while the lock is held, the holder's record
// "NAME PID SINCE" (apart, so a killed turn leaves the game folder as it was).
// The pair, random, due, played, news and chronicle are replaced as one set.
//
// Everything in the folder is opened relative to a folder descriptor checked
// from DIR down, without following a link, and only regular files are read
// or replaced: a link, a pipe or a folder where a file belongs makes the game
// damaged, never a write outside or a wait. Paths are only ever made from
// names isGameName and isLogin accept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/GameLog.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis::club {

// 1..32 characters of [A-Za-z0-9_-], not starting with '-'.
bool isGameName(std::string_view name);
// A member's name, by the rules of a login: 1..32 characters of
// [A-Za-z0-9._-], not starting with '-' or '.'.
bool isLogin(std::string_view login);

// The account running the program, as the system names it
// (getpwuid(geteuid())); empty when the system knows none.
std::string currentLogin();
// True when the system has an account of that name (getpwnam).
bool loginExists(const std::string& login);

// ---- the club folder ---------------------------------------------------------

// Opens DIR as the club's account must find it: a folder of this account that
// no group and no other account may enter. False with one line on what is
// wrong and how to mend it (e.g. "chmod 700 '/srv/korvalis'"). With `create`
// a missing folder is made, 0700, when its parent is there.
bool checkClubFolder(const std::string& dir, std::string& problem, bool create = false);

// A folder descriptor of DIR (to be closed by the caller), or -1. Opened
// without any check: checkClubFolder is for the door the program comes in by.
int openClubFolder(const std::string& dir);

// The names the club knows as players: its members (ClubMembers.h), and the
// account that owns the club, which plays at its own machine without a key.
bool isPlayer(const std::string& dir, const std::string& name);

// The most games a member may be seated in without having played them yet
// (the club's setting "invite-limit"), and setting it.
constexpr int DefaultInviteLimit = 10;
int inviteLimit(const std::string& dir);
bool setInviteLimit(const std::string& dir, int limit);
// How many games that are not over seat the member who has not played in them yet.
int gamesNotPlayed(const std::string& dir, const std::string& name);

// ---- seats -----------------------------------------------------------------

struct Seat {
    int participant = 0;
    std::string login;  // the member who plays the seat
    bool operator==(const Seat&) const = default;
};

// The seat file's text: one "PARTICIPANT NAME\n" per seat.
std::string formatSeats(const std::vector<Seat>& seats);
// Reads a seat file's text. False (and `out` untouched) unless it is at least
// one line, each "PARTICIPANT NAME" with PARTICIPANT 0..99 given once and
// NAME passing isLogin.
bool parseSeats(std::string_view text, std::vector<Seat>& out);

// ---- folders ---------------------------------------------------------------

std::string gamesFolder(const std::string& clubDir);
// DIR/games/NAME; NAME must pass isGameName. For messages only: the club
// itself never opens a path made of these.
std::string gameFolder(const std::string& clubDir, const std::string& name);

// The permissions of what the club makes.
constexpr unsigned FolderMode = 0700;
constexpr unsigned FileMode = 0600;

// True when DIR/games holds anything under that name.
bool gameExists(const std::string& clubDir, const std::string& name);

enum class CreateResult { Created, BadName, NameInUse, NoSeats, Failed };

// Makes DIR/games (if missing) and the game's folder with its seats, an
// unheld lock, `game` as its save pair, `random` as its generator and, when
// given, `log` as its news and chronicle. The
// folder is built under a hidden name held by this process, then moved into
// place in one step, so nobody sees half a game, and two members creating
// the same name cannot both succeed. Hidden folders whose maker is gone are
// removed on the way.
CreateResult createGame(const std::string& clubDir, const std::string& name, const GameState& game,
                        const Random& random, const std::vector<Seat>& seats, const GameLog* log = nullptr);

// The game's seats; false when the seat file is missing or damaged.
bool readSeats(const std::string& clubDir, const std::string& name, std::vector<Seat>& out);

// True when every file of the game's folder is a regular file or absent (the
// pair, seats and lock must be there). `problem` says which is not.
bool filesSound(const std::string& clubDir, const std::string& name, std::string* problem = nullptr);

// The game's record and generator, read as the game reads a slot; false when
// the pair is missing or damaged (`out` untouched). A pair without its
// generator's file (a game of an earlier version) gets a state worked out
// from its bytes, the same every time. `log` (when given) gets the game's
// news and chronicle: each file that is whole and belongs to the pair, an
// empty one for a file missing or damaged. Finishes an interrupted save
// first: call it holding the game's lock.
bool loadGame(const std::string& clubDir, const std::string& name, GameState& out, Random* random = nullptr,
              GameLog* log = nullptr);

// What a save of a club game writes as one set.
struct SaveSet {
    const GameState* game = nullptr;
    Random random;
    const GameLog* log = nullptr;         // the game's news and chronicle; nullptr: an empty log
    const std::string* due = nullptr;     // the due file's new text; nullptr: left as it is
    const std::string* player = nullptr;  // a member who has now played; nullptr: nobody new
};

// Writes the set into the game's folder: after a crash at any point the folder
// holds the whole old set or the whole new one. False when the old set still
// stands. Call it holding the game's lock.
bool saveGame(const std::string& clubDir, const std::string& name, const SaveSet& set);

// The due file's text; empty when there is none (or it is no regular file).
std::string readDue(const std::string& clubDir, const std::string& name);
// The due file's line for a save of `g`: its year, its participant, and the
// digests of the bytes that save writes.
std::string dueLine(const GameState& g);
// True when the due file names the pair on disk (whose record is `g`): its
// year report is still to be shown. Any other pair (a save made during a
// turn, a copy) is taken up after its report, as the plain game does.
bool reportDue(const std::string& clubDir, const std::string& name, const GameState& g);
// The members that have played a turn of the game.
std::vector<std::string> readPlayed(const std::string& clubDir, const std::string& name);

// Finishes a save of the game that was cut short (a kill between the commit
// and the renames), unless somebody plays the game right now: their process
// is alive and finishes its own save. Never waits.
void settleGame(const std::string& clubDir, const std::string& name);

// ---- whose turn ------------------------------------------------------------

struct Turn {
    int32_t year = 0;
    int32_t participant = 0;  // GameOverPlayer once the game has ended
    bool over = false;        // the game has ended: nobody's turn
    bool human = false;       // a human seat's turn
    std::string login;        // that seat's member; empty for a computer
};

// Whose turn the game's saved record stands at. Reads only the first save
// file, without changing anything (settleGame first finishes a save cut
// short). False when the record or the seats are damaged, or a human's turn
// has no seat.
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

// Takes the game's lock for member `login` without waiting for it (only a
// few moments for a reader's glance at it). LockBusy fills `holder` (when
// given) with who plays; LockFailed when the lock file cannot be opened.
LockResult takeLock(const std::string& clubDir, const std::string& name, const std::string& login, GameLock& lock,
                    Holder* holder = nullptr);

// Who plays the game right now; nothing when nobody does. Never waits.
std::optional<Holder> whoPlays(const std::string& clubDir, const std::string& name);

// The game's record and log as its folder holds them, for a look from
// outside a sitting (korvalis-club's chronicle): the game's lock is taken for
// a moment, so a save cut short is settled first and none is read half
// done. Busy (with `holder`, when given) while a member plays the game.
enum class LookResult { Read, Busy, Damaged };
LookResult lookAtGame(const std::string& clubDir, const std::string& name, GameState& out, GameLog& log,
                      Holder* holder = nullptr);

// ---- the list of games -----------------------------------------------------

struct GameEntry {
    std::string name;      // the folder's name, made printable
    bool damaged = false;  // a foreign or damaged entry: `problem` says why
    std::string problem;
    bool seatsKnown = false;  // `seats` could be read (a damaged game may still have them)
    std::vector<Seat> seats;
    Turn turn;
    std::optional<Holder> playing;
};

// Every entry of DIR/games, sorted by name, each settled first (settleGame).
// Hidden entries (a game being created) are left out, and those whose maker
// is gone are removed; anything else that is not a sound game is listed as
// damaged. Never waits for a game being played.
std::vector<GameEntry> listGames(const std::string& clubDir);

}  // namespace korvalis::club
