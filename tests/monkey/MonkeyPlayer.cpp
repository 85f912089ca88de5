/*
 * Chooses the keys a scripted player types on each screen of the game, reading only what the
 * screen shows and drawing every choice from one shared Dice. Player::answer forwards to
 * Impl::answer, which is called once per screen. It either ends the run when the screen budget is
 * spent or fills a key list through respond, which hands the screen to prompt answers, menu
 * handlers, list readers or the notice fallback. Impl keeps the run's plan across screens: the
 * style and start picked in the constructor, the settings queue a new game works through, the turn
 * agenda built from the orders menu, and the current purchase visit in shop_. Since the draws
 * happen in screen order, the same dice state and the same screens give the same keys.
 */
#include "monkey/MonkeyPlayer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/SelectionMenu.h"

namespace korvalis::monkey {

namespace {

// What a run sets out to do.
enum class Style {
    Wander,    // a bit of everything, in games of every shape
    Conquest,  // a small free game with a cheated start: attack, plunder, colonize, win
    Alliance,  // an alliance game: found, join, leave, win as an alliance
    Campaign,  // the missions from the first one, played to be won
};

// Typed at the "Code: " prompt when no code has been read from a notice. "1" is also typed on its
// own in missionCode, for a campaign's first code and in 40% of the other cases.
const std::array<const char*, 16> missionCodes = {"1",      "ZB4172", "MR7310", "TG5586", "HL2247", "VA8803",
                                                  "RJ1469", "NW6632", "EY9051", "BQ3718", "FX2294", "LC5907",
                                                  "GS8126", "YM0653", "JV4481", "CZ7735"};

// Names that cheat (a fleet, buildings, titan from the start) and the
// planets that do.
const std::array<const char*, 12> cheatNames = {"Anna",        "Vernichter",  "Vernichter", "BFalk",
                                                "Möp",         "Lord Grimma", "Unheilbar",  "Wolkenschnitzerin",
                                                "Rübenkopfer", "Runde Backe", "Pilk",       "Raster"};
// "Borst 17" is listed twice, so a pick draws it with twice the weight of each other planet;
// "Vernichter" is doubled in cheatNames the same way.
const std::array<const char*, 5> planetCheats = {"Borst 17", "Quendolin", "Ödlandhain", "Kobaltin", "Borst 17"};

// Keys a player might hit anywhere. F5 is left out: its ten prompts are
// met often enough where the player opens them on purpose.
const std::array<const char*, 21> anyKeys = {"x",      "<Enter>", "<Esc>", "<Up>", "<Down>", "<Left>", "<Right>",
                                             "<PgUp>", "<PgDn>",  "<F1>",  "<F2>", "<F3>",   "<Bksp>", "1",
                                             "2",      "0",       " ",     "9",    "<lt>",   "q",      "ö"};

// The settings menu's entries.
enum SettingItem {
    // Each value is the entry's item number in the settings menu, passed straight to moveTo as the
    // item to highlight and choose. It is also the index into settingAnswer's ranges table, where
    // index 0 serves a prompt that matched no entry.
    Humans = 1,
    Computers = 2,
    Difficulty = 3,
    StartResources = 4,
    Events = 5,
    GameType = 6,
    Aggressiveness = 7,
    SimulateYears = 8,
    FrameStyle = 9,
    AttackLock = 10,
    // Chosen by settingsMenu once its queue is empty, to start the game; BackItem leaves the
    // settings without starting.
    StartItem = 11,
    BackItem = 12
};

// What to buy in a purchase menu: an item and the level (or count) to stop at.
struct Want {
    // The menu text to look for with MenuView::find, so it must match the item as the purchase
    // menu shows it.
    std::string item;
    // The level (buildings, research) or count (units) at which the item is given up;
    // startShopping uses 2^40 for "no limit".
    long long upTo;
};

// A visit of one of the purchase menus.
struct Shopping {
    // The purchase menu this visit belongs to. shopMenu restarts the visit whenever the shown
    // menu's title differs, and ordersMenu clears it on every orders menu.
    std::string title;
    // Each Enter typed on a purchase counts against this; at zero or below the menu is left.
    int purchasesLeft = 0;
    // Tried in order on every screen, so the first item still buyable and below its mark wins.
    std::vector<Want> wants;
    // Names dropped for the rest of the visit: at their mark, unaffordable, or refused with an
    // ERROR notice.
    std::set<std::string> givenUp;
    // The item whose purchase keys were typed last; notice() gives it up if the next screen is an
    // ERROR.
    std::string lastTried;
    int wastefulPercent = 0;       // chance of choosing what the stock cannot pay
    long long keepPopulation = 0;  // inhabitants the purchases leave
};

// Substring test on a std::string, used by the prompt matcher.
bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The numbers of "cost / stock" in a pane line.
bool costAndStock(const std::string& row, long long& cost, long long& stock) {
    // Takes the digits that end right before " / " as the cost and the number right after it as
    // the stock. For "Steinkosten: 120 / 3400", begin walks back over "120", so cost is 120 and
    // stock 3400.
    const std::size_t slash = row.find(" / ");
    if (slash == std::string::npos) return false;
    std::size_t begin = slash;
    while (begin > 0 && row[begin - 1] >= '0' && row[begin - 1] <= '9') --begin;
    // No digit touches the slash, so the row carries no cost to read.
    if (begin == slash) return false;
    cost = std::atoll(row.c_str() + begin);
    // atoll stops at the first non-digit, so text after the stock number is ignored.
    stock = std::atoll(row.c_str() + slash + 3);
    return true;
}

}  // namespace

// The orders a turn is made of.
enum Order {
    // The order values index the weight vectors in ordersMenu, which list one weight per order in
    // this sequence; Escape, the last one, is handled by order()'s default branch.
    Buildings,
    Units,
    Develop,
    Research,
    Spy,
    Attack,
    UnitList,
    Ranking,
    Save,
    Load,
    Quit,
    JoinOrLeave,
    Found,
    Cheats,
    Colours,
    Stray,
    Escape,
    OrderCount
};

// Keeps all of a run's state between screens. answer() is the only public entry point; everything
// else is reached through respond() and the handlers it dispatches to.
class Player::Impl {
public:
    // The dice are held by reference, so the constructor's draws and every later one advance the
    // caller's sequence. The order of the draws below decides which keys a given seed produces.
    Impl(Dice& dice, bool firstRun, bool loadFirst) : dice_(dice) {
        // One draw of 0..99 picks the run's shape from the cumulative "upTo" bounds below. For
        // example, r = 40 falls past 34 and under 56 in firstShapes, giving a Conquest run that
        // starts with "Neues spiel".
        const int r = dice_.below(100);
        struct Shape {
            int upTo;  // of 100
            Style style;
            const char* start;
        };
        // A case's first run sets out for something; the runs after it,
        // which meet the damaged saves, are shorter and mostly wander.
        static constexpr std::array<Shape, 7> firstShapes = {{{34, Style::Wander, "Neues spiel"},
                                                              {56, Style::Conquest, "Neues spiel"},
                                                              {74, Style::Alliance, "Neues spiel"},
                                                              {86, Style::Campaign, "Missionen"},
                                                              {91, Style::Wander, "Missionen"},
                                                              {95, Style::Wander, "Speichern / Laden"},
                                                              {100, Style::Wander, "spiel laden"}}};
        // Runs after the first have no Campaign shape, and a larger share of them wander.
        static constexpr std::array<Shape, 6> laterShapes = {{{55, Style::Wander, "Neues spiel"},
                                                              {72, Style::Conquest, "Neues spiel"},
                                                              {85, Style::Alliance, "Neues spiel"},
                                                              {93, Style::Wander, "Missionen"},
                                                              {96, Style::Wander, "Speichern / Laden"},
                                                              {100, Style::Wander, "spiel laden"}}};
        // The first shape whose bound exceeds r wins; the last bound is 100, and below(100) never
        // reaches it, so some shape is always chosen.
        auto pickShape = [&](const auto& shapes) {
            for (const Shape& shape : shapes)
                if (r < shape.upTo) {
                    style_ = shape.style;
                    start_ = shape.start;
                    return;
                }
        };
        if (firstRun)
            pickShape(firstShapes);
        else
            pickShape(laterShapes);
        // A run that must begin by loading overrides the drawn shape, yet the shape draw still
        // happened, so the dice sequence stays the same either way.
        if (loadFirst) {
            style_ = dice_.chance(50) ? Style::Wander : Style::Conquest;
            start_ = "spiel laden";
        }
        // How many screens the run answers; each costs the sanitized game a
        // screen's output and the player's reading.
        switch (style_) {
            // The budget counts answered screens, not keys; a single screen may take hundreds of
            // keys (long junk answers, ranking scrolls).
            case Style::Wander: budget_ = firstRun ? dice_.between(60, 450) : dice_.between(30, 250); break;
            case Style::Conquest: budget_ = firstRun ? dice_.between(150, 600) : dice_.between(100, 350); break;
            case Style::Alliance: budget_ = firstRun ? dice_.between(200, 700) : dice_.between(100, 400); break;
            // A campaign has the same budget on any run, since its missions take far more screens
            // than the other styles.
            case Style::Campaign: budget_ = dice_.between(1200, 2500); break;
        }
        // With endByGame_ set, an exhausted budget first steers the player out through the menus
        // instead of stopping mid-screen.
        endByGame_ = dice_.chance(40);
        // In 30% of runs no stray keys at all; otherwise 1–4% of screens get one random key in
        // place of a fitting answer.
        strayPercent_ = dice_.chance(30) ? 0 : dice_.between(1, 4);
        // The share of number prompts that get a bad answer; it is drawn once per run.
        junkPercent_ = dice_.between(5, 25);
    }

    // Returns false once the run is over; otherwise the keys for this screen, never empty. With
    // budget 100 and endByGame_ set, screens 0–99 are played normally, screens 100–249 are played
    // while leaving, and the call for screen 250 returns false. Without endByGame_, the call for
    // screen 100 already returns false.
    bool answer(const Screen& s, Keys& keys) {
        keys_.clear();
        // Reached only after budget_ screens have been answered; the 150 extra screens give the
        // game room to reach its exit.
        if (answered_ >= budget_) {
            if (!endByGame_ || answered_ >= budget_ + 150) return false;
            leaving_ = true;
        }
        // A player who is leaving never types stray keys, so the way out is not spoiled.
        if (!leaving_ && dice_.chance(strayPercent_))
            anyKey();
        else
            respond(s);
        // Every screen needs at least one key to move the game on, so an answer that typed nothing
        // still presses x.
        if (keys_.empty()) key("x");
        ++answered_;
        // Moved out and cleared, so the next screen starts from an empty buffer whatever the move
        // left behind.
        keys = std::move(keys_);
        keys_.clear();
        return true;
    }

private:
    // ---- keys -------------------------------------------------------------

    void key(const char* k) { keys_.emplace_back(k); }
    // Appends the same key `times` times; nothing is appended for zero or a negative count.
    void keys(const char* k, int times) {
        for (int i = 0; i < times; ++i) key(k);
    }
    // Typed text: each character one key, '<' in its escaped form.
    void type(const std::string& text) {
        // Cuts the text into UTF-8 characters by their lead byte, so "ö" (two bytes) becomes one
        // key. A sequence cut short at the end of the string is passed as the bytes that remain.
        for (std::size_t i = 0; i < text.size();) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (i + length > text.size()) length = text.size() - i;
            const std::string one = text.substr(i, length);
            // A lone "<" would open a key name in the script notation, so it is typed as "<lt>".
            keys_.push_back(one == "<" ? "<lt>" : one);
            i += length;
        }
    }
    // Typed text ended with Enter: the answer to a line prompt.
    void line(const std::string& text) {
        type(text);
        key("<Enter>");
    }
    // One of the 21 anyKeys, chosen with even odds.
    void anyKey() { key(dice_.pick(anyKeys)); }

    // Something a player should not type at a number prompt: the prompt asks
    // again (or takes what still reads as a number).
    void junkAnswer() {
        // clang-format off
        static const std::array<const char*, 16> junk = {
            "", "-1", "-2147483648", "2147483648", "99999999999999999999999999", "abc", "12abc", " 7", "+3",
            "1e3", "0x10", "--5", "ä", "%s%n%d", "9223372036854775808", "-9223372036854775809"};
        // clang-format on
        const int kind = dice_.below(10);
        // One kind in ten is a run of 80–400 copies of a single digit, far more digits than any
        // number type holds.
        if (kind == 0) {
            type(std::string(static_cast<std::size_t>(dice_.between(80, 400)),
                             static_cast<char>('0' + dice_.below(10))));
        } else if (kind == 1) {
            // "123" followed by 1–6 backspaces: three or fewer leave an empty line or a shorter
            // number, and more press backspace on an empty field.
            type("123");
            keys("<Bksp>", dice_.between(1, 6));
        } else {
            // The other eight kinds in ten pick one junk string; each ends with Enter like the
            // other kinds.
            type(dice_.pick(junk));
        }
        key("<Enter>");
    }
    // A number for a prompt; now and then a bad answer instead, after which
    // the prompt is met again.
    void number(long long value) {
        // junkPercent_ is fixed per run, so some runs hit the prompts' error paths far more often
        // than others.
        if (dice_.chance(junkPercent_)) {
            junkAnswer();
            return;
        }
        // A valid answer is the plain decimal value followed by Enter.
        line(std::to_string(value));
    }
    // A name: mostly a fitting one, sometimes empty, too long, a format or
    // umlauts.
    void name(int fitting) {
        // clang-format off
        static const std::array<const char*, 12> names = {
            "Anna", "Erde", "%s%s%s%n", "Ärger ß", "<x>", "Zz", "Mars 3", "%d%%%lu", "Abcdefghijklmnopqrs", "a b c",
            "€€", "100"};
        // clang-format on
        const int kind = dice_.below(12);
        // Kind 0 sends Enter alone, an empty name.
        if (kind == 0) {
            // nothing
        } else if (kind == 1) {
            // `fitting` is the longest length the prompt is taken to accept, so this name is
            // always at least one character longer, up to 300. With fitting 19, the run is 20 to
            // 300 W's.
            type(std::string(static_cast<std::size_t>(dice_.between(fitting + 1, 300)), 'W'));
        } else if (kind == 2) {
            // Backspaces after "Abc": one or two leave a shorter name, three leave it empty, and
            // up to five more press backspace on an empty field.
            type("Abc");
            keys("<Bksp>", dice_.between(1, 8));
        } else {
            // Nine kinds in twelve pick from the fixed list; every kind ends with Enter.
            type(dice_.pick(names));
        }
        key("<Enter>");
    }

    // Moves the highlight from where it is to `to` the shortest way, as a
    // player would, and chooses it unless `choose` is false.
    void moveTo(const MenuView& m, int to, bool choose = true) {
        // An item number outside 1..count is treated as the last item; a highlight outside that
        // range is taken as the first.
        const int count = m.count();
        int from = m.highlight;
        if (to < 1 || to > count) to = count;
        if (from < 1 || from > count) from = 1;
        // A breadth-first search over the menu's own moves (moveDown, moveUp, moveRight,
        // moveLeft), so the key path follows the game's real highlight movement, wrapping and
        // columns included. previous marks the items already reached; via holds the key that first
        // reached each one.
        std::vector<int> previous(static_cast<std::size_t>(count) + 1, -1);
        std::vector<const char*> via(static_cast<std::size_t>(count) + 1, nullptr);
        std::vector<int> queue{from};
        // The start item marks itself so it is never queued a second time.
        previous[static_cast<std::size_t>(from)] = from;
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const int s = queue[head];
            const std::array<std::pair<int, const char*>, 4> next = {{{moveDown(s, count), "<Down>"},
                                                                      {moveUp(s, count), "<Up>"},
                                                                      {moveRight(s, count), "<Right>"},
                                                                      {moveLeft(s, count), "<Left>"}}};
            for (const auto& [t, k] : next) {
                // A move that leaves the range or reaches an item already found is not followed;
                // the first path found to an item is a shortest one.
                if (t < 1 || t > count || previous[static_cast<std::size_t>(t)] >= 0) continue;
                previous[static_cast<std::size_t>(t)] = s;
                via[static_cast<std::size_t>(t)] = k;
                queue.push_back(t);
            }
        }
        std::vector<const char*> path;
        // Walks back from the target to the start along previous, collecting keys in reverse; the
        // loop ends at once when `to` is the highlight.
        for (int s = to; s != from && previous[static_cast<std::size_t>(s)] >= 0;
             s = previous[static_cast<std::size_t>(s)])
            path.push_back(via[static_cast<std::size_t>(s)]);
        // Typed in reverse order of collection, so the keys run from the current highlight to the
        // target.
        for (auto it = path.rbegin(); it != path.rend(); ++it) key(*it);
        if (choose) key("<Enter>");
    }
    // Returns false, typing nothing, when the menu has no item with the text; callers then fall
    // back to another key.
    bool chooseText(const MenuView& m, const char* text) {
        const int item = m.find(text);
        if (item == 0) return false;
        moveTo(m, item);
        return true;
    }

    // Picks an index with chance proportional to its weight; negative weights count as zero. For
    // {2, 95, 2, 1}, total 100: r = 3 passes index 0 (r becomes 1) and stops at index 1. Returns
    // -1 when every weight is zero.
    int weighted(const std::vector<int>& weights) {
        int total = 0;
        for (int w : weights) total += w > 0 ? w : 0;
        if (total == 0) return -1;
        int r = dice_.below(total);
        for (std::size_t i = 0; i < weights.size(); ++i) {
            const int w = weights[i] > 0 ? weights[i] : 0;
            if (r < w) return static_cast<int>(i);
            r -= w;
        }
        return -1;
    }

    // ---- screens ------------------------------------------------------------

    void respond(const Screen& s) {
        // Prompts are tried first, because a prompt screen may also show a menu or a list behind
        // the cursor.
        if (prompt(s)) return;
        MenuView m;
        if (s.menu(m)) {
            menu(s, m);
            return;
        }
        const std::string title = s.title();
        // A cursor parked on the last cell means the screen awaits a key rather than text; lists
        // with this title are read only then.
        const bool parked = s.cursorX() == Screen::Width && s.cursorY() == Screen::Height;
        if (parked && (title == "Angriff" || title == "Spionieren")) {
            participantList(s, title == "Angriff");
            return;
        }
        if (parked && title == "Spieler Ansehen") {
            ranking();
            return;
        }
        if (title == "Alli beitreten") {
            allianceList(s);
            return;
        }
        // Every cheats page title begins with this text; a page is sometimes turned, then closed
        // with Enter or Esc.
        if (title.compare(0, 14, "Cheats (Seite ") == 0) {
            if (dice_.chance(40)) key(dice_.chance(50) ? "<Right>" : "<Left>");
            if (dice_.chance(15)) anyKey();
            key(dice_.chance(50) ? "<Enter>" : "<Esc>");
            return;
        }
        // Any screen the player does not recognise is treated as one that waits for a key.
        notice(s);
    }

    // A screen that waits for any key: a notice, a report, a result.
    void notice(const Screen& s) {
        // An ERROR right after purchase keys means the game refused that item, so it is not tried
        // again this visit.
        if (s.title() == "ERROR" && !shop_.lastTried.empty()) {
            // Refused: too dear, or at its highest level.
            shop_.givenUp.insert(shop_.lastTried);
            shop_.lastTried.clear();
        }
        long long year = 0;
        // Remembered for the turn planning in ordersMenu: lockYear_ is the first year in which
        // attacks are allowed.
        if (s.numberAfter("Kriege!(ab ", year)) lockYear_ = year;
        // The game says no one can be attacked; the rest of this turn's attacks are skipped.
        if (s.has("nicht mehr angreifen!")) noTarget_ = true;
        const int codeRow = s.rowWith("Code für Mission ");
        if (codeRow) {
            const std::string text = s.row(codeRow);
            const std::size_t colon = text.rfind(": ");
            // The code is the text after the last ": " on that row; missionCode types it at the
            // next code prompt.
            if (colon != std::string::npos) nextCode_ = trimmed(text.substr(colon + 2));
        }
        // Notices get x 70%, Enter 25% and a random key 5% of the time.
        const int r = dice_.below(100);
        if (r < 70)
            key("x");
        else if (r < 95)
            key("<Enter>");
        else
            anyKey();
    }

    // ---- prompts -------------------------------------------------------------

    bool prompt(const Screen& s) {
        // With the cursor parked no text is awaited, so the screen is no prompt.
        if (s.cursorX() == Screen::Width && s.cursorY() == Screen::Height) return false;
        const std::string before = s.beforeCursor();
        auto has = [&](const char* text) { return contains(before, text); };
        // Matches the text left of the cursor; the ten setting prompts share one handler that
        // finds which entry is meant.
        if (has("Spieleranzahl(") || has("Gegneranzahl(") || has("Schwierigkeit(1-100)") || has("Rohstoffe(50-") ||
            has("Ereignisse(0%") || has("Typ(0=normal") || has("Wie agresiv") || has("Nach wie vielen Jahren") ||
            has("Rahmenstiel(") || has("Angriffsperre(")) {
            settingAnswer(before);
        } else if (has("Spieler-Name  (")) {
            humanName(before, true);
        } else if (has("Planet-Name (")) {
            humanName(before, false);
        } else if (has("Wie ist dein Name: ")) {
            // 10% of the time a name the prompt may refuse; otherwise one of two plain names.
            if (dice_.chance(10))
                name(19);
            else
                line(dice_.chance(80) ? "Ida" : "Wilhelmina");
        } else if (has("Code: ")) {
            missionCode();
        } else if (has("Was laden (0=Spiel,1=Mission): ")) {
            // loadSlot_ is set when the main menu chooses to load; loads reached some other way
            // draw 0 or 1.
            number(loadSlot_ >= 0 ? loadSlot_ : dice_.below(2));
        } else if (has("Wie soll der Neue Planet heißen: ")) {
            name(49);
        } else if (has("übersiedeln(1-")) {
            // The upper bound is read from the prompt's own row; when it cannot be read, the bound
            // stays 1.
            long long most = 1;
            s.numberAfter(s.cursorY(), "übersiedeln(1-", most);
            // One time in ten an answer just outside 1..most. Otherwise a random value up to the
            // bound (the draw capped at a million) or half the bound plus one; with most = 40 that
            // is 1..40 or 21.
            if (dice_.chance(10))
                number(dice_.chance(50) ? 0 : most + 1);
            else
                number(dice_.chance(50) ? 1 + dice_.below(static_cast<int>(std::min<long long>(most, 1000000)))
                                        : most / 2 + 1);
        } else if (has("Wie soll die neue Alli heisen: ")) {
            name(29);
        } else if (has("Soll die Alli aufgelöst werden")) {
            number(dice_.chance(70) ? 0 : 1);
        } else if (has("Hintergrund (0-7): ")) {
            number(dice_.chance(60) ? 0 : dice_.below(8));
        } else if (has("Farbe: ")) {
            number(dice_.between(1, 15));
        } else if (has("Pfad für Spiel(ohne .dat): ") || has("Pfad für Mission(ohne .dat): ")) {
            // Path answers: "0" (also typed when leaving), an over-long run of p's, or a short
            // relative prefix.
            static const std::array<const char*, 5> prefixes = {"0", "KVx", "nicht/da/KV", "KVy", "0"};
            if (leaving_ || dice_.chance(15))
                line("0");
            else if (dice_.chance(15))
                line(std::string(static_cast<std::size_t>(dice_.between(75, 120)), 'p'));
            else
                line(dice_.pick(prefixes));
        } else if (before.size() >= 2 && before.compare(before.size() - 2, 2, ": ") == 0) {
            // A prompt the player does not know: a small number, or nonsense.
            number(dice_.below(3));
        } else {
            // Not a prompt; respond goes on to the menu and screen checks.
            return false;
        }
        return true;
    }

    void settingAnswer(const std::string& before) {
        // The entry the prompt belongs to, from its text.
        static const std::array<std::pair<const char*, int>, 10> prompts = {{{"Spieleranzahl(", Humans},
                                                                             {"Gegneranzahl(", Computers},
                                                                             {"Schwierigkeit(", Difficulty},
                                                                             {"Rohstoffe(", StartResources},
                                                                             {"Ereignisse(", Events},
                                                                             {"Typ(0=", GameType},
                                                                             {"Wie agresiv", Aggressiveness},
                                                                             {"Nach wie vielen", SimulateYears},
                                                                             {"Rahmenstiel(", FrameStyle},
                                                                             {"Angriffsperre(", AttackLock}}};
        // The last table entry whose text occurs in the prompt wins; 0 means none matched.
        int entry = 0;
        for (const auto& [text, item] : prompts)
            if (contains(before, text)) entry = item;
        // The answer planned by settingsMenu is given only when the prompt belongs to the entry it
        // chose; settingValue_ stays -1 until the first planned setting.
        if (entry == settingAsked_ && settingValue_ >= 0) {
            number(settingValue_);
            return;
        }
        // Asked for an entry the player did not choose (a stray key moved the
        // highlight): any answer in its range.
        static const std::array<std::pair<int, int>, 11> ranges = {
            {{0, 0}, {0, 3}, {0, 10}, {1, 100}, {50, 99999}, {0, 100}, {0, 2}, {1, 100}, {0, 5}, {0, 2}, {0, 2300}}};
        // Indexed by SettingItem, with index 0 for an unmatched prompt. For Humans the range is
        // 0–3 and for AttackLock 0–2300; both bounds are inclusive in between.
        const auto& [lowest, highest] = ranges[static_cast<std::size_t>(entry)];
        number(dice_.between(lowest, highest));
    }

    void humanName(const std::string& before, bool playerName) {
        const std::size_t open = before.rfind('(');
        // The number after the last '(' tells which human is asked; when it is missing or
        // unreadable, atoi gives 0.
        const int human = open == std::string::npos ? 0 : std::atoi(before.c_str() + open + 1);
        // Refused names come back: too long, or both asked again.
        if (dice_.chance(6)) {
            name(19);
            return;
        }
        // Only human 0 gets the name (or planet) planNewGame chose; the others get a plain name or
        // a random cheat one.
        if (playerName) {
            if (human == 0 && !firstName_.empty())
                line(firstName_);
            else
                line(dice_.chance(70) ? "Bert" : dice_.pick(cheatNames));
        } else {
            if (human == 0 && !firstPlanet_.empty())
                line(firstPlanet_);
            else
                line(dice_.chance(80) ? "Erde" : dice_.pick(planetCheats));
        }
    }

    // codesAsked_ is reset by planMission, so each visit of the missions entry allows six code
    // answers before it types "0".
    void missionCode() {
        ++codesAsked_;
        if (leaving_ || codesAsked_ > 6) {
            line("0");
            return;
        }
        if (dice_.chance(8)) {
            // A wrong code, or one too long for the prompt.
            line(dice_.chance(50) ? "XYZ" : "zb41720");
            return;
        }
        // A code read from a won mission is always used in a campaign and 70% of the time
        // otherwise, then forgotten.
        if (!nextCode_.empty() && (style_ == Style::Campaign || dice_.chance(70))) {
            line(nextCode_);
            nextCode_.clear();
            return;
        }
        // A campaign starts at the first mission when no code is known.
        if (style_ == Style::Campaign && codesAsked_ == 1) {
            line("1");
            return;
        }
        line(dice_.chance(40) ? "1" : dice_.pick(missionCodes));
    }

    // ---- menus ---------------------------------------------------------------

    void menu(const Screen& s, const MenuView& m) {
        // Dispatch by title; a menu not named here gets a random item or Esc.
        const std::string title = s.title();
        if (title == "Menü") {
            mainMenu(m);
        } else if (title == "Voreinstellungen") {
            settingsMenu(m);
        } else if (title == "Hauptmenü") {
            ordersMenu(s, m);
        } else if (title == "Gebäude kaufen" || title == "Einheiten kaufen" || title == "Einheiten entwickeln" ||
                   title == "Forschen") {
            shopMenu(s, m, title);
        } else if (title == "Ende" && m.find("Ja") && m.find("Nein")) {
            // The quit confirmation gets "Ja" only when quitting was chosen or the run is leaving;
            // the flag is reset either way.
            moveTo(m, quitting_ || leaving_ ? m.find("Ja") : m.find("Nein"));
            quitting_ = false;
        } else if (title == "Angriff") {
            attackMenu(s, m);
        } else if (title == "Einheiten ansehen") {
            key(dice_.chance(80) ? "<Enter>" : "<Esc>");
        } else {
            // A menu the player does not know: any item, or back.
            if (dice_.chance(30))
                key("<Esc>");
            else
                moveTo(m, dice_.between(1, m.count()));
        }
    }

    // mainMenus_ counts visits, so the first visit follows the shape from the constructor.
    void mainMenu(const MenuView& m) {
        ++mainMenus_;
        if (leaving_) {
            chooseText(m, "Ende");
            return;
        }
        std::string choice;
        if (mainMenus_ == 1) {
            choice = start_;
        } else if (games_ >= 4) {
            choice = "Ende";
        } else {
            const int r = dice_.below(100);
            // Later choices: 55% new game, 15% missions, 18% load, 7% save/load, 5% quit.
            choice = r < 55   ? "Neues spiel"
                     : r < 70 ? "Missionen"
                     : r < 88 ? "spiel laden"
                     : r < 95 ? "Speichern / Laden"
                              : "Ende";
            // After the first game a run mostly goes on as it began.
            if (r < 55 && style_ == Style::Campaign) choice = "Missionen";
        }
        // Each choice prepares its own state before the item is chosen, since the screens that
        // follow read it.
        if (choice == "Neues spiel") planNewGame();
        if (choice == "Missionen") planMission();
        if (choice == "spiel laden") loadSlot_ = dice_.chance(70) ? 0 : 1;
        if (choice == "Neues spiel" || choice == "Missionen" || choice == "spiel laden") ++games_;
        // When the chosen item is missing, a random item is chosen instead.
        if (!chooseText(m, choice.c_str())) moveTo(m, dice_.between(1, m.count()));
    }

    // Clears what belongs to the previous game, so the next game's first orders menu starts a new
    // turn plan.
    void planMission() {
        codesAsked_ = 0;
        nextCode_.clear();
        ordersLeft_ = 0;
        turn_.clear();
        lockYear_ = 0;
    }

    // Builds the queue of settings entries and values that settingsMenu works through in order,
    // and picks the names human 0 types.
    void planNewGame() {
        settings_.clear();
        starts_ = 0;
        firstName_.clear();
        firstPlanet_.clear();
        ordersLeft_ = 0;
        turn_.clear();
        lockYear_ = 0;
        auto set = [&](int item, long long value) { settings_.push_back({item, value}); };
        // The defaults of the last 10% of the shape draw below: one human and five computers.
        int humans = 1, computers = 5;
        if (style_ == Style::Conquest) {
            // One human against one or two computers, with a cheated start that
            // wins its fights and can pay for colonies: the whole of a war,
            // to the victory, within a few hundred keys.
            computers = dice_.chance(65) ? 1 : 2;
            static const std::array<const char*, 6> fighters = {"BFalk",      "BFalk",       "BFalk",
                                                                "Vernichter", "Lord Grimma", "Unheilbar"};
            firstName_ = dice_.pick(fighters);
            firstPlanet_ = dice_.chance(92) ? "Borst 17" : "Kobaltin";
            set(Computers, computers);
            set(Humans, humans);
            set(StartResources, 99999);
            set(AttackLock, dice_.chance(70) ? 2200 : dice_.between(0, 2203));
            // Optional settings are queued only with their chance, so many games keep the game's
            // defaults.
            if (dice_.chance(50)) set(Difficulty, dice_.between(1, 3));
            if (dice_.chance(20)) set(GameType, dice_.chance(50) ? 1 : 2);
            if (dice_.chance(30)) set(Events, dice_.between(0, 30));
            if (dice_.chance(20)) set(Aggressiveness, dice_.between(1, 100));
            if (dice_.chance(10)) set(FrameStyle, dice_.below(3));
            return;
        }
        if (style_ == Style::Alliance) {
            // Few participants, so that one alliance may hold them all.
            computers = dice_.chance(60) ? dice_.between(1, 2) : dice_.between(3, 8);
            // Alliance games always queue GameType 2 below, and Alliance runs make the JoinOrLeave
            // and Found orders likely.
            humans = dice_.chance(85) ? 1 : 2;
            if (dice_.chance(40)) {
                static const std::array<const char*, 4> names = {"BFalk", "Vernichter", "Anna", "Unheilbar"};
                firstName_ = dice_.pick(names);
                firstPlanet_ = dice_.chance(50) ? "Borst 17" : "Erde";
            }
            set(Computers, computers);
            set(Humans, humans);
            set(GameType, 2);
            if (dice_.chance(60)) set(StartResources, 99999);
            if (dice_.chance(60)) set(AttackLock, dice_.chance(70) ? 2200 : dice_.between(0, 4000));
            if (dice_.chance(25)) set(Difficulty, dice_.between(1, 100));
            if (dice_.chance(20)) set(Events, dice_.between(0, 100));
            if (dice_.chance(15)) set(SimulateYears, dice_.between(1, 3));
            return;
        }
        // Wander shapes: 45% small, 20% large tables up to 99 computers, 10% computers only, 15%
        // several humans, 10% defaults.
        const int shape = dice_.below(100);
        if (shape < 45) {
            humans = dice_.chance(80) ? 1 : 2;
            computers = dice_.between(1, 6);
        } else if (shape < 65) {
            // Often the full table: every list and window meets its end there.
            computers = dice_.chance(40) ? 99 : dice_.between(18, 98);
        } else if (shape < 75) {
            humans = 0;
            computers = dice_.between(1, 12);
        } else if (shape < 90) {
            humans = dice_.between(1, 3);
            computers = dice_.between(0, 3);
        }
        if (dice_.chance(45)) {
            firstName_ = dice_.pick(cheatNames);
            if (dice_.chance(35)) firstPlanet_ = dice_.pick(planetCheats);
        }
        // The computers first, so the human bound is wide enough.
        set(Computers, computers);
        set(Humans, humans);
        // Most draws give the highest start resources, so purchases rarely fail for stock.
        if (dice_.chance(70)) set(StartResources, dice_.chance(80) ? 99999 : dice_.between(50, 99999));
        if (dice_.chance(65)) set(AttackLock, dice_.chance(80) ? 2200 : dice_.between(0, 4000));
        if (dice_.chance(40)) set(GameType, dice_.chance(60) ? 2 : dice_.below(2));
        if (dice_.chance(30)) set(Events, dice_.between(0, 100));
        if (dice_.chance(25)) set(Difficulty, dice_.chance(50) ? 1 : dice_.between(1, 100));
        if (dice_.chance(25)) set(Aggressiveness, dice_.between(1, 100));
        if (dice_.chance(20)) set(SimulateYears, dice_.chance(80) ? dice_.between(1, 3) : dice_.between(4, 30));
        if (dice_.chance(15)) set(FrameStyle, dice_.below(3));
    }

    // Each visit takes one queued setting; choosing its item opens the prompt that settingAnswer
    // answers with settingValue_.
    void settingsMenu(const MenuView& m) {
        if (leaving_) {
            key("<Esc>");
            return;
        }
        if (!settings_.empty()) {
            const auto [item, value] = settings_.front();
            settings_.erase(settings_.begin());
            settingAsked_ = item;
            settingValue_ = value;
            moveTo(m, item);
            return;
        }
        // Rare detours: stray keys (3%) and going back (3% of the rest) happen only once the queue
        // is empty.
        if (dice_.chance(3)) {
            // Stray keys in the settings.
            for (int i = dice_.between(1, 6); i > 0; --i) anyKey();
            return;
        }
        if (dice_.chance(3)) {
            moveTo(m, BackItem);
            return;
        }
        // A game without participants is refused; the second time round it
        // gets a computer.
        if (++starts_ > 1 && starts_ < 4) {
            settings_.push_back({Computers, 1});
            settings_.push_back({Humans, 1});
        }
        moveTo(m, StartItem);
    }

    // ---- the orders menu -----------------------------------------------------

    void readStatus(const Screen& s) {
        // Reads the status rows: the player's name after "Spieler " on row 4, cut at column 50;
        // the year; and the alliance after "Alli:" on row 18 with its trailing " (...)" removed.
        const int at = s.find(4, "Spieler ");
        me_ = at ? trimmed(s.text(at + 8, 4, 50 - at - 8)) : "";
        long long year = 0;
        s.numberAfter(4, "Jahr ", year);
        year_ = year;
        const int alli = s.find(18, "Alli:");
        // The alliance order's label shows whether the game has alliances and whether the player
        // is in one.
        allianceGame_ = s.has("1) Allianz ");
        inAlliance_ = s.has("1) Allianz austreten");
        myAlliance_.clear();
        if (alli) {
            std::string text = trimmed(s.text(alli + 5, 18, Screen::Width));
            const std::size_t open = text.rfind(" (");
            if (open != std::string::npos) text = text.substr(0, open);
            myAlliance_ = trimmed(text);
        }
        // The building levels, under the names the buildings menu gives them.
        static const std::array<std::pair<const char*, const char*>, 13> levelLabels = {
            {{"Haupthaus", "Haupthaus:"},
             {"Steingrube", "Steinmine:"},
             {"Sägewerk", "Sägewerk:"},
             {"Metallwerk", "Metalwerk:"},
             {"Abwehrschild", "Schutztschild:"},
             {"Raumhafen", "Raumhafen:"},
             {"Technikcenter", "Technikcenter:"},
             {"Ausbildungslager", "Ausbildungslager:"},
             {"Kampfstation", "Kampfstation:"},
             {"Titan-Fabrik", "Titan-Fabrik:"},
             {"Spionagecenter", "Spionagecenter:"},
             {"Clon-Labor", "Clon-Labor:"},
             {"Kolo-Station", "Kolostation:"}}};
        // Rebuilt on every orders menu: status labels are mapped to the buildings menu's names,
        // since some are spelled differently.
        levels_.clear();
        for (const auto& [item, label] : levelLabels) {
            long long level = 0;
            if (s.numberAfter(label, level)) levels_[item] = level;
        }
    }

    // The shop state is cleared on every orders menu, so each purchase visit starts from a new
    // plan.
    void ordersMenu(const Screen& s, const MenuView& m) {
        readStatus(s);
        shop_ = Shopping{};
        // A turn is one player in one year: a new player's turn or a new year restarts the plan,
        // even in games with several humans.
        const std::string turn = me_ + "|" + std::to_string(year_);
        if (turn != turn_) {
            turn_ = turn;
            attacked_.clear();
            noTarget_ = false;
            agenda_.clear();
            switch (style_) {
                case Style::Wander: ordersLeft_ = dice_.between(1, 8); break;
                case Style::Conquest:
                    // Arm, strike, strike again where the game allows it.
                    agenda_ = {Units, Attack, Attack};
                    if (dice_.chance(40)) agenda_.insert(agenda_.begin(), Buildings);
                    // Conquest: up to two random extra orders after the agenda.
                    ordersLeft_ = static_cast<int>(agenda_.size()) + dice_.below(3);
                    break;
                case Style::Alliance: ordersLeft_ = dice_.between(1, 5); break;
                case Style::Campaign:
                    // Build up every year; arm once the war is near; strike
                    // once it has come (the first try learns when), saved
                    // just before, so a failed colony can be tried again.
                    retries_ = 0;
                    agenda_ = {Buildings};
                    // Campaign example: with lockYear_ 2200, year 2197 adds Units; year 2200 adds
                    // Units and Save before Attack. With lockYear_ unknown (0), Units and Attack
                    // are added and Save is not.
                    if (lockYear_ == 0 || year_ + 3 >= lockYear_) agenda_.push_back(Units);
                    if (lockYear_ != 0 && year_ >= lockYear_) agenda_.push_back(Save);
                    agenda_.push_back(Attack);
                    ordersLeft_ = static_cast<int>(agenda_.size()) + (dice_.chance(15) ? 1 : 0);
                    break;
            }
        }
        // Set by attackMenu after a failed colony or a lost fight. retries_ is reset only when a
        // new turn starts, so one turn is retried at most 40 times.
        if (retry_) {
            // The colony failed or the fight was lost: back to the save made
            // before the attack, and once more.
            retry_ = false;
            if (++retries_ <= 40) {
                agenda_ = {Load, Attack};
                ordersLeft_ = 2;
            }
        }
        // quitting_ makes the quit confirmation answer Ja; Esc is typed when there is no Ende
        // item.
        if (leaving_) {
            quitting_ = true;
            if (!chooseText(m, "Ende")) key("<Esc>");
            return;
        }
        // With no orders left the year is ended; when that item is missing, a random item is
        // chosen instead.
        if (ordersLeft_ <= 0) {
            if (!chooseText(m, "Jahr beenden")) moveTo(m, dice_.between(1, m.count()));
            return;
        }
        --ordersLeft_;

        std::vector<int> w(OrderCount, 0);
        // War is on when no lock year is known or it has come, and targets remain this turn.
        const bool war = (lockYear_ == 0 || year_ >= lockYear_) && !noTarget_;
        // The turn's agenda first, as far as the menu and the war allow.
        while (!agenda_.empty()) {
            const Order next = agenda_.front();
            agenda_.erase(agenda_.begin());
            if (next == Units && !m.find("Einheit kaufen")) continue;
            if (next == Attack && !war && lockYear_ != 0) continue;
            order(m, next);
            return;
        }
        switch (style_) {
            // One weight per Order in enum order, 17 in all.
            case Style::Wander: w = {22, 8, 5, 5, 3, 10, 5, 7, 6, 6, 2, 5, 4, 4, 3, 4, 1}; break;
            case Style::Conquest: w = {10, 25, 4, 6, 2, war ? 45 : 2, 2, 3, 5, 3, 1, 3, 3, 1, 1, 2, 1}; break;
            case Style::Alliance:
                w = {14, 8, 3, 3, 2, war ? 14 : 2, 2, 4, 5, 4, 1, inAlliance_ ? 4 : 25, inAlliance_ ? 3 : 20,
                     1,  1, 2, 1};
                break;
            case Style::Campaign: w = {40, 15, 2, 3, 1, war ? 25 : 4, 1, 1, 3, 2, 0, 0, 0, 1, 1, 1, 0}; break;
        }
        // Orders whose menu items are absent get weight 0, so weighted never picks them.
        if (!m.find("Einheit kaufen")) w[Units] = 0;
        if (!m.find("Einheit entwickeln")) w[Develop] = 0;
        if (!m.find("Forschen")) w[Research] = 0;
        if (!m.find("Spionieren")) w[Spy] = 0;
        if (!allianceGame_) w[JoinOrLeave] = w[Found] = 0;
        order(m, static_cast<Order>(weighted(w)));
    }

    // Purchase orders call startShopping before choosing the item, so shopMenu sees its own plan
    // on the next screen.
    void order(const MenuView& m, Order o) {
        switch (o) {
            case Buildings:
                startShopping("Gebäude kaufen");
                chooseText(m, "Gebäude kaufen");
                break;
            case Units:
                startShopping("Einheiten kaufen");
                chooseText(m, "Einheit kaufen");
                break;
            case Develop:
                startShopping("Einheiten entwickeln");
                chooseText(m, "Einheit entwickeln");
                break;
            case Research:
                startShopping("Forschen");
                chooseText(m, "Forschen");
                break;
            case Spy: chooseText(m, "Spionieren"); break;
            case Attack: chooseText(m, "Angreifen"); break;
            case UnitList: chooseText(m, "Einheiten ansehen"); break;
            case Ranking: chooseText(m, "Planeten Rangliste"); break;
            case Save: chooseText(m, "Spiel speichern"); break;
            // After a load the turn's attacks and the "no target" mark are forgotten, since the
            // save predates them.
            case Load:
                // The turn goes on as the save left it.
                attacked_.clear();
                noTarget_ = false;
                chooseText(m, "Spiel laden");
                break;
            case Quit:
                quitting_ = dice_.chance(30);
                chooseText(m, "Ende");
                break;
            // Orders without a menu item are typed as their hot keys.
            case JoinOrLeave: key("1"); break;
            case Found: key("2"); break;
            case Cheats:
                key("<F1>");
                key("<F2>");
                key("<F3>");
                break;
            case Colours: key("<F5>"); break;
            case Stray:
                for (int i = dice_.between(1, 5); i > 0; --i) anyKey();
                break;
            default:
                quitting_ = dice_.chance(10);
                key("<Esc>");
                break;
        }
    }

    // ---- purchases -----------------------------------------------------------

    void startShopping(const std::string& title) {
        // Always (2^40) is a mark no level or count reaches, so such wants end only by price,
        // refusal or the purchase count.
        shop_ = Shopping{};
        shop_.title = title;
        // Wander buys beyond its stock 10% of the time, the other styles 2%.
        shop_.wastefulPercent = style_ == Style::Wander ? 10 : 2;
        const bool purposeful = style_ != Style::Wander || dice_.chance(30);
        constexpr long long Always = 1LL << 40;
        if (title == "Gebäude kaufen") {
            if (style_ == Style::Campaign) {
                // What the first mission asks for: a colony station and the
                // titan to pay for a colony, a fleet to win the fight.
                // The station's levels cost inhabitants, which nothing else
                // here is allowed to use up.
                shop_.purchasesLeft = dice_.between(30, 80);
                // Tried in this order. The repeated names with higher marks continue building once
                // the status screen shows the first mark reached.
                shop_.wants = {{"Haupthaus", 40},     {"Titan-Fabrik", 150}, {"Kolo-Station", 20}, {"Clon-Labor", 10},
                               {"Steingrube", 8},     {"Sägewerk", 8},       {"Metallwerk", 8},    {"Raumhafen", 12},
                               {"Titan-Fabrik", 300}, {"Steingrube", 15},    {"Sägewerk", 15},     {"Metallwerk", 15}};
            } else if (purposeful) {
                shop_.purchasesLeft = dice_.between(2, 12);
                shop_.wants = {{"Raumhafen", 40},   {"Kolo-Station", 20},  {"Haupthaus", 40},   {"Technikcenter", 8},
                               {"Kampfstation", 8}, {"Spionagecenter", 8}, {"Titan-Fabrik", 20}};
                // Half the time a random want (possibly the first itself) is moved to the front.
                if (dice_.chance(50)) std::swap(shop_.wants[0], shop_.wants[static_cast<std::size_t>(dice_.below(7))]);
            } else {
                // The buildings that open orders come first: spaceport, tech
                // centre, training camp, battle station, spy centre.
                static const std::array<const char*, 14> buildings = {
                    "Raumhafen",      "Raumhafen",    "Technikcenter", "Ausbildungslager", "Kampfstation",
                    "Spionagecenter", "Haupthaus",    "Steingrube",    "Sägewerk",         "Metallwerk",
                    "Abwehrschild",   "Titan-Fabrik", "Clon-Labor",    "Kolo-Station"};
                shop_.purchasesLeft = dice_.between(1, 8);
                for (int i = 0; i < 6; ++i) shop_.wants.push_back({dice_.pick(buildings), Always});
            }
        } else if (title == "Einheiten kaufen") {
            // A campaign keeps 100 inhabitants out of what unit purchases may spend.
            shop_.purchasesLeft = purposeful ? dice_.between(5, 40) : dice_.between(1, 6);
            // A campaign keeps its inhabitants for the colony station.
            if (style_ == Style::Campaign) shop_.keepPopulation = 100;
            static const std::array<const char*, 10> units = {
                "Todesstern", "R. Enterprise", "Ufo",         "Kampfbomber", "Mutterschiff",
                "Kampfsonde", "Space Shuttle", "Kampfschiff", "Rakete",      "kl. Shuttle"};
            // The strongest first, when buying with a purpose.
            for (const char* u : units) shop_.wants.push_back({u, Always});
            // Unplanned unit buying puts a random unit first.
            if (!purposeful) std::swap(shop_.wants[0], shop_.wants[static_cast<std::size_t>(dice_.below(10))]);
        } else if (title == "Einheiten entwickeln") {
            shop_.purchasesLeft = dice_.between(1, 6);
            static const std::array<const char*, 4> units = {"kl. Shuttle", "Rakete", "Kampfschiff", "Space Shuttle"};
            for (int i = 0; i < 3; ++i) shop_.wants.push_back({dice_.pick(units), Always});
        } else {
            shop_.purchasesLeft = dice_.between(1, 6);
            static const std::array<const char*, 6> topics = {"Geschwindigkeit", "allg. Angriff", "allg. Leben",
                                                              "Spionage",        "mehr Power",    "Metalforschung"};
            // Conquest first researches "Geschwindigkeit" to level 3.
            if (style_ == Style::Conquest) shop_.wants.push_back({"Geschwindigkeit", 3});
            for (int i = 0; i < 3; ++i) shop_.wants.push_back({dice_.pick(topics), Always});
        }
    }

    // The level or count the pane shows for the highlighted item.
    static long long paneLevel(const Screen& s) {
        // Reads row 5 for the current level or count; -1 means the pane shows neither.
        long long level = 0;
        if (s.numberAfter(5, "(stufe ", level) || s.numberAfter(5, "(derzeitige anzahl ", level)) return level;
        return -1;
    }

    // How often the stock pays the pane's price `margin` times over, with
    // `keep` inhabitants left.
    static long long affordableTimes(const Screen& s, int margin, long long keep) {
        // Every label must be present with its cost and stock, or the answer is 0.
        static const std::array<const char*, 5> labels = {
            "erforderliche Einwohner:", "Steinkosten:", "Holzkosten:", "Metallkosten:", "Titan kosten:"};
        long long times = 1LL << 40;
        for (const char* label : labels) {
            const int y = s.rowWith(label);
            long long cost = 0, stock = 0;
            if (!y || !costAndStock(s.row(y), cost, stock)) return 0;
            // The inhabitants kept back are taken off the first label's stock before dividing.
            if (label == labels[0]) stock -= keep;
            if (stock < 0) return 0;
            // The smallest quotient wins; resources that cost nothing are skipped. Example, margin
            // 2: stone 100 of 950 gives 4, metal 50 of 1000 gives 10, so 4.
            if (cost > 0) times = std::min(times, stock / (cost * margin));
        }
        return times;
    }

    void shopMenu(const Screen& s, const MenuView& m, const std::string& title) {
        // Entering a purchase menu not planned by order() starts a plan for it here.
        if (shop_.title != title) startShopping(title);
        if (leaving_ || shop_.purchasesLeft <= 0) {
            leaveMenu(m);
            return;
        }
        for (const Want& want : shop_.wants) {
            const int item = m.find(want.item);
            // The last item is skipped, as leaveMenu uses it to go back.
            if (item == 0 || item == m.count() || shop_.givenUp.count(want.item)) continue;
            // A building the status screen showed at its mark needs no look.
            const auto known = levels_.find(want.item);
            // Levels read from the status screen skip buildings already at their mark without
            // moving the highlight.
            if (title == "Gebäude kaufen" && known != levels_.end() && known->second >= want.upTo) continue;
            // The price of an item is read only from the pane shown while it is highlighted, so a
            // screen either moves the highlight there or buys.
            if (m.highlight != item) {
                moveTo(m, item, false);  // the pane shows the price next
                return;
            }
            const long long level = paneLevel(s);
            // At its mark the item is given up and the next want is tried on this same screen.
            if (level >= want.upTo) {
                shop_.givenUp.insert(want.item);
                continue;
            }
            // Unaffordable items are given up, except for the wasteful chance, which lets the game
            // refuse them.
            if (affordableTimes(s, 1, shop_.keepPopulation) < 1 && !dice_.chance(shop_.wastefulPercent)) {
                shop_.givenUp.insert(want.item);
                continue;
            }
            // Units keep their price, so as many as the stock pays for go in
            // one go; a building costs more at each level, so a few at most,
            // while the stock pays each twice over.
            const bool units = shop_.title == "Einheiten kaufen";
            // Example: a building at level 38 wanted to 40, affordable 4 times over twice, 10
            // purchases left: min(4, 4) = 4, min(4, 10) = 4, min(4, 40 - 38) = 2, so two Enters.
            long long times =
                std::min<long long>(affordableTimes(s, units ? 1 : 2, shop_.keepPopulation), units ? 60 : 4);
            times = std::max<long long>(1, std::min<long long>(times, shop_.purchasesLeft));
            times = std::min<long long>(times, want.upTo - std::max<long long>(level, 0));
            if (times < 1) times = 1;
            shop_.purchasesLeft -= static_cast<int>(times);
            shop_.lastTried = want.item;
            // Updates the known level so the next screen does not buy past the mark before the
            // status is read again.
            if (known != levels_.end()) known->second = std::max<long long>(level, 0) + times;
            keys("<Enter>", static_cast<int>(times));
            return;
        }
        leaveMenu(m);
    }

    // Leaves with Esc 85% of the time, otherwise through the last item.
    void leaveMenu(const MenuView& m) {
        shop_.lastTried.clear();
        if (dice_.chance(85))
            key("<Esc>");
        else
            moveTo(m, m.count());
    }

    // ---- attacks -------------------------------------------------------------

    void participantList(const Screen& s, bool attack) {
        // listVisits_ counts list screens since the last choice; after six, or while leaving, Esc.
        ++listVisits_;
        if (leaving_ || listVisits_ > 6) {
            listVisits_ = 0;
            key("<Esc>");
            return;
        }
        // Rows 5 to 23 show the participants around the cursor in row 15:
        // points from column 5, the name from column 15, the alliance from
        // column 60.
        struct Row {
            int y;
            long long points;
            std::string name;
        };
        std::vector<Row> targets;
        // The name column is narrower in alliance games, where column 60 holds the alliance.
        for (int y = 5; y <= 23; ++y) {
            const std::string points = trimmed(s.text(5, y, 10));
            if (points.empty()) continue;
            const std::string who = trimmed(s.text(15, y, allianceGame_ ? 45 : 64));
            // The player itself and anyone attacked this turn are never chosen.
            if (who == me_ || attacked_.count(who)) continue;
            if (attack && allianceGame_ && !myAlliance_.empty()) {
                const std::string their = trimmed(s.text(60, y, 20));
                // Members of the player's alliance are skipped when its name begins with the text
                // in the column, which may be cut short.
                if (!their.empty() && myAlliance_.compare(0, their.size(), their) == 0) continue;
            }
            targets.push_back({y, std::atoll(points.c_str()), who});
        }
        if (targets.empty()) {
            // Nobody to choose here: further down a list that goes on below
            // its last row, or back.
            if (!trimmed(s.text(5, 23, 10)).empty() && dice_.chance(80)) {
                // Nine rows down moves the list on when row 23 still has an entry.
                keys("<Down>", 9);
            } else {
                key("<Esc>");
                // An attack list with no target and nothing to scroll ends this turn's attacks.
                if (attack) noTarget_ = true;
            }
            return;
        }
        const Row* target = &targets[static_cast<std::size_t>(dice_.below(static_cast<int>(targets.size())))];
        // Outside Wander, an attack picks the weakest shown target 60% of the time.
        if (attack && style_ != Style::Wander && dice_.chance(60))
            target = &*std::min_element(targets.begin(), targets.end(),
                                        [](const Row& a, const Row& b) { return a.points < b.points; });
        // Moves from the cursor row 15 to the target's row: row 20 is five Down, row 9 is six Up.
        const int moves = target->y - 15;
        keys(moves > 0 ? "<Down>" : "<Up>", moves > 0 ? moves : -moves);
        if (dice_.chance(4)) {
            key("<Esc>");
        } else {
            key("<Enter>");
            if (attack) attacked_.insert(target->name);
        }
        listVisits_ = 0;
    }

    // Reaching this menu ends a list search, so the visit count is reset.
    void attackMenu(const Screen& s, const MenuView& m) {
        listVisits_ = 0;
        if (m.find("bestätigen")) {
            moveTo(m, dice_.chance(92) || leaving_ ? m.find("bestätigen") : m.find("doch nicht"));
            return;
        }
        if (m.find("Plündern")) {
            // The colony's chance and price are shown beside the choice.
            long long chance = 0, price = 1, titan = 0;
            s.numberAfter("Kolo-Chance:", chance);
            const int y = s.rowWith("Titan kosten:");
            if (y) {
                s.numberAfter(y, "Titan kosten:", price);
                s.numberAfter(y, "(von ", titan);
            }
            // A colony is possible when the chance is above 0 and the titan held covers its price.
            const bool colony = chance > 0 && titan >= price;
            std::vector<int> w;
            // Weights for Plündern, Koloversuch, ausrott-Versuch and Verschohnen, in that order.
            if (colony && style_ == Style::Campaign)
                w = {2, 95, 2, 1};
            else if (colony && style_ != Style::Wander)
                w = {10, 70, 15, 5};
            else if (colony)
                w = {30, 40, 20, 10};
            else
                w = {50, 8, 32, 10};
            const std::array<const char*, 4> items = {"Plündern", "Koloversuch", "ausrott-Versuch", "Verschohnen"};
            const int pick = weighted(w);
            if (dice_.chance(3))
                key("<Esc>");
            else
                chooseText(m, items[static_cast<std::size_t>(pick)]);
            return;
        }
        // "weiter" or "besiedeln": the one item.
        if (style_ == Style::Campaign && (s.has("Koloversuch fehlgeschlagen") || s.has("LOOSER"))) retry_ = true;
        key(dice_.chance(90) ? "<Enter>" : "<Esc>");
    }

    // ---- lists ---------------------------------------------------------------

    void ranking() {
        // Down is doubled, so scrolling drifts down; 30% of visits scroll 20–120 keys, the rest
        // 0–10.
        static const std::array<const char*, 6> scroll = {"<Down>", "<Down>", "<PgDn>", "<Up>", "<PgUp>", "x"};
        const int r = dice_.below(100);
        const int n = r < 30 ? dice_.between(20, 120) : dice_.between(0, 10);
        for (int i = 0; i < n; ++i) key(dice_.pick(scroll));
        key(dice_.chance(70) ? "<Enter>" : "<Esc>");
    }

    void allianceList(const Screen& s) {
        // "N - name (Spieleranzahl M)" from row 5; the cursor starts on the first.
        std::vector<int> open;
        // listed counts the rows that are alliances; open keeps the positions of those with fewer
        // than 10 members.
        int listed = 0;
        for (int y = 5; y <= 24; ++y) {
            long long members = 0;
            if (!s.numberAfter(y, "(Spieleranzahl ", members)) continue;
            if (members < 10) open.push_back(listed);
            ++listed;
        }
        if (open.empty() || dice_.chance(10)) {
            // When nothing is open, or 10% of the time, the player moves up to listed + 1 rows
            // down, which can pass the end, then chooses or leaves.
            if (dice_.chance(30)) keys("<Down>", dice_.between(0, listed + 1));
            key(dice_.chance(60) ? "<Esc>" : "<Enter>");
            return;
        }
        // The cursor starts on the first alliance, so a list position is also the number of Down
        // presses.
        keys("<Down>", open[static_cast<std::size_t>(dice_.below(static_cast<int>(open.size())))]);
        key("<Enter>");
    }

    // Shared with the caller; every draw here advances the case's sequence.
    Dice& dice_;
    Keys keys_;

    Style style_ = Style::Wander;
    std::string start_;
    // budget_ and answered_ count screens; answer() stops or turns to leaving_ when answered_
    // reaches budget_.
    int budget_ = 0;
    int answered_ = 0;
    bool endByGame_ = false;
    // Once set, never cleared: every handler then steers toward the exit.
    bool leaving_ = false;
    int strayPercent_ = 0;
    int junkPercent_ = 0;

    int mainMenus_ = 0;
    int games_ = 0;
    // The slot the main menu chose to load, for the load prompt; -1 until then.
    int loadSlot_ = -1;

    // A new game's settings still to make, and the one asked for now.
    std::vector<std::pair<int, long long>> settings_;
    // The entry chosen last in the settings menu and its planned value.
    int settingAsked_ = 0;
    long long settingValue_ = -1;
    // Start attempts of the current new game.
    int starts_ = 0;
    std::string firstName_, firstPlanet_;

    // Code prompts met since the last missions choice, and the code read from the last won
    // mission.
    int codesAsked_ = 0;
    std::string nextCode_;

    // The game as the last orders menu showed it.
    std::string me_;
    long long year_ = 0;
    bool allianceGame_ = false;
    bool inAlliance_ = false;
    std::string myAlliance_;
    long long lockYear_ = 0;  // the first year of war, once the game has named it
    // "player|year" of the turn being played; a change starts a new plan.
    std::string turn_;
    // Orders still to give before "Jahr beenden".
    int ordersLeft_ = 0;
    std::vector<Order> agenda_;  // what the turn does first
    bool retry_ = false;         // load the save of this turn and attack again
    // Retries made this turn; at most 40 restart the agenda.
    int retries_ = 0;
    std::map<std::string, long long> levels_;  // building levels by menu name
    // Set when an Ende is meant, so the confirmation answers Ja.
    bool quitting_ = false;
    // Names attacked this turn, skipped in later attack lists.
    std::set<std::string> attacked_;
    bool noTarget_ = false;  // nobody left to attack this turn
    // List screens met since the last choice in one.
    int listVisits_ = 0;
    // The current purchase visit, replaced by each orders menu and startShopping.
    Shopping shop_;
};

// The implementation keeps a reference to the caller's Dice, which must outlive the Player.
Player::Player(Dice& dice, bool firstRun, bool loadFirst) : impl_(std::make_unique<Impl>(dice, firstRun, loadFirst)) {}
Player::~Player() = default;
// Returns false when the run is over; otherwise fills `keys` for this screen.
bool Player::answer(const Screen& screen, Keys& keys) { return impl_->answer(screen, keys); }

}  // namespace korvalis::monkey
