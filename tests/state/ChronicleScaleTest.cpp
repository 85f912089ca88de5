#include <gtest/gtest.h>

#include <vector>

#include "state/ChronicleScale.h"
#include "support/Chronicles.h"

namespace korvalis {
namespace {

using test::chronicleOf;

TEST(ChronicleScale, RoundStepIsTheSmallestOneTwoOrFiveThatCoversTheSpan) {
    struct Case {
        int64_t span;
        int parts;
        int64_t step;
    };
    const Case cases[] = {{0, 4, 1},
                          {1, 4, 1},
                          {4, 4, 1},
                          {5, 4, 2},
                          {8, 4, 2},
                          {9, 4, 5},
                          {20, 4, 5},
                          {21, 4, 10},
                          {101, 4, 50},
                          {299, 6, 50},
                          {300, 6, 50},
                          {301, 6, 100},
                          {-5, 4, 1},
                          {10, 0, 10},
                          {10, 1, 10},
                          {11, 1, 20},
                          {2147483647, 4, 1000000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "span " << c.span << " in " << c.parts);
        EXPECT_EQ(roundStep(c.span, c.parts), c.step);
    }
}

TEST(ChronicleScale, PointAxisEndsAtTheFirstStepAtOrAboveTheHighest) {
    struct Case {
        int64_t highest;
        int64_t step, top;
    };
    const Case cases[] = {{0, 1, 1},       {1, 1, 1},  {7, 2, 8},         {101, 50, 150},    {300, 100, 300},
                          {301, 100, 400}, {-3, 1, 1}, {1999, 500, 2000}, {2001, 1000, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highest);
        const PointAxis axis = pointAxis(c.highest, 4);
        EXPECT_EQ(axis.step, c.step);
        EXPECT_EQ(axis.top, c.top);
        EXPECT_LE(axis.top / axis.step, 4);
    }
}

TEST(ChronicleScale, YearMarksAreRoundYearsInsideTheSpan) {
    struct Case {
        int32_t first, last;
        int marks;
        std::vector<int32_t> years;
    };
    const Case cases[] = {
        {2200, 2500, 8, {2200, 2250, 2300, 2350, 2400, 2450, 2500}},
        {2201, 2500, 7, {2250, 2300, 2350, 2400, 2450, 2500}},
        {2201, 2205, 8, {2201, 2202, 2203, 2204, 2205}},
        {2200, 12200, 7, {4000, 6000, 8000, 10000, 12000}},
        {2300, 2300, 7, {2300}},
        {2203, 2210, 2, {2210}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " in " << c.marks);
        const std::vector<int32_t> years = yearMarks(c.first, c.last, c.marks);
        EXPECT_EQ(years, c.years);
        EXPECT_LE(static_cast<int>(years.size()), c.marks);
    }
}

TEST(ChronicleScale, ShowsTheFiveLeadersOfTheLastRowAndTheViewer) {
    // The first row has them the other way round: only the last one counts.
    const Chronicle c = chronicleOf({"A", "B", "C", "D", "E", "F", "G", "H"},
                                    {{2200, {90, 1, 1, 90, 1, 1, 1, 90}}, {2201, {10, 80, 80, 5, 60, 70, 90, 1}}});
    struct Case {
        int viewer, leaders;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {7, 5, {6, 1, 2, 5, 4, 7}},  // the last comes last
        {1, 5, {6, 1, 2, 5, 4}},     // one of the leaders: five lines
        {-1, 5, {6, 1, 2, 5, 4}},    // nobody looking
        {8, 5, {6, 1, 2, 5, 4}},     // no column of the chronicle
        {100, 5, {6, 1, 2, 5, 4}},  {3, 0, {3}}, {0, 20, {6, 1, 2, 5, 4, 0, 3, 7}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "viewer " << k.viewer << ", " << k.leaders << " leaders");
        EXPECT_EQ(chronicleShown(c, k.viewer, k.leaders), k.shown);
    }
    EXPECT_TRUE(chronicleShown(Chronicle{}, 0, 5).empty());
    EXPECT_EQ(highestPoints(c, {1, 2}), 80);
    EXPECT_EQ(highestPoints(c, {0, 7}), 90);
}

TEST(ChronicleScale, PointsBetweenRowsLieOnTheStraightLine) {
    const Chronicle c = chronicleOf({"A", "B"}, {{2200, {0, 7}}, {2201, {10, 7}}, {2211, {30, 9}}});
    struct Case {
        int column;
        double year, points;
    };
    const Case cases[] = {{0, 2200, 0},  {0, 2201, 10},  {0, 2206, 20}, {0, 2208.5, 25}, {0, 2211, 30}, {0, 2100, 0},
                          {0, 2300, 30}, {1, 2200.5, 7}, {1, 2206, 8},  {2, 2206, 0},    {-1, 2206, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "column " << k.column << " in " << k.year);
        EXPECT_DOUBLE_EQ(pointsAt(c, k.column, k.year), k.points);
    }
    EXPECT_DOUBLE_EQ(pointsAt(Chronicle{}, 0, 2200), 0);
}

}  // namespace
}  // namespace korvalis
