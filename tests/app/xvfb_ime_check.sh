#!/usr/bin/env bash
# Input-method composition in the real binary on an X display:
#   1. with IBus and its pinyin engine (QT_IM_MODULE=ibus, the check's own
#      ibus-daemon, stopped by its pid), "nihao" typed into the seeded
#      chapter shows its pre-edit at the caret (editor-ime-composing-<look>.png);
#      Space commits it: the stored chapter holds Han characters and no Latin
#      "nihao"; Ctrl+Z takes them out in one step;
#   2. with the compose input context and a dead-key layout (us, intl), a dead
#      acute and "e" type "é".
#
# Usage: tests/app/xvfb_ime_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS  the looks of the picture (default "light"; ./dev shots: "light dark")
# Exits 77 without the X tools, IBus and its pinyin engine, or the manuscript script.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_novel
command -v ibus-daemon >/dev/null 2>&1 || { echo "skipped: no ibus-daemon (package ibus)"; exit 77; }
[ -e /usr/share/ibus/component/libpinyin.xml ] || { echo "skipped: no pinyin engine (package ibus-libpinyin)"; exit 77; }
command -v setxkbmap >/dev/null 2>&1 || { echo "skipped: no setxkbmap"; exit 77; }

xvfb_begin

xvfb_scratch
xvfb_novel_manuscript
# IBus keeps its address and its engines' data under the home folder: one of the check's own.
export HOME=$scratch/home
mkdir -p "$HOME"

seeded() {
  xvfb_seeded "$1" seed "$manuscript" chapter1
}
stored() { TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show seed-chapter1; }
# The caret at the end of a line of the chapter's text, as a click there puts it.
into_text() {
  local x y w h
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + 900)) $((y + 385)) click 1
  wait_settled "$scratch/clicked.png"
  xdotool key End
}
holds() { stored | grep -q "$1"; }
lacks() { ! stored | grep -q "$1"; }

echo "== IBus with the pinyin engine"
ibus-daemon --replace --xim --config=/usr/libexec/ibus-memconf >"$scratch/ibus.log" 2>&1 &
ibus_pid=$!
started+=("$ibus_pid")
wait_until ibus list-engine >/dev/null 2>&1 || fail "ibus-daemon did not answer"
# The engine's first start takes seconds (its config component comes up after the daemon):
# asked again until the daemon reports it.
pinyin_on() { [ "$(ibus engine 2>/dev/null)" = libpinyin ] || { ibus engine libpinyin >/dev/null 2>&1 || true; false; }; }
wait_until pinyin_on || { cat "$scratch/ibus.log" >&2; fail "the pinyin engine did not start"; }
export QT_IM_MODULE=ibus
for mode in ${XVFB_LOOKS:-light}; do
  seeded "$mode"
  start_app_sized "$data"
  open_project_card "The Lantern Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  park_pointer
  into_text
  xdotool type --delay 80 "nihao"
  # The pre-edit and the candidate window drawn, the screen at rest.
  wait_settled "$scratch/composing.png"
  cp "$scratch/composing.png" "$OUT/editor-ime-composing-$mode.png"
  echo "   $OUT/editor-ime-composing-$mode.png"
  if [ "$mode" = light ]; then
    xdotool key space
    wait_until holds '你' || { cat "$data/run.log" >&2; fail "the committed characters are not stored"; }
    lacks 'nihao' || fail "the Latin pre-edit was stored"
    echo "   the commit is stored, the pre-edit never was"
    xdotool key ctrl+z
    wait_until lacks '你' || fail "one undo did not take the composition back"
    echo "   one undo took it back"
  fi
  stop_app
done
kill "$ibus_pid" 2>/dev/null || true
wait "$ibus_pid" 2>/dev/null || true

echo "== a dead key through the compose input context"
setxkbmap -layout us -variant intl || fail "the dead-key layout did not load"
export QT_IM_MODULE=compose
seeded light
start_app_sized "$data"
open_project_card "The Lantern Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
park_pointer
into_text
xdotool key dead_acute e
xdotool type --delay 60 "t"
wait_until holds 'ét' || { cat "$data/run.log" >&2; fail "the dead key did not compose"; }
stop_app
setxkbmap -layout us || true
echo "   the dead key composed"
echo "ok"
