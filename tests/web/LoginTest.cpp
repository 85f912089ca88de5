/*
 * Tests the login helpers of the web front end. LoginGuard's per-name and per-address failure
 * limits work over a minute, and the Sessions table holds random tokens with a fixed lifetime and
 * a capacity. The cookie text comes from sessionCookie, tokenOfCookie reads a Cookie header back,
 * and sameOrigin matches an Origin value against the Host header. Every call is given its time as
 * a plain millisecond count, so limits and expiry are checked at exact edges such as Minute − 1
 * and Minute without a real clock. The guard cases are stories of Step values replayed in order
 * against one fresh LoginGuard.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "web/Login.h"

namespace korvalis::web {
namespace {

// All times in these tests are milliseconds.
constexpr int64_t Second = 1000;
constexpr int64_t Minute = 60 * Second;

// ---- LoginGuard ----------------------------------------------------------------

// One step of a login story: a failed login counted, or the question whether
// a login may be tried now, with its answer.
struct Step {
    // Fail records a failure through guard.failed; Try asks guard.mayTry and compares its answer
    // with mayTry.
    enum Kind { Fail, Try } kind;
    std::string name;
    std::string address;
    int64_t atMs;
    bool mayTry = true;  // for Try
};

struct GuardCase {
    const char* what;
    std::vector<Step> steps;
};

// `count` failures of `name`, one a second from `first` on, each from an
// address of its own (so only the name's limit is met) or all from `address`.
std::vector<Step> failures(const std::string& name, int count, int64_t first, const std::string& address = "") {
    std::vector<Step> steps;
    // With no address given, failure i comes from an address built from i, so each address sees
    // one failure and only the name's count rises.
    for (int i = 0; i < count; ++i)
        steps.push_back(
            {Step::Fail, name, address.empty() ? "10.0.0." + std::to_string(i) : address, first + i * Second});
    return steps;
}

// Joins two stories with a's steps first, so the replay order is the written order.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The failures of `count` names, one a second, all from one address.
std::vector<Step> namesFrom(const std::string& address, int count) {
    std::vector<Step> steps;
    // Each name fails once, so only the address's count climbs; failure i happens at i seconds.
    for (int i = 0; i < count; ++i) steps.push_back({Step::Fail, "name" + std::to_string(i), address, i * Second});
    return steps;
}

class LoginGuardCases : public testing::TestWithParam<GuardCase> {};

TEST_P(LoginGuardCases, AnswersAsTheLimitsSay) {
    // A fresh guard for each case, so no case sees another's failures.
    LoginGuard guard;
    int index = 0;
    for (const Step& s : GetParam().steps) {
        if (s.kind == Step::Fail)
            guard.failed(s.name, s.address, s.atMs);
        else
            EXPECT_EQ(guard.mayTry(s.name, s.address, s.atMs), s.mayTry)
                << "step " << index << ": " << s.name << " from " << s.address << " at " << s.atMs << " ms";
        // index counts Fail steps too, so the step number in a message is the position in the
        // whole story.
        ++index;
    }
}

// The cases show these limits: a name is refused after five failures within a minute and an
// address after twenty, and a failure stops counting once it is a full minute old, so failures at
// 0..4 s are refused at Minute − 1 and allowed at Minute. Ten failures at 0..9 s still allow a try
// at Minute, so failures past a limit are not recorded; names are compared exactly, case and
// trailing space included.
INSTANTIATE_TEST_SUITE_P(
    Limits, LoginGuardCases,
    testing::Values(
        GuardCase{"a name's fifth failure in a minute is its last try",
                  failures("anna", 4, 0) + std::vector<Step>{{Step::Try, "anna", "10.1.0.1", 4 * Second, true}} +
                      failures("anna", 1, 4 * Second) +
                      std::vector<Step>{{Step::Try, "anna", "10.1.0.1", 5 * Second, false},
                                        {Step::Try, "anna", "10.1.0.2", 50 * Second, false},
                                        {Step::Try, "bernd", "10.1.0.1", 5 * Second, true}}},
        GuardCase{"the name may try again once its first failure is a minute old",
                  failures("anna", 5, 0) + std::vector<Step>{{Step::Try, "anna", "10.1.0.1", Minute - 1, false},
                                                             {Step::Try, "anna", "10.1.0.1", Minute, true}}},
        GuardCase{"ten wrong passwords from one address: the sixth and later are refused, a minute on it works",
                  failures("anna", 5, 0, "192.0.2.7") +
                      std::vector<Step>{{Step::Try, "anna", "192.0.2.7", 5 * Second, false},
                                        {Step::Try, "anna", "192.0.2.7", 9 * Second, false},
                                        {Step::Try, "anna", "192.0.2.7", 9 * Second + Minute, true}}},
        GuardCase{"failures past the limit do not stretch the minute",
                  failures("anna", 10, 0) + std::vector<Step>{{Step::Try, "anna", "10.1.0.1", Minute, true}}},
        GuardCase{
            "an address's twentieth failure in a minute is its last try",
            namesFrom("198.51.100.4", 20) + std::vector<Step>{{Step::Try, "carla", "198.51.100.4", 20 * Second, false},
                                                              {Step::Try, "name0", "198.51.100.5", 20 * Second, true},
                                                              {Step::Try, "carla", "198.51.100.5", 20 * Second, true},
                                                              {Step::Try, "carla", "198.51.100.4", Minute - 1, false},
                                                              {Step::Try, "carla", "198.51.100.4", Minute, true}}},
        GuardCase{
            "nineteen failures leave the address its twentieth try",
            namesFrom("198.51.100.4", 19) + std::vector<Step>{{Step::Try, "carla", "198.51.100.4", 20 * Second, true}}},
        GuardCase{"names and addresses are told apart exactly",
                  failures("anna", 5, 0) + std::vector<Step>{{Step::Try, "Anna", "10.1.0.1", 5 * Second, true},
                                                             {Step::Try, "anna ", "10.1.0.1", 5 * Second, true}}}),
    [](const testing::TestParamInfo<GuardCase>& info) { return "Case" + std::to_string(info.index); });

TEST(LoginGuard, AFloodOfNamesFillsItsTableAndRefusesNewNamesUntilTheyAge) {
    // Each address below takes the failures of ten names at most, half its limit of twenty, so
    // only the name table fills.
    LoginGuard guard;
    // Made-up names from many addresses, each address within its limit.
    for (std::size_t i = 0; i < LoginGuard::MaxTracked; ++i)
        guard.failed("flood" + std::to_string(i), "10.2." + std::to_string(i / 10) + ".1", 0);
    // With MaxTracked names recorded, an unseen name cannot be counted and is refused, although it
    // has no failure of its own.
    EXPECT_FALSE(guard.mayTry("anna", "192.0.2.1", Second)) << "a name the full table has no room for";
    // A name counted already is still judged by its own failures.
    EXPECT_TRUE(guard.mayTry("flood7", "192.0.2.1", Second));
    // Nothing of the flood is counted for long.
    EXPECT_TRUE(guard.mayTry("anna", "192.0.2.1", Minute));
    // Once the flood is a minute old, recording one new name still leaves room for another.
    guard.failed("anna", "192.0.2.1", Minute);
    EXPECT_TRUE(guard.mayTry("bernd", "192.0.2.2", Minute));
}

// ---- Sessions ------------------------------------------------------------------

bool isToken(const std::string& t) {
    // Accepts only lowercase hex, so an upper-case token fails the check.
    return t.size() == 64 &&
           std::all_of(t.begin(), t.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

TEST(Sessions, TokensAreSixtyFourHexDigitsAndNeverTheSame) {
    // Capacity 200 is exactly as many sessions as the loop opens, so every open must succeed.
    Sessions sessions(200);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const auto token = sessions.open("anna", 0);
        ASSERT_TRUE(token.has_value()) << i;
        EXPECT_TRUE(isToken(*token)) << *token;
        EXPECT_TRUE(seen.insert(*token).second) << "drawn twice: " << *token;
    }
    // 200 tokens of 256 random bits: every hex digit shows up somewhere.
    std::set<char> digits;
    for (const std::string& t : seen) digits.insert(t.begin(), t.end());
    // With 200 × 64 = 12800 digits drawn, a missing hex digit would point to a narrowed alphabet.
    EXPECT_EQ(digits.size(), 16u);
}

TEST(Sessions, FindTheirMemberUntilTwelveHoursOrTheirClose) {
    Sessions sessions;
    // A start other than 0 shows that the lifetime counts from each session's own opening time.
    const int64_t start = 5 * Minute;
    const auto anna = sessions.open("anna", start);
    const auto bernd = sessions.open("bernd", start + Second);
    ASSERT_TRUE(anna && bernd);
    EXPECT_EQ(sessions.member(*anna, start), "anna");
    EXPECT_EQ(sessions.member(*bernd, start + Second), "bernd");
    EXPECT_EQ(sessions.member(*anna, start + SessionLifetimeMs - 1), "anna");
    // A session ends exactly at its opening time plus SessionLifetimeMs, and one millisecond
    // earlier it still answers.
    EXPECT_EQ(sessions.member(*anna, start + SessionLifetimeMs), std::nullopt);
    // The second session opened a second later, so it is still in when the first one ends.
    EXPECT_EQ(sessions.member(*bernd, start + SessionLifetimeMs), "bernd");
    sessions.close(*bernd);
    EXPECT_EQ(sessions.member(*bernd, start + Second), std::nullopt);
    // count takes the time too and leaves out expired sessions: one after the close, none once the
    // lifetime has passed.
    EXPECT_EQ(sessions.count(start + Second), 1);
    EXPECT_EQ(sessions.count(start + SessionLifetimeMs), 0);
}

TEST(Sessions, NothingButTheWholeTokenFindsASession) {
    Sessions sessions;
    const std::string token = *sessions.open("anna", 0);
    std::string flipped = token;
    // Changes only the last digit and stays within hex.
    flipped[63] = flipped[63] == '0' ? '1' : '0';
    std::string upper = token;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return static_cast<char>(c >= 'a' ? c - 32 : c); });
    // An all-digit token upper-cases to itself, so the upper-case check runs only when a letter
    // changed.
    const bool hasLetter = upper != token;
    // Near misses: empty, one digit short, one too many, last digit changed, all zeros, first
    // digit replaced by a space, and a NUL at position 32 with the length kept at 64.
    const std::vector<std::string> others = {"",
                                             token.substr(0, 63),
                                             token + "0",
                                             flipped,
                                             std::string(64, '0'),
                                             " " + token.substr(1),
                                             std::string(token.data(), 32) + std::string(1, '\0') + token.substr(33)};
    for (const std::string& other : others) EXPECT_EQ(sessions.member(other, 0), std::nullopt) << other;
    if (hasLetter) {
        EXPECT_EQ(sessions.member(upper, 0), std::nullopt) << upper;
    }
    // Closing an unknown token is accepted and has no effect.
    sessions.close(flipped);
    EXPECT_EQ(sessions.member(token, 0), "anna") << "closing another token ends nothing";
}

TEST(Sessions, OpenNoMoreThanTheirCapacityAndMakeRoomAsSessionsEnd) {
    Sessions sessions(3);
    std::vector<std::string> tokens;
    // Three sessions a minute apart fill the capacity of 3.
    for (int i = 0; i < 3; ++i) tokens.push_back(*sessions.open("m" + std::to_string(i), i * Minute));
    EXPECT_EQ(sessions.open("anna", 3 * Minute), std::nullopt);
    EXPECT_EQ(sessions.count(3 * Minute), 3);
    // Closing the middle session frees exactly one place.
    sessions.close(tokens[1]);
    const auto again = sessions.open("anna", 3 * Minute);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(sessions.open("bernd", 3 * Minute), std::nullopt);
    // The first session's twelve hours are over: its place is free.
    EXPECT_TRUE(sessions.open("bernd", SessionLifetimeMs).has_value());
    EXPECT_EQ(sessions.member(tokens[0], SessionLifetimeMs), std::nullopt);
    EXPECT_EQ(sessions.member(tokens[2], SessionLifetimeMs), "m2");

    // A capacity of 0 refuses every open.
    Sessions none(0);
    EXPECT_EQ(none.open("anna", 0), std::nullopt);
}

// ---- the cookie ------------------------------------------------------------------

std::set<std::string> attributes(const std::string& cookie) {
    // Splits on '; ' exactly, so an attribute joined by ';' alone would stay inside its neighbour
    // and fail the set comparison.
    std::set<std::string> out;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = cookie.find("; ", at);
        out.insert(cookie.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return out;
}

TEST(SessionCookie, IsHttpOnlyStrictAndSecureOnlyOverHttps) {
    const std::string token(64, 'a');
    // 43200 seconds is the twelve-hour lifetime; only the set of attributes is compared, not their
    // order.
    const std::set<std::string> plain = {"korvalis_session=" + token, "Path=/", "Max-Age=43200", "HttpOnly",
                                         "SameSite=Strict"};
    for (const bool https : {false, true}) {
        const std::string cookie = sessionCookie(token, https);
        // rfind at position 0 is a prefix test: the cookie must begin with the name, the token and
        // ';'.
        EXPECT_EQ(cookie.rfind("korvalis_session=" + token + ";", 0), 0u) << cookie;
        std::set<std::string> expected = plain;
        if (https) expected.insert("Secure");
        EXPECT_EQ(attributes(cookie), expected) << cookie;
        // What the browser sends back is the first pair.
        EXPECT_EQ(tokenOfCookie(cookie.substr(0, cookie.find(';'))), token);
    }
}

struct CookieCase {
    std::string header;
    bool found;  // the token T is read, else ""
};

class TokenOfCookieCases : public testing::TestWithParam<CookieCase> {};

// T and U are lowercase hex tokens of 64 digits each.
const std::string T = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string U = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";

TEST_P(TokenOfCookieCases, ReadsOnlyOneWellFormedSessionCookie) {
    // A header without exactly one well-formed session cookie gives the empty string.
    EXPECT_EQ(tokenOfCookie(GetParam().header), GetParam().found ? T : "") << GetParam().header;
}

// Accepted: the cookie alone or among others split by ';' with or without a space, and spaces or a
// tab around it. Refused: a missing or empty value, 63 or 65 digits, quotes, upper-case hex,
// spaces around '=', another case of the name, a longer name, the name inside another value, the
// cookie given twice even with the same token, and ',' as a separator.
INSTANTIATE_TEST_SUITE_P(
    Headers, TokenOfCookieCases,
    testing::Values(CookieCase{"korvalis_session=" + T, true}, CookieCase{"theme=dark; korvalis_session=" + T, true},
                    CookieCase{"korvalis_session=" + T + "; theme=dark", true},
                    CookieCase{"a=1;korvalis_session=" + T + ";b", true},
                    CookieCase{"  korvalis_session=" + T + "\t", true}, CookieCase{"", false},
                    CookieCase{"theme=dark", false}, CookieCase{"korvalis_session", false},
                    CookieCase{"korvalis_session=", false}, CookieCase{"korvalis_session=" + T + "0", false},
                    CookieCase{"korvalis_session=" + T.substr(1), false},
                    CookieCase{"korvalis_session=\"" + T + "\"", false},
                    CookieCase{"korvalis_session=" + U.substr(0, 60) + "ABCD", false},
                    CookieCase{"korvalis_session = " + T, false}, CookieCase{"Korvalis_Session=" + T, false},
                    CookieCase{"xkorvalis_session=" + T, false}, CookieCase{"other=korvalis_session=" + T, false},
                    CookieCase{"korvalis_session=" + T + "; korvalis_session=" + U, false},
                    CookieCase{"korvalis_session=" + T + "; korvalis_session=" + T, false},
                    CookieCase{"korvalis_session=" + T + ", theme=dark", false}));

// ---- the origin ------------------------------------------------------------------

struct OriginCase {
    const char* origin;
    const char* host;
    bool https;
    bool same;
};

class SameOriginCases : public testing::TestWithParam<OriginCase> {};

TEST_P(SameOriginCases, TakeSchemeHostAndPortExactly) {
    // The Origin value is matched against the Host header and the scheme that https implies.
    const OriginCase& c = GetParam();
    EXPECT_EQ(sameOrigin(c.origin, c.host, c.https), c.same)
        << "Origin '" << c.origin << "', Host '" << c.host << "', https " << c.https;
}

// Scheme and host match regardless of case, and the default port, 443 for https or 80 for http,
// equals no port on either side. A path, user part or trailing space, an empty or opaque origin,
// an empty host, an empty port or a port such as 99999 each make the request cross-origin.
INSTANTIATE_TEST_SUITE_P(
    Requests, SameOriginCases,
    testing::Values(OriginCase{"http://127.0.0.1:8080", "127.0.0.1:8080", false, true},
                    OriginCase{"https://club.example.org", "club.example.org", true, true},
                    OriginCase{"https://club.example.org:443", "club.example.org", true, true},
                    OriginCase{"https://club.example.org", "club.example.org:443", true, true},
                    OriginCase{"http://club.example.org", "club.example.org:80", false, true},
                    OriginCase{"HTTP://Club.Example.org", "club.example.ORG", false, true},
                    OriginCase{"http://[::1]:8080", "[::1]:8080", false, true},
                    // another host
                    OriginCase{"http://evil.example:8080", "127.0.0.1:8080", false, false},
                    OriginCase{"http://127.0.0.1.evil.example:8080", "127.0.0.1:8080", false, false},
                    OriginCase{"http://localhost:8080", "127.0.0.1:8080", false, false},
                    // another scheme
                    OriginCase{"https://127.0.0.1:8080", "127.0.0.1:8080", false, false},
                    OriginCase{"http://club.example.org", "club.example.org", true, false},
                    OriginCase{"ws://127.0.0.1:8080", "127.0.0.1:8080", false, false},
                    // another port
                    OriginCase{"http://127.0.0.1:8081", "127.0.0.1:8080", false, false},
                    OriginCase{"http://127.0.0.1", "127.0.0.1:8080", false, false},
                    OriginCase{"https://club.example.org:8443", "club.example.org", true, false},
                    OriginCase{"http://club.example.org:443", "club.example.org", false, false},
                    // no origin at all, or an opaque one
                    OriginCase{"", "127.0.0.1:8080", false, false}, OriginCase{"null", "127.0.0.1:8080", false, false},
                    OriginCase{"http://127.0.0.1:8080", "", false, false},
                    // more than scheme, host and port
                    OriginCase{"http://127.0.0.1:8080/", "127.0.0.1:8080", false, false},
                    OriginCase{"http://anna@127.0.0.1:8080", "127.0.0.1:8080", false, false},
                    OriginCase{"http://127.0.0.1:8080 ", "127.0.0.1:8080", false, false},
                    OriginCase{"http://127.0.0.1:", "127.0.0.1:", false, false},
                    OriginCase{"http://127.0.0.1:99999", "127.0.0.1:99999", false, false},
                    OriginCase{"http://", "", false, false}));

}  // namespace
}  // namespace korvalis::web
