#include "turn/PlayerTurn.h"

#include <cstring>

#include "actions/Buildings.h"
#include "actions/ChronicleView.h"
#include "actions/Combat.h"
#include "actions/NewsRules.h"
#include "actions/Orders.h"
#include "actions/Research.h"
#include "actions/Spying.h"
#include "actions/Units.h"
#include "actions/Views.h"
#include "console/Console.h"
#include "console/Draw.h"
#include "console/Help.h"
#include "console/SelectionMenu.h"
#include "state/Catalog.h"
#include "state/CostTable.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "turn/ComputerTurn.h"
#include "turn/NewsPage.h"
#include "turn/RandomEvents.h"
#include "turn/SaveScreens.h"
#include "turn/YearEnd.h"

namespace korvalis {

namespace {

// A computer sees no menu: the item numbers are all its turn needs, worked
// out in every pass of its turn, so they are built without the texts.
template <bool WithTexts>
OrdersMenu ordersMenu(World& w, int p) {
    const int32_t* level = w.game.buildingLevel[p];
    OrdersMenu m;
    int n = 0;
    auto setMenuText = [](World& world, int index, const char* text) {
        if constexpr (WithTexts) korvalis::setMenuText(world, index, text);
    };
    setMenuText(w, 0, "Hauptmenü"_cp);
    m.buildings = ++n;
    setMenuText(w, n, "Gebäude kaufen"_cp);
    if (level[Spaceport] > 3) {
        m.buyUnits = ++n;
        setMenuText(w, n, "Einheit kaufen");
    }
    if (level[TrainingCamp] > 3 && level[Spaceport] > 3) {
        m.developUnits = ++n;
        setMenuText(w, n, "Einheit entwickeln");
    }
    if (level[TechCenter] > 3 || level[BattleStation] > 3) {
        m.research = ++n;
        setMenuText(w, n, "Forschen");
    }
    if (level[SpyCenter] > 3) {
        m.spy = ++n;
        setMenuText(w, n, "Spionieren");
    }
    m.attack = ++n;
    setMenuText(w, n, "Angreifen");
    m.endYear = ++n;
    setMenuText(w, n, "Jahr beenden");
    m.unitList = ++n;
    setMenuText(w, n, "Einheiten ansehen");
    m.ranking = ++n;
    setMenuText(w, n, "Planeten Rangliste");
    m.save = ++n;
    setMenuText(w, n, "Spiel speichern");
    m.load = ++n;
    setMenuText(w, n, "Spiel laden");
    m.quit = ++n;
    setMenuText(w, n, "Ende");
    m.itemCount = n;
    return m;
}

}  // namespace

OrdersMenu buildOrdersMenu(World& w, int p, bool withTexts) {
    return withTexts ? ordersMenu<true>(w, p) : ordersMenu<false>(w, p);
}

namespace {
// Written out in the turn's loop, which asks it in every pass of every turn.
[[gnu::always_inline]] inline TurnStep stepFor(const World& w, int p, const OrdersMenu& menu, const KeptItems& kept,
                                               int choice) {
    // A choice of 0 (Esc) never names an item.
    if (choice == 0) return TurnStep::Quit;
    const int32_t* level = w.game.buildingLevel[p];
    auto is = [choice](int item) { return item != 0 && choice == item; };
    if (is(menu.buildings)) return TurnStep::BuyBuildings;
    if (is(menu.buyUnits) && level[Spaceport] > 3) return TurnStep::BuyUnits;
    if (is(menu.developUnits) && level[TrainingCamp] > 3 && level[Spaceport] > 3) return TurnStep::DevelopUnits;
    if (is(kept.research) && (level[TechCenter] > 3 || level[BattleStation] > 3)) return TurnStep::Research;
    if (is(kept.spy) && level[SpyCenter] > 3) return TurnStep::Spy;
    if (is(menu.attack)) return TurnStep::Attack;
    if (is(menu.endYear)) return TurnStep::EndYear;
    if (is(menu.unitList)) return TurnStep::UnitList;
    if (is(menu.ranking)) return TurnStep::Ranking;
    if (is(menu.save)) return TurnStep::Save;
    if (is(menu.load)) return TurnStep::Load;
    if (is(menu.quit)) return TurnStep::Quit;
    return TurnStep::None;
}
}  // namespace

TurnStep stepOfChoice(const World& w, int p, const OrdersMenu& menu, const KeptItems& kept, int choice) {
    return stepFor(w, p, menu, kept, choice);
}

namespace {

// Writes a label in one colour slot and its value in another.
void labelled(World& w, int x, int y, const char* label, const char* value) {
    moveCursor(w, x, y);
    useColour(w, SlotReport);
    writeText(w, "%s", text(w, label));
    useColour(w, SlotHeading);
    writeText(w, "%s", value);
}

int percentOfDivisor(int32_t divisor) {
    if (divisor <= 0) divisor = 1;  // a damaged save must not divide by zero
    return (divisor + 100) / divisor - 1;
}

}  // namespace

void drawStatusScreen(World& w, int cur) {
    const int32_t* level = w.game.buildingLevel[cur];
    const int32_t* stock = w.game.resources[cur];

    labelled(w, 4, 4, "Spieler ", w.game.playerName[cur]);
    labelled(w, 6, 5, "  Herscher vom Planet: ", w.game.planetName[cur]);
    moveCursor(w, 55, 4);
    useColour(w, SlotListing);
    writeText(w, "Jahr ");
    useColour(w, SlotHeading);
    writeText(w, "%d", w.game.year);
    if (w.game.gameType == Mission) {
        moveCursor(w, 55, 5);
        useColour(w, SlotBody);
        writeText(w, "Mission: %d", w.game.missionNumber);
    }

    int64_t empirePoints = 0;
    const int n = participantCount(w.game);
    for (int q = 0; q < n; ++q)
        if (w.game.ruler[q] == w.game.ruler[cur]) empirePoints += w.session.points[q];
    useColour(w, SlotListing);
    writeAt(w, 55, 6, "Punkte:    %lu", w.session.points[cur]);
    writeAt(w, 55, 7, "GesPunkte: %lu", empirePoints);
    writeAt(w, 55, 8, "Planeten:  %d", w.game.planetCount[cur]);
    writeAt(w, 55, 9, "Platz:     %d", w.game.rankPlace[cur]);
    writeAt(w, 55, 11, "Siege:     %d", w.game.victories[cur]);
    writeAt(w, 55, 12, "Verluste:  %d", w.game.defeats[cur]);

    useColour(w, SlotDetail);
    writeAt(w, 5, 7, "Einwohner: %lu (+ca.", stock[Population]);
    writeText(w, "%lu)", w.session.populationEstimate);
    struct StockLine {
        int row;
        const char* label;
        Resource r;
    };
    static constexpr StockLine stockLines[] = {{8, "Stein:     %lu (+", Stone},
                                               {9, "Holz:      %lu (+", Wood},
                                               {10, "Metal:     %lu (+", Metal},
                                               {11, "Titan:     %lu (+", Titan}};
    for (const StockLine& l : stockLines) {
        writeAt(w, 5, l.row, l.label, stock[l.r]);
        writeText(w, "%lu)", w.session.yearlyYield[l.r]);
    }

    const int a = w.game.alliance[cur];
    if (w.game.gameType == Alliances && a >= 0 && a < MaxAlliances) {
        useColour(w, SlotAlliance);
        // The name is cut where the line would run over the frame.
        writeAt(w, 50, 18, "Alli:       ");
        writeFitting(w, w.game.allianceName[a], ScreenWidth - 5);
        writeText(w, " (%d)", a);
        writeAt(w, 50, 19, "Mitglieder: %d", w.game.allianceMembers[a]);
        writeAt(w, 50, 20, "Planeten:   %d", w.game.alliancePlanets[a]);
    }

    struct LevelLine {
        int x, y;
        const char* label;
        Building b;
    };
    static constexpr LevelLine levelLines[] = {
        {34, 6, "Haupthaus:    %d", MainHouse},         {34, 7, "Clon-Labor:   %d", CloneLab},
        {34, 8, "Steinmine:    %d", StonePit},          {34, 9, "Sägewerk:     %d"_cp, Sawmill},
        {34, 10, "Metalwerk:    %d", MetalWorks},       {34, 11, "Titan-Fabrik: %d", TitanFactory},
        {5, 13, "Raumhafen:        %d", Spaceport},     {5, 14, "Ausbildungslager: %d", TrainingCamp},
        {5, 15, "Kampfstation:     %d", BattleStation}, {5, 16, "Schutztschild:    %d", DefenceShield},
        {34, 13, "Technikcenter:  %d", TechCenter},     {34, 14, "Kolostation:    %d", ColonyStation},
        {34, 15, "Spionagecenter: %d", SpyCenter},
    };
    useColour(w, SlotReport);
    for (const LevelLine& l : levelLines) {
        writeAt(w, l.x, l.y, l.label, level[l.b]);
        // the metal works and the shield show the research that drives them
        if (l.b == MetalWorks) writeText(w, " (Stufe %d)", w.game.researchLevel[cur][MetalResearch]);
        if (l.b == DefenceShield) writeText(w, " (Stufe %d)", w.game.researchLevel[cur][MorePower]);
    }

    // Between the alliance's lines and the menu's third column, which the
    // orders menu never fills.
    if (w.newsShown) {
        useColour(w, SlotHeading);
        writeAt(w, 50, 21, "Neuigkeiten: %d (Taste n)", w.log.news.unread(newsReader(w.game, cur)));
    }

    useColour(w, SlotDeveloped);
    writeAt(w, 55, 14, "Schwierigkeit:  %d", w.game.difficulty);
    writeAt(w, 55, 15, "Agresivität:    %d%"_cp, percentOfDivisor(w.game.aggressiveness));
    writeAt(w, 55, 16, "Ereignisse:     %d%",
            eventPercentOf(w.game.researchLevel[cur][FewerEvents], w.game.eventChance));
}

namespace {

// "Wirklich beenen?" — true when the player confirms the end of the game.
bool confirmQuit(World& w) {
    clearScreen(w);
    moveCursor(w, 20, 12);
    useColour(w, SlotAlert);
    writeText(w, "Wirklich beenen?");
    setMenuText(w, 0, "Ende");
    setMenuText(w, 1, "Ja");
    setMenuText(w, 2, "Nein");
    const HelpTopicScope help(w, HelpTopic::Quit);
    return runSelectionMenu(w, 2, 1) == 1;
}

void refuseEarlyAttack(World& w) {
    char message[64];
    char year[12];
    numberToText(year, w.game.attackLockYear + 1);
    copyText(message, text(w, "Es ist noch zu früh für Kriege!(ab "_cp));
    std::strncat(message, year, sizeof message - std::strlen(message) - 1);
    std::strncat(message, ").", sizeof message - std::strlen(message) - 1);
    showMessage(w, message);
}

}  // namespace

void playTurn(World& w, int& endFlag) {
    // A turn resumed in its orders menu from a safety point has begun
    // already: its counters and its event stand as the point kept them.
    KeptItems kept;
    if (w.session.resumePhase == ResumeOrders) {
        w.session.resumePhase = ResumeNone;
        kept.research = w.session.keptResearch;
        kept.spy = w.session.keptSpy;
    } else {
        for (int& a : w.game.attackedThisTurn) a = 0;
        w.game.attacksThisTurn = 0;
        w.game.spiesThisTurn = 0;
        // With the news shown, a human's turn opens with what befell it since
        // its last turn.
        if (w.newsShown && isHumanTurn(w.game)) {
            const int reader = newsReader(w.game, w.game.currentPlayer);
            if (w.log.news.unread(reader) > 0) showNews(w, reader);
        }
        if (w.game.eventChance > 0) drawRandomEvent(w);
    }

    int turnRound = 0;
    for (;;) {
        const int cur = w.game.currentPlayer;
        if (cur < 0 || cur >= MaxParticipants) return;
        ++turnRound;
        endFlag = 0;
        w.session.turnEnded = 0;
        const bool human = w.game.control[cur] == Human;

        if (human) clearScreen(w);
        if (human)
            recomputeCostTable(w);
        else
            recomputeBeforeComputerChoice(w);
        if (human) {
            computeYearlyYield(w);
            drawStatusScreen(w, cur);
        }
        const OrdersMenu menu = buildOrdersMenu(w, cur, human);
        if (menu.research) kept.research = menu.research;
        if (menu.spy) kept.spy = menu.spy;
        w.session.keptResearch = kept.research;
        w.session.keptSpy = kept.spy;
        w.session.menuMode = MenuOrders;
        int choice = human ? runSelectionMenu(w, menu.itemCount, -1) : computerChoice(w, turnRound);
        // The pages behind n and c lie over the orders, which come back as they
        // were drawn: a new pass would work out the yield again, and that draws.
        while (human && (choice == menu.itemCount + LeftForNews || choice == menu.itemCount + LeftForChronicle)) {
            w.session.menuMode = MenuNone;
            if (choice == menu.itemCount + LeftForNews)
                showNews(w, newsReader(w.game, cur));
            else
                showChronicle(w, cur);
            useBackground(w, SlotBackground);
            clearScreen(w);
            drawStatusScreen(w, cur);
            w.session.menuMode = MenuOrders;
            choice = runSelectionMenu(w, menu.itemCount, -1);
        }
        w.session.menuMode = MenuNone;
        // A computer never reaches the items behind "Jahr beenden"; should its
        // pass count ever overtake them, the turn simply ends.
        if (!human && choice > menu.endYear) choice = menu.endYear;

        // The human's key and the computer's pass both come down to one step.
        switch (stepFor(w, cur, menu, kept, choice)) {
            case TurnStep::None: break;
            case TurnStep::BuyBuildings: buyBuildings(w); break;
            case TurnStep::BuyUnits: buyUnits(w); break;
            case TurnStep::DevelopUnits: developUnits(w); break;
            case TurnStep::Research: doResearch(w); break;
            case TurnStep::Spy: spyOn(w); break;
            case TurnStep::Attack:
                if (w.game.year > w.game.attackLockYear)
                    attackPlanet(w);
                else
                    refuseEarlyAttack(w);
                break;
            case TurnStep::EndYear: (void)applyOrder(w, {OrderKind::EndTurn, cur}, Mode::Execute); break;
            case TurnStep::UnitList: showUnitList(w); break;
            case TurnStep::Ranking: showRanking(w); break;
            case TurnStep::Save: saveGame(w); break;
            // A loaded game goes on with the next pass, which shows its own
            // currentPlayer in its own year.
            case TurnStep::Load: (void)loadFromOrdersMenu(w); break;
            case TurnStep::Quit:
                if (confirmQuit(w)) {
                    if (w.hooks.gameMoment) w.hooks.gameMoment(w, GameMoment::Quitting);
                    endFlag = 1;
                    w.game.currentPlayer = GameOverPlayer;
                }
                break;
        }
        if (endFlag == 1 || w.session.turnEnded == 1) return;
    }
}

}  // namespace korvalis
