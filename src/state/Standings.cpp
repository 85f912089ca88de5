#include "state/Standings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#include "state/Amounts.h"
#include "state/CostCaches.h"
#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

namespace {

// Puts kept values back into the record. They are nearly always there
// already, and comparing is much cheaper than writing, so only a field that
// differs (after a load, or a damaged record) is written.
void restore(void* field, const void* kept, std::size_t bytes) {
    if (std::memcmp(field, kept, bytes) != 0) std::memcpy(field, kept, bytes);
}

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
    for (int i = 0; i < n; ++i) w.game.rankPlace[order[i]] = i + 1;
}

// Planets and distinct rulers per alliance in one pass. Bit a of
// countedFor[r] says ruler r is already a member of alliance a. Alliance and
// ruler values outside their tables (a damaged save) count nowhere.
void countAlliances(World& w, int n) {
    static_assert(MaxAlliances <= 16, "one bit per alliance in countedFor");
    std::array<uint16_t, MaxParticipants> countedFor{};
    std::array<int32_t, MaxAlliances> planets{};
    std::array<int32_t, MaxAlliances> members{};
    for (int p = 0; p < n; ++p) {
        const int32_t a = w.game.alliance[p];
        if (a < 0 || a >= MaxAlliances) continue;
        ++planets[a];
        const int32_t r = w.game.ruler[p];
        if (r < 0 || r >= MaxParticipants) continue;
        const auto bit = static_cast<uint16_t>(1u << a);
        if (!(countedFor[r] & bit)) {
            countedFor[r] |= bit;
            ++members[a];
        }
    }
    std::memcpy(w.game.alliancePlanets, planets.data(), sizeof w.game.alliancePlanets);
    std::memcpy(w.game.allianceMembers, members.data(), sizeof w.game.allianceMembers);
}

}  // namespace

int32_t buildingPoints(const int32_t (&levels)[BuildingCount]) {
    int64_t sum = 0;
    for (int32_t l : levels) sum += int64_t{l} * (int64_t{l} + 10) / 10;
    return clampToInt32(sum);
}

// Brings points and places up to date (and below, the alliance counts). Only
// the rows whose levels changed are scored again; the places are sorted again
// only when a score moved, the alliances counted again only when an alliance
// or a ruler changed. What is kept is written back every time, so nothing a
// load or a damaged record left in these fields survives.
void updatePlaces(World& w, int n) {
    const bool sameCount = w.costs.standings.placesFor == n;
    constexpr std::size_t rowBytes = sizeof w.game.buildingLevel[0];
    bool pointsMoved = !sameCount;
    const auto rescore = [&](int p) {
        std::memcpy(w.costs.standings.levels[p], w.game.buildingLevel[p], rowBytes);
        const int32_t points = buildingPoints(w.game.buildingLevel[p]);
        if (!sameCount || points != w.costs.standings.points[p]) pointsMoved = true;
        w.costs.standings.points[p] = points;
    };
    // The participant whose turn it is builds; the others' levels seldom
    // move. Its row is looked at first, so that the one pass over all rows
    // usually finds nothing more.
    const int cur = w.game.currentPlayer;
    if (sameCount && cur >= 0 && cur < n &&
        std::memcmp(w.costs.standings.levels[cur], w.game.buildingLevel[cur], rowBytes) != 0)
        rescore(cur);
    if (!sameCount || std::memcmp(w.costs.standings.levels, w.game.buildingLevel, rowBytes * n) != 0) {
        for (int p = 0; p < n; ++p)
            if (!sameCount || std::memcmp(w.costs.standings.levels[p], w.game.buildingLevel[p], rowBytes) != 0)
                rescore(p);
    }
    restore(w.session.points, w.costs.standings.points, sizeof w.session.points[0] * n);
    if (pointsMoved) {
        rankParticipants(w, n, w.costs.standings.order, !sameCount);
        std::memcpy(w.costs.standings.rankPlace, w.game.rankPlace, sizeof w.game.rankPlace[0] * n);
    } else {
        restore(w.game.rankPlace, w.costs.standings.rankPlace, sizeof w.game.rankPlace[0] * n);
    }
    w.costs.standings.placesFor = n;
}

void updateAllianceCounts(World& w, int n) {
    const bool sameCount = w.costs.standings.alliancesFor == n;
    const std::size_t memberBytes = sizeof w.game.alliance[0] * n;
    if (!sameCount || std::memcmp(w.costs.standings.alliance, w.game.alliance, memberBytes) != 0 ||
        std::memcmp(w.costs.standings.ruler, w.game.ruler, memberBytes) != 0) {
        countAlliances(w, n);
        std::memcpy(w.costs.standings.alliance, w.game.alliance, memberBytes);
        std::memcpy(w.costs.standings.ruler, w.game.ruler, memberBytes);
        std::memcpy(w.costs.standings.allianceMembers, w.game.allianceMembers, sizeof w.game.allianceMembers);
        std::memcpy(w.costs.standings.alliancePlanets, w.game.alliancePlanets, sizeof w.game.alliancePlanets);
    } else {
        restore(w.game.allianceMembers, w.costs.standings.allianceMembers, sizeof w.game.allianceMembers);
        restore(w.game.alliancePlanets, w.costs.standings.alliancePlanets, sizeof w.game.alliancePlanets);
    }
    w.costs.standings.alliancesFor = n;
}

}  // namespace korvalis
