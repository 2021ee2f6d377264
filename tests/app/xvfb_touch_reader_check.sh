#!/usr/bin/env bash
# Touch selection in the read-only view of the real binary on an X display,
# through the touch hook (tests/app/xvfb_touch.py; Xvfb has no touch
# devices): the split view's second pane shows a beat read-only, and for each
# profile of "Touch gestures" (XVFB_PROFILES, default "android iOS"):
#   1. a long press on a word selects it, with the handles and the toolbar
#      (reader-touch-android-<look>.png, reader-touch-ios-<look>.png);
#   2. the toolbar's "Copy" puts the word on the clipboard (xclip);
#   3. a tap outside clears the selection;
#   4. a tap on the https link reaches the link handler (a stand-in xdg-open
#      that records the address);
#   5. the stored document is unchanged.
#
# Usage: tests/app/xvfb_touch_reader_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS     the looks of the pictures (default "light"; ./dev shots: "light dark")
#   XVFB_PROFILES  the touch profiles (default "android iOS")
# Exits 77 without the X tools, xclip or the manuscript script.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_novel
command -v xclip >/dev/null || { echo "skipped: no xclip"; exit 77; }

xvfb_begin

xvfb_scratch
xvfb_novel_manuscript

# The desktop's opener, standing in: it records what the application opens.
opened="$scratch/opened.txt"
mkdir -p "$scratch/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$opened" >"$scratch/bin/xdg-open"
chmod +x "$scratch/bin/xdg-open"
export PATH="$scratch/bin:$PATH"

socket="tellwick-reader-touch-$$"
export TELLWICK_TEST_TOUCH_SOCKET=$socket
touch_run() { python3 "$ROOT/tests/app/xvfb_touch.py" "$socket"; }
ask() { echo "$1" | touch_run; }
shown() { [ "$(ask "widget $1")" != none ]; }
# Whether the hook finds `$1` ("button Copy", "text lantern"): asked anew at each try.
found() { [ "$(ask "$1")" != none ]; }
copied() { [ "$(clipboard)" = "$1" ]; }
point() { ask "$1" | awk '{print $2, $3}'; }
tap_at() { printf 'press 1 %s %s\nwait 40\nrelease 1 %s %s\n' "$1" "$2" "$1" "$2" | touch_run; }
seeded() {
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$1\"}, \"editor_touch_profile\": {\"type\": \"string\", \"value\": \"$2\"}"
  TELLWICK_SEED_READER=1 TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" seed "$manuscript" chapter1 >"$data/seed.txt" ||
    fail "the seed tool failed"
}
stored() { TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show seed-reading | sed 1,2d; }
clipboard() { xclip -o -selection clipboard 2>/dev/null || true; }

# The split view, and the reading copy in its right pane.
open_reader() {
  open_project_card "The Lantern Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  park_pointer
  local x y w h
  read -r x y w h < <(window_geometry)
  # On a loaded machine the menu's first entry may take its focus late, and the
  # entry is found through that focus: the menu is opened again if need be.
  local tries=0
  until click_until_changed $((w - 28)) 115 10000 && click_menu_entry "Split View"; do
    tries=$((tries + 1))
    [ "$tries" -lt 3 ] || fail "the menu has no Split View"
    xdotool key Escape
    park_pointer
  done
  park_pointer
  wait_until found "button Choose Document" || fail "the right pane offers no picker"
  read -r cx cy < <(point "button Choose Document")
  xdotool mousemove --sync $((x + cx)) $((y + cy)) click 1
  wait_until found "label Reading copy" || fail "the picker lists no reading copy"
  read -r cx cy < <(point "label Reading copy")
  xdotool mousemove --sync $((x + cx)) $((y + cy)) click 1
  park_pointer
  wait_until found "text lantern" || fail "the reading copy did not open read-only"
}

for profile in ${XVFB_PROFILES:-android iOS}; do
  for mode in ${XVFB_LOOKS:-light}; do
    seeded "$mode" "$profile"
    start_app_sized "$data"
    open_reader
    wait_settled "$scratch/opened.png"
    stored >"$scratch/before.txt"
    : >"$opened"

    echo "== $profile, $mode: a long press selects a word"
    read -r wx wy < <(point "text lantern")
    printf 'press 1 %s %s\nwait 800\nrelease 1 %s %s\n' "$wx" "$wy" "$wx" "$wy" | touch_run
    wait_until found "button Copy" || fail "no Copy in the toolbar after the long press"
    if [ "$profile" = android ]; then
      wait_until shown document_upstream_handle || fail "no selection handles after the long press"
    fi
    wait_settled "$scratch/selected.png"
    cp "$scratch/selected.png" "$OUT/reader-touch-${profile,,}-$mode.png"
    echo "   $OUT/reader-touch-${profile,,}-$mode.png"

    echo "== Copy puts the word on the clipboard"
    read -r bx by < <(point "button Copy")
    tap_at "$bx" "$by"
    wait_until copied lantern || fail "the clipboard holds '$(clipboard)', not the word"
    echo "   the clipboard holds: $(clipboard)"

    echo "== a tap outside clears the selection"
    read -r ox oy < <(point "text ferrymen")
    tap_at "$ox" "$oy"
    if [ "$profile" = android ]; then
      wait_until eval '! shown document_upstream_handle' || fail "the handles stayed after a tap outside"
    fi
    # A selection again would give the toolbar; none shows.
    wait_until eval '! found "button Copy"' || fail "the toolbar stayed after a tap outside"
    echo "   nothing is selected"

    echo "== a tap on the link reaches the link handler"
    read -r lx ly < <(point "text harbour guide")
    tap_at "$lx" "$ly"
    wait_until grep -qx "https://example.com/harbour-guide" "$opened" || fail "the link was not opened"
    echo "   opened $(head -1 "$opened")"

    stored >"$scratch/after.txt"
    cmp -s "$scratch/before.txt" "$scratch/after.txt" || fail "the read-only document changed"
    echo "   the stored document is unchanged"
    stop_app
  done
done
echo "ok"
