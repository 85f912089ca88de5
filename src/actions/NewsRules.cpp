/*
 * Builds news entries for human participants and files them in the world's news log through
 * `w.log.news.note`. `newsRecipient` and `newsReader` decide which human is told. The entry
 * builders stamp the year and kind, and copy current names into the entry's own fields. A battle
 * is noted first with follow-up `None`. `noteFollowUp` later finds that same entry in the
 * recipient's log for the same year and completes it in place, so it must come after `noteBattle`
 * within that year. The alliance and victory notes keep a per-call `told` array so that no human
 * gets the same entry twice.
 */
#include "actions/NewsRules.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace korvalis {

namespace {

bool isRow(int p) { return p >= 0 && p < MaxParticipants; }
bool isAlliance(int a) { return a >= 0 && a < MaxAlliances; }

// A name as it stands in the record now, into an entry's field: colonies
// take over their colonizer's names and an extermination wipes the name out,
// so the news keeps its own copy.
template <std::size_t N, std::size_t M>
void snapshot(char (&to)[N], const char (&from)[M]) {
    // The length is bounded by N - 1, so a terminator always fits, and by M, so a source without a
    // NUL is never read past its array. Example: N = 8 and a 12-character name gives n = 7.
    const std::size_t n = strnlen(from, std::min(N - 1, M));
    std::memcpy(to, from, n);
    // Zeroes everything after the copied bytes, terminator included, so no stale bytes remain in
    // the field.
    std::memset(to + n, 0, N - n);
}

int32_t clampedCount(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX)); }

int32_t shipsLost(const int32_t (&before)[UnitKindCount], const int32_t (&after)[UnitKindCount]) {
    // Taken in 64 bits so the difference cannot overflow. A fleet that grew counts as 0 lost:
    // before 5 and after 7 gives -2, clamped to 0.
    return clampedCount(int64_t{shipCount(before)} - shipCount(after));
}

// The battle's entry of `told` that a follow-up completes. It is normally
// the last one noted; an alliance key pressed in the winner's menu may have
// put an entry after it, so the year's entries are looked through.
NewsEntry* openAttack(News& news, int told, int a, int t, int32_t year) {
    // Walks the recipient's entries from k = 0 for as long as they carry this year; the first
    // entry of another year ends the search.
    for (int k = 0; k < news.count(told); ++k) {
        const NewsEntry& e = news.newest(told, k);
        if (e.year != year) break;
        // Only a lost attack still without a follow-up, by this attacker on this planet, matches.
        // A repelled or already completed attack is never reopened.
        if (e.kind == NewsKind::AttackLost && e.detail == static_cast<uint8_t>(NewsFollowUp::None) && e.other == a &&
            e.planet == t)
            return k == 0 ? news.last(told) : const_cast<NewsEntry*>(&e);  // the ring itself is ours to change
    }
    return nullptr;
}

// Tells every human that owns a member of alliance a, once each.
void tellMembers(World& w, int a, int actor, const NewsEntry& e) {
    const GameState& g = w.game;
    const int n = participantCount(g);
    // Several planets of one alliance can share a ruler, so each recipient is marked here and told
    // only once.
    bool told[MaxParticipants] = {};
    for (int q = 0; q < n; ++q) {
        if (g.alliance[q] != a) continue;
        // `newsRecipient` drops the actor and any human the actor plays for, so the mover hears
        // nothing of its own move.
        const int r = newsRecipient(g, q, actor);
        if (r < 0 || told[r]) continue;
        told[r] = true;
        w.log.news.note(r, e);
    }
}

}  // namespace

int newsReader(const GameState& g, int p) {
    if (!isRow(p)) return -1;
    // A valid ruler row takes the news; otherwise p reads its own.
    return isRow(g.ruler[p]) ? g.ruler[p] : p;
}

int newsRecipient(const GameState& g, int t, int actor) {
    if (!isRow(t)) return -1;
    const int32_t owner = g.ruler[t];
    // Nobody is told when the owner is not a participant, is not human-controlled, or is the actor
    // itself.
    if (!isParticipant(g, owner) || g.control[owner] != Human || owner == actor) return -1;
    // A human-controlled colony is played by its ruler's human: what it does,
    // that human did.
    if (isRow(actor) && g.control[actor] == Human && g.ruler[actor] == owner) return -1;
    return owner;
}

int32_t shipCount(const int32_t (&count)[UnitKindCount]) {
    int64_t sum = 0;
    // Negative counts add nothing. The sum runs in 64 bits before being clamped.
    for (int32_t c : count) sum += c > 0 ? c : 0;
    return clampedCount(sum);
}

NewsEntry battleEntry(const GameState& g, int a, int t, bool repelled, int32_t shipsLost, int32_t attackerShipsLost) {
    NewsEntry e;
    e.year = g.year;
    e.kind = repelled ? NewsKind::AttackRepelled : NewsKind::AttackLost;
    e.detail = static_cast<uint8_t>(NewsFollowUp::None);
    // An invalid t leaves the planet fields at their `NewsEntry` defaults.
    if (isRow(t)) {
        e.planet = static_cast<int16_t>(t);
        snapshot(e.planetName, g.planetName[t]);
    }
    if (isRow(a)) {
        e.other = static_cast<int16_t>(a);
        snapshot(e.otherName, g.playerName[a]);
    }
    // Slots 4 and 5 hold the losses; slots 0 to 3 are left for `completeAttack`'s plunder amounts.
    e.value[4] = shipsLost;
    e.value[5] = attackerShipsLost;
    return e;
}

void completeAttack(NewsEntry& e, NewsFollowUp f, const int32_t* taken) {
    e.detail = static_cast<uint8_t>(f);
    if (taken)
        for (int r = 0; r < 4; ++r) e.value[r] = taken[r];
    // Only these two follow-ups change the kind; the others set just the detail and the entry
    // stays `AttackLost`.
    if (f == NewsFollowUp::Colonized) e.kind = NewsKind::PlanetTaken;
    if (f == NewsFollowUp::Exterminated) e.kind = NewsKind::Exterminated;
}

NewsEntry allianceEntry(const GameState& g, NewsKind kind, int other, int a) {
    NewsEntry e;
    e.year = g.year;
    e.kind = kind;
    if (isRow(other)) {
        e.other = static_cast<int16_t>(other);
        snapshot(e.otherName, g.playerName[other]);
    }
    if (isAlliance(a)) {
        e.alliance = static_cast<int16_t>(a);
        snapshot(e.text, g.allianceName[a]);
    }
    return e;
}

NewsEntry eventEntry(const GameState& g, int p, int event, int unitKind) {
    NewsEntry e;
    e.year = g.year;
    e.kind = NewsKind::EventStruck;
    e.detail = static_cast<uint8_t>(event);
    if (isRow(p)) {
        e.planet = static_cast<int16_t>(p);
        snapshot(e.planetName, g.planetName[p]);
    }
    e.value[0] = unitKind;
    return e;
}

NewsEntry victoryEntry(const GameState& g, int winner, int a) {
    NewsEntry e;
    e.year = g.year;
    // A winner of 0 or more always gives `RulerWon`, even when it is no valid row, in which case
    // no name is copied.
    if (winner >= 0) {
        e.kind = NewsKind::RulerWon;
        if (isRow(winner)) {
            e.other = static_cast<int16_t>(winner);
            snapshot(e.otherName, g.playerName[winner]);
        }
    } else {
        e.kind = NewsKind::AllianceWon;
        if (isAlliance(a)) {
            e.alliance = static_cast<int16_t>(a);
            snapshot(e.text, g.allianceName[a]);
        }
    }
    return e;
}

void noteBattle(World& w, int a, int t, bool repelled, const int32_t (&defenderBefore)[UnitKindCount],
                const int32_t (&defenderAfter)[UnitKindCount], const int32_t (&attackerBefore)[UnitKindCount],
                const int32_t (&attackerAfter)[UnitKindCount]) {
    // With no recipient nothing is noted, and a later `noteFollowUp` finds no entry to complete.
    const int told = newsRecipient(w.game, t, a);
    if (told < 0) return;
    w.log.news.note(told, battleEntry(w.game, a, t, repelled, shipsLost(defenderBefore, defenderAfter),
                                      shipsLost(attackerBefore, attackerAfter)));
}

void noteFollowUp(World& w, int told, int a, int t, NewsFollowUp f) {
    // `told` was computed by the caller before the follow-up changed the planet's ruler.
    if (told < 0 || !isRow(t)) return;
    NewsEntry* e = openAttack(w.log.news, told, a, t, w.game.year);
    if (!e) return;
    if (f != NewsFollowUp::Plundered) {
        completeAttack(*e, f, nullptr);
        return;
    }
    int32_t taken[4];
    // Stone to Titan fill taken[0..3]. They are read after the plunder, relying on the planet
    // keeping exactly what was taken.
    for (int r = Stone; r <= Titan; ++r) taken[r - Stone] = w.game.resources[t][r];
    completeAttack(*e, f, taken);
}

void noteAllianceMove(World& w, int actor, int32_t from, int32_t to, bool founded) {
    // An unchanged alliance, or a game with no human, notes nothing.
    if (from == to || w.game.humanCount <= 0) return;
    // The members of the alliance left are told first, then those of the alliance entered.
    if (isAlliance(from)) tellMembers(w, from, actor, allianceEntry(w.game, NewsKind::AllianceLeft, actor, from));
    if (isAlliance(to))
        tellMembers(w, to, actor,
                    allianceEntry(w.game, founded ? NewsKind::AllianceFounded : NewsKind::AllianceJoined, actor, to));
}

void noteAllianceDissolved(World& w, int actor, int a) {
    if (!isAlliance(a) || w.game.humanCount <= 0) return;
    // `other` is -1, so the entry names no participant.
    tellMembers(w, a, actor, allianceEntry(w.game, NewsKind::AllianceDissolved, -1, a));
}

void noteEvent(World& w, int p, int event, int unitKind) {
    // Actor -1: an event is nobody's doing, so only the owner's own checks apply.
    const int told = newsRecipient(w.game, p, -1);
    if (told >= 0) w.log.news.note(told, eventEntry(w.game, p, event, unitKind));
}

void noteVictory(World& w, int winner, int a) {
    const GameState& g = w.game;
    const int n = participantCount(g);
    bool told[MaxParticipants] = {};
    for (int p = 0; p < n; ++p) {
        if (g.control[p] != Human) continue;
        const int r = newsReader(g, p);
        // A colony's reader is its ruler, which must itself be human-controlled and not yet told.
        if (r < 0 || told[r] || g.control[r] != Human) continue;
        told[r] = true;
        w.log.news.note(r, victoryEntry(g, winner, a));
    }
}

}  // namespace korvalis
