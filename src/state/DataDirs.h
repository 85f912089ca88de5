// Where the interactive game keeps its files: the data directory of the
// XDG base directories for saves and safety points, the config directory for
// the kept colours.
#pragma once

#include <cstdint>
#include <string>

namespace korvalis {

// "<xdgValue>/korvalis" when xdgValue is an absolute path, else
// "<home>/<homeFallback>/korvalis" when home is one; "" when neither is
// (an unset, empty or relative value counts for nothing).
std::string xdgDirectory(const char* xdgValue, const char* home, const char* homeFallback);

// Creates the directory and its missing parents (mode 0700). True when it is
// a directory afterwards.
bool makeDirectories(const std::string& path);

// The colour scheme kept between runs: ten numbers, the background 0..7 and
// nine foreground colours 0..15. Reading refuses (false, `scheme` unchanged)
// a file that is not exactly that; writing replaces the file whole.
bool readColourFile(const std::string& path, int32_t scheme[10]);
bool writeColourFile(const std::string& path, const int32_t scheme[10]);

}  // namespace korvalis
