#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "state/ChronicleFiles.h"
#include "state/Cp850.h"
#include "support/Chronicles.h"
#include "support/SaveFiles.h"

namespace korvalis {
namespace {

using test::chronicleOf;
using test::ChronicleYear;

std::string readText(const std::string& path) {
    const test::Bytes bytes = test::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The values of every `attribute="..."` of the given elements, in order.
std::vector<std::string> attributes(const std::string& svg, const std::string& element, const std::string& attribute) {
    std::vector<std::string> values;
    for (std::size_t at = svg.find("<" + element + " "); at != std::string::npos;
         at = svg.find("<" + element + " ", at + 1)) {
        const std::size_t end = svg.find('>', at);
        const std::size_t start = svg.find(" " + attribute + "=\"", at);
        if (start == std::string::npos || start > end) continue;
        const std::size_t from = start + attribute.size() + 3;
        values.push_back(svg.substr(from, svg.find('"', from) - from));
    }
    return values;
}

std::vector<ChronicleYear> rising(int participants, int32_t first, int32_t last) {
    std::vector<ChronicleYear> years;
    for (int32_t y = first; y <= last; ++y) {
        std::vector<int32_t> points;
        for (int p = 0; p < participants; ++p) points.push_back((y - first) * (p + 1));
        years.push_back({y, points});
    }
    return years;
}

TEST(ChronicleFiles, TheEndingSaysWhichFile) {
    struct Case {
        const char* path;
        ChronicleFormat format;
    };
    const Case cases[] = {{"c.csv", ChronicleFormat::Csv},     {"/tmp/x/C.CSV", ChronicleFormat::Csv},
                          {"a b.Csv", ChronicleFormat::Csv},   {"c.svg", ChronicleFormat::Svg},
                          {"dir/c.SVG", ChronicleFormat::Svg}, {"c.txt", ChronicleFormat::None},
                          {"csv", ChronicleFormat::None},      {".csv", ChronicleFormat::None},
                          {"dir/.svg", ChronicleFormat::None}, {"c.csv.bak", ChronicleFormat::None},
                          {"c.svgz", ChronicleFormat::None},   {"c_svg", ChronicleFormat::None},
                          {"", ChronicleFormat::None}};
    for (const Case& c : cases) EXPECT_EQ(chronicleFormatOf(c.path), c.format) << c.path;
}

TEST(ChronicleFiles, EveryColumnHasAHeadingOfItsOwn) {
    const Chronicle c = chronicleOf({"Zorg", "Zorg", "year", "", "Zorg (2)", "Zoë"_cp,
                                     "A\x01"
                                     "B",
                                     "Year", "Zorg"},
                                    {{2200, {1, 2, 3, 4, 5, 6, 7, 8, 9}}});
    const std::vector<std::string> expected = {"Zorg", "Zorg (2)", "year (2)", "participant 3", "Zorg (2) (2)",
                                               "Zoë",  "A\uFFFDB", "Year",     "Zorg (3)"};
    EXPECT_EQ(chronicleColumnNames(c), expected);
    EXPECT_TRUE(chronicleColumnNames(Chronicle{}).empty());
}

TEST(ChronicleFiles, TableHasAYearColumnAndOneColumnAParticipant) {
    const Chronicle c = chronicleOf({"Zorg", "Zorg", "A,B", "Say \"hi\"", "Zoë"_cp},
                                    {{2200, {1, 2, 3, 4, 5}}, {2201, {10, 20, 30, 40, 5000}}});
    EXPECT_EQ(chronicleCsv(c),
              "year,Zorg,Zorg (2),\"A,B\",\"Say \"\"hi\"\"\",Zoë\n"
              "2200,1,2,3,4,5\n"
              "2201,10,20,30,40,5000\n");
    EXPECT_EQ(chronicleCsv(Chronicle{}), "year\n");
}

TEST(ChronicleFiles, TableHasARowForEveryRowOfTheChronicle) {
    // 2025 years: every year to 4199, then 4200, 4210, 4220 and the last, 4224.
    const Chronicle c = chronicleOf({"A", "B"}, rising(2, FirstYear, FirstYear + 2024));
    const std::string csv = chronicleCsv(c);
    ASSERT_EQ(count(csv, "\n"), c.rows() + 1);
    ASSERT_EQ(c.rows(), 2004);
    std::size_t line = csv.find('\n') + 1;
    for (int row = 0; row < c.rows(); ++row) {
        const std::string expected = std::to_string(c.year(row)) + "," + std::to_string(c.cell(row, 0).points) + "," +
                                     std::to_string(c.cell(row, 1).points) + "\n";
        ASSERT_EQ(csv.compare(line, expected.size(), expected), 0) << "row " << row;
        line += expected.size();
    }
    EXPECT_EQ(csv.substr(csv.size() - 15), "4224,2024,4048\n");
}

TEST(ChronicleFiles, ChartHasALineForEveryParticipantThroughEveryRow) {
    // Zorg reaches the top of the points axis, 300, in the last year.
    const Chronicle c =
        chronicleOf({"Blip", "Zorg", "Kral"}, {{2200, {0, 0, 0}}, {2250, {50, 100, 40}}, {2300, {100, 300, 80}}});
    const std::string svg = chronicleSvg(c);
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" ", 0),
              0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    // Drawn from the last to the leader, who lies on top; the plot runs from
    // (80, 490) at 0 points in 2200 to (840, 50) at 300 in 2300.
    const std::vector<std::string> points = attributes(svg, "polyline", "points");
    const std::vector<std::string> expected = {"80,490 460,431.3 840,372.7", "80,490 460,416.7 840,343.3",
                                               "80,490 460,343.3 840,50"};
    EXPECT_EQ(points, expected);
    EXPECT_EQ(count(svg, "<title>"), 3);
    EXPECT_NE(svg.find("<title>Zorg</title></polyline>\n</g>"), std::string::npos) << "the leader drawn last";
    // Round numbers on both axes, the legend best first.
    for (const char* label : {">0</text>", ">100</text>", ">200</text>", ">300</text>", ">2200</text>", ">2240</text>",
                              ">2300</text>", ">year</text>", ">points</text>"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    EXPECT_EQ(svg.find(">2210</text>"), std::string::npos);
    const std::size_t zorg = svg.find(">Zorg</text>"), blip = svg.find(">Blip</text>"), kral = svg.find(">Kral</text>");
    ASSERT_NE(kral, std::string::npos);
    EXPECT_LT(zorg, blip);
    EXPECT_LT(blip, kral);
}

TEST(ChronicleFiles, ChartNamesAreEscapedAndLinesToldApart) {
    std::vector<std::string> names = {"A&B <x>", "\"q\" 's'", "Zoë"_cp,
                                      "A\x01"
                                      "B"};
    for (int p = 4; p < 12; ++p) names.push_back("P" + std::to_string(p));
    const Chronicle c = chronicleOf(names, rising(12, 2200, 2203));
    const std::string svg = chronicleSvg(c);
    EXPECT_EQ(count(svg, "<polyline "), 12);
    for (const std::string& line : attributes(svg, "polyline", "points")) EXPECT_EQ(count(line, ","), 4) << line;
    for (const char* escaped : {"A&amp;B &lt;x&gt;", "&quot;q&quot; &apos;s&apos;", "Zoë", "A\uFFFDB"}) {
        EXPECT_EQ(count(svg, "<title>" + std::string(escaped) + "</title>"), 1) << escaped;
        EXPECT_EQ(count(svg, ">" + std::string(escaped) + "</text>"), 1) << escaped;
    }
    EXPECT_EQ(svg.find("A&B"), std::string::npos);
    EXPECT_EQ(svg.find('\x01'), std::string::npos);
    // Ten colours, then the first ones again, dashed: twelve lines, no two alike.
    const std::vector<std::string> colours = attributes(svg, "polyline", "stroke");
    ASSERT_EQ(colours.size(), 12u);
    EXPECT_EQ(count(svg, "<polyline stroke=\"" + colours[11] + "\" points"), 1);
    EXPECT_EQ(count(svg, "<polyline stroke=\"" + colours[10] + "\" stroke-dasharray=\"8 4\""), 1);
    EXPECT_EQ(count(svg, "<polyline stroke=\"" + colours[0] + "\" stroke-dasharray=\"8 4\""), 1);
    names.resize(10);
    EXPECT_EQ(chronicleSvg(chronicleOf(names, rising(10, 2200, 2203))).find("stroke-dasharray"), std::string::npos)
        << "ten lines need no dashes";
}

TEST(ChronicleFiles, ChartOfOneYearOrNoneIsStillAChart) {
    // One point a line, in the middle; the points axis 0..8 by 2 over 440 pixels.
    const std::string one = chronicleSvg(chronicleOf({"A", "B"}, {{2200, {5, 7}}}));
    EXPECT_EQ(attributes(one, "polyline", "points"), (std::vector<std::string>{"460,215", "460,105"}));
    EXPECT_NE(one.find(">8</text>"), std::string::npos);
    EXPECT_NE(one.find("years 2200 to 2200"), std::string::npos);
    const std::string none = chronicleSvg(Chronicle{});
    EXPECT_EQ(count(none, "<polyline"), 0);
    EXPECT_NE(none.find("no year yet"), std::string::npos);
    EXPECT_EQ(none.substr(none.size() - 7), "</svg>\n");
}

TEST(ChronicleFiles, AFileIsWrittenWholeOrNotAtAll) {
    const test::ScratchDir dir("chronicle-files");
    const Chronicle c = chronicleOf({"A", "B"}, rising(2, 2200, 2210));
    std::string error;

    // Another ending, or no folder to write in: refused, nothing made.
    struct Refused {
        std::string path;
        const char* says;
    };
    const Refused refused[] = {{dir.file("c.txt"), "ends in neither .csv (a table) nor .svg (a chart)"},
                               {dir.file(".csv"), "ends in neither"},
                               {dir.file("c.csv.bak"), "ends in neither"},
                               {dir.file("missing/c.csv"), "No such file or directory"}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.path);
        error.clear();
        EXPECT_FALSE(writeChronicleFile(c, r.path, error));
        EXPECT_NE(error.find(r.says), std::string::npos) << error;
        EXPECT_NE(error.find("'" + r.path + "'"), std::string::npos) << error;
        EXPECT_TRUE(dir.entries().empty());
    }

    // A file there is replaced, and no other stays beside it.
    test::writeBytes(dir.file("c.csv"), {'o', 'l', 'd'});
    ASSERT_TRUE(writeChronicleFile(c, dir.file("c.csv"), error)) << error;
    ASSERT_TRUE(writeChronicleFile(c, dir.file("c.svg"), error)) << error;
    EXPECT_EQ(readText(dir.file("c.csv")), chronicleCsv(c));
    EXPECT_EQ(readText(dir.file("c.svg")), chronicleSvg(c));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"c.csv", "c.svg"}));
    // Made as the umask says, as any new file of the player's.
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        const mode_t before = ::umask(mask);
        ASSERT_TRUE(writeChronicleFile(c, dir.file("c.csv"), error)) << error;
        ::umask(before);
        struct stat st {};
        ASSERT_EQ(::stat(dir.file("c.csv").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
    }

    // A folder in the file's place stays as it was.
    std::filesystem::create_directory(dir.file("d.svg"));
    error.clear();
    EXPECT_FALSE(writeChronicleFile(c, dir.file("d.svg"), error));
    EXPECT_NE(error.find("cannot write '" + dir.file("d.svg") + "'"), std::string::npos) << error;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"c.csv", "c.svg", "d.svg"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("d.svg")));
}

}  // namespace
}  // namespace korvalis
