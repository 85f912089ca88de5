#!/usr/bin/env bash
# The game in English, checked from the outside:
#  - the catalog has every text of the source, each translated, none fuzzy
#    (msgfmt --check --statistics, po/update.sh --check);
#  - every screen of the player's guide, of the end-to-end key scripts and
#    of the recorded games, played with --lang en, shows none of the
#    catalog's German words, nor does the help page of any screen the guide
#    stops at, nor the colour page;
#  - played with --lang de, every one of those screens is exactly the screen
#    the game shows without the option in a German-speaking locale;
#  - the same keys save byte-identical files in both languages;
#  - the real game in a window too small for it (tmux), asked for English
#    by --lang en and by an English locale, shows its notice in English, and
#    says in English that it cannot make its data directory.
# How each English text fits its field is a unit test (Language.*).
#
#   tests/lang/check.sh BUILD-DIR
set -u
if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD-DIR" >&2
    exit 2
fi
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "$1" && pwd) || exit 2
HEADLESS=$BUILD/korvalis-headless
GAME=$BUILD/korvalis
[ -x "$HEADLESS" ] || { echo "no korvalis-headless in $BUILD" >&2; exit 2; }
[ -x "$GAME" ] || { echo "no korvalis in $BUILD" >&2; exit 2; }
export LC_ALL=C.UTF-8
unset LANGUAGE LANG LC_MESSAGES
# A script without a seed line plays the same game every time.
export KORVALIS_SEED=1
work=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-lang.XXXXXX")
# A private tmux server for the notice of a small window (5.).
SOCKET=korvalis-lang-$$
tm() { tmux -L "$SOCKET" -f "$work/tmux.conf" "$@"; }
trap 'tm kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT
failed=0
say() { printf '%s\n' "$*"; }

# 1. The catalog.
if ! stats=$(msgfmt --check --statistics -o /dev/null "$ROOT/po/en.po" 2>&1); then
    say "po/en.po does not compile:"; say "$stats"; failed=1
fi
case $stats in
    *untranslated* | *fuzzy*) say "po/en.po is not complete: $stats"; failed=1 ;;
    *"translated message"*) say "catalog: $stats" ;;
    *) say "po/en.po: no statistics: $stats"; failed=1 ;;
esac
if ! "$ROOT/po/update.sh" --check >"$work/cover" 2>&1; then
    say "texts of the game missing from po/en.po (run po/update.sh and translate them):"
    sed 's/^/  /' "$work/cover"
    failed=1
fi

# 2. The German words of the catalog: words of its German texts that no
# English text has, and that are no name of the game (names stay as they
# are: the opponents, their homes, the computers' alliances, the cheat and
# mission names) nor typed by a key script (the players' own names).
words() { grep -oE '[[:alpha:]]{4,}' | sort -u; }
msgcat --no-wrap "$ROOT/po/en.po" >"$work/en.po"
sed -n 's/^msgid "\(.*\)"$/\1/p' "$work/en.po" | words >"$work/german"
sed -n 's/^msgstr "\(.*\)"$/\1/p' "$work/en.po" | words >"$work/english"
{
    sed -n 's/^msgid "\(.*\)"$/\1/p' "$ROOT/po/not-texts.pot"
    grep -o '"[^"]*"' "$ROOT/src/flow/Names.cpp"
    cat "$ROOT"/docs/guide/*.keys "$ROOT"/tests/e2e/*.keys "$ROOT"/tests/replays/*.keys
} | words >"$work/names"
comm -23 "$work/german" "$work/english" | comm -23 - "$work/names" >"$work/german-only"
say "German words watched for: $(wc -l <"$work/german-only")"
[ "$(wc -l <"$work/german-only")" -gt 500 ] || { say "too few German words: is the catalog read?"; failed=1; }

# 3. Every screen of the scripts, in both languages.
# The recorded games as well: long games with random events, wars and the
# computers' notices.
scripts=("$ROOT"/docs/guide/*.keys "$ROOT"/tests/e2e/*.keys "$ROOT"/tests/replays/*.keys)
# And the help page of every screen the guide stops at (its keys and a '?'),
# and the colour page over it (F5).
for keys in "$ROOT"/docs/guide/*.keys; do
    { cat "$keys"; printf '?\n'; } >"$work/help-$(basename "$keys")"
    { cat "$keys"; printf '<F5>\n'; } >"$work/colours-$(basename "$keys")"
    scripts+=("$work/help-$(basename "$keys")" "$work/colours-$(basename "$keys")")
done
screens=0
for keys in "${scripts[@]}"; do
    name=$(basename "$keys" .keys)
    (cd "$work" && timeout 120 "$HEADLESS" --lang en --screens --keys "$keys" >"$work/$name.en" 2>/dev/null)
    (cd "$work" && timeout 120 "$HEADLESS" --lang de --screens --keys "$keys" >"$work/$name.de" 2>/dev/null)
    (cd "$work" && timeout 120 "$HEADLESS" --screens --keys "$keys" >"$work/$name.plain" 2>/dev/null)
    screens=$((screens + $(grep -c '^--- key' "$work/$name.en")))
    if ! cmp -s "$work/$name.de" "$work/$name.plain"; then
        say "$name: --lang de shows other screens than the game in German:"
        diff "$work/$name.plain" "$work/$name.de" | head -5 | sed 's/^/  /'
        failed=1
    fi
    if cmp -s "$work/$name.en" "$work/$name.de"; then
        say "$name: the English screens are the German ones"
        failed=1
    fi
    grep -nowFf "$work/german-only" "$work/$name.en" | head -5 >"$work/found"
    if [ -s "$work/found" ]; then
        say "$name: German words on English screens (line: text):"
        while IFS= read -r hit; do
            line=${hit%%:*}
            say "  $(sed -n "${line}p" "$work/$name.en" | sed 's/^ *//')   [$(grep -owFf "$work/german-only" <<<"$(sed -n "${line}p" "$work/$name.en")" | sort -u | tr '\n' ' ')]"
        done <"$work/found"
        failed=1
    fi
done
say "screens played in English: $screens, from ${#scripts[@]} key scripts"

# 4. The same keys save the same files in both languages: the opening of the
# guide, then "Spiel speichern" (the sixth item of the orders menu).
for lang in de en; do
    mkdir -p "$work/save-$lang"
    { cat "$ROOT/docs/guide/first-game-orders.keys"; printf '<Down><Down><Down><Down><Down><Enter>\n'; } >"$work/save.keys"
    (cd "$work/save-$lang" && timeout 60 "$HEADLESS" --lang "$lang" --keys "$work/save.keys" >/dev/null 2>&1)
done
for f in KV1.dat KV2.dat; do
    if [ ! -s "$work/save-de/$f" ]; then
        say "the German game saved no $f"
        failed=1
    elif ! cmp -s "$work/save-de/$f" "$work/save-en/$f"; then
        say "$f saved in English differs from the German one"
        failed=1
    fi
done
[ "$failed" = 0 ] && say "the saves of both languages are byte for byte the same"
[ "$screens" -gt 100 ] || { say "too few screens played"; failed=1; }

# 5. The notice of a window smaller than 80 x 25, which only the real
# terminal shows: in English with --lang en, and with an English locale
# (LC_MESSAGES; whether the machine has that locale or not).
if ! command -v tmux >/dev/null; then
    say "tmux is missing (apt-get install tmux): the small window's notice is not checked"
    failed=1
else
    # shellcheck source=../e2e/shared.sh
    source "$ROOT/tests/e2e/shared.sh"
    write_tmux_conf "$work/tmux.conf"
    mkdir -p "$work/home"
    notice=0 before=$failed
    for asked in "--lang en|LANG=C.UTF-8" "|LANG=C.UTF-8 LC_MESSAGES=en_GB.UTF-8"; do
        option=${asked%%|*}
        locale=${asked#*|}
        session=notice-$notice
        notice=$((notice + 1))
        tm new-session -d -s "$session" -x 70 -y 20 -c "$work" \
            "env -u LC_ALL -u LANGUAGE HOME=$work/home XDG_DATA_HOME= XDG_CONFIG_HOME= $locale KORVALIS_PAUSE_MS=0 $GAME $option"
        shown=""
        for _ in $(seq 1 200); do
            shown=$(tm capture-pane -p -t "$session" 2>/dev/null | tr -s ' \n' '  ')
            [[ $shown == *"(now 70 x 20)."* ]] && break
            sleep 0.05
        done
        if [[ $shown != *"Please enlarge the window to at least 80 x 25 characters (now 70 x 20)."* ]]; then
            say "korvalis $option ($locale) in a 70 x 20 window shows no English notice:"
            say "  $shown"
            failed=1
        elif grep -qwE 'Bitte|Fenster|mindestens|Zeichen|jetzt' <<<"$shown"; then
            say "korvalis $option ($locale): German words in the notice: $shown"
            failed=1
        fi
        tm kill-session -t "$session" >/dev/null 2>&1
    done
    [ "$failed" = "$before" ] && say "the small window's notice is English with --lang en and in an English locale"

    # And the line on standard error when the data directory cannot be made.
    : >"$work/no-folder"
    tm new-session -d -s data-dir -x 80 -y 25 -c "$work" \
        "env -u LANGUAGE LC_ALL=C.UTF-8 HOME=$work/home XDG_DATA_HOME=$work/no-folder XDG_CONFIG_HOME= KORVALIS_PAUSE_MS=0 $GAME --lang en"
    shown=""
    for step in $(seq 1 200); do
        # With the history, and wrapped lines joined: the line is longer
        # than the window, and the terminal given back scrolls it.
        shown=$(tm capture-pane -p -J -S - -t data-dir 2>/dev/null)
        [ "$(tm display-message -p -t data-dir '#{pane_dead}' 2>/dev/null)" = 1 ] && break
        # Past the banner, out of the main menu, past the farewell.
        case $((step % 10)) in 1) tm send-keys -t data-dir x ;; 5) tm send-keys -t data-dir Escape ;; esac
        sleep 0.05
    done
    if ! grep -qF "$work/no-folder/korvalis cannot be created; the saves are kept in the working directory." \
        <<<"$shown"; then
        say "korvalis --lang en with a data directory it cannot make says no English line of it:"
        grep -v '^$' <<<"$shown" | tail -3 | sed 's/^/  /'
        failed=1
    fi
    tm kill-session -t data-dir >/dev/null 2>&1
fi
exit $failed
