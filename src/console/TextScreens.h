// The fixed text screens: title banner, about text, info text, mission
// introduction, farewell.
#pragma once

namespace korvalis {

void showTitleBanner();
void drawAboutText();
void drawInfoText();
// What the missions are about, beside the code prompt.
void drawMissionIntro();
void showExitScreen();

}  // namespace korvalis
