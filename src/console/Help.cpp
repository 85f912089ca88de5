/*
 * Builds and shows the help page of a screen. One constant table holds each topic's title,
 * description lines, key lines and item lines. Compile-time checks prove that the rows fit the
 * 25-row screen and that the checked lines fit the 74 text columns. For selection menus,
 * helpKeyLines assembles the key lines at run time from the shared menu lines, the page's own Esc
 * line and, in an alliance game, the alliance line; list pages carry their own keys. showHelp
 * saves the screen and its colours, draws the page over them, takes one key and puts everything
 * back.
 */
#include "console/Help.h"

#include <array>
#include <string>

#include "console/Console.h"
#include "console/Draw.h"
#include "state/Catalog.h"
#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

namespace {

// Where a page puts its parts. Rows 1 to 3 carry the header in either frame
// style, row 25 the bottom of the double frame; the text starts in column 5
// and stops before column 79, inside the frame.
constexpr int TextColumn = 5;
constexpr int TextWidth = 74;
constexpr int WhatRow = 4;
// WhatLines and ItemLines also size a page's what and items arrays, so they set both the rows and
// what a page can hold.
constexpr int WhatLines = 2;
// Each block is a heading row followed by its lines.
constexpr int KeysRow = WhatRow + 1 + WhatLines;
constexpr int KeyLines = HelpKeyLineCount;
constexpr int ItemsRow = KeysRow + 1 + KeyLines;
constexpr int ItemLines = 4;
constexpr int MissionRow = ItemsRow + 1 + ItemLines;
constexpr int GoalLines = 2;
constexpr int ContinueRow = MissionRow + 1 + GoalLines + 1;
// With seven key lines the rows come out as follows: headings on 4, 7, 15 and 20; description on 5
// and 6; keys on 8 to 14; items on 16 to 19; goal on 21 and 22; the continue line on 24. This
// assert is what holds HelpKeyLineCount to seven.
static_assert(ContinueRow == 24, "a help page outgrows the screen");

// The keys of the selection menu. A menu of one item has no highlight to
// move, one of a single column moves it up and down only; the alliance line
// stands only where the menu answers those keys.
enum class Arrows { None, UpDown, All };

// The keys are named once here, so the key lines and the comparisons in helpKeyLines use the same
// values.
constexpr KeyValue up = namedKey(KeyName::Up), down = namedKey(KeyName::Down), left = namedKey(KeyName::Left),
                   right = namedKey(KeyName::Right), enter = namedKey(KeyName::Enter),
                   escape = namedKey(KeyName::Escape), help = characterKey('?');

// upDownLine serves menus of one column and arrowsLine menus of several columns; a page chooses
// between them through its arrows field.
constexpr HelpKeyLine upDownLine{"Pfeile auf/ab   den hellen Balken bewegen", {up, down}};
constexpr HelpKeyLine arrowsLine{"Pfeiltasten     den hellen Balken bewegen, sechs Punkte je Spalte",
                                 {up, down, left, right}};
// The shared key lines of every menu page, in the order they are shown. The empty entry holds the
// place of the Esc line, which helpKeyLines fills with the page's escapeLine and the Esc key.
constexpr HelpKeyLine menuKeyLines[] = {
    {"Enter           den hellen Punkt wählen"_cp, {enter}},
    {},  // Esc: each menu's own line
    {"F1, F2, F3      nacheinander gedrückt: die Cheat-Seiten"_cp,
     {namedKey(KeyName::F1), namedKey(KeyName::F2), namedKey(KeyName::F3)},
     true},
    {"F5              die Farben einstellen", {namedKey(KeyName::F5)}},
    {"?               diese Hilfe", {help}},
};
// The orders menu answers n and c besides; to leave room for them its page
// names F5 and ? on one line.
constexpr HelpKeyLine coloursAndHelpLine{"F5 / ?          die Farben einstellen / diese Hilfe",
                                         {namedKey(KeyName::F5), help}};
constexpr HelpKeyLine newsKeyLine{"n / c           deine Neuigkeiten / die Chronik aller Punkte",
                                  {characterKey('n'), characterKey('c')}};
constexpr HelpKeyLine allianceKeyLine{"1 / 2           Allianz beitreten oder austreten / neue Allianz gründen"_cp,
                                      {characterKey('1'), characterKey('2')}};
// A menu page needs its arrow line, these five lines and the alliance line: seven rows.
static_assert(1 + sizeof menuKeyLines / sizeof menuKeyLines[0] + 1 <= KeyLines);
// The orders page drops the ? line and turns the F5 line into two lines, so with its arrow and
// alliance lines it also comes to seven rows.
static_assert(1 + sizeof menuKeyLines / sizeof menuKeyLines[0] - 1 + 1 + 1 <= KeyLines);

// What Esc does in the menus: the same as one of their items.
constexpr const char* escapeToOrders = "Esc             wie \"zurück\": wieder zu den Befehlen"_cp;

// One page: its title, what the screen does, its keys and what its items
// mean. A selection menu's page says how its arrows move and what its Esc
// does, and takes the rest of its keys from the menu; a list's page (no
// Esc line) names its own keys.
struct HelpPage {
    const char* title;
    std::array<const char*, WhatLines> what;
    // Chooses which arrow line helpKeyLines puts first; None adds no arrow line.
    Arrows arrows;
    // nullptr marks a list page, whose keys helpKeyLines returns as they stand. On every other
    // page keys stays empty and the lines are assembled.
    const char* escapeLine;
    std::array<HelpKeyLine, KeyLines> keys;
    // Null entries leave their rows blank.
    std::array<const char*, ItemLines> items;
};

// clang-format off
constexpr std::array<HelpPage, static_cast<std::size_t>(HelpTopic::Count)> helpPages{{
    // ByMenuMode never shows: it stands for the page of the menu mode.
    {"Hilfe", {}, Arrows::None, nullptr, {}, {}},
    {
        "Hilfe",
        {"Hier wählst du einen der Punkte unten aus."_cp,
         "Der helle Punkt steht auch in der untersten Zeile."_cp},
        Arrows::UpDown,
        "Esc             wie der letzte Punkt: das Menü verlassen"_cp,
        {},
        {"Der letzte Punkt führt aus dem Menü hinaus."_cp},
    },
    {
        "Hilfe: Hauptmenü"_cp,
        {"Von hier aus beginnt alles: ein neues Spiel, ein gespeichertes,",
         "die Missionen oder der Ort der Spielstände."_cp},
        Arrows::UpDown,
        "Esc             wie \"Ende\": Korvalis verlassen",
        {},
        {"Neues spiel       Voreinstellungen, dann geht das Spiel los",
         "spiel laden       ein gespeichertes Spiel oder eine Mission weiterspielen",
         "Missionen         die Geschichte, eine Mission nach der anderen, mit Codes",
         "Speichern / Laden wo die Spielstände liegen;  Ende: Korvalis verlassen"_cp},
    },
    {
        "Hilfe: Befehle"_cp,
        {"Dein Zug: oben steht dein Planet, hier gibst du ihm die Befehle",
         "für dieses Jahr. Manche Punkte kommen erst mit den Gebäuden dazu."_cp},
        Arrows::All,
        "Esc             wie \"Ende\": fragt, ob du das Spiel beenden willst",
        {},
        {"Gebäude, Einheit kaufen/entwickeln, Forschen: die Läden deines Planeten"_cp,
         "Spionieren, Angreifen: einen anderen Spieler aus der Liste wählen"_cp,
         "Jahr beenden: dein Zug ist vorbei.  Einheiten ansehen, Planeten Rangliste",
         "Spiel speichern / laden;  Ende, auch Esc: Spiel aufgeben, mit Rückfrage"_cp},
    },
    {
        "Hilfe: Voreinstellungen",
        {"Die Einstellungen des neuen Spiels. Enter auf einer Einstellung",
         "fragt nach der neuen Zahl; \"Bedeutung\" erklärt den hellen Punkt."_cp},
        Arrows::All,
        "Esc             wie \"zurück\": ohne Spiel zum Hauptmenü"_cp,
        {},
        {"Spieler Anzahl und Cpu Anzahl: Menschen und Computer im Spiel",
         "Spiel-typ: normal, Cpu gegen Mensch oder Allianzen",
         "start: das Spiel mit diesen Einstellungen beginnen",
         "zurück: ohne Spiel zum Hauptmenü"_cp},
    },
    {
        "Hilfe: Gebäude kaufen"_cp,
        {"Jeder Punkt hebt ein Gebäude um eine Stufe. Über dem Menü stehen"_cp,
         "seine Stufe, die Kosten neben deinem Vorrat und wozu es dient."},
        Arrows::All,
        escapeToOrders,
        {},
        {"Enter kauft die nächste Stufe, solange die Rohstoffe reichen."_cp,
         "Höhere Stufen bringen mehr Ertrag und schalten neue Befehle frei."_cp,
         "Je höher das Haupthaus, desto mehr Gebäude stehen zur Wahl."_cp,
         "zurück: wieder zu den Befehlen"_cp},
    },
    {
        "Hilfe: Einheit kaufen",
        {"Hier kaufst du Raumschiffe für deine Flotte. Über dem Menü stehen"_cp,
         "Anzahl und Kosten der hellen Art neben deinem Vorrat, und ihre Werte."},
        Arrows::All,
        escapeToOrders,
        {},
        {"Enter kauft eine Einheit der hellen Art, solange die Rohstoffe reichen.",
         "Leben, Angriff, Verteidigung: ihre Werte.  Entwickelt: ihre Stufe",
         "Je größer der Raumhafen, desto mehr Arten stehen zur Wahl."_cp,
         "zurück: wieder zu den Befehlen"_cp},
    },
    {
        "Hilfe: Einheit entwickeln",
        {"Hier machst du eine Art von Einheit stärker. Über dem Menü stehen"_cp,
         "ihre Stufe und was die nächste kostet, neben deinem Vorrat."_cp},
        Arrows::All,
        escapeToOrders,
        {},
        {"Enter entwickelt die helle Art um eine Stufe weiter.",
         "Jede Stufe gibt ihr mehr Leben, Angriff und Verteidigung. Die Werte",
         "selbst zeigen \"Einheit kaufen\" und \"Einheiten ansehen\".",
         "zurück: wieder zu den Befehlen"_cp},
    },
    {
        "Hilfe: Forschen",
        {"Hier forschst du. Über dem Menü stehen die Stufe des hellen Gebiets,"_cp,
         "was die nächste kostet, neben deinem Vorrat, und was es bringt."_cp},
        Arrows::All,
        escapeToOrders,
        {},
        {"Enter hebt das Gebiet um eine Stufe.",
         "Was ein Gebiet bringt, steht bei \"Bedeutung\".",
         "Technikcenter und Kampfstation bestimmen, welche Gebiete es gibt.",
         "zurück: wieder zu den Befehlen"_cp},
    },
    {
        "Hilfe: Rangliste",
        {"Alle Spieler nach ihren Punkten, der beste zuerst. Du stehst in",
         "deiner Farbe; Menschen und Planeten deines Herrschers in eigenen Farben."},
        Arrows::None,
        nullptr,
        {{{"Pfeile hoch/runter  die Liste um eine Zeile schieben", {up, down}},
          {"Bild hoch/runter    die Liste um eine Seite schieben",
           {namedKey(KeyName::PageUp), namedKey(KeyName::PageDown)}},
          {"Enter oder Esc      zurück zu den Befehlen"_cp, {enter, escape}},
          {"?                   diese Hilfe", {help}}}},
        {"Platz (in Klammern die Nummer des Herrschers), Punkte und Name",
         "Im Allianzen-Spiel und in Missionen steht rechts die Allianz.",
         "Die Liste schiebt sich erst, wenn sie nicht auf den Bildschirm passt."},
    },
    {
        "Hilfe: Einheiten ansehen",
        {"Deine Flotte: jede Art von Einheit mit ihrer Anzahl, ihrer Stufe",
         "und ihren Werten."},
        Arrows::None,
        escapeToOrders,
        {},
        {"Anzahl: so viele hast du.  Entwickelt: ihre Stufe",
         "Leben, Angriff, Verteidigung: die Werte einer Einheit",
         "allg. Leben/Angriff/Verteidigung: Stufe dieser Forschung",
         "zurück: wieder zu den Befehlen"_cp},
    },
    {
        "Hilfe: Spionieren",
        {"Wähle den Spieler, dessen Planeten du ausspionieren willst."_cp,
         "Wie viel du erfährst, hängt vom Spionagecenter ab."_cp},
        Arrows::None,
        nullptr,
        {{{"Pfeile hoch/runter  den nächsten Spieler in die Mitte holen"_cp, {up, down}},
          {"Enter               den Spieler in der Mitte ausspionieren", {enter}},
          {"Esc                 zurück zu den Befehlen"_cp, {escape}},
          {"?                   diese Hilfe", {help}}}},
        {"Links die Punkte, dann der Name; im Allianzen-Spiel und in",
         "Missionen rechts die Allianz.",
         "Dich selbst kannst du nicht ausspionieren."},
    },
    {
        "Hilfe: Angreifen",
        {"Wähle den Spieler, dessen Planeten du angreifen willst. Danach"_cp,
         "fragt das Spiel noch einmal nach."},
        Arrows::None,
        nullptr,
        {{{"Pfeile hoch/runter  den nächsten Spieler in die Mitte holen"_cp, {up, down}},
          {"Enter               den Spieler in der Mitte angreifen", {enter}},
          {"Esc                 zurück zu den Befehlen"_cp, {escape}},
          {"?                   diese Hilfe", {help}}}},
        {"Links die Punkte, dann der Name; im Allianzen-Spiel und in",
         "Missionen rechts die Allianz.",
         "Dich, deine Planeten und Verbündete kannst du nicht angreifen."_cp,
         "Vor dem Ende der Angriffsperre ist kein Krieg erlaubt."},
    },
    {
        "Hilfe: Angriff",
        {"Der Kampf um einen Planeten: erst die Bestätigung, nach einem Sieg"_cp,
         "die Wahl, was mit dem Planeten geschieht."},
        Arrows::UpDown,
        "Esc             wie der letzte Punkt des Menüs"_cp,
        {},
        {"bestätigen / doch nicht: den Angriff beginnen oder lassen"_cp,
         "Plündern: Rohstoffe mitnehmen.  Koloversuch: den Planeten übernehmen"_cp,
         "ausrott-Versuch: die Bewohner vernichten.  Verschohnen: nichts tun",
         "weiter / besiedeln: das Ergebnis annehmen"},
    },
    {
        "Hilfe: Alli beitreten",
        {"Wähle die Allianz, der du beitreten willst. Eine volle Allianz"_cp,
         "nimmt niemanden mehr auf."},
        Arrows::None,
        nullptr,
        {{{"Pfeile hoch/runter  eine andere Allianz wählen"_cp, {up, down}},
          {"Enter               der gewählten Allianz beitreten"_cp, {enter}},
          {"Esc                 keiner beitreten: du trittst aus deiner aus"_cp, {escape}},
          {"?                   diese Hilfe", {help}}}},
        {"Nummer, Name und wie viele Spieler schon dabei sind"_cp},
    },
    {
        "Hilfe: Ende",
        {"Die Frage, ob du das Spiel wirklich beenden willst.",
         "Der helle Punkt steht auch in der untersten Zeile."_cp},
        Arrows::UpDown,
        "Esc             wie \"Nein\": zurück zu den Befehlen"_cp,
        {},
        {"Ja: das Spiel ist zu Ende",
         "Nein: zurück zu den Befehlen"_cp},
    },
}};
// clang-format on

constexpr bool fits(const char* line) { return !line || std::char_traits<char>::length(line) <= TextWidth; }

// Checks each description, key, item and Esc line of every page, and the shared key lines, against
// TextWidth, counting the bytes of each stored text. Null entries pass.
constexpr bool pagesFit() {
    for (const HelpPage& page : helpPages) {
        for (const char* line : page.what)
            if (!fits(line)) return false;
        for (const HelpKeyLine& line : page.keys)
            if (!fits(line.text)) return false;
        for (const char* line : page.items)
            if (!fits(line)) return false;
        if (!fits(page.escapeLine)) return false;
    }
    for (const HelpKeyLine& line : menuKeyLines)
        if (!fits(line.text)) return false;
    return fits(upDownLine.text) && fits(arrowsLine.text) && fits(allianceKeyLine.text) &&
           fits(coloursAndHelpLine.text) && fits(newsKeyLine.text);
}
// With the address sanitizer the compiler will not look into the texts while
// compiling, so the check is left to the ordinary builds.
#if !defined(__SANITIZE_ADDRESS__)
static_assert(pagesFit(), "a help line runs past the frame");
#endif

// A topic outside the table gets the General page instead of a read past the table's end.
const HelpPage& pageOf(HelpTopic topic) {
    const auto i = static_cast<std::size_t>(topic);
    return helpPages[i < helpPages.size() ? i : static_cast<std::size_t>(HelpTopic::General)];
}

// The alliance line appears only in an Alliances game with a valid current player.
bool answersAllianceKeys(const World& w) {
    const int p = w.game.currentPlayer;
    return w.game.gameType == Alliances && p >= 0 && p < MaxParticipants;
}

// Null lines are skipped, leaving their rows as clearScreen left them.
void writeLines(World& w, int row, const char* const* lines, int count) {
    useColour(w, SlotBody);
    for (int i = 0; i < count; ++i)
        if (lines[i]) writeAt(w, TextColumn, row + i, "%s", korvalis::text(w, lines[i]));
}

void writeHeading(World& w, int row, const char* heading) {
    useColour(w, SlotHeading);
    writeAt(w, TextColumn - 2, row, "%s", text(w, heading));
}

// The running mission: its number, title line and goal, as the story tells it.
void drawMissionPart(World& w) {
    // Draws nothing outside mission games, without the hook, or when the hook has no first line. A
    // null later line ends the goal early.
    if (w.game.gameType != Mission || !w.hooks.missionGoalLine) return;
    const char* first = w.hooks.missionGoalLine(w, 0);
    if (!first) return;
    useColour(w, SlotDetail);
    // The heading names the year the attack lock lasts until only when that year is above 0.
    if (w.game.attackLockYear > 0)
        writeAt(w, TextColumn - 2, MissionRow, "Ziel der Mission %d  (Angriffsperre bis %d):", w.game.missionNumber,
                w.game.attackLockYear);
    else
        writeAt(w, TextColumn - 2, MissionRow, "Ziel der Mission %d  (keine Angriffsperre):", w.game.missionNumber);
    for (int i = 0; i < GoalLines; ++i) {
        const char* line = i == 0 ? first : w.hooks.missionGoalLine(w, i);
        if (!line) break;
        moveCursor(w, TextColumn, MissionRow + 1 + i);
        // Goal lines come from the story without being measured, so each is cut at column 78
        // instead of running into the frame.
        writeFitting(w, line, TextColumn + TextWidth - 1);
    }
}

void drawPage(World& w, HelpTopic topic) {
    const HelpPage& page = pageOf(topic);
    useBackground(w, SlotBackground);
    // The page covers the whole screen. The background is set first so that the cleared cells take
    // the background slot.
    clearScreen(w);
    // The page shows its header whatever menu it lies over.
    const int32_t mode = w.session.menuMode;
    w.session.menuMode = MenuPlain;
    drawHeader(w, page.title);
    w.session.menuMode = mode;
    drawFrame(w, 25);

    writeHeading(w, WhatRow, "Worum es geht:");
    writeLines(w, WhatRow + 1, page.what.data(), WhatLines);

    writeHeading(w, KeysRow, "Tasten:");
    const HelpKeyLines keys = helpKeyLines(w, topic);
    // Empty key slots are skipped, so a page with fewer lines leaves its remaining key rows blank.
    for (int i = 0; i < KeyLines; ++i) {
        if (!keys[i].text) continue;
        // The alliance line is recognised by its text pointer, which helpKeyLines copies along
        // with the line.
        useColour(w, keys[i].text == allianceKeyLine.text ? SlotAlliance : SlotBody);
        writeAt(w, TextColumn, KeysRow + 1 + i, "%s", text(w, keys[i].text));
    }

    writeHeading(w, ItemsRow, "Bedeutung:");
    writeLines(w, ItemsRow + 1, page.items.data(), ItemLines);

    drawMissionPart(w);

    useColour(w, SlotAlert);
    writeAt(w, 29, ContinueRow, "weiter mit einer Taste");
    hideCursor(w);
}

}  // namespace

// A session.helpTopic that is explicitly set and lies inside the table wins. Otherwise the menu
// mode picks the page, and modes without a page of their own, such as MenuNone or MenuPlain, get
// General.
HelpTopic menuHelpTopic(const World& w) {
    const auto set = static_cast<HelpTopic>(w.session.helpTopic);
    if (set != HelpTopic::ByMenuMode && w.session.helpTopic > 0 &&
        w.session.helpTopic < static_cast<int32_t>(HelpTopic::Count))
        return set;
    switch (w.session.menuMode) {
        case MenuOrders: return HelpTopic::Orders;
        case MenuSettings: return HelpTopic::Settings;
        case MenuBuildings: return HelpTopic::Buildings;
        case MenuUnitPurchase: return HelpTopic::UnitPurchase;
        case MenuUnitDevelopment: return HelpTopic::UnitDevelopment;
        case MenuResearch: return HelpTopic::Research;
        default: return HelpTopic::General;
    }
}

// Returns the stored title, not passed through text(); drawPage translates it by way of
// drawHeader.
const char* helpTitle(HelpTopic topic) { return pageOf(topic).title; }

HelpKeyLines helpKeyLines(const World& w, HelpTopic topic) {
    const HelpPage& page = pageOf(topic);
    // List pages carry their key lines complete.
    if (!page.escapeLine) return page.keys;
    HelpKeyLines lines{};
    int n = 0;
    // Lines fill from the top: the arrow line, then the menu lines, then the alliance line. Slots
    // left over keep a null text and are skipped when drawn.
    if (page.arrows == Arrows::UpDown) lines[n++] = upDownLine;
    if (page.arrows == Arrows::All) lines[n++] = arrowsLine;
    // Example for the orders page: arrows, Enter, its own Esc line, F1 to F3, the combined F5 / ?
    // line, n / c (the ? line dropped), and the alliance line in an alliance game. That makes
    // seven lines.
    const bool orders = topic == HelpTopic::Orders;
    for (const HelpKeyLine& line : menuKeyLines) {
        if (orders && line.keys[0] == namedKey(KeyName::F5)) {
            lines[n++] = coloursAndHelpLine;
            lines[n++] = newsKeyLine;
            continue;
        }
        if (orders && line.keys[0] == help) continue;
        lines[n++] = line.text ? line : HelpKeyLine{page.escapeLine, {escape}};
    }
    if (answersAllianceKeys(w)) lines[n++] = allianceKeyLine;
    return lines;
}

void showHelp(World& w, HelpTopic topic) {
    // The screen at hand, cell for cell, with its cursor and colours: the page
    // is drawn over it and taken away again, so the screen comes back exactly.
    const ScreenModel before = screenModel(w);
    const int fg = textColour(w);
    const int bg = backgroundColour(w);

    drawPage(w, topic);
    (void)nextKey(w);

    // Restoring the model puts back every cell. The colours are set back separately because they
    // sit beside the model, and presentScreen shows the restored screen at once.
    screenModel(w) = before;
    setTextColour(w, fg);
    setBackground(w, bg);
    presentScreen(w);
}

}  // namespace korvalis
