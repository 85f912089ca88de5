// The small pieces of a request the web door reads itself, after Boost.Beast
// has parsed the HTTP: the login form's two fields, the address a request
// comes from, and the names of xterm.js's files that may be served.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvalis::web {

// Decodes the login form (application/x-www-form-urlencoded): exactly the
// fields `name` and `password`, each once, in any order, '+' a space and %XX
// a byte. False for anything else: another field, a field twice or missing,
// a '%' without two hex digits, a NUL byte.
bool decodeLoginForm(std::string_view body, std::string& name, std::string& password);

// True when a Content-Type header names the form encoding (parameters such
// as charset allowed, the type's case ignored).
bool isFormContentType(std::string_view contentType);

// The address a request comes from: the peer's, or behind the club's own
// proxy the last entry of X-Forwarded-For (the one the proxy itself added),
// when that is an IP address. Given in the usual text form.
std::string clientAddress(std::string_view peer, std::string_view forwardedFor, bool behindProxy);

// Reads --listen's ADDR:PORT: an IPv4 address, or an IPv6 one in brackets
// ("[::1]:8080"), and a port 0..65535 (0: any free one). False for anything
// else.
bool parseListen(std::string_view text, std::string& address, uint16_t& port);

// True when `path` (after /xterm/) may name a file of xterm.js: one to four
// parts joined by '/', each 1..64 characters of [A-Za-z0-9_.-] not starting
// with '.', the last ending in .js, .css or .map. Nothing that climbs out.
bool isXtermFileName(std::string_view path);

// The Content-Type of a served file, by the end of its name.
std::string_view contentTypeOf(std::string_view name);

// Text made safe for HTML: & < > " ' written as entities.
std::string escapeHtml(std::string_view text);

}  // namespace korvalis::web
