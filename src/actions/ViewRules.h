// The rules of the unit list and the ranking, apart from their screens: which
// rows the unit list shows, the ranking's order and colours, and how far its
// window may scroll.
#pragma once

#include <cstdint>

#include "console/MenuCommands.h"
#include "state/GameState.h"

namespace korvalis {

// Rows of the ranking window: screen rows 5..23.
constexpr int RankingRows = 19;
// A ranking position with nobody on it.
constexpr int NoParticipant = -1;

// Unit kinds the unit list shows for a Spaceport level: kind i while
// 4 × i + 3 < level, at most all ten.
int listedUnitKinds(int32_t spaceportLevel);

// Whether the unit list shows the general figure of research topic GeneralLife,
// GeneralAttack or GeneralDefence for a BattleStation level (above 3, 7 and 11
// in that order). Any other topic is never shown.
bool showsGeneralFigure(int topic, int32_t battleStationLevel);

// Fills order[k - 1] with the participant that holds place k, for the first n
// participants (n clamped to 0..MaxParticipants). A position no valid place
// names stays NoParticipant. One pass, no allocation.
void buildRankOrder(const int32_t* rankPlace, int n, int (&order)[MaxParticipants]);

// The ranking window's first position after a command, for n participants.
// Commands other than the four scroll commands leave it where it is.
int scrollRanking(int offset, int n, MenuCommand command);

// Colour slot of a ranking row, later rules winning: 1; 6 for a
// human-controlled participant; 8 for one with the viewer's ruler; 3 for the
// viewer itself.
int rankingRowSlot(bool humanControlled, bool viewersRuler, bool isViewer);

// Whether a ranking row stands on the highlight background: only in an
// alliance game, and only for members of the viewer's alliance when the viewer
// belongs to one.
bool inViewersAlliance(int32_t gameType, int32_t viewerAlliance, int32_t alliance);

}  // namespace korvalis
