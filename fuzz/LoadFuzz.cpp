// Arbitrary bytes as a pair of save files. The loader must either refuse them
// and leave the record alone, or accept exactly the bytes it was given; and a
// record it accepts must carry a turn without reaching outside a table.
//
// The input is file 1 followed by file 2. An input of a pair's exact length is
// split where the game's own pair would be; a longer one gives file 2 its
// exact size and file 1 the rest, a shorter one fills file 1 first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/Console.h"
#include "flow/GameCycle.h"
#include "flow/MainMenu.h"
#include "platform/HeadlessBackend.h"
#include "state/CostTable.h"
#include "state/GameState.h"
#include "state/Random.h"
#include "state/SaveGame.h"
#include "turn/PlayerTurn.h"
#include "turn/YearEnd.h"

using namespace korvalis;

namespace {

constexpr std::size_t PairSize = BlockBSize + BlockASize;

HeadlessBackend* screen = nullptr;

// The pattern a refused load must leave in place.
GameState& untouched() {
    static GameState marker = [] {
        GameState g;
        std::memset(&g, 0xA5, sizeof g);
        return g;
    }();
    return marker;
}

void playFrom(World& w, const GameState& loaded) {
    // The colours and cheat lines of a running program, and the loaded record.
    w.session = Session{};
    resetDefaults(w);
    std::memcpy(&w.game, &loaded, sizeof w.game);
    seedRandom(w.random, 1);
    const int cur = w.game.currentPlayer;
    recomputeCostTable(w);
    computeYearlyYield(w);
    drawStatusScreen(w, cur);
    (void)buildOrdersMenu(w, cur);
    (void)victoryOf(w.game);
    // The participant's year end and turn as a computer plays them: every
    // choice from the generator, no key needed.
    w.game.control[cur] = Computer;
    try {
        runYearEnd(w);
        int endFlag = 0;
        playTurn(w, endFlag);
    } catch (const ScriptExhausted&) {
        // A screen waited for a key: an announcement, not a fault.
    }
}

}  // namespace

// The fuzzer's one world, made once and played in again for every input.
World& theWorld() {
    static World* world = [] {
        auto* w = new World();
        w->console = new Console();
        return w;
    }();
    return *world;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    World& w = theWorld();
    screen = new HeadlessBackend();
    setBackend(w, screen);
    setPauseUnitMs(w, 0);
    installGameHooks(w);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    World& w = theWorld();
    const std::size_t size1 = size > PairSize ? size - BlockASize : (size < BlockBSize ? size : BlockBSize);
    const uint8_t* file2 = data + size1;
    const std::size_t size2 = size - size1;

    static GameState loaded;
    std::memcpy(&loaded, &untouched(), sizeof loaded);
    if (!decodeRecord(data, size1, file2, size2, loaded)) {
        if (std::memcmp(&loaded, &untouched(), sizeof loaded) != 0) std::abort();  // a refused load wrote
        return 0;
    }
    if (size != PairSize || std::memcmp(blockB(loaded), data, BlockBSize) != 0 ||
        std::memcmp(blockA(loaded), data + BlockBSize, BlockASize) != 0)
        std::abort();  // accepted something other than the pair it was given
    playFrom(w, loaded);
    return 0;
}
