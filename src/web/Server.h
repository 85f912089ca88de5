// The web door of a club: one process, one thread, every socket and every
// game's terminal served by the same event loop, so a slow or hostile
// browser only ever waits on itself. Passwords are checked on two threads
// of their own, since a check takes a good tenth of a second on purpose.
//
//   GET /            the login page, or the game page for a live session
//   POST /login      name and password: 303 to /play with the session's
//                    cookie, or the login page again with 401, the same
//                    whatever was wrong
//   POST /logout     ends the session (and hangs up its games), 303 to /
//   GET /play        the game page (the login page without a session)
//   GET /static/F    the page's own scripts and styles, built in
//   GET /xterm/F     the files of xterm.js
//   GET /ws          the game: a WebSocket, for a live session from the
//                    club's own page only, that carries the terminal of
//                    `korvalis --club DIR --seat NAME`
#pragma once

#include <cstdint>
#include <string>

#include "web/Login.h"

namespace korvalis::web {

struct ServerOptions {
    std::string clubDir;  // absolute, checked by the caller
    std::string address = "127.0.0.1";
    uint16_t port = 8080;  // 0: any free port, named in the log
    int maxSessions = DefaultMaxSessions;
    // X-Forwarded-Proto and X-Forwarded-For are believed only behind the
    // club's own proxy.
    bool behindProxy = false;
    // Where xterm.js's files are; empty: the built-in terminal script and
    // the rest from Debian's libjs-xterm.
    std::string xtermDir;
    std::string korvalis;  // the game's program
};

// The folder Debian's libjs-xterm installs xterm.js's files into.
constexpr const char* DebianXtermDir = "/usr/share/javascript/xterm";

// Serves the club until SIGTERM or SIGINT, then hangs up every game and
// returns true. False with `error` when it cannot listen where asked. One
// line per login, failed login, game started and game ended goes to
// standard error; never a password.
bool serve(const ServerOptions& options, std::string& error);

}  // namespace korvalis::web
