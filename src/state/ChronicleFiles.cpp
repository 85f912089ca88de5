/*
 * Turns a chronicle into a CSV table or an SVG line chart and writes either one to disk.
 * chronicleColumnNames gives both formats the same unique UTF-8 headings. chronicleCsv writes the
 * points row by row. chronicleSvg places everything with the fixed pixel constants below, taking
 * its scale from pointAxis and its year marks from yearMarks. writeChronicleFile picks the format
 * by the path's ending, builds the whole text in memory, writes it to a temporary file beside the
 * target and renames that over the path.
 */
#include "state/ChronicleFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

#include "state/ChronicleScale.h"
#include "state/Cp850.h"
#include "state/WriteAll.h"

namespace korvalis {

namespace {

// Compares without regard to case by lowering only the path's ASCII capitals, so `ending` must be
// given in lower case. A path no longer than the ending, such as ".csv" itself, is no match.
bool endsWith(const std::string& path, const char* ending) {
    const std::size_t n = std::strlen(ending);
    if (path.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = path[path.size() - n + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != ending[i]) return false;
    }
    // A bare ".csv" is a hidden file's name without an ending.
    return path[path.size() - n - 1] != '/';
}

// Reads at most 20 bytes and stops earlier at a NUL, so a name that fills all 20 needs no
// terminator. Each other byte becomes the one to three UTF-8 bytes cp850ToUtf8 reports.
std::string utf8Name(const Chronicle& c, int column) {
    const char* name = c.name(column);
    std::string out;
    for (std::size_t i = 0; i < 20 && name[i]; ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\xEF\xBF\xBD";  // U+FFFD: a name is no place for a control character
            continue;
        }
        char bytes[3];
        out.append(bytes, static_cast<std::size_t>(cp850ToUtf8(byte, bytes)));
    }
    return out;
}

// Quotes only when needed. For example, a,b becomes "a,b" and say "hi" becomes "say ""hi""" with
// every quote doubled inside the quotes.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char ch : text) {
        if (ch == '"') quoted += '"';
        quoted += ch;
    }
    return quoted + '"';
}

// Escapes the five XML special characters. Bytes of 0x80 and above pass through unchanged, which
// keeps the UTF-8 names intact.
std::string xmlText(const std::string& text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += ch;
        }
    }
    return out;
}

// A coordinate to a tenth, written the same in every locale.
std::string coordinate(double v) {
    // Rounds to tenths first, then splits the magnitude, so no decimal separator from the locale
    // can appear. For example, -3.46 gives -35 tenths and "-3.5", and 2.04 gives 20 tenths and "2"
    // with no ".0". -0.04 rounds to 0 and is written "0" without a sign.
    const long long tenths = std::llround(v * 10);
    const long long whole = (tenths < 0 ? -tenths : tenths) / 10, tenth = (tenths < 0 ? -tenths : tenths) % 10;
    std::string out = tenths < 0 ? "-" : "";
    out += std::to_string(whole);
    if (tenth) out += "." + std::to_string(tenth);
    return out;
}

// ---- the chart's layout, in pixels ------------------------------------------

constexpr double PlotLeft = 80, PlotTop = 50, PlotWidth = 760, PlotHeight = 440;
// The legend starts 30 pixels right of the plot, at 870, and the chart is 550 pixels high.
constexpr double LegendLeft = PlotLeft + PlotWidth + 30, LegendColumnWidth = 180, LegendRowHeight = 17;
constexpr int LegendRows = 26;
constexpr double ChartHeight = PlotTop + PlotHeight + 60;

// Ten colours apart from one another, then the same ten dashed three ways.
constexpr const char* LineColours[] = {"#c0392b", "#2471a3", "#229954", "#d68910", "#7d3c98",
                                       "#17a589", "#a04000", "#b7950b", "#2e4053", "#e75480"};
constexpr const char* LineDashes[] = {"", "8 4", "3 3", "10 3 3 3"};
constexpr int ColourCount = sizeof LineColours / sizeof LineColours[0];
constexpr int DashCount = sizeof LineDashes / sizeof LineDashes[0];

// Places 0 to 9 are solid lines in the ten colours, places 10 to 19 use the same colours dashed "8
// 4", and so on. From place 40 the styles repeat. For example, place 23 gets colour 3 and dash "3
// 3".
std::string lineStyle(int place) {
    std::string style = "stroke=\"" + std::string(LineColours[place % ColourCount]) + "\"";
    const char* dash = LineDashes[(place / ColourCount) % DashCount];
    if (*dash) style += " stroke-dasharray=\"" + std::string(dash) + "\"";
    return style;
}

}  // namespace

ChronicleFormat chronicleFormatOf(const std::string& path) {
    if (endsWith(path, ".csv")) return ChronicleFormat::Csv;
    if (endsWith(path, ".svg")) return ChronicleFormat::Svg;
    return ChronicleFormat::None;
}

std::vector<std::string> chronicleColumnNames(const Chronicle& c) {
    std::vector<std::string> names;
    // "year" is taken from the start, so a participant of that name is headed "year (2)". Two
    // participants named Ana become "Ana" and "Ana (2)".
    std::set<std::string> taken = {"year"};
    for (int column = 0; column < c.columns(); ++column) {
        std::string name = utf8Name(c, column);
        if (name.empty()) name = "participant " + std::to_string(column);
        std::string unique = name;
        // Counts up until the heading is free. A participant literally named "Ana (2)" who comes
        // after those two becomes "Ana (2) (2)".
        for (int k = 2; taken.count(unique); ++k) unique = name + " (" + std::to_string(k) + ")";
        taken.insert(unique);
        names.push_back(unique);
    }
    return names;
}

std::string chronicleCsv(const Chronicle& c) {
    std::string out = "year";
    for (const std::string& name : chronicleColumnNames(c)) out += "," + csvField(name);
    out += '\n';
    for (int row = 0; row < c.rows(); ++row) {
        out += std::to_string(c.year(row));
        for (int column = 0; column < c.columns(); ++column) out += "," + std::to_string(c.cell(row, column).points);
        out += '\n';
    }
    return out;
}

std::string chronicleSvg(const Chronicle& c) {
    const std::vector<std::string> names = chronicleColumnNames(c);
    // Best first in the legend and in the colours; drawn the other way round,
    // so the leader's line lies on top.
    const std::vector<int> order = chronicleShown(c, -1, c.columns());
    const int lines = static_cast<int>(order.size());
    // Rounds up: 27 lines need 2 legend columns. At least one column is kept, so even with no
    // lines the chart is 1060 wide.
    const int legendColumns = std::max(1, (lines + LegendRows - 1) / LegendRows);
    const double width = LegendLeft + legendColumns * LegendColumnWidth + 10;
    const bool any = !c.empty();
    // With no rows, both ends are FirstYear. The year marks are skipped, and the polylines get
    // empty point lists.
    const int32_t first = any ? c.year(0) : FirstYear, last = any ? c.year(c.rows() - 1) : FirstYear;
    const PointAxis axis = pointAxis(highestPoints(c, order), 5);

    // A single year, where last equals first, would divide by zero, so the lines sit in the middle
    // of the plot instead.
    const auto x = [&](double year) {
        return last > first ? PlotLeft + (year - first) * PlotWidth / (last - first) : PlotLeft + PlotWidth / 2;
    };
    // Zero points lands on the plot's bottom edge at 490, and axis.top lands on its top edge at
    // 50.
    const auto y = [&](double points) {
        return PlotTop + PlotHeight - points * PlotHeight / static_cast<double>(axis.top);
    };

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + coordinate(width) + "\" height=\"" +
           coordinate(ChartHeight) + "\" viewBox=\"0 0 " + coordinate(width) + " " + coordinate(ChartHeight) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    out += "<text x=\"" + coordinate(PlotLeft) + "\" y=\"28\" font-size=\"16\">Korvalis chronicle: points of " +
           std::to_string(lines) + " participants, " +
           (any ? "years " + std::to_string(first) + " to " + std::to_string(last) : std::string("no year yet")) +
           "</text>\n";

    // The points axis, its round numbers carried across as a grid.
    out += "<g class=\"points-axis\" text-anchor=\"end\">\n";
    // The grid runs from 0 to axis.top in steps of axis.step. It ends only if the step is
    // positive.
    for (int64_t value = 0; value <= axis.top; value += axis.step) {
        const std::string at = coordinate(y(static_cast<double>(value)));
        out += "<line x1=\"" + coordinate(PlotLeft) + "\" y1=\"" + at + "\" x2=\"" + coordinate(PlotLeft + PlotWidth) +
               "\" y2=\"" + at + "\" stroke=\"#dddddd\"/>\n";
        out += "<text x=\"" + coordinate(PlotLeft - 8) + "\" y=\"" + at + "\" dy=\"4\">" + std::to_string(value) +
               "</text>\n";
    }
    out += "<text transform=\"translate(18 " + coordinate(PlotTop + PlotHeight / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">points</text>\n";
    out += "</g>\n";

    // The years.
    out += "<g class=\"year-axis\" text-anchor=\"middle\">\n";
    if (any) {
        for (int32_t year : yearMarks(first, last, 10)) {
            const std::string at = coordinate(x(year));
            out += "<line x1=\"" + at + "\" y1=\"" + coordinate(PlotTop + PlotHeight) + "\" x2=\"" + at + "\" y2=\"" +
                   coordinate(PlotTop + PlotHeight + 6) + "\" stroke=\"black\"/>\n";
            out += "<text x=\"" + at + "\" y=\"" + coordinate(PlotTop + PlotHeight + 22) + "\">" +
                   std::to_string(year) + "</text>\n";
        }
    }
    out += "<text x=\"" + coordinate(PlotLeft + PlotWidth / 2) + "\" y=\"" + coordinate(PlotTop + PlotHeight + 46) +
           "\">year</text>\n";
    out += "</g>\n";
    out += "<path d=\"M" + coordinate(PlotLeft) + " " + coordinate(PlotTop) + "V" + coordinate(PlotTop + PlotHeight) +
           "H" + coordinate(PlotLeft + PlotWidth) + "\" fill=\"none\" stroke=\"black\"/>\n";

    // One line a participant.
    out += "<g class=\"lines\" fill=\"none\" stroke-width=\"1.5\" stroke-linejoin=\"round\">\n";
    // Each line keeps its place's style, so its colour and dash match its legend entry even though
    // the lines are drawn in reverse.
    for (int place = lines - 1; place >= 0; --place) {
        const int column = order[static_cast<std::size_t>(place)];
        out += "<polyline " + lineStyle(place) + " points=\"";
        for (int row = 0; row < c.rows(); ++row) {
            if (row) out += ' ';
            out += coordinate(x(c.year(row))) + "," + coordinate(y(c.cell(row, column).points));
        }
        // The title carries the participant's name, which SVG viewers can show on hover.
        out += "\"><title>" + xmlText(names[static_cast<std::size_t>(column)]) + "</title></polyline>\n";
    }
    out += "</g>\n";

    // The legend, best first, a column of names beside the other.
    out += "<g class=\"legend\">\n";
    for (int place = 0; place < lines; ++place) {
        const int column = order[static_cast<std::size_t>(place)];
        // Fills a legend column of 26 rows before starting the next one. For example, place 30
        // lands in column 1 (left 1050), row 4 (top 50 + 68 + 6 = 124).
        const double left = LegendLeft + (place / LegendRows) * LegendColumnWidth;
        const double top = PlotTop + (place % LegendRows) * LegendRowHeight + 6;
        out += "<line x1=\"" + coordinate(left) + "\" y1=\"" + coordinate(top) + "\" x2=\"" + coordinate(left + 24) +
               "\" y2=\"" + coordinate(top) + "\" stroke-width=\"2.5\" " + lineStyle(place) + "/>\n";
        out += "<text x=\"" + coordinate(left + 30) + "\" y=\"" + coordinate(top + 4) + "\">" +
               xmlText(names[static_cast<std::size_t>(column)]) + "</text>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}

bool writeChronicleFile(const Chronicle& c, const std::string& path, std::string& error) {
    const ChronicleFormat format = chronicleFormatOf(path);
    if (format == ChronicleFormat::None) {
        error = "'" + path + "' ends in neither .csv (a table) nor .svg (a chart)";
        return false;
    }
    const std::string content = format == ChronicleFormat::Csv ? chronicleCsv(c) : chronicleSvg(c);
    // mkstemp replaces the XXXXXX in place, hence the writable data(). Keeping the temporary file
    // in the target's folder keeps the rename on one file system.
    std::string fresh = path + ".XXXXXX";
    const int fd = ::mkstemp(fresh.data());
    if (fd < 0) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    // mkstemp keeps a file to its owner; a chronicle gets what any new file
    // of the player's gets, as the umask says.
    const mode_t mask = ::umask(077);
    ::umask(mask);
    // The steps short-circuit, and fsync runs before the rename, so the new file replaces the old
    // one only with all its content on disk. errno is taken here before close can change it.
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    int cause = ok ? 0 : errno;
    // A failed close counts only if nothing failed before, so the first cause is the one reported.
    if (::close(fd) != 0 && ok) ok = false, cause = errno;
    if (ok && ::rename(fresh.c_str(), path.c_str()) != 0) ok = false, cause = errno;
    if (!ok) {
        ::unlink(fresh.c_str());
        error = "cannot write '" + path + "': " + std::strerror(cause);
    }
    return ok;
}

}  // namespace korvalis
