#pragma once

namespace korvalis {

void showCheatPages();

}  // namespace korvalis
