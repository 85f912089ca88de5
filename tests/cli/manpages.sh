#!/usr/bin/env bash
# The manual pages: groff formats each without a single warning, each has the
# sections a reader looks for, the options each page explains are the
# options its program's --help lists, and each names all the others under
# SEE ALSO.
#
#   tests/cli/manpages.sh MAN_DIR PROGRAM...
set -u
if [ $# -lt 2 ]; then
    echo "usage: $0 MAN_DIR PROGRAM..." >&2
    exit 2
fi
MAN_DIR=$1
shift
if ! command -v groff >/dev/null; then
    echo "FAIL: groff is missing (apt-get install groff-base)"
    exit 1
fi
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh" manpages

SECTIONS=(NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES ENVIRONMENT 'EXIT STATUS' EXAMPLES 'SEE ALSO')

# The long options of a --help text: every --name on a line that starts with one.
help_options() { grep -E '^ +--[a-z]' | grep -oE -- '--[a-z][a-z-]*' | sort -u; }
# The long options a page explains: the tags of its OPTIONS section.
page_options() {
    awk '/^\.SH /{on = ($0 == ".SH OPTIONS")} on && tag {print} {tag = on && /^\.TP/}' "$1" |
        sed 's/\\-/-/g' | grep -oE -- '--[a-z][a-z-]*' | sort -u
}

for program in "$@"; do
    name=$(basename "$program")
    page=$MAN_DIR/$name.6
    if [ ! -f "$page" ]; then
        fail "$name: no manual page $page"
        continue
    fi
    LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -z "$page" 2>"$WORK/warnings"
    status=$?
    [ $status = 0 ] || fail "$name.6: groff ended with status $status"
    [ -s "$WORK/warnings" ] && fail "$name.6: groff warns: $(head -3 "$WORK/warnings")"
    head -5 "$page" | grep -qi "^\.TH $name 6 " || fail "$name.6: no title line '.TH ${name^^} 6 ...'"
    for section in "${SECTIONS[@]}"; do
        grep -qx "\.SH \"\?$section\"\?" "$page" || fail "$name.6: no section $section"
    done
    "$program" --help </dev/null | help_options >"$WORK/help"
    page_options "$page" >"$WORK/page"
    [ -s "$WORK/help" ] || fail "$name --help lists no options"
    diff "$WORK/help" "$WORK/page" >"$WORK/diff" ||
        fail "$name: --help (<) and the manual page (>) list different options: $(grep '^[<>]' "$WORK/diff" | tr '\n' ' ')"
done

# Each page leads to every other page of the game under SEE ALSO.
for page in "$MAN_DIR"/*.6; do
    name=$(basename "$page" .6)
    awk '/^\.SH /{on = ($0 ~ /^\.SH "?SEE ALSO"?$/)} on' "$page" | sed 's/\\-/-/g' >"$WORK/see-also"
    for other in "$MAN_DIR"/*.6; do
        other=$(basename "$other" .6)
        [ "$other" = "$name" ] && continue
        grep -qE "^\.BR $other \(6\)" "$WORK/see-also" || fail "$name.6: SEE ALSO does not name $other(6)"
    done
done

verdict
