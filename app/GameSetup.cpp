/*
 * Starts a game from command-line settings by typing them the way a player would.
 * parseSettingOption and checkNames fill a GameSettings. settingsKeys turns it into the key
 * sequence for the settings menu and the name prompts. startAtFirstHuman hands those keys to
 * mainMenu through SetupBackend, which throws AtFirstHuman at the first human's orders menu to
 * unwind the game. The world's backend points at the local SetupBackend only while mainMenu runs,
 * and is cleared on every way out.
 */
#include "GameSetup.h"

#include <deque>
#include <stdexcept>

#include "console/Console.h"
#include "console/Draw.h"
#include "flow/MainMenu.h"
#include "platform/HeadlessBackend.h"
#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

bool parseInt(const char* text, int lowest, int highest, int& out) {
    // Only plain digits: no sign, no spaces, and an empty or null text is false. Leading zeros
    // pass, so "0050" in 50..99999 gives 50.
    if (!text || !*text) return false;
    long long v = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        v = v * 10 + (*c - '0');
        // Stopping as soon as the value passes `highest` keeps the long long from overflowing on
        // long inputs.
        if (v > highest) return false;
    }
    if (v < lowest) return false;
    out = static_cast<int>(v);
    return true;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    return out + "'";
}

SettingOption parseSettingOption(int argc, char** argv, int& i, GameSettings& s, std::string& error) {
    const std::string arg = argv[i];
    struct Range {
        const char* option;
        int lowest, highest;
        // A pointer to the GameSettings member each option writes, so one loop serves every
        // numeric option.
        int GameSettings::*field;
        const char* takes;
    };
    static const Range ranges[] = {
        {"--difficulty", 1, 100, &GameSettings::difficulty, "--difficulty takes 1..100"},
        {"--resources", 50, 99999, &GameSettings::resources, "--resources takes 50..99999"},
        {"--events", 0, 100, &GameSettings::events, "--events takes 0..100"},
        {"--type", 0, 2, &GameSettings::type, "--type takes 0, 1 or 2"},
        {"--aggr", 1, 100, &GameSettings::aggr, "--aggr takes 1..100"},
        {"--lock", 0, 4000, &GameSettings::lock, "--lock takes 0..4000"},
    };
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    for (const Range& r : ranges) {
        if (arg != r.option) continue;
        // The value is consumed even when invalid. A missing value leaves i alone and fails in
        // parseInt on nullptr.
        if (value) ++i;
        if (!parseInt(value, r.lowest, r.highest, s.*r.field)) {
            error = r.takes;
            return SettingOption::Bad;
        }
        return SettingOption::Taken;
    }
    if (arg == "--names") {
        if (!value) {
            error = "--names needs 'Name/Planet'";
            return SettingOption::Bad;
        }
        ++i;
        // Repeats append, one per human in order. The form is checked later by checkNames.
        s.names.emplace_back(value);
        return SettingOption::Taken;
    }
    return SettingOption::NotOne;
}

bool checkNames(const GameSettings& s, std::string& error) {
    for (const std::string& np : s.names) {
        const std::size_t slash = np.find('/');
        // `slash` is the name's length and np.size()-slash-1 is the planet's. For example,
        // "Ann/Terra" gives 3 and 5, both within 19.
        if (slash == std::string::npos || slash > 19 || np.size() - slash - 1 > 19) {
            error = "--names takes 'Name/Planet', each at most 19 characters";
            return false;
        }
    }
    return true;
}

namespace {

// The settings menu: twelve items in two columns of six; the highlight stays
// on the item answered last.
constexpr int SettingsItems = 12;
constexpr int StartItem = 11;

// Items 1..6 are the left column and 7..12 the right. ScanRight moves at+6 or wraps back to the
// left column's row, and ScanDown wraps within a column, 6 to 1. For example, from 3 to 10: Right
// makes it 9, then Down makes it 10.
void moveHighlight(int& at, int to, std::vector<Key>& keys) {
    while ((at - 1) / 6 != (to - 1) / 6) {
        keys.push_back({ScanRight, true});
        at = at + 6 <= SettingsItems ? at + 6 : (at - 1) % 6 + 1;
    }
    while (at != to) {
        keys.push_back({ScanDown, true});
        at = at % 6 != 0 ? at + 1 : at - 5;
    }
}

void typeText(const std::string& utf8, std::vector<Key>& keys) {
    std::string script;
    // '<' is typed as "<lt>" so the key-script parser takes it as the character itself.
    for (char c : utf8) script += c == '<' ? std::string("<lt>") : std::string(1, c);
    for (const Key& k : parseKeyScript(script)) keys.push_back(k);
}

// Enter opens the item for input, and the second Enter confirms the typed number.
void answer(int& at, int item, int value, std::vector<Key>& keys) {
    moveHighlight(at, item, keys);
    keys.push_back({KeyEnter, false});
    typeText(std::to_string(value), keys);
    keys.push_back({KeyEnter, false});
}

struct AtFirstHuman {};

// Types the settings, then gives every notice Enter up to the first
// human's orders menu.
class SetupBackend : public Backend {
public:
    // present and sleepMs do nothing, so the setup runs without drawing or pauses.
    SetupBackend(World& world, std::vector<Key> typed) : w(world), typed_(typed.begin(), typed.end()) {}
    void present(const ScreenModel&) override {}
    void sleepMs(int) override {}
    Key readKey(const ScreenModel&) override {
        if (!typed_.empty()) {
            const Key k = typed_.front();
            typed_.pop_front();
            return k;
        }
        // Once the typed keys run out, every prompt gets Enter until a human's orders menu.
        // Throwing there unwinds mainMenu.
        if (w.session.menuMode == MenuOrders && isHumanTurn(w.game)) throw AtFirstHuman{};
        // The first human plays in the first year: a game that keeps asking
        // is not on its way there.
        if (++waits_ > 100000) throw std::runtime_error("the game did not reach the first human's turn");
        return {KeyEnter, false};
    }

private:
    World& w;
    std::deque<Key> typed_;
    long waits_ = 0;
};

}  // namespace

std::vector<Key> settingsKeys(const GameSettings& o) {
    std::vector<Key> keys;
    keys.push_back({'x', false});       // the title banner
    keys.push_back({KeyEnter, false});  // "Neues spiel"
    int at = 1;
    // The two counts bound each other (together at most 100): the humans go
    // to 0 first, so neither answer is ever out of range.
    const int humans = o.computerOnly ? 0 : o.humans;
    answer(at, 1, 0, keys);
    answer(at, 2, o.cpus, keys);
    answer(at, 1, humans, keys);
    answer(at, 3, o.difficulty, keys);
    answer(at, 4, o.resources, keys);
    answer(at, 5, o.events, keys);
    answer(at, 6, o.type, keys);
    answer(at, 7, o.aggr, keys);
    answer(at, 8, o.computerOnly ? 0 : o.years, keys);
    answer(at, 10, o.lock, keys);
    moveHighlight(at, StartItem, keys);
    keys.push_back({KeyEnter, false});
    for (int h = 0; h < humans; ++h) {
        std::string name = "Spieler" + std::to_string(h), planet = "Planet" + std::to_string(h);
        if (h < static_cast<int>(o.names.size())) {
            const std::string& np = o.names[h];
            const std::size_t slash = np.find('/');
            name = np.substr(0, slash);
            // A name without '/' becomes the whole name with an empty planet.
            planet = slash == std::string::npos ? std::string() : np.substr(slash + 1);
        }
        typeText(name, keys);
        keys.push_back({KeyEnter, false});
        typeText(planet, keys);
        keys.push_back({KeyEnter, false});
    }
    return keys;
}

void startAtFirstHuman(World& w, const GameSettings& s, bool seedGiven, uint32_t seed) {
    // Without a human, the game could never reach the point where SetupBackend stops.
    if (s.computerOnly || s.humans < 1) throw std::runtime_error("a game without humans has no human's turn");
    SetupBackend backend(w, settingsKeys(s));
    setBackend(w, &backend);
    setPauseUnitMs(w, 0);
    w.seedGiven = seedGiven;
    w.seed = seed;
    try {
        mainMenu(w);
        // If mainMenu returns normally, the game finished without a human turn.
        setBackend(w, nullptr);
    } catch (const AtFirstHuman&) {
        // The backend is cleared before the local SetupBackend is destroyed, on every exit path.
        setBackend(w, nullptr);
        return;
    } catch (...) {
        setBackend(w, nullptr);
        throw;
    }
    throw std::runtime_error("the game ended before the first human's turn");
}

}  // namespace korvalis
