#include "turn/YearEnd.h"

#include <cstddef>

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
    if (__builtin_mul_overflow(a, b, &r) || r > limit || r < -limit)
        return (a < 0) != (b < 0) ? -limit : limit;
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

// One report row: "label old + yield" in slot 5, " = new" in slot 3.
void reportLine(int row, const char* label, int32_t old, uint32_t yield, int32_t now, int slotAfter) {
    moveCursor(15, row);
    useColour(5);
    writeText(label, old);
    writeText(" + %lu", yield);
    useColour(3);
    writeText(" = %lu", now);
    useColour(slotAfter);
}

void drawReportHeading(int cur) {
    useBackground(0);
    clearScreen();
    drawFrame(12);
    drawSeparator(4);
    moveCursor(5, 2);
    useColour(1);
    writeText("Jahresbericht von Spieler ");
    useColour(2);
    writeText("%s ( %s )", FieldText(game.playerName[cur]).text, FieldText(game.planetName[cur]).text);
    moveCursor(55, 3);
    useColour(1);
    writeText(" im Jahr ");
    useColour(2);
    writeText("%d / %d", int64_t{game.year} - 1, game.year);
    useColour(5);
}

void drawProgressLine(int cur) {
    moveCursor(20, 2);
    useColour(2);
    writeText("Simulation läft ..."_cp);
    moveCursor(30, 5);
    useColour(1);
    writeText("%d / %d", int64_t{game.year} - 1, game.year);
    useColour(9);
    moveCursor(10, 8);
    clearToLineEnd();
    writeText("CPU %d: %s ( %s )", game.ruler[cur], FieldText(game.playerName[cur]).text,
              FieldText(game.planetName[cur]).text);
}

void showAttackNotice(int cur) {
    const int outcome = game.attackOutcome[cur];
    if (outcome != AttackedLost && outcome != AttackedDefended) return;
    // An attacker index outside the table (a damaged save) names nobody.
    static const char nobody[20] = {};
    const int a = game.lastAttacker[cur];
    const FieldText attacker(isTableRow(a) ? game.playerName[a] : nobody);

    useBackground(0);
    clearScreen();
    drawHeader("Angriff");
    if (outcome == AttackedLost) {
        useColour(2);
        moveCursor(10, 10);
        writeText("Du wurdest angegriffen von %s und hast verloren!", attacker.text);
        useColour(5);
        moveCursor(15, 13);
        writeText("hier ist nur der Angeführt, der als letzter Angegriffen hat,"_cp);
        moveCursor(15, 14);
        writeText("dh. es ist möglich, das du von mehreren angegriffen wurdest."_cp);
    } else {
        useColour(1);
        moveCursor(10, 10);
        writeText("Du wurdest angegriffen von %s und hast gewonnen!", attacker.text);
    }
    (void)readKey();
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
    y.amount[Metal] = amountOf(times(tenLevelStep(in.metalWorks),
                                     times(int64_t{in.metalWorks} + 1, int64_t{in.metalResearch} + 41)));
    y.amount[Titan] = amountOf(int64_t{in.titanFactory} * 21);
    y.populationEstimate = amountOf((int64_t{in.population} + 100) / 100 + in.cloneLab + 4);
    return y;
}

void computeYearlyYield() {
    const int cur = game.currentPlayer;
    if (!isTableRow(cur)) {
        // No participant to produce for (the game has ended); the draw is still
        // made, as every call makes exactly one.
        (void)randomBelow(1);
        for (uint32_t& a : session.yearlyYield) a = 0;
        session.populationEstimate = 0;
        return;
    }
    YieldInputs in;
    in.population = game.resources[cur][Population];
    in.stonePit = game.buildingLevel[cur][StonePit];
    in.sawmill = game.buildingLevel[cur][Sawmill];
    in.metalWorks = game.buildingLevel[cur][MetalWorks];
    in.titanFactory = game.buildingLevel[cur][TitanFactory];
    in.cloneLab = game.buildingLevel[cur][CloneLab];
    in.metalResearch = game.researchLevel[cur][MetalResearch];
    const int32_t draw = randomBelow(populationGrowthRange(in.population));
    const Yield y = yieldFor(in, draw);
    for (int r = 0; r < ResourceCount; ++r) session.yearlyYield[r] = y.amount[r];
    session.populationEstimate = y.populationEstimate;
}

void runYearEnd() {
    const int cur = game.currentPlayer;
    computeYearlyYield();
    game.wasAttacked = 0;
    if (!isTableRow(cur)) return;

    const bool human = game.control[cur] == Human;
    if (human) drawReportHeading(cur);

    int32_t old[ResourceCount];
    for (int r = 0; r < ResourceCount; ++r) {
        old[r] = game.resources[cur][r];
        // Stops at 2,147,483,647 instead of wrapping into a negative stock.
        addAmount(game.resources[cur][r], session.yearlyYield[r]);
    }
    const int32_t* now = game.resources[cur];

    if (!human) {
        if (game.attackOutcome[cur] > 0) game.wasAttacked = 1;
        game.attackOutcome[cur] = NotAttacked;
        drawProgressLine(cur);
        return;
    }

    const uint32_t* yield = session.yearlyYield;
    reportLine(5, "Einwohner: %lu", old[Population], yield[Population], now[Population], 5);
    reportLine(7, "Steine:    %lu", old[Stone], yield[Stone], now[Stone], 5);
    reportLine(8, "Holz:      %lu", old[Wood], yield[Wood], now[Wood], 5);
    reportLine(9, "Metall:    %lu", old[Metal], yield[Metal], now[Metal], 5);
    reportLine(11, "Titan:     %lu", old[Titan], yield[Titan], now[Titan], 2);
    moveCursor(35, 13);
    writeText("- weiter -");
    pause(10);
    pause(50);
    (void)readKey();

    showAttackNotice(cur);

    if (game.attackOutcome[cur] > 0) game.wasAttacked = 1;
    game.attackOutcome[cur] = NotAttacked;
}

}  // namespace korvalis
