// Playing a recorded game again and describing it as a trace: one line per
// screen that waited for a key and one per game year, so two runs of the same
// script can be compared line by line and the first difference named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "state/GameState.h"

namespace korvalis::replay {

constexpr uint64_t FnvOffset = 14695981039346656037ull;
constexpr uint64_t FnvPrime = 1099511628211ull;

// FNV-1a, 64 bits, over `size` bytes, continuing from `hash`.
uint64_t fnv1a64(const void* data, std::size_t size, uint64_t hash = FnvOffset);

// The checksum of a whole record: its bytes as they are saved.
uint64_t recordChecksum(const GameState& g);

std::string hex64(uint64_t v);

// Trace lines:
//   "s TTTTTTTT LLLLLLLL"  a screen that waited for a key: a hash of its
//                          characters, and one of its colours and cursor
//   "y YEAR RRRRRRRRRRRRRRRR"  the record's checksum when the year YEAR is
//                          over, before the next one begins (for a new game
//                          first the year before the first)

struct Options {
    // The frozen trace to compare with while playing; the run notes its first
    // difference and keeps that screen.
    const std::vector<std::string>* expected = nullptr;
    // Screens (numbered from 1, as korvalis-headless --screens numbers them)
    // whose text is kept for closer checks.
    std::vector<std::size_t> keep;
};

enum class Ending { Finished, KeysRanOut, Error };

constexpr std::size_t None = static_cast<std::size_t>(-1);

struct Result {
    Ending ending = Ending::Error;
    std::string error;
    std::size_t keysRead = 0;
    std::size_t keysLeft = 0;
    std::size_t screens = 0;  // screens that waited for a key
    // The record after the last turn that was played (none: no turn).
    std::unique_ptr<GameState> lastRecord;
    uint64_t record = 0;  // recordChecksum(*lastRecord), 0 without a turn
    std::vector<std::string> trace;
    // The first trace line that is not the expected one (None: all are; a
    // trace that stops early or runs on differs where the shorter one ends).
    std::size_t firstDifference = None;
    // The first screen that is not the expected screen of the same number,
    // as it was shown, and the screen before it (None: all are as expected).
    std::size_t differingScreen = None;
    std::string differingScreenText;
    std::string screenBeforeText;
    bool onlyLooksDiffer = false;             // its characters are as frozen: colours or cursor differ
    std::map<std::size_t, std::string> kept;  // screen number -> its text (UTF-8)
};

// Plays `script` (the korvalis-headless notation) from program start, as
// korvalis-headless does with KORVALIS_SEED=seed, and returns what happened.
// The run has a world of its own.
Result play(const std::string& script, uint32_t seed, const Options& options = {});

// A report of where a run left the expected trace: the line, and for a
// screen the screen as it was shown and the one before it.
std::string describeDifference(const Result& r, const std::vector<std::string>& expected);

// Reads a whole file; throws std::runtime_error when it cannot.
std::string readFile(const std::string& path);

// The trace lines of a frozen trace file: every line that is not empty and
// does not start with '#'.
std::vector<std::string> traceLines(const std::string& text);

}  // namespace korvalis::replay
