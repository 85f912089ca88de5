#include "turn/NewsPage.h"

#include <cstdio>

#include "console/Console.h"
#include "console/Draw.h"
#include "console/MenuCommands.h"
#include "state/Catalog.h"
#include "state/CostTable.h"
#include "state/Cp850.h"
#include "state/GameState.h"
#include "turn/RandomEvents.h"

namespace korvalis {

namespace {

// Where the page puts its parts: the marker of what is new, the year and the
// text in three columns; the entries between the column titles and the keys.
constexpr int MarkColumn = 2;
constexpr int YearColumn = 3;
constexpr int TextColumn = 10;
constexpr int LastColumn = 78;
constexpr int TitleRow = 4;
constexpr int FirstRow = 5;
constexpr int KeysRow = 24;
static_assert(FirstRow + NewsPageRows <= KeysRow - 1);

bool attackKind(NewsKind k) {
    return k == NewsKind::AttackRepelled || k == NewsKind::AttackLost || k == NewsKind::PlanetTaken ||
           k == NewsKind::Exterminated;
}

// What the winner's follow-up left to tell beside the headline; nullptr:
// nothing (no follow-up yet, or the headline says it all).
const char* followUpLine(const NewsEntry& e) {
    switch (static_cast<NewsFollowUp>(e.detail)) {
        case NewsFollowUp::Plundered: return "Geplündert: %d Stein, %d Holz, %d Metall, %d Titan"_cp;
        case NewsFollowUp::Colonized: return "Der Planet gehört dir nicht mehr"_cp;
        case NewsFollowUp::ColonyFailed: return "Sein Koloversuch schlug fehl";
        case NewsFollowUp::ExterminationFailed: return "Sein Ausrottungsversuch schlug fehl";
        case NewsFollowUp::Spared: return "Der Planet wurde verschont";
        default: return nullptr;
    }
}

// The colour of an entry's headline: bad news in the alerts' colour, an
// alliance's in its own.
int headlineSlot(const NewsEntry& e) {
    switch (e.kind) {
        case NewsKind::AttackLost:
        case NewsKind::PlanetTaken:
        case NewsKind::Exterminated: return SlotAlert;
        case NewsKind::EventStruck: return eventKindOf(e.detail) == EventKind::Loss ? SlotAlert : SlotBody;
        case NewsKind::AllianceFounded:
        case NewsKind::AllianceJoined:
        case NewsKind::AllianceLeft:
        case NewsKind::AllianceDissolved: return SlotAlliance;
        default: return SlotBody;
    }
}

// A line of text at the text column, cut before the frame: a planet's name
// may be 49 characters long. The format is a text of the game, in the
// player's language; the catalog holds its fields to those of the German.
template <typename... Args>
void writeLine(World& w, int row, const char* format, const Args&... args) {
    char line[256];
    std::snprintf(line, sizeof line, text(w, format), args...);
    moveCursor(w, TextColumn, row);
    writeFitting(w, line, LastColumn);
}

void drawHeadline(World& w, const NewsEntry& e, int row) {
    switch (e.kind) {
        case NewsKind::AttackRepelled:
            writeLine(w, row, "Angriff von %s auf %s abgewehrt", e.otherName, e.planetName);
            break;
        case NewsKind::AttackLost:
            writeLine(w, row, "Angriff von %s auf %s verloren", e.otherName, e.planetName);
            break;
        case NewsKind::PlanetTaken:
            writeLine(w, row, "%s wurde von %s kolonialisiert", e.planetName, e.otherName);
            break;
        case NewsKind::Exterminated: writeLine(w, row, "%s wurde von %s ausgerottet", e.planetName, e.otherName); break;
        case NewsKind::AllianceFounded: writeLine(w, row, "%s gründete die Allianz %s"_cp, e.otherName, e.text); break;
        case NewsKind::AllianceJoined: writeLine(w, row, "%s trat deiner Allianz %s bei", e.otherName, e.text); break;
        case NewsKind::AllianceLeft: writeLine(w, row, "%s verließ deine Allianz %s"_cp, e.otherName, e.text); break;
        case NewsKind::AllianceDissolved: writeLine(w, row, "Deine Allianz %s wurde aufgelöst"_cp, e.text); break;
        case NewsKind::EventStruck:
            writeLine(w, row, "Ereignis auf %s: %s", e.planetName, text(w, eventHeadline(e.detail)));
            break;
        case NewsKind::RulerWon: writeLine(w, row, "%s hat das Spiel gewonnen", e.otherName); break;
        case NewsKind::AllianceWon: writeLine(w, row, "Die Allianz %s hat das Spiel gewonnen", e.text); break;
        case NewsKind::Count: break;
    }
}

// The rows of entry e from `row` on.
void drawEntry(World& w, const NewsEntry& e, int row, bool unread) {
    if (unread) {
        useColour(w, SlotAlert);
        writeAt(w, MarkColumn, row, "*");
    }
    useColour(w, SlotHeading);
    writeAt(w, YearColumn, row, "%d", e.year);
    useColour(w, headlineSlot(e));
    drawHeadline(w, e, row);

    useColour(w, SlotDetail);
    if (attackKind(e.kind)) {
        writeLine(w, row + 1, "Schiffe verloren: %d eigene, %d beim Angreifer", e.value[4], e.value[5]);
        const char* line = followUpLine(e);
        if (static_cast<NewsFollowUp>(e.detail) == NewsFollowUp::Plundered)
            writeLine(w, row + 2, line, e.value[0], e.value[1], e.value[2], e.value[3]);
        else if (line)
            writeLine(w, row + 2, "%s", text(w, line));
    } else if (e.kind == NewsKind::EventStruck) {
        const char* line = eventLine(e.detail);
        // Only the vanished units' line names something: their kind.
        if (e.detail == VanishingUnitsEvent)
            writeLine(w, row + 1, line, text(w, unitNameText(e.value[0])));
        else
            writeLine(w, row + 1, "%s", text(w, line));
    }
}

void drawPage(World& w, int p, int top, int count, int unread) {
    useBackground(w, SlotBackground);
    clearScreen(w);
    // The page shows its header whatever menu it lies over.
    const int32_t mode = w.session.menuMode;
    w.session.menuMode = MenuPlain;
    drawHeader(w, "Neuigkeiten");
    w.session.menuMode = mode;
    drawFrame(w, 25);

    useColour(w, SlotAlert);
    writeAt(w, YearColumn, TitleRow, "Jahr");
    writeAt(w, TextColumn, TitleRow, "Was geschah");
    if (unread > 0) writeAt(w, 45, TitleRow, "* %d neu seit deinem letzten Zug", unread);

    int last = top;
    if (count == 0) {
        useColour(w, SlotBody);
        writeAt(w, TextColumn, FirstRow + 1, "Noch keine Neuigkeiten.");
    } else {
        const int next = nextNewsPage(top, count, [&](int k) { return newsRows(w.log.news.newest(p, k)); });
        last = next == top ? count - 1 : next - 1;
        int row = FirstRow;
        for (int k = top; k <= last; ++k) {
            const NewsEntry& e = w.log.news.newest(p, k);
            drawEntry(w, e, row, k < unread);
            row += newsRows(e);
        }
    }

    useColour(w, SlotAlert);
    writeAt(w, YearColumn, KeysRow, "Pfeile, Bild auf/ab: blättern, andere Taste: zurück"_cp);
    if (count > 0) writeAt(w, 58, KeysRow, "%d bis %d von %d", top + 1, last + 1, count);
    hideCursor(w);
}

}  // namespace

int newsRows(const NewsEntry& e) {
    if (attackKind(e.kind)) return followUpLine(e) ? 3 : 2;
    return e.kind == NewsKind::EventStruck ? 2 : 1;
}

void showNews(World& w, int p) {
    const int count = w.log.news.count(p);
    const int unread = w.log.news.unread(p);
    const auto rows = [&](int k) { return newsRows(w.log.news.newest(p, k)); };
    int top = 0;
    for (;;) {
        drawPage(w, p, top, count, unread);
        const MenuCommand command = menuCommandFor(nextKey(w));
        const int next = nextNewsPage(top, count, rows);
        switch (command) {
            case MenuCommand::Down:
                if (next != top) ++top;
                break;
            case MenuCommand::Up:
                if (top > 0) --top;
                break;
            case MenuCommand::Right:
            case MenuCommand::PageDown: top = next; break;
            case MenuCommand::Left:
            case MenuCommand::PageUp: top = previousNewsPage(top, rows); break;
            default: return;
        }
    }
}

}  // namespace korvalis
