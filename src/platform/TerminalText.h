// How the game's characters and colours reach a terminal that may lack
// UTF-8, sixteen colours or room: plain functions, tested without one.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace korvalis {

class Catalog;

// True when a locale's codeset (nl_langinfo(CODESET)) is UTF-8 under any of
// its spellings ("UTF-8", "utf8", ...).
bool isUtf8Codeset(const char* codeset);

// A printable ASCII character that stands in for a code page 850 character on
// a terminal that cannot show it: frames become + - |, shades . : # #, accented
// letters lose their accent (ä a, ß s). Control bytes become a blank.
char asciiStandIn(unsigned char cp850);

// The character the terminal is sent for each code page 850 byte: the byte's
// own character in a UTF-8 locale, or in an 8-bit locale that has it
// (ISO-8859-1 has ä); its ASCII stand-in otherwise. Depends on the locale
// set at the time of the call.
std::array<wchar_t, 256> terminalGlyphs(bool utf8);

// The terminal's colour number (curses order: red 1, blue 4) for a colour of
// the game's 16-colour palette (blue 1, red 4). Bright colours keep +8.
int terminalColour(int paletteColour);

// Colour pair of a foreground 0..15 on a background 0..7. With sixteen
// colours there are 128 pairs, 1..128. With eight colours there are 64 pairs
// and the bright foregrounds share the pair of their dark colour (the caller
// adds bold); grey on black is pair 0, the terminal's default pair.
int colourPairNumber(int fg, int bg, bool sixteenColours);

// The notice shown while the terminal is smaller than the screen, in the
// language of `texts` (none: German), broken into lines of at most `width`
// characters (UTF-8, or ASCII without UTF-8); a size ("80 x 25") is never
// broken inside.
std::vector<std::string> smallTerminalNotice(int columns, int rows, int width, bool utf8,
                                             const Catalog* texts = nullptr);

}  // namespace korvalis
