#!/usr/bin/python3
"""korvalis-web over plain sockets: a club of two members, anna and bernd,
with one game G for both and a password each, served on a free port of
127.0.0.1, and what the door lets through and what not.

The login page; a wrong password, an unknown name and a broken form all get
the same 401 page; the right password a 303 to /play and a session cookie
(HttpOnly, SameSite=Strict, Secure only when the proxy says https); the
sixth failed login of a name in a minute is refused without its password
being checked. The game's WebSocket is refused (403) without a session,
with another Origin, or without one; with both it carries the club screen,
and keys sent back reach the game. Two pages of one member: the second is
told the game is being played. A WebSocket frame the server must refuse,
an oversized request and a malformed one each end their own connection
while the others go on. With --max-sessions 1 the second login and the
second game get the "voll" page. SIGTERM hangs up every game and ends the
server with status 0.

    tests/web/server.py KORVALIS-WEB KORVALIS-CLUB
"""

import base64
import hashlib
import http.client
import os
import re
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

NAME = "web-server"
FAILED = []


def fail(text):
    print(f"FAIL: {text}", flush=True)
    FAILED.append(text)


def check(condition, text):
    if not condition:
        fail(text)
    return condition


if len(sys.argv) != 3:
    print(f"usage: {sys.argv[0]} KORVALIS-WEB KORVALIS-CLUB", file=sys.stderr)
    sys.exit(2)
WEB, CLUB = (os.path.abspath(p) for p in sys.argv[1:])
if not shutil.which("ssh-keygen"):
    print(f"{NAME}: ssh-keygen (openssh-client) is needed to give the members their keys", file=sys.stderr)
    sys.exit(1)

WORK = tempfile.mkdtemp(prefix="korvalis-web-server.")
DIR = os.path.join(WORK, "club")
ENV = dict(os.environ, HOME=os.path.join(WORK, "home"), LC_ALL="C.UTF-8")
ENV.pop("LANGUAGE", None)
os.mkdir(ENV["HOME"], 0o700)
SERVERS = []


def club(*args, stdin=None):
    done = subprocess.run([CLUB, DIR, *args], input=stdin, capture_output=True, text=True, env=ENV, timeout=30)
    if done.returncode != 0:
        raise SystemExit(f"{NAME}: korvalis-club {' '.join(args)} ended with {done.returncode}: {done.stderr}")
    return done.stdout


def make_club():
    passwords = {}
    for member in ("anna", "bernd"):
        key = os.path.join(WORK, member)
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key], check=True)
        with open(key + ".pub") as public:
            club("add", member, "-", stdin=public.read())
        passwords[member] = "Pw+" + secrets.token_urlsafe(9) + "&ä%="
        club("passwd", member, stdin=passwords[member] + "\n")
    club("new", "G", "--humans", "anna,bernd", "--cpus", "1", "--seed", "7")
    return passwords


class Server:
    """korvalis-web on a free port of 127.0.0.1, its log in a file."""

    def __init__(self, *options):
        self.log_path = os.path.join(WORK, f"web{len(SERVERS)}.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [WEB, DIR, "--listen", "127.0.0.1:0", *options],
            stdin=subprocess.DEVNULL,
            stdout=self.log,
            stderr=self.log,
            env=ENV,
        )
        SERVERS.append(self)
        deadline = time.time() + 10
        self.port = None
        while self.port is None and time.time() < deadline:
            found = re.search(r"at http://127\.0\.0\.1:(\d+)/", self.text())
            if found:
                self.port = int(found.group(1))
            elif self.process.poll() is not None:
                break
            else:
                time.sleep(0.05)
        if self.port is None:
            raise SystemExit(f"{NAME}: korvalis-web did not start: {self.text()}")
        self.host = f"127.0.0.1:{self.port}"

    def text(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def lines(self, pattern):
        return [line for line in self.text().splitlines() if re.search(pattern, line)]

    def wait_log(self, pattern, seconds=10):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if self.lines(pattern):
                return True
            time.sleep(0.05)
        return False

    def request(self, method, path, body=None, headers=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        conn.request(method, path, body=body, headers=headers or {})
        response = conn.getresponse()
        data = response.read()
        conn.close()
        return response, data.decode("utf-8", errors="replace")

    def login(self, name, password, headers=None, body=None):
        form = body if body is not None else urllib.parse.urlencode({"name": name, "password": password})
        all_headers = {"Content-Type": "application/x-www-form-urlencoded"}
        all_headers.update(headers or {})
        return self.request("POST", "/login", form, all_headers)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return None


def cookie_of(response):
    value = response.getheader("Set-Cookie") or ""
    return value.split(";", 1)[0]


# --- a WebSocket by hand, for the test only ------------------------------------------

class Socket:
    def __init__(self, server, cookie=None, origin=None, headers=None):
        self.sock = socket.create_connection(("127.0.0.1", server.port), timeout=10)
        key = base64.b64encode(os.urandom(16)).decode()
        lines = [
            "GET /ws HTTP/1.1",
            f"Host: {server.host}",
            "Upgrade: websocket",
            "Connection: Upgrade",
            f"Sec-WebSocket-Key: {key}",
            "Sec-WebSocket-Version: 13",
        ]
        if cookie:
            lines.append(f"Cookie: {cookie}")
        if origin:
            lines.append(f"Origin: {origin}")
        lines += [f"{k}: {v}" for k, v in (headers or {}).items()]
        self.sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.sock.recv(4096)
            if not chunk:
                break
            data += chunk
        head, _, self.pending = data.partition(b"\r\n\r\n")
        self.head = head.decode(errors="replace")
        self.status = int(self.head.split()[1]) if self.head.startswith("HTTP/") else 0
        accept = base64.b64encode(hashlib.sha1((key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest())
        self.accepted = self.status == 101 and f"Sec-WebSocket-Accept: {accept.decode()}" in self.head
        self.output = b""
        self.closed = None  # the close code, once the server closed

    def _read(self, n):
        while len(self.pending) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError
            self.pending += chunk
        data, self.pending = self.pending[:n], self.pending[n:]
        return data

    def frame(self):
        first, second = self._read(2)
        if second & 0x80:
            raise ValueError("a server frame with a mask")
        length = second & 0x7F
        if length == 126:
            length = int.from_bytes(self._read(2), "big")
        elif length == 127:
            length = int.from_bytes(self._read(8), "big")
        return first & 0x0F, self._read(length)

    def screen(self):
        """What the game wrote, its escape sequences taken out: a cursor
        move as a space, colours as nothing, runs of spaces as one."""
        text = self.output.decode("utf-8", errors="replace")
        text = re.sub(r"\x1b\[[0-9;?]*m", "", text)
        text = re.sub(r"\x1b(\[[0-9;?]*[A-Za-z@`]|[()][0-9A-Za-z]|[=>78M])", " ", text)
        return re.sub(r"\s+", " ", text)

    def wait_for(self, pattern, seconds=10):
        """Reads frames until the screen shows `pattern` (True), or the time
        is up or the connection closed (False)."""
        deadline = time.time() + seconds
        while not re.search(pattern, self.screen()):
            left = deadline - time.time()
            if left <= 0 or self.closed is not None:
                return False
            self.sock.settimeout(left)
            try:
                opcode, payload = self.frame()
            except (socket.timeout, EOFError, OSError):
                return False
            if opcode == 2:
                self.output += payload
            elif opcode == 8:
                self.closed = int.from_bytes(payload[:2], "big") if len(payload) >= 2 else 1005
            elif opcode != 9 and opcode != 10:
                fail(f"the server sent a frame of opcode {opcode}")
        return True

    def wait_closed(self, seconds=10):
        self.wait_for(r"(?!x)x", seconds)
        return self.closed

    def send(self, data, opcode=1, masked=True):
        payload = data.encode() if isinstance(data, str) else data
        head = bytes([0x80 | opcode])
        length = len(payload)
        mask_bit = 0x80 if masked else 0
        if length < 126:
            head += bytes([mask_bit | length])
        else:
            head += bytes([mask_bit | 126]) + length.to_bytes(2, "big")
        if masked:
            key = os.urandom(4)
            head += key
            payload = bytes(b ^ key[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(head + payload)

    def drop(self):
        self.sock.close()


def connection_ended(sock, seconds=5):
    """True when the server closed the connection (after whatever it sent)."""
    sock.settimeout(seconds)
    try:
        while sock.recv(65536):
            pass
        return True
    except OSError:
        return False


def raw_exchange(server, data, seconds=5):
    """Sends bytes on a connection of their own; what came back before the
    server closed it, and whether it did."""
    s = socket.create_connection(("127.0.0.1", server.port), timeout=seconds)
    s.sendall(data)
    got = b""
    closed = False
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                closed = True
                break
            got += chunk
    except OSError:
        pass
    s.close()
    return got.decode("utf-8", errors="replace"), closed


def status_of(reply):
    found = re.match(r"HTTP/1\.[01] (\d{3}) ", reply)
    return int(found.group(1)) if found else 0


def game_free(seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if club("list").strip() == "G 2200 anna -":
            return True
        time.sleep(0.1)
    return False


# --- the checks ----------------------------------------------------------------------

def command_line():
    """--help and --version; bad usage is one line and status 2, a club
    folder it must not serve one line and status 1, before it listens."""
    def run(*args):
        done = subprocess.run([WEB, *args], stdin=subprocess.DEVNULL, capture_output=True, text=True, env=ENV,
                              timeout=10)
        return done.returncode, done.stdout, done.stderr

    status, out, err = run("--help")
    check(status == 0 and out.startswith("Usage: korvalis-web DIR") and not err, f"--help: {status} {out[:40]!r}")
    status, out, err = run("--version")
    check(status == 0 and re.fullmatch(r"korvalis-web [0-9][0-9.]*\n", out) is not None, f"--version: {out!r}")
    open_dir = os.path.join(WORK, "open")
    os.mkdir(open_dir, 0o700)
    os.chmod(open_dir, 0o750)
    for args, expected in (
        ([], 2),
        (["--bogus", DIR], 2),
        ([DIR, DIR], 2),
        ([DIR, "--listen"], 2),
        ([DIR, "--listen", "127.0.0.1"], 2),
        ([DIR, "--listen", "localhost:8080"], 2),
        ([DIR, "--listen", "::1:8080"], 2),
        ([DIR, "--listen=127.0.0.1:99999"], 2),
        ([DIR, "--max-sessions", "0"], 2),
        ([DIR, "--max-sessions", "x"], 2),
        ([DIR, "--max-sessions=-1"], 2),
        ([DIR, "--xterm"], 2),
        ([DIR, "--behind-proxy=yes"], 2),
        ([os.path.join(WORK, "no-such-club")], 1),
        ([open_dir], 1),
        ([DIR, "--korvalis", "/nonexistent/korvalis"], 1),
        ([DIR, "--xterm", os.path.join(WORK, "home")], 1),
    ):
        status, out, err = run(*args)
        check(status == expected and len(err.splitlines()) == 1 and err.startswith("korvalis-web: ") and not out,
              f"korvalis-web {' '.join(args)}: status {status}, not {expected}: {err!r}")


def main():
    passwords = make_club()
    command_line()
    web = Server()
    origin = f"http://{web.host}"

    # A connection that opens and says nothing holds nobody up.
    idle = socket.create_connection(("127.0.0.1", web.port))

    response, page = web.request("GET", "/")
    check(response.status == 200 and 'action="/login"' in page, f"GET /: {response.status}")
    check("Anmeldung fehlgeschlagen" not in page, "the first login page already says the login failed")
    check("default-src 'self'" in (response.getheader("Content-Security-Policy") or ""), "no Content-Security-Policy")
    response, page = web.request("GET", "/play")
    check(response.status == 200 and 'action="/login"' in page, "GET /play without a session is not the login page")
    for path in ("/static/korvalis-web.js", "/static/korvalis-web.css", "/xterm/xterm.js", "/xterm/xterm.css"):
        response, body = web.request("GET", path)
        check(response.status == 200 and len(body) > 100, f"GET {path}: {response.status}, {len(body)} bytes")
    response, body = web.request("GET", "/xterm/xterm.js")
    check("require(" not in body[:400] or "sources" in body, "/xterm/xterm.js is the stub that only calls require()")
    for path in ("/xterm/../../../etc/passwd", "/xterm/%2e%2e/xterm.js", "/static/index.html", "/nowhere"):
        response, _ = web.request("GET", path)
        check(response.status == 404, f"GET {path}: {response.status}, not 404")

    # Right: 303 to /play with the session's cookie; the cookie opens /play.
    response, _ = web.login("anna", passwords["anna"])
    anna = cookie_of(response)
    set_cookie = response.getheader("Set-Cookie") or ""
    check(response.status == 303 and response.getheader("Location") == "/play", f"anna's login: {response.status}")
    check(re.fullmatch(r"[^=]+=[0-9a-f]{64}", anna) is not None, f"the cookie is no 256-bit token: {anna}")
    for attribute in ("HttpOnly", "SameSite=Strict", "Path=/"):
        check(attribute in set_cookie, f"the cookie lacks {attribute}: {set_cookie}")
    check("Secure" not in set_cookie, f"a cookie over plain http is Secure: {set_cookie}")
    response, page = web.request("GET", "/play", headers={"Cookie": anna})
    check(response.status == 200 and "korvalis-web.js" in page, "GET /play with the cookie is not the game page")
    response, _ = web.request("GET", "/", headers={"Cookie": anna})
    check(response.status == 303 and response.getheader("Location") == "/play", "GET / with a session")
    response, _ = web.login("anna", passwords["anna"])
    anna2 = cookie_of(response)
    check(response.status == 303 and anna2 != anna, "anna's second login got no session of its own")
    check(web.lines(r"login of anna from 127\.0\.0\.1$") and not web.lines(re.escape(passwords["anna"])),
          "the log does not name anna's login, or names her password")

    # The WebSocket: a live session and this site's Origin, or 403.
    for cookie, from_origin, why in (
        (None, origin, "without a cookie"),
        ("session=" + "0" * 64, origin, "with a made-up session"),
        (anna, "http://evil.example", "with another Origin"),
        (anna, f"https://{web.host}", "with an https Origin over http"),
        (anna, None, "without an Origin"),
    ):
        ws = Socket(web, cookie, from_origin)
        check(ws.status == 403, f"/ws {why}: {ws.status}, not 403")
        ws.drop()
    check(not web.lines(r"game of .* started"), "a refused WebSocket started a game")

    # With both: 101, and the club screen comes; keys reach the game.
    tab1 = Socket(web, anna, origin)
    check(tab1.accepted, f"/ws with anna's session: {tab1.head.splitlines()[:1]}")
    check(tab1.wait_for(r"Club: anna") and tab1.wait_for(r"1 G 2200 Du bist am Zug"),
          f"anna's club screen did not come: {tab1.screen()[-300:]!r}")
    check(web.wait_log(r"game of anna started \(process \d+\) from 127\.0\.0\.1"), "no log line of anna's game")
    tab1.send("\r")
    check(tab1.wait_for(r"Welches Spiel \(1-1, 0=zurück\)"), "Enter typed in the page did not reach the game")
    tab1.send("1\r")
    deadline = time.time() + 10
    while club("list").strip() != "G 2200 anna anna" and time.time() < deadline:
        time.sleep(0.1)
    check(club("list").strip() == "G 2200 anna anna", f"anna's first page does not play G: {club('list')}")

    # A second page of anna: one sitting per game, whichever door.
    tab2 = Socket(web, anna2, origin)
    check(tab2.wait_for(r"Club: anna"), "anna's second page got no club screen")
    tab2.send("\r")
    tab2.wait_for(r"Welches Spiel")
    tab2.send("1\r")
    check(tab2.wait_for(r"Das Spiel G spielt gerade anna\."), f"the second page was not told: {tab2.screen()[-200:]!r}")

    # Closing the first page hangs its game up: the game is free again.
    tab1.drop()
    check(web.wait_log(r"game of anna ended \(process \d+, (signal|status) \d+\)"), "anna's game did not end")
    check(game_free(), f"G is still being played after the page closed: {club('list')}")

    # A frame the server must refuse (unmasked from a client) ends that
    # WebSocket, and its game, and nothing else.
    bad = Socket(web, anna2, origin)
    check(bad.wait_for(r"Club: anna"), "the third page got no club screen")
    games_before = len(web.lines(r"game of anna ended"))
    bad.send("x", masked=False)
    check(bad.wait_closed() is not None or connection_ended(bad.sock), "an unmasked frame did not end its WebSocket")
    bad.drop()  # rather than answer the server's close
    deadline = time.time() + 10
    while len(web.lines(r"game of anna ended")) == games_before and time.time() < deadline:
        time.sleep(0.05)
    check(len(web.lines(r"game of anna ended")) > games_before, "the refused WebSocket's game was not hung up")
    tab2.output = b""
    tab2.send("\x1b")
    check(tab2.wait_for(r"Spielen", 5) and tab2.closed is None, "the other page stopped with the refused frame")
    # Leaving the club screen ends the game, and the page gets a normal close.
    tab2.output = b""
    tab2.send("\x1b")
    check(tab2.wait_closed() == 1000, f"the game's end closed the WebSocket with {tab2.closed}, not 1000")

    # Wrong logins: the same page whatever was wrong.
    wrong = [
        web.login("anna", "falsch"),
        web.login("zoe", "falsch"),
        web.login("../../etc", "x"),
        web.login("", "", body="name=anna"),
        web.login("", "", body="name=anna&password=%zz"),
    ]
    bodies = {body for _, body in wrong}
    check(all(r.status == 401 for r, _ in wrong), f"wrong logins: {[r.status for r, _ in wrong]}")
    check(len(bodies) == 1 and "Anmeldung fehlgeschlagen" in bodies.pop(), "the wrong logins' pages differ")
    check(all(not r.getheader("Set-Cookie") for r, _ in wrong), "a wrong login set a cookie")

    # Five failures of anna in a minute; the sixth try is refused without
    # the password being checked, even the right one.
    times = []
    for _ in range(4):
        started = time.monotonic()
        response, body = web.login("anna", "falsch")
        times.append(time.monotonic() - started)
        check(response.status == 401, f"a wrong password: {response.status}")
    started = time.monotonic()
    refused, refused_body = web.login("anna", passwords["anna"])
    refused_time = time.monotonic() - started
    check(refused.status == 401 and refused_body == body, "the sixth login of anna was not the 401 page")
    check(len(web.lines(r"login of anna from 127\.0\.0\.1 failed")) == 5,
          f"failed logins of anna in the log: {len(web.lines(r'login of anna from .* failed'))}, not 5")
    check(len(web.lines(r"login of anna from 127\.0\.0\.1 refused without checking")) == 1,
          "the sixth login of anna is not logged as refused without checking")
    print(f"{NAME}: a checked wrong password took {min(times) * 1000:.0f} ms at least, "
          f"the refused one {refused_time * 1000:.0f} ms", flush=True)
    response, _ = web.login("bernd", passwords["bernd"])
    check(response.status == 303, "bernd cannot log in after anna's failures")

    # Oversized and malformed requests end their own connection only.
    keep = http.client.HTTPConnection("127.0.0.1", web.port, timeout=10)
    keep.request("GET", "/")
    first = keep.getresponse()
    check(first.status == 200 and first.read(), "the kept connection's first answer")
    big_header = b"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + b"a" * 9000 + b"\r\n\r\n"
    big_body = (b"POST /login HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                b"Content-Length: 5000\r\n\r\n" + b"n" * 5000)
    for data, what in ((big_header, "a 9 KiB header"), (big_body, "a 5000-byte body")):
        reply, closed = raw_exchange(web, data)
        check(status_of(reply) in (400, 413) and closed, f"{what}: '{reply[:40]}', closed {closed}")
    for data, what in (
        (b"GARBAGE\r\n\r\n", "a request line of one word"),
        (b"GET / HTTP/9.Z\r\n\r\n", "a bad version"),
        (b"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: abc\r\n\r\n", "a bad Content-Length"),
        (b"GET / HTTP/1.1\r\nNo header line\r\n\r\n", "a header without a colon"),
    ):
        reply, closed = raw_exchange(web, data)
        check(status_of(reply) == 400 and closed, f"{what}: '{reply[:40]}', closed {closed}")
    keep.request("GET", "/play", headers={"Cookie": anna})
    kept = keep.getresponse()
    check(kept.status == 200 and "korvalis-web.js" in kept.read().decode(), "the kept connection stopped working")
    keep.close()
    idle.close()

    # Logout ends the session.
    response, _ = web.request("POST", "/logout", headers={"Cookie": anna, "Origin": origin})
    check(response.status == 303 and response.getheader("Location") == "/", f"logout: {response.status}")
    response, page = web.request("GET", "/play", headers={"Cookie": anna})
    check('action="/login"' in page, "the session lived on after the logout")
    ws = Socket(web, anna, origin)
    check(ws.status == 403, f"/ws after the logout: {ws.status}")
    ws.drop()

    check(web.stop() == 0, "korvalis-web did not end with 0 on SIGTERM")

    # One session at most, behind a proxy that speaks https.
    full = Server("--max-sessions", "1", "--behind-proxy")
    proxied = {"X-Forwarded-Proto": "https", "X-Forwarded-For": "198.51.100.1, 203.0.113.9"}
    response, _ = full.login("bernd", passwords["bernd"], headers=proxied)
    bernd = cookie_of(response)
    check(response.status == 303 and "Secure" in (response.getheader("Set-Cookie") or ""),
          f"bernd's login behind the proxy: {response.status} {response.getheader('Set-Cookie')}")
    check(full.lines(r"login of bernd from 203\.0\.113\.9$"), "the proxy's address of bernd is not in the log")
    response, page = full.login("anna", passwords["anna"], headers=proxied)
    check(response.status == 503 and "Der Club ist voll" in page, f"the second login: {response.status}")
    plain = Socket(full, bernd, f"http://{full.host}", proxied)
    check(plain.status == 403, f"/ws with an http Origin when the proxy says https: {plain.status}")
    plain.drop()
    game = Socket(full, bernd, f"https://{full.host}", proxied)
    check(game.accepted and game.wait_for(r"Club: bernd"), "bernd's game behind the proxy did not come")
    second = Socket(full, bernd, f"https://{full.host}", proxied)
    check(second.status == 503, f"a second game with --max-sessions 1: {second.status}")
    second.drop()

    # SIGTERM with a game open: the game is hung up, the server ends with 0.
    check(full.stop() == 0, "korvalis-web with a game open did not end with 0 on SIGTERM")
    check(full.lines(r"game of bernd ended"), "SIGTERM did not hang up bernd's game")
    check(game.wait_closed(5) is not None or connection_ended(game.sock), "bernd's WebSocket stayed open")


try:
    main()
except SystemExit:
    raise
except Exception as e:  # a check that could not even run is a failure too
    fail(f"{type(e).__name__}: {e}")
finally:
    for server in SERVERS:
        server.stop()
    if FAILED:
        for server in SERVERS:
            print(f"--- {server.log_path}\n{server.text()}", flush=True)
    shutil.rmtree(WORK, ignore_errors=True)

if FAILED:
    print(f"{NAME}: {len(FAILED)} failed")
    sys.exit(1)
print(f"{NAME}: all passed")
