# shellcheck shell=bash
# Shared by the end-to-end scripts (sourced, not run): their private tmux
# server's settings, and the orders menu as a player in a tmux pane sees it.
# The script that sources it has `capture SESSION` (the pane's screen into
# SCREEN), `press SESSION KEY...` (keys to the pane) and `fail MESSAGE`.

# write_tmux_conf FILE: the settings of a private tmux server: no delay after
# Esc, a terminal type the machine knows (left in TERMINAL), no status line,
# and panes that stay when their program ends.
write_tmux_conf() {
    TERMINAL=tmux-256color
    infocmp "$TERMINAL" >/dev/null 2>&1 || TERMINAL=screen-256color
    infocmp "$TERMINAL" >/dev/null 2>&1 || TERMINAL=screen
    printf '%s\n' 'set -g escape-time 0' "set -g default-terminal $TERMINAL" 'set -g status off' \
        'set -g history-limit 200' 'set -g remain-on-exit on' 'set -g exit-empty off' >"$1"
}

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
