/*
 * Turns a key read by the backend into the game's KeyValue. Extended keys are looked up by scan
 * code in a ten-row table, and ordinary keys go by their code, so only this function deals in raw
 * scan and control codes.
 */
#include "console/KeyValue.h"

#include <array>

namespace korvalis {

namespace {
struct NamedScan {
    int scan;
    KeyName name;
};
constexpr std::array<NamedScan, 10> namedScans{{
    {ScanUp, KeyName::Up},
    {ScanDown, KeyName::Down},
    {ScanLeft, KeyName::Left},
    {ScanRight, KeyName::Right},
    {ScanPageUp, KeyName::PageUp},
    {ScanPageDown, KeyName::PageDown},
    {ScanF1, KeyName::F1},
    {ScanF2, KeyName::F2},
    {ScanF3, KeyName::F3},
    {ScanF5, KeyName::F5},
}};
}  // namespace

KeyValue keyValueFor(const Key& key) {
    if (key.extended) {
        for (const NamedScan& row : namedScans)
            if (row.scan == key.code) return namedKey(row.name);
        // An unknown scan code keeps its code, so a screen can still tell two such keys apart.
        return {KeyName::OtherExtended, key.code};
    }
    switch (key.code) {
        case KeyEnter: return namedKey(KeyName::Enter);
        case KeyEscape: return namedKey(KeyName::Escape);
        case KeyBackspace:
        // 127 is DEL, which counts as Backspace just like BS.
        case 127: return namedKey(KeyName::Backspace);
        default: return {KeyName::Character, key.code};
    }
}

}  // namespace korvalis
