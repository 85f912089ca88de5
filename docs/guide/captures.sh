# shellcheck shell=bash
# Shared by update.sh and check.sh (sourced, not run): the screens captured
# in docs/guide.md, taken from the game itself, and in its English version
# docs/guide.en.md.
#
# Convention
#
#   In docs/guide.md a capture is a marker line followed directly by a text
#   block:
#
#       <!-- capture: first-game-orders.keys -->
#       ```text
#       ...the screen...
#       ```
#
#   docs/guide/first-game-orders.keys is a key script for korvalis-headless
#   (see README, "korvalis-headless"); its first line "#!korvalis seed N"
#   fixes the game. The script plays up to the screen to show and stops there:
#   the keys run out, and korvalis-headless prints the screen it was waiting
#   on. The block holds that whole screen, all 25 lines, blank ones included,
#   each with its trailing blanks cut, exactly as korvalis-headless prints it.
#   Nothing in the block is left out or added, so the check compares every
#   line of it.
#
#   Every *.keys file in docs/guide/ belongs to exactly one marker, and every
#   marker to a file; a script nobody shows, or a marker without its script,
#   is an error.
#
# Languages
#
#   docs/guide.md is German, the game's own language; docs/guide.en.md is the
#   same guide in English. Both show the same key scripts, each at its own
#   marker. The scripts work on the German guide and play the game with
#   `--lang de`, whatever the caller's locale; given `--lang en` before the
#   build directory, they work on docs/guide.en.md and play with `--lang en`.

GUIDE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SCREEN_ROWS=25

# guide_language LANG: the guide of a language, de or en. Sets GUIDE_LANG,
# GUIDE_NAME (guide.md, guide.en.md), GUIDE_FILE (its path) and GUIDE_OPTION
# (what to give the scripts for it: nothing for German, "--lang en ").
guide_language() {
    case $1 in
        de) GUIDE_NAME=guide.md ;;
        en) GUIDE_NAME=guide.en.md ;;
        *)
            echo "--lang takes de or en, not '$1'" >&2
            return 2
            ;;
    esac
    GUIDE_LANG=$1
    # How update.sh and check.sh are called for this guide, for the hints.
    GUIDE_OPTION=""
    [ "$GUIDE_LANG" = de ] || GUIDE_OPTION="--lang $GUIDE_LANG "
    GUIDE_FILE=$(cd "$GUIDE_DIR/.." && pwd)/$GUIDE_NAME
}
guide_language de

# headless_binary ARG: a korvalis-headless binary, or a build directory
# that holds one.
headless_binary() {
    local arg=$1
    if [ -d "$arg" ]; then arg=$arg/korvalis-headless; fi
    if [ ! -x "$arg" ]; then
        echo "no korvalis-headless at '$1' (give the program or its build directory)" >&2
        return 2
    fi
    printf '%s\n' "$arg"
}

# capture_screen HEADLESS KEYS OUT: plays KEYS and writes the screen where it
# stopped to OUT. Fails unless the game ran as planned: keys used up (3) or
# the game ended by itself (0), and a whole screen came out.
capture_screen() {
    local headless=$1 keys=$2 out=$3 rc lines
    # The seed line of the script decides the game, not the caller's shell.
    # The guide's language decides the texts, not the caller's locale.
    env -u KORVALIS_SEED timeout 60 "$headless" --lang "$GUIDE_LANG" --keys "$keys" >"$out" 2>"$out.err"
    rc=$?
    if [ "$rc" -ne 0 ] && [ "$rc" -ne 3 ]; then
        echo "$(basename "$keys"): korvalis-headless ended with status $rc:" >&2
        sed 's/^/  /' "$out.err" >&2
        return 1
    fi
    lines=$(wc -l <"$out")
    if [ "$lines" -ne "$SCREEN_ROWS" ]; then
        echo "$(basename "$keys"): korvalis-headless printed $lines lines, not a screen of $SCREEN_ROWS" >&2
        return 1
    fi
}

# guide_setup ARGS...: the command line check.sh and update.sh share: an
# optional `--lang de|en` (or `--lang=en`), then a build directory or the
# korvalis-headless binary. Sets the guide's language (guide_language),
# `headless` and a scratch folder `work`, removed when the script ends.
guide_setup() {
    local usage="usage: $0 [--lang de|en] BUILD-DIR|KORVALIS-HEADLESS"
    case ${1:-} in
        --lang)
            if [ $# -lt 2 ]; then
                echo "$usage" >&2
                exit 2
            fi
            guide_language "$2" || exit 2
            shift 2
            ;;
        --lang=*)
            guide_language "${1#--lang=}" || exit 2
            shift
            ;;
    esac
    if [ $# -ne 1 ]; then
        echo "$usage" >&2
        exit 2
    fi
    headless=$(headless_binary "$1") || exit 2
    work=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-guide.XXXXXX")
    trap 'rm -rf "$work"' EXIT
}

# walk_guide MODE HEADLESS WORKDIR: reads the guide (docs/guide.md, or
# docs/guide.en.md in English) and writes it to WORKDIR/guide.md with every
# captured block as the game shows it now (MODE update), or as it stands
# (MODE check). In check mode each block is
# compared with the game's screen, and every difference is reported with
# its capture and first differing line. Returns 0 when all is well, 1 when a
# capture differs (check), 2 when the guide or a script is broken.
walk_guide() {
    local mode=$1 headless=$2 work=$3
    local out=$work/guide.md line n=0 pending="" pending_at=0 captures=0 differing=0 broken=0
    local -a doc game
    local -A used=()
    : >"$out"
    while IFS= read -r line || [ -n "$line" ]; do
        n=$((n + 1))
        if [ -n "$pending" ]; then
            if [ "$line" != '```text' ]; then
                echo "$GUIDE_NAME:$pending_at: the capture of $pending is not followed by a \`\`\`text block" >&2
                broken=1
                pending=""
                printf '%s\n' "$line" >>"$out"
                continue
            fi
            printf '%s\n' "$line" >>"$out"
            # The block as the guide has it, up to its closing fence.
            doc=()
            local closed=0
            while IFS= read -r line; do
                n=$((n + 1))
                if [ "$line" = '```' ]; then closed=1; break; fi
                doc+=("$line")
            done
            if [ "$closed" -ne 1 ]; then
                echo "$GUIDE_NAME:$pending_at: the block of $pending is never closed" >&2
                return 2
            fi
            captures=$((captures + 1))
            if [ ! -f "$GUIDE_DIR/$pending" ]; then
                echo "$GUIDE_NAME:$pending_at: no key script docs/guide/$pending" >&2
                broken=1
                printf '%s\n' "${doc[@]}" '```' >>"$out"
                pending=""
                continue
            fi
            if [ -n "${used[$pending]:-}" ]; then
                echo "$GUIDE_NAME:$pending_at: $pending is captured twice (also at line ${used[$pending]})" >&2
                broken=1
            fi
            used[$pending]=$pending_at
            if ! capture_screen "$headless" "$GUIDE_DIR/$pending" "$work/screen"; then
                broken=1
                printf '%s\n' "${doc[@]}" '```' >>"$out"
                pending=""
                continue
            fi
            mapfile -t game <"$work/screen"
            if [ "$mode" = update ]; then
                printf '%s\n' "${game[@]}" '```' >>"$out"
            else
                printf '%s\n' "${doc[@]}" '```' >>"$out"
                local i max=${#game[@]}
                [ ${#doc[@]} -gt "$max" ] && max=${#doc[@]}
                for ((i = 0; i < max; i++)); do
                    if [ $i -ge ${#doc[@]} ] || [ $i -ge ${#game[@]} ] || [ "${doc[$i]}" != "${game[$i]}" ]; then
                        differing=$((differing + 1))
                        echo "$GUIDE_NAME:$((pending_at + 2 + i)): capture $pending differs from the game at screen line $((i + 1)) of ${#game[@]}:"
                        if [ $i -lt ${#doc[@]} ]; then
                            echo "  guide: |${doc[$i]}|"
                        else
                            echo "  guide: (the block ends after ${#doc[@]} lines)"
                        fi
                        if [ $i -lt ${#game[@]} ]; then
                            echo "  game:  |${game[$i]}|"
                        else
                            echo "  game:  (the screen ends after ${#game[@]} lines)"
                        fi
                        break
                    fi
                done
            fi
            pending=""
            continue
        fi
        printf '%s\n' "$line" >>"$out"
        if [[ "$line" =~ ^'<!-- capture: '([A-Za-z0-9._-]+\.keys)' -->'$ ]]; then
            pending=${BASH_REMATCH[1]}
            pending_at=$n
        fi
    done <"$GUIDE_FILE"
    if [ -n "$pending" ]; then
        echo "$GUIDE_NAME:$pending_at: the capture of $pending is not followed by a \`\`\`text block" >&2
        broken=1
    fi
    if [ "$captures" -eq 0 ]; then
        echo "$GUIDE_NAME: no captures found (markers '<!-- capture: NAME.keys -->')" >&2
        return 2
    fi
    local keys
    for keys in "$GUIDE_DIR"/*.keys; do
        [ -e "$keys" ] || continue
        if [ -z "${used[$(basename "$keys")]:-}" ]; then
            echo "docs/guide/$(basename "$keys"): no capture in $GUIDE_NAME uses this script" >&2
            broken=1
        fi
    done
    if [ "$broken" -ne 0 ]; then return 2; fi
    if [ "$differing" -ne 0 ]; then
        echo "$differing of $captures captures in docs/$GUIDE_NAME differ from the game."
        echo "If the game changed on purpose: docs/guide/update.sh ${GUIDE_OPTION}BUILD-DIR, then read the new screens against the text around them."
        return 1
    fi
    echo "$captures captures in docs/$GUIDE_NAME match the game."
    return 0
}
