// The chronicle as a file for other programs: a table of everybody's points
// year by year (.csv), or a picture of them as a line chart (.svg). Which one
// the file's ending says.
#pragma once

#include <string>
#include <vector>

#include "state/GameLog.h"

namespace korvalis {

enum class ChronicleFormat { None, Csv, Svg };

// By the path's ending, .csv or .svg in any case; None for any other.
ChronicleFormat chronicleFormatOf(const std::string& path);

// The participants' names as the files head their columns with: in UTF-8,
// a control character as U+FFFD, an empty name as "participant N", and a
// name met before (or "year", the first column) followed by " (2)", " (3)"
// and so on, so that every column has a heading of its own.
std::vector<std::string> chronicleColumnNames(const Chronicle& c);

// A column "year", then one column a participant, one row a row of the
// chronicle; the points as whole numbers. Comma-separated, a field with a
// comma, a quote or a line break in quotes (its quotes doubled), every line
// ended by a line feed.
std::string chronicleCsv(const Chronicle& c);

// A line chart, one polyline a participant: the years along the bottom, the
// points up the side, both marked with round numbers, and a legend with the
// names beside it.
std::string chronicleSvg(const Chronicle& c);

// Writes the chronicle as `path`'s ending says, whole: into a new file in the
// same folder, renamed over `path` only when all of it is on the disk, so a
// file cut short never stands there. False with `error` saying why.
bool writeChronicleFile(const Chronicle& c, const std::string& path, std::string& error);

}  // namespace korvalis
