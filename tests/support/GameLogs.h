// Logs for the tests that save and load a game's news and chronicle beside
// its record: logs told apart by their bytes, and those bytes to compare.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "state/GameLog.h"
#include "state/GameState.h"

namespace korvalis::test {

// A log that tells `mark` apart: `mark` news of participant 0, the last of
// them unread, one of participant 1, and the chronicle's rows of g's year
// and the year before.
inline GameLog sampleLog(const GameState& g, int32_t mark) {
    GameLog log;
    for (int32_t i = 1; i <= mark; ++i) {
        NewsEntry e;
        e.year = g.year;
        e.kind = NewsKind::AttackLost;
        e.planet = 0;
        e.other = 1;
        e.value[0] = mark * 100 + i;
        std::snprintf(e.otherName, sizeof e.otherName, "Gegner %d", static_cast<int>(mark));
        log.news.note(0, e);
        if (i == mark - 1) log.news.markSeen(0);
    }
    NewsEntry event;
    event.year = g.year;
    event.kind = NewsKind::EventStruck;
    event.planet = 1;
    event.detail = static_cast<uint8_t>(mark % 30);
    log.news.note(1, event);
    GameState earlier = g;
    earlier.year = g.year - 1;
    log.chronicle.note(earlier);
    log.chronicle.note(g);
    return log;
}

// The log's bytes, news then chronicle, as a save of any record writes them.
inline std::string logBytes(const GameLog& log) {
    const std::vector<unsigned char> news = log.news.encode(0), chronicle = log.chronicle.encode(0);
    return std::string(news.begin(), news.end()) + "|" + std::string(chronicle.begin(), chronicle.end());
}

}  // namespace korvalis::test
