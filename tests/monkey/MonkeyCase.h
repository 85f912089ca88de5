// A robustness case: a few runs of the game, each a key script typed into
// korvalis-headless in one working directory, with the save files damaged
// between runs. A case is played from a seed: the keys of each run are chosen
// screen by screen and recorded, so the case replays without the monkey.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalis::monkey {

// The cases' own generator (splitmix64): the same on every machine and
// library, so a seed names the same case everywhere.
class Dice {
public:
    // Neighbouring seeds must not give shifted copies of one sequence, so the
    // seed is mixed before it becomes the state.
    explicit Dice(uint64_t seed) : state_(mix(seed ^ 0x632BE59BD9B4E019ull)) {}
    static uint64_t mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t next() { return mix(state_ += 0x9E3779B97F4A7C15ull); }
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
    int between(int lowest, int highest) { return lowest + below(highest - lowest + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }

private:
    uint64_t state_;
};

// One key in the notation of korvalis-headless: "x", "<Enter>", "<lt>".
using Keys = std::vector<std::string>;

enum class Damage { Truncate, FlipBytes, SwapHalves, Foreign, OtherBlock, ExtremeNumber, Extend, Remove, Directory };

// One step of a case. Each kind is played by its own branch of the player
// (Monkey.cpp, play()) and has its own line in the case text.
struct Step {
    enum Kind { Run, Hurt, Generate } kind = Run;
    // Run: the game's seed and the keys typed (as recorded when the case was
    // first played).
    uint32_t gameSeed = 0;
    Keys keys;
    // Hurt: what is done to which file of the working directory; `position`
    // and `value` pick the byte, length or number. Generate: `value` seeds
    // the records made up for both save slots (writeGeneratedSaves).
    Damage damage = Damage::Truncate;
    std::string file;
    uint32_t position = 0;
    uint32_t value = 0;
};

struct Case {
    uint32_t seed = 0;
    std::vector<Step> steps;
};

// The save files a case works with, in the working directory.
extern const std::array<const char*, 4> saveFiles;

// A damage step drawn from the dice: kind, file, position and value.
Step damageStep(Dice& dice);

// The keys as one script line.
std::string scriptText(const Keys& keys);
// Splits a script back into keys (the notation above, line ends ignored).
Keys splitScript(const std::string& text);

// A case as text and back: "seed N", then per step "run SEED KEYS",
// "damage KIND FILE POSITION VALUE" or "generate VALUE".
std::string caseText(const Case& c);
bool parseCase(const std::string& text, Case& out);

// Writes made-up records into both save slots of `directory`: a free game
// into KV1.dat/KV2.dat and a mission into KV1m.dat/KV2m.dat, each with every
// field inside the loader's ranges, drawn from `seed`.
void writeGeneratedSaves(uint32_t seed, const std::string& directory);

// Does a damage step to the file in `directory`; missing files are left alone.
void applyDamage(const Step& step, const std::string& directory);

const char* damageName(Damage d);

}  // namespace korvalis::monkey
