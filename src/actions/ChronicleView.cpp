#include "actions/ChronicleView.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console/Console.h"
#include "state/Catalog.h"
#include "state/ChronicleScale.h"
#include "state/Cp850.h"
#include "state/GameLog.h"

namespace korvalis {

namespace {

// The chart's place on the screen: the points axis stands in column AxisColumn
// with its numbers to the left, the lines fill columns FirstColumn..LastColumn
// of rows TopRow..BottomRow, two points of height to a character (the upper
// and the lower half block), the years run along the row under them.
constexpr int AxisColumn = 8;
constexpr int FirstColumn = 9;
constexpr int LastColumn = 77;
constexpr int MarkColumn = 78;  // the viewer's line ends in a mark here
constexpr int TopRow = 3;
constexpr int BottomRow = 19;
constexpr int TimeAxisRow = 20;
constexpr int YearRow = 21;
constexpr int LegendRow = 22;
constexpr int KeyRow = 25;
constexpr int Columns = LastColumn - FirstColumn + 1;
constexpr int Rows = BottomRow - TopRow + 1;
constexpr int Heights = 2 * Rows;  // half-block steps, 0 at the bottom
constexpr int PointSteps = 5;      // marks on the points axis above 0, at most
constexpr int Leaders = 5;

// Every line in a colour of the scheme of its own: the viewer's in the
// headings' colour, the leaders' in those that are neither the frames' nor
// the background's.
constexpr int ViewerSlot = SlotHeading;
constexpr int LeaderSlots[Leaders] = {SlotDeveloped, SlotListing, SlotAlert, SlotHint, SlotAlliance};

// The chart's cells, each with the line (an index into the shown ones, -1
// none) that holds its upper and its lower half.
struct Canvas {
    int owner[Columns][Heights];
    Canvas() {
        for (auto& column : owner)
            for (int& o : column) o = -1;
    }
    void set(int x, int h, int line) {
        if (x >= 0 && x < Columns && h >= 0 && h < Heights) owner[x][h] = line;
    }
};

int heightOf(double points, int64_t top) {
    const double h = std::round(points * (Heights - 1) / static_cast<double>(top));
    return h < 0 ? 0 : h > Heights - 1 ? Heights - 1 : static_cast<int>(h);
}

int rowOfHeight(int h) { return BottomRow - h / 2; }

// The year at the screen's column x of the chart.
double yearAt(const Chronicle& c, int x) {
    const double first = c.year(0), last = c.year(c.rows() - 1);
    return first + (last - first) * x / (Columns - 1);
}

int columnOfYear(const Chronicle& c, int32_t year) {
    const double first = c.year(0), last = c.year(c.rows() - 1);
    return FirstColumn + static_cast<int>(std::lround((year - first) * (Columns - 1) / (last - first)));
}

// A number of the points axis in at most seven characters: beyond that in
// millions (a step that large is a whole number of millions).
std::string axisNumber(int64_t value, int64_t top) {
    if (top > 9'999'999) return std::to_string(value / 1'000'000) + 'M';
    return std::to_string(value);
}

// Draws line `line` (its place among the shown) into the canvas: a half
// block for each column, joined to the column before by the heights between.
void plotLine(Canvas& canvas, const Chronicle& c, int column, int line, int64_t top) {
    int before = -1;
    for (int x = 0; x < Columns; ++x) {
        const int h = heightOf(pointsAt(c, column, yearAt(c, x)), top);
        if (before >= 0 && h > before + 1)
            for (int k = before + 1; k < h; ++k) canvas.set(x, k, line);
        if (before >= 0 && h < before - 1)
            for (int k = h + 1; k < before; ++k) canvas.set(x, k, line);
        canvas.set(x, h, line);
        before = h;
    }
}

void drawTitle(World& w) {
    useColour(w, SlotHeading);
    writeAt(w, 3, 1, "Chronik: Punkte im Lauf der Jahre");
}

void drawKeyHint(World& w) {
    useColour(w, SlotAlert);
    writeAt(w, 3, KeyRow, "Zurück mit einer Taste"_cp);
}

// Too little to draw a line through: the chronicle begins with the first
// year's end, and a line needs two years.
void drawNotice(World& w) {
    drawTitle(w);
    useColour(w, SlotBody);
    writeAt(w, 10, 11, "Die Chronik ist noch zu kurz für ein Bild:"_cp);
    writeAt(w, 10, 12, "sie braucht mindestens zwei Jahre.");
    drawKeyHint(w);
}

void drawPointAxis(World& w, const PointAxis& axis) {
    useColour(w, SlotBody);
    writeAt(w, 1, TopRow - 1, "Punkte");
    for (int y = TopRow; y <= BottomRow; ++y) {
        moveCursor(w, AxisColumn, y);
        putText(w, "│"_cp);
    }
    for (int64_t value = 0; value <= axis.top; value += axis.step) {
        const int y = rowOfHeight(heightOf(static_cast<double>(value), axis.top));
        const std::string number = axisNumber(value, axis.top);
        writeAt(w, AxisColumn - static_cast<int>(number.size()), y, "%s", number);
        moveCursor(w, AxisColumn, y);
        putText(w, "┤"_cp);
    }
}

void drawTimeAxis(World& w, const Chronicle& c) {
    useColour(w, SlotBody);
    moveCursor(w, AxisColumn, TimeAxisRow);
    putText(w, "└"_cp);
    for (int x = FirstColumn; x <= LastColumn; ++x) putText(w, "─"_cp);
    writeAt(w, 1, YearRow, "Jahr");
    // Years are marked as far apart as five digits and a space need.
    int freeFrom = 6;
    for (int32_t year : yearMarks(c.year(0), c.year(c.rows() - 1), Columns / 9)) {
        const int x = columnOfYear(c, year);
        moveCursor(w, x, TimeAxisRow);
        putText(w, "┴"_cp);
        const std::string label = std::to_string(year);
        int start = x - static_cast<int>(label.size()) / 2;
        if (start + static_cast<int>(label.size()) - 1 > ScreenWidth)
            start = ScreenWidth - static_cast<int>(label.size()) + 1;
        if (start < freeFrom) continue;
        writeAt(w, start, YearRow, "%s", label);
        freeFrom = start + static_cast<int>(label.size()) + 1;
    }
}

void drawLines(World& w, const Chronicle& c, const std::vector<int>& shown, int viewer, const PointAxis& axis) {
    const int count = static_cast<int>(shown.size());
    std::vector<int> slot(shown.size());
    for (int i = 0, leader = 0; i < count; ++i)
        slot[static_cast<std::size_t>(i)] =
            shown[static_cast<std::size_t>(i)] == viewer ? ViewerSlot : LeaderSlots[leader++ % Leaders];
    // The last drawn lies on top: the leaders from the fifth up, the viewer
    // above them all.
    Canvas canvas;
    for (int i = count - 1; i >= 0; --i)
        if (shown[static_cast<std::size_t>(i)] != viewer)
            plotLine(canvas, c, shown[static_cast<std::size_t>(i)], i, axis.top);
    for (int i = 0; i < count; ++i)
        if (shown[static_cast<std::size_t>(i)] == viewer) plotLine(canvas, c, viewer, i, axis.top);
    // Where two lines share a character, the one drawn later keeps its half.
    const auto laterDrawn = [&](int a, int b) {
        if (shown[static_cast<std::size_t>(a)] == viewer) return a;
        if (shown[static_cast<std::size_t>(b)] == viewer) return b;
        return a < b ? a : b;
    };
    for (int x = 0; x < Columns; ++x) {
        for (int r = 0; r < Rows; ++r) {
            const int lower = canvas.owner[x][2 * r], upper = canvas.owner[x][2 * r + 1];
            if (lower < 0 && upper < 0) continue;
            int line;
            const char* block;
            if (lower == upper) {
                line = lower;
                block = "█"_cp;
            } else if (upper < 0 || (lower >= 0 && laterDrawn(lower, upper) == lower)) {
                line = lower;
                block = "▄"_cp;
            } else {
                line = upper;
                block = "▀"_cp;
            }
            useColour(w, slot[static_cast<std::size_t>(line)]);
            moveCursor(w, FirstColumn + x, BottomRow - r);
            putText(w, block);
        }
    }

    // The legend, best first, two to a row; the viewer's marked as its line is.
    for (int i = 0; i < count; ++i) {
        const int column = shown[static_cast<std::size_t>(i)];
        const int x = i % 2 == 0 ? 2 : 41, y = LegendRow + i / 2;
        const bool mine = column == viewer;
        useColour(w, mine ? ViewerSlot : SlotBody);
        moveCursor(w, x, y);
        putText(w, mine ? "»"_cp : " ");
        useColour(w, slot[static_cast<std::size_t>(i)]);
        putText(w, "██"_cp);
        moveCursor(w, x + 4, y);
        const std::string name(c.name(column), strnlen(c.name(column), 20));
        writeText(w, "%s", name);
        writeAt(w, x + 25, y, "%s", std::to_string(c.cell(c.rows() - 1, column).points));
    }
    if (viewer >= 0 && viewer < c.columns()) {
        useColour(w, ViewerSlot);
        const int h = heightOf(c.cell(c.rows() - 1, viewer).points, axis.top);
        moveCursor(w, MarkColumn, rowOfHeight(h));
        putText(w, "«"_cp);
        // What the mark stands for, over the mark's column: a human's own
        // line, or (the winner's, when a computer won) whose it is.
        const std::string whose = w.game.control[viewer] == Human
                                      ? std::string(text(w, "deine Linie"))
                                      : std::string(c.name(viewer), strnlen(c.name(viewer), 20));
        const int x = MarkColumn - static_cast<int>(whose.size());
        moveCursor(w, x - 1, TopRow - 1);
        putText(w, "»"_cp);
        moveCursor(w, x + 1, TopRow - 1);
        putText(w, whose.c_str());
    }
}

}  // namespace

void showChronicle(World& w, int viewer) {
    const Chronicle& c = w.log.chronicle;
    useBackground(w, SlotBackground);
    clearScreen(w);
    if (c.rows() < 2 || c.columns() < 1) {
        drawNotice(w);
    } else {
        const std::vector<int> shown = chronicleShown(c, viewer, Leaders);
        const PointAxis axis = pointAxis(highestPoints(c, shown), PointSteps);
        drawTitle(w);
        drawPointAxis(w, axis);
        drawTimeAxis(w, c);
        drawLines(w, c, shown, viewer, axis);
        drawKeyHint(w);
    }
    hideCursor(w);
    waitForKey(w);
}

}  // namespace korvalis
