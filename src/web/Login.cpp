/*
 * Web logins, sessions and request checks: LoginGuard counts failed logins per name and per
 * address within a time window and refuses further tries past their limits. Sessions hands out
 * random 64-digit hex tokens that map to a member until their end time, up to a fixed capacity,
 * and drops ended ones on open and count. sessionCookie and tokenOfCookie carry a token in and out
 * of the cookie header, and sameOrigin compares an Origin header with the Host. A caller asks
 * mayTry before checking a password and reports failed after a wrong one.
 */
#include "Login.h"

#include <sodium.h>

#include <algorithm>
#include <array>

#include "Sodium.h"

namespace korvalis::web {

namespace {

// Both sessionCookie and tokenOfCookie use this name, so changing it drops every cookie already
// sent.
constexpr std::string_view CookieName = "korvalis_session";
constexpr std::size_t TokenBytes = 32;
constexpr std::size_t TokenDigits = 2 * TokenBytes;

// Only lowercase digits, matching the output of sodium_bin2hex; checking the length first lets
// later compares read exactly TokenDigits bytes.
bool isTokenText(std::string_view text) {
    return text.size() == TokenDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// ASCII only and independent of the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

bool isHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isAddress6Char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

// "host", "host:port", "[v6]" or "[v6]:port" with the port 1..65535; the
// host in lower case and the port, the scheme's own when none is written.
bool parseAuthority(std::string_view text, int defaultPort, std::string& host, int& port) {
    std::string_view portText;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        // close < 2 turns away "[]" and a bracket that never closes; the kept host includes its
        // brackets.
        if (close == std::string_view::npos || close < 2) return false;
        const std::string_view inside = text.substr(1, close - 1);
        if (!std::all_of(inside.begin(), inside.end(), isAddress6Char)) return false;
        host = lowered(text.substr(0, close + 1));
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            portText = rest.substr(1);
            if (portText.empty()) return false;
        }
    } else {
        const std::size_t colon = text.find(':');
        const std::string_view name = text.substr(0, colon);
        // Only the name before the first colon is checked, so an unbracketed v6 address such as
        // "::1" fails on its empty name.
        if (name.empty() || !std::all_of(name.begin(), name.end(), isHostChar)) return false;
        host = lowered(name);
        if (colon != std::string_view::npos) {
            portText = text.substr(colon + 1);
            if (portText.empty()) return false;
        }
    }
    if (portText.empty()) {
        port = defaultPort;
        return true;
    }
    // At most five digits keeps value below 100000 with no overflow, and the range check then
    // refuses 0 and 65536..99999.
    if (portText.size() > 5) return false;
    int value = 0;
    for (const char c : portText) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = value;
    return true;
}

}  // namespace

// ---- LoginGuard ----------------------------------------------------------------

void LoginGuard::forgetOld(Failures& table, int64_t nowMs) {
    // An entry goes once its latest failure is a full window old, since every earlier time is
    // older still.
    for (auto it = table.begin(); it != table.end();) {
        if (it->second.empty() || it->second.back() <= nowMs - FailureWindowMs)
            it = table.erase(it);
        else
            ++it;
    }
}

bool LoginGuard::mayTryIn(Failures& table, std::string_view key, int limit, int64_t nowMs) {
    const auto it = table.find(std::string(key));
    if (it == table.end()) {
        // An unknown key may try while the table has room; when it is full of recent entries, a
        // new key is refused until old ones age out.
        if (table.size() < MaxTracked) return true;
        forgetOld(table, nowMs);
        return table.size() < MaxTracked;
    }
    std::vector<int64_t>& times = it->second;
    // Times are appended in order, so the old ones form a prefix: with a limit of 5 and five
    // failures inside the window, the answer is false.
    times.erase(times.begin(),
                std::find_if(times.begin(), times.end(), [&](int64_t t) { return t > nowMs - FailureWindowMs; }));
    if (times.empty()) {
        table.erase(it);
        return true;
    }
    return static_cast<int>(times.size()) < limit;
}

void LoginGuard::countIn(Failures& table, std::string_view key, int limit, int64_t nowMs) {
    // The limit is what is counted: a failure past it (the caller did not
    // ask first) neither counts nor stretches the minute.
    if (!mayTryIn(table, key, limit, nowMs)) return;
    // operator[] creates the entry on a key's first failure.
    table[std::string(key)].push_back(nowMs);
}

bool LoginGuard::mayTry(std::string_view name, std::string_view address, int64_t nowMs) {
    // Both are asked, so a refused address does not spare the name's
    // entry its aging, nor the other way round.
    const bool nameMay = mayTryIn(byName_, name, FailuresPerName, nowMs);
    // The name is asked before the address; both must allow the try.
    const bool addressMay = mayTryIn(byAddress_, address, FailuresPerAddress, nowMs);
    return nameMay && addressMay;
}

void LoginGuard::failed(std::string_view name, std::string_view address, int64_t nowMs) {
    countIn(byName_, name, FailuresPerName, nowMs);
    countIn(byAddress_, address, FailuresPerAddress, nowMs);
}

// ---- Sessions ------------------------------------------------------------------

Sessions::Sessions(int capacity) : capacity_(capacity > 0 ? static_cast<std::size_t>(capacity) : 0) { initSodium(); }

void Sessions::forgetEnded(int64_t nowMs) {
    std::erase_if(sessions_, [&](const Session& s) { return s.endsMs <= nowMs; });
}

std::optional<std::string> Sessions::open(const std::string& member, int64_t nowMs) {
    forgetEnded(nowMs);
    // Ended sessions are dropped first so they free their places; with a capacity of 0, open
    // always fails.
    if (sessions_.size() >= capacity_) return std::nullopt;
    std::array<unsigned char, TokenBytes> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    std::array<char, TokenDigits + 1> hex{};
    // hex holds 64 digits and the terminating zero; the local buffers are wiped once the token has
    // been copied into s.
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    sodium_memzero(bytes.data(), bytes.size());
    Session s{std::string(hex.data(), TokenDigits), member, nowMs + SessionLifetimeMs};
    sodium_memzero(hex.data(), hex.size());
    sessions_.push_back(s);
    return s.token;
}

std::optional<std::string> Sessions::member(std::string_view token, int64_t nowMs) {
    if (!isTokenText(token)) return std::nullopt;
    const Session* found = nullptr;
    // Every token is compared, whatever matched before.
    for (const Session& s : sessions_) {
        // sodium_memcmp takes the same time wherever the bytes differ, and the loop never stops
        // early; if two live sessions shared a token, the last one would win.
        const bool same = sodium_memcmp(s.token.data(), token.data(), TokenDigits) == 0;
        // An ended session is skipped here but stays in the list until forgetEnded runs.
        if (same && s.endsMs > nowMs) found = &s;
    }
    if (!found) return std::nullopt;
    return found->member;
}

void Sessions::close(std::string_view token) {
    if (!isTokenText(token)) return;
    // Removes the token whether or not it has ended.
    std::erase_if(sessions_,
                  [&](const Session& s) { return sodium_memcmp(s.token.data(), token.data(), TokenDigits) == 0; });
}

int Sessions::count(int64_t nowMs) {
    forgetEnded(nowMs);
    return static_cast<int>(sessions_.size());
}

// ---- the cookie and the origin ------------------------------------------------

std::string sessionCookie(const std::string& token, bool https) {
    // Max-Age is in seconds, hence the division of the millisecond lifetime.
    std::string cookie = std::string(CookieName) + "=" + token +
                         "; Path=/; Max-Age=" + std::to_string(SessionLifetimeMs / 1000) +
                         "; HttpOnly; SameSite=Strict";
    if (https) cookie += "; Secure";
    return cookie;
}

std::string tokenOfCookie(std::string_view cookieHeader) {
    // "name=value; name=value": our cookie once, its value a token's 64
    // hex digits. Anything else under our name, or our name twice, and the
    // request has no session.
    std::string token;
    bool seen = false;
    std::size_t at = 0;
    // The <= lets an empty last item after a trailing ';' be read; at = end + 1 then passes the
    // size and ends the loop.
    while (at <= cookieHeader.size()) {
        std::size_t end = cookieHeader.find(';', at);
        if (end == std::string_view::npos) end = cookieHeader.size();
        std::string_view item = cookieHeader.substr(at, end - at);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        const std::size_t eq = item.find('=');
        const std::string_view name = item.substr(0, eq);
        // Example: "a=1; korvalis_session=" followed by 64 lowercase hex digits gives those
        // digits; a bare "korvalis_session" without '=' has an empty value and gives "".
        if (name == CookieName) {
            if (seen) return "";
            seen = true;
            const std::string_view value = eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1);
            if (!isTokenText(value)) return "";
            token = std::string(value);
        }
        at = end + 1;
    }
    return token;
}

bool sameOrigin(std::string_view origin, std::string_view host, bool https) {
    // An Origin is "scheme://host[:port]" and nothing more.
    const std::string_view scheme = https ? "https://" : "http://";
    // The scheme is compared in any case; a path or trailing '/' after the authority fails in
    // parseAuthority.
    if (origin.size() <= scheme.size() || lowered(origin.substr(0, scheme.size())) != scheme) return false;
    const int defaultPort = https ? 443 : 80;
    std::string originHost, hostHost;
    int originPort = 0, hostPort = 0;
    return parseAuthority(origin.substr(scheme.size()), defaultPort, originHost, originPort) &&
           parseAuthority(host, defaultPort, hostHost, hostPort) && originHost == hostHost && originPort == hostPort;
}

}  // namespace korvalis::web
