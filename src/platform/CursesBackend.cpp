// The ncursesw backend. The only file of the game that sees curses.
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
#define NCURSES_WIDECHAR 1

#include "platform/CursesBackend.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "state/Cp850.h"

namespace korvalis {

// --- Pure helpers -----------------------------------------------------------

bool isUtf8Codeset(const char* codeset) {
    if (!codeset) return false;
    std::string s;
    for (const char* p = codeset; *p; ++p) {
        char c = *p;
        if (c == '-' || c == '_') continue;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        s.push_back(c);
    }
    return s == "utf8";
}

char asciiStandIn(unsigned char byte) {
    if (byte < 0x20 || byte == 0x7F) return ' ';
    if (byte < 0x80) return static_cast<char>(byte);
    char32_t c = cp850ToUnicode[byte];
    // Latin-1 letters and signs: the letter without its accent.
    static constexpr char latin1Signs[] = " !cL*Y|S\"ca<--R-o+23'uP.,1o>///?";
    static constexpr char latin1Letters[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy";
    static_assert(sizeof(latin1Signs) == 33 && sizeof(latin1Letters) == 65);
    if (c >= 0xA0 && c <= 0xBF) return latin1Signs[c - 0xA0];
    if (c >= 0xC0 && c <= 0xFF) return latin1Letters[c - 0xC0];
    switch (c) {
        case 0x2500:  // ─
        case 0x2550:  // ═
            return '-';
        case 0x2502:  // │
        case 0x2551:  // ║
            return '|';
        case 0x2591:  // ░
            return '.';
        case 0x2592:  // ▒
            return ':';
        case 0x2593:  // ▓
        case 0x2588:  // █
        case 0x2580:  // ▀
        case 0x2584:  // ▄
        case 0x25A0:  // ■
            return '#';
        case 0x0131:  // ı
            return 'i';
        case 0x0192:  // ƒ
            return 'f';
        case 0x2017:  // ‗
            return '_';
        default: break;
    }
    // Every other frame piece is a corner, a junction or a crossing.
    if (c >= 0x2500 && c <= 0x257F) return '+';
    return '?';
}

Key keyForCharacter(char32_t c) {
    if (c == U'\r' || c == U'\n') return {KeyEnter, false};
    if (c == 0x08 || c == 0x7F) return {KeyBackspace, false};
    if (c == 0) return {-1, false};  // a 0 would start an extended key
    return {unicodeToCp850(c), false};
}

namespace {
Key ext(int scan) { return {scan, true}; }

// Key of a CSI sequence (ESC [ params final); code -1 for none.
Key csiKey(int firstParam, char32_t final) {
    switch (final) {
        case U'A': return ext(ScanUp);
        case U'B': return ext(ScanDown);
        case U'C': return ext(ScanRight);
        case U'D': return ext(ScanLeft);
        case U'P':  // F1..F3 with modifiers: ESC [ 1 ; 2 P
            return ext(ScanF1);
        case U'Q': return ext(ScanF2);
        case U'R': return ext(ScanF3);
        case U'~':
            switch (firstParam) {
                case 5: return ext(ScanPageUp);
                case 6: return ext(ScanPageDown);
                case 11: return ext(ScanF1);
                case 12: return ext(ScanF2);
                case 13: return ext(ScanF3);
                case 15: return ext(ScanF5);
                default: return {-1, false};
            }
        default: return {-1, false};
    }
}

// Key of an SS3 sequence (ESC O final): cursor keys, F1..F3, and the numeric
// keypad in application mode, which some terminals keep sending.
Key ss3Key(char32_t final) {
    switch (final) {
        case U'A': return ext(ScanUp);
        case U'B': return ext(ScanDown);
        case U'C': return ext(ScanRight);
        case U'D': return ext(ScanLeft);
        case U'P': return ext(ScanF1);
        case U'Q': return ext(ScanF2);
        case U'R': return ext(ScanF3);
        case U'M': return {KeyEnter, false};
        case U'j': return {'*', false};
        case U'k': return {'+', false};
        case U'l': return {',', false};
        case U'm': return {'-', false};
        case U'n': return {'.', false};
        case U'o': return {'/', false};
        default:
            if (final >= U'p' && final <= U'y') return {static_cast<int>('0' + (final - U'p')), false};
            return {-1, false};
    }
}
}  // namespace

std::vector<Key> decodeEscapeBurst(std::u32string_view in) {
    std::vector<Key> out;
    auto add = [&out](Key k) {
        if (k.code >= 0) out.push_back(k);
    };
    std::size_t i = 0;
    const std::size_t n = in.size();
    while (i < n) {
        if (in[i] != 27) {
            add(keyForCharacter(in[i]));
            ++i;
            continue;
        }
        if (i + 1 >= n || (in[i + 1] != U'[' && in[i + 1] != U'O')) {
            // A lone Esc, or Esc then an ordinary key (read on the next round).
            add({KeyEscape, false});
            ++i;
            continue;
        }
        std::size_t j = i + 2;
        if (in[i + 1] == U'O') {
            while (j < n && ((in[j] >= U'0' && in[j] <= U'9') || in[j] == U';')) ++j;  // modifiers
            if (j >= n) return out;                                                    // cut off: nothing usable
            add(ss3Key(in[j]));
            i = j + 1;
            continue;
        }
        if (j < n && in[j] == U'[') {  // Linux console: ESC [ [ A .. E are F1..F5
            if (j + 1 >= n) return out;
            switch (in[j + 1]) {
                case U'A': add(ext(ScanF1)); break;
                case U'B': add(ext(ScanF2)); break;
                case U'C': add(ext(ScanF3)); break;
                case U'E': add(ext(ScanF5)); break;
                default: break;
            }
            i = j + 2;
            continue;
        }
        int firstParam = 0;
        bool inFirst = true;
        while (j < n && in[j] >= 0x30 && in[j] <= 0x3F) {  // parameter bytes
            if (in[j] >= U'0' && in[j] <= U'9') {
                if (inFirst && firstParam < 1000) firstParam = firstParam * 10 + static_cast<int>(in[j] - U'0');
            } else {
                inFirst = false;
            }
            ++j;
        }
        while (j < n && in[j] >= 0x20 && in[j] <= 0x2F) ++j;  // intermediate bytes
        if (j >= n) return out;                               // cut off
        if (in[j] >= 0x40 && in[j] <= 0x7E) {
            add(csiKey(firstParam, in[j]));
            i = j + 1;
        } else {
            i = j;  // malformed: drop what was read, go on with the rest
        }
    }
    return out;
}

int terminalColour(int palette) {
    static constexpr int base[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return base[palette & 7] + (palette & 8);
}

int colourPairNumber(int fg, int bg, bool sixteenColours) {
    fg &= 15;
    bg &= 7;
    if (sixteenColours) return 1 + bg * 16 + fg;
    return bg * 8 + (7 - (fg & 7));
}

namespace {
// Breaks one line of text into lines of at most `width` characters, at blanks.
void wrapInto(std::vector<std::string>& out, const std::string& text, int width, bool utf8) {
    auto length = [utf8](const std::string& s) {
        if (!utf8) return static_cast<int>(s.size());
        int n = 0;
        for (unsigned char c : s)
            if ((c & 0xC0) != 0x80) ++n;
        return n;
    };
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(pos, end - pos);
        pos = end + 1;
        std::string candidate = line.empty() ? word : line + " " + word;
        if (length(candidate) <= width || line.empty()) {
            line = candidate;
        } else {
            out.push_back(line);
            line = word;
        }
        // A word longer than the whole width is cut where the width ends.
        while (length(line) > width) {
            std::size_t cut = 0;
            for (int chars = 0; cut < line.size() && chars < width; ++chars) {
                ++cut;
                while (utf8 && cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) ++cut;
            }
            out.push_back(line.substr(0, cut));
            line.erase(0, cut);
        }
    }
    if (!line.empty()) out.push_back(line);
}
}  // namespace

std::vector<std::string> smallTerminalNotice(int columns, int rows, int width, bool utf8) {
    if (width < 1) width = 1;
    // The sizes are kept whole: "80 x 25" never breaks inside.
    const std::string need = utf8 ? "Bitte das Fenster auf mindestens 80\u00a0x\u00a025 Zeichen vergrößern"
                                  : "Bitte das Fenster auf mindestens 80\x01x\x01"
                                    "25 Zeichen vergroessern";
    const std::string now =
        "(jetzt " + std::to_string(columns) + (utf8 ? "\u00a0x\u00a0" : "\x01x\x01") + std::to_string(rows) + ").";
    std::vector<std::string> wrapped;
    wrapInto(wrapped, need, width, utf8);
    wrapInto(wrapped, now, width, utf8);
    // Once the lines are broken, the glue shows as an ordinary blank.
    const std::string glue = utf8 ? "\u00a0" : "\x01";
    std::vector<std::string> lines;
    for (const std::string& w : wrapped) {
        std::string line;
        for (std::size_t i = 0; i < w.size();) {
            if (w.compare(i, glue.size(), glue) == 0) {
                line += ' ';
                i += glue.size();
            } else {
                line += w[i++];
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// --- Signals and the last-ditch restore ----------------------------------------

namespace {
volatile std::sig_atomic_t quitSignalSeen = 0;
volatile std::sig_atomic_t windowResized = 0;
volatile std::sig_atomic_t terminalTaken = 0;

// Restores the terminal from a fatal signal, where curses may not be called:
// the saved terminal modes and terminfo's strings to leave the full-screen
// mode, show the cursor and reset the colours, captured at start.
struct termios savedModes;
bool haveSavedModes = false;
char restoreSequence[256];
std::size_t restoreLength = 0;

extern "C" void onQuitSignal(int sig) { quitSignalSeen = sig; }
extern "C" void onWindowChange(int) { windowResized = 1; }

extern "C" void onFatalSignal(int sig) {
    if (terminalTaken) {
        terminalTaken = 0;
        if (restoreLength > 0) {
            ssize_t ignored = write(STDOUT_FILENO, restoreSequence, restoreLength);
            (void)ignored;
        }
        if (haveSavedModes) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void restoreTerminalNow() {
    if (!terminalTaken) return;
    terminalTaken = 0;
    curs_set(1);
    endwin();
}

std::terminate_handler previousTerminate = nullptr;
[[noreturn]] void onTerminate() {
    restoreTerminalNow();
    if (previousTerminate) previousTerminate();
    std::abort();
}

void appendRestore(const char* capName) {
    char* s = tigetstr(const_cast<char*>(capName));
    if (!s || s == reinterpret_cast<char*>(-1)) return;
    std::size_t len = std::strlen(s);
    if (restoreLength + len > sizeof restoreSequence) return;
    std::memcpy(restoreSequence + restoreLength, s, len);
    restoreLength += len;
}

// readCharacter's answer for a byte that was read and dropped.
constexpr int SkippedByte = -2;

// Every signal that would end the program by default ends the game the way
// Ctrl-C does, with the terminal given back; the faults do so from the handler.
constexpr int quitSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                               SIGPIPE, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};
constexpr int quitSignalCount = static_cast<int>(std::size(quitSignals));
constexpr int fatalSignalCount = static_cast<int>(std::size(fatalSignals));

// Game keys for the curses key codes; code -1 for keys the game has no use for.
Key keyForCursesCode(int code) {
    switch (code) {
        case KEY_UP:
        case KEY_SR: return ext(ScanUp);
        case KEY_DOWN:
        case KEY_SF: return ext(ScanDown);
        case KEY_LEFT:
        case KEY_SLEFT: return ext(ScanLeft);
        case KEY_RIGHT:
        case KEY_SRIGHT: return ext(ScanRight);
        case KEY_PPAGE: return ext(ScanPageUp);
        case KEY_NPAGE: return ext(ScanPageDown);
        case KEY_ENTER: return {KeyEnter, false};
        case KEY_BACKSPACE: return {KeyBackspace, false};
        // The keypad's corners and centre in application mode, as the terminal
        // names them: the digits that sit there.
        case KEY_A1: return {'7', false};
        case KEY_A3: return {'9', false};
        case KEY_B2: return {'5', false};
        case KEY_C1: return {'1', false};
        case KEY_C3: return {'3', false};
        default: break;
    }
    if (code == KEY_F(1)) return ext(ScanF1);
    if (code == KEY_F(2)) return ext(ScanF2);
    if (code == KEY_F(3)) return ext(ScanF3);
    if (code == KEY_F(5)) return ext(ScanF5);
    return {-1, false};
}

// Sequences some terminals send that their terminfo entry (or the one in use)
// does not name: PuTTY's F-keys, the Linux console's, SS3 cursor keys.
struct ExtraKey {
    const char* sequence;
    int code;
};
const ExtraKey extraKeys[] = {
    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)}, {"\033[15~", KEY_F(5)},
    {"\033OP", KEY_F(1)},   {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},   {"\033[[A", KEY_F(1)},
    {"\033[[B", KEY_F(2)},  {"\033[[C", KEY_F(3)},  {"\033[[E", KEY_F(5)},  {"\033[A", KEY_UP},
    {"\033[B", KEY_DOWN},   {"\033[C", KEY_RIGHT},  {"\033[D", KEY_LEFT},   {"\033OA", KEY_UP},
    {"\033OB", KEY_DOWN},   {"\033OC", KEY_RIGHT},  {"\033OD", KEY_LEFT},   {"\033[5~", KEY_PPAGE},
    {"\033[6~", KEY_NPAGE},
};

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// --- The backend ---------------------------------------------------------------

struct CursesBackend::Impl {
    SCREEN* screen = nullptr;
    bool utf8 = false;
    bool colours = false;
    bool sixteen = false;
    bool ended = false;
    wchar_t glyph[256] = {};
    ScreenModel shown{};      // what the terminal shows (the last presented model)
    bool shownValid = false;  // false: the next present redraws every cell
    int cursorState = -1;     // what curs_set was last told
    std::deque<Key> pending;  // keys decoded from one burst, handed out one by one
    // Curses codes the terminfo entry gives to sequences we know but curses
    // has no name for (keypad keys, cursor keys with Ctrl), and their keys.
    std::vector<std::pair<int, Key>> namedByTerminal;

    Key keyFor(int code) const {
        Key k = keyForCursesCode(code);
        if (k.code >= 0) return k;
        for (const auto& [c, key] : namedByTerminal)
            if (c == code) return key;
        return {-1, false};
    }

    // Asks curses which code each sequence we can decode is bound to.
    void learnTerminalKeys() {
        std::vector<std::string> sequences;
        for (char c : std::string("ABCDPQRMjklmnopqrstuvwxyX")) sequences.push_back(std::string("\033O") + c);
        for (char c : std::string("ABCDPQR"))
            for (int mod = 2; mod <= 8; ++mod) sequences.push_back("\033[1;" + std::to_string(mod) + c);
        for (int n : {5, 6, 11, 12, 13, 15})
            for (int mod = 2; mod <= 8; ++mod)
                sequences.push_back("\033[" + std::to_string(n) + ";" + std::to_string(mod) + "~");
        for (const std::string& seq : sequences) {
            int code = key_defined(seq.c_str());
            if (code <= 0 || keyForCursesCode(code).code >= 0) continue;
            std::u32string wide(seq.begin(), seq.end());
            std::vector<Key> keys = decodeEscapeBurst(wide);
            if (keys.size() == 1) namedByTerminal.emplace_back(code, keys[0]);
        }
    }
    int fastErrors = 0;  // key reads that failed at once, one after the other
    struct sigaction oldQuit[quitSignalCount] = {};
    struct sigaction oldWinch = {};
    struct sigaction oldFatal[fatalSignalCount] = {};
    struct sigaction oldFileSize = {};

    void checkQuit() {
        if (quitSignalSeen) throw QuitRequested();
    }

    void setCursor(int state) {
        if (state == cursorState) return;
        if (curs_set(state) != ERR) cursorState = state;
    }

    bool tooSmall() const { return LINES < ScreenHeight || COLS < ScreenWidth; }

    void applyResize() {
        windowResized = 0;
        struct winsize ws {};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
            resize_term(ws.ws_row, ws.ws_col);
        werase(stdscr);
        clearok(curscr, TRUE);
        shownValid = false;
    }

    void showNotice() {
        werase(stdscr);
        wattr_set(stdscr, A_NORMAL, 0, nullptr);
        auto lines = smallTerminalNotice(COLS, LINES, COLS, utf8);
        int top = (LINES - static_cast<int>(lines.size())) / 2;
        if (top < 0) top = 0;
        for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
            int chars = 0;
            for (unsigned char c : lines[i])
                if ((c & 0xC0) != 0x80) ++chars;
            int left = (COLS - chars) / 2;
            mvwaddstr(stdscr, top + static_cast<int>(i), left < 0 ? 0 : left, lines[i].c_str());
        }
        setCursor(0);
        wrefresh(stdscr);
        shownValid = false;
    }

    // Waits, showing the notice, until the terminal holds the whole screen.
    // Keys typed meanwhile are dropped: the player cannot see what they do.
    void ensureSize() {
        if (windowResized) applyResize();
        if (!tooSmall()) return;
        int noticeRows = -1, noticeCols = -1;
        while (tooSmall()) {
            checkQuit();
            if (LINES != noticeRows || COLS != noticeCols) {
                showNotice();
                noticeRows = LINES;
                noticeCols = COLS;
            }
            wint_t ch = 0;
            wtimeout(stdscr, 100);
            long long before = nowMs();
            int r = wget_wch(stdscr, &ch);
            if (r == KEY_CODE_YES && static_cast<int>(ch) == KEY_RESIZE) windowResized = 1;
            if (r == ERR) noteFailedRead(before);
            if (windowResized) applyResize();
        }
        werase(stdscr);
        clearok(curscr, TRUE);
        shownValid = false;
        draw(shown, false);
    }

    // One character from the terminal, as wget_wch gives it. In a locale
    // that is not UTF-8, curses would throw away everything typed after a
    // byte the locale cannot decode (an "ö" pasted under LANG=C); bytes are
    // read one by one instead, and such a byte alone is skipped.
    int readCharacter(wint_t& ch) {
        if (utf8) return wget_wch(stdscr, &ch);
        const int c = wgetch(stdscr);
        if (c == ERR) return ERR;
        if (c >= KEY_MIN) {
            ch = static_cast<wint_t>(c);
            return KEY_CODE_YES;
        }
        if (c < 0x80) {
            ch = static_cast<wint_t>(c);
            return OK;
        }
        const char byte = static_cast<char>(c);
        wchar_t wide = 0;
        std::mbstate_t state{};
        const std::size_t used = std::mbrtowc(&wide, &byte, 1, &state);
        if (used != 1) return SkippedByte;
        ch = static_cast<wint_t>(wide);
        return OK;
    }

    // A read that fails at once, again and again, means the terminal is gone
    // (input closed without a hang-up signal): end as on a hang-up.
    void noteFailedRead(long long startedMs) {
        if (quitSignalSeen || windowResized || nowMs() - startedMs >= 50) {
            fastErrors = 0;
            return;
        }
        if (++fastErrors > 50) {
            quitSignalSeen = SIGHUP;
            checkQuit();
        }
    }

    void putCell(int y, int x, const Cell& c) {
        attr_t attr = A_NORMAL;
        short pair = 0;
        if (colours) {
            pair = static_cast<short>(colourPairNumber(c.fg, c.bg, sixteen));
            if (!sixteen && c.fg >= 8) attr |= A_BOLD;  // eight colours: bright is bold, never blink
        } else {
            // Without colours: reverse where the background is the lighter one
            // (the menu highlight), bold for the bright foregrounds.
            static constexpr int lightness[8] = {0, 1, 4, 5, 2, 3, 6, 7};
            if (lightness[c.bg & 7] > lightness[c.fg & 7]) attr |= A_REVERSE;
            if (c.fg >= 8) attr |= A_BOLD;
        }
        wchar_t text[2] = {glyph[c.ch], 0};
        cchar_t cc;
        setcchar(&cc, text, attr, pair, nullptr);
        // Stored without moving the cursor, so the bottom-right cell does
        // not scroll the screen.
        mvwadd_wchnstr(stdscr, y, x, &cc, 1);
    }

    void draw(const ScreenModel& model, bool keyWait) {
        bool sameCells = shownValid && std::memcmp(&shown.cells, &model.cells, sizeof model.cells) == 0;
        bool sameCursor = shownValid && shown.cursorX == model.cursorX && shown.cursorY == model.cursorY;
        // The game parks the cursor in the bottom-right corner when it wants
        // no cursor; anywhere else it marks where typing goes.
        int wantCursor = keyWait && !(model.cursorX == ScreenWidth && model.cursorY == ScreenHeight) ? 1 : 0;
        if (sameCells && sameCursor && wantCursor == cursorState) return;
        if (!sameCells) {
            for (int y = 0; y < ScreenHeight; ++y)
                for (int x = 0; x < ScreenWidth; ++x)
                    if (!shownValid || !(shown.cells[y][x] == model.cells[y][x])) putCell(y, x, model.cells[y][x]);
        }
        if (&shown != &model) shown = model;
        shownValid = true;
        wmove(stdscr, model.cursorY - 1, model.cursorX - 1);
        setCursor(wantCursor);
        wnoutrefresh(stdscr);
        doupdate();
    }

    void present(const ScreenModel& model, bool keyWait) {
        if (ended) throw QuitRequested();  // the terminal was already given back
        checkQuit();
        ensureSize();
        draw(model, keyWait);
    }
};

CursesBackend::CursesBackend() : impl_(std::make_unique<Impl>()) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw std::runtime_error("Korvalis braucht ein Terminal (Ein- und Ausgabe).");

    // The locale first: it decides how curses reads and writes characters.
    std::setlocale(LC_ALL, "");
    Impl& m = *impl_;
    m.utf8 = isUtf8Codeset(nl_langinfo(CODESET));
    for (int b = 0; b < 256; ++b) {
        char32_t c = cp850ToUnicode[b];
        wchar_t g = static_cast<wchar_t>(asciiStandIn(static_cast<unsigned char>(b)));
        if (b >= 0x20 && b != 0x7F) {
            if (m.utf8) {
                g = static_cast<wchar_t>(c);
            } else if (b >= 0x80) {
                // An 8-bit locale may still have the letter (ISO-8859-1 has ä).
                char buf[MB_LEN_MAX];
                std::mbstate_t st{};
                if (std::wcrtomb(buf, static_cast<wchar_t>(c), &st) == 1) g = static_cast<wchar_t>(c);
            }
        }
        m.glyph[b] = g;
    }

    haveSavedModes = tcgetattr(STDIN_FILENO, &savedModes) == 0;

    // Our handlers before curses starts, so curses leaves these signals to us.
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a signal wakes a waiting read or sleep
    sa.sa_handler = onQuitSignal;
    for (int i = 0; i < quitSignalCount; ++i) sigaction(quitSignals[i], &sa, &m.oldQuit[i]);
    quitSignalSeen = 0;
    sa.sa_handler = onWindowChange;
    sigaction(SIGWINCH, &sa, &m.oldWinch);
    sa.sa_handler = onFatalSignal;
    for (int i = 0; i < fatalSignalCount; ++i) sigaction(fatalSignals[i], &sa, &m.oldFatal[i]);
    // A save file beyond the size limit must fail its write, not end the game.
    sa.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &sa, &m.oldFileSize);

    use_tioctl(TRUE);  // the window's real size wins over LINES and COLUMNS
    m.screen = newterm(nullptr, stdout, stdin);
    if (!m.screen) {
        for (int i = 0; i < quitSignalCount; ++i) sigaction(quitSignals[i], &m.oldQuit[i], nullptr);
        sigaction(SIGWINCH, &m.oldWinch, nullptr);
        for (int i = 0; i < fatalSignalCount; ++i) sigaction(fatalSignals[i], &m.oldFatal[i], nullptr);
        sigaction(SIGXFSZ, &m.oldFileSize, nullptr);
        throw std::runtime_error("Das Terminal lässt sich nicht einrichten (TERM prüfen).");
    }
    set_term(m.screen);
    terminalTaken = 1;
    // A terminal that cannot place the cursor (TERM=dumb) would only scroll
    // garbage past; better say so than start.
    char* cup = tigetstr(const_cast<char*>("cup"));
    if (!cup || cup == reinterpret_cast<char*>(-1)) {
        shutdown();
        throw std::runtime_error("Dieses Terminal kann den Cursor nicht setzen (TERM prüfen).");
    }

    static bool exitHooksInstalled = false;
    if (!exitHooksInstalled) {
        exitHooksInstalled = true;
        std::atexit(restoreTerminalNow);
        previousTerminate = std::set_terminate(onTerminate);
    }
    restoreLength = 0;
    appendRestore("sgr0");
    appendRestore("cnorm");
    appendRestore("rmkx");
    appendRestore("rmcup");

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
    for (const auto& k : extraKeys)
        if (key_defined(k.sequence) == 0) define_key(k.sequence, k.code);
    m.learnTerminalKeys();

    if (has_colors() && start_color() != ERR) {
        m.colours = true;
        m.sixteen = COLORS >= 16 && COLOR_PAIRS > 128;
        if (!m.sixteen) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < (m.sixteen ? 16 : 8); ++fg) {
                int pair = colourPairNumber(fg, bg, m.sixteen);
                if (pair > 0)
                    init_pair(static_cast<short>(pair), static_cast<short>(terminalColour(fg)),
                              static_cast<short>(terminalColour(bg)));
            }
    }
    m.setCursor(0);
    werase(stdscr);
    m.shownValid = false;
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
    for (int i = 0; i < quitSignalCount; ++i) sigaction(quitSignals[i], &m.oldQuit[i], nullptr);
    sigaction(SIGWINCH, &m.oldWinch, nullptr);
    for (int i = 0; i < fatalSignalCount; ++i) sigaction(fatalSignals[i], &m.oldFatal[i], nullptr);
    sigaction(SIGXFSZ, &m.oldFileSize, nullptr);
}

bool CursesBackend::utf8() const { return impl_->utf8; }
int CursesBackend::quitSignal() { return quitSignalSeen; }

void CursesBackend::present(const ScreenModel& model) { impl_->present(model, false); }

void CursesBackend::poll() {
    if (impl_->ended) throw QuitRequested();
    impl_->checkQuit();
    if (windowResized) impl_->ensureSize();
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
        int r = m.readCharacter(ch);
        m.checkQuit();
        if (r == SkippedByte) continue;
        if (r == ERR) {
            m.noteFailedRead(before);
            continue;
        }
        m.fastErrors = 0;
        if (r == KEY_CODE_YES) {
            if (static_cast<int>(ch) == KEY_RESIZE) {
                windowResized = 1;
                continue;
            }
            Key k = m.keyFor(static_cast<int>(ch));
            if (k.code >= 0) return k;
            continue;
        }
        if (ch == 3) {  // Ctrl-C as a character, when the terminal does not signal
            quitSignalSeen = SIGINT;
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
        Key after{-1, false};
        wtimeout(stdscr, 0);
        for (;;) {
            wint_t next = 0;
            int r2 = m.readCharacter(next);
            if (r2 == SkippedByte) continue;
            if (r2 == ERR) break;
            if (r2 == KEY_CODE_YES) {
                if (static_cast<int>(next) == KEY_RESIZE)
                    windowResized = 1;
                else
                    after = m.keyFor(static_cast<int>(next));
                break;
            }
            burst.push_back(static_cast<char32_t>(next));
        }
        for (const Key& k : decodeEscapeBurst(burst)) m.pending.push_back(k);
        if (after.code >= 0) m.pending.push_back(after);
    }
}

void CursesBackend::sleepMs(int ms) {
    Impl& m = *impl_;
    if (m.ended) throw QuitRequested();
    long long deadline = nowMs() + (ms > 0 ? ms : 0);
    for (;;) {
        m.checkQuit();
        if (windowResized) m.ensureSize();
        long long left = deadline - nowMs();
        if (left <= 0) return;
        // Sleeps for real; a signal ends the wait early (EINTR).
        ::poll(nullptr, 0, static_cast<int>(left < 100 ? left : 100));
    }
}

}  // namespace korvalis
