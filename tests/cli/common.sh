# shellcheck shell=bash
# What the command-line checks share: a scratch folder removed at the end, a
# count of failed checks, and the verdict.
#
#   source common.sh NAME    (NAME names the scratch folder and the verdict)

CHECKS_NAME=$1
# The checks read the game's German screens whatever the caller's locale.
unset LANGUAGE LC_MESSAGES
export LC_ALL=C.UTF-8
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-$CHECKS_NAME.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
FAILED=0
fail() {
    echo "FAIL: $*"
    FAILED=$((FAILED + 1))
}

# The last line of a check script: its verdict and exit status.
verdict() {
    if [ "$FAILED" -gt 0 ]; then
        echo "$CHECKS_NAME: $FAILED failed"
        exit 1
    fi
    echo "$CHECKS_NAME: all passed"
}
