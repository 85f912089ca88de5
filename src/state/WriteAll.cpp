/*
 * Writes a whole buffer to a descriptor, looping over short writes and retrying any write a signal
 * interrupted.
 */
#include "state/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace korvalis {

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Zero bytes written means no progress, so failing here avoids looping forever.
        if (written == 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace korvalis
