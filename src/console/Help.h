// The help pages behind '?': one page for each menu and list of the game,
// saying what the screen does, which keys it answers and what its items mean.
// A page lies over the screen at hand and puts it back cell for cell; it
// draws nothing from the generator and changes nothing in the record.
#pragma once

#include <cstdint>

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
    Count
};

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
