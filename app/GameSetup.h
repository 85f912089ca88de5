// A new game set up the way a player sets it up: the settings are typed into
// "Voreinstellungen" key for key, and the names at the game's own prompts.
// korvalis-bench and korvalis-club both start their games through this, so a
// game of the same seed and settings is the same game in either.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace korvalis {

struct World;

// The answers to "Voreinstellungen", each with the range it has there.
struct GameSettings {
    int humans = 1;
    int cpus = 5;
    bool computerOnly = false;  // no human: `cpus` computers play alone
    int years = 100;            // years the computers play for everybody first
    int difficulty = 5;
    int resources = 500;
    int events = 0;
    int type = 0;
    int aggr = 10;
    int lock = 2219;
    // "Name/Planet" of each human in turn; the others get Spieler<i>/Planet<i>.
    std::vector<std::string> names;
};

// A whole decimal number in lowest..highest, nothing else.
bool parseInt(const char* text, int lowest, int highest, int& out);

// An argument as an error message may quote it: control characters become
// '?', so the message stays one line.
std::string quoted(const std::string& text);

enum class SettingOption { NotOne, Taken, Bad };
// Reads one of the options --difficulty --resources --events --type --aggr
// --lock --names at argv[i] (taking its value, i moved past it). Bad sets
// `error` to the line that says what the option takes.
SettingOption parseSettingOption(int argc, char** argv, int& i, GameSettings& s, std::string& error);
// The --names given are each 'Name/Planet' with both parts at most 19
// characters; `error` says otherwise.
bool checkNames(const GameSettings& s, std::string& error);

// The keys that start a game with these settings from the title banner:
// the banner, "Neues spiel", every answer, "Start", then each human's name
// and planet.
std::vector<Key> settingsKeys(const GameSettings& s);

// Starts a game with these settings in `w` and plays it to the first
// human's orders menu, where the world's record is then left (every notice
// on the way gets Enter). `seedGiven` seeds the game as KORVALIS_SEED would.
// Needs at least one human. Throws std::runtime_error when the game does
// not get there.
void startAtFirstHuman(World& w, const GameSettings& s, bool seedGiven, uint32_t seed);

}  // namespace korvalis
