// Writing a whole buffer to a file descriptor, as every file of the game is
// written: the rest after a short write, again after a signal.
#pragma once

#include <cstddef>
#include <string_view>

namespace korvalis {

// False on an error or a full disk; what was written stays written.
bool writeAll(int fd, const void* data, std::size_t size);
inline bool writeAll(int fd, std::string_view text) { return writeAll(fd, text.data(), text.size()); }

}  // namespace korvalis
