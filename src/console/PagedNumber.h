// A number typed below a list that takes more than one page: the page keys
// and the arrows turn the pages while the prompt waits.
#pragma once

#include <functional>

#include "state/World.h"

namespace korvalis {

// Draws the prompt at (x, y), then what is typed after it: digits, Backspace
// takes one back. Page Down, Down and Right show the next page, Page Up, Up
// and Left the one before (`drawPage` draws page `page` of `pages`, from 0).
// Enter gives the number typed once it lies in 0..highest (anything else
// clears it and asks again); Esc gives 0.
int readNumberPaged(World& w, int x, int y, const std::function<void()>& prompt, int highest, int pages, int& page,
                    const std::function<void(int page)>& drawPage);

}  // namespace korvalis
