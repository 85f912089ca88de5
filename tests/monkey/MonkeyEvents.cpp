#include "monkey/MonkeyEvents.h"

#include "console/SelectionMenu.h"

namespace korvalis::monkey {

namespace {

constexpr const char* eventNames[EventCount] = {
    "an attack", "a plunder", "a colonization", "an extermination", "an alliance founded or joined",
    "a save",    "a load",    "a mission won",  "a mission lost",   "a victory"};

// The item a menu's Enter chooses after `keys`, moved as the game moves its
// highlight; 0 for Esc, -1 when the keys leave the menu some other way or
// never choose.
int chosenItem(const MenuView& menu, const Keys& keys) {
    int s = menu.highlight;
    const int count = menu.count();
    for (const std::string& k : keys) {
        if (k == "<Enter>") return s;
        if (k == "<Esc>") return 0;
        if (k == "<Down>") s = moveDown(s, count);
        if (k == "<Up>") s = moveUp(s, count);
        if (k == "<Right>") s = moveRight(s, count);
        if (k == "<Left>") s = moveLeft(s, count);
        // The alliance keys, the colours and the cheat pages take the keys
        // that follow somewhere else.
        if (k == "1" || k == "2" || k == "<F3>" || k == "<F5>") return -1;
    }
    return -1;
}

bool endsLine(const Keys& keys) {
    for (const std::string& k : keys)
        if (k == "<Enter>") return true;
    return false;
}

bool isLoadPrompt(const Screen& s) {
    return s.beforeCursor().find("Was laden (0=Spiel,1=Mission): ") != std::string::npos;
}

}  // namespace

const char* eventName(Event e) { return eventNames[static_cast<int>(e)]; }

void EventWatch::screen(const Screen& s) {
    switch (pending_) {
        case Pending::Load:
            // A refused load says so; an answer that was no slot asks again.
            if (!s.has("aden fehlgeschlagen") && !isLoadPrompt(s)) note(Event::Load);
            break;
        case Pending::Join:
            if (!s.has("Alli ist voll!")) note(Event::Alliance);
            break;
        default: break;
    }
    pending_ = Pending::None;

    if (s.has("Kampf wird Simuliert")) note(Event::Attack);
    if (s.has("Blünderung erfolgreich")) note(Event::Plunder);
    if (s.has("Koloversuch erfolgreich")) note(Event::Colonization);
    if (s.has("Gegner Vernichtet!")) note(Event::Extermination);
    if (s.has("erfolgreich gespeichert!")) note(Event::Save);
    if (s.has("erfolgreich abgeschlossen!")) note(Event::MissionWon);
    if (s.has("voll verhaut!")) note(Event::MissionLost);
    // "Gratuliere du, Spieler X, hast gewonnen!!", "Spieler X, hat gewonnen!!"
    // and "Alli X Hat gewonnen!"; a won combat says "hast gewonnen!" once.
    if (s.find(5, "gewonnen!!") || (s.find(5, "Alli ") && s.find(5, " Hat gewonnen!"))) note(Event::Victory);
    last_ = s;
    haveLast_ = true;
}

void EventWatch::typed(const Keys& keys) {
    if (!haveLast_) return;
    MenuView menu;
    if (last_.title() == "Hauptmenü" && last_.menu(menu)) {
        const int load = menu.find("Spiel laden");
        if (load != 0 && chosenItem(menu, keys) == load) pending_ = Pending::Load;
    } else if (isLoadPrompt(last_)) {
        if (endsLine(keys)) pending_ = Pending::Load;
    } else if (last_.beforeCursor().find("Wie soll die neue Alli heisen: ") != std::string::npos) {
        // Once the name is asked for, the alliance is founded with whatever
        // name comes.
        if (endsLine(keys)) note(Event::Alliance);
    } else if (last_.title() == "Alli beitreten") {
        for (const std::string& k : keys) {
            if (k == "<Esc>") break;
            if (k == "<Enter>") {
                pending_ = Pending::Join;
                break;
            }
        }
    }
}

}  // namespace korvalis::monkey
