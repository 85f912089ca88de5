/*
 * Shows the four save paths, each relative to the working directory when it lies inside it, then
 * reads a game prefix and a mission prefix. The four paths change only when both answers pass; "0"
 * or an over-long prefix at either prompt leaves all four as they were, and the mission prompt
 * comes only after the game prefix has passed.
 */
#include "flow/SavePaths.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "console/Console.h"
#include "console/Draw.h"
#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

namespace {

const char* const fileEnds[4] = {"1.dat", "2.dat", "1.dat", "2.dat"};

// Names the longest prefix the screen takes.
constexpr const char* tooLongText = "Pfad zu lang!(max 74 Zeichen)";
// The message spells out 74 by hand; this ties it to the limit worked out from the field's size.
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

std::string shownSavePath(const char* path, const std::string& dataDir) {
    // In the root every path would lose its leading slash and nothing more.
    if (dataDir.empty() || dataDir == "/") return path;
    const std::string inside = dataDir + "/";
    // With dataDir "/home/k", "/home/k/KV1.dat" shows as "KV1.dat". "/home/kx/KV1.dat" fails the
    // compare because the slash belongs to the prefix, and "/home/k/" itself is shown whole, since
    // nothing would be left of it.
    if (std::strncmp(path, inside.c_str(), inside.size()) != 0 || path[inside.size()] == 0) return path;
    return path + inside.size();
}

void savePathScreen(World& w) {
    char dir[PATH_MAX];
    // When getcwd fails the data directory is empty, and every path is then shown whole.
    const std::string dataDir = getcwd(dir, sizeof dir) ? dir : "";
    clearScreen(w);
    useColour(w, SlotBody);
    writeAt(w, 10, 5, "Gib einen Laufwerbuchstaben ein, wo die Dateien direkt");
    writeAt(w, 10, 7, "hin gespeichert(geladen) werden (0=zurück)."_cp);
    useColour(w, SlotAlert);
    const auto shown = [&](int i) { return shownSavePath(w.session.savePath[i], dataDir); };
    writeNamingPath(w, 15, 10, "Spiel:    %s", shown(0).c_str());
    writeNamingPath(w, 15, 11, "          %s", shown(1).c_str());
    writeNamingPath(w, 15, 13, "Misionen: %s", shown(2).c_str());
    writeNamingPath(w, 15, 14, "          %s", shown(3).c_str());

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
