// The pieces of a request the web door reads itself: the login form, the
// client's address, --listen, and which xterm.js files may be asked for.
#include <gtest/gtest.h>

#include <string>

#include "web/RequestParts.h"

namespace korvalis::web {
namespace {

// Table-driven tests for the helpers that read the login form body and its content type, the
// client address, the --listen option, requested xterm.js file names, and page escaping and
// content types. Each test loops over a table of inputs and expected results, and SCOPED_TRACE
// tags any failure with the input that caused it. Where a helper fills output parameters, they
// start with sentinel values, so a rejected input must leave them untouched.
struct FormCase {
    const char* body;
    bool ok;
    const char* name;
    const char* password;
};

// A valid form has exactly the two keys, in either order, possibly empty. '+' decodes to a space
// and %XX hex works in either case. Missing, repeated or extra keys, empty pairs, a key without
// '=', a differently cased key, a bad or cut-off escape, and a decoded NUL all fail.
TEST(LoginForm, DecodesExactlyNameAndPassword) {
    const FormCase cases[] = {
        {"name=anna&password=geheim", true, "anna", "geheim"},
        {"password=geheim&name=anna", true, "anna", "geheim"},
        {"name=anna&password=", true, "anna", ""},
        {"name=&password=x", true, "", "x"},
        {"name=anna&password=a+b%20c", true, "anna", "a b c"},
        {"name=anna&password=%C3%A4%c3%b6%25%26%3D%2B", true, "anna", "\xC3\xA4\xC3\xB6%&=+"},
        {"name=an%2Fna&password=x", true, "an/na", "x"},
        // Anything else is no login form.
        {"", false, "", ""},
        {"name=anna", false, "", ""},
        {"password=x", false, "", ""},
        {"name=anna&password=x&name=bernd", false, "", ""},
        {"name=anna&password=x&password=y", false, "", ""},
        {"name=anna&password=x&remember=1", false, "", ""},
        {"name=anna&password=x&", false, "", ""},
        {"&name=anna&password=x", false, "", ""},
        {"name=anna&&password=x", false, "", ""},
        {"name&password=x", false, "", ""},
        {"Name=anna&password=x", false, "", ""},
        {"name=anna&password=%4", false, "", ""},
        {"name=anna&password=%", false, "", ""},
        {"name=anna&password=%zz", false, "", ""},
        {"name=anna&password=%g0", false, "", ""},
        {"name=anna&password=a%00b", false, "", ""},
        {"name=an%00na&password=x", false, "", ""},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.body);
        // The "before" seeds show whether a failed decode wrote to the outputs.
        std::string name = "before", password = "before";
        EXPECT_EQ(decodeLoginForm(c.body, name, password), c.ok);
        // On success the decoded values are expected; on failure the seeds must survive unchanged.
        EXPECT_EQ(name, c.ok ? c.name : "before");
        EXPECT_EQ(password, c.ok ? c.password : "before");
    }
}

// The media type matches case-insensitively with surrounding spaces ignored, and parameters after
// ';' do not matter. "urlencodedx" shows that a matching prefix is not enough.
TEST(LoginForm, KnowsTheFormContentType) {
    const std::pair<const char*, bool> cases[] = {
        {"application/x-www-form-urlencoded", true},
        {"application/x-www-form-urlencoded; charset=UTF-8", true},
        {"Application/X-WWW-Form-Urlencoded", true},
        {" application/x-www-form-urlencoded ;charset=utf-8", true},
        {"", false},
        {"multipart/form-data; boundary=x", false},
        {"text/plain", false},
        {"application/x-www-form-urlencodedx", false},
        {"application/json", false},
    };
    for (const auto& [type, ok] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(isFormContentType(type), ok);
    }
}

TEST(ClientAddress, IsThePeerUnlessTheProxyNamesIt) {
    struct Case {
        const char* peer;
        const char* forwarded;
        bool behind;
        const char* address;
    };
    // With the flag set, only the last comma-separated entry counts, and it must parse as an
    // address. IPv6 comes back in lowercase compressed form, so " 2001:DB8:0::1 " becomes
    // "2001:db8::1". A trailing comma leaves an empty last entry, which falls back to the peer.
    const Case cases[] = {
        {"127.0.0.1", "", false, "127.0.0.1"},
        // Without --behind-proxy the header is anybody's to write.
        {"127.0.0.1", "203.0.113.7", false, "127.0.0.1"},
        {"127.0.0.1", "203.0.113.7", true, "203.0.113.7"},
        // The proxy appends the address it saw: the last entry is its.
        {"127.0.0.1", "10.0.0.1, 203.0.113.7", true, "203.0.113.7"},
        {"127.0.0.1", "1.2.3.4,203.0.113.7", true, "203.0.113.7"},
        {"127.0.0.1", "2001:db8::1", true, "2001:db8::1"},
        {"127.0.0.1", " 2001:DB8:0::1 ", true, "2001:db8::1"},
        // No address there: the peer, never the header's text.
        {"127.0.0.1", "", true, "127.0.0.1"},
        {"127.0.0.1", "203.0.113.7, evil", true, "127.0.0.1"},
        {"127.0.0.1", "unknown", true, "127.0.0.1"},
        {"127.0.0.1", "203.0.113.7,", true, "127.0.0.1"},
    };
    for (const Case& c : cases) {
        // Every case shares the same peer, so the header and the flag are enough to tell the cases
        // apart.
        SCOPED_TRACE(std::string(c.forwarded) + (c.behind ? " behind" : ""));
        EXPECT_EQ(clientAddress(c.peer, c.forwarded, c.behind), c.address);
    }
}

// IPv4 must appear bare and IPv6 in brackets, and host names are refused. The port is plain
// decimal from 0 to 65535, with no sign and no padding zeros such as "000080".
TEST(Listen, TakesAnAddressAndAPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* address;
        uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {"0.0.0.0:80", true, "0.0.0.0", 80},
        {"127.0.0.1:0", true, "127.0.0.1", 0},
        {"127.0.0.1:65535", true, "127.0.0.1", 65535},
        {"[::1]:8080", true, "::1", 8080},
        {"[::]:443", true, "::", 443},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {"127.0.0.1", false, "", 0},
        {":8080", false, "", 0},
        {"[]:8080", false, "", 0},
        {"::1:8080", false, "", 0},
        {"[127.0.0.1]:8080", false, "", 0},
        {"localhost:8080", false, "", 0},
        {"127.0.0.1:80x", false, "", 0},
        {"127.0.0.1:-1", false, "", 0},
        {"127.0.0.1:+80", false, "", 0},
        {"127.0.0.1:000080", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string address = "before";
        // The port is seeded with 1 rather than 0, because 0 is a valid result; a failed parse
        // that wrote 0 would otherwise go unnoticed.
        uint16_t port = 1;
        EXPECT_EQ(parseListen(c.text, address, port), c.ok);
        EXPECT_EQ(address, c.ok ? c.address : "before");
        EXPECT_EQ(port, c.ok ? c.port : 1);
    }
}

// Accepted names have at most four '/'-separated parts, each non-empty and not starting with '.',
// and end in .js, .css or .map. Spaces, '%', backslashes and control characters are refused.
TEST(XtermFiles, OnlyPlainNamesBelowTheFolder) {
    const std::pair<const char*, bool> cases[] = {
        {"xterm.js", true},
        {"xterm.css", true},
        {"addons/fit/fit.js", true},
        {"lib/xterm.js.map", true},
        {"a/b/c/d.js", true},
        {"a/b/c/d/e.js", false},
        {"", false},
        {"xterm", false},
        {"xterm.html", false},
        {"../xterm.js", false},
        {"addons/../../etc/passwd.js", false},
        {"./xterm.js", false},
        {".hidden.js", false},
        {"/xterm.js", false},
        {"addons//fit.js", false},
        {"addons/fit/", false},
        {"x term.js", false},
        {"x%2Fterm.js", false},
        {"x\\term.js", false},
        {"xterm.js\n", false},
        {"xterm.js/", false},
    };
    for (const auto& [name, ok] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(isXtermFileName(name), ok);
    }
    // 61 + 3 = 64 characters pass and 65 + 3 = 68 are refused, so the length limit lies between
    // those two.
    EXPECT_FALSE(isXtermFileName(std::string(65, 'a') + ".js"));
    EXPECT_TRUE(isXtermFileName(std::string(61, 'a') + ".js"));
}

TEST(Pages, EscapeAndContentTypes) {
    // All five HTML-special characters are replaced, and the single quote becomes a numeric
    // entity.
    EXPECT_EQ(escapeHtml("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
    // Non-ASCII UTF-8 text passes through byte for byte.
    EXPECT_EQ(escapeHtml("Der Club ist voll – bitte später"), "Der Club ist voll – bitte später");
    // The type comes from the extension: text types carry a UTF-8 charset, source maps are served
    // as JSON, and anything unknown falls back to octet-stream.
    EXPECT_EQ(contentTypeOf("play.html"), "text/html; charset=utf-8");
    EXPECT_EQ(contentTypeOf("xterm.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(contentTypeOf("xterm.css"), "text/css; charset=utf-8");
    EXPECT_EQ(contentTypeOf("x.js.map"), "application/json");
    EXPECT_EQ(contentTypeOf("README"), "application/octet-stream");
}

}  // namespace
}  // namespace korvalis::web
