// The club screen: the games of one login in a club folder (state/Club.h),
// a new game with its human seats bound to logins, and the turns of that
// login played one at a time.
//
// A turn is played in the ordinary game cycle; "Spiel speichern" and "Spiel
// laden" use the game's own folder, generator and all. Nothing is written until the turn passes: when the next human
// seat belongs to another login, or the game is won, the record is saved
// into the folder in one step and the lock given back. A turn broken off
// ("Ende", a dropped connection, a killed process) leaves the folder as it
// was. Club games keep no safety points: the folder's save pair at the start
// of the turn is the point to go back to. The member whose turn it is then
// is told by the club's notify command (state/ClubNotify.h), once the game
// is free for them; every turn opens with the player's news.
#pragma once

#include <string>

#include "state/World.h"

namespace korvalis {

struct ClubPlayer {
    std::string login;  // the member playing: --seat, or the account running the program
    // Whether a name is a player of the club: club::isPlayer unless a test
    // puts another in.
    bool (*isPlayer)(const std::string& dir, const std::string& name) = nullptr;
};

// The club screen of `clubDir` (an absolute path) until the player leaves it.
void clubScreen(World& w, const std::string& clubDir, const ClubPlayer& player);

enum class ClubPlay { TurnPassed, GameOver, BrokenOff, NotYourTurn, Busy, Damaged };

// Plays the player's turn(s) of game `name`; `said` is the line that tells
// how it went ("<login> ist am Zug", who plays it, ...).
ClubPlay playClubGame(World& w, const std::string& clubDir, const std::string& name, const ClubPlayer& player,
                      std::string& said);

// What mainMenu does before its menu: hooks, generator, defaults.
void prepareClubWorld(World& w);

}  // namespace korvalis
