#include "state/Standings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "state/Amounts.h"
#include "state/Changes.h"
#include "state/CostCaches.h"
#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

namespace {

// Places 1..N by points, equal points in index order: the indices sorted by
// (points descending, index ascending), so place = position + 1. The order
// comes in sorted for the points it was last made from; between two rankings
// only a few points move, so an insertion sort has little to do (a new
// count of participants sorts from scratch). The key is a
// total order, so the result is the one any sort gives.
void rankParticipants(World& w, int n, uint8_t* order, bool fresh) {
    const int32_t* points = w.session.points;
    const auto before = [points](uint8_t a, uint8_t b) {
        return points[a] != points[b] ? points[a] > points[b] : a < b;
    };
    if (fresh) {
        std::iota(order, order + n, uint8_t{0});
        std::sort(order, order + n, before);
    }
    for (int i = 1; i < n; ++i) {
        const uint8_t q = order[i];
        int j = i;
        for (; j > 0 && before(q, order[j - 1]); --j) order[j] = order[j - 1];
        order[j] = q;
    }
    for (int i = 0; i < n; ++i) {
        w.game.rankPlace[order[i]] = i + 1;
        w.costs.standings.position[order[i]] = static_cast<uint8_t>(i);
    }
}

// The same when the points of p alone have moved since the last ranking:
// p moves up or down past those it now ranks before or after, and only the
// places it passes change. A purchase moves a planet a place or two.
void moveInRanking(World& w, int n, int p) {
    StandingsCache& s = w.costs.standings;
    const int32_t* points = s.points;
    const auto before = [points](int a, int b) { return points[a] != points[b] ? points[a] > points[b] : a < b; };
    const auto put = [&](int i, uint8_t q) {
        s.order[i] = q;
        s.position[q] = static_cast<uint8_t>(i);
        w.game.rankPlace[q] = i + 1;
    };
    int i = s.position[p];
    while (i > 0 && before(p, s.order[i - 1])) {
        put(i, s.order[i - 1]);
        --i;
    }
    while (i + 1 < n && before(s.order[i + 1], p)) {
        put(i, s.order[i + 1]);
        ++i;
    }
    put(i, static_cast<uint8_t>(p));
}

// Planets and distinct rulers per alliance in one pass. Bit a of
// countedFor[r] says ruler r is already a member of alliance a. Alliance and
// ruler values outside their tables (a damaged save) count nowhere.
void countAlliances(const GameState& g, int n, int32_t (&members)[MaxAlliances], int32_t (&planets)[MaxAlliances]) {
    static_assert(MaxAlliances <= 16, "one bit per alliance in countedFor");
    std::array<uint16_t, MaxParticipants> countedFor{};
    std::fill(std::begin(planets), std::end(planets), 0);
    std::fill(std::begin(members), std::end(members), 0);
    for (int p = 0; p < n; ++p) {
        const int32_t a = g.alliance[p];
        if (a < 0 || a >= MaxAlliances) continue;
        ++planets[a];
        const int32_t r = g.ruler[p];
        if (r < 0 || r >= MaxParticipants) continue;
        const auto bit = static_cast<uint16_t>(1u << a);
        if (!(countedFor[r] & bit)) {
            countedFor[r] |= bit;
            ++members[a];
        }
    }
}

// A debug build checks every update it skipped: had the record moved
// without anyone saying so, the kept standings would be wrong from here on.
void checkPlacesKept(World& w, int n) {
    if (!CheckSkippedRecomputes) return;
    const StandingsCache& s = w.costs.standings;
    for (int p = 0; p < n; ++p) {
        if (buildingPoints(w.game.buildingLevel[p]) != s.points[p] || w.session.points[p] != s.points[p])
            unannouncedChange("the building levels or points of a participant");
        if (w.game.rankPlace[s.order[p]] != p + 1) unannouncedChange("the ranking places");
    }
}

void checkAllianceCountsKept(World& w, int n) {
    if (!CheckSkippedRecomputes) return;
    int32_t members[MaxAlliances], planets[MaxAlliances];
    countAlliances(w.game, n, members, planets);
    if (std::memcmp(members, w.game.allianceMembers, sizeof members) != 0 ||
        std::memcmp(planets, w.game.alliancePlanets, sizeof planets) != 0)
        unannouncedChange("an alliance or a ruler");
}

}  // namespace

int32_t buildingPoints(const int32_t (&levels)[BuildingCount]) {
    int64_t sum = 0;
    for (int32_t l : levels) sum += int64_t{l} * (int64_t{l} + 10) / 10;
    return clampToInt32(sum);
}

// Brings points and places up to date (and below, the alliance counts). Only
// the participants whose levels were announced as changed are scored again;
// the places are sorted again only when a score moved.
void updatePlaces(World& w, int n) {
    StandingsCache& s = w.costs.standings;
    const bool fresh = s.placesFor != n;
    if (!fresh && s.rescore[0] == 0 && s.rescore[1] == 0) {
        checkPlacesKept(w, n);
        return;
    }
    int pointsMoved = fresh ? n : 0;  // how many participants' points moved
    int moved = -1;                   // one of them
    const auto rescore = [&](int p) {
        const int32_t points = buildingPoints(w.game.buildingLevel[p]);
        if (points != s.points[p]) {
            ++pointsMoved;
            moved = p;
        }
        s.points[p] = points;
        w.session.points[p] = points;
    };
    if (fresh) {
        for (int p = 0; p < n; ++p) rescore(p);
    } else {
        for (int word = 0; word < 2; ++word)
            for (uint64_t bits = s.rescore[word]; bits != 0; bits &= bits - 1) {
                const int p = word * 64 + __builtin_ctzll(bits);
                if (p < n) rescore(p);
            }
    }
    s.rescore = {};
    if (pointsMoved == 1 && !fresh)
        moveInRanking(w, n, moved);
    else if (pointsMoved > 0)
        rankParticipants(w, n, s.order, fresh);
    s.placesFor = n;
}

void updateAllianceCounts(World& w, int n) {
    StandingsCache& s = w.costs.standings;
    if (s.alliancesFor == n && s.alliancesAt == w.costs.changes.alliances) {
        checkAllianceCountsKept(w, n);
        return;
    }
    countAlliances(w.game, n, w.game.allianceMembers, w.game.alliancePlanets);
    s.alliancesFor = n;
    s.alliancesAt = w.costs.changes.alliances;
}

void unannouncedChange(const char* what) {
    std::fprintf(stderr, "korvalis: %s changed without being announced; the kept standings or cost table are stale\n",
                 what);
    std::abort();
}

void recordChanged(World& w) {
    CostCaches& c = w.costs;
    for (uint32_t& count : c.changes.levels) ++count;
    c.changes.rows.fill(MovedRows::all());
    ++c.changes.alliances;
    c.standings.placesFor = -1;
    c.standings.alliancesFor = -1;
    c.tableInRecord = -1;
    c.textsInRecord = false;
}

}  // namespace korvalis
