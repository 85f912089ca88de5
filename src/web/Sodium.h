// libsodium, made ready before the web door draws a token or hashes a
// password.
#pragma once

namespace korvalis::web {

// Calls sodium_init once for the whole program; throws std::runtime_error
// when libsodium cannot start (no source of randomness).
void initSodium();

}  // namespace korvalis::web
