#include "flow/SafetyNet.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "console/Console.h"
#include "console/Draw.h"
#include "console/PagedNumber.h"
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

// A new game's id: from the clock and the process, never from the game's
// generator, which decides nothing of this.
std::string newGameId(SafetyNet& net) {
    const unsigned long long seed = net.gameIdSource
                                        ? static_cast<unsigned long long>(net.gameIdSource())
                                        : (static_cast<unsigned long long>(std::time(nullptr)) << 20) ^
                                              (static_cast<unsigned long long>(::getpid()) << 4) ^ ++net.gamesBegun;
    char id[20];
    std::snprintf(id, sizeof id, "%llx", seed);
    return id;
}

// The generator one draw back. A draw takes the state x to a·x + 1 modulo
// 2^32; a is odd and so has an inverse there, which Newton's steps find: a
// is its own inverse in the lowest three bits, and each step doubles the
// bits that are right.
constexpr uint32_t inverseOf(uint32_t a) {
    uint32_t inverse = a;
    for (int i = 0; i < 4; ++i) inverse *= 2u - a * inverse;
    return inverse;
}
static_assert(RandomMultiplier * inverseOf(RandomMultiplier) == 1u);

Random oneDrawBack(Random r) {
    if (r.draws == 0) return r;
    r.state = (r.state - 1u) * inverseOf(RandomMultiplier);
    --r.draws;
    return r;
}

// A point of the running game with what decides how it goes on. atMenu: the
// point is taken at the orders menu, whose pass has drawn the year's yield
// for the status screen; the resume makes that pass again.
bool takePoint(World& w, SafetyNet& net, const char* reason, int32_t phase, bool atMenu = false) {
    if (net.folder.empty()) return false;
    if (net.game.empty()) net.game = newGameId(net);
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
    PointPlay play;
    play.exact = true;
    play.game = net.game;
    play.phase = phase;
    // The pass made again draws the yield again: the generator as it stood
    // before, so that the draw and everything after it come out the same.
    play.random = atMenu ? oneDrawBack(w.random) : w.random;
    play.keptResearch = phase == ResumeOrders ? w.session.keptResearch : 0;
    play.keptSpy = phase == ResumeOrders ? w.session.keptSpy : 0;
    play.lang = net.lang;
    play.handover = net.handover;
    play.news = net.news;
    // The news and the chronicle go with the point: a game resumed from it
    // goes on with them.
    if (!takeSafetyPoint(net.folder, *record, reason, now(net), play, &w.log)) {
        net.pointFailed = true;
        return false;
    }
    net.pointFailed = false;
    net.lastPointYear = record->year;
    net.unfinished = true;
    return true;
}

// A point that could not be written is said once in a run; the game goes on.
void takePointSaying(World& w, SafetyNet& net, const char* reason, int32_t phase, bool atMenu = false) {
    if (takePoint(w, net, reason, phase, atMenu) || net.folder.empty() || net.failureSaid) return;
    net.failureSaid = true;
    showMessage(w, "Sicherungspunkt nicht geschrieben!");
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
            if (!net.inGame) net.game.clear();  // a game begins: one of its own
            net.inGame = true;
            net.inOrders = true;
            takePointSaying(w, net, ReasonTurn, ResumeTurn);
            break;
        case GameMoment::HumanTurnEnds: net.inOrders = false; break;
        // A save loaded in the middle of a game goes on as that game: its
        // points stay together. Both come straight from a choice in the
        // orders menu.
        case GameMoment::BeforeLoad: takePointSaying(w, net, ReasonLoad, ResumeOrders, true); break;
        case GameMoment::Quitting:
            takePointSaying(w, net, ReasonQuit, ResumeOrders, true);
            net.inGame = false;
            net.inOrders = false;
            break;
        case GameMoment::GameWon:
            net.unfinished = false;
            net.inGame = false;
            net.inOrders = false;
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

// The point's game into the world, its news and chronicle with it, and what
// decides how it goes on: the generator, the phase of the turn and its kept
// menu numbers, the game's id. A point of an earlier version goes on as a
// loaded save does, with an empty log.
bool putIntoGame(World& w, SafetyNet& net, const SafetyPoint& point) {
    const auto scratch = std::make_unique<GameState>();
    GameLog log;
    if (!readSafetyPoint(point, *scratch, &log)) return false;
    std::memcpy(&w.game, scratch.get(), sizeof w.game);
    w.log = std::move(log);
    recordChanged(w);
    net.inGame = true;
    net.unfinished = true;
    net.lastPointYear = point.year;
    net.pointFailed = false;
    if (!point.play.exact) {
        net.game.clear();
        return true;
    }
    w.random = point.play.random;
    w.session.resumePhase = point.play.phase;
    w.session.keptResearch = point.play.keptResearch;
    w.session.keptSpy = point.play.keptSpy;
    net.game = point.play.game;
    net.inOrders = true;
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
    // Within an order's own screens the next pass draws anew, as it would
    // have after the order.
    return net.inOrders && takePoint(w, net, reason, ResumeOrders, w.session.menuMode == MenuOrders);
}

bool resumeNewestPoint(World& w, SafetyNet& net) {
    for (const SafetyPoint& point : listSafetyPoints(net.folder))
        if (putIntoGame(w, net, point)) return true;
    showMessage(w, "Kein Sicherungspunkt vorhanden");
    return false;
}

bool choosePoint(World& w, SafetyNet& net) {
    const std::vector<SafetyPoint> points = listSafetyPoints(net.folder, true);
    if (points.empty()) {
        showMessage(w, "Kein Sicherungspunkt vorhanden");
        return false;
    }
    // The points game by game, the game played last first. With more than
    // one game each begins with a line of its own.
    struct Line {
        int game = 0;    // a game's line: its number from 1
        int point = -1;  // a point's line: its index
    };
    std::vector<Line> lines;
    int games = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (i == 0 || points[i].play.game != points[i - 1].play.game) ++games;
    for (std::size_t i = 0, game = 0; i < points.size(); ++i) {
        if (games > 1 && (i == 0 || points[i].play.game != points[i - 1].play.game))
            lines.push_back({static_cast<int>(++game), -1});
        lines.push_back({0, static_cast<int>(i)});
    }
    constexpr int PageLines = 12;
    const int pages = (static_cast<int>(lines.size()) + PageLines - 1) / PageLines;
    const auto drawPage = [&](int page) {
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
        int row = 6;
        for (int l = page * PageLines; l < static_cast<int>(lines.size()) && l < (page + 1) * PageLines; ++l, ++row) {
            if (lines[static_cast<std::size_t>(l)].point < 0) {
                useColour(w, SlotHeading);
                writeAt(w, 4, row, "Spiel %d", lines[static_cast<std::size_t>(l)].game);
                continue;
            }
            const int i = lines[static_cast<std::size_t>(l)].point;
            const SafetyPoint& p = points[static_cast<std::size_t>(i)];
            useColour(w, SlotListing);
            writeAt(w, 4, row, "%d", i + 1);
            writeAt(w, 9, row, "%d", p.year);
            writeAt(w, 16, row, "%s", p.player);
            writeAt(w, 37, row, "%s", timeText(p.time));
            writeAt(w, 55, row, "%s", text(w, p.reason.c_str()));
        }
        if (pages > 1) {
            useColour(w, SlotBody);
            writeAt(w, 4, 18, "Seite %d/%d (Bild auf/ab, Pfeile)", page + 1, pages);
        }
    };
    int page = 0;
    for (;;) {
        drawPage(page);
        for (;;) {
            const int answer = readNumberPaged(
                w, 4, 19,
                [&] {
                    useColour(w, SlotDetail);
                    writeText(w, "Welcher Punkt soll weitergespielt werden (0=zurück): "_cp);
                },
                static_cast<int>(points.size()), pages, page, drawPage);
            if (answer == 0) return false;
            const SafetyPoint& chosen = points[static_cast<std::size_t>(answer - 1)];
            if (putIntoGame(w, net, chosen)) {
                if (chosen.play.exact) {
                    net.handover = chosen.play.handover;
                    net.news = net.news || chosen.play.news;
                    w.newsShown = net.news;
                }
                return true;
            }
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
// Code page 850, as every text of the game.
const char* const continueBackLine = "Weiterspielen: korvalis%s --continue (zurück ins Jahr %d)\n"_cp;

std::string continueOptions(const SafetyNet& net) {
    std::string options;
    if (!net.lang.empty()) options += " --lang " + net.lang;
    if (net.handover) options += " --handover";
    if (net.news) options += " --news";
    return options;
}

bool newestPointOptions(const std::string& folder, std::string& lang, bool& handover, bool& news) {
    const std::vector<SafetyPoint> points = listSafetyPoints(folder);
    if (points.empty() || !points.front().play.exact) return false;
    lang = points.front().play.lang;
    handover = points.front().play.handover;
    news = points.front().play.news;
    return true;
}

}  // namespace korvalis
