#include "Sodium.h"

#include <sodium.h>

#include <stdexcept>

namespace korvalis::web {

void initSodium() {
    // sodium_init is safe to call from several threads and again later;
    // the static only spares the call.
    static const int started = sodium_init();
    if (started < 0) throw std::runtime_error("libsodium cannot start");
}

}  // namespace korvalis::web
