#include "turn/SaveScreens.h"

#include <memory>

#include "actions/Orders.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "state/GameState.h"
#include "state/SaveGame.h"

namespace korvalis {

void saveGame(World& w) {
    const SaveSlot slot = slotOf(w.game);
    if (!applyOrder(w, Order{OrderKind::Save, w.game.currentPlayer}, Mode::Execute).allowed()) {
        showMessage(w, "Speicherung fehlgeschlagen");
        return;
    }
    clearMessageArea(w);
    useColour(w, SlotBody);
    // A deep folder shortens the path, never the confirmation.
    writeNamingPath(w, 15, 12, "\"%s\" erfolgreich gespeichert!", w.session.savePath[2 * slot]);
    writeNamingPath(w, 15, 14, "\"%s\" erfolgreich gespeichert!", w.session.savePath[2 * slot + 1]);
    waitForKey(w);
}

bool loadFromOrdersMenu(World& w) {
    const SaveSlot slot = slotOf(w.game);
    if (w.hooks.gameMoment) {
        // A safety point of the running game is kept only when the load is
        // going to replace it.
        const auto incoming = std::make_unique<GameState>();
        if (readSlot(w, slot, *incoming)) w.hooks.gameMoment(w, GameMoment::BeforeLoad);
    }
    if (loadGame(w, slot)) return true;
    showMessage(w, "Laden fehlgeschlagen");
    return false;
}

}  // namespace korvalis
