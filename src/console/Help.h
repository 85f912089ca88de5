// The help pages behind '?': one page for each menu and list of the game,
// saying what the screen does, which keys it answers and what its items mean.
// A page lies over the screen at hand and puts it back cell for cell; it
// draws nothing from the generator and changes nothing in the record.
#pragma once

#include <array>
#include <cstdint>

#include "console/KeyValue.h"
#include "state/World.h"

namespace korvalis {

enum class HelpTopic : int32_t {
    ByMenuMode,  // the selection menu's page follows its menu mode
    General,     // a menu without a page of its own
    MainMenu,
    Orders,
    Settings,
    Buildings,
    UnitPurchase,
    UnitDevelopment,
    Research,
    Ranking,
    UnitList,
    SpyList,
    AttackList,
    Attack,  // the attack's own menus: confirmation, victory, outcome
    AllianceList,
    Quit,  // "Wirklich beenen?"
    Count
};

// A line of a page's keys: its text and the keys it names. Keys named
// together (F1, F2, F3) count only pressed one after the other; the others
// each on their own. The first empty key ends the list.
struct HelpKeyLine {
    const char* text = nullptr;
    std::array<KeyValue, 4> keys{};
    bool oneAfterTheOther = false;
};

// The key lines of a page, as many as it has room for; a line without text
// is not shown.
constexpr int HelpKeyLineCount = 7;
using HelpKeyLines = std::array<HelpKeyLine, HelpKeyLineCount>;

// The key lines the page of `topic` shows in the game at hand: a list's own
// keys, or the keys of its selection menu as far as that menu answers them.
HelpKeyLines helpKeyLines(const World& w, HelpTopic topic);

// The page a selection menu shows: the topic its caller set, or the one its
// menu mode stands for.
HelpTopic menuHelpTopic(const World& w);

// Shows the page of `topic` until any key, then puts the screen, the cursor
// and the colours back as they were.
void showHelp(World& w, HelpTopic topic);

// The title a page carries in its header.
const char* helpTitle(HelpTopic topic);

// Sets the page the selection menus show while it lives, and puts the one
// before back after.
class HelpTopicScope {
public:
    HelpTopicScope(World& w, HelpTopic topic) : w_(w), before_(w.session.helpTopic) {
        w.session.helpTopic = static_cast<int32_t>(topic);
    }
    ~HelpTopicScope() { w_.session.helpTopic = before_; }
    HelpTopicScope(const HelpTopicScope&) = delete;
    HelpTopicScope& operator=(const HelpTopicScope&) = delete;

private:
    World& w_;
    int32_t before_;
};

}  // namespace korvalis
