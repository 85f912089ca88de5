// The real terminal: presents the screen model through ncursesw and turns
// whatever the terminal sends into the game's key protocol. This header keeps
// curses out of sight; the helpers below are plain functions so they can be
// tested without a terminal.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Backend.h"

namespace korvalis {

// --- Pure helpers -----------------------------------------------------------

// True when a locale's codeset (nl_langinfo(CODESET)) is UTF-8 under any of
// its spellings ("UTF-8", "utf8", ...).
bool isUtf8Codeset(const char* codeset);

// A printable ASCII character that stands in for a code page 850 character on
// a terminal that cannot show it: frames become + - |, shades . : # #, accented
// letters lose their accent (ä a, ß s). Control bytes become a blank.
char asciiStandIn(unsigned char cp850);

// The key a typed character stands for: Enter for CR and LF, Backspace for
// BS and DEL, otherwise the character's code page 850 byte. A character the
// code page lacks is no key at all (code -1).
Key keyForCharacter(char32_t c);

// Decodes a burst of input that starts with Esc: cursor and function key
// sequences of xterm, tmux, PuTTY (ESC[11~ .. ESC[15~), the Linux console
// (ESC[[A ..) and SS3 forms (ESC O P ..). A lone Esc is the Esc key; Esc
// followed by an ordinary character is Esc and that character; a sequence
// the game has no key for (Home, F4, ...) yields nothing. Several sequences in
// one burst are decoded one after the other.
std::vector<Key> decodeEscapeBurst(std::u32string_view input);

// The terminal's colour number (curses order: red 1, blue 4) for a colour of
// the game's 16-colour palette (blue 1, red 4). Bright colours keep +8.
int terminalColour(int paletteColour);

// Colour pair of a foreground 0..15 on a background 0..7. With sixteen
// colours there are 128 pairs, 1..128. With eight colours there are 64 pairs
// and the bright foregrounds share the pair of their dark colour (the caller
// adds bold); grey on black is pair 0, the terminal's default pair.
int colourPairNumber(int fg, int bg, bool sixteenColours);

// The notice shown while the terminal is smaller than the screen, broken into
// lines of at most `width` characters (UTF-8, or ASCII without UTF-8).
std::vector<std::string> smallTerminalNotice(int columns, int rows, int width, bool utf8);

// --- The backend ---------------------------------------------------------------

class CursesBackend : public Backend {
public:
    // Takes over the terminal on standard input and output. Throws
    // std::runtime_error if there is no usable terminal.
    CursesBackend();
    ~CursesBackend() override;
    CursesBackend(const CursesBackend&) = delete;
    CursesBackend& operator=(const CursesBackend&) = delete;

    void present(const ScreenModel& model) override;
    Key readKey(const ScreenModel& model) override;
    void sleepMs(int ms) override;
    void poll() override;

    // Gives the terminal back (endwin). Safe to call more than once.
    void shutdown();

    // Whether frames and letters are drawn as themselves (UTF-8 locale).
    bool utf8() const;
    // The signal that asked the program to end (SIGINT, SIGTERM, SIGHUP), or 0.
    static int quitSignal();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvalis
