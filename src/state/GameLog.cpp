/*
 * Keeps per-participant news rings and a year-by-year chronicle of points, planets and places, and
 * turns each into a self-checking byte file. Both encoders use Writer, which puts every number low
 * byte first and ends the file with a 64-bit FNV-1a checksum of all bytes before it. Both decoders
 * first pass the whole file through checkedBody, which checks that checksum, the 8-byte magic and
 * the record digest, then read with Reader. Decoding fills a fresh object and moves it in only
 * when every check passes.
 */
#include "state/GameLog.h"

#include <cstring>

#include "state/SaveGame.h"
#include "state/Standings.h"

namespace korvalis {

namespace {

constexpr unsigned char NewsMagic[8] = {'K', 'V', 'N', 'E', 'W', 'S', 0, 1};
constexpr unsigned char ChronicleMagic[8] = {'K', 'V', 'C', 'H', 'R', 'O', 'N', 1};

constexpr uint64_t FnvOffset = 14695981039346656037ull;
constexpr uint64_t FnvPrime = 1099511628211ull;

// Passing a previous result as h continues the hash, so two buffers hash as one.
uint64_t fnv(const unsigned char* bytes, std::size_t size, uint64_t h = FnvOffset) {
    for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * FnvPrime;
    return h;
}

// Little-endian numbers, whatever the machine: the files travel with the saves.
class Writer {
public:
    explicit Writer(std::vector<unsigned char>& out) : out_(out) {}
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    void u8(uint8_t v) { out_.push_back(v); }
    // Low byte first: u32(0x01020304) appends 04 03 02 01.
    void u16(uint16_t v) { u8(static_cast<uint8_t>(v)), u8(static_cast<uint8_t>(v >> 8)); }
    void u32(uint32_t v) { u16(static_cast<uint16_t>(v)), u16(static_cast<uint16_t>(v >> 16)); }
    void u64(uint64_t v) { u32(static_cast<uint32_t>(v)), u32(static_cast<uint32_t>(v >> 32)); }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    // The checksum of everything so far, closing the file.
    void close() { u64(fnv(out_.data(), out_.size())); }

private:
    std::vector<unsigned char>& out_;
};

// Reads little-endian numbers from a fixed span. After the first short read, ok() stays false and
// every later read yields 0 without moving, so callers check ok() once after a run of reads.
class Reader {
public:
    Reader(const unsigned char* p, std::size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    std::size_t left() const { return n_ - at_; }
    bool bytes(void* to, std::size_t n) {
        if (!ok_ || n > left()) return ok_ = false;
        std::memcpy(to, p_ + at_, n);
        at_ += n;
        return true;
    }
    uint8_t u8() {
        uint8_t v = 0;
        bytes(&v, 1);
        return v;
    }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
    uint32_t u32() {
        // The low half is read in its own statement so that it is taken first.
        const uint32_t low = u16();
        return low | uint32_t{u16()} << 16;
    }
    uint64_t u64() {
        const uint64_t low = u32();
        return low | uint64_t{u32()} << 32;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    bool fail() { return ok_ = false; }

private:
    const unsigned char* p_;
    std::size_t n_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// The file's bytes without its checksum, when the checksum and the magic are
// right and it names `record`; 0 otherwise.
std::size_t checkedBody(const unsigned char* bytes, std::size_t size, const unsigned char (&magic)[8],
                        uint64_t record) {
    // At least 24 bytes are needed: magic, record digest and checksum, 8 each.
    if (!bytes || size < 8 + 8 + 8) return 0;
    const std::size_t body = size - 8;
    Reader trailer(bytes + body, 8);
    // The checksum covers everything before it, magic included, and is checked before anything in
    // the body is trusted.
    if (trailer.u64() != fnv(bytes, body)) return 0;
    if (std::memcmp(bytes, magic, 8) != 0) return 0;
    Reader head(bytes + 8, 8);
    if (head.u64() != record) return 0;
    // The size returned still includes magic and digest; the decoders skip those 16 bytes.
    return body;
}

// A text field kept with its terminator inside the field.
template <std::size_t N>
void terminate(char (&field)[N]) {
    // Forces the last byte to 0, so a damaged file cannot leave text unterminated.
    field[N - 1] = 0;
}

bool validParticipant(int v) { return v >= -1 && v < MaxParticipants; }

// Clamps instead of wrapping: 40000 becomes 32767.
int16_t toInt16(int32_t v) { return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v); }

}  // namespace

// ---- news -------------------------------------------------------------------

void News::note(int p, const NewsEntry& e) {
    if (p < 0 || p >= MaxParticipants) return;
    // The first note makes all MaxParticipants logs at once, so logs_ holds either none or all of
    // them.
    if (logs_.empty()) logs_.resize(MaxParticipants);
    Log& log = logs_[static_cast<std::size_t>(p)];
    // The ring grows to Kept entries; after that, entry number total overwrites slot total % Kept,
    // the oldest. The 201st entry (total 200) replaces slot 0.
    if (log.ring.size() < static_cast<std::size_t>(Kept)) {
        if (log.ring.capacity() == 0) log.ring.reserve(Kept);
        log.ring.push_back(e);
    } else {
        log.ring[log.total % Kept] = e;
    }
    ++log.total;
}

uint32_t News::total(int p) const {
    return p >= 0 && static_cast<std::size_t>(p) < logs_.size() ? logs_[static_cast<std::size_t>(p)].total : 0;
}

uint32_t News::seen(int p) const {
    return p >= 0 && static_cast<std::size_t>(p) < logs_.size() ? logs_[static_cast<std::size_t>(p)].seen : 0;
}

int News::unread(int p) const {
    // Unsigned, then clamped to the entries still kept: total 250 and seen 10 give 240, cut to
    // 200.
    const uint32_t n = total(p) - seen(p);
    return n > static_cast<uint32_t>(count(p)) ? count(p) : static_cast<int>(n);
}

void News::markSeen(int p) {
    if (p >= 0 && static_cast<std::size_t>(p) < logs_.size()) {
        Log& log = logs_[static_cast<std::size_t>(p)];
        log.seen = log.total;
    }
}

int News::count(int p) const {
    return p >= 0 && static_cast<std::size_t>(p) < logs_.size()
               ? static_cast<int>(logs_[static_cast<std::size_t>(p)].ring.size())
               : 0;
}

const NewsEntry& News::newest(int p, int k) const {
    // Entry j (counted from the first ever noted) lies at j % Kept.
    const Log& log = logs_[static_cast<std::size_t>(p)];
    // Requires p to have a log and k below count(p). With total 205, k 0 reads slot 204 % 200 = 4,
    // the newest, and k 199 reads slot 5, the oldest kept.
    return log.ring[(log.total - 1 - static_cast<uint32_t>(k)) % Kept];
}

NewsEntry* News::last(int p) {
    if (count(p) == 0) return nullptr;
    // newest has only a const form; since this method is non-const, the entry may be changed
    // through the result.
    return const_cast<NewsEntry*>(&newest(p, 0));
}

bool News::empty() const {
    for (const Log& log : logs_)
        if (log.total != 0) return false;
    return true;
}

void News::clear() { logs_.clear(); }

std::vector<unsigned char> News::encode(uint64_t record) const {
    std::vector<unsigned char> out;
    Writer w(out);
    w.bytes(NewsMagic, sizeof NewsMagic);
    w.u64(record);
    w.u32(static_cast<uint32_t>(logs_.size()));
    for (int p = 0; p < static_cast<int>(logs_.size()); ++p) {
        const Log& log = logs_[static_cast<std::size_t>(p)];
        w.u32(log.total);
        w.u32(log.seen);
        const int n = count(p);
        w.u32(static_cast<uint32_t>(n));
        // Written oldest first, whatever slot each entry occupies, so the file does not depend on
        // where the ring wrapped.
        for (int k = n - 1; k >= 0; --k) {  // oldest first
            const NewsEntry& e = newest(p, k);
            w.i32(e.year);
            w.u8(static_cast<uint8_t>(e.kind));
            w.u8(e.detail);
            w.i16(e.planet);
            w.i16(e.other);
            w.i16(e.alliance);
            w.bytes(e.otherName, sizeof e.otherName);
            w.bytes(e.planetName, sizeof e.planetName);
            w.bytes(e.text, sizeof e.text);
            for (int32_t v : e.value) w.i32(v);
        }
    }
    w.close();
    return out;
}

bool News::decode(const unsigned char* bytes, std::size_t size, uint64_t record) {
    const std::size_t body = checkedBody(bytes, size, NewsMagic, record);
    if (body == 0) return false;
    Reader r(bytes + 16, body - 16);
    const uint32_t participants = r.u32();
    // Only the two sizes that note can produce are accepted.
    if (participants != 0 && participants != MaxParticipants) return false;
    News read;
    if (participants) read.logs_.resize(MaxParticipants);
    for (uint32_t p = 0; p < participants && r.ok(); ++p) {
        Log& log = read.logs_[p];
        const uint32_t total = r.u32(), seen = r.u32(), n = r.u32();
        // The counts must match how note fills the ring: n equals total until the ring is full,
        // then Kept.
        if (!r.ok() || seen > total || n > static_cast<uint32_t>(Kept) || n > total ||
            (total >= static_cast<uint32_t>(Kept) && n != static_cast<uint32_t>(Kept)) ||
            (total < static_cast<uint32_t>(Kept) && n != total))
            return false;
        log.ring.resize(n);
        for (uint32_t k = 0; k < n; ++k) {  // oldest first
            // Puts entry number total - n + k back into the slot note gave it. With total 205 and
            // n 200, the oldest (k 0, entry 5) goes to slot 5, so newest works as before.
            NewsEntry& e = log.ring[(total - n + k) % Kept];
            e.year = r.i32();
            const uint8_t kind = r.u8();
            if (kind >= static_cast<uint8_t>(NewsKind::Count)) return false;
            e.kind = static_cast<NewsKind>(kind);
            e.detail = r.u8();
            e.planet = r.i16();
            e.other = r.i16();
            e.alliance = r.i16();
            r.bytes(e.otherName, sizeof e.otherName);
            r.bytes(e.planetName, sizeof e.planetName);
            r.bytes(e.text, sizeof e.text);
            for (int32_t& v : e.value) v = r.i32();
            terminate(e.otherName);
            terminate(e.planetName);
            terminate(e.text);
            // planet and other may be -1 or below MaxParticipants; alliance may be -1 or below
            // MaxAlliances.
            if (!validParticipant(e.planet) || !validParticipant(e.other) || e.alliance < -1 ||
                e.alliance >= MaxAlliances)
                return false;
        }
        if (!r.ok()) return false;
        log.total = total;
        log.seen = seen;
    }
    // Bytes left after the last log make the file invalid.
    if (!r.ok() || r.left() != 0) return false;
    *this = std::move(read);
    return true;
}

// ---- chronicle --------------------------------------------------------------

bool Chronicle::kept(int32_t year) {
    // Widened to 64 bits so the subtraction cannot overflow. With FirstYear 2200, 4199 (since
    // 1999) is kept, 4201 (2001) is not and 4210 (2010) is; years before FirstYear are kept.
    const int64_t since = int64_t{year} - FirstYear;
    return since < EveryYearSpan || since % ThinnedStep == 0;
}

void Chronicle::note(const GameState& g) {
    const int64_t count = int64_t{g.humanCount} + g.cpuCount;
    // Summed in 64 bits and clamped to 0..MaxParticipants, so a damaged count can neither overflow
    // nor run past the tables.
    const int n = count < 0 ? 0 : count > MaxParticipants ? MaxParticipants : static_cast<int>(count);
    if (n == 0) return;
    // A record that went back in time (a game loaded without its chronicle
    // over one with a later year) starts the chronicle again at its year.
    while (!years_.empty() && years_.back() > g.year) {
        years_.pop_back();
        // Drops the removed row's cells too, keeping cells_ at rows × columns_.
        cells_.resize(years_.size() * static_cast<std::size_t>(columns_));
    }
    if (n > columns_) {
        // More participants than before: every row widens, the new ones at 0.
        std::vector<ChronicleCell> wider(years_.size() * static_cast<std::size_t>(n));
        for (std::size_t row = 0; row < years_.size(); ++row)
            for (int c = 0; c < columns_; ++c)
                wider[row * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)] =
                    cells_[row * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(c)];
        cells_ = std::move(wider);
        columns_ = n;
        names_.resize(static_cast<std::size_t>(n));
    }
    // A row of the same year is refreshed, and a row of a year kept() rejects lasts only until the
    // next note. After the kept 4210, 4211 is pushed, 4212 overwrites it, and so on up to 4220,
    // which stays.
    const bool replace = !years_.empty() && (years_.back() == g.year || !kept(years_.back()));
    if (replace) {
        years_.back() = g.year;
    } else {
        if (years_.capacity() == years_.size()) {
            // Room for every row of the years kept one by one at once: a long
            // game then never copies its chronicle, and the room a short one
            // does not use is never touched.
            constexpr std::size_t EveryYearRows = EveryYearSpan + 1;
            // EveryYearRows (2001) rows the first time, twice the rows held after that.
            const std::size_t rows = years_.size() < EveryYearRows ? EveryYearRows : 2 * years_.size();
            years_.reserve(rows);
            cells_.reserve(rows * static_cast<std::size_t>(columns_));
        }
        years_.push_back(g.year);
        cells_.resize(years_.size() * static_cast<std::size_t>(columns_));
    }
    ChronicleCell* row = &cells_[(years_.size() - 1) * static_cast<std::size_t>(columns_)];
    for (int p = 0; p < columns_; ++p) {
        if (p < n) {
            row[p].points = buildingPoints(g.buildingLevel[p]);
            row[p].planets = toInt16(g.planetCount[p]);
            row[p].rank = toInt16(g.rankPlace[p]);
        } else {
            // Columns past the current count, left from a game with more participants, are zeroed.
            row[p] = {};
        }
        Name& name = names_[static_cast<std::size_t>(p)];
        if (name.text[0] == 0 && p < n) {
            // strnlen stops at 19 bytes, so a field without a terminator is still read within
            // bounds; Name::text has one byte more for the 0.
            const std::size_t length = strnlen(g.playerName[p], sizeof g.playerName[p] - 1);
            std::memcpy(name.text, g.playerName[p], length);
            name.text[length] = 0;
        }
    }
}

void Chronicle::clear() {
    columns_ = 0;
    years_.clear();
    cells_.clear();
    names_.clear();
}

std::vector<unsigned char> Chronicle::encode(uint64_t record) const {
    std::vector<unsigned char> out;
    // 8 bytes each for magic, digest and checksum, two 4-byte counts, 20 name bytes per column, 8
    // per cell and 4 per year.
    out.reserve(32 + names_.size() * 20 + cells_.size() * 8 + years_.size() * 4);
    Writer w(out);
    w.bytes(ChronicleMagic, sizeof ChronicleMagic);
    w.u64(record);
    w.u32(static_cast<uint32_t>(columns_));
    w.u32(static_cast<uint32_t>(years_.size()));
    // Each name goes out as 20 bytes, without the extra terminator byte.
    for (const Name& name : names_) w.bytes(name.text, sizeof name.text - 1);
    for (int row = 0; row < rows(); ++row) {
        w.i32(years_[static_cast<std::size_t>(row)]);
        for (int c = 0; c < columns_; ++c) {
            const ChronicleCell& x = cell(row, c);
            w.i32(x.points);
            w.i16(x.planets);
            w.i16(x.rank);
        }
    }
    w.close();
    return out;
}

bool Chronicle::decode(const unsigned char* bytes, std::size_t size, uint64_t record) {
    const std::size_t body = checkedBody(bytes, size, ChronicleMagic, record);
    if (body == 0) return false;
    Reader r(bytes + 16, body - 16);
    const uint32_t columns = r.u32(), rows = r.u32();
    if (!r.ok() || columns > MaxParticipants) return false;
    const std::size_t nameBytes = sizeof(Name::text) - 1;
    const std::size_t rowBytes = 4 + std::size_t{columns} * 8;
    // The exact size follows from the two counts. 3 columns and 2 rows need 60 name bytes plus 2 ×
    // 28 row bytes, 116 in all; any other size is refused before anything is allocated.
    if (r.left() != columns * nameBytes + rows * rowBytes) return false;
    Chronicle read;
    read.columns_ = static_cast<int>(columns);
    read.names_.resize(columns);
    // Only 20 bytes go into each 21-byte name, so its last byte stays 0.
    for (Name& name : read.names_) r.bytes(name.text, nameBytes);
    read.years_.resize(rows);
    read.cells_.resize(std::size_t{rows} * columns);
    for (uint32_t row = 0; row < rows; ++row) {
        const int32_t year = r.i32();
        // Years must rise strictly, as note leaves them.
        if (row > 0 && year <= read.years_[row - 1]) return false;
        read.years_[row] = year;
        for (uint32_t c = 0; c < columns; ++c) {
            ChronicleCell& x = read.cells_[std::size_t{row} * columns + c];
            x.points = r.i32();
            x.planets = r.i16();
            x.rank = r.i16();
        }
    }
    if (!r.ok()) return false;
    *this = std::move(read);
    return true;
}

// ---- files ------------------------------------------------------------------

uint64_t recordDigest(const GameState& g) {
    std::vector<unsigned char> one(BlockBSize), two(BlockASize);
    encodeRecord(g, one.data(), two.data());
    // Hashes the first buffer, then continues the same hash over the second.
    return fnv(two.data(), two.size(), fnv(one.data(), one.size()));
}

namespace {

std::string besideFirst(const std::string& file1, const char* ending) {
    const std::string dat = ".dat";
    std::string base = file1;
    // Strips ".dat" only when something comes before it: "save1.dat" gives "save1.news", "game"
    // gives "game.news", and ".dat" alone gives ".dat.news".
    if (base.size() > dat.size() && base.compare(base.size() - dat.size(), dat.size(), dat) == 0)
        base.resize(base.size() - dat.size());
    return base + ending;
}

}  // namespace

std::string newsFileOf(const std::string& file1) { return besideFirst(file1, ".news"); }
std::string chronicleFileOf(const std::string& file1) { return besideFirst(file1, ".chronicle"); }

}  // namespace korvalis
