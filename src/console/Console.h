// The console: one 80 x 25 screen model with a cursor and current colours.
// Every screen of the game draws through these operations; a backend presents
// the model and delivers keys.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <type_traits>

#include "console/KeyValue.h"
#include "platform/Backend.h"
#include "state/World.h"

namespace korvalis {

// The screen a world is played on: the 80 x 25 model, the colours being
// written with, and the backend that shows the model and reads the keys.
struct Console {
    Backend* backend = nullptr;
    ScreenModel model;
    int fgColour = 7;
    int bgColour = 0;
    int pauseMs = 1;
    // The model reaches the terminal at most about 30 times a second between
    // key reads and pauses, so a long computer stretch never waits on it.
    unsigned writesSinceCheck = 0;
    std::chrono::steady_clock::time_point lastPresent{};
    // A drawing put off until anything looks at the screen or draws on it
    // (see deferDrawing); nullptr when none waits.
    void (*deferred)(World& w, int arg) = nullptr;
    int deferredArg = 0;
    int deferredKey = 0;
    bool drawingDeferred = false;  // the waiting drawing is being made now
};

// Puts off draw(w, arg), which makes `writes` counted writes (writeText,
// putText), until anything looks at the screen, draws on it, moves the
// cursor or reads a key; then it is drawn as it would have been now. A
// drawing put off with the same function and key that is still waiting is
// replaced unseen: the caller promises that the new one covers everything
// the old one drew. Where the screen would reach the terminal during the
// drawing, the waiting one and then this one are drawn at once.
void deferDrawing(World& w, void (*draw)(World& w, int arg), int arg, int key, int writes);

void setBackend(World& w, Backend* backend);
Backend* currentBackend(World& w);
ScreenModel& screenModel(World& w);

// Length of one pause unit in milliseconds (KORVALIS_PAUSE_MS overrides it).
void setPauseUnitMs(World& w, int ms);
int pauseUnitMs(World& w);

void moveCursor(World& w, int x, int y);
// Puts the cursor where it is out of the way of everything drawn: the last
// cell of the screen.
inline void hideCursor(World& w) { moveCursor(w, 80, 25); }
int cursorColumn(World& w);
int cursorRow(World& w);
void setTextColour(World& w, int c);
void setBackground(World& w, int c);  // 8..15 give the background of c - 8
int textColour(World& w);
int backgroundColour(World& w);
void clearScreen(World& w);
void clearLineEnd(World& w);

// Colour slot helpers: the colour scheme decides every colour on screen.
// The ten slots of the colour scheme (session.colourScheme), named for what
// draws with them. Every screen takes its colours from these.
enum ColourSlot : int {
    SlotBackground = 0,  // the background; the text of the highlighted menu item
    SlotBody = 1,        // frames, body text, titles, menu items
    SlotAlert = 2,       // the header's tag, status line, message box, "weiter"
    SlotHeading = 3,     // headings, cost lines, input prompts
    SlotDetail = 4,      // "Bedeutung: " lines, unit figures, mission story
    SlotReport = 5,      // resource lines of the year report, spied ships
    SlotHint = 6,        // mission codes and hints, unit list figures
    SlotDeveloped = 7,   // the "Entwickelt:" line
    SlotListing = 8,     // the colour list, the farewell screen
    SlotAlliance = 9,    // alliance hints and prompts, computer lines
};

void useColour(World& w, int slot);
void useBackground(World& w, int slot);

// Writes one code page 850 character at the cursor and advances it.
void putChar(World& w, unsigned char c);
// Writes a text as it stands (no conversions).
void putText(World& w, const char* text);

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
requires std::is_integral_v<T> &&(!std::is_same_v<T, char>)inline FormatArg toFormatArg(T v) {
    return {FormatArg::Signed, nullptr, static_cast<int64_t>(v)};
}
void writeFormatted(World& w, const char* format, const FormatArg* args, int count);
}  // namespace detail

// Formatted output at the cursor in the current colours. Knows %s, %d, %lu
// (the value as an unsigned 32-bit number), %li (as a signed 32-bit number)
// and %c; "%%" and a single "%" at
// the very end of the format are written as a literal percent sign.
template <typename... Args>
void writeText(World& w, const char* format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        detail::writeFormatted(w, format, nullptr, 0);
    } else {
        const detail::FormatArg list[] = {detail::toFormatArg(args)...};
        detail::writeFormatted(w, format, list, static_cast<int>(sizeof...(Args)));
    }
}

// writeText at (x, y).
template <typename... Args>
void writeAt(World& w, int x, int y, const char* format, const Args&... args) {
    moveCursor(w, x, y);
    writeText(w, format, args...);
}

// Waits for a key without echo and hands it out whole: one value per key
// press, an arrow as much as a letter.
KeyValue nextKey(World& w);
// Waits for any key and takes it whole, an arrow or an F-key as much as a
// letter: nothing of the key that closes a message, a notice, a report page
// or a confirmation reaches the prompt or the menu after it.
void waitForKey(World& w);
// Reads one line with echo at the cursor; Backspace takes back a character.
// The echo stays on the cursor's row and stops before the last column; the
// line itself may be of any length, and the caller keeps what fits its field.
std::string readLine(World& w);
// Value readNumber gives for an answer that is no whole 32-bit number: lies
// outside every range a prompt asks for, so the prompt simply asks again.
constexpr int64_t NotANumber = INT64_MIN;
int64_t readNumber(World& w);

// Waits the given number of pause units with the screen shown.
void pause(World& w, int units);
// For screens that play out over time (text typed out, a bar filling up):
// true when the player has typed meanwhile. The key and the rest of its burst
// are thrown away, so they never reach the next menu; the screen then
// finishes at once. A key script never types ahead.
bool typedAhead(World& w);
// The two pauses a notice makes before it takes its key: `units`, then 50.
inline void noticePause(World& w, int units) {
    pause(w, units);
    pause(w, 50);
}
// Shows the model now.
void presentScreen(World& w);

// Reading the model back (tests, headless output).
std::string rowText(World& w, int y);  // 80 characters of row y, code page 850
std::string textAt(World& w, int x, int y, int length);
int colourAt(World& w, int x, int y);
int backgroundAt(World& w, int x, int y);
std::string screenAsUtf8(World& w);  // 25 lines, trailing blanks trimmed
std::string toUtf8(const std::string& cp850);

}  // namespace korvalis
