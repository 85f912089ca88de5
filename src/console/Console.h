// The console: one 80 x 25 screen model with a cursor and current colours.
// Every screen of the game draws through these operations; a backend presents
// the model and delivers keys.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/Backend.h"

namespace korvalis {

void setBackend(Backend* backend);
Backend* currentBackend();
ScreenModel& screenModel();

// Length of one pause unit in milliseconds (KORVALIS_PAUSE_MS overrides it).
void setPauseUnitMs(int ms);
int pauseUnitMs();

void moveCursor(int x, int y);
int cursorColumn();
int cursorRow();
void setTextColour(int c);
void setBackground(int c);  // 8..15 give the background of c - 8
int textColour();
int backgroundColour();
void clearScreen();
void clearLineEnd();

// Colour slot helpers: the colour scheme decides every colour on screen.
void useColour(int slot);
void useBackground(int slot);

// Writes one code page 850 character at the cursor and advances it.
void putChar(unsigned char c);
// Writes a text as it stands (no conversions).
void putText(const char* text);

namespace detail {
struct FormatArg {
    enum Kind { Text, Signed, Char } kind;
    const char* text;
    int64_t number;
};
inline FormatArg toFormatArg(const char* s) { return {FormatArg::Text, s ? s : "", 0}; }
inline FormatArg toFormatArg(char* s) { return {FormatArg::Text, s ? s : "", 0}; }
inline FormatArg toFormatArg(const std::string& s) { return {FormatArg::Text, s.c_str(), 0}; }
inline FormatArg toFormatArg(char c) { return {FormatArg::Char, nullptr, static_cast<unsigned char>(c)}; }
template <typename T>
    requires std::is_integral_v<T> && (!std::is_same_v<T, char>)
inline FormatArg toFormatArg(T v) {
    return {FormatArg::Signed, nullptr, static_cast<int64_t>(v)};
}
void writeFormatted(const char* format, const FormatArg* args, int count);
}  // namespace detail

// Formatted output at the cursor in the current colours. Knows %s, %d, %lu
// (the value as an unsigned 32-bit number), %li (as a signed 32-bit number)
// and %c; "%%" and a single "%" at
// the very end of the format are written as a literal percent sign.
template <typename... Args>
void writeText(const char* format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        detail::writeFormatted(format, nullptr, 0);
    } else {
        const detail::FormatArg list[] = {detail::toFormatArg(args)...};
        detail::writeFormatted(format, list, static_cast<int>(sizeof...(Args)));
    }
}

// writeText at (x, y).
template <typename... Args>
void writeAt(int x, int y, const char* format, const Args&... args) {
    moveCursor(x, y);
    writeText(format, args...);
}

// Waits for a key without echo: an ordinary key yields its code, an extended
// key yields 0 and the next call its scan code.
int readKey();
// Reads one line with echo at the cursor; Backspace takes back a character.
// The echo stays on the cursor's row and stops before the last column; the
// line itself may be of any length, and the caller keeps what fits its field.
std::string readLine();
// Value readNumber gives for an answer that is no whole 32-bit number: lies
// outside every range a prompt asks for, so the prompt simply asks again.
constexpr int64_t NotANumber = INT64_MIN;
int64_t readNumber();

// Waits the given number of pause units with the screen shown.
void pause(int units);
// Shows the model now.
void presentScreen();

// Reading the model back (tests, headless output).
std::string rowText(int y);                  // 80 characters of row y, code page 850
std::string textAt(int x, int y, int length);
int colourAt(int x, int y);
int backgroundAt(int x, int y);
std::string screenAsUtf8();                  // 25 lines, trailing blanks trimmed
std::string toUtf8(const std::string& cp850);

}  // namespace korvalis
