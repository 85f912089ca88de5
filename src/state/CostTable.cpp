#include "state/CostTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <type_traits>
#include <utility>

#include "state/Amounts.h"
#include "state/Changes.h"
#include "state/CostCaches.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "state/Standings.h"
#include "state/World.h"

namespace korvalis {

namespace {

// ---- texts ----------------------------------------------------------------

// A text laid out as its fixed field: the CP850 bytes, then zeros. A text that
// does not leave room for its terminator stops the build.
template <std::size_t N>
constexpr std::array<char, N> field(const char* text) {
    std::array<char, N> out{};
    for (std::size_t i = 0; text[i] != 0; ++i) {
        if (i + 1 >= N) throw "text does not fit its field";
        out[i] = text[i];
    }
    return out;
}

constexpr std::array<std::array<char, 20>, UnitKindCount> unitNames = {
    field<20>("kl. Shuttle"_cp),   field<20>("Rakete"_cp),     field<20>("Kampfschiff"_cp),
    field<20>("Space Shuttle"_cp), field<20>("Kampfsonde"_cp), field<20>("Mutterschiff"_cp),
    field<20>("Kampfbomber"_cp),   field<20>("Ufo"_cp),        field<20>("R. Enterprise"_cp),
    field<20>("Todesstern"_cp),
};
static_assert(unitNames.size() == UnitKindCount);

constexpr std::array<std::array<char, 20>, TopicCount> researchNames = {
    field<20>("Geschwindigkeit"_cp),    field<20>("weniger Ereignisse"_cp),
    field<20>("Metalforschung"_cp),     field<20>("Spionage"_cp),
    field<20>("mehr Power"_cp),         field<20>("allg. Leben"_cp),
    field<20>("allg. Angriff"_cp),      field<20>("allg. Verteidigung"_cp),
    field<20>("billig herstellung"_cp), field<20>(""),
};
static_assert(researchNames.size() == TopicCount);

constexpr std::array<std::array<char, 80>, TopicCount> researchInfos = {
    field<80>("Man kann öfter je Jahr angreifen"_cp),
    field<80>("Ereignisse werden seltener (alle 4 Stufen)"_cp),
    field<80>("Metallwerke sind produktiefer"_cp),
    field<80>("Mann kann öfter je Jahr Spoinieren"_cp),
    field<80>("Schutzschild wird entwickelt"_cp),
    field<80>("entwickelte Leben aller Einheiten werden mehr"_cp),
    field<80>("entwickelte Angriffe aller Einheiten wird mehr"_cp),
    field<80>("entwickelte Verteidigung aller Einheiten werden mehr"_cp),
    field<80>("Einheiten werden billiger"_cp),
    field<80>(""),
};
static_assert(researchInfos.size() == TopicCount);

constexpr std::array<std::array<char, 80>, BuildingCount> buildingInfos = {
    field<80>("um mehr Gebäude zu bekommen (alle 5 Stufen)"_cp),
    field<80>("um mehr Steine jährlich zu bekommen"_cp),
    field<80>("um mehr Holz jährlich zu bekommen"_cp),
    field<80>("um mehr Metall jährlich zu bekommen"_cp),
    field<80>("Verteidigt, wenn du angegriffen wirst"_cp),
    field<80>("um Einheiten herstellen zu können (alle 4 Stufen)"_cp),
    field<80>("um Entwicklungen zu bekommen (alle 4 Stufen)"_cp),
    field<80>("um Einheiten entwickeln zu können (alle 4 Stufen)"_cp),
    field<80>("um Kampfentwicklungen zu bekommen (alle 4 Stufen)"_cp),
    field<80>("um mehr Titan jährlich zu bekommen"_cp),
    field<80>("man kann seine Gegner ausspionieren (am Anfang 0x Jährlich)"_cp),
    field<80>("um Einwohner clonen, und somit jährlich mehr bekommen"_cp),
    field<80>("um andere Planeten kolonialisieren zu können"_cp),
};
static_assert(buildingInfos.size() == BuildingCount);

// The tables are copied in one piece, so they must be shaped exactly like the fields.
static_assert(sizeof unitNames == sizeof(Session::unitName));
static_assert(sizeof researchNames == sizeof(Session::researchName));
static_assert(sizeof researchInfos == sizeof(GameState::researchInfo));
static_assert(sizeof buildingInfos == sizeof(GameState::buildingInfo));

// ---- arithmetic -----------------------------------------------------------

// Levels raised by cheats or a damaged save can push a formula past 32 bits;
// it is worked out in 64 bits and held at the edge (clampToInt32).

// One price or strength: squared × L² + perLevel × L + base.
struct Term {
    int32_t squared;
    int32_t perLevel;
    int32_t base;
};
constexpr int32_t evaluate(const Term& t, int32_t level) {
    int64_t l = level;
    return clampToInt32(t.squared * l * l + t.perLevel * l + t.base);
}
constexpr Term zero{0, 0, 0};
constexpr Term lin(int32_t perLevel, int32_t base) { return {0, perLevel, base}; }

using PriceRow = std::array<Term, ResourceCount>;

// ---- building prices, L = level before the purchase ----
//                 Population      Stone              Wood             Metal             Titan
constexpr std::array<PriceRow, BuildingCount> buildingPrice = {{
    /* MainHouse     */ {zero, lin(70, 100), lin(50, 50), Term{1, 0, 20}, zero},
    /* StonePit      */ {zero, lin(20, 50), lin(15, 40), lin(10, 30), zero},
    /* Sawmill       */ {zero, lin(15, 50), lin(20, 60), lin(15, 50), zero},
    /* MetalWorks    */ {zero, lin(10, 50), lin(10, 50), lin(30, 50), zero},
    /* DefenceShield */ {zero, lin(20, 50), lin(10, 20), lin(5, 10), zero},
    /* Spaceport     */ {zero, lin(5, 20), lin(40, 5), lin(120, 50), zero},
    /* TechCenter    */ {zero, lin(20, 100), lin(50, 150), lin(20, 50), zero},
    /* TrainingCamp  */ {zero, lin(5, 5), lin(30, 50), lin(100, 50), zero},
    /* BattleStation */ {zero, lin(50, 100), lin(30, 50), lin(100, 100), zero},
    /* TitanFactory  */ {zero, lin(30, 100), lin(30, 100), lin(30, 100), zero},
    /* SpyCenter     */ {lin(0, 5), lin(100, 1000), lin(50, 100), lin(50, 100), zero},
    /* CloneLab      */ {zero, lin(30, 100), lin(100, 100), lin(30, 100), lin(50, 100)},
    /* ColonyStation */ {lin(50, 200), lin(500, 3000), lin(100, 1000), lin(200, 1500), lin(50, 1000)},
}};
static_assert(buildingPrice.size() == BuildingCount);

// ---- unit prices at CheapProduction 0; Population never gets cheaper ----
//                                                    Population Stone  Wood   Metal  Titan
constexpr std::array<std::array<int32_t, ResourceCount>, UnitKindCount> unitBasePrice = {{
    /* SmallShuttle */ {1, 0, 50, 100, 0},
    /* Rocket       */ {2, 200, 28, 28, 0},
    /* Battleship   */ {5, 150, 200, 240, 0},
    /* SpaceShuttle */ {5, 600, 300, 510, 0},
    /* BattleProbe  */ {2, 0, 200, 150, 50},
    /* Mothership   */ {10, 600, 800, 600, 50},
    /* Bomber       */ {15, 400, 700, 1300, 60},
    /* Ufo          */ {2, 600, 500, 600, 21},
    /* Cruiser      */ {20, 100, 1500, 2000, 50},
    /* DeathStar    */ {100, 1400, 4000, 12000, 440},
}};
static_assert(unitBasePrice.size() == UnitKindCount);

// ---- development prices, D = development level before the purchase ----
//                 Population  Stone               Wood                Metal               Titan
constexpr std::array<PriceRow, UnitKindCount> developmentPrice = {{
    /* SmallShuttle */ {zero, lin(200, 200), lin(80, 2000), lin(200, 200), zero},
    /* Rocket       */ {zero, lin(400, 5000), lin(400, 1000), lin(100, 2000), zero},
    /* Battleship   */ {zero, lin(200, 2000), lin(800, 5000), lin(500, 2000), zero},
    /* SpaceShuttle */ {zero, lin(500, 1500), lin(500, 3000), lin(500, 10000), zero},
    /* BattleProbe  */ {zero, lin(100, 2000), lin(200, 5000), lin(105, 5000), lin(22, 200)},
    /* Mothership   */ {zero, lin(220, 5000), lin(220, 10000), lin(250, 5000), lin(40, 250)},
    /* Bomber       */ {zero, lin(105, 2500), lin(200, 2500), lin(600, 15000), lin(20, 250)},
    /* Ufo          */ {zero, lin(200, 10000), lin(200, 10000), lin(200, 10000), lin(20, 1000)},
    /* Cruiser      */ {zero, lin(400, 15000), lin(400, 15000), lin(400, 20000), lin(100, 1500)},
    /* DeathStar    */ {zero, lin(1000, 15000), lin(1000, 15000), lin(1000, 20500), lin(100, 2000)},
}};
static_assert(developmentPrice.size() == UnitKindCount);

// ---- research prices, R = research level before the purchase ----
//              Population  Stone               Wood                Metal              Titan
constexpr std::array<PriceRow, TopicCount> researchPrice = {{
    /* Speed          */ {zero, lin(100, 100), lin(500, 1000), lin(700, 500), zero},
    /* FewerEvents    */ {zero, lin(10, 500), lin(50, 5000), lin(10, 500), zero},
    /* MetalResearch  */ {zero, lin(50, 1000), lin(100, 1000), lin(100, 1000), zero},
    /* Espionage      */ {zero, lin(100, 100), lin(100, 100), lin(100, 100), zero},
    /* MorePower      */ {zero, lin(500, 2000), lin(100, 100), lin(100, 100), zero},
    /* GeneralLife    */ {zero, lin(2000, 10000), lin(3000, 15000), lin(1000, 5000), zero},
    /* GeneralAttack  */ {zero, lin(1000, 5000), lin(2000, 10000), lin(3000, 15000), zero},
    /* GeneralDefence */ {zero, lin(3000, 15000), lin(1000, 5000), lin(2000, 10000), zero},
    /* CheapProduction*/ {zero, lin(500, 1000), lin(500, 5000), lin(1000, 5000), zero},
    /* UnnamedTopic   */ {zero, lin(1, 1), lin(1, 1), lin(1, 1), zero},
}};
static_assert(researchPrice.size() == TopicCount);

// ---- unit strengths: devFactor × D + researchFactor × R + base ----
struct StatTerm {
    int32_t devFactor;
    int32_t researchFactor;
    int32_t base;
};
// The general research topic that strengthens each stat.
constexpr std::array<Topic, StatCount> statResearch = {GeneralLife, GeneralAttack, GeneralDefence};
static_assert(statResearch.size() == StatCount);

//                     life                  attack                defence
constexpr std::array<std::array<StatTerm, StatCount>, UnitKindCount> unitStrength = {{
    /* SmallShuttle */ {{{2, 2, 12}, {1, 1, 4}, {1, 1, 2}}},
    /* Rocket       */ {{{4, 4, 19}, {3, 3, 13}, {3, 3, 8}}},
    /* Battleship   */ {{{5, 5, 15}, {6, 6, 31}, {5, 5, 15}}},
    /* SpaceShuttle */ {{{9, 9, 39}, {12, 12, 32}, {10, 10, 35}}},
    /* BattleProbe  */ {{{14, 14, 24}, {17, 17, 37}, {15, 15, 35}}},
    /* Mothership   */ {{{20, 20, 270}, {15, 15, 110}, {15, 15, 110}}},
    /* Bomber       */ {{{28, 28, 178}, {21, 21, 321}, {21, 21, 71}}},
    /* Ufo          */ {{{100, 45, 95}, {100, 45, 95}, {100, 45, 95}}},
    /* Cruiser      */ {{{39, 39, 489}, {37, 37, 437}, {35, 35, 385}}},
    /* DeathStar    */ {{{1000, 1000, 11000}, {1000, 1000, 11000}, {500, 500, 5500}}},
}};
static_assert(unitStrength.size() == UnitKindCount);

// Levels from 0 to PlainLevel, as every game reaches, work out every price
// and strength in 32 bits without coming near the edge of the range: the
// factors are small and none is negative. Beyond (cheats, a damaged record)
// the 64-bit formulas with their edges take over.
constexpr int32_t PlainLevel = 32767;
template <std::size_t N>
constexpr bool plainWithin32Bits(const std::array<PriceRow, N>& rows) {
    for (const PriceRow& row : rows)
        for (const Term& t : row) {
            if (t.squared < 0 || t.perLevel < 0 || t.base < 0) return false;
            const int64_t l = PlainLevel;
            if (t.squared * l * l + t.perLevel * l + t.base > INT32_MAX) return false;
        }
    return true;
}
static_assert(plainWithin32Bits(buildingPrice) && plainWithin32Bits(developmentPrice) &&
              plainWithin32Bits(researchPrice));
constexpr bool strengthsWithin32Bits() {
    for (const auto& kind : unitStrength)
        for (const StatTerm& t : kind) {
            if (t.devFactor < 0 || t.researchFactor < 0 || t.base < 0) return false;
            if (int64_t{t.devFactor} * PlainLevel + int64_t{t.researchFactor} * PlainLevel + t.base > INT32_MAX)
                return false;
        }
    return true;
}
static_assert(strengthsWithin32Bits());
constexpr bool isPlainLevel(int32_t level) { return static_cast<uint32_t>(level) <= PlainLevel; }

// The table's rows lie together in the record, from the building prices to
// the unit strengths.
constexpr std::size_t TableStart = offsetof(GameState, buildingCost);
constexpr std::size_t TableBytes = offsetof(GameState, unitDevLevelWork) - TableStart;
static_assert(offsetof(GameState, unitStats) + sizeof(GameState::unitStats) == TableStart + TableBytes);

unsigned char* tableBytes(World& w) { return reinterpret_cast<unsigned char*>(&w.game) + TableStart; }

// Puts kept values back into the record. They are nearly always there
// already, and comparing is much cheaper than writing, so only a field that
// differs (after a load, or a damaged record) is written.
void restore(void* field, const void* kept, std::size_t bytes) {
    if (std::memcmp(field, kept, bytes) != 0) std::memcpy(field, kept, bytes);
}

// A strength for plain development and research levels: no edge to keep.
constexpr int32_t plainStatValue(const StatTerm& t, int32_t development, int32_t research) {
    return t.devFactor * development + t.researchFactor * research + t.base;
}

int32_t statValue(int u, int s, int32_t development, int32_t research) {
    const StatTerm& t = unitStrength[u][s];
    if (isPlainLevel(development) && isPlainLevel(research)) return plainStatValue(t, development, research);
    return clampToInt32(int64_t{t.devFactor} * development + int64_t{t.researchFactor} * research + t.base);
}

static_assert(sizeof(CostRows) == TableBytes);

// The record's table, as the rows of a kept one.
CostRows& recordTable(World& w) { return *reinterpret_cast<CostRows*>(tableBytes(w)); }

// work(r) for the five resources, written out one after the other.
template <typename Work, std::size_t... R>
[[gnu::always_inline]] inline void eachResourceOf(Work&& work, std::index_sequence<R...>) {
    (work(std::integral_constant<std::size_t, R>{}), ...);
}
template <typename Work>
[[gnu::always_inline]] inline void eachResource(Work&& work) {
    eachResourceOf(work, std::make_index_sequence<ResourceCount>{});
}

// cheaperUnitPrice(base, x) for one level x and the unit base prices. At a
// plain level the numerator stays below 2^20 and the divisor 50 + x below
// 2^16, so a reciprocal with 40 bits after the point gives the exact
// quotient: its error, under 2^20 / 2^40, is below 1 / divisor.
struct CheaperPrices {
    int32_t level;
    uint64_t reciprocal = 0;  // 2^40 / (50 + level), rounded up
    explicit CheaperPrices(int32_t x) : level(x) {
        if (isPlainLevel(x)) reciprocal = ((uint64_t{1} << 40) + 50 + uint64_t(x) - 1) / (50 + uint64_t(x));
    }
    int32_t of(int32_t base) const {
        if (!isPlainLevel(level) || base < 0 || base > MaxUnitBasePrice) return cheaperUnitPrice(base, level);
        const uint64_t numerator = 50 * uint64_t(base) + 50 + uint64_t(level);
        return static_cast<int32_t>((numerator * reciprocal) >> 40) - 1;
    }
    static constexpr int32_t MaxUnitBasePrice = 20000;
};
static_assert(50 * int64_t{CheaperPrices::MaxUnitBasePrice} + 50 + PlainLevel < (int64_t{1} << 20));
constexpr bool unitBasePricesPlain() {
    for (const auto& row : unitBasePrice)
        for (int32_t v : row)
            if (v < 0 || v > CheaperPrices::MaxUnitBasePrice) return false;
    return true;
}
static_assert(unitBasePricesPlain());

// Works out the rows of participant p's kept table whose levels were
// announced as moved since it was made (every row when `all`). Reads p's levels only,
// never the record's table or p's working copies. A row worked out goes into
// `mirror` as well when there is one (the record, while it holds p's table).
void computeCostRows(World& w, int p, TableCache& tableCache, bool all, CostRows* mirror) {
    const int32_t* buildings = w.game.buildingLevel[p];
    const int32_t* research = w.game.researchLevel[p];
    const int32_t* development = w.game.unitDevLevel[p];
    CostRows& kept = tableCache.table;
    const MovedRows moved = all ? MovedRows::all() : w.costs.changes.rows[p];
    // A debug build makes sure no level moved outside the announced rows.
    if (CheckSkippedRecomputes && !all) {
        for (int b = 0; b < BuildingCount; ++b)
            if (!(moved.buildings >> b & 1) && tableCache.buildings[b] != buildings[b])
                unannouncedChange("a building level (announced for another building)");
        for (int t = 0; t < TopicCount; ++t)
            if (!(moved.research >> t & 1) && tableCache.research[t] != research[t])
                unannouncedChange("a research level (announced for another topic)");
        for (int u = 0; u < UnitKindCount; ++u)
            if (!(moved.development >> u & 1) && tableCache.development[u] != development[u])
                unannouncedChange("a development level (announced for another kind)");
    }
    // Every value worked out is written twice: into the kept table and into
    // the mirror's same row, at the same distance from its start. Without a
    // mirror the second copy goes to a scratch table nobody reads, so no
    // value waits on a test. (Copying a row whole right after writing it
    // value by value would make the processor wait for the writes.)
    CostRows scratch;
    CostRows& second = mirror ? *mirror : scratch;
    const auto twin = [&kept, &second ](auto& field) -> auto& {
        const auto offset = reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&kept);
        return *reinterpret_cast<std::remove_reference_t<decltype(field)>*>(reinterpret_cast<char*>(&second) + offset);
    };
    // The lambdas below are written out where they are used, as loops are.
    const auto putRow = [&](int32_t(&row)[ResourceCount], const PriceRow& rule, int32_t level)
        __attribute__((always_inline)) {
        int32_t(&copy)[ResourceCount] = twin(row);
        if (isPlainLevel(level)) {
            // The five prices written out, without a loop around them.
            eachResource([&](auto r) {
                row[r] = copy[r] = (rule[r].squared * level + rule[r].perLevel) * level + rule[r].base;
            });
            return;
        }
        for (int r = 0; r < ResourceCount; ++r) row[r] = copy[r] = evaluate(rule[r], level);
    };

    // Only the rows announced as moved are visited, one set bit after the
    // other: a purchase moves one or two of them, and asking every row
    // whether it moved is a guess the processor mostly gets wrong.
    const auto eachRow = [](uint32_t bits, int rows, auto&& work) __attribute__((always_inline)) {
        for (bits &= (1u << rows) - 1; bits != 0; bits &= bits - 1) work(std::countr_zero(bits));
    };
    eachRow(
        moved.buildings, BuildingCount, [&](int b) __attribute__((always_inline)) {
            putRow(kept.buildingCost[b], buildingPrice[b], buildings[b]);
        });
    eachRow(
        moved.research, TopicCount, [&](int t) __attribute__((always_inline)) {
            putRow(kept.researchCost[t], researchPrice[t], research[t]);
        });

    const auto researchMoved = [&moved](Topic t) { return (moved.research >> t & 1) != 0; };
    if (researchMoved(CheapProduction)) {
        const int32_t x = research[CheapProduction];
        auto& copy = twin(kept.unitCost);
        // One divisor for all forty prices: at a plain level it is divided
        // once, and each price is a multiplication.
        const CheaperPrices cheaper(x);
        for (int u = 0; u < UnitKindCount; ++u) {
            kept.unitCost[u][Population] = copy[u][Population] = unitBasePrice[u][Population];
            for (int r = Stone; r < ResourceCount; ++r)
                kept.unitCost[u][r] = copy[u][r] = cheaper.of(unitBasePrice[u][r]);
        }
    }

    bool anyStatMoved = false;
    bool plainStatResearch = true;
    for (const Topic t : statResearch) {
        anyStatMoved |= researchMoved(t);
        plainStatResearch &= isPlainLevel(research[t]);
    }
    const auto unitRows = [&](int u) __attribute__((always_inline)) {
        const bool developed = moved.development >> u & 1;
        if (developed) putRow(kept.unitDevCost[u], developmentPrice[u], development[u]);
        // A kind's three strengths are worked out together: those whose
        // levels did not move come out as they were.
        int32_t(&copy)[StatCount] = twin(kept.unitStats[u]);
        if (isPlainLevel(development[u]) && plainStatResearch) {
            for (int s = 0; s < StatCount; ++s)
                kept.unitStats[u][s] = copy[s] =
                    plainStatValue(unitStrength[u][s], development[u], research[statResearch[s]]);
            return;
        }
        for (int s = 0; s < StatCount; ++s)
            kept.unitStats[u][s] = copy[s] = statValue(u, s, development[u], research[statResearch[s]]);
    };
    // A general research topic moves a strength of every kind.
    eachRow(anyStatMoved ? 0xFFFFu : moved.development, UnitKindCount, unitRows);
}

// A debug build checks a table it did not work out again: levels that
// moved unannounced would leave stale prices in it.
void checkLevelsKept(World& w, int p, const TableCache& c) {
    if (!CheckSkippedRecomputes) return;
    if (std::memcmp(c.buildings, w.game.buildingLevel[p], sizeof c.buildings) != 0 ||
        std::memcmp(c.development, w.game.unitDevLevel[p], sizeof c.development) != 0 ||
        std::memcmp(c.research, w.game.researchLevel[p], sizeof c.research) != 0)
        unannouncedChange("the levels of a participant");
}

// Participant p's table, up to date with p's levels. The record is not
// touched, but for the rows worked out again while it holds p's table
// (`mirrored`), which go there too and keep it so.
const CostRows& keptTable(World& w, int p, bool mirrored = false) {
    TableCache& c = w.costs.tables[p];
    if (c.made && c.madeAt == w.costs.changes.levels[p]) {
        checkLevelsKept(w, p, c);
        return c.table;
    }
    const bool mirror = mirrored && w.costs.tableInRecord == p && c.made;
    computeCostRows(w, p, c, !c.made, mirror ? &recordTable(w) : nullptr);
    w.costs.changes.rows[p] = {};
    c.made = true;
    c.madeAt = w.costs.changes.levels[p];
    // The levels the table was made from, for a debug build's checks.
    if (CheckSkippedRecomputes) {
        std::memcpy(c.buildings, w.game.buildingLevel[p], sizeof c.buildings);
        std::memcpy(c.development, w.game.unitDevLevel[p], sizeof c.development);
        std::memcpy(c.research, w.game.researchLevel[p], sizeof c.research);
    }
    // The record's copy, if it holds p's table and was not written along, is older now.
    if (!mirror && w.costs.tableInRecord == p) w.costs.tableInRecord = -1;
    return c.table;
}

// Puts participant p's table and working copies into the record, where the
// screens, the orders and the save find them. The working copies follow the
// levels: they are copied again whenever p's levels were announced as
// changed, or the record was replaced.
[[gnu::noinline]] void refillCostTable(World& w, int p) {
    TableCache& c = w.costs.tables[p];
    const uint32_t levelsAt = w.costs.changes.levels[p];
    if (w.costs.tableInRecord == p && c.made && c.madeAt == levelsAt && c.copiesAt == levelsAt) {
        if (CheckSkippedRecomputes) {
            checkLevelsKept(w, p, c);
            if (std::memcmp(w.game.unitDevLevelWork[p], w.game.unitDevLevel[p], sizeof w.game.unitDevLevel[p]) != 0 ||
                w.game.cheaperUnitsLevel[p] != w.game.researchLevel[p][CheapProduction])
                unannouncedChange("the working copies of a participant's levels");
            if (std::memcmp(tableBytes(w), &c.table, TableBytes) != 0)
                unannouncedChange("the cost table in the record");
        }
        return;
    }
    // The working copies the formulas were written against.
    std::memcpy(w.game.unitDevLevelWork[p], w.game.unitDevLevel[p], sizeof w.game.unitDevLevelWork[p]);
    w.game.cheaperUnitsLevel[p] = w.game.researchLevel[p][CheapProduction];
    c.copiesAt = levelsAt;

    const CostRows& table = keptTable(w, p, true);
    if (w.costs.tableInRecord != p) {
        std::memcpy(tableBytes(w), &table, TableBytes);
        w.costs.tableInRecord = p;
    } else if (CheckSkippedRecomputes && std::memcmp(tableBytes(w), &table, TableBytes) != 0) {
        unannouncedChange("the cost table in the record");
    }
}

// Nearly every recompute finds the record holding p's table as p's levels
// stand: that is asked right where it is called, and only the rest is a call.
[[gnu::always_inline]] inline void fillCostTable(World& w, int p) {
    const TableCache& c = w.costs.tables[p];
    const uint32_t levelsAt = w.costs.changes.levels[p];
    if (!CheckSkippedRecomputes && w.costs.tableInRecord == p && c.made && c.madeAt == levelsAt &&
        c.copiesAt == levelsAt)
        return;
    refillCostTable(w, p);
}

// The constant texts, put in once for each record.
void placeTextTables(World& w) {
    if (w.costs.textsInRecord) {
        if (CheckSkippedRecomputes) {
            GameState& g = w.game;
            if (std::memcmp(w.session.unitName, unitNames.data(), sizeof(Session::unitName)) != 0 ||
                std::memcmp(w.session.researchName, researchNames.data(), sizeof(Session::researchName)) != 0 ||
                std::memcmp(g.researchInfo, researchInfos.data(), sizeof(GameState::researchInfo)) != 0 ||
                std::memcmp(g.buildingInfo, buildingInfos.data(), sizeof(GameState::buildingInfo)) != 0)
                unannouncedChange("the name and description texts");
        }
        return;
    }
    fillTextTables(w);
    w.costs.textsInRecord = true;
}

}  // namespace

const char* unitNameText(int kind) {
    return kind >= 0 && kind < UnitKindCount ? unitNames[static_cast<std::size_t>(kind)].data() : "";
}

void fillTextTables(World& w) {
    restore(w.session.unitName, unitNames.data(), sizeof(Session::unitName));
    restore(w.session.researchName, researchNames.data(), sizeof(Session::researchName));
    restore(w.game.researchInfo, researchInfos.data(), sizeof(GameState::researchInfo));
    restore(w.game.buildingInfo, buildingInfos.data(), sizeof(GameState::buildingInfo));
}

void computeUnitStats(const int32_t (&development)[UnitKindCount], const int32_t (&research)[TopicCount],
                      UnitStats& stats) {
    for (int u = 0; u < UnitKindCount; ++u)
        for (int s = 0; s < StatCount; ++s) stats[u][s] = statValue(u, s, development[u], research[statResearch[s]]);
}

void unitStatsOf(World& w, int p, UnitStats& stats) {
    if (p < 0 || p >= MaxParticipants) {
        std::memset(stats, 0, sizeof stats);
        return;
    }
    // A recompute reads the working copy right after filling it from the
    // development levels, so the development levels are what counts.
    computeUnitStats(w.game.unitDevLevel[p], w.game.researchLevel[p], stats);
}

int32_t cheaperUnitPrice(int32_t base, int32_t x) {
    // A negative research level cannot be reached in play; taken as 0 it keeps
    // the divisor at 50 or more.
    const int64_t level = x < 0 ? 0 : x;
    return clampToInt32((50 * int64_t{base} + 50 + level) / (50 + level) - 1);
}

uint64_t costTableComputations(World& w) { return w.costs.computations; }

void forgetKeptCostTables(World& w) {
    for (TableCache& c : w.costs.tables) c.made = false;
    recordChanged(w);
}

namespace {
void recomputePrices(World& w, int p) {
    ++w.costs.computations;
    // After the game has ended currentPlayer is 100: there is no table to fill then.
    if (p >= 0 && p < MaxParticipants) fillCostTable(w, p);
}
}  // namespace

const CostRows& costTableOf(World& w, int p) {
    static constexpr CostRows nothing{};
    if (p < 0 || p >= MaxParticipants) return nothing;
    return keptTable(w, p);
}

void recomputeCostTable(World& w) { recomputeCostTableFor(w, w.game.currentPlayer); }

void recomputeCostTableFor(World& w, int p) {
    recomputePrices(w, p);
    placeTextTables(w);
    const int n = participantCount(w.game);
    updatePlaces(w, n);
    updateAllianceCounts(w, n);
}

void recomputeBeforeComputerChoice(World& w) {
    recomputePrices(w, w.game.currentPlayer);
    updateAllianceCounts(w, participantCount(w.game));
}

}  // namespace korvalis
