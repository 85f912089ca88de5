#!/usr/bin/env bash
# Fails when a screen captured in docs/guide.md is no longer what the game
# shows: names the capture, its line in the guide and the first screen line
# that differs. Conventions in captures.sh; docs/guide/update.sh takes the
# screens anew. With --lang en, the English guide docs/guide.en.md against
# the game in English.
#
#   docs/guide/check.sh build-test          # a build directory
#   docs/guide/check.sh path/to/korvalis-headless
#   docs/guide/check.sh --lang en build-test
#
# Exit status: 0 all captures match, 1 a capture differs, 2 the guide, a key
# script or the arguments are broken.
set -u
# shellcheck source=captures.sh
source "$(dirname "${BASH_SOURCE[0]}")/captures.sh"

guide_setup "$@"

walk_guide check "$headless" "$work"
