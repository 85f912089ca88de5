// The save-path screen of the main menu: where the two slots' files live for
// the rest of the run.
#pragma once

#include <cstddef>
#include <string>

#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

// Longest prefix the path screen takes: with "1.dat" behind it a path must
// still fit the 79 characters of its field. A longer one is refused rather
// than cut, since a cut path would name some other file.
constexpr std::size_t MaxSavePrefix = sizeof(Session::savePath[0]) - 1 - 5;

bool fitsSavePrefix(const std::string& prefix);

// Game prefix G and mission prefix M give G1.dat, G2.dat, M1.dat, M2.dat.
void applySavePrefixes(World& w, const std::string& gamePrefix, const std::string& missionPrefix);

// A save path as the screen shows it: one inside the data directory
// `dataDir` relative to it ("KV1.dat"), one anywhere else whole. The path
// itself is not changed: the game writes the same files either way.
std::string shownSavePath(const char* path, const std::string& dataDir);

// Shows the four paths and asks for the new prefixes; "0" for either keeps
// all four as they are. The data directory is the working directory the
// game plays in.
void savePathScreen(World& w);

}  // namespace korvalis
