// What every program of the game shares on its command line: the exit
// statuses and the version it names.
#pragma once

#ifndef KORVALIS_VERSION
#define KORVALIS_VERSION "unknown"
#endif

namespace korvalis {

constexpr int ExitDone = 0;   // the program did what it was asked
constexpr int ExitError = 1;  // it could not
constexpr int ExitUsage = 2;  // bad usage: one line on standard error

}  // namespace korvalis
