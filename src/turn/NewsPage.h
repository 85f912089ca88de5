// The news page: what befell a participant's planets, its alliances and the
// game, the newest first, one entry to a line or a few. Behind n in the
// orders menu in every game; with the news shown (--news, the club) a turn
// with news since the last one opens with it.
#pragma once

#include "state/GameLog.h"
#include "state/World.h"

namespace korvalis {

// Shows participant p's news until a key other than the arrows and the page
// keys: up and down move by an entry, left, right, PgUp and PgDn by a page.
// Draws nothing from the generator and changes nothing of the record.
void showNews(World& w, int p);

// The rows an entry takes on the page: its headline, then the ships lost or
// the event's own line, then what the winner of an attack made of it.
int newsRows(const NewsEntry& e);

// Rows of entries on one page.
constexpr int NewsPageRows = 18;

// The first entry of the page before or after the page that starts at entry
// `top` of `count`, where entry k takes rows(k) rows. A page holds the
// entries that fit whole, at least one.
template <typename Rows>
int nextNewsPage(int top, int count, Rows rows) {
    int used = 0, k = top;
    while (k < count && (k == top || used + rows(k) <= NewsPageRows)) used += rows(k++);
    return k < count ? k : top;
}
template <typename Rows>
int previousNewsPage(int top, Rows rows) {
    int used = 0, k = top;
    while (k > 0 && (k == top || used + rows(k - 1) <= NewsPageRows)) used += rows(--k);
    return k;
}

}  // namespace korvalis
