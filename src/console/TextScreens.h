// The fixed text screens: title banner, about text, info text, mission
// introduction, farewell.
#pragma once
#include "state/World.h"

namespace korvalis {

void showTitleBanner(World& w);
void drawAboutText(World& w);
void drawInfoText(World& w);
// What the missions are about, beside the code prompt.
void drawMissionIntro(World& w);
void showExitScreen(World& w);

}  // namespace korvalis
