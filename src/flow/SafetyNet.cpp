#include "flow/SafetyNet.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "console/Console.h"
#include "console/Draw.h"
#include "flow/MainMenu.h"
#include "state/Catalog.h"
#include "state/Changes.h"
#include "state/CostTable.h"
#include "state/Cp850.h"
#include "state/DataDirs.h"
#include "state/GameState.h"
#include "state/SafetyPoints.h"
#include "state/SaveGame.h"

namespace korvalis {

namespace {

SafetyNet& netOf(World& w) { return *static_cast<SafetyNet*>(w.host); }

long long now(const SafetyNet& net) { return net.clock ? net.clock() : static_cast<long long>(std::time(nullptr)); }

int humansAtTheKeyboard(const GameState& g) {
    int humans = 0;
    for (int p = 0; p < participantCount(g); ++p)
        if (g.control[p] == Human) ++humans;
    return humans;
}

void onGameMoment(World& w, GameMoment moment) {
    SafetyNet& net = netOf(w);
    switch (moment) {
        // The page comes before the year report, which already shows the
        // next player's planet.
        case GameMoment::HumanTurnComes:
            if (net.handover && humansAtTheKeyboard(w.game) >= 2) showHandoverPage(w, w.game.currentPlayer);
            break;
        case GameMoment::HumanTurnStarts:
            net.inGame = true;
            takePointNow(w, net, ReasonTurn);
            break;
        case GameMoment::BeforeLoad: takePointNow(w, net, ReasonLoad); break;
        case GameMoment::Quitting:
            takePointNow(w, net, ReasonQuit);
            net.inGame = false;
            break;
        case GameMoment::GameWon:
            net.unfinished = false;
            net.inGame = false;
            break;
    }
}

void onDefaultsSet(World& w) {
    const SafetyNet& net = netOf(w);
    if (net.haveColours) std::memcpy(w.session.colourScheme, net.colours, sizeof net.colours);
}

void onColoursChosen(World& w) {
    SafetyNet& net = netOf(w);
    std::memcpy(net.colours, w.session.colourScheme, sizeof net.colours);
    net.haveColours = true;
    if (net.colourFile.empty()) return;
    const std::size_t slash = net.colourFile.rfind('/');
    if (slash != std::string::npos && slash > 0) makeDirectories(net.colourFile.substr(0, slash));
    // A file that cannot be written keeps the colours for this run only.
    (void)writeColourFile(net.colourFile, net.colours);
}

bool onStart(World& w) {
    SafetyNet& net = netOf(w);
    bool resumed = false;
    if (net.start == StartWith::NewestPoint) resumed = resumeNewestPoint(w, net);
    if (net.start == StartWith::PointList) resumed = choosePoint(w, net);
    if (!resumed) return false;
    playLoadedGame(w);
    return true;
}

bool putIntoGame(World& w, const SafetyPoint& point) {
    const auto scratch = std::make_unique<GameState>();
    if (!readSafetyPoint(point, *scratch)) return false;
    std::memcpy(&w.game, scratch.get(), sizeof w.game);
    recordChanged(w);
    return true;
}

std::string timeText(long long seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[32] = "?";
    if (localtime_r(&t, &local)) std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local);
    return text;
}

}  // namespace

void installSafetyNet(World& w, SafetyNet& net) {
    w.host = &net;
    w.hooks.gameMoment = &onGameMoment;
    w.hooks.defaultsSet = &onDefaultsSet;
    w.hooks.coloursChosen = &onColoursChosen;
    w.hooks.atStart = &onStart;
    if (!net.colourFile.empty()) net.haveColours = readColourFile(net.colourFile, net.colours);
}

bool takePointNow(World& w, SafetyNet& net, const char* reason) {
    if (net.folder.empty()) return false;
    // The first turn of a new game starts before its first standings are
    // worked out, and a record without places would not load. The point
    // then gets them on a copy; the running game is left as it is.
    const GameState* record = &w.game;
    std::unique_ptr<World> withStandings;
    if (!isValidRecord(w.game)) {
        withStandings = std::make_unique<World>(w);
        recomputeCostTable(*withStandings);
        record = &withStandings->game;
    }
    if (!takeSafetyPoint(net.folder, *record, reason, now(net))) return false;
    net.unfinished = true;
    return true;
}

bool resumeNewestPoint(World& w, SafetyNet& net) {
    for (const SafetyPoint& point : listSafetyPoints(net.folder))
        if (putIntoGame(w, point)) return true;
    showMessage(w, "Kein Sicherungspunkt vorhanden");
    return false;
}

bool choosePoint(World& w, SafetyNet& net) {
    const std::vector<SafetyPoint> points = listSafetyPoints(net.folder);
    if (points.empty()) {
        showMessage(w, "Kein Sicherungspunkt vorhanden");
        return false;
    }
    for (;;) {
        clearScreen(w);
        // The header as the game's pages have it; drawHeader keeps quiet
        // outside a human's turn, and the list comes before any game.
        useColour(w, SlotAlert);
        writeAt(w, 5, 1, "- Korvalis 4 - ");
        useColour(w, SlotBody);
        writeText(w, "Sicherungspunkte");
        drawSeparator(w, 2);
        useColour(w, SlotHeading);
        writeAt(w, 4, 4, "Nr.  Jahr   Spieler              Zeit              Grund");
        useColour(w, SlotListing);
        int row = 6;
        for (std::size_t i = 0; i < points.size(); ++i, ++row) {
            const SafetyPoint& p = points[i];
            writeAt(w, 4, row, "%d", static_cast<int>(i + 1));
            writeAt(w, 9, row, "%d", p.year);
            writeAt(w, 16, row, "%s", p.player);
            writeAt(w, 37, row, "%s", timeText(p.time));
            writeAt(w, 55, row, "%s", text(w, p.reason.c_str()));
        }
        useColour(w, SlotDetail);
        for (;;) {
            moveCursor(w, 4, 19);
            clearToLineEnd(w);
            writeText(w, "Welcher Punkt soll weitergespielt werden (0=zurück): "_cp);
            const int64_t answer = readNumber(w);
            if (answer == 0) return false;
            if (answer < 1 || answer > static_cast<int64_t>(points.size())) continue;
            if (putIntoGame(w, points[static_cast<std::size_t>(answer - 1)])) return true;
            // Damaged since it was listed: said, and asked again.
            showMessage(w, "Laden fehlgeschlagen");
            break;
        }
    }
}

void showHandoverPage(World& w, int player) {
    if (player < 0 || player >= MaxParticipants) return;
    clearScreen(w);
    useColour(w, SlotAlert);
    writeAt(w, 20, 10, "%s ist am Zug", w.game.playerName[player]);
    useColour(w, SlotBody);
    writeAt(w, 20, 13, "Weiter mit einer Taste");
    waitForKey(w);
    clearScreen(w);
}

const char* const continueLine = "Weiterspielen: korvalis%s --continue\n";

}  // namespace korvalis
