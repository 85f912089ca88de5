#pragma once

namespace korvalis {

// May strike currentPlayer's planet with one of the 30 events.
void drawRandomEvent();

}  // namespace korvalis
