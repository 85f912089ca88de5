#include "console/Console.h"

#include <chrono>
#include <cstring>

#include "state/Catalog.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "state/World.h"

namespace korvalis {

namespace {

// Keys of one burst (a key held, a paste, Enter hit again and again) come
// closer together than this.
constexpr int BurstQuietMs = 150;

constexpr unsigned WritesPerCheck = 256;

// Makes the drawing that waits, if any: whatever is about to happen to the
// screen happens after it, as it would have.
void drawDeferred(World& w) {
    Console& c = *w.console;
    if (!c.deferred) return;
    const auto draw = c.deferred;
    c.deferred = nullptr;
    // Its writes were counted when it was put off.
    c.drawingDeferred = true;
    draw(w, c.deferredArg);
    c.drawingDeferred = false;
}

void throttledPresent(World& w) {
    if (w.console->drawingDeferred) return;
    if (++w.console->writesSinceCheck < WritesPerCheck) return;
    w.console->writesSinceCheck = 0;
    if (!w.console->backend) return;
    w.console->backend->poll();
    auto now = std::chrono::steady_clock::now();
    if (now - w.console->lastPresent >= std::chrono::milliseconds(33)) {
        w.console->lastPresent = now;
        w.console->backend->present(w.console->model);
    }
}

// Fills count cells from `first` with one cell. A cell is three bytes, which
// no loop stores quickly, so the filled part is copied onto what follows it,
// doubling each time: a computer's turn clears a line in every turn.
void fillCells(Cell* first, int count, Cell value) {
    if (count <= 0) return;
    first[0] = value;
    for (int done = 1; done < count;) {
        const int more = done < count - done ? done : count - done;
        std::memcpy(first + done, first, sizeof(Cell) * static_cast<std::size_t>(more));
        done += more;
    }
}

// Writes cells from a cursor and colours held in locals, and puts the cursor
// back when done. The cells are bytes, which may alias anything, so a write
// through the console would read the cursor again after every cell; a
// computer's progress line is drawn in every one of its turns.
class Pen {
public:
    explicit Pen(Console& c)
        : m_(c.model),
          x_(c.model.cursorX),
          y_(c.model.cursorY),
          at_(&c.model.cells[c.model.cursorY - 1][c.model.cursorX - 1]),
          fg_(static_cast<uint8_t>(c.fgColour)),
          bg_(static_cast<uint8_t>(c.bgColour)) {}
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;
    ~Pen() {
        m_.cursorX = x_;
        m_.cursorY = y_;
    }

    void put(unsigned char ch) {
        *at_ = {ch, fg_, bg_};
        if (x_ < ScreenWidth) {
            ++x_;
            ++at_;
            return;
        }
        x_ = 1;
        // No scrolling: past the last row the cursor stays on it.
        if (y_ < ScreenHeight) ++y_;
        at_ = &m_.cells[y_ - 1][0];
    }

    void number(uint64_t v, bool negative) {
        char buf[24];
        int n = 0;
        do {
            buf[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        if (negative) put('-');
        while (n) put(static_cast<unsigned char>(buf[--n]));
    }

    // A signed 32-bit value with its sign.
    void signedNumber(int64_t number) {
        const auto v = static_cast<int32_t>(number);
        this->number(v < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(v)) : static_cast<uint64_t>(v), v < 0);
    }

private:
    ScreenModel& m_;
    int x_, y_;
    Cell* at_;  // the cell at (x_, y_)
    uint8_t fg_, bg_;
};
}  // namespace

void deferDrawing(World& w, void (*draw)(World& w, int arg), int arg, int key, int writes) {
    Console& c = *w.console;
    const bool replaces = c.deferred == draw && c.deferredKey == key;
    // The screen may reach the terminal during this drawing, half drawn: it
    // is made now, and counts its own writes, over everything the drawings
    // before it left, the one still waiting too.
    const bool reachesCheck = c.writesSinceCheck + static_cast<unsigned>(writes) >= WritesPerCheck;
    if (!replaces || reachesCheck) drawDeferred(w);
    if (reachesCheck) {
        draw(w, arg);
        return;
    }
    c.writesSinceCheck += static_cast<unsigned>(writes);
    c.deferred = draw;
    c.deferredArg = arg;
    c.deferredKey = key;
}

void setBackend(World& w, Backend* b) {
    drawDeferred(w);
    w.console->backend = b;
}
Backend* currentBackend(World& w) {
    drawDeferred(w);
    return w.console->backend;
}
ScreenModel& screenModel(World& w) {
    drawDeferred(w);
    return w.console->model;
}

void setPauseUnitMs(World& w, int ms) { w.console->pauseMs = ms < 0 ? 0 : ms; }
int pauseUnitMs(World& w) { return w.console->pauseMs; }

void moveCursor(World& w, int x, int y) {
    drawDeferred(w);
    w.console->model.cursorX = x < 1 ? 1 : (x > ScreenWidth ? ScreenWidth : x);
    w.console->model.cursorY = y < 1 ? 1 : (y > ScreenHeight ? ScreenHeight : y);
}
int cursorColumn(World& w) {
    drawDeferred(w);
    return w.console->model.cursorX;
}
int cursorRow(World& w) {
    drawDeferred(w);
    return w.console->model.cursorY;
}
void setTextColour(World& w, int c) {
    drawDeferred(w);
    w.console->fgColour = c & 15;
}
void setBackground(World& w, int c) {
    drawDeferred(w);
    w.console->bgColour = (c & 15) % 8;
}
int textColour(World& w) {
    drawDeferred(w);
    return w.console->fgColour;
}
int backgroundColour(World& w) {
    drawDeferred(w);
    return w.console->bgColour;
}

void useColour(World& w, int slot) { setTextColour(w, w.session.colourScheme[slot]); }
void useBackground(World& w, int slot) { setBackground(w, w.session.colourScheme[slot]); }

void clearScreen(World& w) {
    drawDeferred(w);
    Console& c = *w.console;
    fillCells(&c.model.cells[0][0], ScreenWidth * ScreenHeight,
              {' ', static_cast<uint8_t>(c.fgColour), static_cast<uint8_t>(c.bgColour)});
    c.model.cursorX = 1;
    c.model.cursorY = 1;
    throttledPresent(w);
}

// The cells are bytes, which may alias anything, so the cursor and the
// colours are read once into locals before a cell is written: a computer's
// progress line is drawn in every one of its turns.
void clearLineEnd(World& w) {
    drawDeferred(w);
    Console& c = *w.console;
    fillCells(&c.model.cells[c.model.cursorY - 1][c.model.cursorX - 1], ScreenWidth - c.model.cursorX + 1,
              {' ', static_cast<uint8_t>(c.fgColour), static_cast<uint8_t>(c.bgColour)});
}

void putChar(World& w, unsigned char ch) {
    drawDeferred(w);
    Pen(*w.console).put(ch);
}

void putText(World& w, const char* text) {
    drawDeferred(w);
    {
        Pen pen(*w.console);
        for (; *text; ++text) pen.put(static_cast<unsigned char>(*text));
    }
    throttledPresent(w);
}

namespace detail {
void writeFormatted(World& w, const char* f, const FormatArg* args, int count) {
    drawDeferred(w);
    f = text(w, f);  // the door every text of the game goes through
    int next = 0;
    {
        Pen pen(*w.console);
        auto arg = [&]() -> const FormatArg* { return next < count ? &args[next++] : nullptr; };
        for (; *f; ++f) {
            if (*f != '%') {
                pen.put(static_cast<unsigned char>(*f));
                continue;
            }
            char c = f[1];
            if (c == 0) {  // a lone percent sign at the end stands for itself
                pen.put('%');
                break;
            }
            if (c == '%') {
                pen.put('%');
                ++f;
            } else if (c == 's') {
                if (const FormatArg* a = arg()) {
                    if (a->kind == FormatArg::Text)
                        for (const char* t = a->text; *t; ++t) pen.put(static_cast<unsigned char>(*t));
                }
                ++f;
            } else if (c == 'd') {
                if (const FormatArg* a = arg()) pen.signedNumber(a->number);
                ++f;
            } else if (c == 'c') {
                if (const FormatArg* a = arg()) pen.put(static_cast<unsigned char>(a->number));
                ++f;
            } else if (c == 'l' && f[2] == 'u') {
                if (const FormatArg* a = arg()) pen.number(static_cast<uint32_t>(a->number), false);
                f += 2;
            } else if (c == 'l' && f[2] == 'i') {
                // A 32-bit amount with its sign: the spy report and the combat
                // screens show stocks this way, so a wrapped one reads negative.
                if (const FormatArg* a = arg()) pen.signedNumber(a->number);
                f += 2;
            } else {
                pen.put('%');
            }
        }
    }
    throttledPresent(w);
}
}  // namespace detail

KeyValue nextKey(World& w) {
    drawDeferred(w);
    if (!w.console->backend) throw ScriptExhausted();
    w.console->lastPresent = std::chrono::steady_clock::now();
    return keyValueFor(w.console->backend->readKey(w.console->model));
}

void waitForKey(World& w) { (void)nextKey(w); }

std::string readLine(World& w) {
    drawDeferred(w);
    std::string line;
    int startX = w.console->model.cursorX, startY = w.console->model.cursorY;
    // The echo stays on the prompt's row and short of its last column, so no
    // amount of typing runs over the frame, the menu or the rows below. What
    // is typed beyond is still part of the line, and the prompt refuses it.
    const std::size_t echoRoom = startX < ScreenWidth ? static_cast<std::size_t>(ScreenWidth - startX) : 0;
    for (;;) {
        const KeyValue k = nextKey(w);
        if (k.extended()) continue;  // extended keys mean nothing in a line
        if (k.name == KeyName::Enter) break;
        if (k.name == KeyName::Backspace) {
            if (!line.empty()) {
                line.pop_back();
                // Take the echo back, if it was on screen.
                if (line.size() < echoRoom) {
                    w.console->model.cursorX = startX + static_cast<int>(line.size());
                    w.console->model.cursorY = startY;
                    w.console->model.cells[w.console->model.cursorY - 1][w.console->model.cursorX - 1].ch = ' ';
                }
            }
            continue;
        }
        if (k.name == KeyName::Escape || k.code < 32) continue;
        line.push_back(static_cast<char>(k.code));
        if (line.size() <= echoRoom) putChar(w, static_cast<unsigned char>(k.code));
    }
    return line;
}

int64_t readNumber(World& w) {
    std::string line = readLine(w);
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
    if (i >= line.size()) return NotANumber;
    int64_t v = 0;
    for (; i < line.size() && line[i] != ' '; ++i) {
        if (line[i] < '0' || line[i] > '9') return NotANumber;
        v = v * 10 + (line[i] - '0');
        if (v > INT32_MAX + int64_t{1}) return NotANumber;
    }
    while (i < line.size() && line[i] == ' ') ++i;
    if (i != line.size()) return NotANumber;
    v = negative ? -v : v;
    if (v > INT32_MAX || v < INT32_MIN) return NotANumber;
    return v;
}

void pause(World& w, int units) {
    drawDeferred(w);
    if (!w.console->backend) return;
    w.console->backend->present(w.console->model);
    w.console->lastPresent = std::chrono::steady_clock::now();
    if (units > 0 && w.console->pauseMs > 0) w.console->backend->sleepMs(units * w.console->pauseMs);
    w.console->backend->poll();
}

bool typedAhead(World& w) {
    drawDeferred(w);
    if (!w.console->backend || !w.console->backend->dropTypedKeys(0)) return false;
    // The rest of the burst follows within moments; it goes the same way.
    w.console->backend->dropTypedKeys(BurstQuietMs);
    return true;
}

void presentScreen(World& w) {
    drawDeferred(w);
    if (w.console->backend) w.console->backend->present(w.console->model);
}

std::string rowText(World& w, int y) {
    drawDeferred(w);
    std::string s(ScreenWidth, ' ');
    if (y < 1 || y > ScreenHeight) return s;
    for (int x = 0; x < ScreenWidth; ++x) s[x] = static_cast<char>(w.console->model.cells[y - 1][x].ch);
    return s;
}

std::string textAt(World& w, int x, int y, int length) {
    std::string row = rowText(w, y);
    if (x < 1 || x > ScreenWidth || length <= 0) return {};
    return row.substr(x - 1, length);
}

int colourAt(World& w, int x, int y) {
    drawDeferred(w);
    return w.console->model.cells[y - 1][x - 1].fg;
}
int backgroundAt(World& w, int x, int y) {
    drawDeferred(w);
    return w.console->model.cells[y - 1][x - 1].bg;
}

std::string toUtf8(const std::string& cp) {
    std::string out;
    char buf[4];
    for (char c : cp) {
        int n = cp850ToUtf8(static_cast<unsigned char>(c), buf);
        out.append(buf, n);
    }
    return out;
}

std::string screenAsUtf8(World& w) {
    std::string out;
    for (int y = 1; y <= ScreenHeight; ++y) {
        std::string row = rowText(w, y);
        while (!row.empty() && (row.back() == ' ' || row.back() == 0)) row.pop_back();
        for (auto& c : row)
            if (c == 0) c = ' ';
        out += toUtf8(row);
        out += '\n';
    }
    return out;
}

}  // namespace korvalis
