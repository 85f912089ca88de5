// A robustness case: a few runs of the game, each a key script typed into
// korvalis-headless in one working directory, with the save files damaged
// between runs. A case is made from a seed alone, so a seed names it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvalis::monkey {

// One key in the notation of korvalis-headless: "x", "<Enter>", "<lt>".
using Keys = std::vector<std::string>;

enum class Damage { Truncate, FlipBytes, SwapHalves, Foreign, OtherBlock, ExtremeNumber, Extend, Remove, Directory };

struct Step {
    enum Kind { Run, Hurt } kind = Run;
    // Run: the game's seed and the keys typed.
    uint32_t gameSeed = 0;
    Keys keys;
    // Hurt: what is done to which file of the working directory; `position`
    // and `value` pick the byte, length or number.
    Damage damage = Damage::Truncate;
    std::string file;
    uint32_t position = 0;
    uint32_t value = 0;
};

struct Case {
    uint32_t seed = 0;
    std::vector<Step> steps;
};

// The case of a seed: the keys of every run and the damage in between.
Case makeCase(uint32_t seed);

// The keys as one script line.
std::string scriptText(const Keys& keys);
// Splits a script back into keys (the notation above, line ends ignored).
Keys splitScript(const std::string& text);

// A case as text and back: "seed N", then per step "run SEED KEYS" or
// "damage KIND FILE POSITION VALUE".
std::string caseText(const Case& c);
bool parseCase(const std::string& text, Case& out);

// Does a damage step to the file in `directory`; missing files are left alone.
void applyDamage(const Step& step, const std::string& directory);

const char* damageName(Damage d);

}  // namespace korvalis::monkey
