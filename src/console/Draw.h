// Shared drawing operations: number text, frames and separators in the chosen
// frame style, the header, the MessageBox and the progress bar.
#pragma once
#include <cstddef>
#include <string>

#include "state/World.h"

namespace korvalis {

// Selection-menu modes; the header and the detail panes depend on them.
enum MenuMode : int {
    MenuNone,
    MenuBuildings,
    MenuUnitPurchase,
    MenuUnitDevelopment,
    MenuResearch,
    MenuSettings,
    MenuPlain,
    MenuOrders
};

// Writes value as decimal into buffer (at least 11 characters); a negative
// value gives the empty text.
void numberToText(char* buffer, int value);

void clearToLineEnd(World& w);
// Writes text at the cursor as far as it fits up to column lastColumn: a long
// name stops there instead of running over the frame into the next row.
void writeFitting(World& w, const char* text, int lastColumn);
// A path in at most `room` characters: a longer one gives up its start to
// "..." (code page 850 has no ellipsis), so the file's own name stays.
std::string pathTail(const char* path, std::size_t room);
// writeAt for a text whose one field is a %s that names a path: the path
// gives way at its start, so the text keeps to row y whole, in the words of
// the world's language, however long the path is.
void writeNamingPath(World& w, int x, int y, const char* format, const char* path);
void clearListArea(World& w);
void clearMessageArea(World& w);
void drawSeparator(World& w, int row);
void drawFrame(World& w, int bottomRow);
void drawHeader(World& w, const char* title);
void showMessage(World& w, const char* text);
void showProgressBar(World& w, const char* text);

// The header's credit text at column 50.
extern const char* const headerCredit;

}  // namespace korvalis
