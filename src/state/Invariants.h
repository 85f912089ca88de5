// What a running game's record must hold after every turn, whatever was typed
// or loaded: counts within their tables, every index naming a row of its
// table, every text ending inside its field, nothing negative that only ever
// grows, the ranking's places 1..N without gaps. The robustness tests and
// `korvalis-headless --check` run it after each turn.
#pragma once

#include <string>

#include "state/GameState.h"

namespace korvalis {

// The first broken rule of the record, as a short text naming the field, the
// row and the value ("ruler[3] = 7, not within 0..5"); empty when none is.
std::string firstViolation(const GameState& g);

}  // namespace korvalis
