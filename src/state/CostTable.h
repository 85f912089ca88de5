// Prices, unit strengths, text tables, points, ranking places and alliance
// counts, all derived from the levels of currentPlayer.
#pragma once

#include <cstdint>

#include "state/CostCaches.h"
#include "state/GameState.h"
#include "state/Standings.h"
#include "state/World.h"

namespace korvalis {

void recomputeCostTable(World& w);
// The same for participant p, whoever's turn it is: p's table and working
// copies go into the record (the attack screen values the defender so).
void recomputeCostTableFor(World& w, int p);

// The prices and strengths of participant p, worked out from p's levels
// without touching the record (all zero for a row outside the table). The
// reference stays good until p's levels change.
const CostRows& costTableOf(World& w, int p);
// The part of a recompute a computer's choice can see: prices, strengths and
// alliance counts. Points, places and the text tables are left as they are;
// they are read only after the whole recompute that ends every computer
// choice, so a computer's orders pass need not work them out twice.
void recomputeBeforeComputerChoice(World& w);
// How often recomputeCostTable has run since the program started (for the benchmark).
uint64_t costTableComputations(World& w);
// For tests: the next recomputes work every participant's table out from
// scratch instead of from the table kept for it.
void forgetKeptCostTables(World& w);

// Life, attack and defence of one unit of every kind.
using UnitStats = int32_t[UnitKindCount][StatCount];

// The fighting values for these development and research levels.
void computeUnitStats(const int32_t (&development)[UnitKindCount], const int32_t (&research)[TopicCount],
                      UnitStats& stats);

// The fighting values a recompute for participant p would put into the
// table, worked out without touching the table or p's working copies. A row
// outside the tables has no units worth anything: all zero.
void unitStatsOf(World& w, int p, UnitStats& stats);

// Copies the constant display texts (unit and research names, research and
// building descriptions) into their fields. Part of every recompute; callers
// that only need a name may call it on its own.
void fillTextTables(World& w);

// The name of a unit kind as the texts have it (code page 850), "" for a
// kind outside the table; for screens that show a name and change nothing.
const char* unitNameText(int kind);

// Price of one unit for a base price at CheapProduction level x:
// (50 × base + 50 + x) / (50 + x) − 1, which is 50 × base / (50 + x) rounded down.
int32_t cheaperUnitPrice(int32_t base, int32_t x);

}  // namespace korvalis
