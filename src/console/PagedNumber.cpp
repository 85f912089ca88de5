/*
 * Runs a small line editor for a number typed below a paged list. Each pass redraws the prompt
 * line from scratch with the digits typed so far, reads one key, and then edits the text, returns,
 * or turns the page through the caller's drawPage. The page is passed by reference, so the caller
 * keeps the last page shown after the prompt ends.
 */
#include "console/PagedNumber.h"

#include <string>

#include "console/Console.h"
#include "console/Draw.h"
#include "console/KeyValue.h"

namespace korvalis {

int readNumberPaged(World& w, int x, int y, const std::function<void()>& prompt, int highest, int pages, int& page,
                    const std::function<void(int page)>& drawPage) {
    std::string typed;
    for (;;) {
        moveCursor(w, x, y);
        clearToLineEnd(w);
        prompt();
        writeText(w, "%s", typed.c_str());
        const KeyValue key = nextKey(w);
        int turnTo = page;
        switch (key.name) {
            case KeyName::PageDown:
            case KeyName::Down:
            case KeyName::Right: turnTo = page + 1; break;
            case KeyName::PageUp:
            case KeyName::Up:
            case KeyName::Left: turnTo = page - 1; break;
            case KeyName::Escape: return 0;
            case KeyName::Backspace:
                if (!typed.empty()) typed.pop_back();
                continue;
            case KeyName::Enter: {
                // Enter on empty text gives -1, which fails the range check, so the prompt asks
                // again. At most four digits fit, so the largest number is 9999.
                const int number = typed.empty() ? -1 : std::stoi(typed);
                if (number >= 0 && number <= highest) return number;
                typed.clear();
                continue;
            }
            default:
                if (key.name == KeyName::Character && key.code >= '0' && key.code <= '9' && typed.size() < 4)
                    typed += static_cast<char>(key.code);
                continue;
        }
        // Up on page 0 gives -1 and Down on the last page gives `pages`; both are dropped, so
        // nothing is redrawn at either end.
        if (turnTo >= 0 && turnTo < pages && turnTo != page) {
            page = turnTo;
            drawPage(page);
        }
    }
}

}  // namespace korvalis
