#include "actions/Research.h"

#include <algorithm>

#include "actions/PurchaseScreen.h"
#include "actions/ResearchRules.h"
#include "actions/UnitRules.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis {

int offeredTechCenterTopics(int32_t techCenterLevel) { return unlockedByLevel(techCenterLevel, TechCenterTopics); }

int offeredBattleStationTopics(int32_t battleStationLevel) {
    return unlockedByLevel(battleStationLevel, BattleStationTopics);
}

int researchTopicOfItem(int item, int32_t researchTopicCount) {
    if (item < 1) return -1;
    if (item <= researchTopicCount) return item - 1;
    const int64_t topic = int64_t{GeneralLife} + item - researchTopicCount - 1;
    // Only a count that the screen never sets could push this off the table.
    return topic < 0 || topic >= TopicCount ? -1 : static_cast<int>(topic);
}

void doResearch(World& w) { runPurchaseScreen(w, shops[ResearchShop]); }

}  // namespace korvalis
