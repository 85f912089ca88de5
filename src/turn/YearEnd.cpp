#include "turn/YearEnd.h"

#include <cstddef>
#include <cstring>

#include "console/Console.h"
#include "console/Draw.h"
#include "state/Amounts.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis {

namespace {

// Production is never negative and never more than an amount can hold, even
// for levels a cheat or a damaged save may have pushed far out.
uint32_t amountOf(int64_t v) {
    if (v < 0) return 0;
    return static_cast<uint32_t>(v > MaxAmount ? MaxAmount : v);
}

// The step factor: 1 for levels 0..9, 2 for 10..19, and so on.
int64_t tenLevelStep(int32_t level) { return (int64_t{level} + 10) / 10; }

// a × b, held within ±2^62: levels far out of play multiply past 64 bits, and
// anything this large ends as the largest amount anyway.
int64_t times(int64_t a, int64_t b) {
    constexpr int64_t limit = int64_t{1} << 62;
    int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r) || r > limit || r < -limit) return (a < 0) != (b < 0) ? -limit : limit;
    return r;
}

bool isTableRow(int p) { return p >= 0 && p < MaxParticipants; }

// A name field shown as text, cut at its field's end even when a damaged save
// left it without a terminator.
template <std::size_t N>
struct FieldText {
    char text[N + 1];
    explicit FieldText(const char (&field)[N]) {
        std::size_t i = 0;
        for (; i < N && field[i] != 0; ++i) text[i] = field[i];
        text[i] = 0;
    }
};

// One report row: "label old + yield" in SlotReport, " = new" in SlotHeading;
// slotAfter is left set for what follows the row.
void reportLine(World& w, int row, const char* label, int32_t old, uint32_t yield, int32_t now, ColourSlot slotAfter) {
    moveCursor(w, 15, row);
    useColour(w, SlotReport);
    writeText(w, label, old);
    writeText(w, " + %lu", yield);
    useColour(w, SlotHeading);
    writeText(w, " = %lu", now);
    useColour(w, slotAfter);
}

void drawReportHeading(World& w, int cur) {
    useBackground(w, SlotBackground);
    clearScreen(w);
    drawFrame(w, 12);
    drawSeparator(w, 4);
    moveCursor(w, 5, 2);
    useColour(w, SlotBody);
    writeText(w, "Jahresbericht von Spieler ");
    useColour(w, SlotAlert);
    writeText(w, "%s ( %s )", FieldText(w.game.playerName[cur]).text, FieldText(w.game.planetName[cur]).text);
    moveCursor(w, 55, 3);
    useColour(w, SlotBody);
    writeText(w, " im Jahr ");
    useColour(w, SlotAlert);
    writeText(w, "%d / %d", int64_t{w.game.year} - 1, w.game.year);
    useColour(w, SlotReport);
}

// Draws the progress line kept in the session.
void drawKeptProgressLine(World& w, int) {
    const Session::ProgressLine& line = w.session.progressLine;
    moveCursor(w, 20, 2);
    useColour(w, SlotAlert);
    writeText(w, "Simulation läft ..."_cp);
    moveCursor(w, 30, 5);
    useColour(w, SlotBody);
    writeText(w, "%d / %d", int64_t{line.year} - 1, line.year);
    useColour(w, SlotAlliance);
    moveCursor(w, 10, 8);
    clearToLineEnd(w);
    writeText(w, "CPU %d: %s ( %s )", line.ruler, line.playerName, line.planetName);
}
constexpr int ProgressLineWrites = 3;  // the writeText calls above

// A computer's turn shows how far the simulation is. Hundreds of these lines
// are drawn a second, and the terminal shows one now and then: so the line
// is kept, as it stands now, and drawn only when anything looks at the
// screen or draws on it. One of the same year drawn over it covers all of
// it, so a line nobody saw is replaced unseen.
void drawProgressLine(World& w, int cur) {
    Session::ProgressLine& line = w.session.progressLine;
    line.year = w.game.year;
    line.ruler = w.game.ruler[cur];
    // The fields whole, with a zero behind them: the line shows each up to
    // its first zero, as the names read anywhere else. Copied as they are,
    // without looking for that zero, as every computer turn keeps a line.
    static_assert(sizeof line.playerName == sizeof w.game.playerName[cur] + 1 &&
                  sizeof line.planetName == sizeof w.game.planetName[cur] + 1);
    std::memcpy(line.playerName, w.game.playerName[cur], sizeof w.game.playerName[cur]);
    line.playerName[sizeof w.game.playerName[cur]] = 0;
    std::memcpy(line.planetName, w.game.planetName[cur], sizeof w.game.planetName[cur]);
    line.planetName[sizeof w.game.planetName[cur]] = 0;
    deferDrawing(w, drawKeptProgressLine, 0, line.year, ProgressLineWrites);
}

void showAttackNotice(World& w, int cur) {
    const int outcome = w.game.attackOutcome[cur];
    if (outcome != AttackedLost && outcome != AttackedDefended) return;
    // An attacker index outside the table (a damaged save) names nobody.
    static const char nobody[20] = {};
    const int a = w.game.lastAttacker[cur];
    const FieldText attacker(isTableRow(a) ? w.game.playerName[a] : nobody);

    useBackground(w, SlotBackground);
    clearScreen(w);
    drawHeader(w, "Angriff");
    if (outcome == AttackedLost) {
        useColour(w, SlotAlert);
        moveCursor(w, 10, 10);
        writeText(w, "Du wurdest angegriffen von %s und hast verloren!", attacker.text);
        useColour(w, SlotReport);
        moveCursor(w, 15, 13);
        writeText(w, "hier ist nur der Angeführt, der als letzter Angegriffen hat,"_cp);
        moveCursor(w, 15, 14);
        writeText(w, "dh. es ist möglich, das du von mehreren angegriffen wurdest."_cp);
    } else {
        useColour(w, SlotBody);
        moveCursor(w, 10, 10);
        writeText(w, "Du wurdest angegriffen von %s und hast gewonnen!", attacker.text);
    }
    waitForKey(w);
}

}  // namespace

int32_t populationGrowthRange(int32_t population) {
    const int64_t range = (int64_t{population} + 50) / 50;
    return range > MaxAmount ? MaxAmount : static_cast<int32_t>(range);
}

Yield yieldFor(const YieldInputs& in, int32_t growthDraw) {
    Yield y{};
    y.amount[Population] = amountOf(int64_t{growthDraw} + in.cloneLab + 5);
    y.amount[Stone] = amountOf(times(times(tenLevelStep(in.stonePit), int64_t{in.stonePit} + 1), 52));
    y.amount[Wood] = amountOf(times(times(tenLevelStep(in.sawmill), int64_t{in.sawmill} + 1), 52));
    y.amount[Metal] =
        amountOf(times(tenLevelStep(in.metalWorks), times(int64_t{in.metalWorks} + 1, int64_t{in.metalResearch} + 41)));
    y.amount[Titan] = amountOf(int64_t{in.titanFactory} * 21);
    y.populationEstimate = amountOf((int64_t{in.population} + 100) / 100 + in.cloneLab + 4);
    return y;
}

void computeYearlyYield(World& w) {
    const int cur = w.game.currentPlayer;
    if (!isTableRow(cur)) {
        // No participant to produce for (the game has ended); the draw is still
        // made, as every call makes exactly one.
        (void)randomBelow(w.random, 1);
        for (uint32_t& a : w.session.yearlyYield) a = 0;
        w.session.populationEstimate = 0;
        return;
    }
    YieldInputs in;
    in.population = w.game.resources[cur][Population];
    in.stonePit = w.game.buildingLevel[cur][StonePit];
    in.sawmill = w.game.buildingLevel[cur][Sawmill];
    in.metalWorks = w.game.buildingLevel[cur][MetalWorks];
    in.titanFactory = w.game.buildingLevel[cur][TitanFactory];
    in.cloneLab = w.game.buildingLevel[cur][CloneLab];
    in.metalResearch = w.game.researchLevel[cur][MetalResearch];
    const int32_t draw = randomBelow(w.random, populationGrowthRange(in.population));
    const Yield y = yieldFor(in, draw);
    for (int r = 0; r < ResourceCount; ++r) w.session.yearlyYield[r] = y.amount[r];
    w.session.populationEstimate = y.populationEstimate;
}

void runYearEnd(World& w) {
    const int cur = w.game.currentPlayer;
    computeYearlyYield(w);
    w.game.wasAttacked = 0;
    if (!isTableRow(cur)) return;

    const bool human = w.game.control[cur] == Human;
    if (human) drawReportHeading(w, cur);

    int32_t old[ResourceCount];
    for (int r = 0; r < ResourceCount; ++r) {
        old[r] = w.game.resources[cur][r];
        // Stops at 2,147,483,647 instead of wrapping into a negative stock.
        addAmount(w.game.resources[cur][r], w.session.yearlyYield[r]);
    }
    const int32_t* now = w.game.resources[cur];

    if (!human) {
        if (w.game.attackOutcome[cur] > 0) w.game.wasAttacked = 1;
        w.game.attackOutcome[cur] = NotAttacked;
        drawProgressLine(w, cur);
        return;
    }

    const uint32_t* yield = w.session.yearlyYield;
    reportLine(w, 5, "Einwohner: %lu", old[Population], yield[Population], now[Population], SlotReport);
    reportLine(w, 7, "Steine:    %lu", old[Stone], yield[Stone], now[Stone], SlotReport);
    reportLine(w, 8, "Holz:      %lu", old[Wood], yield[Wood], now[Wood], SlotReport);
    reportLine(w, 9, "Metall:    %lu", old[Metal], yield[Metal], now[Metal], SlotReport);
    reportLine(w, 11, "Titan:     %lu", old[Titan], yield[Titan], now[Titan], SlotAlert);
    moveCursor(w, 35, 13);
    writeText(w, "- weiter -");
    noticePause(w, 10);
    waitForKey(w);

    showAttackNotice(w, cur);

    if (w.game.attackOutcome[cur] > 0) w.game.wasAttacked = 1;
    w.game.attackOutcome[cur] = NotAttacked;
}

}  // namespace korvalis
