#include "monkey/MonkeyScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace korvalis::monkey {

namespace {

// The menu grid: six items a column, 20 columns wide, from column 10, rows
// 18 to 23; the status line names the highlighted item in row 25.
constexpr int GridColumn = 10;
constexpr int CellWidth = 20;
constexpr int GridRow = 18;
constexpr int ItemsPerColumn = 6;
constexpr int GridColumns = 4;
constexpr int StatusRow = 25;

constexpr std::string_view HeaderMark = "- Korvalis 4 - ";
constexpr int TitleEnd = 50;  // where the header's credit starts

std::size_t utf8Length(unsigned char first) { return first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string trimmed(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    return std::string(text.substr(begin, end - begin));
}

int MenuView::find(std::string_view text) const {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return static_cast<int>(i) + 1;
    return 0;
}

int MenuView::findPrefix(std::string_view text) const {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].compare(0, text.size(), text) == 0) return static_cast<int>(i) + 1;
    return 0;
}

void Screen::readLines(const std::vector<std::string>& lines) {
    for (int y = 0; y < Height; ++y) {
        const std::string& line =
            y < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(y)] : std::string();
        std::string& out = rows_[static_cast<std::size_t>(y)];
        out.clear();
        std::size_t i = 0;
        for (int x = 0; x < Width; ++x) {
            columns_[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                static_cast<unsigned short>(out.size());
            if (i >= line.size()) {
                out += ' ';
                continue;
            }
            std::size_t n = utf8Length(static_cast<unsigned char>(line[i]));
            if (i + n > line.size()) n = line.size() - i;
            out.append(line, i, n);
            i += n;
        }
        columns_[static_cast<std::size_t>(y)][Width] = static_cast<unsigned short>(out.size());
    }
    joined_.clear();
    for (const std::string& r : rows_) joined_ += r;
}

bool Screen::read(const std::vector<std::string>& lines, const std::string& footer) {
    if (std::sscanf(footer.c_str(), "--- key %ld cursor %d %d ---", &key_, &cursorX_, &cursorY_) != 3) return false;
    readLines(lines);
    return true;
}

std::string Screen::text(int x, int y, int length) const {
    if (y < 1 || y > Height || length <= 0) return "";
    if (x < 1) {
        length += x - 1;
        x = 1;
    }
    if (x > Width || length <= 0) return "";
    const int end = std::min(Width, x - 1 + length);
    const auto& at = columns_[static_cast<std::size_t>(y - 1)];
    std::string out = rows_[static_cast<std::size_t>(y - 1)].substr(
        at[static_cast<std::size_t>(x - 1)], at[static_cast<std::size_t>(end)] - at[static_cast<std::size_t>(x - 1)]);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string Screen::row(int y) const { return text(1, y, Width); }

int Screen::find(int y, std::string_view needle) const {
    if (y < 1 || y > Height || needle.empty()) return 0;
    const std::size_t at = rows_[static_cast<std::size_t>(y - 1)].find(needle);
    if (at == std::string::npos) return 0;
    const auto& columns = columns_[static_cast<std::size_t>(y - 1)];
    const auto column = std::upper_bound(columns.begin(), columns.end(), at) - columns.begin();
    return static_cast<int>(column);
}

int Screen::rowWith(std::string_view needle) const {
    for (int y = 1; y <= Height; ++y)
        if (rows_[static_cast<std::size_t>(y - 1)].find(needle) != std::string::npos) return y;
    return 0;
}

bool Screen::has(std::string_view needle) const {
    // The rows are kept at their full width, so joined they read as the
    // screen wraps a long text.
    return joined_.find(needle) != std::string::npos;
}

std::string Screen::beforeCursor() const {
    if (cursorY_ < 1 || cursorY_ > Height || cursorX_ < 2) return "";
    // Blanks included: a prompt ends in one.
    const auto& at = columns_[static_cast<std::size_t>(cursorY_ - 1)];
    const int end = std::min(cursorX_ - 1, Width);
    return rows_[static_cast<std::size_t>(cursorY_ - 1)].substr(0, at[static_cast<std::size_t>(end)]);
}

std::string Screen::title() const {
    for (int y = 1; y <= 2; ++y) {
        const int at = find(y, HeaderMark);
        if (at == 0) continue;
        const int from = at + static_cast<int>(HeaderMark.size());
        return trimmed(text(from, y, TitleEnd - from));
    }
    return "";
}

bool Screen::numberAfter(int y, std::string_view label, long long& out) const {
    const int at = find(y, label);
    if (at == 0) return false;
    std::string rest = text(at, y, Width);
    rest = rest.substr(std::min(rest.size(), rest.find(label) + label.size()));
    std::size_t i = 0;
    while (i < rest.size() && rest[i] == ' ') ++i;
    const bool negative = i < rest.size() && rest[i] == '-';
    if (negative) ++i;
    if (i >= rest.size() || !isDigit(rest[i])) return false;
    long long v = 0;
    for (; i < rest.size() && isDigit(rest[i]) && v < 100000000000LL; ++i) v = v * 10 + (rest[i] - '0');
    out = negative ? -v : v;
    return true;
}

bool Screen::numberAfter(std::string_view label, long long& out) const {
    for (int y = 1; y <= Height; ++y)
        if (numberAfter(y, label, out)) return true;
    return false;
}

bool Screen::menu(MenuView& out) const {
    if (cursorX_ != Width || cursorY_ != Height) return false;
    const std::string status = trimmed(row(StatusRow));
    if (status.empty()) return false;
    MenuView m;
    // The items fill the grid column by column; a column is only begun when
    // the one before is full, so whatever else stands in the grid's area (the
    // victory screen's colony lines) is not taken for an item.
    for (int column = 0; column < GridColumns; ++column) {
        bool full = true;
        for (int r = 0; r < ItemsPerColumn; ++r) {
            const std::string item = trimmed(text(GridColumn + CellWidth * column, GridRow + r, CellWidth));
            if (item.empty()) {
                full = false;
                break;
            }
            m.items.push_back(item);
        }
        if (!full) break;
    }
    // Every menu with more than four items ends in "zurück" or "Ende";
    // what stands in the grid's area beyond it (the status screen's alliance
    // lines beside a full orders menu) is no item.
    for (std::size_t i = 0; i < m.items.size(); ++i)
        if (m.items[i] == "zurück" || m.items[i] == "Ende") {
            m.items.resize(i + 1);
            break;
        }
    m.highlight = m.find(status);
    if (m.highlight == 0) return false;
    out = std::move(m);
    return true;
}

}  // namespace korvalis::monkey
