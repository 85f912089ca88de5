// The web door's rules of admission, apart from any socket: who may try a
// password now, the sessions a login opens, the cookie that carries one, and
// whether a request comes from the club's own page. Times are milliseconds
// of a monotonic clock, given by the caller, so that tests set them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvalis::web {

constexpr int FailuresPerName = 5;      // failed logins of one name in a minute
constexpr int FailuresPerAddress = 20;  // failed logins from one address in a minute
constexpr int64_t FailureWindowMs = 60'000;
constexpr int64_t SessionLifetimeMs = 12LL * 60 * 60 * 1000;
constexpr int DefaultMaxSessions = 64;

// Failed logins counted per name and per address over the last minute.
class LoginGuard {
public:
    // False: the name or the address has used up its failures of the last
    // minute, and the password is not even checked.
    bool mayTry(std::string_view name, std::string_view address, int64_t nowMs);
    void failed(std::string_view name, std::string_view address, int64_t nowMs);

    // The most names, and the most addresses, with failures of the last
    // minute the guard keeps. While a table is full of them, a name or
    // address not in it may not try: a flood of made-up names cannot buy
    // anybody more tries than the limits give.
    static constexpr std::size_t MaxTracked = 10'000;

private:
    // The times of the failures of the last minute, oldest first, for each
    // name or address; at most the limit's count of them.
    using Failures = std::unordered_map<std::string, std::vector<int64_t>>;
    static bool mayTryIn(Failures& table, std::string_view key, int limit, int64_t nowMs);
    static void countIn(Failures& table, std::string_view key, int limit, int64_t nowMs);
    static void forgetOld(Failures& table, int64_t nowMs);

    Failures byName_;
    Failures byAddress_;
};

// The open sessions: a random token of 256 bits (64 hex digits) for a member.
class Sessions {
public:
    explicit Sessions(int capacity = DefaultMaxSessions);
    // A new session for `member`; nullopt when `capacity` sessions are open.
    std::optional<std::string> open(const std::string& member, int64_t nowMs);
    // The member of a live session; nullopt for an unknown, ended or expired token.
    std::optional<std::string> member(std::string_view token, int64_t nowMs);
    void close(std::string_view token);
    int count(int64_t nowMs);

private:
    struct Session {
        std::string token;
        std::string member;
        int64_t endsMs = 0;
    };
    void forgetEnded(int64_t nowMs);

    std::size_t capacity_;
    // Few enough to be searched whole: every lookup compares every token in
    // the same time, so the time a lookup takes tells nothing of the tokens.
    std::vector<Session> sessions_;
};

// The Set-Cookie value of a session: HttpOnly, SameSite=Strict, Path=/, and
// Secure when the page was reached over https (the proxy says so).
std::string sessionCookie(const std::string& token, bool https);
// The token in a Cookie header, or "".
std::string tokenOfCookie(std::string_view cookieHeader);
// True when `origin` (the Origin header) is this very site: the scheme the
// proxy says and the Host header, nothing else.
bool sameOrigin(std::string_view origin, std::string_view host, bool https);

}  // namespace korvalis::web
