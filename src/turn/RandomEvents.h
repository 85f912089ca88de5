#pragma once

#include <cstdint>

#include "state/World.h"

namespace korvalis {

// May strike currentPlayer's planet with one of the 30 events.
void drawRandomEvent(World& w);

// ---- the rules behind it, without console ----

constexpr int EventCount = 30;

enum class EventKind { None, Loss, Gain };

// The event chance in percent as the status screen shows it: eventChance
// divided by (FewerEvents + 4) / 4, rounded up. 0 when no event can happen.
int32_t eventPercentOf(int32_t fewerEvents, int32_t eventChance);
// The range of the deciding draw: (100 × FewerEvents + 3000) / eventPercentOf.
// Draws 0..29 are the events, so each one comes about once in this many turns.
// 0 when no event can happen (then nothing is drawn).
int32_t eventDivisor(int32_t fewerEvents, int32_t eventChance);

// What an applied event leaves for its message.
struct EventResult {
    EventKind kind = EventKind::None;
    int32_t unitKind = -1;  // event 11: the kind of unit that vanished
};

// Event i's message as the game's own German has it: its headline, and its
// line (event 11's names the vanished unit kind with a %s); "" outside the
// table. Whether the event is a loss or a gain.
const char* eventHeadline(int i);
const char* eventLine(int i);
EventKind eventKindOf(int i);
constexpr int VanishingUnitsEvent = 11;

// Applies event i (0..29) to currentPlayer, with the extra draws the event
// makes (event 11 one, event 24 thirteen, event 26 four). Nothing is shown.
EventResult applyEvent(World& w, int i);

}  // namespace korvalis
