#include "console/Console.h"

#include <chrono>

#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

namespace {
Backend* theBackend = nullptr;
ScreenModel model;
int fgColour = 7;
int bgColour = 0;
int pauseMs = 1;
// A key that belongs to an extended key whose 0 was already returned.
int pendingScan = -1;

// The model reaches the terminal at most about 30 times a second between key
// reads and pauses, so a long computer stretch never waits on the terminal.
unsigned writesSinceCheck = 0;
std::chrono::steady_clock::time_point lastPresent{};

void throttledPresent() {
    if (++writesSinceCheck < 256) return;
    writesSinceCheck = 0;
    if (!theBackend) return;
    theBackend->poll();
    auto now = std::chrono::steady_clock::now();
    if (now - lastPresent >= std::chrono::milliseconds(33)) {
        lastPresent = now;
        theBackend->present(model);
    }
}

void advanceCursor() {
    if (++model.cursorX > ScreenWidth) {
        model.cursorX = 1;
        // No scrolling: past the last row the cursor stays on it.
        if (model.cursorY < ScreenHeight) ++model.cursorY;
    }
}

void writeNumber(uint64_t v, bool negative) {
    char buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative) putChar('-');
    while (n) putChar(static_cast<unsigned char>(buf[--n]));
}
}  // namespace

void setBackend(Backend* b) {
    theBackend = b;
    pendingScan = -1;
}
Backend* currentBackend() { return theBackend; }
ScreenModel& screenModel() { return model; }

void setPauseUnitMs(int ms) { pauseMs = ms < 0 ? 0 : ms; }
int pauseUnitMs() { return pauseMs; }

void moveCursor(int x, int y) {
    model.cursorX = x < 1 ? 1 : (x > ScreenWidth ? ScreenWidth : x);
    model.cursorY = y < 1 ? 1 : (y > ScreenHeight ? ScreenHeight : y);
}
int cursorColumn() { return model.cursorX; }
int cursorRow() { return model.cursorY; }
void setTextColour(int c) { fgColour = c & 15; }
void setBackground(int c) { bgColour = (c & 15) % 8; }
int textColour() { return fgColour; }
int backgroundColour() { return bgColour; }

void useColour(int slot) { setTextColour(session.colourScheme[slot]); }
void useBackground(int slot) { setBackground(session.colourScheme[slot]); }

void clearScreen() {
    Cell blank{' ', static_cast<uint8_t>(fgColour), static_cast<uint8_t>(bgColour)};
    for (auto& row : model.cells)
        for (auto& c : row) c = blank;
    model.cursorX = 1;
    model.cursorY = 1;
    throttledPresent();
}

void clearLineEnd() {
    Cell blank{' ', static_cast<uint8_t>(fgColour), static_cast<uint8_t>(bgColour)};
    for (int x = model.cursorX; x <= ScreenWidth; ++x) model.cells[model.cursorY - 1][x - 1] = blank;
}

void putChar(unsigned char c) {
    model.cells[model.cursorY - 1][model.cursorX - 1] = {c, static_cast<uint8_t>(fgColour),
                                                         static_cast<uint8_t>(bgColour)};
    advanceCursor();
}

void putText(const char* text) {
    for (; *text; ++text) putChar(static_cast<unsigned char>(*text));
    throttledPresent();
}

namespace detail {
void writeFormatted(const char* f, const FormatArg* args, int count) {
    int next = 0;
    auto arg = [&]() -> const FormatArg* { return next < count ? &args[next++] : nullptr; };
    for (; *f; ++f) {
        if (*f != '%') {
            putChar(static_cast<unsigned char>(*f));
            continue;
        }
        char c = f[1];
        if (c == 0) {  // a lone percent sign at the end stands for itself
            putChar('%');
            break;
        }
        if (c == '%') {
            putChar('%');
            ++f;
        } else if (c == 's') {
            if (const FormatArg* a = arg()) {
                if (a->kind == FormatArg::Text)
                    for (const char* t = a->text; *t; ++t) putChar(static_cast<unsigned char>(*t));
            }
            ++f;
        } else if (c == 'd') {
            if (const FormatArg* a = arg()) {
                auto v = static_cast<int32_t>(a->number);
                writeNumber(v < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(v)) : static_cast<uint64_t>(v), v < 0);
            }
            ++f;
        } else if (c == 'c') {
            if (const FormatArg* a = arg()) putChar(static_cast<unsigned char>(a->number));
            ++f;
        } else if (c == 'l' && f[2] == 'u') {
            if (const FormatArg* a = arg()) writeNumber(static_cast<uint32_t>(a->number), false);
            f += 2;
        } else if (c == 'l' && f[2] == 'i') {
            // A 32-bit amount with its sign: the spy report and the combat
            // screens show stocks this way, so a wrapped one reads negative.
            if (const FormatArg* a = arg()) {
                auto v = static_cast<int32_t>(a->number);
                writeNumber(v < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(v)) : static_cast<uint64_t>(v), v < 0);
            }
            f += 2;
        } else {
            putChar('%');
        }
    }
    throttledPresent();
}
}  // namespace detail

int readKey() {
    if (pendingScan >= 0) {
        int s = pendingScan;
        pendingScan = -1;
        return s;
    }
    if (!theBackend) throw ScriptExhausted();
    lastPresent = std::chrono::steady_clock::now();
    Key k = theBackend->readKey(model);
    if (k.extended) {
        pendingScan = k.code;
        return 0;
    }
    return k.code;
}

std::string readLine() {
    std::string line;
    int startX = model.cursorX, startY = model.cursorY;
    // The echo stays on the prompt's row and short of its last column, so no
    // amount of typing runs over the frame, the menu or the rows below. What
    // is typed beyond is still part of the line, and the prompt refuses it.
    const std::size_t echoRoom = startX < ScreenWidth ? static_cast<std::size_t>(ScreenWidth - startX) : 0;
    for (;;) {
        int k = readKey();
        if (k == 0) {  // extended keys mean nothing in a line
            (void)readKey();
            continue;
        }
        if (k == KeyEnter) break;
        if (k == KeyBackspace || k == 127) {
            if (!line.empty()) {
                line.pop_back();
                // Take the echo back, if it was on screen.
                if (line.size() < echoRoom) {
                    model.cursorX = startX + static_cast<int>(line.size());
                    model.cursorY = startY;
                    model.cells[model.cursorY - 1][model.cursorX - 1].ch = ' ';
                }
            }
            continue;
        }
        if (k == KeyEscape || k < 32) continue;
        line.push_back(static_cast<char>(k));
        if (line.size() <= echoRoom) putChar(static_cast<unsigned char>(k));
    }
    return line;
}

int64_t readNumber() {
    std::string line = readLine();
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

void pause(int units) {
    if (!theBackend) return;
    theBackend->present(model);
    lastPresent = std::chrono::steady_clock::now();
    if (units > 0 && pauseMs > 0) theBackend->sleepMs(units * pauseMs);
    theBackend->poll();
}

void presentScreen() {
    if (theBackend) theBackend->present(model);
}

std::string rowText(int y) {
    std::string s(ScreenWidth, ' ');
    if (y < 1 || y > ScreenHeight) return s;
    for (int x = 0; x < ScreenWidth; ++x) s[x] = static_cast<char>(model.cells[y - 1][x].ch);
    return s;
}

std::string textAt(int x, int y, int length) {
    std::string row = rowText(y);
    if (x < 1 || x > ScreenWidth || length <= 0) return {};
    return row.substr(x - 1, length);
}

int colourAt(int x, int y) { return model.cells[y - 1][x - 1].fg; }
int backgroundAt(int x, int y) { return model.cells[y - 1][x - 1].bg; }

std::string toUtf8(const std::string& cp) {
    std::string out;
    char buf[4];
    for (char c : cp) {
        int n = cp850ToUtf8(static_cast<unsigned char>(c), buf);
        out.append(buf, n);
    }
    return out;
}

std::string screenAsUtf8() {
    std::string out;
    for (int y = 1; y <= ScreenHeight; ++y) {
        std::string row = rowText(y);
        while (!row.empty() && (row.back() == ' ' || row.back() == 0)) row.pop_back();
        for (auto& c : row)
            if (c == 0) c = ' ';
        out += toUtf8(row);
        out += '\n';
    }
    return out;
}

}  // namespace korvalis
