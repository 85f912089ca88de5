#!/usr/bin/env bash
# Fails when a screen captured in docs/guide.md is no longer what the game
# shows: names the capture, its line in the guide and the first screen line
# that differs. Conventions in captures.sh; docs/guide/update.sh takes the
# screens anew.
#
#   docs/guide/check.sh build-test          # a build directory
#   docs/guide/check.sh path/to/korvalis-headless
#
# Exit status: 0 all captures match, 1 a capture differs, 2 the guide, a key
# script or the arguments are broken.
set -u
# shellcheck source=captures.sh
source "$(dirname "${BASH_SOURCE[0]}")/captures.sh"

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD-DIR|KORVALIS-HEADLESS" >&2
    exit 2
fi
headless=$(headless_binary "$1") || exit 2
work=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-guide.XXXXXX")
trap 'rm -rf "$work"' EXIT

walk_guide check "$headless" "$work"
