// Chronicles made up for a test: participants with given names and given
// points year by year, noted from records as the year's end notes them.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "state/GameLog.h"
#include "state/GameState.h"
#include "state/Standings.h"

namespace korvalis::test {

// Building levels that score exactly `points`: building by building the
// highest level that still fits.
inline void levelsScoring(int32_t points, int32_t (&levels)[BuildingCount]) {
    int64_t left = points;
    for (int32_t& level : levels) {
        level = 0;
        while (int64_t{level + 1} * (level + 11) / 10 <= left) ++level;
        left -= int64_t{level} * (level + 10) / 10;
    }
    if (left != 0 || buildingPoints(levels) != points)
        throw std::logic_error("no building levels score " + std::to_string(points));
}

struct ChronicleYear {
    int32_t year;
    std::vector<int32_t> points;  // one for each participant
};

// The chronicle of computers named `names`, noted once for each of `years`;
// their places go by points (the lower number first among equals).
inline Chronicle chronicleOf(const std::vector<std::string>& names, const std::vector<ChronicleYear>& years) {
    auto g = std::make_unique<GameState>();
    std::memset(g.get(), 0, sizeof *g);
    const int n = static_cast<int>(names.size());
    g->cpuCount = n;
    for (int p = 0; p < n; ++p) {
        copyText(g->playerName[p], names[static_cast<std::size_t>(p)].c_str());
        g->planetCount[p] = 1 + p;
    }
    Chronicle c;
    for (const ChronicleYear& y : years) {
        g->year = y.year;
        std::vector<int> order(static_cast<std::size_t>(n));
        for (int p = 0; p < n; ++p) {
            order[static_cast<std::size_t>(p)] = p;
            levelsScoring(y.points.at(static_cast<std::size_t>(p)), g->buildingLevel[p]);
        }
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return y.points[static_cast<std::size_t>(a)] > y.points[static_cast<std::size_t>(b)];
        });
        for (int place = 0; place < n; ++place) g->rankPlace[order[static_cast<std::size_t>(place)]] = place + 1;
        c.note(*g);
    }
    return c;
}

}  // namespace korvalis::test
