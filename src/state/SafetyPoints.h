// Safety points: the last few states of a running game, kept by the
// interactive program apart from the player's save slots so that a quit, a
// load over a running game or a lost terminal never costs more than a turn.
//
// A point in its folder is a save pair "NNNNNNNN-1.dat" / "NNNNNNNN-2.dat",
// written as a slot is (see SavePair.h), with the game's news and chronicle
// beside it in the same commit ("NNNNNNNN-1.news", "NNNNNNNN-1.chronicle";
// a point of an earlier version has none), and a small text file "NNNNNNNN.txt"
// naming year, player, time and reason, and beside the record (never in it)
// what decides how the game goes on: the game it belongs to, the phase of
// the turn, the generator, the menu numbers the turn kept, and the options
// it was played with. The text file is written last and renamed into place
// whole: a point without it was never finished and is not listed. The
// numbers count up; each of the MaxSafetyGames most recent games keeps its
// MaxSafetyPoints newest points. Files of the folder that are no point of
// ours are left alone and count for nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/GameLog.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis {

constexpr int MaxSafetyPoints = 10;  // of each game
constexpr int MaxSafetyGames = 5;

// What a point keeps beside the record. A point of an earlier version has
// none of it: `exact` is false, and it goes on as a loaded save does.
struct PointPlay {
    bool exact = false;
    std::string game;            // the game's id: [0-9a-f], at most 32
    int32_t phase = ResumeTurn;  // ResumeTurn or ResumeOrders
    Random random;               // the generator as it stood
    int32_t keptResearch = 0, keptSpy = 0;
    std::string lang;  // "de", "en", or "" (the locale chose)
    bool handover = false;
    bool news = false;  // --news: a turn opens with its news
};

struct SafetyPoint {
    long number = 0;  // higher is newer
    int32_t year = 0;
    std::string player;  // as the record holds names (code page 850)
    long long time = 0;  // seconds since 1970
    std::string reason;
    PointPlay play;
    std::string file1, file2;  // the pair
};

// Takes a point of `g` in `folder`, which is created when missing, with
// `log` (when given) beside it, and drops what is beyond the points kept.
// Reads and changes nothing of the game. False when the point could not be
// written; the older points stand.
bool takeSafetyPoint(const std::string& folder, const GameState& g, const std::string& reason, long long time,
                     const PointPlay& play = {}, const GameLog* log = nullptr);

// The points of `folder`, newest first. A text file that is not one of ours
// or is damaged, or a pair the game would not load, is left out.
// grouped: the games one after the other, the game of the newest point
// first, each game's points newest first.
std::vector<SafetyPoint> listSafetyPoints(const std::string& folder, bool grouped = false);

// Reads a point's record into `out`, and its log into `log` when given (an
// empty one where the point keeps none); on failure both are unchanged.
bool readSafetyPoint(const SafetyPoint& point, GameState& out, GameLog* log = nullptr);

}  // namespace korvalis
