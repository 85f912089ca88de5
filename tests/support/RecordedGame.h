// One recorded game (tests/replays/NAME.keys) in a world of its own, on the
// headless console, seeded by its script's seed line.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/Console.h"
#include "flow/MainMenu.h"
#include "platform/HeadlessBackend.h"
#include "replays/Replay.h"
#include "state/World.h"

namespace korvalis::test {

struct RecordedGame {
    std::unique_ptr<World> world = std::make_unique<World>();
    Console console;
    HeadlessBackend keys;

    // texts: the language it is played in (nullptr: German).
    explicit RecordedGame(const std::string& name, const Catalog* texts = nullptr)
        : keys(replay::readFile(std::string(KORVALIS_REPLAY_DIR) + "/" + name + ".keys")) {
        const std::string script = replay::readFile(std::string(KORVALIS_REPLAY_DIR) + "/" + name + ".keys");
        EXPECT_TRUE(scriptSeed(script, world->seed));
        world->seedGiven = true;
        world->console = &console;
        world->texts = texts;
        setBackend(*world, &keys);
        setPauseUnitMs(*world, 0);
    }
    // Plays it from the program's start until its keys run out.
    void play() {
        try {
            mainMenu(*world);
        } catch (const ScriptExhausted&) {
        }
    }
};

}  // namespace korvalis::test
