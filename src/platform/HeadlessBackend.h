// A backend without a terminal: keys come from a script, the screen is read
// from the model. Used by the tests and by korvalis-headless.
#pragma once

#include <deque>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace korvalis {

// A key script that names a key the notation does not know.
struct KeyScriptError : std::runtime_error {
    KeyScriptError(const std::string& what, std::size_t line, std::size_t column)
        : std::runtime_error(what), line(line), column(column) {}
    std::size_t line;    // 1-based
    std::size_t column;  // 1-based, in bytes
};

// Parses the plain key notation: characters as they are (UTF-8), and
// <Enter> <Esc> <Up> <Down> <Left> <Right> <PgUp> <PgDn> <F1> <F2> <F3> <F5>
// <Bksp>, and <lt> for the character '<' itself. Any other '<' is an error
// (KeyScriptError, naming where it stands), so a mistyped key name is never
// played as a run of plain characters. Characters without a code page 850
// form are left out, as the real terminal would not take them.
std::vector<Key> parseKeyScript(const std::string& script);

// One key in the same notation, so a recorded game can be played again.
std::string keyScriptText(const Key& key);

// A recorded key script starts with a line naming the seed of its game:
// "#!korvalis seed N". parseKeyScript skips that line; scriptSeed reads it.
constexpr const char* SeedLinePrefix = "#!korvalis seed ";
bool scriptSeed(const std::string& script, uint32_t& seed);

class HeadlessBackend : public Backend {
public:
    HeadlessBackend() = default;
    explicit HeadlessBackend(const std::string& script) { addKeys(script); }

    void addKeys(const std::string& script);
    void addKey(Key k) { keys_.push_back(k); }
    std::size_t keysLeft() const { return keys_.size(); }
    std::size_t keysRead() const { return read_; }
    // Called with the screen each time a key is awaited (before it is taken).
    void onKeyAwaited(std::function<void(const ScreenModel&, std::size_t)> hook) { hook_ = std::move(hook); }

    void present(const ScreenModel&) override {}
    Key readKey(const ScreenModel& model) override;
    void sleepMs(int) override {}

private:
    std::deque<Key> keys_;
    std::size_t read_ = 0;
    std::function<void(const ScreenModel&, std::size_t)> hook_;
};

}  // namespace korvalis
