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
# A second pass runs with the "iOS" touch profile:
#   6. a long press selects a word with the magnifier shown;
#   7. the lift shows the bubble (editor-touch-ios-<look>.png);
#   8. "Copy" from the bubble puts the word on the clipboard;
#   9. a two-finger drag moves the floating cursor (editor-floating-cursor-<look>.png)
#      and then the caret.
# A third pass touches the iOS profile through a touchscreen device instead:
# TUIO frames over UDP to 127.0.0.1 (tests/app/xvfb_tuio.py) that Qt's own
# TUIO input plugin reads, so the application meets a device, not the hook
# (which then only answers queries):
#  10. a tap places the caret, a long press selects a word and the lift shows the bubble;
#  11. a two-finger drag whose fingers move one a frame moves the caret.
#
# Usage: tests/app/xvfb_touch_editor_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS  the looks of the pictures (default "light"; ./dev shots: "light dark")
#   XVFB_PARTS  "android", "ios", "device" or some of them (default all)
# Exits 77 without the X tools or the manuscript script.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_novel

xvfb_begin

xvfb_scratch
xvfb_novel_manuscript

socket="tellwick-touch-$$"
export TELLWICK_TEST_TOUCH_SOCKET=$socket
touch_run() { python3 "$ROOT/tests/app/xvfb_touch.py" "$socket"; }
ask() { echo "$1" | touch_run; }
scroll_now() { ask scroll | awk '{print $2}'; }
want() { [ -z "${XVFB_PARTS:-}" ] || [[ " $XVFB_PARTS " == *" $1 "* ]]; }
# A data folder in the look $1, with more preferences in $2.
seeded() {
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$1\"}${2:+, $2}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" seed "$manuscript" chapter1 >"$data/seed.txt" ||
    fail "the seed tool failed"
}
# The stored chapter's text, without its version and status lines.
stored() { TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show seed-chapter1 | sed 1,2d; }
shown() { [ "$(ask "widget $1")" != none ]; }
scrolled_from() { [ "$(scroll_now)" != "$1" ]; }
answers() { [ "$(ask "$1")" = "$2" ]; }
not() { ! "$@"; }
stored_is() { [ "$(stored | md5sum)" = "$(md5sum <"$1")" ]; }

want android && for mode in ${XVFB_LOOKS:-light}; do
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
  # Lines below the tap's: the tap may leave the caret at the end of a short
  # line under the drag's start, and a drag from the caret moves the caret.
  top=$(scroll_now)
  printf 'wait 700\ndrag 1 700 420 700 720 12\n' | touch_run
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

want ios && for mode in ${XVFB_LOOKS:-light}; do
  seeded "$mode" '"editor_touch_profile": {"type": "string", "value": "iOS"}'
  start_app_sized "$data"
  open_project_card "The Lantern Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  park_pointer
  wait_settled "$scratch/opened-ios.png"

  echo "== iOS: a long press selects a word with the magnifier shown"
  printf 'wait 700\npress 1 600 400\nwait 800\n' | touch_run
  wait_until shown document_magnifier || fail "no magnifier during the long press"
  read -r _ bnode boff enode eoff < <(ask selection) || fail "no selection after the long press"
  { [ "$bnode" = "$enode" ] && [ "$eoff" -gt "$boff" ]; } || fail "the long press selected no word ($bnode $boff $enode $eoff)"
  echo "   a word of $((eoff - boff)) characters"

  echo "== the lift shows the bubble"
  printf 'release 1 600 400\n' | touch_run
  wait_until shown document_mobile_toolbar || fail "no bubble after the lift"
  wait_until answers 'widget document_magnifier' none || fail "the magnifier stayed after the lift"
  wait_settled "$scratch/ios.png"
  cp "$scratch/ios.png" "$OUT/editor-touch-ios-$mode.png"
  echo "   $OUT/editor-touch-ios-$mode.png"

  echo "== Copy puts the word on the clipboard"
  read -r _ cx cy < <(ask "button Copy") || fail "no Copy button"
  printf 'press 1 %s %s\nwait 40\nrelease 1 %s %s\n' "$cx" "$cy" "$cx" "$cy" | touch_run
  wait_until answers clipboard "clipboard $((eoff - boff)) 1" || fail "the clipboard does not hold the word ($(ask clipboard))"
  wait_until answers 'widget document_mobile_toolbar' none || fail "the bubble stayed after Copy"
  echo "   the clipboard holds one word of $((eoff - boff)) characters"

  echo "== a two-finger drag moves the floating cursor, then the caret"
  printf 'wait 700\npress 1 900 300\nwait 40\nrelease 1 900 300\nwait 700\n' | touch_run
  read -r _ _ _ node0 off0 < <(ask selection) || fail "no caret after the tap"
  printf 'press 1 700 350\nwait 30\npress 2 760 350\nwait 30\n' | touch_run
  read -r _ fx0 _ fw fh < <(ask floating) || fail "no floating cursor under two fingers"
  [ "$fw" = 2 ] || fail "the floating cursor is $fw px wide"
  # To the left: where the view stands at the tap varies from run to run, and
  # a tap past a paragraph's last words leaves nothing to its right.
  for i in 1 2 3 4 5 6; do
    printf 'move 1 %s 350\nmove 2 %s 350\nwait 30\n' $((700 - 20 * i)) $((760 - 20 * i)) | touch_run
  done
  read -r _ fx1 _ _ _ < <(ask floating) || fail "the floating cursor went away during the drag"
  [ $((fx0 - fx1)) -ge 118 ] && [ $((fx0 - fx1)) -le 122 ] || fail "the floating cursor moved $((fx0 - fx1)) px for 120"
  wait_settled "$scratch/floating.png"
  cp "$scratch/floating.png" "$OUT/editor-floating-cursor-$mode.png"
  echo "   $OUT/editor-floating-cursor-$mode.png (${fw}x$fh)"
  printf 'release 1 580 350\nrelease 2 640 350\n' | touch_run
  [ "$(ask floating)" = none ] || fail "the floating cursor stayed after the lift"
  # The caret takes the floating cursor's place once the lift is handled, later on a loaded machine.
  caret_moved() { [ "$(ask selection | awk '{print $4, $5}')" != "$node0 $off0" ]; }
  wait_until caret_moved || fail "the caret did not move ($node0 $off0)"
  read -r _ _ _ node1 off1 < <(ask selection) || fail "no caret after the drag"
  echo "   the caret moved from $node0:$off0 to $node1:$off1"

  stop_app
done

want device && for mode in ${XVFB_LOOKS:-light}; do
  seeded "$mode" '"editor_touch_profile": {"type": "string", "value": "iOS"}'
  port=$((20000 + $$ % 20000))
  unset TELLWICK_TEST_TOUCH_SOCKET
  export TELLWICK_TEST_QUERY_SOCKET=$socket QT_QPA_GENERIC_PLUGINS="tuiotouch:udp=$port"
  start_app_sized "$data"
  unset QT_QPA_GENERIC_PLUGINS
  open_project_card "The Lantern Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  park_pointer
  wait_settled "$scratch/opened-device.png"
  rm -f "$scratch/tuio-state.json"
  device_run() { python3 "$ROOT/tests/app/xvfb_tuio.py" "$port" 1280 800 "$scratch/tuio-state.json"; }

  echo "== device: a tap places the caret"
  printf 'press 1 900 300\nwait 40\nrelease 1 900 300\n' | device_run
  caret_shown() { ask selection | awk '$2 == $4 && $3 == $5 { ok = 1 } END { exit !ok }'; }
  wait_until caret_shown || fail "no caret after a device tap ($(ask selection))"
  read -r _ _ _ node0 off0 < <(ask selection)
  echo "   at $node0:$off0"

  echo "== device: a long press selects a word and the lift shows the bubble"
  printf 'wait 700\npress 1 600 400\nwait 800\nrelease 1 600 400\n' | device_run
  wait_until shown document_mobile_toolbar || fail "no bubble after a device long press"
  read -r _ bnode boff enode eoff < <(ask selection) || fail "no selection after the long press"
  { [ "$bnode" = "$enode" ] && [ "$eoff" -gt "$boff" ]; } || fail "the long press selected no word ($bnode $boff $enode $eoff)"
  echo "   a word of $((eoff - boff)) characters"

  echo "== device: a two-finger drag, one finger a frame, moves the caret"
  printf 'wait 700\npress 1 900 300\nwait 40\nrelease 1 900 300\nwait 700\n' | device_run
  wait_until caret_shown || fail "no caret after the tap"
  read -r _ _ _ node0 off0 < <(ask selection)
  printf 'press 1 700 350\nwait 30\npress 2 760 350\nwait 30\n' | device_run
  wait_until not answers floating none || fail "no floating cursor under two device fingers"
  for i in 1 2 3 4 5 6; do
    printf 'move 1 %s 350\nwait 16\nmove 2 %s 350\nwait 16\n' $((700 - 20 * i)) $((760 - 20 * i)) | device_run
  done
  [ "$(ask floating)" != none ] || fail "the floating cursor went away during the drag"
  printf 'release 1 580 350\nwait 16\nrelease 2 640 350\n' | device_run
  wait_until answers floating none || fail "the floating cursor stayed after the lift"
  caret_moved() { [ "$(ask selection | awk '{print $4, $5}')" != "$node0 $off0" ]; }
  wait_until caret_moved || fail "the caret did not move ($node0 $off0)"
  read -r _ _ _ node1 off1 < <(ask selection) || fail "no caret after the drag"
  echo "   the caret moved from $node0:$off0 to $node1:$off1"

  stop_app
  export TELLWICK_TEST_TOUCH_SOCKET=$socket
  unset TELLWICK_TEST_QUERY_SOCKET
done
echo "ok"
