#include "actions/Research.h"

#include "actions/ResearchRules.h"
#include "actions/UnitRules.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "console/SelectionMenu.h"
#include "state/Changes.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "state/Purchase.h"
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
    if (pass > 5 * int64_t{passDifficulty(difficulty)} + 2) pick = itemCount;
    return pick;
}

void doResearch(World& w) {
    const int p = w.game.currentPlayer;
    if (p < 0 || p >= MaxParticipants) return;
    const bool human = w.game.control[p] == Human;
    int32_t pass = 0;
    int choice = 1;

    for (;;) {
        if (pass < INT32_MAX) ++pass;
        if (human) clearScreen(w);

        const int techTopics = offeredTechCenterTopics(w.game.buildingLevel[p][TechCenter]);
        const int battleTopics = offeredBattleStationTopics(w.game.buildingLevel[p][BattleStation]);
        // The pane maps the items back to topics by this count.
        w.session.researchTopicCount = techTopics;
        const int itemCount = techTopics + battleTopics + 1;
        // A computer sees no menu: its texts are only written for a human.
        if (human) {
            int item = 0;
            setMenuText(w, 0, "Forschen");
            for (int t = 0; t < techTopics; ++t) setMenuText(w, ++item, w.session.researchName[t]);
            for (int t = 0; t < battleTopics; ++t) setMenuText(w, ++item, w.session.researchName[GeneralLife + t]);
            setMenuText(w, ++item, "zurück"_cp);
        }

        w.session.menuMode = MenuResearch;
        if (human)
            choice = runSelectionMenu(w, itemCount, choice);
        else
            choice = computerResearchChoice(w, itemCount, pass, w.game.difficulty, w.game.researchLevel[p][Speed],
                                            w.game.eventChance, w.game.researchLevel[p][MetalResearch]);
        w.session.menuMode = MenuNone;

        if (choice == itemCount || choice == 0) return;
        // Left through F5 or an alliance key: no choice, show the screen again.
        if (choice < 1 || choice > itemCount - 1) continue;

        const int topic = researchTopicOfItem(choice, w.session.researchTopicCount);
        if (topic < 0 || topic >= TopicCount) continue;
        const PriceRow& price = w.game.researchCost[topic];
        if (!canPay(w, p, price)) {
            if (human) showMessage(w, "Kannst du dir nicht leisten!");
            continue;
        }
        int32_t& level = w.game.researchLevel[p][topic];
        if (level < INT32_MAX) ++level;
        levelsChanged(w, p);
        pay(w, p, price);
    }
}

}  // namespace korvalis
