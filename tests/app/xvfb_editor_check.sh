#!/usr/bin/env bash
# The editor screen in the real binary on an X display with a window manager,
# over a project that tests/support/seed_project.cpp (tellwick_seed) writes
# into a fresh library through the application's own database layer:
#   1. in the light, dark and sepia looks, the project opens on its first
#      chapter with the binder pane, the toolbar and the save status:
#      editor-light.png, editor-dark.png, editor-sepia.png;
#   2. the tabletop document's cards (editor-blocks-light.png) and the
#      screenplay scene with its scene numbers (screenplay-gutter-light.png);
#   3. a sentence typed into the chapter is stored within 2 s as content
#      version 1, read back by the tool.
#
# Usage: tests/app/xvfb_editor_check.sh [build-dir] [screenshot-dir]
#   build-dir       default: ./build
#   screenshot-dir  where the PNGs go; default: a temporary folder
#                   (docs/screenshots to refresh the pictures)
# Needs what tests/app/xvfb_window_check.sh needs; exits 77 without it.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
OUT=${2:-$(mktemp -d)}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)

NOVEL_SCRIPT=${TELLWICK_NOVEL_SCRIPT:-/work/shared/bench/make_novel.py}
[ -f "$NOVEL_SCRIPT" ] || { echo "skipped: no manuscript script ($NOVEL_SCRIPT)"; exit 77; }
for tool in python3 xvfb-run xwd xwininfo xdotool convert dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

if [ -z "${TELLWICK_XVFB_INSIDE:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1400x900x24" env TELLWICK_XVFB_INSIDE=1 \
    "$ROOT/tests/support/with_keyring.sh" "$0" "$BUILD" "$OUT"
fi

fail() { echo "FAIL: $*" >&2; exit 1; }

started=()
made=()
cleanup() {
  for pid in "${started[@]+"${started[@]}"}"; do kill "$pid" 2>/dev/null || true; done
  for path in "${made[@]+"${made[@]}"}"; do rm -rf "$path"; done
}
trap cleanup EXIT

wm=""
for candidate in openbox xfwm4 fluxbox twm; do
  if command -v "$candidate" >/dev/null 2>&1; then wm=$candidate; break; fi
done
[ -n "$wm" ] || { echo "skipped: no window manager"; exit 77; }
"$wm" >/dev/null 2>&1 &
started+=("$!")
for _ in $(seq 1 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
export QT_QPA_PLATFORM=xcb

manuscript=$(mktemp --suffix=.md)
made+=("$manuscript")
python3 "$NOVEL_SCRIPT" "$manuscript" >/dev/null \
  || fail "could not write the manuscript"

# A fresh library seeded by the tool, opening the document $2 in look $1.
seeded_data() {
  local mode=$1 open=$2 data
  data=$(mktemp -d)
  mkdir -p "$data/config"
  printf '{"onboarding_completed": {"type": "bool", "value": true}, "tutorials_globally_enabled": {"type": "bool", "value": false}, "app_theme_mode": {"type": "string", "value": "%s"}}\n' \
    "$mode" >"$data/config/preferences.json"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" seed "$manuscript" "$open" >"$data/seed.txt" \
    || fail "the seed tool failed"
  echo "$data"
}

# The window's client area as "x y w h".
window_geometry() {
  local info
  info=$(xwininfo -name tellwick 2>/dev/null) || return 1
  echo "$(awk '/Absolute upper-left X/ {print $4}' <<<"$info") $(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")" \
    "$(awk '/Width:/ {print $2}' <<<"$info") $(awk '/Height:/ {print $2}' <<<"$info")"
}

shot() {
  local png=$1 x y w h
  read -r x y w h < <(window_geometry)
  xwd -root -silent | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage "$png"
}

start_app() {
  TELLWICK_DATA_ROOT=$1 "$BUILD/src/tellwick" >>"$1/run.log" 2>&1 &
  app_pid=$!
  started+=("$app_pid")
  local win=""
  for _ in $(seq 1 150); do
    win=$(xdotool search --onlyvisible --pid "$app_pid" --name '^tellwick$' 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.2
  done
  [ -n "$win" ] || { cat "$1/run.log" >&2; fail "tellwick showed no window"; }
  app_win=$win
  # The issue's size: 1280 x 800.
  xdotool windowsize --sync "$app_win" 1280 800 || true
  xdotool windowmove --sync "$app_win" 0 0 || true
  sleep 2
}

stop_app() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
}

# The home shows the seeded project as its first card: open it.
open_project() {
  local x y w h
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + ${CARD_X:-160})) $((y + ${CARD_Y:-220})) click 1
  sleep 3
  xdotool mousemove --sync $((x + w - 4)) $((y + h - 4))
  sleep 1
}

# The more-options button at the app bar's right end; then a shot of its menu.
open_more_menu() {
  local x y w h
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + w - 28)) $((y + 115)) click 1
  sleep 1
}

for mode in light dark sepia; do
  echo "== the first chapter, $mode"
  data=$(seeded_data "$mode" chapter1)
  made+=("$data")
  start_app "$data"
  [ -n "${XVFB_DEBUG:-}" ] && shot "$OUT/home-$mode.png"
  open_project
  # One wheel notch over the page, then the pointer over the thin scrollbar's
  # strip at the page's right edge, so that the bar shows in its hover colour.
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + 900)) $((y + 500)) click 5
  sleep 0.3
  xdotool mousemove --sync $((x + 1246)) $((y + 400))
  sleep 0.6
  shot "$OUT/editor-$mode.png"
  if [ "$mode" = light ]; then
    echo "== a typed sentence is stored"
    read -r x y w h < <(window_geometry)
    # Into the first paragraph, to its end, then a sentence of its own.
    xdotool mousemove --sync $((x + 900)) $((y + 385)) click 1
    sleep 0.5
    xdotool key End
    xdotool type --delay 60 " The lantern went out."
    sleep 2.5
    stop_app
    read_back=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show seed-chapter1) || fail "the tool could not read the chapter"
    grep -q '^content_version=1$' <<<"$read_back" || fail "content version is not 1: $(head -1 <<<"$read_back")"
    grep -q 'The lantern went out\.' <<<"$read_back" || fail "the typed sentence is not stored"
    echo "   stored with content version 1"
  else
    stop_app
  fi
  echo "   $OUT/editor-$mode.png"
  [ -n "${OPEN_ONLY:-}" ] && exit 0
done

echo "== the tabletop document's cards"
data=$(seeded_data light tabletop)
made+=("$data")
start_app "$data"
open_project
shot "$OUT/editor-blocks-light.png"
stop_app
echo "   $OUT/editor-blocks-light.png"

echo "== the screenplay scene with scene numbers"
data=$(seeded_data light screenplay)
made+=("$data")
start_app "$data"
open_project
open_more_menu
[ -n "${XVFB_DEBUG:-}" ] && shot "$OUT/menu-light.png"
read -r x y w h < <(window_geometry)
xdotool mousemove --sync $((x + ${SCENE_ITEM_X:-1027})) $((y + ${SCENE_ITEM_Y:-495})) click 1
sleep 1
xdotool mousemove --sync $((x + w - 4)) $((y + h - 4))
sleep 0.5
shot "$OUT/screenplay-gutter-light.png"
stop_app
echo "   $OUT/screenplay-gutter-light.png"
