/*
 * Small parsers and formatters for the web door, each a pure function over string views with no
 * state between calls: percent-decoding of the login form, a case-blind check of the form's
 * Content-Type, the client address taken from the peer or from a proxy's X-Forwarded-For, the
 * --listen address and port, the allowed xterm.js file names, a Content-Type by file ending, and
 * HTML escaping. Addresses pass through Boost.Asio's make_address and come back in its text form.
 */
#include "web/RequestParts.h"

#include <boost/asio/ip/address.hpp>
#include <cctype>

namespace korvalis::web {

namespace {

// The value of one hex digit of either case, or -1 for any other character, which percentDecode
// takes as a malformed escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes into `out`, cleared first; on false `out` holds a partial result. A '%' needs two more
// characters: for "%4" (size 2) i + 2 = 2 reaches the size and the text is refused, while "%41"
// gives 'A'. A NUL, written plainly or as %00, is refused, so no decoded field holds one.
bool percentDecode(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%') {
            if (i + 2 >= text.size()) return false;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) return false;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0') return false;
        out.push_back(c);
    }
    return true;
}

// Strips spaces and tabs only, the blanks HTTP allows around a header value.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// Walks the body one '&'-separated pair at a time. The outputs are written only when the whole
// body passed, so on false both are as the caller left them. An empty body, or a trailing '&',
// gives a pair without '=' and so false.
bool decodeLoginForm(std::string_view body, std::string& name, std::string& password) {
    bool haveName = false, havePassword = false;
    std::string decodedName, decodedPassword;
    while (true) {
        const std::size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) return false;
        const std::string_view key = pair.substr(0, eq);
        const std::string_view value = pair.substr(eq + 1);
        if (key == "name" && !haveName) {
            if (!percentDecode(value, decodedName)) return false;
            haveName = true;
        } else if (key == "password" && !havePassword) {
            if (!percentDecode(value, decodedPassword)) return false;
            havePassword = true;
        } else {
            return false;
        }
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    if (!haveName || !havePassword) return false;
    name = std::move(decodedName);
    password = std::move(decodedPassword);
    return true;
}

bool isFormContentType(std::string_view contentType) {
    // The part before any ';' (the parameters), trimmed, compared letter by letter after lowering,
    // the form's type being all lower case.
    const std::string_view type = trimmed(contentType.substr(0, contentType.find(';')));
    constexpr std::string_view form = "application/x-www-form-urlencoded";
    if (type.size() != form.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(type[i])) != form[i]) return false;
    return true;
}

std::string clientAddress(std::string_view peer, std::string_view forwardedFor, bool behindProxy) {
    if (behindProxy) {
        // Only the text after the last comma is taken; an empty header, or an entry that is no IP
        // address, falls back to the peer.
        const std::size_t comma = forwardedFor.rfind(',');
        const std::string_view last =
            trimmed(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
        boost::system::error_code ec;
        const boost::asio::ip::address address = boost::asio::ip::make_address(std::string(last), ec);
        if (!ec && !last.empty()) return address.to_string();
    }
    return std::string(peer);
}

bool parseListen(std::string_view text, std::string& address, uint16_t& port) {
    // The last colon splits off the port, so an IPv6 address's own colons stay in the host:
    // "[::1]:8080" gives host "[::1]" and port 8080.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    std::string_view host = text.substr(0, colon);
    const std::string_view digits = text.substr(colon + 1);
    const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    if (bracketed) host = host.substr(1, host.size() - 2);
    // At most five digits keep the sum far from overflow; 65536..99999 then fail the range test.
    if (digits.empty() || digits.size() > 5) return false;
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return false;
    boost::system::error_code ec;
    const boost::asio::ip::address parsed = boost::asio::ip::make_address(std::string(host), ec);
    // An IPv6 address only in brackets, an IPv4 one never.
    if (ec || host.empty() || parsed.is_v6() != bracketed) return false;
    address = parsed.to_string();
    port = static_cast<uint16_t>(value);
    return true;
}

bool isXtermFileName(std::string_view path) {
    // The ending is checked on the whole path, so it is the last part's.
    if (!(endsWith(path, ".js") || endsWith(path, ".css") || endsWith(path, ".map"))) return false;
    int parts = 0;
    while (true) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        // An empty part rejects a leading, doubled or trailing '/', and no part may start with
        // '.', which rules out "." and ".."; "a/b/c/d/e.js" fails at its fifth part.
        if (part.empty() || part.size() > 64 || part.front() == '.') return false;
        for (const char c : part)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-')) return false;
        if (++parts > 4) return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

std::string_view contentTypeOf(std::string_view name) {
    if (endsWith(name, ".html")) return "text/html; charset=utf-8";
    if (endsWith(name, ".js")) return "text/javascript; charset=utf-8";
    if (endsWith(name, ".css")) return "text/css; charset=utf-8";
    if (endsWith(name, ".map")) return "application/json";
    if (endsWith(name, ".svg")) return "image/svg+xml";
    if (endsWith(name, ".png")) return "image/png";
    if (endsWith(name, ".ico")) return "image/x-icon";
    return "application/octet-stream";
}

// Each of the five characters becomes its entity; every other byte, UTF-8 included, is copied as
// it is.
std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

}  // namespace korvalis::web
