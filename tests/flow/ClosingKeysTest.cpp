// The key that closes a message, a notice, a report page or a save
// confirmation is taken whole, whatever key it is: the prompt or the menu
// after it goes on exactly as after an ordinary key.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/Console.h"
#include "flow/GameCycle.h"
#include "flow/Settings.h"
#include "platform/HeadlessBackend.h"
#include "state/GameState.h"
#include "support/Headless.h"
#include "support/SaveFiles.h"
#include "turn/PlayerTurn.h"
#include "turn/YearEnd.h"

namespace korvalis {
namespace {

struct ClosingKey {
    std::string name;
    Key key;
};

// Every key the key notation names (the extended ones found by asking it
// about each scan code, so a key named later is met too), and extended keys
// it has no name for, as a backend may hand them over: F4, and the scan
// code 0 that would start another extended key.
std::vector<ClosingKey> closingKeys() {
    std::vector<ClosingKey> out;
    for (bool extended : {false, true})
        for (int code = 0; code <= 255; ++code) {
            const Key k{code, extended};
            const std::string name = keyScriptText(k);
            if (!name.empty() && name[0] == '<') out.push_back({name, k});
        }
    out.push_back({"F4, an extended key without a name", {62, true}});
    out.push_back({"scan code 0", {0, true}});
    return out;
}

// The orders menu's key script from item 1 to item k, and the choice.
std::string chooseOrder(int k) {
    std::string script;
    for (int c = 0; c < (k - 1) / 6; ++c) script += "<Right>";
    for (int d = 0; d < (k - 1) % 6; ++d) script += "<Down>";
    return script + "<Enter>";
}

constexpr int SaveItem = 6, EndYearItem = 3;
// The orders menu's last screen in a turn that ends the year: "Jahr beenden"
// on its status row, the screen's last.
constexpr const char* OnEndYear = "Jahr beenden\ncursor";

// Anna on Erde and one computer, in 2200, as a turn of a new game finds them.
void seatAnna(World& w) {
    w.game.humanCount = 1;
    w.game.cpuCount = 1;
    for (int p = 0; p < 2; ++p) {
        w.game.control[p] = p == 0 ? Human : Computer;
        w.game.buildingLevel[p][MainHouse] = 1;
        w.game.planetCount[p] = 1;
        w.game.resources[p][Population] = 1000;
        for (int r = Stone; r <= Metal; ++r) w.game.resources[p][r] = 500;
    }
    w.game.currentPlayer = 0;
    w.game.year = 2200;
    copyText(w.game.playerName[0], "Anna");
    copyText(w.game.planetName[0], "Erde");
}

void playOneTurn(World& w) {
    int endFlag = 0;
    playTurn(w, endFlag);
}

void reportThenTurn(World& w) {
    runYearEnd(w);
    playOneTurn(w);
}

// One wait for any key in the game: the keys that lead to it, the keys the
// player goes on with after the key that closes it, and what the screen
// shows at the wait, at the first key awaited after it and at the last.
struct Wait {
    const char* name;
    void (*prepare)(World& w);
    void (*play)(World& w);
    std::string before;
    std::string after;
    const char* waitShows;
    const char* nextShows;
    const char* lastShows;
};

const Wait waits[] = {
    {"the message of a name too long, then the name prompt",
     [](World& w) {
         w.game.humanCount = 1;
         w.game.cpuCount = 1;
         setupParticipants(w);
     },
     runGame, "Abcdefghijklmnopqrst<Enter>Erde<Enter>", "Anna<Enter>Nebelheim<Enter>",
     "> Name oder Planetname zu Lange!(max 20 Zeichen) <",
     // Nothing typed yet: the row ends with the prompt.
     "Spieler-Name  (0):\n", "Jahresbericht von Spieler Anna ( Nebelheim )"},
    {"the message of an attack before the lock year, then the orders menu",
     [](World& w) {
         seatAnna(w);
         w.game.year = 2219;
     },
     playOneTurn, chooseOrder(2), chooseOrder(EndYearItem), "> Es ist noch zu früh für Kriege!(ab 2220). <",
     "- Hauptmenü", OnEndYear},
    {"the save confirmation, then the orders menu and F5 for the colours", seatAnna, playOneTurn, chooseOrder(SaveItem),
     "<F5>", "erfolgreich gespeichert!", "- Hauptmenü", "- Farben-Einstellung"},
    {"a year report page, then the orders menu", seatAnna, reportThenTurn, "", chooseOrder(EndYearItem), "- weiter -",
     "- Hauptmenü", OnEndYear},
    {"the notice of an attack lost, then the orders menu",
     [](World& w) {
         seatAnna(w);
         w.game.attackOutcome[0] = AttackedLost;
         w.game.lastAttacker[0] = 1;
         copyText(w.game.playerName[1], "Bodo");
     },
     reportThenTurn, "x", chooseOrder(EndYearItem), "Du wurdest angegriffen von Bodo und hast verloren!", "- Hauptmenü",
     OnEndYear},
};

// What a run showed from the wait on, and where it left the game.
struct Played {
    std::vector<std::string> screens;  // the wait first, each with its cursor
    bool keysRanOut = false;
    std::size_t keysLeft = 0;
    std::vector<unsigned char> record;
};

Played play(const Wait& wait, const Key& closing) {
    test::ScratchDir dir("closing-keys");
    const auto world = std::make_unique<World>();
    World& w = *world;
    Console console;
    w.console = &console;
    HeadlessBackend keys;
    test::newProgramState(w, 1);
    setPauseUnitMs(w, 0);
    setBackend(w, &keys);
    clearScreen(w);
    dir.holdSaveSlots(w);
    wait.prepare(w);

    keys.addKeys(wait.before);
    const std::size_t atWait = keys.keysLeft();
    keys.addKey(closing);
    keys.addKeys(wait.after);

    Played r;
    keys.onKeyAwaited([&](const ScreenModel& m, std::size_t read) {
        if (read < atWait) return;
        r.screens.push_back(screenAsUtf8(w) + "cursor " + std::to_string(m.cursorX) + " " + std::to_string(m.cursorY) +
                            "\n");
    });
    try {
        wait.play(w);
    } catch (const ScriptExhausted&) {
        r.keysRanOut = true;
    }
    setBackend(w, nullptr);
    r.keysLeft = keys.keysLeft();
    const auto* bytes = reinterpret_cast<const unsigned char*>(&w.game);
    r.record.assign(bytes, bytes + sizeof w.game);
    return r;
}

TEST(ClosingKeys, EveryKeyClosesAWaitWholeAndTheGameGoesOnAsAfterAnOrdinaryKey) {
    const std::vector<ClosingKey> keys = closingKeys();
    // Enter, Esc, Backspace and '<', and the ten extended keys of the game,
    // besides the two without a name.
    ASSERT_GE(keys.size(), 16u);
    for (const Wait& wait : waits) {
        SCOPED_TRACE(wait.name);
        const Played ordinary = play(wait, {'x', false});
        // The ordinary key met the wait, and the game went on to what follows
        // it, every key of the script read.
        EXPECT_EQ(ordinary.keysLeft, 0u);
        ASSERT_GE(ordinary.screens.size(), 2u);
        ASSERT_NE(ordinary.screens[0].find(wait.waitShows), std::string::npos) << ordinary.screens[0];
        ASSERT_NE(ordinary.screens[1].find(wait.nextShows), std::string::npos) << ordinary.screens[1];
        ASSERT_NE(ordinary.screens.back().find(wait.lastShows), std::string::npos) << ordinary.screens.back();
        for (const ClosingKey& k : keys) {
            SCOPED_TRACE(k.name);
            const Played run = play(wait, k.key);
            EXPECT_EQ(run.screens.size(), ordinary.screens.size());
            // The first screen that differs tells the story; the rest follow from it.
            for (std::size_t i = 0; i < run.screens.size() && i < ordinary.screens.size(); ++i)
                if (run.screens[i] != ordinary.screens[i]) {
                    ADD_FAILURE() << "screen " << i << " from the wait on is\n"
                                  << run.screens[i] << "instead of\n"
                                  << ordinary.screens[i];
                    break;
                }
            EXPECT_EQ(run.keysRanOut, ordinary.keysRanOut);
            EXPECT_EQ(run.keysLeft, ordinary.keysLeft);
            EXPECT_TRUE(run.record == ordinary.record);
        }
    }
}

}  // namespace
}  // namespace korvalis
