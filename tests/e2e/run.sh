#!/usr/bin/env bash
# End-to-end tests: the real programs on a real terminal, in a private tmux
# server. Every wait polls the screen (or a log) until the expected text shows,
# with a deadline; no test relies on a fixed sleep.
#
#   tests/e2e/run.sh BUILD_DIR [CASE ...]
#
# Needs korvalis, korvalis-headless and korvalis_terminal_probe in BUILD_DIR.
set -u

if [ $# -lt 1 ]; then
    echo "usage: $0 BUILD_DIR [CASE ...]" >&2
    exit 2
fi
BUILD=$(cd "$1" && pwd) || exit 2
HERE=$(cd "$(dirname "$0")" && pwd)
GAME=$BUILD/korvalis
HEADLESS=$BUILD/korvalis-headless
PROBE=$BUILD/korvalis_terminal_probe
for program in "$GAME" "$HEADLESS" "$PROBE"; do
    if [ ! -x "$program" ]; then
        echo "e2e: $program is missing; build first" >&2
        exit 2
    fi
done
if ! command -v tmux >/dev/null; then
    echo "e2e: tmux is missing (apt-get install tmux)" >&2
    exit 2
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-e2e.XXXXXX")
SOCKET=korvalis-e2e-$$
CONF=$WORK/tmux.conf
# The game keeps its saves, safety points and colours under the home
# directory: every case gets a scratch one, never the caller's.
export HOME=$WORK/home
mkdir -p "$HOME"
unset XDG_DATA_HOME XDG_CONFIG_HOME
# tmux itself must read the panes as UTF-8 whatever the caller's locale is.
export LC_ALL=C.UTF-8
unset TMUX ESCDELAY

# shellcheck source=shared.sh
source "$(dirname "${BASH_SOURCE[0]}")/shared.sh"
write_tmux_conf "$CONF"

tm() { tmux -L "$SOCKET" -f "$CONF" "$@"; }
cleanup() {
    tm kill-server >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT

GAME_ENV="LC_ALL=C.UTF-8 LANG=C.UTF-8 KORVALIS_SEED=1 KORVALIS_PAUSE_MS=0"
PASSED=0
FAILED=0
FAILURE=""   # why the current case failed
SCREEN=""    # the last screen captured

now_ms() { date +%s%3N; }

fail() {
    [ -z "$FAILURE" ] && FAILURE=$1
    return 1
}

capture() { SCREEN=$(tm capture-pane -p -t "$1" 2>/dev/null); }

# wait_screen SESSION REGEX [SECONDS]: until a line of the screen matches.
wait_screen() {
    local session=$1 pattern=$2 deadline=$(($(now_ms) + ${3:-10} * 1000))
    while :; do
        capture "$session"
        grep -Eq -- "$pattern" <<<"$SCREEN" && return 0
        [ "$(now_ms)" -gt "$deadline" ] && break
        sleep 0.05
    done
    fail "timed out waiting for /$pattern/ on screen"
}

# wait_row SESSION ROW REGEX [SECONDS]: until that row (1-based) matches.
wait_row() {
    local session=$1 row=$2 pattern=$3 deadline=$(($(now_ms) + ${4:-10} * 1000))
    while :; do
        capture "$session"
        sed -n "${row}p" <<<"$SCREEN" | grep -Eq -- "$pattern" && return 0
        [ "$(now_ms)" -gt "$deadline" ] && break
        sleep 0.05
    done
    fail "timed out waiting for row $row to match /$pattern/"
}

# expect_row ROW REGEX: the last captured screen has that row.
expect_row() {
    sed -n "${1}p" <<<"$SCREEN" | grep -Eq -- "$2" || fail "row $1 does not match /$2/"
}

# wait_last_line SESSION REGEX [SECONDS]: until the last non-blank row matches.
wait_last_line() {
    local session=$1 pattern=$2 deadline=$(($(now_ms) + ${3:-10} * 1000))
    while :; do
        capture "$session"
        grep -v '^$' <<<"$SCREEN" | tail -1 | grep -Eq -- "$pattern" && return 0
        [ "$(now_ms)" -gt "$deadline" ] && break
        sleep 0.05
    done
    fail "timed out waiting for the last line to match /$pattern/"
}

# wait_file FILE REGEX [SECONDS]: until a line of the file matches.
wait_file() {
    local file=$1 pattern=$2 deadline=$(($(now_ms) + ${3:-10} * 1000))
    while :; do
        grep -Eq -- "$pattern" "$file" 2>/dev/null && return 0
        [ "$(now_ms)" -gt "$deadline" ] && break
        sleep 0.02
    done
    fail "timed out waiting for /$pattern/ in $(basename "$file")"
}

pane() { tm display-message -p -t "$1" "$2"; }

# wait_dead SESSION [SECONDS]: until the program in the pane has ended.
wait_dead() {
    local deadline=$(($(now_ms) + ${2:-10} * 1000))
    while [ "$(pane "$1" '#{pane_dead}')" != 1 ]; do
        if [ "$(now_ms)" -gt "$deadline" ]; then
            fail "the program did not end"
            return 1
        fi
        sleep 0.05
    done
}

# child_pid PARENT NAME: the process NAME whose parent is PARENT.
child_pid() {
    local f line
    for f in /proc/[0-9]*/stat; do
        read -r line <"$f" 2>/dev/null || continue
        if [[ $line =~ ^([0-9]+)\ \((.*)\)\ [A-Za-z]\ ([0-9]+)\  ]] &&
            [ "${BASH_REMATCH[2]}" = "$2" ] && [ "${BASH_REMATCH[3]}" = "$1" ]; then
            echo "${BASH_REMATCH[1]}"
            return 0
        fi
    done
    return 1
}

# A pane running an interactive shell, for cases that check what the game
# leaves behind. The shell remembers the terminal modes before the program
# and reports whether they are the same afterwards.
start_shell() { # SESSION [COLUMNS ROWS]
    tm new-session -d -s "$1" -x "${2:-80}" -y "${3:-25}" -c "$WORK" \
        "env -u PROMPT_COMMAND PS1='e2e\$ ' $GAME_ENV bash --norc --noprofile -i"
    wait_screen "$1" '^e2e\$' 10
}

run_in_shell() { # SESSION COMMAND
    tm send-keys -t "$1" -l "S0=\$(stty -g); $2; echo \"EXIT=\$?\"; [ \"\$(stty -g)\" = \"\$S0\" ] && echo TTY=same || echo TTY=changed"
    tm send-keys -t "$1" Enter
}

# After a program run from run_in_shell ended: exit status, terminal modes,
# full-screen mode left, cursor shown, and a shell that still echoes.
expect_restored() { # SESSION STATUS
    wait_screen "$1" "^EXIT=[0-9]+" 10 || return 1
    grep -q "^EXIT=$2\$" <<<"$SCREEN" || fail "expected a line 'EXIT=$2', got '$(grep '^EXIT=' <<<"$SCREEN")'"
    wait_screen "$1" '^TTY=' 5 || return 1
    grep -q '^TTY=same$' <<<"$SCREEN" || fail "the terminal modes differ from those before the program"
    [ "$(pane "$1" '#{alternate_on}')" = 0 ] || fail "the terminal is still in the full-screen (alternate) mode"
    [ "$(pane "$1" '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden"
    [ "$(pane "$1" '#{keypad_cursor_flag}')" = 0 ] || fail "the cursor keys are still in application mode"
    # The command line from before the game is back on screen.
    grep -q 'S0=\$(stty -g)' <<<"$SCREEN" || fail "the screen from before the program was not restored"
    tm send-keys -t "$1" -l 'echo "MARK-$((6*7))"'
    tm send-keys -t "$1" Enter
    wait_screen "$1" '^MARK-42$' 5 || return 1
    grep -q 'echo "MARK-\$((6\*7))"' <<<"$SCREEN" || fail "typed text is not echoed any more"
}

# A pane running a program directly; its exit status is kept by tmux.
start_program() { # SESSION COMMAND [COLUMNS ROWS]
    tm new-session -d -s "$1" -x "${3:-80}" -y "${4:-25}" -c "$WORK" "env $GAME_ENV $2"
}

# start_at_main_menu SESSION: the game started, past the banner, in its menu.
start_at_main_menu() {
    start_program "$1" "$GAME" || return 1
    wait_screen "$1" '^ +weiter$' || return 1
    tm send-keys -t "$1" x
    wait_row "$1" 25 '^ {35}Neues spiel$'
}

# name_player SESSION NAME PLANET [PLAYER-PROMPT PLANET-PROMPT]: answers the
# naming prompts of participant 0 (the prompts as patterns, German unless
# given).
name_player() {
    wait_screen "$1" "${4:-Spieler-Name  \\(0\\): *\$}" || return 1
    tm send-keys -t "$1" -l "$2"
    tm send-keys -t "$1" Enter
    wait_screen "$1" "${5:-Planet-Name \\(0\\): *\$}" || return 1
    tm send-keys -t "$1" -l "$3"
    tm send-keys -t "$1" Enter
}

run_case() {
    local name=$1
    FAILURE=""
    SCREEN=""
    local started=$(now_ms)
    "$name"
    local status=$?
    local took=$(($(now_ms) - started))
    if [ $status -eq 0 ] && [ -z "$FAILURE" ]; then
        PASSED=$((PASSED + 1))
        printf 'PASS  %s (%d ms)\n' "$name" "$took"
    else
        FAILED=$((FAILED + 1))
        printf 'FAIL  %s (%d ms): %s\n' "$name" "$took" "${FAILURE:-status $status}"
        if [ -n "$SCREEN" ]; then
            echo "----- last screen -----"
            printf '%s\n' "$SCREEN"
            echo "-----------------------"
        fi
    fi
    tm kill-session -t "$name" >/dev/null 2>&1
    return 0
}

# --- The game -------------------------------------------------------------------

# pick_item (shared.sh) presses keys through press.
press() {
    local s=$1
    shift
    tm send-keys -t "$s" "$@"
}

# What the walk-throughs wait for, in each language of the game.
declare -A TEXTS_de=(
    [next]='^ +weiter$' [newGame]='^ {35}Neues spiel$' [settings]='Voreinstellungen' [start]='^ {38}start$'
    [playerPrompt]='Spieler-Name  \(0\): *$' [planetPrompt]='Planet-Name \(0\): *$'
    [report]='Jahresbericht von Spieler Anna' [stone]='Stein: +552 \(\+52\)'
    [reallyQuit]='Wirklich beenen\?' [farewell]='Das war Korvalis 4'
)
declare -A TEXTS_en=(
    [next]='^ +next$' [newGame]='^ {36}New game$' [settings]='Settings' [start]='^ +Start$'
    [playerPrompt]='Player name +\(0\): *$' [planetPrompt]='Planet name \(0\): *$'
    [report]='Annual report of player Anna' [stone]='Stone: +552 \(\+52\)'
    [reallyQuit]='Really quit\?' [farewell]='End of Korvalis 4'
)

# new_game_in_shell SESSION HOME [OPTIONS [LANGUAGE]]: the default game
# started from the session's shell with HOME, up to the first orders menu of
# player Anna; LANGUAGE (de or en, de unless given) is the one the options choose.
new_game_in_shell() {
    local -n t=TEXTS_${4:-de}
    run_in_shell "$1" "HOME=$2 $GAME ${3:-}"
    wait_screen "$1" "${t[next]}" || return 1
    tm send-keys -t "$1" x
    wait_row "$1" 25 "${t[newGame]}" || return 1
    tm send-keys -t "$1" Enter
    wait_screen "$1" "${t[settings]}" || return 1
    tm send-keys -t "$1" Right Down Down Down Down
    wait_row "$1" 25 "${t[start]}" || return 1
    tm send-keys -t "$1" Enter
    name_player "$1" Anna Erde "${t[playerPrompt]}" "${t[planetPrompt]}" || return 1
    wait_screen "$1" "${t[report]}" || return 1
    tm send-keys -t "$1" x
    wait_screen "$1" "${t[stone]}" || return 1
}

# end_year SESSION YEAR: ends the human's year and waits for the next one's
# orders menu.
end_year() {
    pick_item "$1" 'Jahr beenden' || return 1
    tm send-keys -t "$1" Enter
    wait_screen "$1" "im Jahr $(($2)) / $(($2 + 1))" 20 || return 1
    tm send-keys -t "$1" x
    wait_screen "$1" 'Hauptmenü' || return 1
}

# quit_to_shell SESSION [LANGUAGE]: quits the running game and the program.
quit_to_shell() {
    local -n t=TEXTS_${2:-de}
    tm send-keys -t "$1" Escape
    wait_screen "$1" "${t[reallyQuit]}" || return 1
    tm send-keys -t "$1" Enter
    wait_row "$1" 25 "${t[newGame]}" || return 1
    tm send-keys -t "$1" Escape
    wait_screen "$1" "${t[farewell]}" || return 1
    tm send-keys -t "$1" x
}

# The game in English in a real terminal: the opening, a turn, and the
# line the shell gets for a game left unfinished.
an_english_game_in_the_terminal() {
    local s=an_english_game_in_the_terminal home=$WORK/home-english
    mkdir -p "$home"
    start_shell $s || return 1
    new_game_in_shell $s "$home" '--lang en' en || return 1
    wait_row $s 25 '^ +Buy buildings$' || return 1
    quit_to_shell $s en || return 1
    wait_screen $s '^To go on: korvalis --lang en --continue$' || return 1
    expect_restored $s 0 || return 1
    # The line as printed goes on in English, in the orders menu it was left in.
    run_in_shell $s "HOME=$home $GAME --lang en --continue"
    wait_row $s 25 '^ +Buy buildings$' || return 1
    # And so does --continue alone: the point keeps the language it was played in.
    quit_to_shell $s en || return 1
    expect_restored $s 0 || return 1
    run_in_shell $s "HOME=$home $GAME --continue"
    wait_row $s 25 '^ +Buy buildings$' || return 1
    quit_to_shell $s en || return 1
    expect_restored $s 0 || return 1
}

quit_then_continue() {
    local s=quit_then_continue home=$WORK/home-continue
    mkdir -p "$home"
    start_shell $s || return 1
    new_game_in_shell $s "$home" || return 1
    # A building bought: the stocks to come back.
    pick_item $s 'Gebäude kaufen' || return 1
    tm send-keys -t $s Enter
    wait_screen $s '> Haupthaus \(stufe 1\)' || return 1
    tm send-keys -t $s Enter
    wait_screen $s '> Haupthaus \(stufe 2\)' || return 1
    tm send-keys -t $s Escape
    wait_screen $s 'Stein: +382 ' || return 1
    quit_to_shell $s || return 1
    wait_screen $s '^Weiterspielen: korvalis --continue$' || return 1
    expect_restored $s 0 || return 1
    ls "$home"/.local/share/korvalis/safety/*.txt >/dev/null 2>&1 || fail "no safety point under .local/share/korvalis"
    grep -qx 'reason beim Beenden' "$home"/.local/share/korvalis/safety/*.txt || fail "no point taken at the quit"
    [ ! -e "$WORK/KV1.dat" ] && [ ! -e "$WORK/safety" ] || fail "files were written into the working directory"
    tm send-keys -t $s -l clear
    tm send-keys -t $s Enter
    run_in_shell $s "HOME=$home $GAME --continue"
    wait_screen $s 'Hauptmenü' || return 1
    wait_screen $s 'Stein: +382 ' || return 1
    wait_screen $s 'Jahr 2200' || return 1
    wait_screen $s 'Anna' || return 1
    wait_screen $s 'Haupthaus: +2' || return 1
}

load_then_restore() {
    local s=load_then_restore home=$WORK/home-restore
    mkdir -p "$home"
    start_shell $s || return 1
    new_game_in_shell $s "$home" || return 1
    pick_item $s 'Spiel speichern' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'erfolgreich gespeichert' || return 1
    tm send-keys -t $s x
    wait_screen $s 'Hauptmenü' || return 1
    end_year $s 2200 || return 1
    end_year $s 2201 || return 1
    end_year $s 2202 || return 1
    wait_screen $s 'Jahr 2203' || return 1
    # The save from 2200 throws away three years of play.
    pick_item $s 'Spiel laden' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Jahr 2200' || return 1
    [ -e "$home/.local/share/korvalis/KV1.dat" ] || fail "the save is not under .local/share/korvalis"
    quit_to_shell $s || return 1
    expect_restored $s 0 || return 1
    tm send-keys -t $s -l clear
    tm send-keys -t $s Enter
    run_in_shell $s "HOME=$home $GAME --restore"
    wait_screen $s 'Sicherungspunkte' || return 1
    wait_screen $s '^ +[0-9]+ +2203 +Anna .*vor dem Laden' || return 1
    local number
    number=$(grep -E '^ +[0-9]+ +2203 +Anna .*vor dem Laden' <<<"$SCREEN" | awk '{print $1}')
    tm send-keys -t $s -l "$number"
    tm send-keys -t $s Enter
    wait_screen $s 'Hauptmenü' || return 1
    wait_screen $s 'Jahr 2203' || return 1
}

a_point_not_written_is_said_once() {
    # The safety folder turns into a plain file during the game: the next
    # point is said once not to be written, the game goes on without a word
    # more, and the shell line says --continue goes back to the last point
    # written, which it does once the folder is back.
    local s=a_point_not_written_is_said_once home=$WORK/home-unwritten
    local data=$WORK/home-unwritten/.local/share/korvalis
    mkdir -p "$home"
    start_shell $s || return 1
    new_game_in_shell $s "$home" || return 1
    [ -d "$data/safety" ] || fail "no safety folder after the first turn's point" || return 1
    mv "$data/safety" "$data/safety-kept" && echo 'kein Ordner' >"$data/safety"
    pick_item $s 'Jahr beenden' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'im Jahr 2200 / 2201' 20 || return 1
    tm send-keys -t $s x
    wait_screen $s '> Sicherungspunkt nicht geschrieben! <' || return 1
    tm send-keys -t $s x
    wait_screen $s 'Jahr 2201' || return 1
    # No word of the next point, nor of the one at the quit.
    end_year $s 2201 || return 1
    quit_to_shell $s || return 1
    wait_screen $s '^Weiterspielen: korvalis --continue \(zurück ins Jahr 2200\)$' || return 1
    expect_restored $s 0 || return 1
    [ "$(cat "$data/safety")" = 'kein Ordner' ] || fail "the file in the folder's place was changed" || return 1
    rm "$data/safety" && mv "$data/safety-kept" "$data/safety"
    tm send-keys -t $s -l clear
    tm send-keys -t $s Enter
    run_in_shell $s "HOME=$home $GAME --continue"
    wait_screen $s 'Hauptmenü' || return 1
    wait_screen $s 'Jahr 2200' || return 1
    wait_screen $s 'Stein: +552 \(\+52\)' || return 1
    # Its points are written again: the plain line.
    quit_to_shell $s || return 1
    wait_screen $s '^Weiterspielen: korvalis --continue$' || return 1
    expect_restored $s 0
}

MENU_ROWS=(
    '^ {9}Neues spiel( |$)'
    '^ {9}spiel laden( |$)'
    '^ {9}Missionen( |$)'
    '^ {9}Speichern / Laden( |$)'
    '^ {9}Ende( |$)'
)

expect_main_menu() {
    expect_row 1 '^ {4}- Korvalis 4 - Menü( |$)' || return 1
    local i
    for i in 0 1 2 3 4; do
        expect_row $((18 + i)) "${MENU_ROWS[$i]}" || return 1
    done
}

banner_then_main_menu() {
    start_shell banner_then_main_menu || return 1
    run_in_shell banner_then_main_menu "$GAME"
    wait_screen banner_then_main_menu 'wird geladen \.\. 100 %' || return 1
    wait_screen banner_then_main_menu '^ +weiter$' || return 1
    [ "$(pane banner_then_main_menu '#{alternate_on}')" = 1 ] || fail "the game does not use the full-screen mode"
    tm send-keys -t banner_then_main_menu x
    wait_row banner_then_main_menu 25 '^ {35}Neues spiel$' || return 1
    expect_main_menu || return 1
    # The highlight follows the arrow keys; the status line names it.
    tm send-keys -t banner_then_main_menu Down
    wait_row banner_then_main_menu 25 '^ {35}spiel laden$' || return 1
    tm send-keys -t banner_then_main_menu Up Up
    wait_row banner_then_main_menu 25 '^ {38}Ende$' || return 1
    tm send-keys -t banner_then_main_menu Down
    wait_row banner_then_main_menu 25 '^ {35}Neues spiel$'
}

escape_says_farewell_and_restores() {
    start_shell escape_says_farewell_and_restores || return 1
    run_in_shell escape_says_farewell_and_restores "$GAME"
    wait_screen escape_says_farewell_and_restores '^ +weiter$' || return 1
    tm send-keys -t escape_says_farewell_and_restores Enter
    wait_row escape_says_farewell_and_restores 25 '^ {35}Neues spiel$' || return 1
    tm send-keys -t escape_says_farewell_and_restores Escape
    wait_screen escape_says_farewell_and_restores 'Das war Korvalis 4' || return 1
    wait_screen escape_says_farewell_and_restores '^ +Ende$' || return 1
    # The farewell waits for a key; the game is still there.
    [ "$(pane escape_says_farewell_and_restores '#{alternate_on}')" = 1 ] || fail "the game ended before the key"
    tm send-keys -t escape_says_farewell_and_restores x
    expect_restored escape_says_farewell_and_restores 0
}

ctrl_c_in_menu_restores() {
    start_shell ctrl_c_in_menu_restores || return 1
    run_in_shell ctrl_c_in_menu_restores "$GAME"
    wait_screen ctrl_c_in_menu_restores '^ +weiter$' || return 1
    tm send-keys -t ctrl_c_in_menu_restores x
    wait_row ctrl_c_in_menu_restores 25 '^ {35}Neues spiel$' || return 1
    tm send-keys -t ctrl_c_in_menu_restores C-c
    expect_restored ctrl_c_in_menu_restores 130
}

sigterm_and_hangup_end_the_game() {
    local s=sigterm_and_hangup_end_the_game sig status pid
    for sig in TERM HUP; do
        [ $sig = TERM ] && status=143 || status=129
        start_shell $s || return 1
        run_in_shell $s "$GAME"
        wait_screen $s '^ +weiter$' || return 1
        tm send-keys -t $s x
        wait_row $s 25 '^ {35}Neues spiel$' || return 1
        pid=$(child_pid "$(pane $s '#{pane_pid}')" korvalis) || {
            fail "cannot find the game's process"
            return 1
        }
        kill -$sig "$pid"
        expect_restored $s $status || return 1
        tm kill-session -t $s
    done
}

small_window_waits_for_resize() {
    local s=small_window_waits_for_resize
    start_program $s "$GAME" 70 20 || return 1
    wait_screen $s 'mindestens 80 x 25 Zeichen' || return 1
    wait_screen $s '\(jetzt 70 x 20\)\.' || return 1
    grep -q 'wird geladen' <<<"$SCREEN" && fail "the banner runs in a window too small for it"
    tm resize-window -t $s -x 80 -y 25
    wait_screen $s 'wird geladen \.\. 100 %' || return 1
    wait_screen $s '^ +weiter$' || return 1
    tm send-keys -t $s x
    wait_row $s 25 '^ {35}Neues spiel$' || return 1
    # One column too few in the menu: the notice again, then the whole
    # screen redrawn once the window is large enough.
    tm resize-window -t $s -x 79 -y 25
    wait_screen $s '\(jetzt 79 x 25\)\.' || return 1
    tm resize-window -t $s -x 80 -y 25
    wait_row $s 25 '^ {35}Neues spiel$' || return 1
    expect_main_menu || return 1
    grep -q 'mindestens' <<<"$SCREEN" && fail "the notice is still on screen after the resize"
    # Keys work again after the wait.
    tm send-keys -t $s Down
    wait_row $s 25 '^ {35}spiel laden$'
}

settings_ask_again_until_valid() {
    local s=settings_ask_again_until_valid
    start_at_main_menu $s || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Voreinstellungen' || return 1
    wait_screen $s 'Spieler Anzahl 1( |$)' || return 1
    tm send-keys -t $s Enter
    wait_row $s 16 '^ {4}Spieleranzahl\(0-95\): *$' || return 1
    local answer
    for answer in 500 abc; do
        tm send-keys -t $s -l "$answer"
        wait_row $s 16 "^ {4}Spieleranzahl\\(0-95\\): $answer\$" || return 1
        tm send-keys -t $s Enter
        # Out of range or no number: the same question, at the same place.
        wait_row $s 16 '^ {4}Spieleranzahl\(0-95\): *$' || return 1
        grep -q "Spieler Anzahl 1" <<<"$SCREEN" || fail "the setting changed after '$answer'"
    done
    tm send-keys -t $s -l 2
    tm send-keys -t $s Enter
    wait_screen $s 'Spieler Anzahl 2( |$)'
}

colour_settings_and_cheat_pages() {
    local s=colour_settings_and_cheat_pages answer
    start_at_main_menu $s || return 1
    # F5: the background, then the nine foreground slots, one prompt each.
    tm send-keys -t $s F5
    wait_screen $s 'Farben-Einstellung' || return 1
    wait_row $s 9 'Hintergrund \(0-7\): *$' || return 1
    expect_row 4 '^ {13}0: Schwarz' || return 1
    tm send-keys -t $s -l 8
    tm send-keys -t $s Enter
    wait_row $s 9 'Hintergrund \(0-7\): *$' || return 1
    tm send-keys -t $s -l 1
    tm send-keys -t $s Enter
    for answer in 2 4 15 0 9 5 14 3 6; do
        wait_screen $s 'Farbe: *$' || return 1
        tm send-keys -t $s -l "$answer"
        tm send-keys -t $s Enter
    done
    wait_row $s 25 '^ {35}Neues spiel$' || return 1
    expect_main_menu || return 1
    # F1 F2 F3: the cheat pages, page 2 with the right arrow, Esc back.
    tm send-keys -t $s F1 F2 F3
    wait_screen $s 'Cheats \(Seite 1\)' || return 1
    wait_screen $s '^ {9}Spieler Name: Runde Backe \.+ keine Rohstoffe$' || return 1
    tm send-keys -t $s Right
    wait_screen $s 'Cheats \(Seite 2\)' || return 1
    tm send-keys -t $s Escape
    wait_screen $s 'Ein kleines Strategie Spiel' || return 1
    wait_row $s 25 '^ {35}Neues spiel$' || return 1
    expect_main_menu
}

a_year_of_the_default_game() {
    local s=a_year_of_the_default_game
    start_at_main_menu $s || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Voreinstellungen' || return 1
    tm send-keys -t $s Right Down Down Down Down
    wait_row $s 25 '^ {38}start$' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Spieler-Name  \(0\): *$' || return 1
    tm send-keys -t $s -l Abcdefghijklmnopqrst
    tm send-keys -t $s Enter
    wait_screen $s 'Planet-Name \(0\): *$' || return 1
    tm send-keys -t $s -l Erde
    tm send-keys -t $s Enter
    wait_screen $s '> Name oder Planetname zu Lange!\(max 20 Zeichen\) <' || return 1
    tm send-keys -t $s x
    name_player $s Anna Erde || return 1
    wait_screen $s 'Jahresbericht von Spieler Anna \( Erde \)' || return 1
    wait_screen $s 'im Jahr 2199 / 2200' || return 1
    wait_screen $s 'Steine: +500 \+ 52 = 552' || return 1
    tm send-keys -t $s x
    wait_screen $s 'Hauptmenü' || return 1
    wait_screen $s 'Einwohner: [0-9]+ \(\+ca\.15\)' || return 1
    wait_screen $s 'Stein: +552 \(\+52\)' || return 1
    wait_row $s 25 '^ {33}Gebäude kaufen$' || return 1
    tm send-keys -t $s Enter
    wait_screen $s '> Haupthaus \(stufe 1\)' || return 1
    wait_screen $s 'Steinkosten:  170 / 552' || return 1
    tm send-keys -t $s Enter
    wait_screen $s '> Haupthaus \(stufe 2\)' || return 1
    wait_screen $s 'Steinkosten:  240 / 382' || return 1
    tm send-keys -t $s Escape
    wait_screen $s 'Haupthaus: +2' || return 1
    tm send-keys -t $s Down Enter
    wait_screen $s '> Es ist noch zu früh für Kriege!\(ab 2220\)\. <' || return 1
    tm send-keys -t $s x
    wait_row $s 25 '^ {33}Gebäude kaufen$' || return 1
    tm send-keys -t $s Down Down
    wait_row $s 25 '^ {34}Jahr beenden$' || return 1
    tm send-keys -t $s Enter
    # the five computers play their year, then the next report is ours
    wait_screen $s 'im Jahr 2200 / 2201' || return 1
    tm send-keys -t $s x
    wait_screen $s 'Jahr 2201' || return 1
    tm send-keys -t $s Right Down
    wait_row $s 25 '^ {38}Ende$' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Wirklich beenen\?' || return 1
    tm send-keys -t $s Enter
    wait_row $s 25 '^ {35}Neues spiel$' || return 1
    expect_main_menu || return 1
    # back with the default settings
    tm send-keys -t $s Enter
    wait_screen $s 'Cpu Anzahl     5( |$)'
}

a_fleet_and_an_attack_in_the_terminal() {
    # Attacks from 2201 and 99999 resources: MainHouse 5 and Spaceport 4 in
    # 2200, "Einheit kaufen" as item 2, shuttles bought and listed; in 2201
    # an attack on a computer, won and plundered.
    local s=a_fleet_and_an_attack_in_the_terminal i
    start_at_main_menu $s || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Voreinstellungen' || return 1
    tm send-keys -t $s Down Down Down Enter
    wait_screen $s 'Rohstoffe\(50-99999\): *$' || return 1
    tm send-keys -t $s -l 99999
    tm send-keys -t $s Enter
    wait_screen $s 'Rohstoffe     99999' || return 1
    tm send-keys -t $s Right Enter
    wait_screen $s 'Angriffsperre\(ab 2200\): *$' || return 1
    tm send-keys -t $s -l 2200
    tm send-keys -t $s Enter
    wait_screen $s 'Angriffsperre 2200' || return 1
    tm send-keys -t $s Down Enter
    name_player $s Anna Erde || return 1
    wait_screen $s 'im Jahr 2199 / 2200' || return 1
    tm send-keys -t $s x
    wait_row $s 25 '^ {33}Gebäude kaufen$' || return 1
    tm send-keys -t $s Enter
    wait_screen $s '> Haupthaus \(stufe 1\)' || return 1
    tm send-keys -t $s Enter Enter Enter Enter
    wait_screen $s '> Haupthaus \(stufe 5\)' || return 1
    tm send-keys -t $s Down Down Down Down Down
    wait_screen $s '> Raumhafen \(stufe 0\)' || return 1
    tm send-keys -t $s Enter Enter Enter Enter
    wait_screen $s '> Raumhafen \(stufe 4\)' || return 1
    tm send-keys -t $s Escape
    wait_row $s 19 '^ {9}Einheit kaufen +Spiel laden$' || return 1
    tm send-keys -t $s Down Enter
    wait_screen $s '> kl\. Shuttle \(derzeitige anzahl 0\)' || return 1
    expect_row 18 '^ {9}kl\. Shuttle$' || return 1
    expect_row 19 '^ {9}zurück$' || return 1
    local wood metal
    wood=$(sed -nE 's/^ +Holzkosten: +50 \/ ([0-9]+).*/\1/p' <<<"$SCREEN")
    metal=$(sed -nE 's/^ +Metallkosten: +100 \/ ([0-9]+).*/\1/p' <<<"$SCREEN")
    [ -n "$wood" ] && [ -n "$metal" ] || fail "no shuttle prices of 50 wood and 100 metal on the pane" || return 1
    tm send-keys -t $s Enter
    wait_screen $s '> kl\. Shuttle \(derzeitige anzahl 1\)' || return 1
    wait_screen $s "Holzkosten: +50 / $((wood - 50)) " || return 1
    wait_screen $s "Metallkosten: 100 / $((metal - 100)) " || return 1
    # 199 more, then the unit list
    for i in $(seq 1 199); do printf 'Enter\n'; done | xargs tmux -L "$SOCKET" -f "$CONF" send-keys -t $s
    wait_screen $s '> kl\. Shuttle \(derzeitige anzahl 200\)' 20 || return 1
    tm send-keys -t $s Escape
    wait_row $s 25 '^ {33}Gebäude kaufen$' || return 1
    tm send-keys -t $s Down Down Down Down Enter
    wait_screen $s '^ {4}kl\. Shuttle {4}200 {7}0 {14}12 {8}4 {9}2$' || return 1
    tm send-keys -t $s Enter
    wait_row $s 25 '^ {33}Gebäude kaufen$' || return 1
    tm send-keys -t $s Down Down Down Enter
    # the computers play 2200; then our report of 2201
    wait_screen $s 'im Jahr 2200 / 2201' 20 || return 1
    tm send-keys -t $s x
    wait_row $s 25 '^ {33}Gebäude kaufen$' || return 1
    tm send-keys -t $s Down Down Enter
    wait_screen $s '- Korvalis 4 - Angriff' || return 1
    tm send-keys -t $s Down Enter
    wait_screen $s '1\. Angriff auf ' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Kampf wird Simuliert \.\.\. 100 %' 20 || return 1
    wait_screen $s '^ +weiter$' || return 1
    tm send-keys -t $s x
    wait_screen $s 'Gratuliere du hast gewonnen!' || return 1
    expect_row 7 '^ {19}kl\. Shuttle: {8}200 / 200 {11}0 / 0$' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Blünderung erfolgreich' || return 1
    tm send-keys -t $s Enter
    wait_row $s 25 '^ {33}Gebäude kaufen$' || return 1
    tm send-keys -t $s Right Down Down
    wait_row $s 25 '^ {38}Ende$' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Wirklich beenen\?' || return 1
    tm send-keys -t $s Enter
    wait_row $s 25 '^ {35}Neues spiel$'
}

a_mission_in_the_terminal() {
    # "Missionen" in the real terminal: name, code "1", the story, the game.
    local s=a_mission_in_the_terminal
    start_at_main_menu $s || return 1
    tm send-keys -t $s Down Down Enter
    wait_screen $s 'Wie ist dein Name: *$' || return 1
    tm send-keys -t $s -l Ida
    tm send-keys -t $s Enter
    wait_screen $s 'Code: *$' || return 1
    tm send-keys -t $s -l XYZ
    tm send-keys -t $s Enter
    wait_screen $s '> Code Falsch! <' || return 1
    tm send-keys -t $s x
    wait_screen $s 'Code: *$' || return 1
    tm send-keys -t $s 1 Enter
    wait_screen $s 'Mission 1: Cambridge' || return 1
    local page
    for page in 1 2 3; do
        wait_row $s 16 '^ {35}weiter' || return 1
        tm send-keys -t $s x
    done
    wait_row $s 16 '^ {35}beginnen' || return 1
    tm send-keys -t $s x
    wait_screen $s 'Jahresbericht von Spieler Ida' || return 1
    tm send-keys -t $s x
    wait_screen $s 'Mission: 1' || return 1
    tm send-keys -t $s Right Down Enter
    wait_screen $s 'Wirklich beenen\?' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Code: *$' || return 1
    tm send-keys -t $s 0 Enter
    # back in the main menu, the highlight on the item chosen before
    wait_row $s 25 '^ {36}Missionen$'
}

keys_typed_during_a_story_page_are_dropped() {
    # Enter hit again and again while the first story page is typed out: the
    # page is finished at once and stays, complete, until a fresh key; none
    # of the burst reaches the game behind it.
    local s=keys_typed_during_a_story_page_are_dropped
    tm new-session -d -s $s -x 80 -y 25 -c "$WORK" \
        "env LC_ALL=C.UTF-8 LANG=C.UTF-8 KORVALIS_SEED=1 KORVALIS_PAUSE_MS=3 $GAME"
    wait_screen $s '^ +weiter$' 20 || return 1
    tm send-keys -t $s x
    wait_row $s 25 '^ {35}Neues spiel$' 20 || return 1
    tm send-keys -t $s Down Down Enter
    wait_screen $s 'Wie ist dein Name: *$' || return 1
    tm send-keys -t $s -l Ida
    tm send-keys -t $s Enter
    wait_screen $s 'Code: *$' || return 1
    tm send-keys -t $s 1 Enter
    wait_screen $s 'Mission 1: Cambridge' || return 1
    tm send-keys -t $s Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter
    wait_row $s 16 '^ {35}weiter$' || return 1
    sleep 1
    capture $s
    expect_row 5 '^ {9}Mission 1: Cambridge$' || return 1
    expect_row 9 '^ {27}Hallo Junger Student Ida$' || return 1
    expect_row 11 '^ {19}Willkommen auf der Cambridge Universität\.$' || return 1
    expect_row 16 '^ {35}weiter$' || return 1
    # A fresh key turns the page.
    tm send-keys -t $s x
    wait_screen $s '^ {35}weiter$' || return 1
    wait_row $s 9 '^ *[^ ]' || return 1
    capture $s
    ! grep -q 'Hallo Junger Student Ida' <<<"$SCREEN" || fail "the key did not turn the page"
    ! grep -q 'Jahresbericht' <<<"$SCREEN" || fail "the burst reached the game"
}

handover_names_the_next_player_before_its_report() {
    # Two humans at one keyboard with --handover: before each one's year
    # report a plain page names who plays next, and waits for a key.
    local s=handover_names_the_next_player_before_its_report
    start_program $s "$GAME --handover" || return 1
    wait_screen $s '^ +weiter$' || return 1
    tm send-keys -t $s x
    wait_row $s 25 '^ {35}Neues spiel$' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Spieler Anzahl 1( |$)' || return 1
    tm send-keys -t $s Enter
    wait_row $s 16 '^ {4}Spieleranzahl\(0-95\): *$' || return 1
    tm send-keys -t $s -l 2
    tm send-keys -t $s Enter
    wait_screen $s 'Spieler Anzahl 2( |$)' || return 1
    tm send-keys -t $s Right Down Down Down Down
    wait_row $s 25 '^ {38}start$' || return 1
    tm send-keys -t $s Enter
    name_player $s Anna Erde || return 1
    wait_screen $s 'Spieler-Name  \(1\): *$' || return 1
    tm send-keys -t $s -l Bert
    tm send-keys -t $s Enter
    wait_screen $s 'Planet-Name \(1\): *$' || return 1
    tm send-keys -t $s -l Mars
    tm send-keys -t $s Enter
    wait_row $s 10 '^ {19}Anna ist am Zug$' || return 1
    ! grep -q 'Jahresbericht' <<<"$SCREEN" || fail "the report shows beside the page"
    tm send-keys -t $s x
    wait_screen $s 'Jahresbericht von Spieler Anna' || return 1
    tm send-keys -t $s x
    wait_screen $s 'Hauptmenü' || return 1
    pick_item $s 'Jahr beenden' || return 1
    tm send-keys -t $s Enter
    wait_row $s 10 '^ {19}Bert ist am Zug$' || return 1
    ! grep -Eq 'Jahresbericht|Erde|Mars' <<<"$SCREEN" || fail "a planet shows beside the page"
    tm send-keys -t $s x
    wait_screen $s 'Jahresbericht von Spieler Bert'
}

typing_outside_utf8_drops_only_what_it_cannot_read() {
    # A name pasted under LANG=C: the letters the locale cannot read are
    # dropped, the rest of the name arrives.
    local s=typing_outside_utf8_drops_only_what_it_cannot_read
    tm new-session -d -s $s -x 80 -y 25 -c "$WORK" \
        "env LC_ALL=C LANG=C KORVALIS_SEED=1 KORVALIS_PAUSE_MS=0 $GAME"
    wait_screen $s '^ +weiter$' || return 1
    tm send-keys -t $s x
    wait_row $s 25 '^ {35}Neues spiel$' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Voreinstellungen' || return 1
    tm send-keys -t $s Right Down Down Down Down Enter
    wait_screen $s 'Spieler-Name  \(0\): *$' || return 1
    tm send-keys -t $s -l 'Jörg Müller'
    wait_screen $s 'Spieler-Name  \(0\): Jrg Mller *$'
}

# same_rows FIRST LAST BEFORE AFTER SKIP...: rows FIRST..LAST of two screens
# are the same, except the rows named in SKIP.
same_rows() {
    local first=$1 last=$2 before=$3 after=$4 row
    shift 4
    for ((row = first; row <= last; row++)); do
        [[ " $* " == *" $row "* ]] && continue
        [ "$(sed -n "${row}p" <<<"$before")" = "$(sed -n "${row}p" <<<"$after")" ] ||
            fail "row $row changed: '$(sed -n "${row}p" <<<"$after")'" || return 1
    done
}

a_long_name_stays_on_its_row() {
    # 1500 characters typed at the name prompt: the echo ends before the last
    # column of the prompt's row, nothing else on screen changes, and the
    # name is refused as too long.
    local s=a_long_name_stays_on_its_row before
    start_at_main_menu $s || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Voreinstellungen' || return 1
    tm send-keys -t $s Right Down Down Down Down Enter
    wait_screen $s 'Spieler-Name  \(0\): *$' || return 1
    before=$SCREEN
    tm send-keys -t $s -l "$(printf 'x%.0s' {1..1500})"
    tm send-keys -t $s Enter
    wait_screen $s 'Planet-Name \(0\): *$' || return 1
    expect_row 5 '^ +Spieler-Name  \(0\): x{51}$' || return 1
    same_rows 1 25 "$before" "$SCREEN" 5 7 || return 1
    tm send-keys -t $s -l Erde
    tm send-keys -t $s Enter
    wait_screen $s '> Name oder Planetname zu Lange!\(max 20 Zeichen\) <' || return 1
    # Below the message area (rows 3 to 16) the screen is as before.
    same_rows 17 25 "$before" "$SCREEN"
}

keys_that_close_a_message_are_taken_whole() {
    # An arrow or an F-key closing a message, the title's "weiter", a report
    # page or the save confirmation is used up there: nothing of it is typed
    # into the next prompt or opens anything in the next menu. Sequences the
    # game has no key for (Home, F4 three ways, a bracketed paste's start) are
    # no key at all, there as anywhere.
    local s=keys_that_close_a_message_are_taken_whole
    start_program $s "$GAME" || return 1
    wait_screen $s '^ +weiter$' || return 1
    tm send-keys -t $s F5
    wait_row $s 25 '^ {35}Neues spiel$' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Voreinstellungen' || return 1
    tm send-keys -t $s Right Down Down Down Down
    wait_row $s 25 '^ {38}start$' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Spieler-Name  \(0\): *$' || return 1
    tm send-keys -t $s -l Abcdefghijklmnopqrst
    tm send-keys -t $s Enter
    wait_screen $s 'Planet-Name \(0\): *$' || return 1
    tm send-keys -t $s -l Erde
    tm send-keys -t $s Enter
    wait_screen $s '> Name oder Planetname zu Lange!\(max 20 Zeichen\) <' || return 1
    tm send-keys -t $s -H 1b 5b 48 1b 5b 31 34 7e 1b 4f 53 1b 5b 5b 44 1b 5b 32 30 30 7e
    tm send-keys -t $s Up
    wait_screen $s 'Spieler-Name  \(0\): *$' || return 1
    tm send-keys -t $s -l Anna
    wait_row $s 5 '^ {9}Spieler-Name  \(0\): Anna$' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Planet-Name \(0\): *$' || return 1
    tm send-keys -t $s -l Erde
    tm send-keys -t $s Enter
    wait_screen $s 'Jahresbericht von Spieler Anna \( Erde \)' || return 1
    wait_screen $s '- weiter -' || return 1
    # F5 at the report, then five steps down to "Spiel speichern": a help
    # page opened by what was left of the F5 would take the first of them.
    tm send-keys -t $s F5
    wait_row $s 25 '^ {33}Gebäude kaufen$' || return 1
    tm send-keys -t $s Down Down Down Down Down
    wait_row $s 25 '^ +Spiel speichern$' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'gespeichert!$' || return 1
    # F5 at the confirmation, then F5 in the menu: the colours.
    tm send-keys -t $s F5 F5
    wait_screen $s 'Farben-Einstellung' || return 1
    wait_row $s 9 'Hintergrund \(0-7\): *$'
}

a_recorded_game_replays_in_headless() {
    # korvalis --record writes the keys it reads; korvalis-headless plays the
    # record (with the seed its first line names) to the same screen.
    local s=a_recorded_game_replays_in_headless record=$WORK/recorded.keys
    tm new-session -d -s $s -x 80 -y 25 -c "$WORK" \
        "env LC_ALL=C.UTF-8 LANG=C.UTF-8 KORVALIS_PAUSE_MS=0 $GAME --record $record"
    wait_screen $s '^ +weiter$' || return 1
    tm send-keys -t $s x
    wait_row $s 25 '^ {35}Neues spiel$' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Voreinstellungen' || return 1
    tm send-keys -t $s Right Down Down Down Down Enter
    name_player $s 'Jö<a>' Erde || return 1
    wait_screen $s 'Jahresbericht von Spieler Jö<a>' || return 1
    tm send-keys -t $s x
    wait_row $s 25 '^ {33}Gebäude kaufen$' || return 1
    tm send-keys -t $s Enter
    wait_screen $s '> Haupthaus \(stufe 1\)' || return 1
    tm send-keys -t $s Enter
    wait_screen $s '> Haupthaus \(stufe 2\)' || return 1
    tm send-keys -t $s Down
    wait_screen $s '> Steingrube \(stufe 0\)' || return 1
    head -1 "$record" | grep -Eq '^#!korvalis seed [0-9]+$' || fail "the record names no seed" || return 1
    local replayed status
    replayed=$("$HEADLESS" --keys "$record" 2>/dev/null)
    status=$?
    [ $status = 3 ] || fail "replay: exit status $status, expected 3 (keys ran out)"
    [ "$replayed" = "$SCREEN" ] || {
        diff <(printf '%s\n' "$replayed") <(printf '%s\n' "$SCREEN") | head -20
        fail "the replayed record ends on another screen than the game"
    }
}

# seed_screen SESSION COMMAND: the year report of participant "A" on planet
# "B" in a default game started with COMMAND (it depends on the seed).
seed_screen() {
    start_program "$1" "$2" || return 1
    wait_screen "$1" '^ +weiter$' || return 1
    tm send-keys -t "$1" x
    wait_row "$1" 25 '^ {35}Neues spiel$' || return 1
    tm send-keys -t "$1" Enter
    wait_screen "$1" 'Voreinstellungen' || return 1
    tm send-keys -t "$1" Right Down Down Down Down Enter
    name_player "$1" A B || return 1
    wait_screen "$1" 'Jahresbericht von Spieler A' || return 1
    wait_screen "$1" 'Einwohner: .* = [0-9]+$'
}

seed_option_plays_the_seeded_game() {
    # --seed 5 plays the game KORVALIS_SEED=5 plays (and wins over the
    # KORVALIS_SEED=1 of the test environment); korvalis-headless agrees.
    local s=seed_option_plays_the_seeded_game by_option by_variable keys headless other
    seed_screen $s-option "$GAME --seed 5" || return 1
    by_option=$SCREEN
    seed_screen $s-variable "KORVALIS_SEED=5 $GAME" || return 1
    by_variable=$SCREEN
    tm kill-session -t $s-option
    tm kill-session -t $s-variable
    [ "$by_option" = "$by_variable" ] || {
        diff <(printf '%s\n' "$by_option") <(printf '%s\n' "$by_variable") | head -10
        fail "--seed 5 and KORVALIS_SEED=5 show different year reports"
    }
    keys='x<Enter><Right><Down><Down><Down><Down><Enter>A<Enter>B<Enter>'
    headless=$(printf '%s' "$keys" | "$HEADLESS" --seed 5 2>/dev/null)
    other=$(printf '%s' "$keys" | "$HEADLESS" --seed 1 2>/dev/null)
    [ "$headless" = "$by_option" ] || fail "korvalis --seed 5 and korvalis-headless --seed 5 differ"
    [ "$other" != "$headless" ] || fail "the seeds 1 and 5 give the same year report, which proves nothing"
    # Bad usage in a real terminal: one line, status 2, the terminal as it was.
    start_shell $s || return 1
    run_in_shell $s "$GAME --seed 5x"
    expect_restored $s 2 || return 1
    grep -q "^korvalis: --seed takes a whole number" <<<"$SCREEN" || fail "no message about the bad seed"
    [ "$(grep -c '^korvalis:' <<<"$SCREEN")" = 1 ] || fail "the bad seed gave more than one line"
}

suspend_and_resume() {
    local s=suspend_and_resume
    start_shell $s || return 1
    # A stopped job ends a command list, so the game runs on a line of its own.
    tm send-keys -t $s -l "$GAME"
    tm send-keys -t $s Enter
    wait_screen $s '^ +weiter$' || return 1
    tm send-keys -t $s x
    wait_row $s 25 '^ {35}Neues spiel$' || return 1
    tm send-keys -t $s C-z
    wait_screen $s 'Stopped' || return 1
    [ "$(pane $s '#{alternate_on}')" = 0 ] || fail "the suspended game keeps the full-screen mode"
    tm send-keys -t $s -l fg
    tm send-keys -t $s Enter
    # Back in the game: the whole menu is there again and keys work.
    wait_row $s 25 '^ {35}Neues spiel$' || return 1
    expect_main_menu || return 1
    tm send-keys -t $s Down
    wait_row $s 25 '^ {35}spiel laden$' || return 1
    tm send-keys -t $s Escape
    wait_screen $s 'Das war Korvalis 4' || return 1
    tm send-keys -t $s x
    wait_last_line $s '^e2e\$$' || return 1
    grep -q '^e2e\$ fg$' <<<"$SCREEN" || fail "the shell's screen from before the game is not back"
    tm send-keys -t $s -l 'echo "EXIT=$?"'
    tm send-keys -t $s Enter
    wait_screen $s '^EXIT=0$'
}

refuses_a_terminal_without_cursor_control() {
    local s=refuses_a_terminal_without_cursor_control
    start_shell $s || return 1
    tm send-keys -t $s -l "TERM=dumb $GAME; echo \"EXIT=\$?\""
    tm send-keys -t $s Enter
    wait_screen $s '^EXIT=[0-9]+$' || return 1
    grep -q '^EXIT=1$' <<<"$SCREEN" || fail "TERM=dumb: $(grep '^EXIT' <<<"$SCREEN"), expected EXIT=1"
    grep -q '^korvalis: .*TERM' <<<"$SCREEN" || fail "no message that names the terminal setting"
}

# --- korvalis-headless ------------------------------------------------------------

headless_is_repeatable_and_matches_the_terminal() {
    local s=headless_is_repeatable_and_matches_the_terminal keys='x<Down><Down>'
    printf '%s' "$keys" >"$WORK/keys"
    "$HEADLESS" --seed 1 --screens --keys "$WORK/keys" >"$WORK/run1" 2>/dev/null
    local status1=$?
    KORVALIS_SEED=7 "$HEADLESS" --screens --seed=1 <"$WORK/keys" >"$WORK/run2" 2>/dev/null
    local status2=$?
    [ $status1 = 3 ] && [ $status2 = 3 ] || fail "exit status $status1 and $status2 when the keys ran out, expected 3"
    [ "$(grep -c '^--- key [0-9]* ---$' "$WORK/run1")" = 4 ] || fail "expected 4 awaited-key screens"
    cmp -s "$WORK/run1" "$WORK/run2" || fail "two runs with the same seed and keys differ"
    # The real game, given the same keys, shows the same screen.
    start_program $s "$GAME" || return 1
    wait_screen $s '^ +weiter$' || return 1
    tm send-keys -t $s x Down Down
    wait_row $s 25 '^ {36}Missionen$' || return 1
    local headless
    headless=$(sed -n '/^--- end ---$/,$p' "$WORK/run1" | tail -n +2)
    [ "$headless" = "$SCREEN" ] || {
        diff <(printf '%s\n' "$headless") <(printf '%s\n' "$SCREEN") | head -20
        fail "korvalis-headless and the terminal show different screens"
    }
}

headless_plays_a_default_game() {
    # The year of the default game in tmux, as a key script: the same seed and
    # keys give the same screens, and the program ends by itself.
    local keys=$HERE/default-game.keys first second status
    first=$("$HEADLESS" --seed 7 --screens --keys "$keys" 2>"$WORK/err")
    status=$?
    [ $status = 0 ] || fail "default game: exit status $status, expected 0 ($(cat "$WORK/err"))"
    second=$("$HEADLESS" --seed 7 --screens --keys "$keys" 2>/dev/null)
    [ "$first" = "$second" ] || fail "two runs with the same seed and keys differ"
    local text
    for text in '> Name oder Planetname zu Lange!(max 20 Zeichen) <' 'im Jahr 2199 / 2200' \
        '> Haupthaus (stufe 2)' '> Es ist noch zu früh für Kriege!(ab 2220). <' 'im Jahr 2200 / 2201' \
        'Wirklich beenen?' 'Das war Korvalis 4'; do
        grep -qF -- "$text" <<<"$first" || fail "default game: never showed '$text'"
    done
}

headless_exit_status() {
    local out status
    out=$(printf 'x<Esc>x' | "$HEADLESS" --seed 1 2>/dev/null)
    status=$?
    [ $status = 0 ] || fail "a script that ends the game: exit status $status, expected 0"
    grep -q 'Das war Korvalis 4' <<<"$out" || fail "the farewell is not the last screen"
    [ "$(printf '%s\n' "$out" | wc -l)" = 25 ] || fail "the screen is not 25 lines"
    local err
    out=$(printf 'x' | "$HEADLESS" --seed 1 2>"$WORK/err")
    status=$?
    [ $status = 3 ] || fail "keys ran out: exit status $status, expected 3"
    grep -Eq '^ {9}Neues spiel' <<<"$out" || fail "the screen the keys ran out on is not printed"
    grep -q 'ran out' "$WORK/err" || fail "no message on standard error when the keys ran out"
    "$HEADLESS" --bogus </dev/null >/dev/null 2>&1
    status=$?
    [ $status = 2 ] || fail "unknown option: exit status $status, expected 2"
    "$HEADLESS" --seed -4 </dev/null >/dev/null 2>&1
    status=$?
    [ $status = 2 ] || fail "bad seed: exit status $status, expected 2"
    "$HEADLESS" --keys "$WORK/no-such-file" >/dev/null 2>&1
    status=$?
    [ $status = 2 ] || fail "missing key file: exit status $status, expected 2"
    "$HEADLESS" --help | grep -q -- '--screens' || fail "--help does not explain --screens"
    "$HEADLESS" --help | grep -q -- '--check' || fail "--help does not explain --check"
}

# play_script NAME KEYFILE SEED: runs korvalis-headless twice on the script,
# which must end the game by itself; the screens go to $WORK/NAME.
play_script() {
    local name=$1 keys=$2 seed=$3 status
    "$HEADLESS" --seed "$seed" --screens --keys "$keys" >"$WORK/$name" 2>"$WORK/$name.err"
    status=$?
    [ $status = 0 ] || fail "$name: exit status $status, expected 0 ($(cat "$WORK/$name.err"))"
    "$HEADLESS" --seed "$seed" --screens --keys "$keys" 2>/dev/null | cmp -s - "$WORK/$name" ||
        fail "$name: two runs with the same seed and keys differ"
}

# shows NAME TEXT: some screen of the run showed TEXT (fixed string).
shows() { grep -qF -- "$2" "$WORK/$1" || fail "$1: never showed '$2'"; }
never_shows() { ! grep -qE -- "$2" "$WORK/$1" || fail "$1: showed /$2/"; }

# pane_numbers FILE KEY: the "cost / stock" pairs of the screen under
# '--- key KEY ---', one "label cost stock" line each.
pane_numbers() {
    awk -v k="--- key $2 ---" '$0 == k {on = 1; next} /^--- / {on = 0} on' "$1" |
        sed -nE 's/^ +(erforderliche Einwohner|Steinkosten|Holzkosten|Metallkosten|Titan kosten): +([0-9]+) \/ ([0-9]+).*/\1 \2 \3/p'
}

# first_key FILE TEXT: number of the first screen showing TEXT.
first_key() { awk -v t="$2" '/^--- key /{k = $3} index($0, t) {print k; exit}' "$1"; }

headless_fleet() {
    # 99999 resources: MainHouse 5 and Spaceport 4 bring "Einheit kaufen" in
    # as item 2; one shuttle costs exactly what the pane showed; the unit
    # list shows it; buying on until the stock runs out is refused.
    play_script fleet "$HERE/fleet-game.keys" 5 || return 1
    grep -Eq '^ {9}Gebäude kaufen +Spiel speichern$' "$WORK/fleet" || fail "fleet: no nine-item orders menu"
    grep -Eq '^ {9}Einheit kaufen +Spiel laden$' "$WORK/fleet" || fail "fleet: 'Einheit kaufen' is not item 2"
    local before after
    before=$(first_key "$WORK/fleet" '> kl. Shuttle (derzeitige anzahl 0)')
    after=$(first_key "$WORK/fleet" '> kl. Shuttle (derzeitige anzahl 1)')
    [ -n "$before" ] && [ -n "$after" ] || fail "fleet: the purchase pane never showed counts 0 and 1" || return 1
    local screen
    screen=$(awk -v k="--- key $before ---" '$0 == k {on = 1; next} /^--- / {on = 0} on' "$WORK/fleet")
    grep -Eq '^ {9}kl\. Shuttle$' <<<"$screen" || fail "fleet: item 1 is not 'kl. Shuttle'"
    grep -Eq '^ {9}zurück$' <<<"$screen" || fail "fleet: item 2 is not 'zurück'"
    [ "$(sed -n '20,23p' <<<"$screen" | tr -d ' ')" = "" ] || fail "fleet: more than two items listed"
    # every stock went down by exactly the price the pane showed
    local lines=0 label cost stock label2 cost2 stock2
    while read -r label cost stock && read -r label2 cost2 stock2 <&3; do
        lines=$((lines + 1))
        [ "$label" = "$label2" ] && [ "$cost" = "$cost2" ] && [ $((stock - cost)) = "$stock2" ] ||
            fail "fleet: $label: $stock - $cost should leave $((stock - cost)), the pane shows $stock2"
    done < <(pane_numbers "$WORK/fleet" "$before" | sed 's/^\(erforderliche\|Titan\) /\1_/') \
        3< <(pane_numbers "$WORK/fleet" "$after" | sed 's/^\(erforderliche\|Titan\) /\1_/')
    [ $lines = 5 ] || fail "fleet: $lines cost lines instead of 5"
    grep -Eq '^ {4}Name {11}Anzahl {4}Entwickelt {5}Leben {5}Angriff {3}Verteidigung$' "$WORK/fleet" ||
        fail "fleet: no unit list headings"
    grep -Eq '^ {4}kl\. Shuttle {4}1 {9}0 {14}12 {8}4 {9}2$' "$WORK/fleet" ||
        fail "fleet: the unit list does not show one shuttle with life 12, attack 4, defence 2"
    # refused purchases change nothing: the count stays where it stopped
    local refused counts
    refused=$(first_key "$WORK/fleet" '> zu wenig Rohstoffe! <')
    [ -n "$refused" ] || fail "fleet: never refused with 'zu wenig Rohstoffe!'" || return 1
    counts=$(awk -v r="$refused" '/^--- key /{k = $3} k >= r - 1 && /derzeitige anzahl/' "$WORK/fleet" |
        sed -E 's/.*anzahl ([0-9]+)\).*/\1/' | sort -u)
    [ "$(wc -l <<<"$counts")" = 1 ] || fail "fleet: the count changed after the refusal: $(echo $counts)"
}

# stone_near FILE KEY before|after: the Stone stock of the last status screen
# before that key, or of the first one after it.
stone_near() {
    awk -v k="$2" -v dir="$3" '
        /^--- key / {key = $3; next}
        /^--- end ---$/ {key = 1e9; next}
        /^    Stein: +[0-9]+ \(\+/ {
            v = $2
            if (dir == "before" && key < k) last = v
            if (dir == "after" && key > k && !found) {found = 1; last = v}
        }
        END {print last}' "$1"
}

headless_attack_and_plunder() {
    # Attacks from 2201: 300 shuttles bought in 2200 beat a computer without
    # units; the plunder moves half its stock over; a second attack that year
    # is refused with both notices.
    play_script attack "$HERE/attack-game.keys" 5 || return 1
    shows attack '1. Angriff auf ' || return 1
    shows attack 'Kampf wird Simuliert ... 100 %' || return 1
    shows attack 'Gratuliere du hast gewonnen!' || return 1
    grep -Eq '^ {19}kl\. Shuttle: {8}300 / 300 {11}0 / 0$' "$WORK/attack" || fail "attack: no fleet table row"
    grep -Eq '^ {19}Todesstern: {9}0 / 0 {15}0 / 0$' "$WORK/attack" || fail "attack: the fleet table stops early"
    shows attack 'Kolo-Chance:      0 %' || return 1
    shows attack 'Blünderung erfolgreich' || return 1
    local confirm plundered loot before after
    confirm=$(first_key "$WORK/attack" '1. Angriff auf ')
    plundered=$(first_key "$WORK/attack" 'Blünderung erfolgreich')
    loot=$(sed -nE 's/^ {19}Stein: {4}([0-9]+)$/\1/p' "$WORK/attack" | head -1)
    before=$(stone_near "$WORK/attack" "$confirm" before)
    after=$(stone_near "$WORK/attack" "$plundered" after)
    [ -n "$loot" ] && [ -n "$before" ] && [ -n "$after" ] || fail "attack: stocks not found" || return 1
    [ $((before + loot)) = "$after" ] || fail "attack: $before Stone + $loot plundered shows as $after"
    shows attack '> du darfst dieses Jahr nicht mehr angreifen! <' || return 1
    shows attack '> Du hast dieses Jahr schon diesen Spieler angegriffen! <'
}

headless_missions() {
    # "Missionen": a name, a wrong code, mission 1 with its four story pages
    # and its two seats in their alliances, mission 2 by its code in small
    # letters, and "0" back to the main menu.
    play_script missions "$HERE/mission-game.keys" 5 || return 1
    shows missions 'Wie ist dein Name: Ida' || return 1
    shows missions '> Code Falsch! <' || return 1
    shows missions 'Mission 1: Cambridge' || return 1
    [ "$(grep -c '^ *weiter$' <(awk '/Mission 1: Cambridge/,/beginnen/' "$WORK/missions"))" -ge 3 ] ||
        fail "missions: mission 1 has fewer than four story pages"
    grep -Eq '^ {2}1 \(0\) +[0-9]+ +Ida +Anwerter 1$' "$WORK/missions" || fail "missions: Ida not in 'Anwerter 1'"
    grep -Eq '^ {2}2 \(1\) +[0-9]+ +Koal +Anwerter 2$' "$WORK/missions" || fail "missions: Koal not in 'Anwerter 2'"
    shows missions 'Mission: 1' || return 1
    shows missions 'Mission 2: Semester 1' || return 1
    shows missions 'Mission: 2' || return 1
    shows missions 'Das war Korvalis 4'
}

headless_name_cheats() {
    # "BFALK" in capitals and the planet "Borst 17": both cheats fire.
    play_script cheats "$HERE/cheat-game.keys" 5 || return 1
    grep -Eq '^ {24}Spezial\+\+ Cheat$' "$WORK/cheats" || fail "cheats: no 'Spezial++ Cheat' label"
    grep -Eq '^ {24}Rohstoff\+\+ Cheat$' "$WORK/cheats" || fail "cheats: no 'Rohstoff++ Cheat' label"
    shows cheats 'Haupthaus:    40' || return 1
    shows cheats 'Titan-Fabrik: 100' || return 1
    shows cheats 'Kolostation:    20' || return 1
    shows cheats 'Titan:     500000 + ' || return 1
    shows cheats 'Einwohner: 50000 + '
}

headless_refuses_bad_key_scripts() {
    local status
    mkdir -p "$WORK/a-folder"
    "$HEADLESS" --keys "$WORK/a-folder" >/dev/null 2>"$WORK/err"
    status=$?
    [ $status = 2 ] || fail "a folder as key file: exit status $status, expected 2"
    grep -q 'Is a directory' "$WORK/err" || fail "a folder as key file: no reason given"
    printf 'x\n<Enter><Foo>' | "$HEADLESS" --seed 1 >/dev/null 2>"$WORK/err"
    status=$?
    [ $status = 2 ] || fail "unknown key name: exit status $status, expected 2"
    grep -q "line 2, column 8: unknown key name '<Foo>'" "$WORK/err" || fail "unknown key name: $(cat "$WORK/err")"
    printf 'x<Down' | "$HEADLESS" --seed 1 >/dev/null 2>"$WORK/err"
    status=$?
    [ $status = 2 ] || fail "unfinished key name: exit status $status, expected 2"
    grep -q "line 1, column 2: unfinished key name '<Down'" "$WORK/err" || fail "unfinished: $(cat "$WORK/err")"
    printf 'x<Esc>x' | "$HEADLESS" --seed 0000000001 >/dev/null 2>&1
    status=$?
    [ $status = 0 ] || fail "--seed with leading zeros: exit status $status, expected 0"
}

headless_spying() {
    # MainHouse 30 and SpyCenter 4 in the first year; "Spionage" 0 allows one
    # report a year.
    play_script spy "$HERE/spy-game.keys" 5 || return 1
    shows spy '- Korvalis 4 - Spionieren' || return 1
    shows spy '- Korvalis 4 - Spionage Bericht' || return 1
    grep -Eq '^ {3}\S.* {2,}Schiff 1: 0 \(stufe 0\)$' "$WORK/spy" || fail "spy: no name and unit line on row 4"
    shows spy '    Gebaude 1: 1' || return 1
    shows spy '    Rohstoff 1: 1000' || return 1
    never_shows spy 'Schiff 2:|Rohstoff 2:|Gebaude 2:|Forschung [0-9]' || return 1
    shows spy '> Du darfst dieses Jahr nicht mehr spionieren! <'
    [ "$(grep -c '^ *- Korvalis 4 - Spionage Bericht' "$WORK/spy")" = 1 ] || fail "spy: more than one report"
}

headless_alliance_keys() {
    # An "Allianzen" game: key 1 without alliances, key 2 founds, key 1
    # leaves, nine more foundings, and the eleventh is refused.
    play_script alliances "$HERE/alliance-game.keys" 5 || return 1
    shows alliances '> Es gibt noch keine Alli! <' || return 1
    shows alliances 'Wie soll die neue Alli heisen: Sternenbund' || return 1
    shows alliances 'Alli:       Sternenbund (0)' || return 1
    shows alliances 'Mitglieder: 1' || return 1
    shows alliances '1) Allianz austreten' || return 1
    shows alliances 'Alli:       Bund 9 (9)' || return 1
    shows alliances '> Es gibt bereits zu viele Allis! <'
}

# --- Saved games, through korvalis-headless in a working directory of their own ---

# Keys from the main menu: a default game named Anna on Erde, the year 2200
# ended, then the report of 2201.
NEW_GAME_TO_2201='<Enter><Right><Down><Down><Down><Down><Enter>Anna<Enter>Erde<Enter>x<Down><Down><Enter>x'
SAVE_ORDER='<Down><Down><Down><Down><Down><Enter>'  # item 6 of the eight-item orders menu
LOAD_ORDER='<Right><Enter>'                          # item 7
QUIT_ORDER='<Right><Down><Enter><Enter>'             # item 8, "Ja"

# in_dir DIR SEED KEYS NAME: runs korvalis-headless in DIR with the keys; the
# screens go to $WORK/NAME, the exit status to $WORK/NAME.status.
in_dir() {
    printf '%s' "$3" >"$WORK/$4.keys"
    (cd "$1" && "$HEADLESS" --seed "$2" --screens --keys "$WORK/$4.keys") >"$WORK/$4" 2>"$WORK/$4.err"
    echo $? >"$WORK/$4.status"
    [ "$(cat "$WORK/$4.status")" = 0 ] || fail "$4: exit status $(cat "$WORK/$4.status") ($(cat "$WORK/$4.err"))"
}

# screen_at FILE KEY: the screen shown when key KEY was awaited.
screen_at() { awk -v k="--- key $2 ---" '$0 == k {on = 1; next} /^--- / {on = 0} on' "$1"; }

# first_key_after FILE KEY TEXT: the first key from KEY on whose screen shows TEXT.
first_key_after() {
    awk -v from="$2" -v t="$3" '/^--- key /{k = $3; next} /^--- end ---$/{k = 1e9} k >= from && index($0, t) {print k; exit}' "$1"
}

size_of() { stat -c %s "$1" 2>/dev/null; }

# rows_joined FILE ROW: for every screen, that row padded to 80 columns and
# the next row after it, on one line.
rows_joined() {
    awk -v r="$2" '/^--- /{n = 0; next} {n++} n == r {line = sprintf("%-80s", $0)} n == r + 1 {print line $0}' "$1"
}

headless_saves_and_loads_a_game() {
    # A default game saved in Anna's turn of 2201, ended, and loaded again
    # from the main menu: the same status screen, number for number.
    local dir=$WORK/saves-roundtrip
    mkdir -p "$dir"
    in_dir "$dir" 7 "x${NEW_GAME_TO_2201}${SAVE_ORDER}x${QUIT_ORDER}<Down><Enter>0<Enter>${QUIT_ORDER}<Esc>x" roundtrip ||
        return 1
    [ "$(size_of "$dir/KV1.dat")" = 20132 ] || fail "KV1.dat has $(size_of "$dir/KV1.dat") bytes, expected 20132"
    [ "$(size_of "$dir/KV2.dat")" = 19384 ] || fail "KV2.dat has $(size_of "$dir/KV2.dat") bytes, expected 19384"
    [ ! -e "$dir/KV1m.dat" ] && [ ! -e "$dir/KV2m.dat" ] || fail "a free game wrote the mission slot"
    # The pair, and beside it the game's news and chronicle.
    [ "$(ls "$dir" | tr '\n' ' ')" = "KV1.chronicle KV1.dat KV1.news KV2.dat " ] ||
        fail "other files than the pair and its log in the folder: $(ls "$dir")"
    # Each file is confirmed on its own row, rows 12 and 14, with the rows
    # below them empty: a path longer than the 39 columns the message leaves
    # it gives up its start to "...".
    local confirmed path shown
    for confirmed in 12:KV1.dat 14:KV2.dat; do
        path=$(cd "$dir" && pwd -P)/${confirmed#*:}
        shown=$path
        [ ${#path} -gt 39 ] && shown=...${path: -36}
        rows_joined "$WORK/roundtrip" "${confirmed%%:*}" |
            grep -qxF -- "$(printf '%-80s' "              \"$shown\" erfolgreich gespeichert!")" ||
            fail "roundtrip: ${confirmed#*:} was not confirmed alone on row ${confirmed%%:*}" || return 1
    done
    local before asked after
    before=$(first_key_after "$WORK/roundtrip" 1 'Jahr 2201')
    asked=$(first_key_after "$WORK/roundtrip" 1 'Was laden (0=Spiel,1=Mission):')
    [ -n "$before" ] && [ -n "$asked" ] || fail "roundtrip: no orders menu of 2201 or no load question" || return 1
    after=$(first_key_after "$WORK/roundtrip" "$asked" 'Jahr 2201')
    [ -n "$after" ] || fail "roundtrip: the loaded game never showed the year 2201" || return 1
    grep -q 'Spieler Anna' <<<"$(screen_at "$WORK/roundtrip" "$after")" || fail "roundtrip: not Anna's turn after the load"
    diff <(screen_at "$WORK/roundtrip" "$before") <(screen_at "$WORK/roundtrip" "$after") >"$WORK/roundtrip.diff" ||
        fail "roundtrip: the loaded game's status screen differs: $(head -6 "$WORK/roundtrip.diff")"
    # no year report for Anna between the question and her turn: it was produced before the save
    [ "$(first_key_after "$WORK/roundtrip" "$asked" 'im Jahr 2200 / 2201')" = "" ] ||
        fail "roundtrip: the loaded turn produced a second time"
}

headless_save_failures_keep_the_old_pair() {
    # A pair saved before; then saves that cannot be written: under a file
    # size limit of 8 KiB (the game must not die of SIGXFSZ), and into a
    # folder that does not exist (set on the path screen).
    local dir=$WORK/saves-failing
    mkdir -p "$dir"
    in_dir "$dir" 7 "x${NEW_GAME_TO_2201}${SAVE_ORDER}x${QUIT_ORDER}<Esc>x" failing-first || return 1
    local sum
    # The pair and the log files saved with it.
    sum=$(cd "$dir" && sha256sum KV1.dat KV2.dat KV1.news KV1.chronicle)
    # Another game (two MainHouse levels bought), so a save would change the pair.
    printf '%s' "x${NEW_GAME_TO_2201}<Enter><Enter><Enter><Esc>${SAVE_ORDER}x${QUIT_ORDER}<Esc>x" >"$WORK/limit.keys"
    # The limit binds the game only; its screens go through a pipe.
    (cd "$dir" && ulimit -f 8 && exec "$HEADLESS" --seed 8 --screens --keys "$WORK/limit.keys") 2>"$WORK/limit.err" |
        cat >"$WORK/limit"
    local status=${PIPESTATUS[0]}
    [ "$status" = 0 ] || fail "under ulimit -f 8 the game ended with status $status ($(cat "$WORK/limit.err"))"
    shows limit '> Speicherung fehlgeschlagen <' || return 1
    never_shows limit 'erfolgreich gespeichert' || return 1
    [ "$(cd "$dir" && sha256sum KV1.dat KV2.dat KV1.news KV1.chronicle)" = "$sum" ] ||
        fail "the failed save changed the old pair or its log"
    [ "$(ls "$dir" | wc -l)" = 4 ] || fail "the failed save left files behind: $(ls "$dir")"

    # "Speichern / Laden" (item 4), both prefixes, then back up to "Neues spiel"
    in_dir "$dir" 7 "x<Down><Down><Down><Enter>$dir/fehlt/G<Enter>$dir/fehlt/M<Enter><Up><Up><Up>${NEW_GAME_TO_2201}${SAVE_ORDER}x${QUIT_ORDER}<Esc>x" \
        missing || return 1
    # The files of the folder the game plays in are shown by their names.
    shows missing "Spiel:    KV1.dat" || return 1
    shows missing "Misionen: KV1m.dat" || return 1
    shows missing '> Speicherung fehlgeschlagen <' || return 1
    [ "$(cd "$dir" && sha256sum KV1.dat KV2.dat KV1.news KV1.chronicle)" = "$sum" ] ||
        fail "the save into a missing folder changed the old pair or its log"
    [ ! -e "$dir/fehlt" ] || fail "the missing folder was made"
}

# patch FILE OFFSET BYTES...: writes the bytes (hex) at the offset.
patch() {
    local file=$1 offset=$2
    shift 2
    printf "$(printf '\\x%s' "$@")" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

headless_check_passes_a_sound_game() {
    # --check after every turn: a saved game loaded and played on keeps every
    # rule of the record. (A record that breaks one cannot be loaded: the
    # loader refuses the same values, see headless_refuses_damaged_saves.)
    local dir=$WORK/saves-check
    mkdir -p "$dir"
    in_dir "$dir" 7 "x${NEW_GAME_TO_2201}${SAVE_ORDER}x${QUIT_ORDER}<Esc>x" check-save || return 1
    printf '%s' "x<Down><Enter>0<Enter><Down><Down><Enter>xxxxxxxxxxxxxxxxxxxx${QUIT_ORDER}<Esc>x" >"$WORK/check.keys"
    (cd "$dir" && "$HEADLESS" --check --seed 7 --screens --keys "$WORK/check.keys") >"$WORK/check.out" 2>"$WORK/check.err"
    local status=$?
    [ $status = 0 ] || fail "--check on a sound game: exit status $status ($(cat "$WORK/check.err"))" || return 1
    shows check.out 'Jahr 2201' && never_shows check.out 'laden fehlgeschlagen'
}

headless_refuses_damaged_saves() {
    # One saved pair, damaged six ways; each load from the main menu says
    # "laden fehlgeschlagen" and the menu comes back.
    local good=$WORK/saves-good
    mkdir -p "$good"
    in_dir "$good" 7 "x${NEW_GAME_TO_2201}${SAVE_ORDER}x${QUIT_ORDER}<Esc>x" damaged-source || return 1
    local damage dir
    for damage in truncated-kv2 long-kv1 random-bytes counts-150 current-250 alliance-12 stock-below-zero; do
        dir=$WORK/saves-$damage
        mkdir -p "$dir"
        cp "$good/KV1.dat" "$good/KV2.dat" "$dir/"
        case $damage in
        truncated-kv2) truncate -s 19383 "$dir/KV2.dat" ;;
        long-kv1) printf '\0' >>"$dir/KV1.dat" ;;
        random-bytes)
            head -c 20132 /dev/urandom >"$dir/KV1.dat"
            head -c 19384 /dev/urandom >"$dir/KV2.dat"
            ;;
        counts-150) patch "$dir/KV1.dat" $((0x2F28)) 32 00 00 00 64 00 00 00 ;;  # 50 humans, 100 computers
        current-250) patch "$dir/KV1.dat" $((0x438C)) fa 00 00 00 ;;
        alliance-12) patch "$dir/KV1.dat" $((0x2BB4)) 0c 00 00 00 ;;
        stock-below-zero) patch "$dir/KV2.dat" 4 fb ff ff ff ;; # the first participant's stone: -5
        esac
        in_dir "$dir" 1 'x<Down><Enter>0<Enter>y<Esc>x' "load-$damage" || return 1
        shows "load-$damage" '> laden fehlgeschlagen <' || return 1
        grep -q 'Das war Korvalis 4' "$WORK/load-$damage" || fail "load-$damage: the game did not end through the menu"
    done
    # In a running game the orders menu refuses the same way and the turn
    # goes on unchanged.
    dir=$WORK/saves-current-250
    in_dir "$dir" 7 "x${NEW_GAME_TO_2201}${LOAD_ORDER}y${QUIT_ORDER}<Esc>x" orders-load || return 1
    shows orders-load '> Laden fehlgeschlagen <' || return 1
    local before message after
    before=$(first_key_after "$WORK/orders-load" 1 'Jahr 2201')
    message=$(first_key_after "$WORK/orders-load" 1 'Laden fehlgeschlagen')
    after=$(first_key_after "$WORK/orders-load" $((message + 1)) 'Jahr 2201')
    [ -n "$before" ] && [ -n "$after" ] || fail "orders-load: no orders menu before and after the refusal" || return 1
    diff <(screen_at "$WORK/orders-load" "$before" | head -17) <(screen_at "$WORK/orders-load" "$after" | head -17) \
        >/dev/null || fail "orders-load: the status screen changed after the refused load"
}

bench_plays_the_game_headless_plays() {
    # korvalis-bench types the settings as a player would: its record where the
    # human takes over is byte for byte the one korvalis-headless saves there.
    local bench=$BUILD/korvalis-bench
    [ -x "$bench" ] || fail "korvalis-bench is missing" || return 1
    mkdir -p "$WORK/bench" "$WORK/played"
    "$bench" --humans 1 --cpus 5 --years 10 --seed 42 --save "$WORK/bench" >"$WORK/bench.out" 2>&1 ||
        fail "korvalis-bench failed: $(cat "$WORK/bench.out")" || return 1
    grep -q '^ratio to the draw chain: [0-9.]*$' "$WORK/bench.out" || fail "no ratio to the draw chain" || return 1
    grep -q '^participant-turns: 60$' "$WORK/bench.out" || fail "ten years of six participants are not 60 turns"
    # the same settings typed into the game, saved at the first orders menu
    (cd "$WORK/played" &&
        printf '%s' 'x<Enter><Right><Down><Enter>10<Enter><Down><Down><Down><Enter>Spieler0<Enter>Planet0<Enter>x' \
            '<Down><Down><Down><Down><Down><Enter>x<Right><Down><Enter><Enter><Esc>x' |
        "$HEADLESS" --seed 42 >/dev/null 2>&1) || fail "korvalis-headless did not finish its game" || return 1
    cmp -s "$WORK/bench/KV1.dat" "$WORK/played/KV1.dat" && cmp -s "$WORK/bench/KV2.dat" "$WORK/played/KV2.dat" ||
        fail "the benchmark's record differs from the game's"
}

# --- The terminal backend, through the probe ------------------------------------------

probe_log() { echo "$WORK/probe-$1.log"; }

frame_fills_the_last_cell_without_scrolling() {
    local s=frame_fills_the_last_cell_without_scrolling
    start_program $s "$PROBE $(probe_log $s)" || return 1
    wait_row $s 25 '^╚═+╝$' || return 1
    local top bottom
    top="╔$(printf '═%.0s' $(seq 78))╗"
    bottom="╚$(printf '═%.0s' $(seq 78))╝"
    expect_row 1 "^$top\$" || return 1
    expect_row 2 '^║ PROBE-OBEN +║$' || return 1
    expect_row 24 '^║ PROBE-UNTEN +║$' || return 1
    expect_row 25 "^$bottom\$" || return 1
    expect_row 3 '^║ Grüße äöüß ÄÖÜ +║$' || return 1
    expect_row 4 '^║ Schatten ░▒▓█ +║$' || return 1
    grep -q '^utf8 1$' "$(probe_log $s)" || fail "a UTF-8 locale was not recognised"
    tm send-keys -t $s q
    wait_dead $s
}

ascii_without_utf8_locale() {
    local s=ascii_without_utf8_locale
    tm new-session -d -s $s -x 80 -y 25 -c "$WORK" "env LC_ALL=C LANG=C $PROBE $(probe_log $s)"
    wait_row $s 25 '^\+-+\+$' || return 1
    expect_row 1 '^\+-{78}\+$' || return 1
    expect_row 2 '^\| PROBE-OBEN +\|$' || return 1
    expect_row 3 '^\| Gruse aous AOU +\|$' || return 1
    expect_row 4 '^\| Schatten \.:## +\|$' || return 1
    grep -q '^utf8 0$' "$(probe_log $s)" || fail "the C locale was taken for UTF-8"
    tm send-keys -t $s q
    wait_dead $s
}

# sgr_before SCREEN_WITH_ESCAPES TEXT: the colour codes set right before TEXT.
sgr_before() {
    grep -o $'\\(\e\\[[0-9;]*m\\)*'"$2" <<<"$1" | head -1 | grep -o '[0-9;]*m' | tr -d m | tr ';' '\n' | sort -n | tr '\n' ' '
}

# has_codes "CODES" N...: every N is among the codes.
has_codes() {
    local codes=" $1 " n
    shift
    for n in "$@"; do
        [[ $codes == *" $n "* ]] || return 1
    done
}

colours_sixteen_and_eight() {
    local s=colours_sixteen_and_eight term codes
    for term in "$TERMINAL" screen; do
        tm new-session -d -s $s -x 80 -y 25 -c "$WORK" "env TERM=$term $GAME_ENV $PROBE $(probe_log $s)"
        wait_row $s 25 '╝$' || return 1
        codes=$(tm capture-pane -p -e -t $s)
        local bright dark
        bright=" $(sgr_before "$codes" HELLROT)"
        dark=" $(sgr_before "$codes" DUNKELROT)"
        if [ $term = screen ]; then
            # Eight colours: light red is bold red.
            has_codes "$bright" 1 31 44 || fail "TERM=$term: light red on blue came as [$bright]"
        else
            has_codes "$bright" 91 44 || fail "TERM=$term: light red on blue came as [$bright]"
        fi
        has_codes "$dark" 31 42 || fail "TERM=$term: red on green came as [$dark]"
        has_codes "$dark" 1 && fail "TERM=$term: dark red is bold"
        has_codes "$bright $dark" 5 && fail "TERM=$term: blinking text"
        tm send-keys -t $s q
        wait_dead $s || return 1
        tm kill-session -t $s
        [ -z "$FAILURE" ] || return 1
    done
}

keys_from_every_kind_of_terminal() {
    # The same keystrokes must give the same keys whatever terminal type the
    # program believes it runs on: its terminfo entry names some sequences,
    # the backend knows the rest.
    local term
    for term in "$TERMINAL" screen linux xterm; do
        infocmp "$term" >/dev/null 2>&1 || continue
        keys_as_terminal "$term" || return 1
    done
}

keys_as_terminal() {
    local term=$1 s=keys_from_every_kind_of_terminal log
    log=$WORK/probe-keys-$term.log
    tm new-session -d -s $s -x 80 -y 25 -c "$WORK" "env TERM=$term $GAME_ENV $PROBE $log"
    wait_file "$log" '^utf8 ' || return 1
    wait_row $s 25 '╝$' || return 1
    # Named keys as tmux sends them; cursor keys with Ctrl or Shift move too.
    tm send-keys -t $s Up Down Left Right C-Up S-Down PPage NPage F1 F2 F3 F5 Enter BSpace
    # PuTTY's F1..F3 and F5, SS3 F1, the Linux console's F1 and F5, the keypad
    # in application mode (1 and 0), Ctrl-H, LF, and keys the game has no use
    # for: Home and the start of a bracketed paste.
    tm send-keys -t $s -H 1b 5b 31 31 7e 1b 5b 31 32 7e 1b 5b 31 33 7e 1b 5b 31 35 7e
    tm send-keys -t $s -H 1b 4f 50 1b 5b 5b 41 1b 5b 5b 45 1b 4f 71 1b 4f 70 08 0a 1b 5b 48 1b 5b 32 30 30 7e
    # A German letter, a character without a code page 850 form, a letter.
    tm send-keys -t $s -l 'ä€z'
    wait_file "$log" '^122 0$' || return 1
    local expected got
    expected="72 1,80 1,75 1,77 1,72 1,80 1,73 1,81 1,59 1,60 1,61 1,63 1,13 0,8 0,59 1,60 1,61 1,63 1,59 1,59 1,63 1,49 0,48 0,8 0,13 0,132 0,122 0"
    got=$(grep -E '^[0-9]+ [01]$' "$log" | paste -sd, -)
    [ "$got" = "$expected" ] || fail "TERM=$term: got [$got], expected [$expected]"
    # Esc answers at once, not after curses' usual second.
    local t0 took
    t0=$(now_ms)
    tm send-keys -t $s Escape
    wait_file "$log" '^27 0$' 3 || return 1
    took=$(($(now_ms) - t0))
    [ $took -lt 800 ] || fail "TERM=$term: Esc took $took ms to arrive"
    tm send-keys -t $s q
    wait_dead $s || return 1
    tm kill-session -t $s
    [ -z "$FAILURE" ]
}

# The year counter of a long simulation: "3290 / 3291" gives 3290.
simulated_year() { capture "$1"; grep -Eo '^ +[0-9]+ / [0-9]+$' <<<"$SCREEN" | awk '{print $1}'; }

a_long_simulation_shows_its_years_and_answers_ctrl_c() {
    local s=a_long_simulation_shows_its_years_and_answers_ctrl_c
    start_shell $s || return 1
    run_in_shell $s "$GAME"
    wait_screen $s '^ +weiter$' || return 1
    tm send-keys -t $s x
    wait_row $s 25 '^ {35}Neues spiel$' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Spieler Anzahl 1( |$)' || return 1
    # 99 computers, 10000 simulated years, and no attack before 4000, so
    # nothing stops the computers for a notice: the game is busy throughout.
    tm send-keys -t $s Down Enter
    tm send-keys -t $s -l 99
    tm send-keys -t $s Enter
    wait_screen $s 'Cpu Anzahl +99( |$)' || return 1
    tm send-keys -t $s Right Enter
    tm send-keys -t $s -l 10000
    tm send-keys -t $s Enter
    wait_screen $s 'a\. simulieren 10000' || return 1
    tm send-keys -t $s Down Down Enter
    tm send-keys -t $s -l 4000
    tm send-keys -t $s Enter
    wait_screen $s 'Angriffsperre 4000' || return 1
    tm send-keys -t $s Down Enter
    name_player $s Ann Bo || return 1
    wait_screen $s 'Simulation l' || return 1
    wait_screen $s '^ +[0-9]+ / [0-9]+$' || return 1
    local first later
    first=$(simulated_year $s)
    sleep 1
    later=$(simulated_year $s)
    [ -n "$first" ] && [ -n "$later" ] && [ "$later" -gt "$first" ] ||
        fail "the year counter did not move ('$first', then '$later')" || return 1
    [ "$later" -lt 4000 ] || fail "the simulation reached $later before it was interrupted" || return 1
    local sent
    sent=$(now_ms)
    tm send-keys -t $s C-c
    wait_screen $s "^EXIT=[0-9]+" 2 || return 1
    local took=$(($(now_ms) - sent))
    [ "$took" -le 1000 ] || fail "Ctrl-C took $took ms to end the simulation" || return 1
    expect_restored $s 130
}

signals_restore_the_terminal() {
    local s=signals_restore_the_terminal sig status log
    for sig in TERM HUP INT QUIT USR1 USR2 ALRM SEGV; do
        log=$WORK/probe-signal-$sig.log
        status=$((128 + $(kill -l $sig)))
        start_shell $s || return 1
        run_in_shell $s "ulimit -c 0; $PROBE $log"
        wait_file "$log" '^utf8 ' || return 1
        wait_row $s 25 '╝$' || return 1
        if [ $sig = TERM ]; then
            # In the middle of a five-second sleep: the signal ends it at once.
            tm send-keys -t $s s
            wait_screen $s 'schlafe' || return 1
        fi
        local t0 pid
        pid=$(sed -n 's/^pid //p' "$log")
        t0=$(now_ms)
        kill -$sig "$pid"
        if [ $sig = SEGV ]; then
            # A crash: no orderly end, only the last-ditch restore, and the
            # program still dies of its signal.
            expect_restored $s $status || return 1
        else
            wait_file "$log" '^exit ' 3 || return 1
            [ $(($(now_ms) - t0)) -lt 2000 ] || fail "SIG$sig took $(($(now_ms) - t0)) ms to end the probe"
            grep -q "^exit $status\$" "$log" || fail "SIG$sig: $(grep '^exit' "$log"), expected exit $status"
            expect_restored $s $status || return 1
        fi
        tm kill-session -t $s
    done
}

# cpu_ticks PID: user and system time the process has used, in clock ticks.
cpu_ticks() {
    local line
    read -r line <"/proc/$1/stat" || return 1
    line=${line##*) }
    local fields
    read -ra fields <<<"$line"
    echo $((fields[11] + fields[12]))
}

waiting_does_not_spin() {
    local s=waiting_does_not_spin log pid before after
    log=$(probe_log $s)
    start_program $s "$PROBE $log" || return 1
    wait_file "$log" '^utf8 ' || return 1
    wait_row $s 25 '╝$' || return 1
    pid=$(sed -n 's/^pid //p' "$log")
    # Measured over one second each: waiting for a key, and sleeping.
    before=$(cpu_ticks "$pid")
    sleep 1
    after=$(cpu_ticks "$pid")
    [ $((after - before)) -le 10 ] || fail "waiting for a key used $((after - before)) ticks of CPU in a second"
    tm send-keys -t $s s
    wait_screen $s 'schlafe' || return 1
    before=$(cpu_ticks "$pid")
    sleep 1
    after=$(cpu_ticks "$pid")
    [ $((after - before)) -le 10 ] || fail "a pause used $((after - before)) ticks of CPU in a second"
    kill -TERM "$pid"
    wait_dead $s
}

# --- The club ---------------------------------------------------------------------

CLUB=$BUILD/korvalis-club

# new_club_game DIR NAME LOGINS: a club game of two computers, seeded.
new_club_game() {
    "$CLUB" "$1" new "$2" --humans "$3" --cpus 2 --seed 7 >/dev/null 2>&1 || fail "korvalis-club new $2 failed"
}

# folder_sums DIR: every file of a game folder with its checksum, the lock
# left out (flock'ed, it keeps its last holder's record).
# folder_sums FOLDER: every file of it with its checksum, the lock among them.
folder_sums() { (cd "$1" && for f in $(ls -A); do sha1sum "$f"; done); }

club_screen_plays_a_turn_and_comes_back() {
    local s=club_screen_plays_a_turn_and_comes_back dir=$WORK/club-screen me
    me=$(id -un)
    new_club_game "$dir" G "$me" || return 1
    # A second member, nobody, with a key of its own; the club's keys go
    # into the authorized_keys of a home made for the test.
    local admin=$WORK/home-club-admin
    mkdir -p "$admin"
    ssh-keygen -q -t ed25519 -N '' -C nobody -f "$admin/nobody" || fail "ssh-keygen failed" || return 1
    HOME=$admin "$CLUB" "$dir" add nobody "$admin/nobody.pub" >/dev/null || fail "korvalis-club add failed" || return 1
    new_club_game "$dir" Other "nobody,$me" || return 1
    # A home of its own: the club writes nothing there (no data directory,
    # no safety points).
    local home=$WORK/home-club
    mkdir -p "$home"
    start_shell $s || return 1
    run_in_shell $s "HOME=$home $GAME --club $dir"
    wait_screen $s '^ +1  G +2200  Du bist am Zug' || return 1
    # Only the games with a seat of the login; Other is nobody's turn.
    wait_screen $s '^ +2  Other +2200  nobody ist am Zug' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Welches Spiel \(1-2' || return 1
    # Somebody else's turn is not played.
    tm send-keys -t $s 2 Enter
    wait_screen $s 'Im Spiel Other ist nobody am Zug' || return 1
    tm send-keys -t $s x
    wait_row $s 25 '^ +Spielen$' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Welches Spiel' || return 1
    tm send-keys -t $s 1 Enter
    wait_row $s 25 '^ +Gebäude kaufen$' || return 1
    # While it is played, the club sees who plays it.
    "$CLUB" "$dir" list | grep -q "^G 2200 $me $me\$" || fail "list does not show $me playing G: $("$CLUB" "$dir" list)"
    pick_item $s 'Jahr beenden' || return 1
    tm send-keys -t $s Enter
    # One human seat: the year's end brings the club screen back, and the
    # next year is the same login's turn again, its report still to come.
    wait_screen $s 'Du bist wieder am Zug' 20 || return 1
    tm send-keys -t $s x
    wait_screen $s '^ +1  G +2201  Du bist am Zug' || return 1
    "$CLUB" "$dir" list | grep -q "^G 2201 $me -\$" || fail "list after the turn: $("$CLUB" "$dir" list)"
    tm send-keys -t $s Enter
    wait_screen $s 'Welches Spiel' || return 1
    tm send-keys -t $s 1 Enter
    wait_screen $s 'im Jahr 2200 / 2201' || return 1
    tm send-keys -t $s x
    wait_row $s 25 '^ +Gebäude kaufen$' || return 1
    # "Ende" breaks the turn off: the folder stays as the year's end left it.
    local before
    before=$(folder_sums "$dir/games/G")
    tm send-keys -t $s Escape
    wait_screen $s 'Wirklich beenen\?' || return 1
    tm send-keys -t $s Enter
    wait_screen $s 'Zug abgebrochen' || return 1
    [ "$(folder_sums "$dir/games/G")" = "$before" ] || fail "a turn broken off changed the game folder"
    tm send-keys -t $s x
    wait_row $s 25 '^ +Spielen$' || return 1
    tm send-keys -t $s Down Down Enter
    expect_restored $s 0 || return 1
    # --play of a game whose turn is not the login's: one line, status 1.
    "$GAME" --club "$dir" --play Other </dev/null >"$WORK/play.out" 2>"$WORK/play.err"
    local status=$?
    [ $status = 1 ] || fail "--play Other ended with $status"
    [ "$(wc -l <"$WORK/play.err")" = 1 ] && grep -q "not your turn in 'Other' (nobody's turn)" "$WORK/play.err" ||
        fail "--play Other said: $(cat "$WORK/play.err")"
    [ -z "$(ls -A "$home")" ] || fail "the club wrote into its home: $(ls -A "$home")"
    [ "$(ls -A "$dir")" = "$(printf 'games\nmembers\nplaying')" ] && [ "$(ls -A "$dir/games")" = "$(printf 'G\nOther')" ] ||
        fail "the club wrote beside its games: $(ls -A "$dir" "$dir/games")"
}

club_turn_killed_leaves_the_game_as_it_was() {
    local s=club_turn_killed_leaves_the_game_as_it_was dir=$WORK/club-kill me before pid
    me=$(id -un)
    new_club_game "$dir" G "$me" || return 1
    before=$(folder_sums "$dir/games/G")
    start_program $s "$GAME --club $dir --play G" || return 1
    wait_row $s 25 '^ +Gebäude kaufen$' || return 1
    # Mid-turn, in the purchase screen: the turn's report has changed the
    # running game (production), and nothing of it is to reach the folder.
    tm send-keys -t $s Enter
    wait_row $s 25 '^ +Haupthaus$' || return 1
    pid=$(awk '{print $2}' "$dir/playing/G")
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || fail "the record names no running holder: $(cat "$dir/playing/G")" || return 1
    kill -KILL "$pid"
    wait_dead $s || return 1
    [ "$(folder_sums "$dir/games/G")" = "$before" ] || fail "the killed turn changed the game folder"
    "$CLUB" "$dir" list | grep -q "^G 2200 $me -\$" || fail "after the kill: $("$CLUB" "$dir" list)"
    # And the game is playable again.
    tm kill-session -t $s
    start_shell $s || return 1
    run_in_shell $s "$GAME --club $dir --play G"
    wait_row $s 25 '^ +Gebäude kaufen$' || return 1
    pick_item $s 'Jahr beenden' || return 1
    tm send-keys -t $s Enter
    # Back to the shell once the turn has passed, saying whose turn it is.
    expect_restored $s 0 || return 1
    grep -q '^Du bist wieder am Zug\.$' <<<"$SCREEN" || fail "--play did not say whose turn it is now"
    "$CLUB" "$dir" list | grep -q "^G 2201 $me -\$" || fail "after the turn: $("$CLUB" "$dir" list)"
}

CASES=(
    banner_then_main_menu
    escape_says_farewell_and_restores
    ctrl_c_in_menu_restores
    sigterm_and_hangup_end_the_game
    small_window_waits_for_resize
    settings_ask_again_until_valid
    colour_settings_and_cheat_pages
    a_year_of_the_default_game
    a_fleet_and_an_attack_in_the_terminal
    a_mission_in_the_terminal
    keys_typed_during_a_story_page_are_dropped
    handover_names_the_next_player_before_its_report
    quit_then_continue
    an_english_game_in_the_terminal
    load_then_restore
    a_point_not_written_is_said_once
    a_long_name_stays_on_its_row
    keys_that_close_a_message_are_taken_whole
    a_recorded_game_replays_in_headless
    seed_option_plays_the_seeded_game
    typing_outside_utf8_drops_only_what_it_cannot_read
    suspend_and_resume
    refuses_a_terminal_without_cursor_control
    headless_is_repeatable_and_matches_the_terminal
    headless_exit_status
    headless_plays_a_default_game
    headless_fleet
    headless_attack_and_plunder
    headless_spying
    headless_missions
    headless_name_cheats
    headless_refuses_bad_key_scripts
    bench_plays_the_game_headless_plays
    headless_alliance_keys
    headless_saves_and_loads_a_game
    headless_save_failures_keep_the_old_pair
    headless_refuses_damaged_saves
    headless_check_passes_a_sound_game
    frame_fills_the_last_cell_without_scrolling
    ascii_without_utf8_locale
    colours_sixteen_and_eight
    keys_from_every_kind_of_terminal
    signals_restore_the_terminal
    a_long_simulation_shows_its_years_and_answers_ctrl_c
    waiting_does_not_spin
    club_screen_plays_a_turn_and_comes_back
    club_turn_killed_leaves_the_game_as_it_was
)

# Further arguments name the cases to run (all when none are named).
[ $# -gt 1 ] && CASES=("${@:2}")

tm start-server
for case_name in "${CASES[@]}"; do
    run_case "$case_name"
done
echo "e2e: $PASSED passed, $FAILED failed"
[ $FAILED -eq 0 ]
