#!/usr/bin/env python3
"""Reads the chronicle files korvalis-bench writes as other programs read
them: the table with a CSV reader, the chart with an XML parser.

    chronicle-check.py FILE.csv FILE.svg RECORD-POINTS

RECORD-POINTS is the year and the points of every participant of the record
where the run ended ("2230,215,149,..."): the table's last row must be it.
Every failure is printed; the exit status is 1 when there was any.
"""
import csv
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def check(csv_path, svg_path, record_points):
    with open(csv_path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    header, body = rows[0], rows[1:]
    record = [int(v) for v in record_points.split(",")]
    participants = len(record) - 1
    names = header[1:]
    if header[0] != "year":
        fail("%s: the first column is %r, not 'year'" % (csv_path, header[0]))
    if len(names) != participants:
        fail("%s: %d participant columns, the record has %d" % (csv_path, len(names), participants))
    if len(set(names)) != len(names) or not all(names):
        fail("%s: the columns' names are not each its own: %r" % (csv_path, names))
    table = []
    for i, row in enumerate(body):
        if len(row) != len(header):
            fail("%s: row %d has %d fields, the header %d" % (csv_path, i + 1, len(row), len(header)))
            continue
        try:
            table.append([int(v) for v in row])
        except ValueError:
            fail("%s: row %d holds something other than whole numbers: %r" % (csv_path, i + 1, row))
    if not table:
        fail("%s: no rows" % csv_path)
        return
    years = [row[0] for row in table]
    if any(b <= a for a, b in zip(years, years[1:])):
        fail("%s: the years do not rise row by row" % csv_path)
    if years[-1] - years[0] < 2000 and years != list(range(years[0], years[-1] + 1)):
        fail("%s: a year is missing between %d and %d" % (csv_path, years[0], years[-1]))
    if table[-1] != record:
        fail("%s: the last row %r is not the record's year and points %r" % (csv_path, table[-1], record))

    root = ET.parse(svg_path).getroot()  # raises on anything but well-formed XML
    if root.tag != SVG + "svg":
        fail("%s: the root is %s, not an SVG element" % (svg_path, root.tag))
    for attribute in ("width", "height", "viewBox"):
        if attribute not in root.attrib:
            fail("%s: the svg element has no %s" % (svg_path, attribute))
    polylines = list(root.iter(SVG + "polyline"))
    if len(polylines) != participants:
        fail("%s: %d polylines for %d participants" % (svg_path, len(polylines), participants))
    last_y = {}
    for line in polylines:
        title = line.find(SVG + "title")
        name = title.text if title is not None else None
        points = line.get("points", "").split()
        if len(points) != len(table):
            fail("%s: the line of %r has %d points, the table %d rows" % (svg_path, name, len(points), len(table)))
        if points:
            last_y[name] = float(points[-1].split(",")[1])
    if sorted(last_y) != sorted(names):
        fail("%s: the lines are named %r, the table's columns %r" % (svg_path, sorted(last_y), sorted(names)))
        return
    texts = [t.text for t in root.iter(SVG + "text")]
    for name in names:
        if name not in texts:
            fail("%s: the legend does not name %r" % (svg_path, name))
    year_labels = [int(t) for t in texts if t and t.isdigit() and years[0] <= int(t) <= years[-1]]
    if len(year_labels) < 2 and years[-1] > years[0]:
        fail("%s: fewer than two years along the bottom: %r" % (svg_path, texts))
    # More points, higher on the chart: a smaller y.
    final = dict(zip(names, table[-1][1:]))
    ranked = sorted(names, key=lambda n: -final[n])
    for better, worse in zip(ranked, ranked[1:]):
        if final[better] > final[worse] and not last_y[better] < last_y[worse]:
            fail("%s: %r (%d points) ends no higher than %r (%d)" %
                 (svg_path, better, final[better], worse, final[worse]))


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        check(*sys.argv[1:])
    except (ET.ParseError, OSError, ValueError, IndexError) as e:
        fail(str(e))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
