# shellcheck shell=bash
# Shared by the end-to-end scripts (sourced, not run): the orders menu as a
# player in a tmux pane sees it. The script that sources it has
# `capture SESSION` (the pane's screen into SCREEN), `press SESSION KEY...`
# (keys to the pane) and `fail MESSAGE`.

# pick_item SESSION TEXT: moves the highlight of the orders menu to TEXT,
# which the status line at the bottom then shows.
pick_item() {
    local i
    for i in $(seq 1 14); do
        capture "$1"
        [[ "$(sed -n 25p <<<"$SCREEN")" =~ ^\ +$2$ ]] && return 0
        if [ "$i" = 7 ]; then press "$1" Right; else press "$1" Down; fi
        sleep 0.1
    done
    fail "the orders menu of $1 has no item '$2'"
}
