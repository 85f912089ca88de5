// One game world: the record, the session state that goes with it, the
// random generator, the derived caches, and the terminal it is played on.
// Everything of a game lives here and is passed by reference; two worlds in
// one process never see each other.
#pragma once

#include "state/CostCaches.h"
#include "state/GameLog.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis {

struct Console;  // the screen and keys a world is played with (src/console)
class Catalog;   // the texts in the player's language (state/Catalog.h)
struct World;

// Moments of a running game that the interactive program keeps safety points
// at, and the end of a game by victory.
// HumanTurnComes: a human's turn is next, before its year report shows;
// HumanTurnStarts: the report is done and the orders follow;
// HumanTurnEnds: the human's orders are over.
enum class GameMoment { HumanTurnComes, HumanTurnStarts, BeforeLoad, Quitting, GameWon, HumanTurnEnds };

// The few calls that go from a lower layer back up into the game, installed
// at start-up by the programs: the keys every menu answers, the alliance
// names a computer picks, and an observer of the year cycle.
struct WorldHooks {
    void (*showCheatPages)(World&) = nullptr;        // F1 F2 F3
    void (*allianceKey)(World&, int key) = nullptr;  // '1' or '2' in an alliance game
    void (*pickAllianceName)(World&) = nullptr;      // a computer founds an alliance
    bool (*beforeYear)(World&) = nullptr;            // true ends the cycle
    void (*afterTurn)(World&) = nullptr;
    // Line i (0 or 1) of the running mission's goal as its story tells it,
    // nullptr past the last or outside a mission: the help pages show it.
    const char* (*missionGoalLine)(World&, int i) = nullptr;
    // The interactive program's safety net and player preferences; nothing
    // here may draw from the generator or change the record.
    void (*gameMoment)(World&, GameMoment) = nullptr;
    void (*defaultsSet)(World&) = nullptr;    // after resetDefaults
    void (*coloursChosen)(World&) = nullptr;  // after the F5 colour page
    bool (*atStart)(World&) = nullptr;        // before the title banner; true: a game was played instead
    // A store of the running game other than the files of session.savePath
    // (a club game's folder): "Spiel speichern" and "Spiel laden" go there,
    // the world's log along. readSlot fills `out` (and `random` and `log`,
    // when given) only with a whole game.
    bool (*saveSlot)(World&, int slot) = nullptr;
    bool (*readSlot)(World&, int slot, GameState& out, Random* random, GameLog* log) = nullptr;
};

struct World {
    GameState game{};
    Session session{};
    Random random;
    CostCaches costs;
    Console* console = nullptr;
    WorldHooks hooks;
    // The seed the program gives this world at start-up; without one the
    // world seeds itself from KORVALIS_SEED, or the clock.
    bool seedGiven = false;
    uint32_t seed = 0;
    // What the program that plays this world keeps beside it, for its hooks.
    void* host = nullptr;
    // The news of every human and the chronicle of the game, saved beside
    // the record; and whether a human's turn opens with its news and the
    // orders screen counts them (--news, and always in the club). The news
    // is noted either way: the page behind `n` is there in every game.
    GameLog log;
    bool newsShown = false;
    // The texts in the player's language; none: the game's own German.
    // Owned by the program, shared by every world it plays.
    const Catalog* texts = nullptr;
};

}  // namespace korvalis
