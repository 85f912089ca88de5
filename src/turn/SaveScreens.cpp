#include "turn/SaveScreens.h"

#include "console/Console.h"
#include "console/Draw.h"
#include "state/GameState.h"
#include "state/SaveGame.h"

namespace korvalis {

void saveGame() {
    const SaveSlot slot = slotOf(game);
    if (!writeGameToSlot(slot)) {
        showMessage("Speicherung fehlgeschlagen");
        return;
    }
    clearMessageArea();
    useColour(1);
    writeAt(15, 12, "\"%s\" erfolgreich gespeichert!", session.savePath[2 * slot]);
    writeAt(15, 14, "\"%s\" erfolgreich gespeichert!", session.savePath[2 * slot + 1]);
    (void)readKey();
}

bool loadFromOrdersMenu() {
    if (loadGame(slotOf(game))) return true;
    showMessage("Laden fehlgeschlagen");
    return false;
}

}  // namespace korvalis
