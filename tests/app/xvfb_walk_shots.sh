#!/usr/bin/env bash
# A writer's walk over the timeline (Tracks and Spreadsheet), the templates,
# the editor (its binder's tags, collections and bookmarks) and the quick
# switcher in the real binary, in both looks and at 1280 x 800
# and 1920 x 1080: one picture per screen, look and size
# (walk-<screen>-<look>-<width>.png), to look at by eye. The switcher's
# picture is taken after Ctrl+O over the editor with no document open; the
# switcher does not open there yet, so that picture shows the editor.
# Usage: tests/app/xvfb_walk_shots.sh [build-dir] [screenshot-dir]
set -euo pipefail
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"
for tool in xvfb-run xwd xwininfo xdotool convert dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
if [ -z "${TELLWICK_XVFB_INSIDE:-}" ]; then
  exec xvfb-run -a -n "${XVFB_SERVERNUM:-795}" -s "-screen 0 1940x1100x24" env TELLWICK_XVFB_INSIDE=1 \
    "$ROOT/tests/support/with_keyring.sh" "$0" "$@"
fi
xvfb_enter "$0" "$BUILD" "$OUT"
xvfb_start_wm || { echo "skipped: no window manager"; exit 77; }
scratch=$(mktemp -d)
made+=("$scratch")

shot() { park_pointer; cp "$scratch/parked.png" "$OUT/walk-$1-$look-$width.png"; }

for look in ${XVFB_LOOKS:-light dark}; do
  for size in ${WALK_SIZES:-1280x800 1920x1080}; do
    width=${size%x*}
    height=${size#*x}
    xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$look\"}"
    TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" writing novel >"$data/seed.txt" || fail "the seed tool failed"
    project=$(sed -n 's/^project=//p' "$data/seed.txt")
    for screen in ${WALK_SCREENS:-timeline templates editor}; do
      export TELLWICK_TEST_START_ROUTE=/app/project/$project/$screen
      start_app "$data"
      app_win=$(wait_window "$app_pid")
      [ -n "$app_win" ] || { cat "$data/run.log" >&2; fail "tellwick showed no window"; }
      xdotool windowsize --sync "$app_win" "$width" "$height" || true
      xdotool windowmove --sync "$app_win" 0 0 || true
      wait_settled "$scratch/launched.png"
      shot "$screen"
      if [ "$screen" = timeline ]; then
        # The view menu (the first of the header's buttons), its third entry: Spreadsheet.
        read -r x y w h < <(window_geometry)
        xdotool mousemove --sync $((x + w - 234)) $((y + 119)) click 1
        wait_settled "$scratch/after.png"
        xdotool key Down Down Down Return
        wait_settled "$scratch/after.png"
        shot timeline-sheet
      elif [ "$screen" = editor ]; then
        # The quick switcher over the editor, with a name typed.
        read -r x y w h < <(window_geometry)
        xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click 1
        xdotool key ctrl+o
        wait_settled "$scratch/after.png"
        xdotool type --delay 30 "Ele"
        wait_settled "$scratch/after.png"
        shot switcher
      fi
      stop_app
    done
    unset TELLWICK_TEST_START_ROUTE
  done
done
echo "walk pictures in $OUT"
