#include "state/Invariants.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "state/SaveGame.h"

namespace korvalis {

namespace {

// Collects the first violation; later checks are skipped once one is found.
class Checker {
public:
    bool failed() const { return !text_.empty(); }
    const std::string& text() const { return text_; }

    void within(const char* field, int64_t value, int64_t lowest, int64_t highest) {
        if (failed() || (value >= lowest && value <= highest)) return;
        text_ = std::string(field) + " = " + std::to_string(value) + ", not within " + std::to_string(lowest) +
                ".." + std::to_string(highest);
    }
    void within(const char* field, int row, int64_t value, int64_t lowest, int64_t highest) {
        if (failed() || (value >= lowest && value <= highest)) return;
        within((std::string(field) + "[" + std::to_string(row) + "]").c_str(), value, lowest, highest);
    }
    void within(const char* field, int row, int column, int64_t value, int64_t lowest, int64_t highest) {
        if (failed() || (value >= lowest && value <= highest)) return;
        within((std::string(field) + "[" + std::to_string(row) + "][" + std::to_string(column) + "]").c_str(),
               value, lowest, highest);
    }

    template <std::size_t Rows, std::size_t Columns>
    void noneNegative(const char* field, const int32_t (&table)[Rows][Columns], int rows) {
        for (int r = 0; r < rows && !failed(); ++r)
            for (int c = 0; c < static_cast<int>(Columns); ++c) within(field, r, c, table[r][c], 0, INT32_MAX);
    }

    template <std::size_t N>
    void terminated(const char* field, const char (&text)[N]) {
        if (failed() || std::memchr(text, 0, N)) return;
        text_ = std::string(field) + " has no end within its " + std::to_string(N) + " bytes";
    }
    template <std::size_t Rows, std::size_t N>
    void terminated(const char* field, const char (&texts)[Rows][N]) {
        for (std::size_t r = 0; r < Rows && !failed(); ++r)
            terminated((std::string(field) + "[" + std::to_string(r) + "]").c_str(), texts[r]);
    }

    void fail(std::string text) {
        if (!failed()) text_ = std::move(text);
    }

private:
    std::string text_;
};

void checkSettings(const GameState& g, Checker& c) {
    c.within("humanCount", g.humanCount, 0, MaxParticipants);
    c.within("cpuCount", g.cpuCount, 0, MaxParticipants);
    c.within("humanCount + cpuCount", int64_t{g.humanCount} + g.cpuCount, 0, MaxParticipants);
    c.within("gameType", g.gameType, Normal, Mission);
    c.within("missionNumber", g.missionNumber, g.gameType == Mission ? 1 : 0, g.gameType == Mission ? LastMission : 0);
    c.within("resumeState", g.resumeState, Fresh, MissionStart);
    c.within("frameStyle", g.frameStyle, FrameNone, FrameLines);
    c.within("difficulty", g.difficulty, 1, 100);
    c.within("aggressiveness", g.aggressiveness, 1, 100);
    c.within("eventChance", g.eventChance, 0, 100);
    c.within("simulateYears", g.simulateYears, 0, 10000);
    c.within("attackLockYear", g.attackLockYear, 0, 4000);
    c.within("startResources", g.startResources, 50, MaxMissionStartResources);
    c.within("year", g.year, FirstYear, INT32_MAX);
    c.within("wasAttacked", g.wasAttacked, 0, 1);
    c.within("allianceCount", g.allianceCount, 0, MaxAlliances);
    // A turn's events may start the counters at -1000 (as often as you like)
    // or 1000 (not at all); the turn counts up from there.
    c.within("attacksThisTurn", g.attacksThisTurn, -1000, INT32_MAX);
    c.within("spiesThisTurn", g.spiesThisTurn, -1000, INT32_MAX);
}

void checkParticipants(const GameState& g, Checker& c, int n) {
    // A turn has been played, so the turn's participant is one of the game,
    // or the game has just been ended and nobody else gets a turn.
    if (g.currentPlayer != GameOverPlayer) c.within("currentPlayer", g.currentPlayer, 0, n - 1);
    // Outside missions an alliance index names one that has been founded;
    // missions seat participants in alliances without counting them.
    const int64_t lastAlliance = g.gameType == Mission ? MaxAlliances - 1 : g.allianceCount - 1;
    for (int p = 0; p < MaxParticipants && !c.failed(); ++p) {
        const bool inGame = p < n;
        c.within("ruler", p, g.ruler[p], 0, inGame ? n - 1 : MaxParticipants - 1);
        c.within("control", p, g.control[p], inGame ? Computer : Absent, Human);
        c.within("alliance", p, g.alliance[p], NoAlliance, inGame ? lastAlliance : MaxAlliances - 1);
        c.within("lastAttacker", p, g.lastAttacker[p], 0, MaxParticipants - 1);
        c.within("attackOutcome", p, g.attackOutcome[p], NotAttacked, AttackedDefended);
        c.within("attackedThisTurn", p, g.attackedThisTurn[p], 0, 1);
        c.within("cheaperUnitsLevel", p, g.cheaperUnitsLevel[p], 0, INT32_MAX);
        if (!inGame) continue;
        // planetCount has no bound to keep: a colony counts one up on the
        // conqueror's row and one down on the planet's own, which may have
        // been taken before, so a planet taken twice stands at -1.
        c.within("victories", p, g.victories[p], 0, INT32_MAX);
        c.within("defeats", p, g.defeats[p], 0, INT32_MAX);
        for (int r = 0; r < ResourceCount; ++r) c.within("resources", p, r, g.resources[p][r], 0, INT32_MAX);
    }
    for (int a = 0; a < MaxAlliances && !c.failed(); ++a) {
        c.within("allianceMembers", a, g.allianceMembers[a], 0, n);
        c.within("alliancePlanets", a, g.alliancePlanets[a], 0, n);
    }
}

void checkLevels(const GameState& g, Checker& c, int n) {
    c.noneNegative("buildingLevel", g.buildingLevel, n);
    c.noneNegative("researchLevel", g.researchLevel, n);
    c.noneNegative("unitCount", g.unitCount, n);
    c.noneNegative("unitDevLevel", g.unitDevLevel, n);
    c.noneNegative("unitDevLevelWork", g.unitDevLevelWork, n);
}

// Every turn recomputes the standings, so the places of the game's
// participants are 1..n, each once.
void checkRanking(const GameState& g, Checker& c, int n) {
    bool seen[MaxParticipants + 1] = {};
    for (int p = 0; p < n && !c.failed(); ++p) {
        const int32_t place = g.rankPlace[p];
        c.within("rankPlace", p, place, 1, n);
        if (c.failed()) return;
        if (seen[place]) c.fail("rankPlace[" + std::to_string(p) + "] = " + std::to_string(place) + " is given twice");
        seen[place] = true;
    }
}

void checkTexts(const GameState& g, Checker& c) {
    c.terminated("buildingInfo", g.buildingInfo);
    c.terminated("researchInfo", g.researchInfo);
    c.terminated("missionBaseName", g.missionBaseName);
    c.terminated("playerName", g.playerName);
    c.terminated("planetName", g.planetName);
    c.terminated("allianceName", g.allianceName);
    c.terminated("missionNameScratch", g.missionNameScratch);
}

}  // namespace

std::string firstViolation(const GameState& g) {
    Checker c;
    checkSettings(g, c);
    if (c.failed()) return c.text();
    // The counts are sound now, so n bounds every row loop below.
    const int n = g.humanCount + g.cpuCount;
    checkParticipants(g, c, n);
    checkLevels(g, c, n);
    checkRanking(g, c, n);
    checkTexts(g, c);
    return c.text();
}

}  // namespace korvalis
