#include "support/RecordGenerator.h"

#include <algorithm>
#include <numeric>
#include <random>

#include "state/Invariants.h"
#include "state/SaveFields.h"

namespace korvalis::test {

namespace {

using Draw = std::mt19937;

int64_t between(Draw& draw, int64_t lowest, int64_t highest) {
    return std::uniform_int_distribution<int64_t>(lowest, highest)(draw);
}

// A value of the range: its edges now and then, mostly small values above the
// lowest, and now and then one of any size, so that both a long game's large
// numbers and the extremes come up.
int32_t valueIn(Draw& draw, const ValueRange& r) {
    const int64_t width = r.highest - r.lowest;
    const int pick = static_cast<int>(between(draw, 0, 99));
    if (pick < 6) return static_cast<int32_t>(r.lowest);
    if (pick < 10) return static_cast<int32_t>(r.highest);
    // Small games, few alliances, early years are the usual case.
    if (width <= 1000)
        return static_cast<int32_t>(pick < 55 ? between(draw, r.lowest, r.highest)
                                              : r.lowest + between(draw, 0, std::min<int64_t>(width, 7)));
    // Magnitudes spread evenly over the bits: 0..1, 0..3, ... up to the range.
    const int bits = static_cast<int>(between(draw, 0, pick < 80 ? 14 : 31));
    const int64_t step = between(draw, 0, (int64_t{1} << bits) - 1);
    return static_cast<int32_t>(r.lowest + std::min(step, width));
}

void fillNumbers(Draw& draw, GameState& g, const SaveField& f) {
    for (int row = 0; row < f.rows; ++row) {
        const ValueRange r = f.range(g, RecordMoment::Saved, row);
        for (int column = 0; column < f.columns; ++column) setNumberAt(g, f, row, column, valueIn(draw, r));
    }
}

void fillPlaces(Draw& draw, GameState& g, const SaveField& f) {
    const int n = fieldParticipants(g);
    int32_t places[MaxParticipants];
    std::iota(places, places + n, 1);
    std::shuffle(places, places + n, draw);
    for (int row = 0; row < n && row < f.rows; ++row) setNumberAt(g, f, row, 0, places[row]);
}

// Texts of any length that fits, ending inside the field; half of them keep
// what the base record holds.
void fillTexts(Draw& draw, GameState& g, const SaveField& f) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -.!";
    for (int row = 0; row < f.rows; ++row) {
        if (between(draw, 0, 1) == 0) continue;
        char* text = fieldText(g, f, row);
        const int length = static_cast<int>(between(draw, 0, f.columns - 1));
        for (int i = 0; i < length; ++i) text[i] = letters[between(draw, 0, sizeof letters - 2)];
        text[length] = 0;
    }
}

// Computer turns a played-on record may run before a human's turn.
constexpr int64_t MaxComputerTurnsAhead = 2000;

// Keeps a played-on game close to a human's turn: somebody of the game is
// human-controlled, and the simulated years still to come are few.
void keepPlayable(Draw& draw, GameState& g) {
    const int n = fieldParticipants(g);
    bool human = false;
    for (int p = 0; p < n; ++p) human = human || g.control[p] == Human;
    if (!human) g.control[between(draw, 0, n - 1)] = Human;
    // The simulated years hand the planets of humans back to them; without
    // humans nobody would take over.
    const int64_t yearsAhead = int64_t{FirstYear} + g.simulateYears - g.year;
    const int64_t allowed = g.humanCount == 0 ? 0 : between(draw, 0, MaxComputerTurnsAhead / n);
    if (yearsAhead > allowed) {
        const int64_t years = int64_t{g.year} - FirstYear + allowed;
        g.simulateYears = static_cast<int32_t>(std::clamp<int64_t>(years, 0, g.simulateYears));
    }
}

}  // namespace

GameState generateRecord(uint32_t seed, const GameState& base, Purpose purpose) {
    Draw draw(seed);
    GameState g = base;
    const auto fields = saveFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const SaveField& f = fields[i];
        switch (f.kind) {
            case FieldKind::Number: fillNumbers(draw, g, f); break;
            case FieldKind::Places: fillPlaces(draw, g, f); break;
            case FieldKind::Text: fillTexts(draw, g, f); break;
            case FieldKind::Kept: break;
            case FieldKind::Derived: {
                // A rule over the fields before it: those are drawn again
                // until it holds.
                const ValueRange r = f.range(g, RecordMoment::Saved, 0);
                const int64_t v = f.derived(g);
                if (v < r.lowest || v > r.highest) i = static_cast<std::size_t>(-1);
                break;
            }
        }
    }
    if (purpose == Purpose::PlayOn) keepPlayable(draw, g);
    return g;
}

}  // namespace korvalis::test
