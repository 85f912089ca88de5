// The outcomes the monkey wants its scripts to reach, told from the screens
// the game shows and the keys typed on them.
#pragma once

#include <array>
#include <bitset>
#include <string>

#include "monkey/MonkeyCase.h"
#include "monkey/MonkeyScreen.h"

namespace korvalis::monkey {

enum class Event {
    Attack,         // a human's attack was fought ("Kampf wird Simuliert")
    Plunder,        // "Blünderung erfolgreich"
    Colonization,   // "Koloversuch erfolgreich"
    Extermination,  // "Gegner Vernichtet!"
    Alliance,       // a human founded an alliance or joined one
    Save,           // "... erfolgreich gespeichert!"
    Load,           // a load from the main menu or the orders menu that did not fail
    MissionWon,     // "Gratuliere, Mission N erfolgreich abgeschlossen!"
    MissionLost,    // "Gratuliere, Mission N voll verhaut!"
    Victory,        // a free game won by one ruler or one alliance
    Count
};
constexpr int EventCount = static_cast<int>(Event::Count);
using Events = std::bitset<EventCount>;

const char* eventName(Event e);

// Watches one run: each screen as it is shown, then the keys typed on it.
class EventWatch {
public:
    void screen(const Screen& s);
    void typed(const Keys& keys);
    const Events& seen() const { return seen_; }

private:
    // What the keys typed on the last screen may have done, settled by the
    // screen that follows.
    enum class Pending { None, Load, Found, Join };
    void note(Event e) { seen_.set(static_cast<std::size_t>(e)); }

    Events seen_;
    Pending pending_ = Pending::None;
    Screen last_;
    bool haveLast_ = false;
};

}  // namespace korvalis::monkey
