#!/usr/bin/env bash
# Touch editing in the real binary on an X display, through the touch hook
# (tests/app/xvfb_touch.py; Xvfb has no touch devices): the hook registers a
# touchscreen, so the editor takes the Android style, on a seeded chapter:
#   1. a tap places the caret and the stored chapter has not changed;
#   2. a long press on a word and a drag two words on select them, and the
#      toolbar shows (editor-touch-android-<look>.png);
#   3. "Cut" from the toolbar removes them from the stored chapter, and one
#      Ctrl+Z brings them back;
#   4. a drag of the caret moves it with the magnifier shown
#      (editor-touch-magnifier-<look>.png);
#   5. a plain drag scrolls without selecting, and a drag to the bottom edge
#      after a long press scrolls the view.
#
# Usage: tests/app/xvfb_touch_editor_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS  the looks of the pictures (default "light"; ./dev shots: "light dark")
# Exits 77 without the X tools or the manuscript script.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

NOVEL_SCRIPT=${TELLWICK_NOVEL_SCRIPT:-$ROOT/../shared/bench/make_novel.py}
[ -f "$NOVEL_SCRIPT" ] || { echo "skipped: no manuscript script ($NOVEL_SCRIPT)"; exit 77; }

xvfb_enter "$0" "$BUILD" "$OUT"
xvfb_start_wm || { echo "skipped: no window manager"; exit 77; }

scratch=$(mktemp -d)
made+=("$scratch")
manuscript=$(mktemp --suffix=.md)
made+=("$manuscript")
python3 "$NOVEL_SCRIPT" "$manuscript" >/dev/null || fail "could not write the manuscript"

socket="tellwick-touch-$$"
export TELLWICK_TEST_TOUCH_SOCKET=$socket
touch_run() { python3 "$ROOT/tests/app/xvfb_touch.py" "$socket"; }
ask() { echo "$1" | touch_run; }
scroll_now() { ask scroll | awk '{print $2}'; }
seeded() {
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$1\"}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" seed "$manuscript" chapter1 >"$data/seed.txt" ||
    fail "the seed tool failed"
}
# The stored chapter's text, without its version and status lines.
stored() { TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show seed-chapter1 | sed 1,2d; }
shown() { [ "$(ask "widget $1")" != none ]; }
scrolled_from() { [ "$(scroll_now)" != "$1" ]; }
not() { ! "$@"; }
stored_is() { [ "$(stored | md5sum)" = "$(md5sum <"$1")" ]; }

for mode in ${XVFB_LOOKS:-light}; do
  seeded "$mode"
  start_app_sized "$data"
  open_project_card "The Lantern Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  park_pointer
  wait_settled "$scratch/opened.png"
  stored >"$scratch/before.txt"

  echo "== a tap places the caret"
  printf 'press 1 900 300\nwait 40\nrelease 1 900 300\n' | touch_run
  wait_until shown document_android_caret_handle || fail "no caret handle after a tap"
  stored >"$scratch/after-tap.txt"
  cmp -s "$scratch/before.txt" "$scratch/after-tap.txt" || fail "a tap changed the chapter"
  echo "   the caret handle shows and the chapter is unchanged"

  echo "== a plain drag scrolls without selecting"
  top=$(scroll_now)
  printf 'wait 700\ndrag 1 700 300 700 600 12\n' | touch_run
  wait_until scrolled_from "$top" || fail "a plain drag did not scroll (at $top)"
  shown document_upstream_handle && fail "a plain drag selected"
  echo "   scrolled from $top to $(scroll_now)"

  echo "== a long press selects a word, a drag two words on, and the toolbar shows"
  printf 'wait 700\npress 1 600 400\nwait 800\nmove 1 640 400\nwait 30\nmove 1 680 400\nwait 30\nmove 1 720 400\nwait 30\nrelease 1 720 400\n' | touch_run
  wait_until shown document_mobile_toolbar || fail "no toolbar after the long press"
  shown document_upstream_handle || fail "no selection handles after the long press"
  wait_settled "$scratch/selected.png"
  cp "$scratch/selected.png" "$OUT/editor-touch-android-$mode.png"
  echo "   $OUT/editor-touch-android-$mode.png"

  echo "== a caret drag shows the magnifier"
  printf 'wait 700\npress 1 900 300\nwait 40\nrelease 1 900 300\nwait 700\n' | touch_run
  wait_until shown document_android_caret_handle || fail "no caret handle"
  read -r _ hx hy hw hh < <(ask "widget document_android_caret_handle")
  # The caret stands at the handle's top centre; a press just above the handle is on the caret.
  cx=$((hx + hw / 2)); cy=$((hy - 6))
  printf 'press 1 %s %s\nwait 30\nmove 1 %s %s\nwait 30\nmove 1 %s %s\nwait 30\n' "$cx" "$cy" $((cx + 30)) "$cy" $((cx + 60)) "$cy" | touch_run
  shown document_magnifier || fail "no magnifier during the caret drag"
  wait_settled "$scratch/magnifier.png"
  cp "$scratch/magnifier.png" "$OUT/editor-touch-magnifier-$mode.png"
  echo "   $OUT/editor-touch-magnifier-$mode.png"
  printf 'release 1 %s %s\n' $((cx + 60)) "$cy" | touch_run
  shown document_magnifier && fail "the magnifier stayed after the lift"

  if [ "$mode" = light ]; then
    echo "== a long-press drag to the bottom edge scrolls"
    top=$(scroll_now)
    printf 'wait 700\npress 1 600 300\nwait 800\nmove 1 600 500\nwait 30\nmove 1 600 780\nwait 1500\nrelease 1 600 780\n' | touch_run
    wait_until scrolled_from "$top" || fail "the drag at the bottom edge did not scroll"
    echo "   scrolled from $top to $(scroll_now)"
  fi
  if [ "$mode" = light ]; then
    echo "== Cut from the toolbar, then one undo"
    stored >"$scratch/before.txt"
    printf 'wait 700\npress 1 600 400\nwait 800\nmove 1 680 400\nwait 30\nrelease 1 680 400\n' | touch_run
    wait_until shown document_mobile_toolbar || fail "no toolbar after the long press"
    read -r _ cx cy < <(ask "button Cut") || fail "no Cut button"
    # A finger's tap on a button: Qt makes its click of the touch.
    printf 'press 1 %s %s\nwait 40\nrelease 1 %s %s\n' "$cx" "$cy" "$cx" "$cy" | touch_run
    wait_until not stored_is "$scratch/before.txt" || fail "Cut changed nothing stored"
    echo "   the cut words are gone from the stored chapter"
    xdotool key ctrl+z
    wait_until stored_is "$scratch/before.txt" || fail "one undo did not bring the words back"
    echo "   one undo brought them back"
  fi

  stop_app
done
echo "ok"
