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
    StartWith start = StartWith::Menu;
    long long (*clock)() = nullptr;  // seconds since 1970; the system clock when unset

    // Filled in as the game runs.
    bool unfinished = false;  // the newest point of this run is of a game not ended by victory
    bool inGame = false;      // a game's turns are being played
    bool haveColours = false;
    int32_t colours[10] = {};
};

// Connects the net to the world's hooks; the net must outlive the world's
// games. Reads the kept colours.
void installSafetyNet(World& w, SafetyNet& net);

// Takes a safety point of the running game now; false when it could not be
// written (the game goes on without it).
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
// the player's language; %s takes the --dir part.
extern const char* const continueLine;

}  // namespace korvalis
