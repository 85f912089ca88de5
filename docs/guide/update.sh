#!/usr/bin/env bash
# Writes the game's screens into docs/guide.md: every captured block is
# replaced by what korvalis-headless shows at the end of its key script
# (conventions in captures.sh). With --lang en, the English screens into
# docs/guide.en.md.
#
#   docs/guide/update.sh build-test          # a build directory
#   docs/guide/update.sh path/to/korvalis-headless
#   docs/guide/update.sh --lang en build-test
#
# The guide is only rewritten when every capture could be taken.
set -u
# shellcheck source=captures.sh
source "$(dirname "${BASH_SOURCE[0]}")/captures.sh"

guide_setup "$@"

walk_guide update "$headless" "$work" >/dev/null
rc=$?
if [ "$rc" -ne 0 ]; then
    echo "docs/$GUIDE_NAME left as it was." >&2
    exit "$rc"
fi
if cmp -s "$work/guide.md" "$GUIDE_FILE"; then
    echo "docs/$GUIDE_NAME already shows the game's screens."
else
    cp "$work/guide.md" "$GUIDE_FILE"
    echo "docs/$GUIDE_NAME: screens taken anew from the game (git diff docs/$GUIDE_NAME shows what changed)."
fi
