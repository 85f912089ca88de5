// "Your turn": when a club game passes to a member, the club may tell them
// so by a command of its own, DIR/notify (a script that sends a mail, say).
//
// The command is run only when it is a regular file of the club's account,
// opened from the club folder without following a link, that no group and
// no other account may write, with the owner's execute bit; it is run from
// that very open file, so nothing can be put in its place meanwhile. Its
// arguments are the member's name, the game's name and the year, each
// checked by the club's rules for them (isLogin, isGameName, digits), and
// nothing else from the game reaches it: no shell, a small environment of
// its own (PATH, HOME, USER, LOGNAME, LANG), the club folder as its working
// folder with the club's umask 077, standard input, output and error on
// /dev/null.
//
// It runs apart from the game: the player never waits for it, and no
// process of it is left for the game to collect. After NotifySeconds it is
// killed with its whole process group. Whatever goes wrong (a refused file
// or argument, a start that fails, a non-zero exit, a signal, the timeout)
// is one line in DIR/notify.log, never a word to the player.
#pragma once

#include <cstdint>
#include <string>

namespace korvalis::club {

constexpr int NotifySeconds = 10;

enum class NotifyStart {
    NoCommand,  // there is no DIR/notify: nothing to do
    Started,    // the command runs, apart from the game
    Refused,    // not run; DIR/notify.log says why
};

// Tells member `login` that it is their turn in game `game`, year `year`.
NotifyStart notifyTurn(const std::string& clubDir, const std::string& login, const std::string& game, int32_t year);

}  // namespace korvalis::club
