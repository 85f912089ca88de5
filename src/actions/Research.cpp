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

int computerResearchChoice(World& w, int itemCount, int32_t pass, int32_t difficulty, int32_t speedLevel,
                           int32_t eventChance, int32_t metalResearchLevel) {
    int pick = randomBelow(w.random, itemCount - 1) + 1;  // never "zurück"
    // The first three positions are topics 0-2 only when the TechCenter lists
    // three topics; the test is made on the position all the same.
    const int lastTopic = itemCount - 1;
    if (pick == 1 && speedLevel > 5) pick = lastTopic;
    if (pick == 2 && eventChance == 0) pick = lastTopic;
    if (pick == 3 && metalResearchLevel > 2) pick = lastTopic;
    if (pass >= lastResearchPass(difficulty)) pick = itemCount;
    return pick;
}

int64_t lastResearchPass(int32_t difficulty) {
    return std::max<int64_t>(1, 5 * int64_t{passDifficulty(difficulty)} + 3);
}

void doResearch(World& w) { runPurchaseScreen(w, shops[ResearchShop]); }

}  // namespace korvalis
