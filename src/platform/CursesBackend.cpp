// The ncursesw backend: takes the terminal over, presents the screen model
// and hands out keys, and gives the terminal back. Its helpers each keep one
// job: KeyDecode (the escape table), CursesInput (curses' key codes),
// CursesScreen (drawing), TerminalText (characters and colours),
// TerminalSignals (signals and the restore). Only these files see curses.
//
// Things players of terminal games rightly complain about, and what we do:
// - garbage frames on a non-UTF-8 locale: the locale is set before curses and
//   its codeset checked; without UTF-8 every cell is plain ASCII;
// - Esc that takes a second: a short escape delay, and escape sequences we do
//   not know are decoded here (PuTTY, the Linux console, application keypad);
// - a broken terminal after Ctrl-C or a crash: signal handlers only set a flag,
//   the key loop turns it into QuitRequested, and endwin runs on every way out,
//   with a last-ditch restore for fatal signals;
// - a too small window: a notice, and the game waits until it is large enough;
// - a scrolling last row: cells are stored without moving the cursor, so the
//   bottom-right cell never scrolls the screen.
#include "platform/CursesBackend.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <string>

#include "platform/Curses.h"
#include "platform/CursesInput.h"
#include "platform/CursesScreen.h"
#include "platform/KeyDecode.h"
#include "platform/TerminalSignals.h"
#include "platform/TerminalText.h"
#include "state/Catalog.h"
#include "state/Cp850.h"

namespace korvalis {

namespace {
long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Why the terminal cannot be had, in the player's language, as UTF-8 for
// standard error (the program prints what() once the terminal is back).
std::runtime_error failure(const Catalog* texts, const char* german) {
    std::string utf8;
    for (const char* c = text(texts, german); *c; ++c) {
        char bytes[4];
        utf8.append(bytes, static_cast<std::size_t>(cp850ToUtf8(static_cast<unsigned char>(*c), bytes)));
    }
    return std::runtime_error(utf8);
}
}  // namespace

struct CursesBackend::Impl {
    const Catalog* texts = nullptr;  // the language of the notice (none: German)
    SCREEN* screen = nullptr;
    bool utf8 = false;
    bool ended = false;
    CursesScreen view;
    CursesInput input;
    SignalHandlers signalHandlers;
    std::deque<Key> pending;  // keys decoded from one burst, handed out one by one
    int fastErrors = 0;       // key reads that failed at once, one after the other

    void checkQuit() {
        if (pendingQuitSignal()) throw QuitRequested();
    }

    void applyResize() {
        clearResize();
        struct winsize ws {};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
            resize_term(ws.ws_row, ws.ws_col);
        werase(stdscr);
        clearok(curscr, TRUE);
        view.forget();
    }

    // Waits, showing the notice, until the terminal holds the whole screen.
    // Keys typed meanwhile are dropped: the player cannot see what they do.
    void ensureSize() {
        if (resizePending()) applyResize();
        if (!view.tooSmall()) return;
        int noticeRows = -1, noticeCols = -1;
        while (view.tooSmall()) {
            checkQuit();
            if (LINES != noticeRows || COLS != noticeCols) {
                view.showNotice(utf8, texts);
                noticeRows = LINES;
                noticeCols = COLS;
            }
            wint_t ch = 0;
            wtimeout(stdscr, 100);
            long long before = nowMs();
            int r = wget_wch(stdscr, &ch);
            if (r == KEY_CODE_YES && static_cast<int>(ch) == KEY_RESIZE) noteResize();
            if (r == ERR) noteFailedRead(before);
            if (resizePending()) applyResize();
        }
        werase(stdscr);
        clearok(curscr, TRUE);
        view.forget();
        view.redraw();
    }

    // A read that fails at once, again and again, means the terminal is gone
    // (input closed without a hang-up signal): end as on a hang-up.
    void noteFailedRead(long long startedMs) {
        if (pendingQuitSignal() || resizePending() || nowMs() - startedMs >= 50) {
            fastErrors = 0;
            return;
        }
        if (++fastErrors > 50) {
            requestQuit(SIGHUP);
            checkQuit();
        }
    }

    void present(const ScreenModel& model, bool keyWait) {
        if (ended) throw QuitRequested();  // the terminal was already given back
        checkQuit();
        ensureSize();
        view.draw(model, keyWait);
    }
};

CursesBackend::CursesBackend(const Catalog* texts) : impl_(std::make_unique<Impl>()) {
    impl_->texts = texts;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw failure(texts, "Korvalis braucht ein Terminal (Ein- und Ausgabe)."_cp);

    // The locale first: it decides how curses reads and writes characters.
    std::setlocale(LC_ALL, "");
    Impl& m = *impl_;
    m.utf8 = isUtf8Codeset(nl_langinfo(CODESET));
    m.view.setGlyphs(terminalGlyphs(m.utf8));

    saveTerminalModes();
    // Our handlers before curses starts, so curses leaves these signals to us.
    m.signalHandlers.install();

    use_tioctl(TRUE);  // the window's real size wins over LINES and COLUMNS
    m.screen = newterm(nullptr, stdout, stdin);
    if (!m.screen) {
        m.signalHandlers.restore();
        throw failure(texts, "Das Terminal lässt sich nicht einrichten (TERM prüfen)."_cp);
    }
    set_term(m.screen);
    noteTerminalTaken();
    // A terminal that cannot place the cursor (TERM=dumb) would only scroll
    // garbage past; better say so than start.
    char* cup = tigetstr(const_cast<char*>("cup"));
    if (!cup || cup == reinterpret_cast<char*>(-1)) {
        shutdown();
        throw failure(texts, "Dieses Terminal kann den Cursor nicht setzen (TERM prüfen)."_cp);
    }

    installExitHooks();
    captureRestoreSequence();

    cbreak();  // Ctrl-C still raises SIGINT
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    idlok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    typeahead(-1);  // finish every update even when keys are waiting
    if (!std::getenv("ESCDELAY")) set_escdelay(25);
    m.input.start(m.utf8);

    m.view.startColours();
    m.view.setCursor(0);
    werase(stdscr);
    m.view.forget();
}

CursesBackend::~CursesBackend() { shutdown(); }

void CursesBackend::shutdown() {
    Impl& m = *impl_;
    if (m.ended) return;
    m.ended = true;
    restoreTerminalNow();
    if (m.screen) {
        delscreen(m.screen);
        m.screen = nullptr;
    }
    m.signalHandlers.restore();
}

bool CursesBackend::utf8() const { return impl_->utf8; }
int CursesBackend::quitSignal() { return pendingQuitSignal(); }

void CursesBackend::present(const ScreenModel& model) { impl_->present(model, false); }

void CursesBackend::poll() {
    if (impl_->ended) throw QuitRequested();
    impl_->checkQuit();
    if (resizePending()) impl_->ensureSize();
}

Key CursesBackend::readKey(const ScreenModel& model) {
    Impl& m = *impl_;
    for (;;) {
        m.present(model, true);
        if (!m.pending.empty()) {
            Key k = m.pending.front();
            m.pending.pop_front();
            return k;
        }
        wint_t ch = 0;
        // A short timeout keeps the loop awake for signals and resizes.
        wtimeout(stdscr, 100);
        long long before = nowMs();
        int r = m.input.readCharacter(ch);
        m.checkQuit();
        if (r == SkippedByte) continue;
        if (r == ERR) {
            m.noteFailedRead(before);
            continue;
        }
        m.fastErrors = 0;
        if (r == KEY_CODE_YES) {
            if (static_cast<int>(ch) == KEY_RESIZE) {
                noteResize();
                continue;
            }
            Key k = m.input.keyFor(static_cast<int>(ch));
            if (k.code >= 0) return k;
            continue;
        }
        if (ch == 3) {  // Ctrl-C as a character, when the terminal does not signal
            requestQuit(SIGINT);
            m.checkQuit();
        }
        if (ch != 27) {
            Key k = keyForCharacter(static_cast<char32_t>(ch));
            if (k.code >= 0) return k;
            continue;
        }
        // Esc: take whatever came with it; a sequence curses did not know
        // arrives as Esc and its characters, all at once.
        std::u32string burst(1, U'\x1b');
        Key after = NoKey;
        wtimeout(stdscr, 0);
        for (;;) {
            wint_t next = 0;
            int r2 = m.input.readCharacter(next);
            if (r2 == SkippedByte) continue;
            if (r2 == ERR) break;
            if (r2 == KEY_CODE_YES) {
                if (static_cast<int>(next) == KEY_RESIZE)
                    noteResize();
                else
                    after = m.input.keyFor(static_cast<int>(next));
                break;
            }
            burst.push_back(static_cast<char32_t>(next));
        }
        for (const Key& k : decodeEscapeBurst(burst)) m.pending.push_back(k);
        if (after.code >= 0) m.pending.push_back(after);
    }
}

bool CursesBackend::dropTypedKeys(int quietMs) {
    Impl& m = *impl_;
    if (m.ended) throw QuitRequested();
    bool dropped = !m.pending.empty();
    m.pending.clear();
    const long long giveUp = nowMs() + 1000;  // a key held down is no burst to wait out
    for (;;) {
        m.checkQuit();
        const long long left = giveUp - nowMs();
        wtimeout(stdscr, quietMs <= 0 || left <= 0 ? 0 : static_cast<int>(left < quietMs ? left : quietMs));
        wint_t ch = 0;
        const int r = m.input.readCharacter(ch);
        if (r == SkippedByte) {
            dropped = true;
            continue;
        }
        if (r == ERR) break;
        if (r == KEY_CODE_YES && static_cast<int>(ch) == KEY_RESIZE) {
            noteResize();  // not a key: the screen still has to follow the window
            continue;
        }
        if (r != KEY_CODE_YES && ch == 3) {  // Ctrl-C as a character still ends the game
            requestQuit(SIGINT);
            m.checkQuit();
        }
        dropped = true;
    }
    if (resizePending()) m.ensureSize();
    return dropped;
}

void CursesBackend::sleepMs(int ms) {
    Impl& m = *impl_;
    if (m.ended) throw QuitRequested();
    long long deadline = nowMs() + (ms > 0 ? ms : 0);
    for (;;) {
        m.checkQuit();
        if (resizePending()) m.ensureSize();
        long long left = deadline - nowMs();
        if (left <= 0) return;
        // Sleeps for real; a signal ends the wait early (EINTR).
        ::poll(nullptr, 0, static_cast<int>(left < 100 ? left : 100));
    }
}

}  // namespace korvalis
