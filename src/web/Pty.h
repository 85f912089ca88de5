// A game on a pseudo-terminal of its own, as an SSH login would give it: the
// web door runs one per open game page.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace korvalis::web {

constexpr int TerminalColumns = 80;
constexpr int TerminalRows = 25;

struct TerminalChild {
    pid_t pid = -1;   // the child, leader of its own session and process group
    int master = -1;  // the terminal's master side: non-blocking, closed on exec
};

// Starts argv[0] (a path) with `argv` and exactly the environment `env`
// ("NAME=value" each) on a new pseudo-terminal of 80 x 25, in a session of
// its own, with every other descriptor of this process closed and the
// signals as a fresh program has them. False with `error` when there is no
// terminal to be had or no child.
bool startOnTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& env, TerminalChild& child,
                     std::string& error);

}  // namespace korvalis::web
