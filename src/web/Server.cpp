/*
 * Runs the web door on one Boost.Asio event loop: Door accepts TCP connections, each served by an
 * HttpConnection that answers the login page, static files, login and logout, and hands a
 * WebSocket upgrade to a GameConnection. A login is queued in Door, its password checked on a
 * small thread pool, and the result posted back to the loop, where a session is opened and its
 * cookie set. A GameConnection starts the game on a pseudo-terminal, relays the terminal's output
 * to the page and the page's keys to the terminal, while Door keeps the running games by process
 * id so that SIGCHLD reaps them and a hang-up, a logout or a stop reaches them. The door's counts
 * of connections and open games are kept by the connection classes' constructors and destructors.
 */
#include "web/Server.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// clang-format off
// <utility> first: Boost.Asio 1.74 uses std::exchange without including it.
#include <utility>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
// clang-format on
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/Club.h"
#include "web/PageFiles.h"
#include "web/Passwords.h"
#include "web/Pty.h"
#include "web/RequestParts.h"

namespace korvalis::web {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// What a request may be, and how long it may take to come.
constexpr std::size_t HeaderLimit = 8 * 1024;
// A login form's two fields fit well inside this; a longer body is answered 413.
constexpr std::size_t BodyLimit = 4 * 1024;
constexpr auto RequestTimeout = std::chrono::seconds(30);  // a request, or the wait for the next
constexpr auto WriteTimeout = std::chrono::seconds(30);
// A page sends keys, a few bytes at a time; a paste is not a game's need.
constexpr std::size_t MessageLimit = 4 * 1024;
// The game's output a page has not taken yet. Beyond it the game's terminal
// is not read, so the game waits on its own writes, and only it.
constexpr std::size_t OutputLimit = 64 * 1024;
// Output pieces are joined only while the joined string stays within this, so a queued message is
// at most 16 KiB.
constexpr std::size_t FrameMost = 16 * 1024;
// A game hung up gets this long to end before it is killed.
constexpr auto HangUpGrace = std::chrono::seconds(5);
// After the game's process ended, what it wrote last still comes; its
// terminal is closed when nothing more came for this long.
constexpr auto AfterGameEnded = std::chrono::milliseconds(300);
// Password checks running at once, and waiting.
constexpr int CheckLanes = 2;
// One more login than this waiting is answered with the full page.
constexpr std::size_t WaitingLoginsMost = 256;
// Browsers open a few connections each; this many at once at most, beyond
// which the "voll" page is all a connection gets.
int connectionLimit(int maxSessions) { return 4 * maxSessions + 64; }

const char* const LoginFailedText = "Anmeldung fehlgeschlagen";
const char* const ClubFullText = "Der Club ist voll – bitte später wieder versuchen.";
// Sent with every response by makeResponse: content only from this site (inline styles and data:
// images excepted), no framing by any page, no base URL, and forms posted only to this site.
const char* const ContentSecurityPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; frame-ancestors 'none'; "
    "base-uri 'none'; form-action 'self'";

// Milliseconds of the steady clock, the monotonic time LoginGuard and Sessions are given.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One line on stderr, cut to 511 characters by vsnprintf.
void logLine(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "korvalis-web: %s\n", line);
}

// A name fit for the log: only what a member's name may be.
std::string loggedName(const std::string& name) { return club::isLogin(name) ? name : "(no member's name)"; }

// Same length, then the bytes compared after tolower, so "HTTPS" equals "https".
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The login page with one message in it (none: the paragraph stays empty
// and hidden).
std::string loginPage(std::string_view message) {
    // Without a built-in index.html a bare page with the mark still works. Only the first mark is
    // replaced; an empty message leaves it, an HTML comment the browser does not show.
    const PageFile* page = pageFile("index.html");
    std::string html(page ? page->body : std::string_view("<!DOCTYPE html><p><!--MESSAGE--></p>"));
    constexpr std::string_view mark = "<!--MESSAGE-->";
    if (const std::size_t at = html.find(mark); at != std::string::npos && !message.empty())
        html.replace(at, mark.size(), escapeHtml(message));
    return html;
}

// Every response is built here, so each carries the same headers against sniffing, framing and
// referrer leaks, and the content security policy; prepare_payload sets Content-Length from the
// body. The default no-store keeps pages of a session out of caches, and static files pass
// no-cache instead.
Response makeResponse(http::status status, unsigned version, std::string_view type, std::string body,
                      std::string_view cache = "no-store") {
    Response res{status, version};
    res.set(http::field::server, "korvalis-web");
    res.set(http::field::content_type, type);
    res.set(http::field::cache_control, cache);
    res.set("X-Content-Type-Options", "nosniff");
    res.set("X-Frame-Options", "DENY");
    res.set("Referrer-Policy", "same-origin");
    res.set("Content-Security-Policy", ContentSecurityPolicy);
    res.body() = std::move(body);
    res.prepare_payload();
    return res;
}

// Plain text with a trailing newline, for the short error answers.
Response textResponse(http::status status, unsigned version, std::string_view text) {
    return makeResponse(status, version, "text/plain; charset=utf-8", std::string(text) + "\n");
}

Response fullResponse(unsigned version) {
    Response res =
        makeResponse(http::status::service_unavailable, version, "text/html; charset=utf-8", loginPage(ClubFullText));
    // Tells the client to come back in a minute.
    res.set(http::field::retry_after, "60");
    return res;
}

Response redirect(std::string_view to, unsigned version) {
    // 303 See Other, so a browser follows the POST of a form with a GET of `to`.
    Response res = makeResponse(http::status::see_other, version, "text/plain; charset=utf-8", "");
    res.set(http::field::location, to);
    return res;
}

// A file of a folder, read whole: every part of `path` opened below the
// folder without following a link, and only a regular file of sensible
// size taken.
std::optional<std::string> readBelow(const std::string& folder, std::string_view path) {
    // A file over 8 MiB is not served.
    constexpr off_t Most = 8 * 1024 * 1024;
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return std::nullopt;
    std::optional<std::string> result;
    while (true) {
        const std::size_t slash = path.find('/');
        const std::string part(path.substr(0, slash));
        // Every part but the last must be a directory, opened with O_NOFOLLOW below the one
        // before, so a link anywhere on the way fails the open; each directory's descriptor is
        // closed as soon as the next is open, and also on failure.
        if (slash != std::string_view::npos) {
            const int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ::close(dir);
            if (next < 0) return std::nullopt;
            dir = next;
            path.remove_prefix(slash + 1);
            continue;
        }
        // O_NONBLOCK keeps a FIFO in the folder from stalling the open; fstat then lets only a
        // regular file through.
        const int fd = ::openat(dir, part.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        ::close(dir);
        if (fd < 0) return std::nullopt;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= Most) {
            std::string data(static_cast<std::size_t>(st.st_size), '\0');
            std::size_t got = 0;
            while (got < data.size()) {
                const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            // A file that came up shorter than its size, or a read error, gives no result rather
            // than part of the file.
            if (got == data.size()) result = std::move(data);
        }
        ::close(fd);
        return result;
    }
}

class HttpConnection;
class GameConnection;

// A login form waiting for its check, with everything the answer needs: the connection to answer
// on, the request's HTTP version and keep-alive, and whether the cookie is to be Secure.
struct WaitingLogin {
    std::shared_ptr<HttpConnection> connection;
    std::string name;  // a member's name by its form, or "" for anything else
    // The name as typed, for the log only, where loggedName shows it just when it is a member's
    // name.
    std::string givenName;
    std::string password;
    std::string address;
    bool https = false;
    unsigned version = 11;
    bool keepAlive = false;
};

// A started game, kept in Door::games_ under its process id until it is reaped.
struct RunningGame {
    // Weak, so the table does not keep a gone page's connection alive; lock() tells whether it is
    // still there.
    std::weak_ptr<GameConnection> connection;
    std::string member;
    std::string token;
    std::string address;
    int64_t startedMs = 0;
    bool hungUp = false;
    // Made by hangUp; erasing the game destroys it, and its wait then ends with an error instead
    // of the kill.
    std::unique_ptr<asio::steady_timer> killTimer;
};

// Everything the door keeps. The event loop is declared after the plain
// state and before what lives on it, so that when the door goes, what the
// loop still holds goes while the plain state is there.
class Door {
public:
    explicit Door(const ServerOptions& options);
    ~Door();

    bool listen(std::string& error);
    void run();

    // Requests.
    void login(WaitingLogin login);
    void logout(const std::string& token);
    // openGames counts each GameConnection from its construction, so games still in their
    // handshake count too; none opens once the door is stopping.
    bool mayOpenGame() const { return openGames < options.maxSessions && !stopping; }

    // Games.
    bool startGame(const std::string& member, TerminalChild& child, std::string& error);
    void gameStarted(pid_t pid, const std::shared_ptr<GameConnection>& connection, const std::string& member,
                     const std::string& token, const std::string& address);
    void hangUp(pid_t pid);

    const ServerOptions options;
    LoginGuard guard;
    Sessions sessions;
    // Kept by the HttpConnection constructor and destructor; accept turns away connections beyond
    // connectionLimit.
    int connections = 0;
    int openGames = 0;
    bool stopping = false;

private:
    void accept();
    void refuseFull(tcp::socket socket);
    void pumpLogins();
    void finishLogin(WaitingLogin login, bool right);
    void waitForChildren();
    void reap();
    void stop();
    void waitForGamesToEnd(int64_t deadlineMs);

    std::vector<std::string> gameEnvironment_;
    // Checks now on the pool, at most CheckLanes.
    int checking_ = 0;
    // The names and addresses of running checks: pumpLogins holds back a second login with either
    // until the first one's failure is counted.
    std::set<std::string> namesInCheck_, addressesInCheck_;
    // Two threads that run only checkPassword; each result is posted back to ioc, whose one thread
    // is the only one touching the door's other state.
    asio::thread_pool checks_{CheckLanes};

public:
    // Run by run() on the calling thread alone.
    asio::io_context ioc;

private:
    tcp::acceptor acceptor_{ioc};
    asio::signal_set stopSignals_{ioc, SIGTERM, SIGINT};
    asio::signal_set childSignals_{ioc, SIGCHLD};
    asio::steady_timer retryAccept_{ioc};
    asio::steady_timer stopTimer_{ioc};
    // Logins in order of arrival; pumpLogins may start a later one past those held back.
    std::list<WaitingLogin> waiting_;
    std::map<pid_t, RunningGame> games_;
};

// ---- a game's WebSocket ------------------------------------------------------

class GameConnection : public std::enable_shared_from_this<GameConnection> {
public:
    GameConnection(Door& door, beast::tcp_stream&& stream, std::string member, std::string token, std::string address)
        : door_(door),
          ws_(std::move(stream)),
          pty_(door.ioc),
          afterEnd_(door.ioc),
          member_(std::move(member)),
          token_(std::move(token)),
          address_(std::move(address)) {
        // Counted from construction, before the WebSocket handshake is done.
        ++door_.openGames;
    }
    ~GameConnection() { --door_.openGames; }

    void start(Request request) {
        // The WebSocket keeps its own time: handshake, idle, pings.
        beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& res) { res.set(http::field::server, "korvalis-web"); }));
        // A message over 4 KiB fails the read, and fromSocket then ends the connection.
        ws_.read_message_max(MessageLimit);
        ws_.binary(true);
        // The request must outlive the handshake: Beast reads it as it goes.
        upgrade_ = std::move(request);
        // Like every handler here, it holds a shared_ptr to this connection, which lives as long
        // as any of its operations is pending.
        ws_.async_accept(upgrade_, [self = shared_from_this()](beast::error_code ec) { self->accepted(ec); });
    }

    // The page is gone, or the door closes: the game is hung up as a
    // dropped SSH connection hangs it up.
    void end() {
        // Runs once; later calls, from handlers finishing with errors after the close, return at
        // once.
        if (ended_) return;
        ended_ = true;
        // pid_ is -1 before the game starts and after it is reaped, so only a live game is hung
        // up.
        if (pid_ > 0) door_.hangUp(pid_);
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).close();
        // Closing the terminal and cancelling the timer makes their pending handlers finish with
        // errors, which return at once as ended_ is set.
        pty_.close(ignored);
        afterEnd_.cancel();
    }

    // The game's process ended (and is reaped): what it wrote last is taken
    // from its terminal, then the page gets a normal close.
    void gameEnded() {
        // Cleared first, so a later end() no longer hangs up a process that was reaped.
        pid_ = -1;
        // 300 ms after the reap the terminal is closed and the page gets its close, unless a read
        // error came first or the page ended meanwhile.
        afterEnd_.expires_after(AfterGameEnded);
        afterEnd_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec && !self->ended_) self->terminalDone();
        });
    }

private:
    void accepted(beast::error_code ec) {
        // A failed handshake ends the connection; no game is started.
        if (ec) return end();
        TerminalChild child;
        std::string error;
        if (!door_.startGame(member_, child, error)) {
            logLine("the game of %s could not be started: %s", member_.c_str(), error.c_str());
            // No game: the page still gets a normal close, and its socket is read so that its own
            // close or error is seen.
            gameOver_ = true;
            flush();
            readSocket();
            return;
        }
        pid_ = child.pid;
        pty_.assign(child.master);
        // Registered only once the process exists, so reap() finds it and logout or stop can reach
        // it.
        door_.gameStarted(pid_, shared_from_this(), member_, token_, address_);
        readTerminal();
        readSocket();
    }

    void terminalDone() {
        gameOver_ = true;
        beast::error_code ignored;
        pty_.close(ignored);
        flush();
    }

    // At most 4096 bytes a read, into fromGame_, with one read pending at a time.
    void readTerminal() {
        pty_.async_read_some(asio::buffer(fromGame_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->fromTerminal(ec, n);
        });
    }

    void fromTerminal(beast::error_code ec, std::size_t n) {
        if (ended_) return;
        // EIO: the game and everything it started have let go of the
        // terminal. Whatever ends the reading ends the game's output.
        if (ec) return terminalDone();
        // out_.front() may be in a write, so a piece is appended only to a back that is not the
        // front, that is with two or more queued: with 16000 bytes at the back, a 100-byte piece
        // joins it (16100 ≤ 16384), a 500-byte one starts a new entry.
        const std::string_view data(fromGame_.data(), n);
        // Small pieces that come while a frame is on its way go out as one.
        if (out_.size() >= 2 && out_.back().size() + n <= FrameMost)
            out_.back().append(data);
        else
            out_.emplace_back(data);
        outBytes_ += n;
        flush();
        // Reading stops at 64 KiB unsent and starts again in written() once below 32 KiB, so a
        // slow page makes the game wait on its own terminal writes.
        if (outBytes_ < OutputLimit)
            readTerminal();
        else
            terminalPaused_ = true;
    }

    void flush() {
        // One write at a time; nothing is sent after end() or once the close has begun.
        if (writing_ || ended_ || closing_) return;
        if (out_.empty()) {
            // The game's end becomes a normal close only after all queued output is sent; end()
            // follows whatever the close gives.
            if (gameOver_) {
                closing_ = true;
                ws_.async_close(websocket::close_code::normal,
                                [self = shared_from_this()](beast::error_code) { self->end(); });
            }
            return;
        }
        writing_ = true;
        ws_.async_write(asio::buffer(out_.front()),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->written(ec); });
    }

    void written(beast::error_code ec) {
        writing_ = false;
        if (ec) return end();
        // The front was the message just written; its bytes leave the count.
        outBytes_ -= out_.front().size();
        out_.pop_front();
        // is_open() keeps a closed terminal from being read again.
        if (terminalPaused_ && outBytes_ < OutputLimit / 2 && pty_.is_open()) {
            terminalPaused_ = false;
            readTerminal();
        }
        flush();
    }

    void readSocket() {
        ws_.async_read(fromPage_,
                       [self = shared_from_this()](beast::error_code ec, std::size_t) { self->fromSocket(ec); });
    }

    // Keys from the page. Only the next message is read once these are with
    // the game, so a page that types faster than the game reads waits.
    void fromSocket(beast::error_code ec) {
        if (ec) return end();  // closed, broken, or a frame beast refused
        // Keys come as text messages; a binary one ends the connection.
        if (!ws_.got_text()) return end();
        // Keys after the game's end are dropped, and reading goes on so the page's close is still
        // seen.
        if (gameOver_ || !pty_.is_open()) {
            fromPage_.consume(fromPage_.size());
            return readSocket();
        }
        // The buffer is consumed and the next message read only after the whole message reached
        // the terminal; the write's error is not looked at.
        asio::async_write(pty_, fromPage_.data(), [self = shared_from_this()](beast::error_code, std::size_t) {
            self->fromPage_.consume(self->fromPage_.size());
            if (!self->ended_) self->readSocket();
        });
    }

    Door& door_;
    websocket::stream<beast::tcp_stream> ws_;
    Request upgrade_;
    asio::posix::stream_descriptor pty_;
    asio::steady_timer afterEnd_;
    std::string member_, token_, address_;
    pid_t pid_ = -1;
    std::array<char, 4096> fromGame_{};
    beast::flat_buffer fromPage_;
    std::deque<std::string> out_;
    // Bytes in out_, the front included while it is being written.
    std::size_t outBytes_ = 0;
    bool writing_ = false, terminalPaused_ = false, gameOver_ = false, closing_ = false, ended_ = false;
};

// ---- an HTTP connection ------------------------------------------------------

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(Door& door, tcp::socket socket) : door_(door), stream_(std::move(socket)) { ++door_.connections; }
    ~HttpConnection() { --door_.connections; }

    void start() {
        beast::error_code ec;
        // The peer's address, taken once; "?" when the socket has none any more. clientAddress may
        // put the proxy's entry in its place.
        const tcp::endpoint peer = stream_.socket().remote_endpoint(ec);
        peer_ = ec ? std::string("?") : peer.address().to_string();
        readRequest();
    }

    // The answer to a login, once its password has been checked.
    void send(Response response, bool keepAlive, bool head = false) {
        response.keep_alive(keepAlive);
        auto res = std::make_shared<Response>(std::move(response));
        // For HEAD the body is dropped while Content-Length still gives its size.
        if (head) {
            const std::size_t length = res->body().size();
            res->body().clear();
            res->content_length(length);
        }
        stream_.expires_after(WriteTimeout);
        // res is captured so the response outlives the asynchronous write; after an error, or
        // without keep-alive, the connection is closed instead of read again.
        http::async_write(stream_, *res,
                          [self = shared_from_this(), res, keepAlive](beast::error_code ec, std::size_t) {
                              if (ec || !keepAlive) return self->close();
                              self->readRequest();
                          });
    }

private:
    void readRequest() {
        // A fresh parser for each request, a Beast parser reading one message; buffer_ keeps what
        // the client sent ahead of it.
        parser_.emplace();
        parser_->header_limit(HeaderLimit);
        parser_->body_limit(BodyLimit);
        stream_.expires_after(RequestTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->requestRead(ec); });
    }

    void close() {
        beast::error_code ignored;
        // The send side is shut first so the peer sees the end of what was written.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    void requestRead(beast::error_code ec) {
        // A request over a limit, or over the buffer, gets 413 and the connection is closed after
        // it.
        if (ec == http::error::body_limit || ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return send(textResponse(http::status::payload_too_large, 11, "Anfrage zu groß."), false);
        // A client that went away, or sent nothing within RequestTimeout, gets no answer.
        if (ec == http::error::end_of_stream || ec == beast::error::timeout) return close();
        // Anything else the parser refused ends this connection, and only it.
        if (ec && ec.category() == http::make_error_code(http::error::bad_method).category())
            return send(textResponse(http::status::bad_request, 11, "Fehlerhafte Anfrage."), false);
        if (ec) return close();
        handle(parser_->release());
    }

    void handle(Request req) {
        const unsigned version = req.version();
        const bool keepAlive = req.keep_alive();
        const bool behind = door_.options.behindProxy;
        // X-Forwarded-Proto is believed only behind the proxy; a direct client could send any
        // value.
        const bool https = behind && equalsNoCase(trimmed(req["X-Forwarded-Proto"]), "https");
        const std::string address = clientAddress(peer_, req["X-Forwarded-For"], behind);
        const std::string_view target = req.target();
        // The query string is dropped before any route is matched.
        const std::string_view path = target.substr(0, target.find('?'));
        const std::string token = tokenOfCookie(req[http::field::cookie]);
        const int64_t now = nowMs();
        // No cookie, or the token of no live session, leaves member empty.
        const std::optional<std::string> member = token.empty() ? std::nullopt : door_.sessions.member(token, now);
        const http::verb method = req.method();
        const bool head = method == http::verb::head;

        if (path == "/ws") {
            if (method != http::verb::get || !websocket::is_upgrade(req))
                return send(textResponse(http::status::bad_request, version, "Nur für das Spiel der Seite."), false);
            // The Origin must be this site, so a page of another site cannot open a game with the
            // member's cookie.
            if (!member || !sameOrigin(req[http::field::origin], req[http::field::host], https))
                return send(textResponse(http::status::forbidden, version, "Verboten."), false);
            if (!door_.mayOpenGame()) return send(fullResponse(version), false);
            // The stream moves into the game, and this connection starts no more operations of its
            // own.
            auto game = std::make_shared<GameConnection>(door_, std::move(stream_), *member, token, address);
            game->start(std::move(req));
            return;
        }
        if (method == http::verb::post) {
            // A form of another site never reaches the door's doings.
            if (req.find(http::field::origin) != req.end() &&
                !sameOrigin(req[http::field::origin], req[http::field::host], https))
                return send(textResponse(http::status::forbidden, version, "Verboten."), false);
            if (path == "/login") return login(req, address, https);
            if (path == "/logout") {
                // A redirect to / whether or not the token was live.
                if (!token.empty()) door_.logout(token);
                return send(redirect("/", version), keepAlive);
            }
            return send(textResponse(http::status::not_found, version, "Nicht gefunden."), keepAlive);
        }
        if (method != http::verb::get && !head) {
            Response res = textResponse(http::status::method_not_allowed, version, "Nicht erlaubt.");
            res.set(http::field::allow, "GET, HEAD, POST");
            return send(std::move(res), keepAlive);
        }
        if (path == "/") {
            // A live session goes straight to the game page.
            if (member) return send(redirect("/play", version), keepAlive, head);
            return send(makeResponse(http::status::ok, version, "text/html; charset=utf-8", loginPage("")), keepAlive,
                        head);
        }
        // /play without a session, or without a built-in play.html, shows the login page with 200,
        // not a redirect.
        if (path == "/play") {
            const PageFile* play = pageFile("play.html");
            if (member && play)
                return send(
                    makeResponse(http::status::ok, version, "text/html; charset=utf-8", std::string(play->body)),
                    keepAlive, head);
            return send(makeResponse(http::status::ok, version, "text/html; charset=utf-8", loginPage("")), keepAlive,
                        head);
        }
        constexpr std::string_view staticPrefix = "/static/", xtermPrefix = "/xterm/";
        if (path.starts_with(staticPrefix)) {
            const std::string_view name = path.substr(staticPrefix.size());
            // Built-in files by name, .html excepted so pages are reached only at their routes; an
            // unknown name falls through to 404.
            if (const PageFile* file = pageFile(name); file && !name.ends_with(".html"))
                return send(
                    makeResponse(http::status::ok, version, contentTypeOf(name), std::string(file->body), "no-cache"),
                    keepAlive, head);
        }
        if (path.starts_with(xtermPrefix)) {
            const std::string_view name = path.substr(xtermPrefix.size());
            if (isXtermFileName(name)) {
                std::optional<std::string> data;
                // With no xterm folder given, the built-in copy is tried first, then
                // DebianXtermDir; with one given, only that folder.
                if (door_.options.xtermDir.empty()) {
                    // Debian's own browser file of xterm.js only calls
                    // require(); the build joins the modules into one.
                    if (const PageFile* file = pageFile("xterm/" + std::string(name)))
                        data = std::string(file->body);
                    else
                        data = readBelow(DebianXtermDir, name);
                } else {
                    data = readBelow(door_.options.xtermDir, name);
                }
                if (data)
                    return send(
                        makeResponse(http::status::ok, version, contentTypeOf(name), std::move(*data), "no-cache"),
                        keepAlive, head);
            }
        }
        return send(textResponse(http::status::not_found, version, "Nicht gefunden."), keepAlive, head);
    }

    // Every POST to /login is queued, form or not: a body that is no login form goes with an empty
    // name and fails in pumpLogins like a wrong password, costing its address one of its tries.
    void login(const Request& req, const std::string& address, bool https) {
        WaitingLogin waiting;
        waiting.connection = shared_from_this();
        waiting.address = address;
        waiting.https = https;
        waiting.version = req.version();
        waiting.keepAlive = req.keep_alive();
        std::string name, password;
        if (isFormContentType(req[http::field::content_type]) && decodeLoginForm(req.body(), name, password)) {
            waiting.givenName = name;
            // A name that is no member's name stays in givenName only; name stays "", the one key
            // all such logins are counted under in the guard.
            if (club::isLogin(name)) waiting.name = name;
            waiting.password = std::move(password);
        }
        // password was moved from; whatever the local string still holds is wiped.
        sodium_memzero(password.data(), password.size());
        door_.login(std::move(waiting));
    }

    Door& door_;
    beast::tcp_stream stream_;
    // At most a request at both limits plus 1 KiB is buffered; more is a buffer overflow, answered
    // 413.
    beast::flat_buffer buffer_{HeaderLimit + BodyLimit + 1024};
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string peer_;
};

// ---- the door ----------------------------------------------------------------

Door::Door(const ServerOptions& opts) : options(opts), sessions(opts.maxSessions) {
    // The game's whole environment: fixed TERM, LANG and PATH, HOME only when it is an absolute
    // path, USER and LOGNAME when the account's login is known, and each KORVALIS_ variable of
    // this process.
    const auto add = [this](const std::string& name, const std::string& value) {
        gameEnvironment_.push_back(name + "=" + value);
    };
    add("TERM", "xterm-256color");
    add("LANG", "C.UTF-8");
    add("PATH", "/usr/local/bin:/usr/bin:/bin");
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') add("HOME", home);
    const std::string login = club::currentLogin();
    if (!login.empty()) {
        add("USER", login);
        add("LOGNAME", login);
    }
    // The game's own settings (a seed, the length of a pause), as the door's
    // starter gave them.
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).starts_with("KORVALIS_")) gameEnvironment_.emplace_back(*e);
}

// The pool stops taking queued checks and join waits for any running one, before the members a
// check uses and the loop it posts to are destroyed.
Door::~Door() {
    checks_.stop();
    checks_.join();
}

bool Door::listen(std::string& error) {
    beast::error_code ec;
    const asio::ip::address address = asio::ip::make_address(options.address, ec);
    if (ec) {
        error = "no address to listen on: " + options.address;
        return false;
    }
    // With port 0 the system chooses; the log shows the port actually bound.
    const tcp::endpoint endpoint(address, options.port);
    acceptor_.open(endpoint.protocol(), ec);
    // Each step runs only when the one before succeeded, and the first error is reported.
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + options.address + ":" + std::to_string(options.port) + ": " + ec.message();
        return false;
    }
    const tcp::endpoint bound = acceptor_.local_endpoint(ec);
    const std::string host =
        bound.address().is_v6() ? "[" + bound.address().to_string() + "]" : bound.address().to_string();
    logLine("serving the club %s at http://%s:%u/ (at most %d games)", options.clubDir.c_str(), host.c_str(),
            static_cast<unsigned>(bound.port()), options.maxSessions);
    return true;
}

// Blocks until stop() stops the loop.
void Door::run() {
    accept();
    waitForChildren();
    stopSignals_.async_wait([this](beast::error_code ec, int) {
        if (!ec) stop();
    });
    ioc.run();
}

void Door::accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
        // After stop the acceptor is closed and the accept is not renewed.
        if (stopping) return;
        if (ec) {
            // Out of descriptors, most likely: try again in a moment rather
            // than spin.
            if (ec != asio::error::operation_aborted) {
                // Any other error is retried every 100 ms until an accept succeeds.
                retryAccept_.expires_after(std::chrono::milliseconds(100));
                retryAccept_.async_wait([this](beast::error_code e) {
                    if (!e) accept();
                });
            }
            return;
        }
        // A game's screen goes out in small writes as the terminal gives
        // them; held back until the page acknowledges the last, the end of a
        // redraw would wait for the next key.
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        // With the default 64 sessions the limit is 4 * 64 + 64 = 320 connections.
        if (connections >= connectionLimit(options.maxSessions))
            refuseFull(std::move(socket));
        else
            std::make_shared<HttpConnection>(*this, std::move(socket))->start();
        accept();
    });
}

// The "voll" page, handed to the socket's buffer at once and the connection
// closed: a connection beyond the limit gets nothing that could wait.
void Door::refuseFull(tcp::socket socket) {
    // The response is serialised by hand and given to one non-blocking send, which takes what fits
    // in the socket buffer; every error is ignored.
    Response res = fullResponse(11);
    res.keep_alive(false);
    std::ostringstream text;
    text << res;
    const std::string bytes = text.str();
    beast::error_code ec;
    socket.non_blocking(true, ec);
    socket.send(asio::buffer(bytes), 0, ec);
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
}

// ---- logins ------------------------------------------------------------------

void Door::login(WaitingLogin login) {
    // Over 256 waiting, the login is answered with the full page at once and its password wiped.
    if (waiting_.size() >= WaitingLoginsMost) {
        logLine("login of %s from %s refused: too many logins waiting", loggedName(login.name).c_str(),
                login.address.c_str());
        sodium_memzero(login.password.data(), login.password.size());
        login.connection->send(fullResponse(login.version), false);
        return;
    }
    waiting_.push_back(std::move(login));
    pumpLogins();
}

// Starts the checks that may run: at most CheckLanes at once, and one at a
// time per name and per address, so that the failures of one are counted
// before the next of the same is let through.
void Door::pumpLogins() {
    // Loops over the queue while lanes are free; a login whose name or address is in a check stays
    // in place, and later ones may pass it.
    for (auto it = waiting_.begin(); it != waiting_.end() && checking_ < CheckLanes;) {
        if (namesInCheck_.count(it->name) || addressesInCheck_.count(it->address)) {
            ++it;
            continue;
        }
        WaitingLogin login = std::move(*it);
        it = waiting_.erase(it);
        const int64_t now = nowMs();
        // The guard is asked only as a login leaves the queue, after earlier failures of its name
        // and address were counted.
        if (!guard.mayTry(login.name, login.address, now)) {
            logLine("login of %s from %s refused without checking: too many failed logins in a minute",
                    loggedName(login.givenName).c_str(), login.address.c_str());
            sodium_memzero(login.password.data(), login.password.size());
            login.connection->send(makeResponse(http::status::unauthorized, login.version, "text/html; charset=utf-8",
                                                loginPage(LoginFailedText)),
                                   login.keepAlive);
            continue;
        }
        // No member's name: failed at once, with no check on the pool.
        if (login.name.empty()) {
            finishLogin(std::move(login), false);
            continue;
        }
        // Asked on the loop thread; the login succeeds only when both this and the password check
        // say yes.
        const bool player = club::isPlayer(options.clubDir, login.name);
        namesInCheck_.insert(login.name);
        addressesInCheck_.insert(login.address);
        ++checking_;
        // Moved into a shared_ptr so both posted lambdas can carry it.
        auto shared = std::make_shared<WaitingLogin>(std::move(login));
        asio::post(checks_, [this, shared, player] {
            const bool right = checkPassword(options.clubDir, shared->name, shared->password);
            // Wiped on the pool thread as soon as it is checked.
            sodium_memzero(shared->password.data(), shared->password.size());
            // Back on the loop thread: the marks are cleared, the answer sent, and the queue
            // pumped again, a lane and perhaps a name or address being free.
            asio::post(ioc, [this, shared, right, player] {
                namesInCheck_.erase(shared->name);
                addressesInCheck_.erase(shared->address);
                --checking_;
                finishLogin(std::move(*shared), right && player);
                pumpLogins();
            });
        });
    }
}

void Door::finishLogin(WaitingLogin login, bool right) {
    sodium_memzero(login.password.data(), login.password.size());
    const int64_t now = nowMs();
    if (!right) {
        // The failure counts against the name ("" for any that is no member's name) and the
        // address.
        guard.failed(login.name, login.address, now);
        logLine("login of %s from %s failed", loggedName(login.givenName).c_str(), login.address.c_str());
        login.connection->send(makeResponse(http::status::unauthorized, login.version, "text/html; charset=utf-8",
                                            loginPage(LoginFailedText)),
                               login.keepAlive);
        return;
    }
    // nullopt when the session table is full: the password was right but the full page is sent,
    // and no failure is counted.
    const std::optional<std::string> token = sessions.open(login.name, now);
    if (!token) {
        logLine("login of %s from %s turned away: the club is full", login.name.c_str(), login.address.c_str());
        login.connection->send(fullResponse(login.version), false);
        return;
    }
    logLine("login of %s from %s", login.name.c_str(), login.address.c_str());
    Response res = redirect("/play", login.version);
    res.set(http::field::set_cookie, sessionCookie(*token, login.https));
    login.connection->send(std::move(res), login.keepAlive);
}

void Door::logout(const std::string& token) {
    // The member is looked up before the session is closed, for the log; for an unknown or expired
    // token no game is ended.
    const std::optional<std::string> member = sessions.member(token, nowMs());
    sessions.close(token);
    if (!member) return;
    logLine("logout of %s", member->c_str());
    // Each game opened with this token is ended through its live connection.
    for (auto& [pid, game] : games_)
        if (game.token == token)
            if (auto connection = game.connection.lock()) connection->end();
}

// ---- games -------------------------------------------------------------------

bool Door::startGame(const std::string& member, TerminalChild& child, std::string& error) {
    // The game is given the club folder and the member as its seat, and gameEnvironment_ as its
    // whole environment.
    const std::vector<std::string> argv = {options.korvalis, "--club", options.clubDir, "--seat", member};
    return startOnTerminal(argv, gameEnvironment_, child, error);
}

void Door::gameStarted(pid_t pid, const std::shared_ptr<GameConnection>& connection, const std::string& member,
                       const std::string& token, const std::string& address) {
    RunningGame& game = games_[pid];
    game.connection = connection;
    game.member = member;
    game.token = token;
    game.address = address;
    game.startedMs = nowMs();
    logLine("game of %s started (process %d) from %s", member.c_str(), static_cast<int>(pid), address.c_str());
}

// SIGHUP to the game's process group, and SIGKILL when it is still there a
// while later. Only a game not yet reaped is signalled: its number cannot
// have gone to another process.
void Door::hangUp(pid_t pid) {
    // A game not in the table, or already hung up, is left alone.
    auto it = games_.find(pid);
    if (it == games_.end() || it->second.hungUp) return;
    it->second.hungUp = true;
    ::kill(-pid, SIGHUP);
    // The game gets HangUpGrace, 5 s; the timer is its RunningGame's, so reaping the game destroys
    // it and the kill is not sent.
    it->second.killTimer = std::make_unique<asio::steady_timer>(ioc, HangUpGrace);
    it->second.killTimer->async_wait([this, pid](beast::error_code ec) {
        if (ec) return;
        // Only a game not yet reaped, so the negative pid still names its process group.
        if (games_.count(pid)) {
            logLine("game process %d did not end when hung up: killed", static_cast<int>(pid));
            ::kill(-pid, SIGKILL);
        }
    });
}

void Door::waitForChildren() {
    // Re-armed after each SIGCHLD; one signal may stand for several children, so reap() loops.
    childSignals_.async_wait([this](beast::error_code ec, int) {
        if (ec) return;
        reap();
        waitForChildren();
    });
}

void Door::reap() {
    int status = 0;
    pid_t pid;
    // WNOHANG: takes each child that has ended and returns when none is left, never waiting.
    while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
        auto it = games_.find(pid);
        // Children not among the games are reaped and not logged.
        if (it == games_.end()) continue;
        const int64_t seconds = (nowMs() - it->second.startedMs) / 1000;
        if (WIFSIGNALED(status))
            logLine("game of %s ended (process %d, signal %d) after %lld s", it->second.member.c_str(),
                    static_cast<int>(pid), WTERMSIG(status), static_cast<long long>(seconds));
        else
            logLine("game of %s ended (process %d, status %d) after %lld s", it->second.member.c_str(),
                    static_cast<int>(pid), WEXITSTATUS(status), static_cast<long long>(seconds));
        // The page, if still there, is told; the entry goes, and with it any kill timer.
        if (auto connection = it->second.connection.lock()) connection->gameEnded();
        games_.erase(it);
    }
}

void Door::stop() {
    // No new connections and no accept retry; each game is ended through its page, or hung up
    // directly when the page is gone.
    stopping = true;
    beast::error_code ignored;
    acceptor_.close(ignored);
    retryAccept_.cancel();
    logLine("stopping: hanging up %zu games", games_.size());
    std::vector<pid_t> pids;
    // The pids are copied first, so the loop does not walk games_ while end() and hangUp work on
    // it.
    for (auto& [pid, game] : games_) pids.push_back(pid);
    for (const pid_t pid : pids) {
        auto it = games_.find(pid);
        if (it == games_.end()) continue;
        if (auto connection = it->second.connection.lock())
            connection->end();
        else
            hangUp(pid);
    }
    // Waits at most HangUpGrace plus one second, 6000 ms, time for the kill timers to fire and the
    // killed games to be reaped.
    waitForGamesToEnd(nowMs() + std::chrono::duration_cast<std::chrono::milliseconds>(HangUpGrace).count() + 1000);
}

void Door::waitForGamesToEnd(int64_t deadlineMs) {
    // Checked every 50 ms; stopping the loop returns run().
    if (games_.empty() || nowMs() > deadlineMs) {
        ioc.stop();
        return;
    }
    stopTimer_.expires_after(std::chrono::milliseconds(50));
    stopTimer_.async_wait([this, deadlineMs](beast::error_code ec) {
        if (!ec) waitForGamesToEnd(deadlineMs);
    });
}

}  // namespace

// SIGPIPE is ignored so a write to a closed socket or terminal fails with an error instead of
// ending the door.
bool serve(const ServerOptions& options, std::string& error) {
    ::signal(SIGPIPE, SIG_IGN);
    Door door(options);
    if (!door.listen(error)) return false;
    door.run();
    logLine("stopped");
    return true;
}

}  // namespace korvalis::web
