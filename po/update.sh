#!/bin/sh
# Collects the game's texts into po/korvalis.pot and brings po/en.po up to
# date with it. Every string literal of the files below is a candidate; the
# ones that are no text the player sees (file names, terminal capabilities,
# names, access codes) are listed in po/not-texts.pot and left out.
# Run it after a text of the game changed, then translate what msgmerge
# marks as new in po/en.po.
#
#   po/update.sh           refresh po/korvalis.pot and po/en.po
#   po/update.sh --check   change nothing; fail when a text of the source
#                          has no entry in po/en.po
set -eu
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
check=no
[ "${1-}" = --check ] && check=yes
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Names are data, never texts: the opponents' names and homes, the alliance
# names the computers pick.
find src/actions src/console src/flow src/turn -name '*.cpp' -o -name '*.h' | grep -v '^src/flow/Names.cpp$' |
    sort >"$work/files"
printf '%s\n' src/state/CostTable.cpp src/state/Defaults.cpp src/platform/TerminalText.cpp \
    src/platform/CursesBackend.cpp >>"$work/files"
xgettext --from-code=UTF-8 --language=C++ --extract-all --no-wrap --sort-by-file \
    --package-name=korvalis --msgid-bugs-address=post@korvalis-spiel.example \
    --exclude-file=po/not-texts.pot --files-from="$work/files" -o "$work/all.pot" 2>/dev/null
# The programs of app/ speak English on their command lines; only the texts
# they pass through the door, text(catalog, "..."), are the game's.
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=text:2 --no-wrap --sort-by-file \
    --package-name=korvalis --msgid-bugs-address=post@korvalis-spiel.example \
    app/*.cpp -o "$work/app.pot" 2>/dev/null
[ -f "$work/app.pot" ] && msgcat --no-wrap --use-first "$work/all.pot" "$work/app.pot" -o "$work/all.pot"
# A text has at least one letter.
msggrep --no-wrap -K -E -e '[A-Za-zÄÖÜäöüß]' "$work/all.pot" -o "$work/korvalis.pot"
if [ "$check" = yes ]; then
    # Every text of the source has its translation.
    msgcmp po/en.po "$work/korvalis.pot"
    exit
fi
cp "$work/korvalis.pot" po/korvalis.pot
msgmerge --quiet --update --no-wrap --backup=none --no-fuzzy-matching po/en.po po/korvalis.pot
# Texts the game no longer has go.
msgattrib --no-wrap --no-obsolete po/en.po -o po/en.po
