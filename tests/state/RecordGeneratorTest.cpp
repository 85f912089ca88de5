/*
 * Checks test::generateRecord, which builds a GameState from a seed and a started game. Over seeds
 * 1..300 every record must keep the rules at the Saved moment and come back byte for byte from
 * decodeRecord of its two blocks. Taken together, the records must reach both ends of each number
 * field's range, and the same seed must give the same record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "state/Invariants.h"
#include "state/SaveFields.h"
#include "state/SaveGame.h"
#include "support/RecordGenerator.h"
#include "support/Records.h"

namespace korvalis {
namespace {

// Both loops walk seeds 1..Seeds. The range-ends test needs enough records for every extreme to
// turn up somewhere.
constexpr uint32_t Seeds = 300;

TEST(RecordGenerator, EveryRecordLoadsAndHoldsTheRules) {
    const GameState base = test::startedGame();
    for (uint32_t seed = 1; seed <= Seeds; ++seed) {
        SCOPED_TRACE(seed);
        const GameState g = test::generateRecord(seed, base);
        EXPECT_EQ(firstViolation(g, RecordMoment::Saved), "");
        GameState loaded{};
        // decodeRecord takes block B first and block A second, the reverse of their order in the
        // record.
        EXPECT_TRUE(decodeRecord(blockB(g), BlockBSize, blockA(g), BlockASize, loaded));
        EXPECT_EQ(std::memcmp(&loaded, &g, sizeof g), 0);
    }
}

// Over the seeds every value field reaches both ends of its range somewhere,
// so the records played on meet the extremes the loader lets through.
TEST(RecordGenerator, ReachesBothEndsOfEveryRange) {
    const GameState base = test::startedGame();
    const auto fields = saveFields();
    std::vector<bool> lowest(fields.size()), highest(fields.size());
    for (uint32_t seed = 1; seed <= Seeds; ++seed) {
        const GameState g = test::generateRecord(seed, base);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const SaveField& f = fields[i];
            // Only Number and Places fields have ranges. All others are marked as reached so the
            // final checks pass them.
            if (f.kind != FieldKind::Number && f.kind != FieldKind::Places) {
                lowest[i] = highest[i] = true;
                continue;
            }
            // Only the rows the record holds are looked at, and a field's range is worked out for
            // each row and for the Saved moment.
            for (int row = 0; row < rowsHeld(f, g); ++row) {
                const ValueRange r = f.range(g, RecordMoment::Saved, row);
                for (int column = 0; column < f.columns; ++column) {
                    const int32_t v = numberAt(g, f, row, column);
                    if (v == r.lowest) lowest[i] = true;
                    if (v == r.highest) highest[i] = true;
                }
            }
        }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_TRUE(lowest[i]) << fields[i].name << " never at its lowest";
        EXPECT_TRUE(highest[i]) << fields[i].name << " never at its highest";
    }
}

TEST(RecordGenerator, OneSeedOneRecord) {
    const GameState base = test::startedGame();
    const GameState a = test::generateRecord(7, base), again = test::generateRecord(7, base),
                    other = test::generateRecord(8, base);
    EXPECT_EQ(std::memcmp(&a, &again, sizeof a), 0);
    // A neighbouring seed must give a different record, so the seed really steers the generator.
    EXPECT_NE(std::memcmp(&a, &other, sizeof a), 0);
}

}  // namespace
}  // namespace korvalis
