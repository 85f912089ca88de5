// Records made up from a seed, every checked field inside the range the save
// loader allows, walked from the same list of fields the loader and
// `korvalis-headless --check` walk. Played on, they test what the game does
// with everything a save may hold, far beyond the games the key scripts reach.
#pragma once

#include <cstdint>

#include "state/GameState.h"

namespace korvalis::test {

// What the record is for. Played on by a key script, a game must come back
// to a human soon: the computers play no more than a few thousand turns
// before a human-controlled participant's turn (the record stays inside
// every range all the same).
enum class Purpose { AnyRecord, PlayOn };

// A record the loader accepts, drawn from `seed`. Fields outside the list
// (cost tables, statistics, reserved bytes) are taken from `base`.
GameState generateRecord(uint32_t seed, const GameState& base, Purpose purpose = Purpose::AnyRecord);

}  // namespace korvalis::test
