// The fixed text screens: title banner, about text, info text, farewell.
#pragma once

namespace korvalis {

void showTitleBanner();
void drawAboutText();
void drawInfoText();
void showExitScreen();

}  // namespace korvalis
