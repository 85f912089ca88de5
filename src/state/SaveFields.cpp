#include "state/SaveFields.h"

#include <array>
#include <cstring>
#include <type_traits>

namespace korvalis {

namespace {

// The settings screen asks for these ranges; the missions stay inside them,
// except for the start stock, which they set up to 500000.
constexpr int64_t MaxDifficulty = 100;
constexpr int64_t MaxPercent = 100;
constexpr int64_t MaxSimulatedYears = 10000;
constexpr int64_t MaxAttackLockYear = 4000;
constexpr int64_t MinStartResources = 50;
constexpr int64_t Unbounded = INT32_MAX;

// The shape of a record field: how many rows and columns of what.
template <typename T>
struct Shape;
template <>
struct Shape<int32_t> {
    static constexpr int dimensions = 0, rows = 1, columns = 1, element = 4;
};
template <std::size_t R>
struct Shape<int32_t[R]> {
    static constexpr int dimensions = 1, rows = R, columns = 1, element = 4;
};
template <std::size_t R, std::size_t C>
struct Shape<int32_t[R][C]> {
    static constexpr int dimensions = 2, rows = R, columns = C, element = 4;
};
template <std::size_t N>
struct Shape<char[N]> {
    static constexpr int dimensions = 0, rows = 1, columns = N, element = 1;
};
template <std::size_t R, std::size_t N>
struct Shape<char[R][N]> {
    static constexpr int dimensions = 1, rows = R, columns = N, element = 1;
};
template <std::size_t N>
struct Shape<unsigned char[N]> {
    static constexpr int dimensions = 0, rows = 1, columns = N, element = 1;
};

using RangeFn = ValueRange (*)(const GameState&, RecordMoment, int);

constexpr ValueRange fixed(int64_t lowest, int64_t highest) { return {lowest, highest}; }

int64_t participants(const GameState& g) { return int64_t{g.humanCount} + g.cpuCount; }
bool inGame(const GameState& g, int row) { return row < participants(g); }

// clang-format off
#define KORVALIS_FIELD(kind, f, scope, rangeFn)                                  \
    SaveField{#f, kind, offsetof(GameState, f),                                  \
              Shape<decltype(GameState::f)>::dimensions,                         \
              Shape<decltype(GameState::f)>::rows,                               \
              Shape<decltype(GameState::f)>::columns,                            \
              Shape<decltype(GameState::f)>::element, scope, rangeFn, nullptr}
// clang-format on
#define KORVALIS_NUMBER(f, scope, rangeFn) KORVALIS_FIELD(FieldKind::Number, f, scope, rangeFn)
#define KORVALIS_TEXT(f) KORVALIS_FIELD(FieldKind::Text, f, RowScope::AllRows, nullptr)
#define KORVALIS_KEPT(f) KORVALIS_FIELD(FieldKind::Kept, f, RowScope::AllRows, nullptr)

// Levels, counts and stocks: nothing in the game lowers one below zero, and
// additions stop at the largest value. Every row, for rows outside the game
// keep an earlier game's values, which were never negative either.
constexpr ValueRange notNegative(const GameState&, RecordMoment, int) { return fixed(0, Unbounded); }
constexpr RangeFn NotNegative = &notNegative;

constexpr SaveField fields[] = {
    KORVALIS_NUMBER(humanCount, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(0, MaxParticipants); }),
    KORVALIS_NUMBER(cpuCount, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(0, MaxParticipants); }),
    // Games are saved during somebody's turn, so somebody takes part.
    SaveField{
        "humanCount + cpuCount", FieldKind::Derived, 0, 0, 1, 1, 0, RowScope::AllRows,
        [](const GameState&, RecordMoment m, int) { return fixed(m == RecordMoment::Saved ? 1 : 0, MaxParticipants); },
        [](const GameState& g) { return participants(g); }},
    KORVALIS_NUMBER(gameType, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(Normal, Mission); }),
    // A mission names its number on the status screen and picks its texts by
    // it; outside the missions it is always 0.
    KORVALIS_NUMBER(missionNumber, RowScope::AllRows,
                    [](const GameState& g, RecordMoment, int) {
                        return g.gameType == Mission ? fixed(1, LastMission) : fixed(0, 0);
                    }),
    // Every turn starts from Fresh; "loaded" and "mission set up" only live
    // between the main menu and the first turn, and no save holds them.
    KORVALIS_NUMBER(resumeState, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(Fresh, Fresh); }),
    KORVALIS_NUMBER(frameStyle, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(FrameNone, FrameLines); }),
    KORVALIS_NUMBER(difficulty, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(1, MaxDifficulty); }),
    // The divisor a started game keeps in place of the percentage: 100 / 1..100.
    KORVALIS_NUMBER(aggressiveness, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(1, MaxPercent); }),
    KORVALIS_NUMBER(eventChance, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(0, MaxPercent); }),
    KORVALIS_NUMBER(simulateYears, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(0, MaxSimulatedYears); }),
    KORVALIS_NUMBER(attackLockYear, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(0, MaxAttackLockYear); }),
    KORVALIS_NUMBER(
        startResources, RowScope::AllRows,
        [](const GameState&, RecordMoment, int) { return fixed(MinStartResources, MaxMissionStartResources); }),
    // The year has begun before anybody's turn, so it is at least the first;
    // the game plays up to the last year a year counter holds.
    KORVALIS_NUMBER(year, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(FirstYear, Unbounded); }),
    KORVALIS_NUMBER(wasAttacked, RowScope::AllRows, [](const GameState&, RecordMoment, int) { return fixed(0, 1); }),
    KORVALIS_NUMBER(allianceCount, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(0, MaxAlliances); }),
    // A turn's events may start the counters at -1000 (as often as you like)
    // or 1000 (not at all); the turn counts up from there.
    KORVALIS_NUMBER(attacksThisTurn, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(-1000, Unbounded); }),
    KORVALIS_NUMBER(spiesThisTurn, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(-1000, Unbounded); }),
    // Saved in somebody's turn; after a turn the game may also just have been
    // ended, and then nobody else gets a turn.
    KORVALIS_NUMBER(currentPlayer, RowScope::AllRows,
                    [](const GameState& g, RecordMoment m, int) {
                        if (m == RecordMoment::AfterTurn && g.currentPlayer == GameOverPlayer)
                            return fixed(GameOverPlayer, GameOverPlayer);
                        return fixed(0, participants(g) - 1);
                    }),
    // A planet in the game is ruled by a participant of the game; rows
    // outside it keep the reset's "ruled by itself".
    KORVALIS_NUMBER(ruler, RowScope::AllRows,
                    [](const GameState& g, RecordMoment, int row) {
                        return fixed(0, inGame(g, row) ? participants(g) - 1 : MaxParticipants - 1);
                    }),
    KORVALIS_NUMBER(
        control, RowScope::AllRows,
        [](const GameState& g, RecordMoment, int row) { return fixed(inGame(g, row) ? Computer : Absent, Human); }),
    // Missions seat participants in alliances without counting them in
    // allianceCount, so there only the table bounds an alliance index;
    // elsewhere a participant's alliance is one that was founded. Rows
    // outside the game may keep an earlier game's.
    KORVALIS_NUMBER(alliance, RowScope::AllRows,
                    [](const GameState& g, RecordMoment, int row) {
                        const bool anyIndex = g.gameType == Mission || !inGame(g, row);
                        return fixed(NoAlliance, anyIndex ? MaxAlliances - 1 : int64_t{g.allianceCount} - 1);
                    }),
    // Kept from earlier games of the run, so any row of the table.
    KORVALIS_NUMBER(lastAttacker, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(0, MaxParticipants - 1); }),
    KORVALIS_NUMBER(attackOutcome, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(NotAttacked, AttackedDefended); }),
    KORVALIS_NUMBER(attackedThisTurn, RowScope::AllRows,
                    [](const GameState&, RecordMoment, int) { return fixed(0, 1); }),
    KORVALIS_NUMBER(cheaperUnitsLevel, RowScope::AllRows, NotNegative),
    // The tally of battles only ever grows from zero.
    KORVALIS_NUMBER(victories, RowScope::AllRows, NotNegative),
    KORVALIS_NUMBER(defeats, RowScope::AllRows, NotNegative),
    // Stocks are paid from what is there and grow up to the largest value.
    KORVALIS_NUMBER(resources, RowScope::AllRows, NotNegative),
    KORVALIS_NUMBER(buildingLevel, RowScope::AllRows, NotNegative),
    KORVALIS_NUMBER(researchLevel, RowScope::AllRows, NotNegative),
    KORVALIS_NUMBER(unitCount, RowScope::AllRows, NotNegative),
    KORVALIS_NUMBER(unitDevLevel, RowScope::AllRows, NotNegative),
    KORVALIS_NUMBER(unitDevLevelWork, RowScope::AllRows, NotNegative),
    // planetCount has no bound to keep: a colony counts one up on the
    // conqueror's row and one down on the planet's own, down to 0. Games
    // saved before the count stopped at 0 may hold a planet at -1, and they
    // load as they are.
    KORVALIS_NUMBER(allianceMembers, RowScope::AllRows,
                    [](const GameState& g, RecordMoment, int) { return fixed(0, participants(g)); }),
    KORVALIS_NUMBER(alliancePlanets, RowScope::AllRows,
                    [](const GameState& g, RecordMoment, int) { return fixed(0, participants(g)); }),
    // Every turn works out the standings before anything else, so the places
    // of the game's participants are 1..n, each once.
    KORVALIS_FIELD(FieldKind::Places, rankPlace, RowScope::GameRows,
                   [](const GameState& g, RecordMoment, int) { return fixed(1, participants(g)); }),
    KORVALIS_TEXT(buildingInfo),
    KORVALIS_TEXT(researchInfo),
    KORVALIS_TEXT(missionBaseName),
    KORVALIS_TEXT(playerName),
    KORVALIS_TEXT(planetName),
    KORVALIS_TEXT(allianceName),
    KORVALIS_TEXT(missionNameScratch),
    // Saved and loaded as they are: the cost table and the statistics the
    // game works out again before it uses them, the planet counts (see
    // above) and bytes nothing reads.
    KORVALIS_KEPT(buildingCost),
    KORVALIS_KEPT(unitCost),
    KORVALIS_KEPT(unitDevCost),
    KORVALIS_KEPT(researchCost),
    KORVALIS_KEPT(unitStats),
    KORVALIS_KEPT(planetCount),
    KORVALIS_KEPT(reservedB1),
    KORVALIS_KEPT(reservedB2),
};

// The list covers the record byte for byte: every byte of the save belongs
// to exactly one field, so the reader and the writer that walk it move the
// whole record.
constexpr bool tilesTheRecord() {
    std::size_t covered = 0;
    for (const SaveField& f : fields) {
        if (f.kind == FieldKind::Derived) continue;
        covered += fieldBytes(f);
        for (const SaveField& o : fields) {
            if (&o == &f || o.kind == FieldKind::Derived) continue;
            if (f.offset < o.offset + fieldBytes(o) && o.offset < f.offset + fieldBytes(f)) return false;
        }
        if (f.offset + fieldBytes(f) > sizeof(GameState)) return false;
    }
    return covered == sizeof(GameState);
}
static_assert(tilesTheRecord(), "the save fields must cover the record, each byte once");

#undef KORVALIS_KEPT
#undef KORVALIS_TEXT
#undef KORVALIS_NUMBER
#undef KORVALIS_FIELD

}  // namespace

std::span<const SaveField> saveFields() { return fields; }

int fieldParticipants(const GameState& g) {
    const int64_t n = participants(g);
    return n < 0 ? 0 : (n > MaxParticipants ? MaxParticipants : static_cast<int>(n));
}

int rowsHeld(const SaveField& f, const GameState& g) {
    if (f.scope == RowScope::AllRows) return f.rows;
    const int n = fieldParticipants(g);
    return n < f.rows ? n : f.rows;
}

int32_t numberAt(const GameState& g, const SaveField& f, int row, int column) {
    int32_t v;
    const auto* base = reinterpret_cast<const unsigned char*>(&g) + f.offset;
    std::memcpy(&v, base + (static_cast<std::size_t>(row) * f.columns + column) * sizeof v, sizeof v);
    return v;
}

void setNumberAt(GameState& g, const SaveField& f, int row, int column, int32_t value) {
    auto* base = reinterpret_cast<unsigned char*>(&g) + f.offset;
    std::memcpy(base + (static_cast<std::size_t>(row) * f.columns + column) * sizeof value, &value, sizeof value);
}

char* fieldText(GameState& g, const SaveField& f, int row) {
    return reinterpret_cast<char*>(&g) + f.offset + static_cast<std::size_t>(row) * f.columns;
}

const char* fieldText(const GameState& g, const SaveField& f, int row) {
    return reinterpret_cast<const char*>(&g) + f.offset + static_cast<std::size_t>(row) * f.columns;
}

}  // namespace korvalis
