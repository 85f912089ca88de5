#include "turn/ComputerTurn.h"

#include "actions/Alliances.h"
#include "state/Amounts.h"
#include "state/Changes.h"
#include "state/CostTable.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis {

int computerChoice(World& w, int turnRound) {
    const int cur = w.game.currentPlayer;
    if (cur < 0 || cur >= MaxParticipants) return turnRound;
    const int32_t* level = w.game.buildingLevel[cur];
    int32_t* stock = w.game.resources[cur];
    const int difficulty = w.game.difficulty;

    int choice = turnRound;

    // Struck since its last turn: the computer rearms instead of building.
    if (level[TechCenter] >= 4 && turnRound == 1 && w.game.wasAttacked == 1) {
        choice = 2;
        for (int k = 0; k < UnitKindCount && 4 * k + 3 < level[TechCenter]; ++k)
            addAmount(w.game.unitCount[cur][k], difficulty);
    }

    // The higher the difficulty, the more the computer is handed each year.
    if (choice == 2) {
        const int64_t gift = (int64_t{w.game.year} - 1900) / 200 * difficulty * 20;
        addAmount(stock[Stone], gift);
        addAmount(stock[Wood], gift);
        addAmount(stock[Metal], gift);
    }

    if (level[TitanFactory] > 5) addAmount(stock[Titan], difficulty);

    if (level[TrainingCamp] > 4 && randomBelow(w.random, 101 - difficulty) == 0) {
        const int k = randomBelow(w.random, (level[TrainingCamp] - 1) / 4);
        if (k < UnitKindCount) {  // a cheated camp beyond level 40 offers no further kinds
            raiseByOne(w.game.unitDevLevel[cur][k]);
            raiseByOne(w.game.unitDevLevelWork[cur][k]);
            developmentLevelChanged(w, cur, k);
        }
    }

    if (level[BattleStation] > 4 && randomBelow(w.random, 101 - difficulty) == 0) {
        const int t = GeneralLife + randomBelow(w.random, 3);
        raiseByOne(w.game.researchLevel[cur][t]);
        researchLevelChanged(w, cur, t);
    }

    if (stock[Population] < 1000) {
        // A draw never exceeds 32767, so a wider range gives the draw itself.
        const int64_t range = int64_t{w.game.year} - 2190;
        stock[Population] = 1000 + randomBelow(w.random, static_cast<int>(range > 32768 ? 32768 : range));
    }

    if (level[TechCenter] >= 12 && randomBelow(w.random, 10) == 0) {
        raiseByOne(w.game.researchLevel[cur][MetalResearch]);
        researchLevelChanged(w, cur, MetalResearch);
    }

    if (w.game.gameType == Alliances) {
        computerJoinStep(w);
        computerFoundStep(w);
    }

    // The whole recompute: the orders pass before this one worked out only
    // what a computer's choice reads (recomputeBeforeComputerChoice).
    recomputeCostTable(w);
    return choice;
}

}  // namespace korvalis
