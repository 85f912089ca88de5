/*
 * Works out what a chronicle chart needs: which columns to draw, round steps for its points and
 * year axes, the tallest value to scale against, and a column's points at any year. pointAxis and
 * yearMarks both rest on roundStep. pointsAt binary-searches the rows by year, so it needs rows in
 * rising year order.
 */
#include "state/ChronicleScale.h"

#include <algorithm>

namespace korvalis {

std::vector<int> chronicleShown(const Chronicle& c, int viewer, int leaders) {
    std::vector<int> order;
    // An empty chronicle, or one without columns, shows nobody, not even the viewer.
    if (c.empty() || c.columns() <= 0) return order;
    const int last = c.rows() - 1;
    order.reserve(static_cast<std::size_t>(c.columns()));
    for (int col = 0; col < c.columns(); ++col) order.push_back(col);
    // A place of 0 (a participant the ranking has not placed yet) comes after every place.
    const auto place = [&](int col) {
        const int32_t rank = c.cell(last, col).rank;
        return rank > 0 ? rank : INT32_MAX;
    };
    // stable_sort keeps the starting column order among equals, so a full tie goes to the lower
    // column number.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int32_t pa = c.cell(last, a).points, pb = c.cell(last, b).points;
        if (pa != pb) return pa > pb;
        return place(a) < place(b);
    });
    // A negative leader count is taken as none, which leaves only the viewer.
    if (leaders < 0) leaders = 0;
    if (order.size() > static_cast<std::size_t>(leaders)) order.resize(static_cast<std::size_t>(leaders));
    // The viewer joins at the end only when it is a real column not already shown: with leaders 3
    // and a viewer in fifth place, four columns come back with the viewer last.
    if (viewer >= 0 && viewer < c.columns() && std::find(order.begin(), order.end(), viewer) == order.end())
        order.push_back(viewer);
    return order;
}

int64_t roundStep(int64_t span, int parts) {
    if (parts < 1) parts = 1;
    // Tries 1, 2, 5, 10, 20, 50 and so on, and returns the first step whose `parts` steps reach
    // `span`. With span 730 and parts 5, 100 reaches only 500 but 200 reaches 1000, so the step is
    // 200. A span of 0 or less gives 1.
    for (int64_t power = 1;; power *= 10) {
        for (int64_t factor : {1, 2, 5})
            if (factor * power * parts >= span) return factor * power;
    }
}

PointAxis pointAxis(int64_t highest, int parts) {
    if (highest < 1) highest = 1;
    PointAxis axis;
    axis.step = roundStep(highest, parts);
    // Rounds up to a multiple of the step: highest 730 with parts 5 gives step 200 and top 800.
    axis.top = (highest + axis.step - 1) / axis.step * axis.step;
    return axis;
}

std::vector<int32_t> yearMarks(int32_t first, int32_t last, int marks) {
    std::vector<int32_t> years;
    if (last <= first || marks < 2) {
        years.push_back(first);
        return years;
    }
    const int64_t step = roundStep(int64_t{last} - first, marks - 1);
    // The first multiple of the step from `first` on (years are never negative
    // in a game, but a damaged file's may be).
    int64_t year = int64_t{first} / step * step;
    // Division drops the remainder, so a first year of 1993 with step 20 gives 1980, which is
    // lifted to 2000.
    if (year < first) year += step;
    for (; year <= last; year += step) years.push_back(static_cast<int32_t>(year));
    return years;
}

// Columns outside the chronicle are skipped. The result starts at 0, so negative points or no
// valid column give 0.
int64_t highestPoints(const Chronicle& c, const std::vector<int>& columns) {
    int64_t highest = 0;
    for (int row = 0; row < c.rows(); ++row)
        for (int col : columns)
            if (col >= 0 && col < c.columns()) highest = std::max<int64_t>(highest, c.cell(row, col).points);
    return highest;
}

double pointsAt(const Chronicle& c, int column, double year) {
    if (c.empty() || column < 0 || column >= c.columns()) return 0;
    // The first row of `year` or later.
    int low = 0, high = c.rows();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (c.year(middle) < year)
            low = middle + 1;
        else
            high = middle;
    }
    if (low >= c.rows()) return c.cell(c.rows() - 1, column).points;
    // A year before the first row, or on a row's own year, takes that row's points as they are.
    if (low == 0 || c.year(low) == year) return c.cell(low, column).points;
    const double y0 = c.year(low - 1), y1 = c.year(low);
    const double p0 = c.cell(low - 1, column).points, p1 = c.cell(low, column).points;
    // Blends straight between the rows on either side: rows 1990 at 100 and 2000 at 200 give 150
    // in 1995.
    return p0 + (p1 - p0) * (year - y0) / (y1 - y0);
}

}  // namespace korvalis
