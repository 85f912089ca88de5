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
    // Past the TechCenter's topics the BattleStation's begin at GeneralLife:
    // worked out as a sum, since a computer's item falls on either side at
    // random and a jump on it would often be a wrong guess.
    const int64_t beyond = item > researchTopicCount;
    const int64_t topic = int64_t{item} - 1 + beyond * (int64_t{GeneralLife} - researchTopicCount);
    // Only a count that the screen never sets could push this off the table.
    return beyond && (topic < 0 || topic >= TopicCount) ? -1 : static_cast<int>(topic);
}

void doResearch(World& w) { runPurchaseScreen(w, shops[ResearchShop]); }

}  // namespace korvalis
