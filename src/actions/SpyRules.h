// The rules of spying, apart from its screens: how much of a planet a report
// shows for the spy's SpyCenter level, and a computer participant's target.
#pragma once

#include <cstdint>

#include "state/World.h"

namespace korvalis {

// Lines of a spy report for a SpyCenter level, each list counted from its
// first entry: unit kind i while 4 × i + 3 < level (at most ten), resource i
// while 8 × i + 3 < level (at most five), research topic i while
// 5 × i + 4 < level (at most eight: topics 0-7), building i while
// 3 × i + 3 < level (at most thirteen).
struct SpyReportLines {
    int unitKinds;
    int resources;
    int topics;
    int buildings;
};
SpyReportLines spyReportLines(int32_t spyCenterLevel);

// Most research topics a report can show.
constexpr int SpiedTopics = 8;

// A computer participant's spy target among n participants, or -1: one draw
// decides whether it spies at all (1 in 100), then targets are drawn until one
// is not `self`. With nobody else to spy on (n at most 1) there is no target
// and no further draw.
int computerSpyTarget(World& w, int self, int n);

}  // namespace korvalis
