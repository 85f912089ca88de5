// The one game record. Its layout is the save format byte for byte: block A
// followed by block B, every field at a fixed offset (checked below).
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvalis {

struct World;

constexpr int MaxParticipants = 100;
constexpr int MaxAlliances = 10;

// currentPlayer once a game has been ended (victory or "Ende"): past every
// participant, so nobody else gets a turn that year.
constexpr int32_t GameOverPlayer = 100;
// The first game year; a new game's year counter starts one below it.
constexpr int32_t FirstYear = 2200;
// No alliance in `alliance`.
constexpr int32_t NoAlliance = -1;

// Values of frameStyle: no frame, the full double-line frame, single lines.
enum FrameStyle : int32_t { FrameNone, FrameDouble, FrameLines };

enum Resource : int { Population, Stone, Wood, Metal, Titan, ResourceCount };

enum Building : int {
    MainHouse,
    StonePit,
    Sawmill,
    MetalWorks,
    DefenceShield,
    Spaceport,
    TechCenter,
    TrainingCamp,
    BattleStation,
    TitanFactory,
    SpyCenter,
    CloneLab,
    ColonyStation,
    BuildingCount
};

enum UnitKind : int {
    SmallShuttle,
    Rocket,
    Battleship,
    SpaceShuttle,
    BattleProbe,
    Mothership,
    Bomber,
    Ufo,
    Cruiser,
    DeathStar,
    UnitKindCount
};

enum Topic : int {
    Speed,
    FewerEvents,
    MetalResearch,
    Espionage,
    MorePower,
    GeneralLife,
    GeneralAttack,
    GeneralDefence,
    CheapProduction,
    UnnamedTopic,
    TopicCount
};

enum Stat : int { Life, Attack, Defence, StatCount };

enum GameType : int32_t { Normal, CpuVsHuman, Alliances, Mission };
enum Control : int32_t { Absent = -1, Computer = 0, Human = 1 };
// HandedOver: a club game taken up at a turn that was handed over before its
// year report: the year and the participant stand, the report is still due.
// Never saved (a record always saves as Fresh).
enum ResumeState : int32_t { Fresh, Loaded, MissionStart, HandedOver };
enum AttackOutcome : int32_t { NotAttacked, AttackedLost, AttackedDefended };

struct GameState {
    // ---- block A ----
    int32_t resources[MaxParticipants][ResourceCount];
    int32_t startResources;
    int32_t researchLevel[MaxParticipants][TopicCount];
    int32_t unitCount[MaxParticipants][UnitKindCount];
    // cost table: always for currentPlayer as of the last recompute
    int32_t buildingCost[BuildingCount][ResourceCount];
    int32_t unitCost[UnitKindCount][ResourceCount];
    int32_t unitDevCost[UnitKindCount][ResourceCount];
    int32_t researchCost[TopicCount][ResourceCount];
    int32_t unitStats[UnitKindCount][StatCount];
    int32_t unitDevLevelWork[MaxParticipants][UnitKindCount];
    int32_t unitDevLevel[MaxParticipants][UnitKindCount];
    int32_t cheaperUnitsLevel[MaxParticipants];

    // ---- block B ----
    char buildingInfo[BuildingCount][80];
    unsigned char reservedB1[1600];
    char researchInfo[TopicCount][80];
    char missionBaseName[20];
    char playerName[MaxParticipants][20];
    char planetName[MaxParticipants][50];
    char allianceName[MaxAlliances][30];
    char missionNameScratch[20];
    int32_t frameStyle;
    int32_t ruler[MaxParticipants];
    int32_t aggressiveness;
    int32_t alliance[MaxParticipants];
    int32_t allianceCount;
    int32_t allianceMembers[MaxAlliances];
    int32_t alliancePlanets[MaxAlliances];
    int32_t control[MaxParticipants];
    int32_t humanCount;
    int32_t cpuCount;
    int32_t difficulty;
    int32_t eventChance;
    int32_t gameType;
    int32_t buildingLevel[MaxParticipants][BuildingCount];
    int32_t currentPlayer;
    int32_t year;
    int32_t attackLockYear;
    unsigned char reservedB2[4];
    int32_t missionNumber;
    int32_t attacksThisTurn;
    int32_t attackOutcome[MaxParticipants];
    int32_t lastAttacker[MaxParticipants];
    int32_t rankPlace[MaxParticipants];
    int32_t attackedThisTurn[MaxParticipants];
    int32_t victories[MaxParticipants];
    int32_t defeats[MaxParticipants];
    int32_t spiesThisTurn;
    int32_t resumeState;
    int32_t simulateYears;
    int32_t wasAttacked;
    int32_t planetCount[MaxParticipants];
};

constexpr std::size_t BlockASize = 19384;
constexpr std::size_t BlockBSize = 20132;
constexpr std::size_t BlockBStart = offsetof(GameState, buildingInfo);

static_assert(BlockBStart == BlockASize);
static_assert(sizeof(GameState) == BlockASize + BlockBSize);

#define KORVALIS_AT(field, a) static_assert(offsetof(GameState, field) == (a))
#define KORVALIS_BT(field, b) static_assert(offsetof(GameState, field) == BlockASize + (b))
KORVALIS_AT(resources, 0x0000);
KORVALIS_AT(startResources, 0x07D0);
KORVALIS_AT(researchLevel, 0x07D4);
KORVALIS_AT(unitCount, 0x1774);
KORVALIS_AT(buildingCost, 0x2714);
KORVALIS_AT(unitCost, 0x2818);
KORVALIS_AT(unitDevCost, 0x28E0);
KORVALIS_AT(researchCost, 0x29A8);
KORVALIS_AT(unitStats, 0x2A70);
KORVALIS_AT(unitDevLevelWork, 0x2AE8);
KORVALIS_AT(unitDevLevel, 0x3A88);
KORVALIS_AT(cheaperUnitsLevel, 0x4A28);
KORVALIS_BT(buildingInfo, 0x0000);
KORVALIS_BT(reservedB1, 0x0410);
KORVALIS_BT(researchInfo, 0x0A50);
KORVALIS_BT(missionBaseName, 0x0D70);
KORVALIS_BT(playerName, 0x0D84);
KORVALIS_BT(planetName, 0x1554);
KORVALIS_BT(allianceName, 0x28DC);
KORVALIS_BT(missionNameScratch, 0x2A08);
KORVALIS_BT(frameStyle, 0x2A1C);
KORVALIS_BT(ruler, 0x2A20);
KORVALIS_BT(aggressiveness, 0x2BB0);
KORVALIS_BT(alliance, 0x2BB4);
KORVALIS_BT(allianceCount, 0x2D44);
KORVALIS_BT(allianceMembers, 0x2D48);
KORVALIS_BT(alliancePlanets, 0x2D70);
KORVALIS_BT(control, 0x2D98);
KORVALIS_BT(humanCount, 0x2F28);
KORVALIS_BT(cpuCount, 0x2F2C);
KORVALIS_BT(difficulty, 0x2F30);
KORVALIS_BT(eventChance, 0x2F34);
KORVALIS_BT(gameType, 0x2F38);
KORVALIS_BT(buildingLevel, 0x2F3C);
KORVALIS_BT(currentPlayer, 0x438C);
KORVALIS_BT(year, 0x4390);
KORVALIS_BT(attackLockYear, 0x4394);
KORVALIS_BT(reservedB2, 0x4398);
KORVALIS_BT(missionNumber, 0x439C);
KORVALIS_BT(attacksThisTurn, 0x43A0);
KORVALIS_BT(attackOutcome, 0x43A4);
KORVALIS_BT(lastAttacker, 0x4534);
KORVALIS_BT(rankPlace, 0x46C4);
KORVALIS_BT(attackedThisTurn, 0x4854);
KORVALIS_BT(victories, 0x49E4);
KORVALIS_BT(defeats, 0x4B74);
KORVALIS_BT(spiesThisTurn, 0x4D04);
KORVALIS_BT(resumeState, 0x4D08);
KORVALIS_BT(simulateYears, 0x4D0C);
KORVALIS_BT(wasAttacked, 0x4D10);
KORVALIS_BT(planetCount, 0x4D14);
#undef KORVALIS_AT
#undef KORVALIS_BT

// Where a game resumed from a safety point goes on: from the start of the
// turn, when the year report was already shown (the event still to come),
// or in the orders menu of a turn already begun.
enum ResumePhase : int32_t { ResumeNone = 0, ResumeTurn = 1, ResumeOrders = 2 };

// Companions of the record that are rebuilt or belong to the running program;
// none of this is saved.
struct Session {
    int32_t colourScheme[10];  // slot 0 background 0..7, slots 1..9 foreground 0..15
    int32_t menuMode;          // MenuMode of the selection menu
    char menuText[30][20];     // [0] title, [1..] items
    char menuHelpText[30][70];
    char cheatLine[40][70];
    int32_t points[MaxParticipants];
    char unitName[UnitKindCount][20];
    char researchName[TopicCount][20];
    uint32_t yearlyYield[ResourceCount];
    uint32_t populationEstimate;
    int32_t researchTopicCount;
    int32_t missionResult;
    char savePath[4][80];
    int32_t helpTopic;  // HelpTopic of the page '?' opens in a selection menu
    // What the attack just won still waits for: its follow-up (Plündern,
    // Koloversuch, ausrott-Versuch, Verschohnen) on a planet, then, after a
    // colony was founded there, its settlers. Each holds the planet plus one,
    // 0 when nothing waits. Not saved: no save comes between a battle and its
    // follow-up.
    int32_t followUpPlanet;
    int32_t colonyToSettle;
    // Set by the order that ends a participant's turn; the turn's loop reads
    // it after each pass of the orders menu.
    int32_t turnEnded;
    // Where the first turn of a game resumed from a safety point goes on
    // (ResumePhase), and the running human turn's kept menu numbers, which
    // such a point keeps.
    int32_t resumePhase;
    int32_t keptResearch;
    int32_t keptSpy;
    // A computer's progress line as it stood at the end of its year, drawn
    // when anybody could see it (it is put off until then).
    struct ProgressLine {
        int32_t year;
        int32_t ruler;
        char playerName[sizeof GameState::playerName[0] + 1];
        char planetName[sizeof GameState::planetName[0] + 1];
    } progressLine;
};

// Participants taking part in the game (humanCount + cpuCount), clamped to the
// table size so a damaged record can never send a loop past row 99.
inline int participantCount(const GameState& g) {
    int n = g.humanCount + g.cpuCount;
    if (n < 0) return 0;
    return n > MaxParticipants ? MaxParticipants : n;
}

inline bool isParticipant(const GameState& g, int p) { return p >= 0 && p < participantCount(g); }
inline bool isHumanTurn(const GameState& g) {
    int p = g.currentPlayer;
    return p >= 0 && p < MaxParticipants && g.control[p] == Human;
}

// Puts settings, colour scheme and the per-participant tables to their defaults.
void resetDefaults(World& w);

// Copies a zero-terminated text into a fixed field, cutting it to fit.
void copyText(char* field, std::size_t fieldSize, const char* text);
template <std::size_t N>
void copyText(char (&field)[N], const char* text) {
    copyText(field, N, text);
}

}  // namespace korvalis
