#!/usr/bin/env bash
# The planning screens in the real binary on an X display with a window
# manager, over the planning project that tests/support/seed_project.cpp
# (tellwick_seed planning) writes into a fresh library: chapters and scenes
# in two folders of the Manuscript, a note, two plotlines with plot points.
#   plotgrid: the project opened from the home, "Plot Grid" chosen in the
#      sidebar as a writer does (plotgrid-<look>.png); in the light run an
#      empty cell opened, a synopsis typed and saved, and the tool reads the
#      row back; then "Manage Plotlines" (plotlines-dialog-<look>.png),
#      closed with Escape.
#   boards: "Boards" chosen in the sidebar: the list of the two boards
#      (boards-list-<look>.png); "Saltmarsh" opened and a pin clicked
#      (board-<look>.png: the selected pin with its handles, the other pins,
#      the drawings and the zoom panel); in the light run the pin's
#      accessible button is found through AT-SPI with its eight actions,
#      "Move right" is performed and the tool reads its stored x 10 further.
# The clicks go to fixed places of the 1280 x 800 window, each once the window
# has settled, and again while nothing changes.
#
# Usage: tests/app/xvfb_planning_check.sh [build-dir] [screenshot-dir]
#   build-dir       default: ./build
#   screenshot-dir  where the PNGs go; default: a temporary folder
#                   (docs/screenshots to refresh the pictures)
#   XVFB_PARTS      the parts to run (default "plotgrid boards")
#   XVFB_LOOKS      the looks (default "light"; ./dev shots: "light dark")
#   XVFB_DEBUG      set: pictures of the steps in between too
# Needs what tests/app/xvfb_window_check.sh needs; exits 77 without it.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

for tool in xvfb-run xwd xwininfo xprop xdotool convert compare dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

xvfb_enter "$0" "$BUILD" "$OUT"
xvfb_start_wm || { echo "skipped: no window manager"; exit 77; }

scratch=$(mktemp -d)
made+=("$scratch")

# A fresh library in `data` with the planning project, in look $1.
seeded_planning() {
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$1\"}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" planning >"$data/seed.txt" || fail "the seed tool failed"
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  [ -n "$project" ] || fail "the seed tool named no project"
}

launch() {
  start_app "$1"
  app_win=$(wait_window "$app_pid")
  [ -n "$app_win" ] || { cat "$1/run.log" >&2; fail "tellwick showed no window"; }
  xdotool windowsize --sync "$app_win" 1280 800 || true
  xdotool windowmove --sync "$app_win" 0 0 || true
  wait_settled "$scratch/launched.png"
}

debug_shot() { [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/$1" || true; }

parts=" ${XVFB_PARTS:-plotgrid boards} "
looks=${XVFB_LOOKS:-light}
wanted() { [[ "$parts" == *" $1 "* ]]; }

pin_x() {
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" boards "$project" | sed -n "s/^$1|\([^|]*\)|.*/\1/p"
}

for mode in $looks; do
  wanted boards || break
  echo "== the idea boards reached from the sidebar, $mode"
  seeded_planning "$mode"
  launch "$data"
  click_until_changed "${CARD_X:-160}" "${CARD_Y:-220}" 50000 || fail "the project card opened nothing"
  park_pointer
  # "Boards", third in the sidebar's Plan group.
  click_until_changed "${BOARDS_NAV_X:-100}" "${BOARDS_NAV_Y:-345}" 50000 || fail "Boards did not open"
  park_pointer
  cp "$scratch/parked.png" "$OUT/boards-list-$mode.png"
  # The first card, "Saltmarsh".
  click_until_changed "${BOARD_CARD_X:-360}" "${BOARD_CARD_Y:-260}" 50000 || fail "the board did not open"
  park_pointer
  debug_shot "board-opened-$mode.png"
  # "Night market", the third pin of the first row (placeholder, no picture).
  click_until_changed "${PIN_X:-790}" "${PIN_Y:-280}" 500 || fail "the pin was not selected"
  park_pointer
  cp "$scratch/parked.png" "$OUT/board-$mode.png"
  if [ "$mode" = light ]; then
    echo "== the pin's accessible button moves it"
    before=$(pin_x "The marsh town")
    [ -n "$before" ] || fail "the tool read no pin"
    /usr/bin/python3 "$(dirname "$0")/atspi_board_pin.py" "The marsh town" || fail "the pin's accessible actions are missing"
    after=$before
    # The move is stored half a second after it is made.
    for _ in $(seq 1 40); do
      after=$(pin_x "The marsh town")
      [ "$after" != "$before" ] && break
      sleep 0.1
    done
    [ "$(awk -v a="$after" -v b="$before" 'BEGIN { print a - b }')" = 10 ] || fail "Move right stored x $after after $before"
  fi
  stop_app
  echo "   $OUT/boards-list-$mode.png, $OUT/board-$mode.png"
done

for mode in $looks; do
  wanted plotgrid || break
  echo "== the plot grid reached from the sidebar, $mode"
  seeded_planning "$mode"
  launch "$data"
  # The home's only card opens the project.
  click_until_changed "${CARD_X:-160}" "${CARD_Y:-220}" 50000 || fail "the project card opened nothing"
  park_pointer
  debug_shot "planning-project-$mode.png"
  # "Plot Grid" in the sidebar's Plan group.
  click_until_changed "${PLOTGRID_NAV_X:-100}" "${PLOTGRID_NAV_Y:-273}" 50000 || fail "Plot Grid did not open"
  park_pointer
  cp "$scratch/parked.png" "$OUT/plotgrid-$mode.png"
  if [ "$mode" = light ]; then
    echo "== a cell filled through its dialog is stored"
    # Row 2 ("The Night Market") on the first plotline ("Main Plot") is empty.
    click_until_changed "${CELL_X:-${GRID_LEFT:-515}}" "${CELL_Y:-${ROW2_Y:-319}}" 20000 || fail "the cell dialog did not open"
    [ -n "${XVFB_DEBUG:-}" ] && grab_window "$OUT/plotgrid-cell-dialog-$mode.png"
    xdotool type --delay 30 "Mara bargains for a boat"
    # Tab to the notes, the key moment and past "Cancel" to "Save".
    xdotool key Tab Tab Tab Tab space
    park_pointer
    debug_shot "plotgrid-saved-$mode.png"
    rows=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" plotpoints "$project") || fail "the tool could not read the plot points"
    grep -q "^The Night Market|Main Plot|Mara bargains for a boat||0\$" <<<"$rows" || fail "the cell was not stored: $rows"
  fi
  # "Manage Plotlines", the app bar's second button.
  read -r x y w h < <(window_geometry)
  click_until_changed $((w - ${MANAGE_FROM_END_X:-137})) "${APPBAR_Y:-${MANAGE_Y:-119}}" 20000 || fail "Manage Plotlines did not open"
  park_pointer
  cp "$scratch/parked.png" "$OUT/plotlines-dialog-$mode.png"
  xdotool key Escape
  park_pointer
  [ "$(pixels_differ "$OUT/plotlines-dialog-$mode.png" "$scratch/parked.png")" -gt 5000 ] || fail "Escape did not close the dialog"
  stop_app
  echo "   $OUT/plotgrid-$mode.png, $OUT/plotlines-dialog-$mode.png"
done
