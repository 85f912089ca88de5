#!/usr/bin/env bash
# The include rules between the layers of src/. Calls and includes go one way:
# flow -> turn -> actions -> console -> state, with platform under console.
# Beside them, web (the club's door for browsers) includes only state, and
# no layer includes web: the game itself knows nothing of the web.
# Every file that includes what its layer must not is named with the include
# and the rule it breaks, and the check fails; the build runs it before the
# game library.
#
#   cmake/check_layers.sh SRC_DIR
set -u

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 SRC_DIR" >&2
    exit 2
fi
SRC=${1%/}

is_layer() {
    case "$1" in state | platform | console | actions | turn | flow | web) return 0 ;; *) return 1 ;; esac
}

# rule FROM TO HEADER: sets `broken` to the rule a file of layer FROM breaks
# by including HEADER of layer TO, empty when the include is allowed.
rule() {
    local from=$1 to=$2 header=$3
    broken=
    [ "$from" = "$to" ] && return
    if [ "$from" = web ]; then
        [ "$to" = state ] || broken="web includes only state/"
        return
    fi
    if [ "$to" = web ]; then
        broken="no layer includes web/: only app/ and the tests see it"
        return
    fi
    case "$from" in
        state) broken="state includes nothing of the other layers" ;;
        platform) [ "$to" = state ] || broken="platform sits under console: it includes only platform/ and state/" ;;
        *)
            # Above platform only the interface is seen; app/ picks the backend.
            if [ "$to" = platform ]; then
                [ "$header" = platform/Backend.h ] ||
                    broken="outside platform/ only the interface platform/Backend.h is included"
                return
            fi
            case "$from:$to" in
                console:state) ;;
                console:*) broken="console never includes flow/, turn/ or actions/" ;;
                actions:state | actions:console) ;;
                actions:*) broken="actions never includes turn/ or flow/" ;;
                turn:flow) broken="turn never includes flow/" ;;
                # flow is the top of src/: every layer below it is its to use.
            esac
            ;;
    esac
}

failures=0
report() { # FILE [LINE INCLUDE] RULE
    if [ $# -eq 2 ]; then
        echo "$1: $2" >&2
    else
        echo "$1:$2: $3: $4" >&2
    fi
    failures=$((failures + 1))
}

# Files outside any layer folder, or in a folder the rules do not know.
while IFS= read -r file; do
    rel=${file#"$SRC"/}
    layer=${rel%%/*}
    if [ "$layer" = "$rel" ]; then
        report "$file" "every file of src/ sits in a layer folder"
    elif ! is_layer "$layer"; then
        report "$file" "src/$layer/ is no layer of the include rules; give it its place in cmake/check_layers.sh"
    fi
done < <(find "$SRC" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) | sort)

while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    rel=${file#"$SRC"/}
    layer=${rel%%/*}
    is_layer "$layer" || continue  # already reported above
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*(\<[^\>]*\>|\"[^\"]*\") ]]; then
        include=${BASH_REMATCH[1]}
    else
        include=$text
    fi
    case "$include" in
        \<*\>)
            header=${include:1:${#include}-2}
            case "$header" in
                curses.h | ncurses.h | ncursesw/* | ncurses/* | term.h | termcap.h | unctrl.h | panel.h | menu.h | form.h)
                    [ "$layer" = platform ] || report "$file" "$line" "$include" "only src/platform includes curses"
                    ;;
            esac
            ;;
        \"*\")
            header=${include:1:${#include}-2}
            case "$header" in
                */../* | ../* | ./*)
                    report "$file" "$line" "$include" "an include names its layer folder (\"state/Cp850.h\"), never a relative path"
                    continue
                    ;;
                */*) ;;
                *) continue ;;  # beside the file, in its own layer
            esac
            to=${header%%/*}
            if ! is_layer "$to"; then
                report "$file" "$line" "$include" "$to/ is no layer of the include rules"
                continue
            fi
            rule "$layer" "$to" "$header"
            [ -n "$broken" ] && report "$file" "$line" "$include" "$broken"
            ;;
        *) report "$file" "$line" "$include" "an include this check cannot read" ;;
    esac
done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
    '^[[:space:]]*#[[:space:]]*include' "$SRC" | sort -t: -k1,1 -k2,2n)

if [ "$failures" -gt 0 ]; then
    echo "check_layers: $failures include(s) against the layer rules" \
        "(flow -> turn -> actions -> console -> state, platform under console, web on state)" >&2
    exit 1
fi
exit 0
