// What a terminal backend must do: present the 80 x 25 screen model and read
// keys. Everything above this line speaks only the model and the key protocol.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace korvalis {

constexpr int ScreenWidth = 80;
constexpr int ScreenHeight = 25;

struct Cell {
    unsigned char ch = ' ';  // code page 850
    uint8_t fg = 7;          // 0..15
    uint8_t bg = 0;          // 0..7
    bool operator==(const Cell&) const = default;
};

struct ScreenModel {
    Cell cells[ScreenHeight][ScreenWidth];
    int cursorX = 1;  // 1-based
    int cursorY = 1;
};

// Scan codes of the extended keys, as the game's key protocol knows them.
enum ScanCode : int {
    ScanF1 = 59,
    ScanF2 = 60,
    ScanF3 = 61,
    ScanF5 = 63,
    ScanUp = 72,
    ScanPageUp = 73,
    ScanLeft = 75,
    ScanRight = 77,
    ScanDown = 80,
    ScanPageDown = 81,
};

constexpr int KeyEnter = 13;
constexpr int KeyEscape = 27;
constexpr int KeyBackspace = 8;

// One key: an ordinary key is its code page 850 byte (Enter 13, Esc 27,
// Backspace 8); an extended key carries its scan code.
struct Key {
    int code = 0;
    bool extended = false;
    bool operator==(const Key&) const = default;
};

// Thrown from a key read or a pause when the player interrupts the program
// (Ctrl-C, SIGTERM, SIGHUP): it unwinds to main, which restores the terminal.
struct QuitRequested : std::runtime_error {
    QuitRequested() : std::runtime_error("quit requested") {}
};

// Thrown by the headless backend when its key script has run out.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the key script ran out") {}
};

class Backend {
public:
    virtual ~Backend() = default;
    // Shows the model as it stands now.
    virtual void present(const ScreenModel& model) = 0;
    // Shows the model, then waits for a key.
    virtual Key readKey(const ScreenModel& model) = 0;
    // Waits the given time with the model shown.
    virtual void sleepMs(int ms) = 0;
    // Called now and then during long computations: may throw QuitRequested.
    virtual void poll() {}
    // Throws away the keys typed but not read yet, and with quietMs above 0
    // also those that follow, until none has come for quietMs (a second at
    // most). True when there was one. A backend whose keys cannot come early
    // (a key script) has none to throw away.
    virtual bool dropTypedKeys(int quietMs) {
        (void)quietMs;
        return false;
    }
};

}  // namespace korvalis
