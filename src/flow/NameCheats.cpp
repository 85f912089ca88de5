/*
 * Matches a participant's name or planet name against a fixed table of cheat names and applies the
 * matching row's effect to that participant's starting record or to the session's colour scheme.
 * applyNameCheats asks findNameCheats for the matching rows, which tests each row with
 * cheatNameMatches. It then runs each effect in table order, calls levelsChanged, shows the row's
 * label, waits for a key and resets the background as the row asks. applyNameCheatEffect runs a
 * single row the same way, without the label, key or background step. Every effect shares one
 * signature so the table can hold it, and ignores the arguments it does not use.
 */
#include "flow/NameCheats.h"

#include <initializer_list>

#include "console/Console.h"
#include "state/Catalog.h"
#include "state/Amounts.h"
#include "state/Changes.h"
#include "state/Cp850.h"
#include "state/Random.h"

namespace korvalis {

namespace {

// Which of p's two fields a row is compared with: the participant name or the planet name.
enum class Compared { Name, Planet };
// What the screen does once the label's key is in.
enum class AfterKey { Nothing, BlackBackground, SchemeBackground };

using Effect = void (*)(World&, GameState&, Session&, int p);

// One row of the cheat table; the label goes through text() before it is printed.
struct NameCheat {
    Compared compared;
    const char* name;  // code page 850
    Effect effect;
    const char* label;  // code page 850
    AfterKey afterKey;
};

// Every listed building gets the same level, replacing the old one; buildings not listed keep
// their level.
void setBuildings(GameState& g, int p, std::initializer_list<Building> buildings, int32_t level) {
    for (Building b : buildings) g.buildingLevel[p][b] = level;
}

// Writes both level arrays so that the two stay equal after a cheat.
void setDevLevel(GameState& g, int p, int kind, int32_t level) {
    g.unitDevLevel[p][kind] = level;
    g.unitDevLevelWork[p][kind] = level;
}

void setGeneralResearch(GameState& g, int p) {
    g.researchLevel[p][GeneralLife] = 1;
    g.researchLevel[p][GeneralAttack] = 1;
    g.researchLevel[p][GeneralDefence] = 1;
}

void clearMaterials(GameState& g, int p) {
    g.resources[p][Stone] = 0;
    g.resources[p][Wood] = 0;
    g.resources[p][Metal] = 0;
}

void doubleMaterials(World&, GameState& g, Session&, int p) {
    // Doubling stops at the largest amount instead of wrapping to a debt.
    for (int r : {Stone, Wood, Metal}) addAmount(g.resources[p][r], g.resources[p][r]);
}

void bigMainHouse(World&, GameState& g, Session&, int p) { g.buildingLevel[p][MainHouse] = 40; }

void allBuildings16(World&, GameState& g, Session&, int p) {
    for (int b = 0; b < BuildingCount; ++b) g.buildingLevel[p][b] = 16;
}

// Sets levels group by group: MainHouse becomes 40, TitanFactory 100, TechCenter 20 and
// BattleStation 16.
void everyBuildingDone(World&, GameState& g, Session&, int p) {
    setBuildings(g, p, {MainHouse, Spaceport, TrainingCamp, SpyCenter}, 40);
    setBuildings(g, p, {TitanFactory, CloneLab, DefenceShield, StonePit, Sawmill, MetalWorks}, 100);
    setBuildings(g, p, {TechCenter, ColonyStation}, 20);
    g.buildingLevel[p][BattleStation] = 16;
}

void noMaterials(World&, GameState& g, Session&, int p) { clearMaterials(g, p); }

// Replaces rather than adds: every unit kind ends at development level 10 with exactly 5 units,
// whatever p had before.
void warMachine(World&, GameState& g, Session&, int p) {
    for (int k = 0; k < UnitKindCount; ++k) {
        setDevLevel(g, p, k, 10);
        g.unitCount[p][k] = 5;
    }
    setGeneralResearch(g, p);
    setBuildings(g, p, {Spaceport, TrainingCamp}, 40);
}

void developedDeathStar(World&, GameState& g, Session&, int p) {
    g.unitCount[p][DeathStar] = 1;
    setDevLevel(g, p, DeathStar, 20);
    setGeneralResearch(g, p);
}

void colonyStation20(World&, GameState& g, Session&, int p) { g.buildingLevel[p][ColonyStation] = 20; }

// Ignores p and empties the seats humanCount up to humanCount+cpuCount-1, capped at
// MaxParticipants. For example, 2 humans and 3 computers empty seats 2, 3 and 4. The sum is taken
// in 64 bits so that two large counts cannot overflow int.
void computersWithoutMaterials(World&, GameState& g, Session&, int) {
    const int64_t first = g.humanCount < 0 ? 0 : g.humanCount;
    int64_t end = int64_t{g.humanCount} + g.cpuCount;
    if (end > MaxParticipants) end = MaxParticipants;
    for (int64_t c = first; c < end; ++c) clearMaterials(g, static_cast<int>(c));
}

// Background 0 and every slot from SlotBody to SlotAlliance set to 2; p also receives 5 units of
// every kind.
void rasterColours(World&, GameState& g, Session& s, int p) {
    for (int k = 0; k < UnitKindCount; ++k) g.unitCount[p][k] = 5;
    s.colourScheme[SlotBackground] = 0;
    for (int i = SlotBody; i <= SlotAlliance; ++i) s.colourScheme[i] = 2;
}

void randomColours(World& w, GameState&, Session& s, int) {
    s.colourScheme[SlotBackground] = randomBelow(w.random, 8);
    // A slot that came out as the background is moved up by 1..7, which can
    // never reach the background again (it is at most 14).
    for (int i = SlotBody; i <= SlotAlliance; ++i) {
        // Example: if the background is 7 and the slot also draws 7, it becomes 8..14.
        s.colourScheme[i] = randomBelow(w.random, 16);
        if (s.colourScheme[i] == s.colourScheme[SlotBackground]) s.colourScheme[i] += randomBelow(w.random, 7) + 1;
    }
}

void mines30(World&, GameState& g, Session&, int p) {
    setBuildings(g, p, {StonePit, Sawmill, MetalWorks, DefenceShield}, 30);
}

// Both amounts are set outright, replacing what p had.
void someTitan(World&, GameState& g, Session&, int p) {
    g.resources[p][Population] = 5000;
    g.resources[p][Titan] = 50000;
}

void muchTitan(World&, GameState& g, Session&, int p) {
    g.resources[p][Population] = 50000;
    g.resources[p][Titan] = 500000;
}

void mines100(World&, GameState& g, Session&, int p) {
    setBuildings(g, p, {StonePit, Sawmill, MetalWorks, DefenceShield}, 100);
}

void titanAndClones(World&, GameState& g, Session&, int p) { setBuildings(g, p, {CloneLab, TitanFactory}, 100); }

// Legend: compared field, cheat name, effect, label, what follows the key.
constexpr std::array<NameCheat, NameCheatCount> nameCheats = {{
    {Compared::Name, "Wolkenschnitzerin"_cp, doubleMaterials, "Wolken-Cheat"_cp, AfterKey::Nothing},
    {Compared::Name, "Rübenkopfer"_cp, bigMainHouse, "Rüben-Cheat"_cp, AfterKey::Nothing},
    {Compared::Name, "Möp"_cp, allBuildings16, "Spezial-Cheat"_cp, AfterKey::Nothing},
    {Compared::Name, "BFalk"_cp, everyBuildingDone, "Spezial++ Cheat"_cp, AfterKey::Nothing},
    {Compared::Name, "Runde Backe"_cp, noMaterials, "Minus-Cheat"_cp, AfterKey::Nothing},
    {Compared::Name, "Vernichter"_cp, warMachine, "Kampf-Cheat"_cp, AfterKey::Nothing},
    {Compared::Name, "Lord Grimma"_cp, developedDeathStar, "Star Wars-Cheat"_cp, AfterKey::Nothing},
    {Compared::Name, "Unheilbar"_cp, colonyStation20, "Kolo-Cheat"_cp, AfterKey::Nothing},
    {Compared::Name, "Pilk"_cp, computersWithoutMaterials, "Pilk-Cheat"_cp, AfterKey::Nothing},
    {Compared::Name, "Raster"_cp, rasterColours, "Raster-Cheat"_cp, AfterKey::BlackBackground},
    {Compared::Name, "Bunti"_cp, randomColours, "Farben-Cheat"_cp, AfterKey::SchemeBackground},
    {Compared::Planet, "Ödlandhain"_cp, mines30, "Mienen-Cheat"_cp, AfterKey::SchemeBackground},
    {Compared::Planet, "Quendolin"_cp, someTitan, "Rohstoff-Cheat"_cp, AfterKey::SchemeBackground},
    {Compared::Planet, "Borst 17"_cp, muchTitan, "Rohstoff++ Cheat"_cp, AfterKey::SchemeBackground},
    {Compared::Planet, "Hinterödlandhain"_cp, mines100, "Mienen++ Cheat"_cp, AfterKey::SchemeBackground},
    {Compared::Planet, "Kobaltin"_cp, titanAndClones, "Rohstoff++ Cheat"_cp, AfterKey::SchemeBackground},
}};
static_assert(nameCheats.size() == NameCheatCount);

// Only ASCII a..z are folded, by subtracting 32. Code-page bytes such as umlauts pass through
// unchanged, so lower-case and capital umlauts count as different.
constexpr unsigned char foldAtoZ(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

bool isRow(int row) { return row >= 0 && row < NameCheatCount; }

}  // namespace

// Walks both strings in step until the cheat name ends. "möp" matches "Möp" because m folds to M,
// the ö byte is equal and p folds to P, and then both reach 0. "Möpse" fails at 's' against 0, so
// a name that only starts with a cheat name is no match.
bool cheatNameMatches(const char* typed, std::size_t fieldSize, const char* cheatName) {
    std::size_t i = 0;
    for (;; ++i) {
        // A field without its terminator ends at its last byte.
        const unsigned char t = i < fieldSize ? static_cast<unsigned char>(typed[i]) : 0;
        const unsigned char c = static_cast<unsigned char>(cheatName[i]);
        if (foldAtoZ(t) != foldAtoZ(c)) return false;
        if (c == 0) return true;
    }
}

// An invalid p finds nothing. Matching rows are written from rows[0] on, and entries past the
// returned count are left as they were.
int findNameCheats(const GameState& g, int p, std::array<int, NameCheatCount>& rows) {
    if (p < 0 || p >= MaxParticipants) return 0;
    int found = 0;
    for (int r = 0; r < NameCheatCount; ++r) {
        const NameCheat& cheat = nameCheats[static_cast<std::size_t>(r)];
        const bool match = cheat.compared == Compared::Name
                               ? cheatNameMatches(g.playerName[p], sizeof g.playerName[p], cheat.name)
                               : cheatNameMatches(g.planetName[p], sizeof g.planetName[p], cheat.name);
        if (match) rows[static_cast<std::size_t>(found++)] = r;
    }
    return found;
}

// An out-of-range row or p does nothing; otherwise runs the effect and calls levelsChanged, with
// no label or key.
void applyNameCheatEffect(World& w, int row, GameState& g, Session& s, int p) {
    if (!isRow(row) || p < 0 || p >= MaxParticipants) return;
    nameCheats[static_cast<std::size_t>(row)].effect(w, g, s, p);
    levelsChanged(w, p);
}

void applyNameCheats(World& w, int p) {
    // Only the humans of a new game name themselves; a computer seat never cheats.
    if (p < 0 || p >= w.game.humanCount || p >= MaxParticipants) return;
    std::array<int, NameCheatCount> rows{};
    const int found = findNameCheats(w.game, p, rows);
    // Several rows can match one participant, one by name and one by planet, and each runs here in
    // table order. Each is followed by levelsChanged, its label and a key.
    for (int i = 0; i < found; ++i) {
        const NameCheat& cheat = nameCheats[static_cast<std::size_t>(rows[static_cast<std::size_t>(i)])];
        cheat.effect(w, w.game, w.session, p);
        levelsChanged(w, p);
        useColour(w, SlotAlert);
        moveCursor(w, 25, 12);
        putText(w, text(w, cheat.label));
        waitForKey(w);
        // Raster sets background colour 0 directly. The other marked rows re-apply the scheme's
        // background slot, so a background just drawn by Bunti takes effect.
        if (cheat.afterKey == AfterKey::BlackBackground) setBackground(w, 0);
        if (cheat.afterKey == AfterKey::SchemeBackground) useBackground(w, SlotBackground);
    }
}

}  // namespace korvalis
