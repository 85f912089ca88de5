// The interactive program's safety net and kept preferences: safety points
// at the start of every human turn, before a load replaces a running game
// and when a player quits one; resuming them (--continue, --restore); the
// handover page between two humans at one keyboard; the F5 colours kept
// between runs. Nothing of it draws from the generator or changes a record.
#pragma once

#include <cstdint>
#include <string>

#include "state/World.h"

namespace korvalis {

enum class StartWith { Menu, NewestPoint, PointList };

struct SafetyNet {
    std::string folder;      // where the safety points live; "" keeps none
    std::string colourFile;  // where the F5 colours are kept; "" keeps none
    bool handover = false;   // the handover page before each human turn
    bool news = false;       // --news: the world's newsShown, kept with the points
    StartWith start = StartWith::Menu;
    long long (*clock)() = nullptr;  // seconds since 1970; the system clock when unset

    std::string lang;                       // "de" or "en" when --lang chose; "" when the locale did
    long long (*gameIdSource)() = nullptr;  // a new game's id; the clock and the process when unset

    // Filled in as the game runs.
    bool unfinished = false;     // the newest point of this run is of a game not ended by victory
    bool inGame = false;         // a game's turns are being played
    bool inOrders = false;       // a human's orders are being given: a point resumes there exactly
    std::string game;            // the id of the game being played
    unsigned gamesBegun = 0;     // games given an id in this run, for the next id
    bool pointFailed = false;    // the last point of this game could not be written
    bool failureSaid = false;    // and the player was told so, once in this run
    int32_t lastPointYear = -1;  // the year of this game's newest point written
    bool haveColours = false;
    int32_t colours[10] = {};
};

// Connects the net to the world's hooks; the net must outlive the world's
// games. Reads the kept colours.
void installSafetyNet(World& w, SafetyNet& net);

// Takes a safety point of the running game now, when a human's orders are
// being given (anywhere else no point could go on exactly from there); false
// when none was taken or it could not be written (the game goes on without it).
bool takePointNow(World& w, SafetyNet& net, const char* reason);

// The reasons a point names.
constexpr const char* ReasonTurn = "Zugbeginn";
constexpr const char* ReasonLoad = "vor dem Laden";
constexpr const char* ReasonQuit = "beim Beenden";

// The list of safety points: year, player, time and reason of each, and the
// number of the one to resume asked for (0 = back). True when a point was
// put into w.game.
bool choosePoint(World& w, SafetyNet& net);

// The newest point that loads into w.game; false (and a message) when there
// is none.
bool resumeNewestPoint(World& w, SafetyNet& net);

// "<name> ist am Zug": a plain page that waits for a key.
void showHandoverPage(World& w, int player);

// The line the shell gets when the program ends with a game unfinished, in
// the player's language; %s takes the options (--dir, --lang, --handover).
// When the last point of the game could not be written, the second line
// names the year --continue goes back to (%s the options, %d the year).
extern const char* const continueLine;
extern const char* const continueBackLine;

// The options of the shell line after --dir: --lang (when given) and
// --handover.
std::string continueOptions(const SafetyNet& net);

// The newest point's options, for a --continue or --restore that names none:
// its language and the handover page. False when there is no exact point.
bool newestPointOptions(const std::string& folder, std::string& lang, bool& handover, bool& news);

}  // namespace korvalis
