#include "monkey/MonkeyCase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "console/SelectionMenu.h"

namespace korvalis::monkey {

namespace {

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


const std::array<const char*, 16> missionCodes = {"1",      "ZB4172", "MR7310", "TG5586", "HL2247", "VA8803",
                                                  "RJ1469", "NW6632", "EY9051", "BQ3718", "FX2294", "LC5907",
                                                  "GS8126", "YM0653", "JV4481", "CZ7735"};

const std::array<const char*, 4> saveFiles = {"KV1.dat", "KV2.dat", "KV1m.dat", "KV2m.dat"};

class ScriptWriter {
public:
    explicit ScriptWriter(Dice& dice) : dice_(dice) {}

    Keys take() { return std::move(keys_); }
    std::size_t size() const { return keys_.size(); }

    void key(const char* k) { keys_.emplace_back(k); }
    void keys(const char* k, int times) {
        for (int i = 0; i < times; ++i) key(k);
    }
    // Typed text: each character one key; '<' in its escaped form.
    void type(const std::string& text) {
        for (std::size_t i = 0; i < text.size();) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (i + length > text.size()) length = text.size() - i;
            std::string one = text.substr(i, length);
            keys_.push_back(one == "<" ? "<lt>" : one);
            i += length;
        }
    }

    // Moves a menu's highlight from `from` to `to` as a player would, the
    // shortest way, and chooses it.
    void choose(int from, int to, int count) {
        if (to < 1 || to > count) to = count;
        if (from < 1 || from > count) from = 1;
        // Breadth first over the four arrows.
        int previous[32];
        const char* via[32];
        for (int& p : previous) p = -1;
        previous[from] = from;
        int queue[32], head = 0, tail = 0;
        queue[tail++] = from;
        while (head < tail) {
            const int s = queue[head++];
            const std::array<std::pair<int, const char*>, 4> next = {
                {{moveDown(s, count), "<Down>"}, {moveUp(s, count), "<Up>"}, {moveRight(s, count), "<Right>"},
                 {moveLeft(s, count), "<Left>"}}};
            for (const auto& [t, name] : next) {
                if (t < 1 || t > count || previous[t] >= 0) continue;
                previous[t] = s;
                via[t] = name;
                queue[tail++] = t;
            }
        }
        std::vector<const char*> path;
        for (int s = to; s != from && previous[s] >= 0; s = previous[s]) path.push_back(via[s]);
        for (auto it = path.rbegin(); it != path.rend(); ++it) key(*it);
        key("<Enter>");
    }

    // Something a player should not type at a number prompt; each followed
    // by Enter, so the prompt asks again.
    void junkAnswer() {
        static const std::array<const char*, 16> junk = {
            "",       "-1",        "-2147483648", "2147483648", "99999999999999999999999999", "abc",
            "12abc",  " 7",        "+3",          "1e3",        "0x10",                       "--5",
            "\xC3\xA4", "%s%n%d", "9223372036854775808", "-9223372036854775809"};
        const int kind = dice_.below(10);
        if (kind == 0) {
            type(std::string(static_cast<std::size_t>(dice_.between(80, 400)), static_cast<char>('0' + dice_.below(10))));
        } else if (kind == 1) {
            type("123");
            keys("<Bksp>", dice_.between(1, 6));
        } else {
            type(dice_.pick(junk));
        }
        key("<Enter>");
    }
    void number(long long value) {
        while (dice_.chance(25)) junkAnswer();
        type(std::to_string(value));
        key("<Enter>");
    }
    // A name: mostly a fitting one, sometimes empty, too long, a format or
    // umlauts.
    void name(int fitting) {
        static const std::array<const char*, 12> names = {
            "Anna", "Erde", "%s%s%s%n", "\xC3\x84rger \xC3\x9F", "<x>", "Zz", "Mars 3", "%d%%%lu",
            "Abcdefghijklmnopqrs", "a b c", "\xE2\x82\xAC\xE2\x82\xAC", "100"};
        const int kind = dice_.below(10);
        if (kind == 0) {
            // nothing
        } else if (kind == 1) {
            type(std::string(static_cast<std::size_t>(dice_.between(fitting + 1, 300)), 'W'));
        } else if (kind == 2) {
            type("Abc");
            keys("<Bksp>", dice_.between(1, 8));
        } else {
            type(dice_.pick(names));
        }
        key("<Enter>");
    }
    void anyKey() {
        // F5 is left to colours(): its ten prompts would swallow the keys
        // meant for the orders that follow.
        static const std::array<const char*, 21> any = {
            "x",    "<Enter>", "<Esc>", "<Up>", "<Down>", "<Left>", "<Right>", "<PgUp>", "<PgDn>", "<F1>", "<F2>",
            "<F3>", "<Bksp>",  "1",     "2",    "0",      " ",      "9",       "<lt>",   "q",      "\xC3\xB6"};
        key(dice_.pick(any));
    }
    // Keys for notices that wait for one: mostly harmless ones.
    void presses(int lowest, int highest) {
        const int n = dice_.between(lowest, highest);
        for (int i = 0; i < n; ++i) {
            if (dice_.chance(8))
                anyKey();
            else
                key(dice_.chance(70) ? "x" : "<Enter>");
        }
    }

private:
    Dice& dice_;
    Keys keys_;
};

// Name cheats, with the size of the orders menu they leave the first human.
struct Cheat {
    const char* name;
    int ordersCount;
};
const std::array<Cheat, 12> cheatNames = {{{"Anna", 8},
                                       {"Vernichter", 10},
                                       {"Vernichter", 10},
                                       {"BFalk", 12},
                                       {"M\xC3\xB6p", 12},
                                       {"Lord Grimma", 8},
                                       {"Unheilbar", 8},
                                       {"Wolkenschnitzerin", 8},
                                       {"R\xC3\xBC" "benkopfer", 8},
                                       {"Runde Backe", 8},
                                       {"Pilk", 8},
                                       {"Raster", 8}}};
const std::array<const char*, 5> planetCheats = {"Borst 17", "Quendolin", "\xC3\x96" "dlandhain", "Kobaltin",
                                                 "Borst 17"};

// What the script believes of the game it is typing into.
struct Plan {
    int ordersCount = 8;  // items of the first human's orders menu, as far as known
    int humans = 1;
    int computers = 5;
    int gameType = 0;
    int boughtBuildings = 0;
};

class RunMaker {
public:
    RunMaker(Dice& dice, bool loadFirst) : dice_(dice), w_(dice), loadFirst_(loadFirst) {}

    Keys make() {
        w_.key(dice_.chance(90) ? "x" : "<Enter>");  // the title banner
        const int budget = dice_.between(150, 1400);
        int games = 0;
        while (static_cast<int>(w_.size()) < budget && games < 4 && !over_) {
            ++games;
            mainMenuChoice(games == 1);
        }
        if (dice_.chance(50)) w_.keys("<Esc>", dice_.between(1, 4));
        return w_.take();
    }

private:
    void mainMenuChoice(bool first) {
        int choice;
        if (first && loadFirst_)
            choice = 2;
        else {
            const int r = dice_.below(100);
            choice = r < 60 ? 1 : r < 75 ? 3 : r < 90 ? 2 : 4;
        }
        w_.choose(menuItem_, choice, 5);
        menuItem_ = choice;
        switch (choice) {
            case 1: newGame(); break;
            case 2: loadFromMenu(); break;
            case 3: mission(); break;
            default: savePaths(); break;
        }
    }

    void loadFromMenu() {
        plan_ = Plan{};
        plan_.computers = 10;
        const int slot = dice_.below(2);
        w_.number(slot);
        // A refused load shows a notice; an accepted one goes on in the game.
        w_.presses(1, 2);
        playOn(dice_.between(3, 14));
    }

    void savePaths() {
        static const std::array<const char*, 5> prefixes = {"0", "KVx", "nicht/da/KV", "KVy", "0"};
        for (int i = 0; i < 2; ++i) {
            if (dice_.chance(15))
                w_.type(std::string(static_cast<std::size_t>(dice_.between(75, 120)), 'p'));
            else
                w_.type(dice_.pick(prefixes));
            w_.key("<Enter>");
            if (dice_.chance(30)) w_.presses(1, 1);
        }
    }

    void mission() {
        plan_ = Plan{};
        plan_.computers = 10;
        plan_.gameType = 3;
        if (dice_.chance(20)) w_.name(19);
        w_.type(dice_.chance(80) ? "Ida" : "Wilhelmina");
        w_.key("<Enter>");
        if (dice_.chance(20)) {
            w_.type(dice_.chance(50) ? "XYZ" : "zb41720");
            w_.key("<Enter>");
            w_.presses(1, 1);
        }
        w_.type(dice_.chance(40) ? "1" : dice_.pick(missionCodes));
        w_.key("<Enter>");
        w_.presses(3, 8);  // the story pages
        playOn(dice_.between(3, 14));
    }

    void newGame() {
        plan_ = Plan{};
        int item = 1;
        auto setting = [&](int entry, long long value) {
            w_.choose(item, entry, 12);
            item = entry;
            w_.number(value);
        };
        const int shape = dice_.below(100);
        if (shape < 45) {
            plan_.humans = dice_.chance(80) ? 1 : 2;
            plan_.computers = dice_.between(1, 6);
        } else if (shape < 65) {
            // Often the full table: every list and window meets its end there.
            plan_.humans = 1;
            plan_.computers = dice_.chance(40) ? 99 : dice_.between(18, 98);
        } else if (shape < 75) {
            plan_.humans = 0;
            plan_.computers = dice_.between(1, 12);
        } else if (shape < 90) {
            plan_.humans = dice_.between(1, 3);
            plan_.computers = dice_.between(0, 3);
        } else {
            plan_.humans = 1;
            plan_.computers = 5;
        }
        // The computers first, so the human bound is wide enough.
        setting(2, plan_.computers);
        setting(1, plan_.humans);
        if (dice_.chance(70)) setting(4, dice_.chance(80) ? 99999 : dice_.between(50, 99999));
        if (dice_.chance(65)) setting(10, dice_.chance(80) ? 2200 : dice_.between(0, 4000));
        if (dice_.chance(40)) {
            plan_.gameType = dice_.chance(60) ? 2 : dice_.below(2);
            setting(6, plan_.gameType);
        }
        if (dice_.chance(30)) setting(5, dice_.between(0, 100));
        if (dice_.chance(25)) setting(3, dice_.chance(50) ? 1 : dice_.between(1, 100));
        if (dice_.chance(25)) setting(7, dice_.between(1, 100));
        if (dice_.chance(20)) setting(8, dice_.chance(80) ? dice_.between(1, 3) : dice_.between(4, 30));
        if (dice_.chance(15)) setting(9, dice_.below(3));
        if (dice_.chance(5)) {
            // Stray keys in the settings, then back on the start entry.
            for (int i = dice_.between(1, 6); i > 0; --i) w_.anyKey();
            item = 1;
        }
        if (dice_.chance(4)) {
            w_.choose(item, 12, 12);  // "zurück"
            return;
        }
        w_.choose(item, 11, 12);  // start
        // Names of the humans, sometimes refused first.
        for (int h = 0; h < plan_.humans; ++h) {
            while (dice_.chance(15)) {
                w_.name(19);
                w_.name(19);
                w_.presses(1, 1);
            }
            // Often a cheat name: a fleet, buildings or titan from the
            // start bring the attack, its outcomes and the larger orders
            // menus within reach of a short script.
            const Cheat& cheat = dice_.chance(45) ? dice_.pick(cheatNames) : cheatNames[0];
            const char* planet = dice_.chance(35) ? dice_.pick(planetCheats) : dice_.chance(80) ? "Erde" : "Zweite Erde";
            w_.type(h == 0 ? cheat.name : "Bert");
            w_.key("<Enter>");
            w_.type(planet);
            w_.key("<Enter>");
            if (h == 0) plan_.ordersCount = cheat.ordersCount;
        }
        w_.presses(0, 2);  // the cheats' notices
        if (plan_.humans == 0) {
            // The computers play on alone and take keys only for their
            // notices: a few, and the run ends, or it plays for centuries.
            w_.presses(2, 40);
            over_ = true;
            return;
        }
        playOn(dice_.between(4, 22));
    }

    // Orders for a number of turns; the script cannot see the screen, so it
    // guesses the size of the orders menu from what it bought.
    void playOn(int turns) {
        for (int t = 0; t < turns; ++t) {
            w_.presses(1, 3);  // the year report and notices
            const int orders = dice_.between(1, 8);
            for (int o = 0; o < orders; ++o) order();
            if (dice_.chance(8)) {
                // Ende: mostly "Nein", sometimes "Ja".
                const int count = guessCount();
                w_.choose(1, count, count);
                if (dice_.chance(30)) {
                    w_.key("<Enter>");
                    return;
                }
                w_.key("<Down>");
                w_.key("<Enter>");
            }
            endYear();
        }
    }

    int guessCount() {
        int c = plan_.ordersCount;
        if (plan_.boughtBuildings > 6) c += dice_.below(2);
        if (plan_.boughtBuildings > 12) c += dice_.below(3);
        if (plan_.boughtBuildings > 20) c += dice_.below(3);
        return c > 12 ? 12 : c;
    }

    void endYear() {
        const int count = guessCount();
        w_.choose(1, count - 5, count);
        // The computers' turns: notices of colonies, alliances, attacks.
        w_.presses(2, 8 + plan_.computers / 4);
    }

    void order() {
        const int count = guessCount();
        const int r = dice_.below(100);
        if (r < 22) {
            buildings();
        } else if (r < 30) {
            w_.choose(1, 2, count);  // units to buy, if offered
            menuBurst(11);
        } else if (r < 35) {
            w_.choose(1, 3, count);  // development, research or spying
            menuBurst(11);
        } else if (r < 40) {
            w_.choose(1, 4, count);
            menuBurst(11);
        } else if (r < 50) {
            attack(count);
        } else if (r < 55) {
            w_.choose(1, count - 4, count);  // unit list
            w_.key(dice_.chance(80) ? "<Enter>" : "<Esc>");
        } else if (r < 63) {
            ranking(count);
        } else if (r < 69) {
            w_.choose(1, count - 2, count);  // save
            w_.presses(1, 1);
        } else if (r < 75) {
            w_.choose(1, count - 1, count);  // load
            w_.presses(1, 1);
        } else if (r < 81) {
            alliance();
        } else if (r < 85) {
            cheats();
        } else if (r < 89) {
            colours();
        } else if (r < 92) {
            spy();
        } else {
            for (int i = dice_.between(1, 5); i > 0; --i) w_.anyKey();
            if (dice_.chance(50)) {
                w_.key("<Esc>");
                w_.key("<Down>");
                w_.key("<Enter>");
            }
        }
    }

    void buildings() {
        w_.key("<Enter>");
        int item = 1;
        const int buys = dice_.between(1, 8);
        for (int b = 0; b < buys; ++b) {
            // The buildings that open orders come first: spaceport, tech
            // centre, training camp, battle station, spy centre.
            static const std::array<int, 9> wanted = {6, 6, 7, 8, 9, 11, 1, 2, 5};
            const int target = dice_.chance(70) ? dice_.pick(wanted) : dice_.between(1, 14);
            w_.choose(item, target, 14);
            item = target;
            const int more = dice_.between(0, 4);
            for (int i = 0; i < more; ++i) w_.key("<Enter>");
            ++plan_.boughtBuildings;
        }
        w_.key(dice_.chance(90) ? "<Esc>" : "x");
    }

    // A menu of up to `count` items: a few choices, then back.
    void menuBurst(int count) {
        int item = 1;
        for (int i = dice_.between(1, 5); i > 0; --i) {
            const int target = dice_.between(1, count);
            w_.choose(item, target, count);
            item = target;
            if (dice_.chance(30)) w_.presses(1, 1);
        }
        w_.key("<Esc>");
    }

    void attack(int count) {
        w_.choose(1, count - 6, count);
        // The target list: the first row is the attacker itself, which the
        // list refuses; then a few moves, or down to its end and past it.
        if (dice_.chance(90)) w_.key("<Down>");
        listMoves();
        w_.key(dice_.chance(90) ? "<Enter>" : "<Esc>");
        w_.key("<Enter>");  // "bestätigen"
        w_.presses(0, 2);   // the fight and its notices
        // Plunder, colonize, exterminate or spare.
        const int answer = dice_.between(1, 4);
        w_.choose(1, answer, 4);
        if (answer == 2) {
            w_.name(49);
            w_.number(dice_.chance(30) ? dice_.between(-5, 5) : dice_.between(1, 5000));
        }
        w_.presses(1, 3);
    }

    void ranking(int count) {
        w_.choose(1, count - 3, count);
        static const std::array<const char*, 6> scroll = {"<Down>", "<Down>", "<PgDn>", "<Up>", "<PgUp>", "x"};
        const int r = dice_.below(100);
        if (r < 30) {
            // To the bottom and past it, by pages or by rows, then back up.
            const int participants = plan_.computers + plan_.humans;
            if (dice_.chance(50)) w_.keys("<PgDn>", participants / 19 + dice_.between(0, 2));
            w_.keys("<Down>", participants + dice_.between(-3, 4));
            if (dice_.chance(50)) w_.keys(dice_.chance(50) ? "<PgUp>" : "<Up>", dice_.between(1, participants + 2));
        } else {
            const int n = r < 60 ? dice_.between(20, 120) : dice_.between(0, 10);
            for (int i = 0; i < n; ++i) w_.key(dice_.pick(scroll));
        }
        w_.key(dice_.chance(70) ? "<Enter>" : "<Esc>");
    }

    void spy() {
        const int count = guessCount();
        w_.choose(1, dice_.between(2, 5), count);
        listMoves();
        w_.key("<Enter>");
        w_.presses(1, 3);
    }

    // Moves in a list of the participants: a few, or to the end and past it.
    void listMoves() {
        const int n = plan_.computers + plan_.humans;
        const int r = dice_.below(100);
        int moves = r < 60 ? dice_.between(0, 4) : r < 80 ? dice_.between(0, n + 2) : n + dice_.between(0, 5);
        for (int i = 0; i < moves; ++i) w_.key(r >= 80 || dice_.chance(85) ? "<Down>" : "<Up>");
        if (r >= 80 && dice_.chance(30))
            for (int i = dice_.between(1, n + 3); i > 0; --i) w_.key("<Up>");
    }

    void alliance() {
        if (dice_.chance(50)) {
            w_.key("1");
            for (int i = dice_.between(0, 4); i > 0; --i) w_.key(dice_.chance(80) ? "<Down>" : "<Up>");
            w_.key(dice_.chance(85) ? "<Enter>" : "<Esc>");
            w_.presses(0, 1);
        } else {
            w_.key("2");
            w_.name(29);
            w_.presses(0, 1);
        }
    }

    void cheats() {
        w_.key("<F1>");
        w_.key("<F2>");
        w_.key("<F3>");
        for (int i = dice_.between(0, 4); i > 0; --i) w_.anyKey();
        w_.key(dice_.chance(50) ? "<Esc>" : "<Enter>");
    }

    void colours() {
        w_.key("<F5>");
        w_.number(dice_.between(0, 7));
        for (int slot = 1; slot <= 9; ++slot) w_.number(dice_.between(0, 15));
        w_.presses(0, 1);
    }

    Dice& dice_;
    ScriptWriter w_;
    bool loadFirst_;
    Plan plan_;
    int menuItem_ = 1;
    bool over_ = false;
};

Step damageStep(Dice& dice) {
    Step s;
    s.kind = Step::Hurt;
    static const std::array<Damage, 12> kinds = {Damage::Truncate,      Damage::FlipBytes,  Damage::FlipBytes,
                                                 Damage::SwapHalves,    Damage::Foreign,    Damage::OtherBlock,
                                                 Damage::ExtremeNumber, Damage::ExtremeNumber, Damage::ExtremeNumber,
                                                 Damage::Extend,        Damage::Remove,     Damage::Directory};
    s.damage = dice.pick(kinds);
    s.file = dice.pick(saveFiles);
    s.position = static_cast<uint32_t>(dice.next());
    s.value = static_cast<uint32_t>(dice.next());
    return s;
}

// Regular files only: a save file may have been turned into a directory.
bool readFile(const std::string& path, std::string& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

const char* damageName(Damage d) {
    switch (d) {
        case Damage::Truncate: return "truncate";
        case Damage::FlipBytes: return "flip";
        case Damage::SwapHalves: return "swap-halves";
        case Damage::Foreign: return "foreign";
        case Damage::OtherBlock: return "other-block";
        case Damage::ExtremeNumber: return "extreme-number";
        case Damage::Extend: return "extend";
        case Damage::Remove: return "remove";
        case Damage::Directory: return "directory";
    }
    return "?";
}

Case makeCase(uint32_t seed) {
    Dice dice(seed);
    Case c;
    c.seed = seed;
    const int runs = dice.chance(35) ? 1 : dice.between(2, 3);
    for (int r = 0; r < runs; ++r) {
        bool damaged = false;
        if (r > 0) {
            for (int d = dice.below(4); d > 0; --d) {
                c.steps.push_back(damageStep(dice));
                damaged = true;
            }
        }
        Step run;
        run.gameSeed = static_cast<uint32_t>(dice.next());
        RunMaker maker(dice, r > 0 && (damaged ? dice.chance(70) : dice.chance(40)));
        run.keys = maker.make();
        c.steps.push_back(std::move(run));
    }
    return c;
}

std::string scriptText(const Keys& keys) {
    std::string s;
    for (const auto& k : keys) s += k;
    return s;
}

Keys splitScript(const std::string& text) {
    Keys keys;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '<') {
            const std::size_t end = text.find('>', i);
            if (end == std::string::npos) break;
            keys.push_back(text.substr(i, end - i + 1));
            i = end + 1;
            continue;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        std::size_t length = u < 0x80 ? 1 : u < 0xE0 ? 2 : u < 0xF0 ? 3 : 4;
        if (i + length > text.size()) length = text.size() - i;
        keys.push_back(text.substr(i, length));
        i += length;
    }
    return keys;
}

std::string caseText(const Case& c) {
    std::ostringstream out;
    out << "seed " << c.seed << "\n";
    for (const auto& s : c.steps) {
        if (s.kind == Step::Run)
            out << "run " << s.gameSeed << " " << scriptText(s.keys) << "\n";
        else
            out << "damage " << damageName(s.damage) << " " << s.file << " " << s.position << " " << s.value << "\n";
    }
    return out.str();
}

bool parseCase(const std::string& text, Case& out) {
    std::istringstream in(text);
    std::string line;
    Case c;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "seed") {
            words >> c.seed;
        } else if (kind == "run") {
            Step s;
            words >> s.gameSeed;
            words.get();
            std::string rest;
            std::getline(words, rest);
            s.keys = splitScript(rest);
            c.steps.push_back(std::move(s));
        } else if (kind == "damage") {
            Step s;
            s.kind = Step::Hurt;
            std::string name;
            words >> name >> s.file >> s.position >> s.value;
            bool known = false;
            for (int d = 0; d <= static_cast<int>(Damage::Directory); ++d)
                if (name == damageName(static_cast<Damage>(d))) {
                    s.damage = static_cast<Damage>(d);
                    known = true;
                }
            if (!known || s.file.empty() || s.file.find('/') != std::string::npos) return false;
            c.steps.push_back(std::move(s));
        } else {
            return false;
        }
    }
    out = std::move(c);
    return true;
}

void applyDamage(const Step& step, const std::string& directory) {
    const std::string path = directory + "/" + step.file;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;
    if (step.damage == Damage::Remove) {
        ::unlink(path.c_str());
        return;
    }
    if (step.damage == Damage::Directory) {
        if (S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ::mkdir(path.c_str(), 0755);
        return;
    }
    if (!S_ISREG(st.st_mode)) return;
    std::string bytes;
    if (!readFile(path, bytes)) return;
    const std::size_t size = bytes.size();
    switch (step.damage) {
        case Damage::Truncate:
            bytes.resize(size == 0 ? 0 : step.position % size);
            break;
        case Damage::FlipBytes:
            if (size == 0) break;
            for (uint32_t i = 0, n = 1 + step.value % 8; i < n; ++i) {
                const std::size_t at = (step.position + i * 2654435761u) % size;
                bytes[at] = static_cast<char>(bytes[at] ^ static_cast<char>(1 + (step.value >> (i % 24)) % 255));
            }
            break;
        case Damage::SwapHalves:
            bytes = bytes.substr(size / 2) + bytes.substr(0, size / 2);
            break;
        case Damage::Foreign: {
            // Bytes of the right size that were never a record.
            uint32_t x = step.value | 1;
            for (auto& b : bytes) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                b = static_cast<char>(step.position % 3 == 0 ? 0xFF : step.position % 3 == 1 ? 0 : x & 0xFF);
            }
            break;
        }
        case Damage::OtherBlock: {
            // The other file of the pair in this one's place.
            std::string other = step.file;
            const std::size_t digit = other.find_first_of("12");
            if (digit == std::string::npos) break;
            other[digit] = other[digit] == '1' ? '2' : '1';
            std::string otherBytes;
            if (readFile(directory + "/" + other, otherBytes)) bytes = otherBytes;
            break;
        }
        case Damage::ExtremeNumber: {
            // One aligned number set to a value at or past some bound.
            if (size < 4) break;
            static const std::array<int32_t, 10> extremes = {INT32_MIN, -1, -2, 0, 1, 100, 101, 2199, INT32_MAX, 10};
            const int32_t v = extremes[step.value % extremes.size()];
            const std::size_t at = (step.position % (size / 4)) * 4;
            std::memcpy(&bytes[at], &v, 4);
            break;
        }
        case Damage::Extend:
            bytes.append(1 + step.value % 64, static_cast<char>(step.position & 0xFF));
            break;
        default: break;
    }
    writeFile(path, bytes);
}

}  // namespace korvalis::monkey
