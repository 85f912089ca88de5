// The real terminal: presents the screen model through ncursesw and turns
// whatever the terminal sends into the game's key protocol. This header keeps
// curses out of sight; the plain functions it is built on (KeyDecode.h,
// TerminalText.h) are tested without a terminal.
#pragma once

#include <memory>

#include "platform/Backend.h"

namespace korvalis {

class Catalog;

class CursesBackend : public Backend {
public:
    // Takes over the terminal on standard input and output. Throws
    // std::runtime_error if there is no usable terminal. What the backend
    // says itself (the notice of a too small window, why it cannot start)
    // is in the language of `texts` (none: German).
    explicit CursesBackend(const Catalog* texts = nullptr);
    ~CursesBackend() override;
    CursesBackend(const CursesBackend&) = delete;
    CursesBackend& operator=(const CursesBackend&) = delete;

    void present(const ScreenModel& model) override;
    Key readKey(const ScreenModel& model) override;
    void sleepMs(int ms) override;
    void poll() override;
    bool dropTypedKeys(int quietMs) override;

    // Gives the terminal back (endwin). Safe to call more than once.
    void shutdown();

    // Whether frames and letters are drawn as themselves (UTF-8 locale).
    bool utf8() const;
    // The signal that asked the program to end (SIGINT, SIGTERM, SIGHUP), or 0.
    static int quitSignal();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvalis
