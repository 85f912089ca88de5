// curses with its wide-character calls, for the curses backend's own files.
// Nothing outside src/platform/ includes this or curses itself.
#pragma once

#define NCURSES_WIDECHAR 1
#include <curses.h>
