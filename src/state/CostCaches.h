// What the cost table and the standings keep between recomputes, so that
// only what moved is worked out again. Part of a world; nothing of it is saved.
//
// The caches never compare the record to find out what moved. Whoever
// changes an input says so (levelsChanged, alliancesChanged, recordChanged in
// Changes.h), and the next recompute works out just that. A debug build
// checks every recompute it skipped against the record, so a change nobody
// announced stops the tests.
#pragma once

#include <array>
#include <cstdint>

#include "state/GameState.h"

namespace korvalis {

// The table's rows as the record holds them.
struct CostRows {
    int32_t buildingCost[BuildingCount][ResourceCount];
    int32_t unitCost[UnitKindCount][ResourceCount];
    int32_t unitDevCost[UnitKindCount][ResourceCount];
    int32_t researchCost[TopicCount][ResourceCount];
    int32_t unitStats[UnitKindCount][StatCount];
};

// The prices and strengths depend only on the participant's levels, each row
// on a level or two of its own. A computer's pass asks for the same
// participant's table again and again, and between two asks, or from one of
// its turns to the next, at most a few levels move. So every participant's
// last table is kept with the levels it was made from and the change count
// of those levels; a count that moved has only the rows whose levels moved
// worked out again.
struct TableCache {
    bool made = false;
    uint32_t madeAt = 0;    // the participant's change count when it was made
    uint32_t copiesAt = 0;  // the same for the working copies in the record
    CostRows table;
    // The levels it was made from; kept by a debug build only, for its checks.
    int32_t buildings[BuildingCount];
    int32_t development[UnitKindCount];
    int32_t research[TopicCount];
};

// Points, places and alliance counts, kept with what they were made from.
struct StandingsCache {
    int placesFor = -1;                 // the participant count the points and places were made for
    int alliancesFor = -1;              // the same for the alliance counts
    uint32_t alliancesAt = 0;           // the alliance change count they were made at
    std::array<uint64_t, 2> rescore{};  // participants whose points are to be worked out again
    static_assert(MaxParticipants <= 128, "one bit per participant in rescore");
    int32_t points[MaxParticipants];
    uint8_t order[MaxParticipants];     // the participants by place
    uint8_t position[MaxParticipants];  // where each participant stands in order
};

// The levels of one participant announced as moved since its kept table was
// made, a bit for each building, topic and unit kind.
struct MovedRows {
    uint16_t buildings = 0;
    uint16_t research = 0;
    uint16_t development = 0;
    static_assert(BuildingCount <= 16 && TopicCount <= 16 && UnitKindCount <= 16, "a bit for each row");
    static constexpr MovedRows all() { return {0xFFFF, 0xFFFF, 0xFFFF}; }
};

// How often each input of the caches has changed. The counts only ever go
// up; a cache made at an older count is out of date.
struct ChangeCounts {
    std::array<uint32_t, MaxParticipants> levels{};  // building, research or development levels of one participant
    std::array<MovedRows, MaxParticipants> rows{};   // which of them, since the kept table was made
    uint32_t alliances = 0;                          // anyone's alliance or ruler
};

struct CostCaches {
    std::array<TableCache, MaxParticipants> tables{};
    StandingsCache standings{};
    ChangeCounts changes{};
    // Whose table the record's table fields hold, or -1 when nobody's is
    // known to be there (a new or loaded record).
    int tableInRecord = -1;
    bool textsInRecord = false;  // the constant name and description texts are in place
    uint64_t computations = 0;   // recomputes of the cost table (for the benchmark)
};

}  // namespace korvalis
