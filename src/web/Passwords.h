// The members' passwords for the web door, kept in the club folder as
// Argon2id hashes (never the password itself), one member a line.
#pragma once

#include <string>
#include <string_view>

namespace korvalis::web {

// Sets `member`'s password (the member must be one of the club's). False
// with `error` saying why, the old password standing.
bool setPassword(const std::string& clubDir, const std::string& member, std::string_view password, std::string& error);

// True when `password` is `member`'s. A member without a password, or a
// damaged password file, logs in with none.
bool checkPassword(const std::string& clubDir, const std::string& member, std::string_view password);

}  // namespace korvalis::web
