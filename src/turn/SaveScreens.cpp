#include "turn/SaveScreens.h"

#include "console/Console.h"
#include "console/Draw.h"
#include "state/GameState.h"
#include "state/SaveGame.h"

namespace korvalis {

void saveGame(World& w) {
    const SaveSlot slot = slotOf(w.game);
    if (!writeGameToSlot(w, slot)) {
        showMessage(w, "Speicherung fehlgeschlagen");
        return;
    }
    clearMessageArea(w);
    useColour(w, SlotBody);
    writeAt(w, 15, 12, "\"%s\" erfolgreich gespeichert!", w.session.savePath[2 * slot]);
    writeAt(w, 15, 14, "\"%s\" erfolgreich gespeichert!", w.session.savePath[2 * slot + 1]);
    waitForKey(w);
}

bool loadFromOrdersMenu(World& w) {
    if (loadGame(w, slotOf(w.game))) return true;
    showMessage(w, "Laden fehlgeschlagen");
    return false;
}

}  // namespace korvalis
