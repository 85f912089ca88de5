#pragma once

namespace korvalis {

// Asks for the background and the nine foreground colours of the scheme.
void editColourScheme();

}  // namespace korvalis
