// How a chronicle is laid out, wherever it is drawn (the screen, a picture
// file): who is shown, the round numbers its axes are marked with, and the
// points of a participant between two rows.
#pragma once

#include <cstdint>
#include <vector>

#include "state/GameLog.h"

namespace korvalis {

// The participants a chart of `c` shows, best first: the `leaders` with the
// most points in the last row (ties: the better place, then the lower
// number), and then `viewer`, when it is none of them and a column of `c`.
std::vector<int> chronicleShown(const Chronicle& c, int viewer, int leaders);

// The smallest round step (1, 2 or 5 times a power of ten, at least 1) that
// covers `span` in at most `parts` steps.
int64_t roundStep(int64_t span, int parts);

// A points axis from 0 to `top`, marked every `step`: `top` is the first
// multiple of the step at or above the highest value, at most `parts` steps.
struct PointAxis {
    int64_t step = 1;
    int64_t top = 1;
};
PointAxis pointAxis(int64_t highest, int parts);

// The years a time axis from `first` to `last` is marked at: the multiples of
// one round step in between, at most `marks` of them (`first` alone when the
// two are one year).
std::vector<int32_t> yearMarks(int32_t first, int32_t last, int marks);

// The highest points of the given columns in any row.
int64_t highestPoints(const Chronicle& c, const std::vector<int>& columns);

// A column's points in `year`: those of its row, straight between two rows
// (a thinned stretch, or a year between the screen's columns), and those of
// the first or the last row outside them. 0 for an empty chronicle.
double pointsAt(const Chronicle& c, int column, double year);

}  // namespace korvalis
