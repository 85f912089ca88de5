// What a record must hold, whatever was typed or loaded: counts within their
// tables, every index naming a row of its table, every text ending inside its
// field, nothing negative that only ever grows, the ranking's places 1..N
// without gaps. The save loader refuses a record that breaks one of them, and
// `korvalis-headless --check` and the robustness tests run them after each
// turn. The rules themselves are the list of fields in SaveFields.h.
#pragma once

#include <string>

#include "state/GameState.h"
#include "state/SaveFields.h"

namespace korvalis {

// The first broken rule of the record, as a short text naming the field, the
// row and the value ("ruler[3] = 7, not within 0..5"); empty when none is.
std::string firstViolation(const GameState& g, RecordMoment moment = RecordMoment::AfterTurn);

}  // namespace korvalis
