#!/usr/bin/python3
"""Many members at once in the club's web door: how fast a key comes back
as screen, and what a session costs the server.

    bench/web-load.py BUILD_DIR [--sessions 50] [--keys 200] [--settle-ms 250]
                                [--pause-ms 0] [--limit-ms 100]

Makes a club of --sessions members (m01, m02, ...) with a password and a
game each in a scratch folder, starts korvalis-web (a copy of BUILD_DIR's)
on a free port of 127.0.0.1 with --max-sessions 64, logs every member in
over HTTP, opens one WebSocket per session to /ws as the page does, and
waits until each shows its club screen. Then every session plays --keys
keys at the same time as the others: the arrows down and up in the club
screen's menu, each of which the game answers by drawing the highlight
anew. The latency of a key is the time from sending it to the first bytes
of screen after it; its screen has come once nothing more has come for
--settle-ms, and --pause-ms later the next key follows. The settling time
is longer than a delayed TCP acknowledgement (40 ms and more), so that the
rest of one key's screen held back that long is never taken for the next
key's answer; the time to the last bytes of a key's screen is reported too.

It reports the median and the 99th percentile of those latencies over all
keys, and the memory per session: the resident size of korvalis-web itself
before the logins and with all sessions open, the difference divided by the
sessions; the games' own processes (one korvalis per session, children of
korvalis-web) are counted apart, as resident and as proportional size. It
ends with status 1 when a key went unanswered or the 99th percentile is at
or over --limit-ms.

Only Python's standard library: the WebSocket handshake and frames of this
client are written here, the server's come from its library.
"""

import argparse
import base64
import hashlib
import http.client
import math
import os
import secrets
import selectors
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse

DOWN = "\x1b[B"
UP = "\x1b[A"
CLUB_SCREEN = "Am Zug".encode()
ACCEPT_GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


def fail(why):
    print(f"web-load: {why}", file=sys.stderr)
    sys.exit(1)


# --- The club ------------------------------------------------------------------------

def make_club(build, work, sessions):
    club_dir = os.path.join(work, "club")
    club = os.path.join(build, "korvalis-club")
    members = {}

    # add writes the members' keys into ~/.ssh/authorized_keys: of a home of
    # the run's own, never of the account running it.
    home = os.path.join(work, "home")
    os.makedirs(home, 0o700, exist_ok=True)
    env = dict(os.environ, HOME=home)

    def run(*args, stdin=None):
        done = subprocess.run(
            [club, club_dir, *args], input=stdin, capture_output=True, text=True, cwd=work, env=env
        )
        if done.returncode != 0:
            fail(f"korvalis-club {' '.join(args)}: {done.stdout}{done.stderr}")

    for i in range(1, sessions + 1):
        member = f"m{i:02d}"
        key = os.path.join(work, member)
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key], check=True)
        with open(key + ".pub") as public:
            run("add", member, "-", stdin=public.read())
        members[member] = secrets.token_urlsafe(12)
        run("passwd", member, stdin=members[member] + "\n")
        run("new", f"G{i:02d}", "--humans", member, "--cpus", "3", "--seed", str(i))
    return club_dir, members


def start_server(build, work, club_dir, max_sessions):
    env = dict(os.environ, HOME=os.path.join(work, "home"))
    for _ in range(5):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        server = subprocess.Popen(
            [
                os.path.join(build, "korvalis-web"),
                club_dir,
                "--listen",
                f"127.0.0.1:{port}",
                "--max-sessions",
                str(max_sessions),
            ],
            stdin=subprocess.DEVNULL,
            stdout=open(os.path.join(work, "web.log"), "w"),
            stderr=subprocess.STDOUT,
            cwd=work,
            env=env,
        )
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and server.poll() is None:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                return server, port
            except OSError:
                time.sleep(0.05)
        if server.poll() is None:
            server.kill()
        server.wait()
    fail("korvalis-web did not start on a free port")


# --- Memory and time of processes ----------------------------------------------------

def status_kb(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def children(pid):
    """Every process below pid."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                parents.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [pid]
    while todo:
        for child in parents.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except OSError:
        return 0.0


# --- HTTP and WebSocket --------------------------------------------------------------

def log_in(port, member, password):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    body = urllib.parse.urlencode({"name": member, "password": password})
    connection.request(
        "POST", "/login", body, {"Content-Type": "application/x-www-form-urlencoded"}
    )
    response = connection.getresponse()
    response.read()
    cookie = response.getheader("Set-Cookie")
    connection.close()
    if response.status != 303 or not cookie:
        fail(f"the login of {member} was answered with {response.status}")
    return cookie.split(";", 1)[0]


def frame(opcode, payload):
    """A client's frame: final, masked."""
    mask = secrets.token_bytes(4)
    length = len(payload)
    if length < 126:
        head = struct.pack("!BB", 0x80 | opcode, 0x80 | length)
    elif length < 65536:
        head = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, length)
    else:
        head = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, length)
    return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


class Session:
    def __init__(self, member, port, cookie):
        self.member = member
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        key = base64.b64encode(secrets.token_bytes(16))
        self.sock.sendall(
            b"GET /ws HTTP/1.1\r\n"
            + f"Host: 127.0.0.1:{port}\r\n".encode()
            + b"Upgrade: websocket\r\nConnection: Upgrade\r\n"
            + b"Sec-WebSocket-Key: " + key + b"\r\nSec-WebSocket-Version: 13\r\n"
            + f"Origin: http://127.0.0.1:{port}\r\nCookie: {cookie}\r\n\r\n".encode()
        )
        answer = b""
        while b"\r\n\r\n" not in answer:
            chunk = self.sock.recv(4096)
            if not chunk:
                fail(f"the WebSocket of {member} was closed in its handshake")
            answer += chunk
        head, self.pending = answer.split(b"\r\n\r\n", 1)
        lines = head.decode("latin-1").split("\r\n")
        if " 101 " not in lines[0] + " ":
            fail(f"the WebSocket of {member} was answered with '{lines[0]}'")
        accept = base64.b64encode(hashlib.sha1(key + ACCEPT_GUID).digest()).decode()
        if not any(line.lower() == f"sec-websocket-accept: {accept}".lower() for line in lines[1:]):
            fail(f"the WebSocket of {member} was accepted with the wrong key")
        self.sock.setblocking(False)
        self.screen = b""  # everything seen before the club screen
        self.ready = False
        self.closed = False
        self.keys_sent = 0
        self.sent_at = None  # a key waits for its first bytes
        self.last_data = 0.0
        self.next_key_at = None
        self.first_at = None  # the first bytes after the key
        self.latencies = []  # key to its first bytes of screen
        self.whole = []  # key to the last bytes of its screen
        self.missed = 0
        self.stray = 0  # bytes that came with no key waiting

    def send_key(self, keys):
        """Keys as the page sends them: a text frame."""
        self.send_frame(0x1, keys.encode())

    def read(self):
        """The screen bytes that have come, b'' when none; a closed
        connection sets closed."""
        try:
            chunk = self.sock.recv(65536)
        except BlockingIOError:
            return b""
        if not chunk:
            self.closed = True
            return b""
        self.pending += chunk
        out = b""
        while len(self.pending) >= 2:
            first, second = self.pending[0], self.pending[1]
            length, at = second & 0x7F, 2
            if length == 126:
                if len(self.pending) < 4:
                    break
                length, at = struct.unpack("!H", self.pending[2:4])[0], 4
            elif length == 127:
                if len(self.pending) < 10:
                    break
                length, at = struct.unpack("!Q", self.pending[2:10])[0], 10
            mask = b""
            if second & 0x80:
                mask, at = self.pending[at : at + 4], at + 4
            if len(self.pending) < at + length:
                break
            payload = self.pending[at : at + length]
            if mask:
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            self.pending = self.pending[at + length :]
            opcode = first & 0x0F
            if opcode in (0x0, 0x1, 0x2):
                out += payload
            elif opcode == 0x8:
                self.closed = True
            elif opcode == 0x9:
                self.send_frame(0xA, payload)
        return out

    def send_frame(self, opcode, payload):
        self.sock.setblocking(True)
        self.sock.sendall(frame(opcode, payload))
        self.sock.setblocking(False)


# --- The run -------------------------------------------------------------------------

def percentile(values, p):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(p / 100 * len(ordered)) - 1)]


def play(sessions, keys, pause, settle, timeout):
    """Every session's keys, all sessions at once. A key's screen has come
    once nothing more has come for `settle` seconds: longer than a delayed
    TCP acknowledgement, so that a late rest of one key's screen is never
    taken for the next key's."""
    selector = selectors.DefaultSelector()
    for s in sessions:
        selector.register(s.sock, selectors.EVENT_READ, s)
    deadline_ready = time.perf_counter() + 60
    # First the club screens, each standing still.
    while not all(s.ready for s in sessions):
        if time.perf_counter() > deadline_ready:
            fail("not every session showed its club screen within a minute")
        for key, _ in selector.select(0.02):
            s = key.data
            data = s.read()
            if data:
                s.screen += data
                s.last_data = time.perf_counter()
            if s.closed:
                fail(f"the connection of {s.member} closed before its club screen")
        now = time.perf_counter()
        for s in sessions:
            if not s.ready and CLUB_SCREEN in s.screen and now - s.last_data > settle:
                s.ready = True
                # The sessions start apart from each other, as people do.
                s.next_key_at = now + secrets.randbelow(1000) / 1000 * max(pause, settle)
    started = time.perf_counter()
    while True:
        now = time.perf_counter()
        busy = False
        for s in sessions:
            if s.sent_at is not None and s.first_at is None and now - s.sent_at > timeout:
                s.missed += 1
                s.sent_at = None
                s.next_key_at = now + pause
            elif s.first_at is not None and now - s.last_data > settle:
                # The key's screen stands still.
                s.latencies.append(s.first_at - s.sent_at)
                s.whole.append(s.last_data - s.sent_at)
                s.sent_at = s.first_at = None
                s.next_key_at = now + pause
            elif s.sent_at is None and s.keys_sent < keys and now >= s.next_key_at:
                s.send_key(DOWN if s.keys_sent % 2 == 0 else UP)
                s.keys_sent += 1
                s.sent_at = time.perf_counter()
            busy = busy or s.sent_at is not None or s.keys_sent < keys
        if not busy:
            break
        wake = min([s.next_key_at for s in sessions if s.sent_at is None and s.keys_sent < keys] + [now + 0.01])
        for key, _ in selector.select(max(0.0, min(wake - time.perf_counter(), 0.01))):
            s = key.data
            data = s.read()
            at = time.perf_counter()
            if data:
                if s.sent_at is None:
                    s.stray += len(data)
                elif s.first_at is None:
                    s.first_at = at
                s.last_data = at
            if s.closed:
                fail(f"the connection of {s.member} closed in the middle of its keys")
    return time.perf_counter() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--sessions", type=int, default=50)
    parser.add_argument("--keys", type=int, default=200)
    parser.add_argument("--max-sessions", type=int, default=64)
    parser.add_argument("--pause-ms", type=float, default=0, help="after a key's screen has stood still, before the next key")
    parser.add_argument(
        "--settle-ms", type=float, default=250, help="how long a screen stands still before its key counts as answered"
    )
    parser.add_argument("--limit-ms", type=float, default=100, help="the 99th percentile must stay under it")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    for program in ("korvalis", "korvalis-club", "korvalis-web"):
        if not os.access(os.path.join(build, program), os.X_OK):
            fail(f"{build}/{program} is missing; build first")
    if not shutil.which("ssh-keygen"):
        fail("ssh-keygen is missing (apt-get install openssh-client): korvalis-club add takes a key")

    work = tempfile.mkdtemp(prefix="korvalis-web-load.")
    server = None
    sessions = []
    try:
        # The programs as they are now, beside each other as korvalis-web
        # looks for the game, whatever a build does to BUILD meanwhile.
        programs = os.path.join(work, "bin")
        os.mkdir(programs)
        for program in ("korvalis", "korvalis-club", "korvalis-web"):
            shutil.copy2(os.path.join(build, program), programs)
        build = programs
        made = time.perf_counter()
        club_dir, members = make_club(build, work, args.sessions)
        print(f"club of {len(members)} members, a game each: {time.perf_counter() - made:.1f} s")
        server, port = start_server(build, work, club_dir, args.max_sessions)
        rss_idle = status_kb(server.pid, "VmRSS")

        begun = time.perf_counter()
        cookies = {member: log_in(port, member, password) for member, password in members.items()}
        print(f"{len(cookies)} logins: {time.perf_counter() - begun:.1f} s")
        cpu_before = cpu_seconds(server.pid)
        for member, cookie in cookies.items():
            sessions.append(Session(member, port, cookie))
        took = play(sessions, args.keys, args.pause_ms / 1000, args.settle_ms / 1000, 5.0)

        rss_open = status_kb(server.pid, "VmRSS")
        rss_peak = status_kb(server.pid, "VmHWM")
        games = children(server.pid)
        games_rss = sum(status_kb(pid, "VmRSS") for pid in games)
        games_pss = sum(pss_kb(pid) for pid in games)
        cpu_server = cpu_seconds(server.pid) - cpu_before

        latencies = [l * 1000 for s in sessions for l in s.latencies]
        whole = [l * 1000 for s in sessions for l in s.whole]
        missed = sum(s.missed for s in sessions)
        stray = sum(s.stray for s in sessions)
        n = len(sessions)
        print(f"{n} sessions x {args.keys} keys, each key once the last one's screen stood still for"
              f" {args.settle_ms:g} ms and {args.pause_ms:g} ms more, on {os.cpu_count()} cores: {took:.1f} s")
        print(f"keys answered: {len(latencies)}, unanswered after 5 s: {missed},"
              f" bytes of screen with no key waiting: {stray}")
        if latencies:
            print(f"key to the first bytes of screen: median {statistics.median(latencies):.2f} ms,"
                  f" 99th percentile {percentile(latencies, 99):.2f} ms, max {max(latencies):.2f} ms")
            print(f"key to the last bytes of its screen: median {statistics.median(whole):.2f} ms,"
                  f" 99th percentile {percentile(whole, 99):.2f} ms, max {max(whole):.2f} ms")
        print(f"korvalis-web resident: {rss_idle} kB idle, {rss_open} kB with {n} sessions:"
              f" {(rss_open - rss_idle) / n:.0f} kB per session; peak {rss_peak} kB"
              f" (a password check takes its memory for a moment)")
        print(f"korvalis-web CPU time while the sessions played: {cpu_server:.2f} s")
        print(f"the games' own processes (not counted above): {len(games)},"
              f" {games_rss / max(1, len(games)):.0f} kB resident each"
              f" ({games_pss / max(1, len(games)):.0f} kB proportional)")
        if missed or len(latencies) != n * args.keys:
            sys.exit(1)
        p99 = percentile(latencies, 99)
        print(f"99th percentile under {args.limit_ms:g} ms: {'yes' if p99 < args.limit_ms else 'no'}")
        if p99 >= args.limit_ms:
            sys.exit(1)
    finally:
        for s in sessions:
            try:
                s.sock.close()
            except OSError:
                pass
        if server is not None and server.poll() is None:
            server.terminate()
            try:
                server.wait(10)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
