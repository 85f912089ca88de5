// The record's fields with the values the game can give them: one list that
// the save loader, `korvalis-headless --check` and the generator of test saves
// all walk, so none of them can accept what the others refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "state/GameState.h"

namespace korvalis {

// Highest mission number and the largest start stock a mission hands out.
constexpr int32_t LastMission = 16;
constexpr int32_t MaxMissionStartResources = 500000;

// When a record is looked at. A saved record is taken in somebody's turn; a
// record after a turn may also be one the game has just ended.
enum class RecordMoment { Saved, AfterTurn };

struct ValueRange {
    int64_t lowest;
    int64_t highest;
};

enum class FieldKind : uint8_t {
    Number,   // int32 values, each within its range
    Derived,  // a number worked out from other fields, within its range
    Text,     // zero-terminated texts, each ending inside its field
    Places,   // the ranking: 1..n for the game's rows, each place once
    Kept,     // saved and loaded as it is, held to no rule
};

// Which rows of a per-participant table are held to the range: every row, or
// only the game's participants (rows below humanCount + cpuCount).
enum class RowScope : uint8_t { AllRows, GameRows };

struct SaveField {
    const char* name;
    FieldKind kind;
    std::size_t offset;  // within GameState
    int dimensions;      // 0 a single value, 1 a row per entry, 2 rows of columns
    int rows;
    int columns;      // values per row; for texts, the bytes of one text
    int elementSize;  // bytes of one value (0 for a derived field, which is not saved)
    RowScope scope;
    // The range of the value at (row, column). Fields earlier in the list
    // hold already when it is asked, so it may rely on them (the counts
    // come first).
    ValueRange (*range)(const GameState& g, RecordMoment moment, int row);
    // Derived fields only: the value checked.
    int64_t (*derived)(const GameState& g);
};

// Every field of the record, in the order they are checked (a field's range
// only depends on fields before it), the ones held to no rule last. Without
// the derived ones they cover the record byte for byte.
std::span<const SaveField> saveFields();

// Bytes of a field in the record and in its save file.
constexpr std::size_t fieldBytes(const SaveField& f) {
    return static_cast<std::size_t>(f.rows) * static_cast<std::size_t>(f.columns) *
           static_cast<std::size_t>(f.elementSize);
}

// Participants of the record, once its counts are known to be sound.
int fieldParticipants(const GameState& g);

// Rows of a field that the rules hold (all, or the game's participants).
int rowsHeld(const SaveField& f, const GameState& g);

int32_t numberAt(const GameState& g, const SaveField& f, int row, int column);
void setNumberAt(GameState& g, const SaveField& f, int row, int column, int32_t value);
char* fieldText(GameState& g, const SaveField& f, int row);
const char* fieldText(const GameState& g, const SaveField& f, int row);

}  // namespace korvalis
