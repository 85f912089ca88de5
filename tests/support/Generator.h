// The generator as the rules define it, written out again from its numbers, so
// a test can know a draw before the game makes it.
#pragma once

#include <cstdint>
#include <functional>

namespace korvalis::test {

struct Lcg {
    uint32_t state;
    int next() {
        state = state * 22695477u + 1u;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }
};

// The next draw after `state`, advancing it.
inline int drawAfter(uint32_t& state) {
    Lcg g{state};
    int r = g.next();
    state = g.state;
    return r;
}

// The first generator state (from 0 up) whose next draws satisfy `wanted`.
inline uint32_t stateWhere(const std::function<bool(Lcg&)>& wanted) {
    for (uint32_t s = 0;; ++s) {
        Lcg g{s};
        if (wanted(g)) return s;
    }
}

}  // namespace korvalis::test
