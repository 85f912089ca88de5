// What the cost table and the standings keep between recomputes, so that
// only what moved is worked out again. Part of a world; nothing of it is saved.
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
// last table is kept with the levels it was made from, and only the rows whose
// levels moved are worked out again.
struct TableCache {
    bool made = false;
    int32_t buildings[BuildingCount];
    int32_t development[UnitKindCount];
    int32_t research[TopicCount];
    CostRows table;
};

// Points, places and alliance counts are asked for many times over without
// any of their inputs changing. The last inputs and what came of them are
// kept; equal inputs give the kept results, which are written back every time
// (a loaded game may have brought other places).
struct StandingsCache {
    int placesFor = -1;     // the participant count the points and places were made for
    int alliancesFor = -1;  // the same for the alliance counts
    int32_t levels[MaxParticipants][BuildingCount];
    int32_t alliance[MaxParticipants];
    int32_t ruler[MaxParticipants];
    int32_t points[MaxParticipants];
    int32_t rankPlace[MaxParticipants];
    uint8_t order[MaxParticipants];  // the participants by place
    int32_t allianceMembers[MaxAlliances];
    int32_t alliancePlanets[MaxAlliances];
};

struct CostCaches {
    std::array<TableCache, MaxParticipants> tables{};
    StandingsCache standings{};
    uint64_t computations = 0;  // recomputes of the cost table (for the benchmark)
};

}  // namespace korvalis
