// The rules of the research screen, apart from the screen: which topics the
// TechCenter and the BattleStation list, which topic a menu item stands for,
// and how a computer participant picks.
#pragma once

#include <algorithm>
#include <cstdint>

#include "actions/UnitRules.h"
#include "state/Random.h"
#include "state/World.h"

namespace korvalis {

// The TechCenter offers topics 0..4, the BattleStation topics 5..8, one more
// every four levels.
constexpr int TechCenterTopics = 5;
constexpr int BattleStationTopics = 4;

// Topics listed for a TechCenter level (0..5): topics 0, 1, ...
inline int offeredTechCenterTopics(int32_t techCenterLevel) {
    return unlockedByLevel(techCenterLevel, TechCenterTopics);
}
// Topics listed for a BattleStation level (0..4): topics 5, 6, ...
inline int offeredBattleStationTopics(int32_t battleStationLevel) {
    return unlockedByLevel(battleStationLevel, BattleStationTopics);
}

// Research topic of menu item `item` (1-based) when the first
// researchTopicCount items are TechCenter topics and the rest start at topic 5.
inline int researchTopicOfItem(int item, int32_t researchTopicCount) {
    if (item < 1) return -1;
    // Past the TechCenter's topics the BattleStation's begin at GeneralLife:
    // worked out as a sum, since a computer's item falls on either side at
    // random and a jump on it would often be a wrong guess.
    const int64_t beyond = item > researchTopicCount;
    const int64_t topic = int64_t{item} - 1 + beyond * (int64_t{GeneralLife} - researchTopicCount);
    // Only a count that the screen never sets could push this off the table.
    return beyond && (topic < 0 || topic >= TopicCount) ? -1 : static_cast<int>(topic);
}

// A computer participant's choice in pass `pass` of a research menu of
// itemCount items (the last one "zurück"), on menu positions. One draw for a
// listed position; position 1 with speed above 5, position 2 without events
// and position 3 with metal research above 2 go to the last listed topic
// instead; past 5 × difficulty + 2 passes the choice is itemCount (leave).
// Written out here: a computer's visit makes some thirty of these.
inline int computerResearchChoice(World& w, int itemCount, int32_t pass, int32_t difficulty, int32_t speedLevel,
                                  int32_t eventChance, int32_t metalResearchLevel);
// The same on a generator of its own: a computer's visit draws from a copy
// it keeps at hand and hands back as it leaves.
inline int computerResearchChoice(Random& random, int itemCount, int32_t pass, int32_t difficulty, int32_t speedLevel,
                                  int32_t eventChance, int32_t metalResearchLevel);

// The first pass (from 1) in which computerResearchChoice leaves for certain.
// Every pass before it and that pass itself draw exactly once.
inline int64_t lastResearchPass(int32_t difficulty) {
    return std::max<int64_t>(1, 5 * int64_t{passDifficulty(difficulty)} + 3);
}

// The position a computer's draw `pick` (1..itemCount - 1) ends on: position
// 1 with speed above 5, position 2 without events and position 3 with metal
// research above 2 go to the last listed topic instead.
inline int researchPositionAfterRules(int pick, int itemCount, int32_t speedLevel, int32_t eventChance,
                                      int32_t metalResearchLevel) {
    // The first three positions are topics 0-2 only when the TechCenter lists
    // three topics; the test is made on the position all the same.
    const int lastTopic = itemCount - 1;
    // Each rule moves the pick by a sum rather than a jump: the pick is
    // random, and a jump on it would often be a wrong guess.
    pick += (int{pick == 1} & int{speedLevel > 5}) * (lastTopic - pick);
    pick += (int{pick == 2} & int{eventChance == 0}) * (lastTopic - pick);
    pick += (int{pick == 3} & int{metalResearchLevel > 2}) * (lastTopic - pick);
    return pick;
}

inline int computerResearchChoice(Random& random, int itemCount, int32_t pass, int32_t difficulty, int32_t speedLevel,
                                  int32_t eventChance, int32_t metalResearchLevel) {
    int pick = randomBelow(random, itemCount - 1) + 1;  // never "zurück"
    pick = researchPositionAfterRules(pick, itemCount, speedLevel, eventChance, metalResearchLevel);
    if (pass >= lastResearchPass(difficulty)) pick = itemCount;
    return pick;
}

inline int computerResearchChoice(World& w, int itemCount, int32_t pass, int32_t difficulty, int32_t speedLevel,
                                  int32_t eventChance, int32_t metalResearchLevel) {
    return computerResearchChoice(w.random, itemCount, pass, difficulty, speedLevel, eventChance, metalResearchLevel);
}

}  // namespace korvalis
