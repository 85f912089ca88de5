// Safety points: the last few states of a running game, kept by the
// interactive program apart from the player's save slots so that a quit, a
// load over a running game or a lost terminal never costs more than a turn.
//
// A point in its folder is a save pair "NNNNNNNN-1.dat" / "NNNNNNNN-2.dat",
// written as a slot is (see SavePair.h), and a small text file "NNNNNNNN.txt"
// naming year, player, time and reason. The text file is written last and
// renamed into place whole: a point without it was never finished and is not
// listed. The numbers count up; beyond MaxSafetyPoints the oldest go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/GameState.h"

namespace korvalis {

constexpr int MaxSafetyPoints = 10;

struct SafetyPoint {
    long number = 0;  // higher is newer
    int32_t year = 0;
    std::string player;  // as the record holds names (code page 850)
    long long time = 0;  // seconds since 1970
    std::string reason;
    std::string file1, file2;  // the pair
};

// Takes a point of `g` in `folder`, which is created when missing, and drops
// the oldest beyond MaxSafetyPoints. Reads and changes nothing of the game.
// False when the point could not be written; the older points stand.
bool takeSafetyPoint(const std::string& folder, const GameState& g, const std::string& reason, long long time);

// The points of `folder`, newest first. A text file that is not one of ours
// or is damaged, or a pair the game would not load, is left out.
std::vector<SafetyPoint> listSafetyPoints(const std::string& folder);

// Reads a point's record into `out`; on failure `out` is unchanged.
bool readSafetyPoint(const SafetyPoint& point, GameState& out);

}  // namespace korvalis
