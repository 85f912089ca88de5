#include "flow/SavePaths.h"

#include "console/Console.h"
#include "console/Draw.h"
#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

namespace {

const char* const fileEnds[4] = {"1.dat", "2.dat", "1.dat", "2.dat"};

// Names the longest prefix the screen takes.
constexpr const char* tooLongText = "Pfad zu lang!(max 74 Zeichen)";
static_assert(MaxSavePrefix == 74);

// The answer that leaves the screen without changing a path.
bool isBack(const std::string& answer) { return answer == "0"; }

}  // namespace

bool fitsSavePrefix(const std::string& prefix) { return prefix.size() <= MaxSavePrefix; }

void applySavePrefixes(World& w, const std::string& gamePrefix, const std::string& missionPrefix) {
    for (int i = 0; i < 4; ++i) {
        const std::string path = (i < 2 ? gamePrefix : missionPrefix) + fileEnds[i];
        copyText(w.session.savePath[i], path.c_str());
    }
}

void savePathScreen(World& w) {
    clearScreen(w);
    useColour(w, SlotBody);
    writeAt(w, 10, 5, "Gib einen Laufwerbuchstaben ein, wo die Dateien direkt");
    writeAt(w, 10, 7, "hin gespeichert(geladen) werden (0=zurück)."_cp);
    useColour(w, SlotAlert);
    writeAt(w, 15, 10, "Spiel:    %s", w.session.savePath[0]);
    writeAt(w, 15, 11, "          %s", w.session.savePath[1]);
    writeAt(w, 15, 13, "Misionen: %s", w.session.savePath[2]);
    writeAt(w, 15, 14, "          %s", w.session.savePath[3]);

    useColour(w, SlotDetail);
    writeAt(w, 10, 17, "Pfad für Spiel(ohne .dat): "_cp);
    const std::string gamePrefix = readLine(w);
    if (isBack(gamePrefix)) return;
    if (!fitsSavePrefix(gamePrefix)) {
        showMessage(w, tooLongText);
        return;
    }
    writeAt(w, 10, 19, "Pfad für Mission(ohne .dat): "_cp);
    const std::string missionPrefix = readLine(w);
    if (isBack(missionPrefix)) return;
    if (!fitsSavePrefix(missionPrefix)) {
        showMessage(w, tooLongText);
        return;
    }
    applySavePrefixes(w, gamePrefix, missionPrefix);
}

}  // namespace korvalis
