/*
 * Checks a game record against the rules kept in the list of save fields. firstViolation walks
 * saveFields() in order and asks violationIn for each field's first broken rule, taking each row's
 * range from f.range(g, moment, row). A derived field checks one computed value and a number field
 * checks every element. A places field also refuses a place given twice, a text field needs a zero
 * byte within its width, and a kept field is not checked. Failure texts name the element through
 * elementName and give the value and the range it missed.
 */
#include "state/Invariants.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace korvalis {

namespace {

std::string elementName(const SaveField& f, int row, int column) {
    std::string name = f.name;
    if (f.dimensions >= 1) name += "[" + std::to_string(row) + "]";
    // A text field's second dimension is its bytes, so only the row is named: "name[2]" for a
    // text, "name[2][3]" for a number table.
    if (f.dimensions == 2 && f.kind != FieldKind::Text) name += "[" + std::to_string(column) + "]";
    return name;
}

std::string outside(const std::string& name, int64_t value, const ValueRange& r) {
    return name + " = " + std::to_string(value) + ", not within " + std::to_string(r.lowest) + ".." +
           std::to_string(r.highest);
}

bool within(int64_t value, const ValueRange& r) { return value >= r.lowest && value <= r.highest; }

// The first broken rule of one field; empty when it holds. Texts are built
// only for a broken rule, so a sound record costs no allocation.
std::string violationIn(const GameState& g, const SaveField& f, RecordMoment moment) {
    const int rows = rowsHeld(f, g);
    switch (f.kind) {
        case FieldKind::Derived: {
            const int64_t v = f.derived(g);
            const ValueRange r = f.range(g, moment, 0);
            return within(v, r) ? std::string() : outside(f.name, v, r);
        }
        case FieldKind::Number:
            for (int row = 0; row < rows; ++row) {
                const ValueRange r = f.range(g, moment, row);
                for (int column = 0; column < f.columns; ++column) {
                    const int32_t v = numberAt(g, f, row, column);
                    if (!within(v, r)) return outside(elementName(f, row, column), v, r);
                }
            }
            return {};
        case FieldKind::Places: {
            // One flag per place from 0 to MaxParticipants, cleared here, so a repeated place is
            // caught on its second row.
            bool seen[MaxParticipants + 1] = {};
            for (int row = 0; row < rows; ++row) {
                const int32_t place = numberAt(g, f, row, 0);
                const ValueRange r = f.range(g, moment, row);
                if (!within(place, r)) return outside(elementName(f, row, 0), place, r);
                // Place indexes seen only after passing its range check on the line above.
                if (seen[place]) return elementName(f, row, 0) + " = " + std::to_string(place) + " is given twice";
                seen[place] = true;
            }
            return {};
        }
        case FieldKind::Kept: return {};
        // Searches the row's full width of f.columns bytes for a zero byte, so a text that fills
        // its field exactly is refused.
        case FieldKind::Text:
            for (int row = 0; row < rows; ++row)
                if (!std::memchr(fieldText(g, f, row), 0, static_cast<std::size_t>(f.columns)))
                    return elementName(f, row, 0) + " has no end within its " + std::to_string(f.columns) + " bytes";
            return {};
    }
    return {};
}

}  // namespace

std::string firstViolation(const GameState& g, RecordMoment moment) {
    // In list order: a field's range relies on the fields before it, so the
    // walk stops at the first broken one.
    for (const SaveField& f : saveFields()) {
        std::string broken = violationIn(g, f, moment);
        if (!broken.empty()) return broken;
    }
    return {};
}

}  // namespace korvalis
