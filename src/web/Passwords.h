// The members' passwords for the web door, kept in the club folder as
// Argon2id hashes (never the password itself), one member a line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvalis::web {

// A password is 1..200 bytes, none of them NUL.
constexpr std::size_t MaxPasswordBytes = 200;
bool isPasswordText(std::string_view password);

// Sets `member`'s password (the member must be one of the club's). False
// with `error` saying why, the old password standing.
bool setPassword(const std::string& clubDir, const std::string& member, std::string_view password, std::string& error);

// True when `password` is `member`'s. A member without a password, or a
// damaged password file, logs in with none.
bool checkPassword(const std::string& clubDir, const std::string& member, std::string_view password);

}  // namespace korvalis::web
