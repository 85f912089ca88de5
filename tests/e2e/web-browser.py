#!/usr/bin/python3
"""The club in a real browser: korvalis-web on a free port of 127.0.0.1 and
headless Chromium driven through chromium-driver.

A club of two members, anna and bernd, with one two-human game G and a
password each. anna logs in, sees her club screen in the page's terminal
with the game's colours, plays her year with the page's keys and the
keyboard, and logs out; bernd, in a browser profile of his own, logs in and
is told "Du bist am Zug". On the way: a wrong password gives the login page
again with its message, the page loads nothing from another host and breaks
no rule of its Content-Security-Policy, the 80 x 25 screen is scaled to the
window with its aspect kept, closing the browser in the middle of bernd's
turn frees the game as a dropped connection does, and a game that ends
closes the page's connection with a line that says so.

    tests/e2e/web-browser.py BUILD_DIR

Without Chromium, chromium-driver or python3-selenium the test is skipped
(exit 77), except under CI=true, where that is a failure.
"""

import os
import re
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

SKIP = 77
NAME = "web-browser"


def say(text):
    print(f"{NAME}: {text}", flush=True)


def cannot(why):
    if os.environ.get("CI") == "true":
        say(f"FAIL: {why}")
        sys.exit(1)
    say(f"skipped: {why}")
    sys.exit(SKIP)


class Failure(Exception):
    pass


if len(sys.argv) != 2:
    print(f"usage: {sys.argv[0]} BUILD_DIR", file=sys.stderr)
    sys.exit(2)
BUILD = os.path.abspath(sys.argv[1])
for program in ("korvalis", "korvalis-club", "korvalis-web"):
    if not os.access(os.path.join(BUILD, program), os.X_OK):
        print(f"{NAME}: {BUILD}/{program} is missing; build first", file=sys.stderr)
        sys.exit(2)

try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError:
    cannot("python3-selenium is missing (apt-get install python3-selenium)")
CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
CHROMEDRIVER = shutil.which("chromedriver") or (
    "/usr/bin/chromedriver" if os.access("/usr/bin/chromedriver", os.X_OK) else None
)
if not CHROMIUM or not CHROMEDRIVER:
    cannot("chromium or chromium-driver is missing (apt-get install chromium chromium-driver)")
if not shutil.which("ssh-keygen"):
    cannot("ssh-keygen is missing (apt-get install openssh-client)")

WORK = tempfile.mkdtemp(prefix="korvalis-web.")
DIR = os.path.join(WORK, "club")
HOME = os.path.join(WORK, "home")
os.mkdir(HOME, 0o700)
# The programs as they are now, beside each other as korvalis-web looks for
# the game, whatever a build does to BUILD in the meantime.
BIN = os.path.join(WORK, "bin")
os.mkdir(BIN)
for program in ("korvalis", "korvalis-club", "korvalis-web"):
    shutil.copy2(os.path.join(BUILD, program), BIN)
CLUB = os.path.join(BIN, "korvalis-club")
SERVER = None
BROWSERS = []
SCREEN = []


def club(*args, stdin=None):
    done = subprocess.run(
        [CLUB, DIR, *args],
        input=stdin,
        capture_output=True,
        text=True,
        cwd=WORK,
        # add writes the members' keys into ~/.ssh/authorized_keys of a home
        # of the test's own, never of the account running it.
        env=dict(os.environ, HOME=HOME),
        timeout=30,
    )
    if done.returncode != 0:
        raise Failure(f"korvalis-club {' '.join(args)}: {done.stdout}{done.stderr}")
    return done.stdout


# --- The club and its server ---------------------------------------------------------

def make_club():
    """anna and bernd with a key each (add wants one), G for both, and a
    password for each given on standard input."""
    passwords = {}
    for member in ("anna", "bernd"):
        key = os.path.join(WORK, member)
        subprocess.run(
            ["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", f"{member}@elsewhere", "-f", key],
            check=True,
        )
        with open(key + ".pub") as public:
            club("add", member, "-", stdin=public.read())
        passwords[member] = secrets.token_urlsafe(12)
        club("passwd", member, stdin=passwords[member] + "\n")
    club("new", "G", "--humans", "anna,bernd", "--cpus", "3", "--seed", "7")
    listed = club("list").strip()
    if listed != "G 2200 anna -":
        raise Failure(f"list after new: '{listed}'")
    return passwords


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_server():
    """korvalis-web on a port nothing listens on; the base URL once it
    accepts connections."""
    global SERVER
    log = open(os.path.join(WORK, "web.log"), "w")
    for _ in range(5):
        port = free_port()
        SERVER = subprocess.Popen(
            [os.path.join(BIN, "korvalis-web"), DIR, "--listen", f"127.0.0.1:{port}"],
            # The games it starts read no settings of whoever runs the test.
            env=dict(os.environ, HOME=HOME),
            stdin=subprocess.DEVNULL,
            stdout=log,
            stderr=subprocess.STDOUT,
            cwd=WORK,
        )
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and SERVER.poll() is None:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                return f"http://127.0.0.1:{port}"
            except OSError:
                time.sleep(0.05)
        if SERVER.poll() is None:
            SERVER.kill()
        SERVER.wait()
    raise Failure("korvalis-web did not start on a free port")


# --- The browser ---------------------------------------------------------------------

def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    options.add_argument("--headless=new")
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_argument("--disable-dev-shm-usage")
    options.add_argument("--window-size=1280,900")
    options.add_argument(f"--user-data-dir={os.path.join(WORK, 'profile-' + profile)}")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    try:
        driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    except WebDriverException as e:
        raise Failure(f"Chromium did not start: {e.msg}")
    BROWSERS.append(driver)
    return driver


# The screen of window.term as 25 lines of text, and a cell's colours as
# [foreground, background, bold] (-1: the terminal's default). xterm.js 3
# keeps both in its core buffer; later versions offer them as term.buffer.
READ_SCREEN = """
var t = window.term;
if (!t) return null;
var rows = [];
if (t.buffer && t.buffer.active) {
    var b = t.buffer.active;
    for (var y = 0; y < t.rows; y++) {
        var l = b.getLine(b.viewportY + y);
        rows.push(l ? l.translateToString(true) : '');
    }
} else {
    var c = t._core.buffer;
    for (var y = 0; y < t.rows; y++) rows.push(c.translateBufferLineToString(c.ydisp + y, true));
}
return rows;
"""
READ_COLOURS = """
var t = window.term, out = [];
for (var y = 0; y < t.rows; y++) {
    var row = [];
    for (var x = 0; x < t.cols; x++) {
        if (t.buffer && t.buffer.active) {
            var b = t.buffer.active, cell = b.getLine(b.viewportY + y).getCell(x);
            row.push([cell.isFgDefault() ? -1 : cell.getFgColor(), cell.isBgDefault() ? -1 : cell.getBgColor()]);
        } else {
            var c = t._core.buffer, attr = c.lines.get(c.ydisp + y).get(x)[0];
            var fg = (attr >> 9) & 0x1ff, bg = attr & 0x1ff;
            row.push([fg >= 256 ? -1 : fg, bg >= 256 ? -1 : bg]);
        }
    }
    out.push(row);
}
return out;
"""


def screen(driver):
    global SCREEN
    rows = driver.execute_script(READ_SCREEN)
    SCREEN = rows or []
    return SCREEN


def wait_for(what, test, seconds=15):
    deadline = time.monotonic() + seconds
    while True:
        # While the browser is between two pages an element may be gone for
        # a moment: that is not yet, not a failure.
        try:
            result = test()
        except WebDriverException:
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


def wait_screen(driver, pattern, seconds=15, why=None):
    regex = re.compile(pattern)
    wait_for(why or f"/{pattern}/ on the screen", lambda: any(regex.search(r) for r in screen(driver)), seconds)


def wait_row(driver, row, pattern, seconds=15):
    """Until that row (1-based) matches."""
    regex = re.compile(pattern)

    def matches():
        rows = screen(driver)
        return len(rows) >= row and regex.search(rows[row - 1])

    wait_for(f"row {row} to match /{pattern}/", matches, seconds)


def type_keys(driver, *keys):
    """Keys typed on the keyboard, into the terminal that has the focus."""
    driver.execute_script("window.term.focus();")
    ActionChains(driver).send_keys(*keys).perform()


def tap(driver, key):
    """One of the page's on-screen keys."""
    driver.find_element(By.CSS_SELECTOR, f'#keys button[data-key="{key}"]').click()


def log_in(driver, base, name, password):
    driver.get(base + "/")
    wait_for("the login form", lambda: driver.find_elements(By.ID, "password"))
    driver.find_element(By.ID, "name").send_keys(name)
    driver.find_element(By.ID, "password").send_keys(password)
    driver.find_element(By.ID, "submit").click()


def check_clean_page(driver, base):
    """Everything the page loaded came from its own server, and the browser
    reported no refused script or style."""
    foreign = driver.execute_script(
        "var o = location.origin + '/';"
        "return performance.getEntriesByType('resource').map(function (e) { return e.name; })"
        ".filter(function (n) { return n.indexOf(o) !== 0; });"
    )
    if foreign:
        raise Failure(f"the page loaded from elsewhere: {foreign}")
    problems = [
        entry["message"]
        for entry in driver.get_log("browser")
        if (entry["level"] == "SEVERE" or "Content Security Policy" in entry["message"])
        and "favicon.ico" not in entry["message"]
    ]
    if problems:
        raise Failure("the browser reported:\n  " + "\n  ".join(problems))


LAST_BOX = []


def scale_now(driver):
    """The scale of the screen when the whole of it is inside the room left
    for it, scaled with its aspect kept and filling that room in one
    direction; None while it is not (a resize the page has not caught up
    with yet)."""
    global LAST_BOX
    LAST_BOX = driver.execute_script(
        """
        var f = document.getElementById('frame').getBoundingClientRect();
        var s = document.getElementById('stage').getBoundingClientRect();
        var e = window.term.element;
        return [f.left, f.top, f.width, f.height, s.left, s.top, s.width, s.height,
                e.offsetWidth, e.offsetHeight];
        """
    )
    fl, ft, fw, fh, sl, st, sw, sh, nw, nh = LAST_BOX
    if nw <= 0 or nh <= 0 or fw <= 0 or fh <= 0:
        return None
    inside = fl >= sl - 1 and ft >= st - 1 and fl + fw <= sl + sw + 1 and ft + fh <= st + sh + 1
    aspect = abs(fw / fh - nw / nh) < 0.02
    fills = abs(fw - sw) <= 2 or abs(fh - sh) <= 2
    return fw / nw if inside and aspect and fills else None


def wait_scaled(driver, what, test=lambda scale: True):
    try:
        return wait_for(what, lambda: (lambda scale: scale if scale and test(scale) else None)(scale_now(driver)), 5)
    except Failure as e:
        raise Failure(f"{e} (frame, stage, the terminal's own size: {LAST_BOX})")


# --- The hand-over ---------------------------------------------------------------------

def to_orders(driver):
    """Past the pages of the year's report a taken-up turn opens with, each
    left with one key once it stands still, up to the orders menu."""
    pressed = previous = None
    deadline = time.monotonic() + 30
    while True:
        rows = screen(driver)
        if len(rows) >= 25 and re.search(r"^ +Gebäude kaufen$", rows[24]):
            return
        if time.monotonic() > deadline:
            raise Failure("the orders menu did not come")
        if rows == previous and rows != pressed and any(re.search(r"^ +(- )?weiter( -)?$", r) for r in rows):
            pressed = rows
            type_keys(driver, "x")
        previous = rows
        time.sleep(0.05)


def pick_item(driver, text):
    """Moves the orders menu's highlight to TEXT with the page's arrow keys;
    the status line at the bottom then names it."""
    for i in range(1, 15):
        last = screen(driver)[24]
        if re.search(rf"^ +{text}$", last):
            return
        tap(driver, "right" if i == 7 else "down")
        wait_for("the highlight to move", lambda: screen(driver)[24] != last, 5)
    raise Failure(f"the orders menu has no item '{text}'")


def choose_game(driver):
    """"Spielen" on the club screen, with the page's Enter, and the first game."""
    tap(driver, "enter")
    wait_screen(driver, r"^ +Welches Spiel \(1-1, 0=zurück\):")
    type_keys(driver, "1", Keys.ENTER)


def header_names(driver, member):
    if not any(re.search(rf"- Korvalis 4 - Club: {member}( |$)", r) for r in screen(driver)[:3]):
        raise Failure(f"the header does not name {member}")


def check_colours(driver, member):
    """The club screen in the game's colours, as the game sends them to any
    terminal: the header's tag "- Korvalis 4 -" red on blue, the member's
    "Club: NAME" green on blue, and more colours on the screen below."""
    rows = screen(driver)
    colours = driver.execute_script(READ_COLOURS)
    y = next((i for i, r in enumerate(rows[:3]) if f"Club: {member}" in r), None)
    if y is None:
        raise Failure(f"no header naming {member}")
    tag = colours[y][rows[y].index("- Korvalis 4 -")]
    title = colours[y][rows[y].index(f"Club: {member}")]
    if tag != [1, 4] or title != [2, 4]:
        raise Failure(f"the header's colours (foreground, background): tag {tag}, title {title}")
    seen = {tuple(colours[y][x]) for y, row in enumerate(rows) for x, ch in enumerate(row) if ch.strip()}
    if len(seen) < 3:
        raise Failure(f"the club screen shows only the colours {seen}")
    return seen


# The page's keys for touch screens and what each sends, as an xterm does.
ON_SCREEN_KEYS = [
    ("esc", "\x1b"),
    ("left", "\x1b[D"),
    ("up", "\x1b[A"),
    ("down", "\x1b[B"),
    ("right", "\x1b[C"),
    ("enter", "\r"),
    ("f5", "\x1b[15~"),
    ("help", "?"),
]


def club_keys(driver):
    """On the club screen: the page's keys reach the game (the arrows move
    the menu's highlight, ? opens the help page); then, with the socket's
    send held for a moment, each key sends its own bytes and leaves the
    focus with the terminal."""
    tap(driver, "down")
    wait_row(driver, 25, r"^ +Neues Spiel$", 5)
    tap(driver, "up")
    wait_row(driver, 25, r"^ +Spielen$", 5)
    tap(driver, "help")
    wait_screen(driver, r"- Korvalis 4 - Hilfe", 5)
    type_keys(driver, "x")
    wait_row(driver, 25, r"^ +Spielen$", 5)

    driver.execute_script(
        "window.sentKeys = []; window.realSend = WebSocket.prototype.send;"
        "WebSocket.prototype.send = function (data) { window.sentKeys.push(data); };"
    )
    try:
        for key, sequence in ON_SCREEN_KEYS:
            tap(driver, key)
            sent = driver.execute_script("return window.sentKeys.splice(0);")
            if sent != [sequence]:
                raise Failure(f"the page's key {key} sent {sent!r} instead of {[sequence]!r}")
            if not driver.execute_script("return document.activeElement === window.term.textarea;"):
                raise Failure(f"after the page's key {key} the terminal does not have the focus")
    finally:
        driver.execute_script("WebSocket.prototype.send = window.realSend;")
    say("ok  the page's keys reach the game, each sends what an xterm sends, and the focus stays in the terminal")


def play(base, passwords):
    anna = browser("anna")

    # A wrong password: the login page again, with its message.
    log_in(anna, base, "anna", passwords["anna"] + "x")
    wait_for("the message of a failed login", lambda: anna.find_element(By.ID, "message").text.strip())
    if anna.execute_script("return window.term !== undefined"):
        raise Failure("a wrong password opened the game page")
    request = urllib.request.Request(
        base + "/login",
        data=urllib.parse.urlencode({"name": "anna", "password": "nicht-" + passwords["anna"]}).encode(),
    )
    try:
        urllib.request.urlopen(request, timeout=10)
        raise Failure("a wrong password was answered with success")
    except urllib.error.HTTPError as e:
        if e.code != 401:
            raise Failure(f"a wrong password was answered with {e.code}")
    # The failed login's status is in the browser's log: it is no fault.
    anna.get_log("browser")
    say("ok  a wrong password: the login page again with its message, status 401")

    # anna logs in: her club screen, in colour, in a page that keeps to itself.
    log_in(anna, base, "anna", passwords["anna"])
    wait_for("the game page", lambda: anna.execute_script("return !!window.term"))
    wait_screen(anna, r"^  Nr  Spiel +Jahr  Am Zug", 15, "anna's club screen did not come")
    header_names(anna, "anna")
    wait_screen(anna, r"^ +1  G +2200  Du bist am Zug", 5)
    colours = check_colours(anna, "anna")
    check_clean_page(anna, base)
    say(f"ok  anna logged in: her club screen, {len(colours)} colour pairs, nothing from elsewhere, no CSP report")

    # The screen keeps its aspect in a wide and in a narrow window.
    wide = wait_scaled(anna, "the screen scaled to the window")
    anna.set_window_size(520, 900)
    narrow = wait_scaled(anna, "the screen to shrink", lambda scale: scale < wide * 0.8)
    anna.set_window_size(1280, 900)
    wait_scaled(anna, "the screen to grow again", lambda scale: abs(scale - wide) < 0.01)
    say(f"ok  the 80 x 25 screen fills its room with the aspect kept (scale {wide:.2f}, {narrow:.2f} when narrow)")

    # Her year: the game, its report, "Jahr beenden"; bernd has the turn.
    choose_game(anna)
    to_orders(anna)
    playing = club("list").strip()
    if playing != "G 2200 anna anna":
        raise Failure(f"list while anna plays: '{playing}'")
    pick_item(anna, "Jahr beenden")
    type_keys(anna, Keys.ENTER)
    wait_screen(anna, r"^ *bernd ist am Zug\.$", 40)
    listed = club("list").strip()
    if listed != "G 2200 bernd -":
        raise Failure(f"list after anna's turn: '{listed}'")
    say("ok  anna played her year in the page: bernd's turn")

    # She logs out: the login page, and her cookie opens no game page.
    anna.find_element(By.ID, "logout-button").click()
    wait_for("the login page after logging out", lambda: anna.find_elements(By.ID, "password"))
    anna.get(base + "/play")
    wait_for("the login page for an ended session", lambda: anna.find_elements(By.ID, "password"))
    if anna.execute_script("return window.term !== undefined"):
        raise Failure("after logging out /play still shows the game")
    anna.quit()
    BROWSERS.remove(anna)
    say("ok  anna logged out: /play gives the login page")

    # bernd, in a profile of his own: his turn.
    bernd = browser("bernd")
    log_in(bernd, base, "bernd", passwords["bernd"])
    wait_screen(bernd, r"^  Nr  Spiel +Jahr  Am Zug", 15, "bernd's club screen did not come")
    header_names(bernd, "bernd")
    wait_screen(bernd, r"^ +1  G +2200  Du bist am Zug", 10)
    say('ok  bernd logged in: "Du bist am Zug"')

    # He takes his turn up and closes the browser in the middle of it: the
    # game ends as on a dropped connection, and G is free again.
    choose_game(bernd)
    to_orders(bernd)
    playing = club("list").strip()
    if playing != "G 2200 bernd bernd":
        raise Failure(f"list while bernd plays: '{playing}'")
    bernd.quit()
    BROWSERS.remove(bernd)
    wait_for("G to be free after bernd's browser closed", lambda: club("list").strip() == "G 2200 bernd -", 15)
    say("ok  bernd's browser closed mid-turn: the game ended and G is free, still bernd's turn")

    # Once more in a fresh profile; Esc leaves the club screen, the game
    # ends, and the page says the connection is over.
    again = browser("bernd-again")
    log_in(again, base, "bernd", passwords["bernd"])
    wait_screen(again, r"^ +1  G +2200  Du bist am Zug", 15)
    club_keys(again)
    tap(again, "esc")
    wait_for(
        "the line that says the connection ended",
        lambda: again.execute_script(
            "var s = document.getElementById('status'); return !s.hidden && s.textContent;"
        )
        == "Verbindung beendet – Seite neu laden zum Weiterspielen",
    )
    check_clean_page(again, base)
    say("ok  Esc on the club screen ends the game, and the page says the connection ended")


def main():
    code = 1
    try:
        passwords = make_club()
        base = start_server()
        say(f"korvalis-web at {base}")
        play(base, passwords)
        say("all passed")
        code = 0
    except Exception as e:
        say(f"FAIL: {e}" if isinstance(e, Failure) else f"FAIL: {type(e).__name__}: {e}")
        if SCREEN:
            print("----- last screen -----")
            print("\n".join(SCREEN))
            print("-----------------------")
        log = os.path.join(WORK, "web.log")
        if os.path.exists(log):
            print("----- korvalis-web log -----")
            with open(log, errors="replace") as f:
                print(f.read()[-3000:])
    finally:
        for driver in BROWSERS:
            try:
                driver.quit()
            except Exception:
                pass
        if SERVER is not None and SERVER.poll() is None:
            SERVER.terminate()
            try:
                SERVER.wait(10)
            except subprocess.TimeoutExpired:
                SERVER.kill()
                SERVER.wait()
        shutil.rmtree(WORK, ignore_errors=True)
    sys.exit(code)


main()
