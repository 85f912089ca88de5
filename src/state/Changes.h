// Announcing a change to what the cost table and the standings are made of.
// Every order, event or cheat that moves a participant's levels, alliance or
// ruler calls one of these right where it does; the next recompute then works
// out what moved and nothing else.
#pragma once

#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

// Participant p's building, research or development levels moved (its
// prices, strengths and points), any of them.
inline void levelsChanged(World& w, int p) {
    if (p < 0 || p >= MaxParticipants) return;
    ++w.costs.changes.levels[p];
    w.costs.changes.rows[p] = MovedRows::all();
    w.costs.standings.rescore[p / 64] |= uint64_t{1} << (p % 64);
}

// The same for one level, when the caller knows which: only that row of the
// table is worked out again.
inline void buildingLevelChanged(World& w, int p, int b) {
    if (p < 0 || p >= MaxParticipants || b < 0 || b >= BuildingCount) return levelsChanged(w, p);
    ++w.costs.changes.levels[p];
    w.costs.changes.rows[p].buildings |= static_cast<uint16_t>(1u << b);
    w.costs.standings.rescore[p / 64] |= uint64_t{1} << (p % 64);
}
inline void researchLevelChanged(World& w, int p, int t) {
    if (p < 0 || p >= MaxParticipants || t < 0 || t >= TopicCount) return levelsChanged(w, p);
    ++w.costs.changes.levels[p];
    w.costs.changes.rows[p].research |= static_cast<uint16_t>(1u << t);
}
inline void developmentLevelChanged(World& w, int p, int u) {
    if (p < 0 || p >= MaxParticipants || u < 0 || u >= UnitKindCount) return levelsChanged(w, p);
    ++w.costs.changes.levels[p];
    w.costs.changes.rows[p].development |= static_cast<uint16_t>(1u << u);
}

// Somebody's alliance or ruler moved (the alliance counts).
inline void alliancesChanged(World& w) { ++w.costs.changes.alliances; }

// A debug build checks every recompute it skips against the record, and
// stops the program when a change went unannounced; a release build trusts
// the announcements.
#ifdef NDEBUG
inline constexpr bool CheckSkippedRecomputes = false;
#else
inline constexpr bool CheckSkippedRecomputes = true;
#endif
// Names what moved unannounced on stderr and aborts.
[[noreturn]] void unannouncedChange(const char* what);

// The record was replaced or written wholesale (a new game, a load, a
// mission's start, a test's fixture): nothing kept is trusted until it has
// been worked out again.
void recordChanged(World& w);

}  // namespace korvalis
