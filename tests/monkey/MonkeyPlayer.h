// The monkey's player for one run of the game: it reads each screen and
// types what a player with a purpose would type there (a free game to win, an
// alliance to found, a mission to finish), now and then what no sensible
// player would (answers out of range, stray keys, names far too long).
#pragma once

#include <memory>

#include "monkey/MonkeyCase.h"
#include "monkey/MonkeyScreen.h"

namespace korvalis::monkey {

class Player {
public:
    // `firstRun`: the case's first run, in a directory without saves;
    // `loadFirst`: the run begins by loading the saved games it finds.
    Player(Dice& dice, bool firstRun, bool loadFirst);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // The keys to type on this screen; false when the run is to end here, as
    // a script that runs out of keys ends it.
    bool answer(const Screen& screen, Keys& keys);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvalis::monkey
