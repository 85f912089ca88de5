// What a game remembers beside its record: the news each human participant
// is told of what befell it, and the chronicle of everybody's points, planets
// and places year by year. Neither is part of the record, neither changes it
// or draws from the generator; both are saved in files of their own in the
// same commit as the record (see SavePair.h), and each file names the record
// it belongs to, so that a file left beside another game's record is never
// taken for its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "state/GameState.h"

namespace korvalis {

// ---- news -------------------------------------------------------------------

enum class NewsKind : uint8_t {
    // `other` attacked `planet`, one of ours. value[0..3]: what was taken
    // (Stone, Wood, Metal, Titan, by a plunder); value[4]: ships we lost;
    // value[5]: ships the attacker lost. `detail` is a NewsFollowUp.
    AttackRepelled,
    AttackLost,
    // `planet`, one of ours, was colonized by `other`: ours no more.
    PlanetTaken,
    // `planet` was exterminated by `other`.
    Exterminated,
    // Our alliance `alliance` (named `text`): founded, joined or left by
    // `other`, or dissolved.
    AllianceFounded,
    AllianceJoined,
    AllianceLeft,
    AllianceDissolved,
    // Random event number `detail` (0..29) struck `planet`; value[0]: the unit
    // kind that vanished (event 11), else -1.
    EventStruck,
    // The game was won: by ruler `other`, or by the alliance `alliance` (`text`).
    RulerWon,
    AllianceWon,
    Count
};

// What the winner of an attack did with it.
enum class NewsFollowUp : uint8_t {
    None,
    Plundered,
    Colonized,
    ColonyFailed,
    Exterminated,
    ExterminationFailed,
    Spared
};

struct NewsEntry {
    int32_t year = 0;
    NewsKind kind = NewsKind::AttackLost;
    uint8_t detail = 0;
    int16_t planet = -1;       // the participant (planet) it happened to
    int16_t other = -1;        // the other participant: attacker, member, winner
    int16_t alliance = -1;     // an alliance slot
    char otherName[20] = {};   // `other`'s name as it was then (code page 850)
    char planetName[50] = {};  // `planet`'s name as it was then
    char text[30] = {};        // an alliance's name as it was then
    int32_t value[6] = {};
};

// The newest entries of each participant, at most NewsKept of them, and how
// many it has had in all, so that what came since it last looked is known.
class News {
public:
    static constexpr int Kept = 200;

    // Notes `e` for participant p (nothing outside the table).
    void note(int p, const NewsEntry& e);
    // How many participant p has had in all, and how many it had when it last
    // looked (its last turn).
    uint32_t total(int p) const;
    uint32_t seen(int p) const;
    // The entries noted since p last looked, at most Kept.
    int unread(int p) const;
    void markSeen(int p);
    // p's entries kept, 0 the newest.
    int count(int p) const;
    const NewsEntry& newest(int p, int k) const;
    // The last entry noted for p, for an attack's follow-up to complete; nullptr
    // when p has none.
    NewsEntry* last(int p);
    bool empty() const;
    void clear();

    // The file's bytes; `record` names the record saved with it.
    std::vector<unsigned char> encode(uint64_t record) const;
    // False (and nothing changed) unless `bytes` are a whole news file of
    // `record`.
    bool decode(const unsigned char* bytes, std::size_t size, uint64_t record);

private:
    struct Log {
        uint32_t total = 0;
        uint32_t seen = 0;
        std::vector<NewsEntry> ring;  // grows to Kept, then wraps at total % Kept
    };
    std::vector<Log> logs_;  // by participant, made on the first note
};

// ---- chronicle --------------------------------------------------------------

struct ChronicleCell {
    int32_t points = 0;
    int16_t planets = 0;  // both held within what a 16-bit number holds
    int16_t rank = 0;
};

// One row a year for every participant. Years past the first EveryYearSpan of
// the game are kept every ThinnedStep years only: a row of another year stands
// only until the next row replaces it, so the newest state is always the
// last row.
class Chronicle {
public:
    static constexpr int32_t EveryYearSpan = 2000;
    static constexpr int32_t ThinnedStep = 10;

    // The row of g's year from g: points (the buildings' score), planets and
    // ranking place of each participant. A row of the same year, or one
    // that is not kept, is replaced.
    void note(const GameState& g);
    int columns() const { return columns_; }
    int rows() const { return static_cast<int>(years_.size()); }
    int32_t year(int row) const { return years_[static_cast<std::size_t>(row)]; }
    const ChronicleCell& cell(int row, int column) const {
        return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                      static_cast<std::size_t>(column)];
    }
    // A participant's name as it was when the chronicle first saw it (code page 850).
    const char* name(int column) const { return names_[static_cast<std::size_t>(column)].text; }
    bool empty() const { return years_.empty(); }
    void clear();

    std::vector<unsigned char> encode(uint64_t record) const;
    bool decode(const unsigned char* bytes, std::size_t size, uint64_t record);

private:
    static bool kept(int32_t year);
    struct Name {
        char text[sizeof GameState::playerName[0] + 1] = {};
    };
    int columns_ = 0;
    std::vector<int32_t> years_;
    std::vector<ChronicleCell> cells_;
    std::vector<Name> names_;
};

// The news and the chronicle of one game.
struct GameLog {
    News news;
    Chronicle chronicle;
    void clear() {
        news.clear();
        chronicle.clear();
    }
};

// The name of the record the log files belong to: a digest of the bytes a
// save of `g` writes.
uint64_t recordDigest(const GameState& g);

// The log's files beside a save whose first file is `file1`.
std::string newsFileOf(const std::string& file1);
std::string chronicleFileOf(const std::string& file1);

}  // namespace korvalis
