#!/usr/bin/env bash
# The planning screens in the real binary on an X display with a window
# manager, over the planning project that tests/support/seed_project.cpp
# (tellwick_seed planning) writes into a fresh library: chapters and scenes
# in two folders of the Manuscript, a note, two plotlines with plot points,
# and a small cast, places, organizations, a tag and timeline events.
#   plotgrid: the project opened from the home, "Plot Grid" chosen in the
#      sidebar as a writer does (plotgrid-<look>.png); in the light run an
#      empty cell opened, a synopsis typed and saved, and the tool reads the
#      row back; then "Manage Plotlines" (plotlines-dialog-<look>.png),
#      closed with Escape.
#   calendar: the calendar project (tellwick_seed calendar: a Gregorian and
#      an 18-month calendar, events in March 2024) opened, "Calendar" chosen
#      in the sidebar; the window sized to 1920 x 1080, where every day with
#      events is read through AT-SPI with its events' titles
#      (calendar-month-<look>.png); back at 1280 x 800 the month
#      (calendar-<look>.png) and "Edit calendar" (calendar-editor-<look>.png)
#      pictured in each look; in the light look the calendar renamed and saved,
#      and the tool reads the name back; the editor opened again and left by its
#      back arrow to the same month view; then the sidebar leaves for the plot grid;
#   calendar-empty (./dev shots): a project without calendars shows the
#      placeholder (calendar-empty-light.png).
#   series, series-empty (./dev shots): the series "The Ember Crown"
#      (tellwick_seed series) opened from its home card: the books
#      (series-books-<look>.png) and, under "Continuity", the two flagged
#      facts (series-continuity-<look>.png); "Add Fact" opens the fact dialog
#      (series-add-fact-<look>.png), closed with Escape. A series without
#      books or facts (tellwick_seed series empty): each tab's empty view
#      (series-empty-<tab>-<look>.png).
#   graph: "Graph" chosen in the sidebar, "Storm Breaks" typed into the
#      filter panel's search so one document's node is left, the physics
#      paused, that node found in the window's picture and dragged into the
#      part of the canvas that the details panel leaves; clicked, which opens
#      the panel, found again and double-clicked; the editor it opens takes a
#      typed sentence, and the tool reads it back from that document. Light
#      look only, but in every look the graph as it opens, with its legend
#      (graph-legend-<look>.png); the graph's other pictures come from
#      tests/app/xvfb_acceptance_shots.sh.
#   boards: "Boards" chosen in the sidebar: the list of the two boards
#      (boards-list-<look>.png); "Saltmarsh" opened and a pin clicked
#      (board-<look>.png: the selected pin with its handles, the other pins,
#      the drawings and the zoom panel; in the dark run the board as it
#      opens, its note pins as cards, board-notes-dark.png); in the light run the pin's
#      accessible button is found through AT-SPI with its eight actions,
#      "Move right" is performed and the tool reads its stored x 10 further.
#   drawing: "Saltmarsh" zoomed out twice, then drawn on with the pointer: a
#      pen wave, a rectangle filled blue from the fill popup, an arrow from
#      the shapes button's held menu, and a text annotation pictured while it
#      is typed (board-drawing-<look>.png); the wave selected under Select
#      with the drawing colour's popup open (board-drawing-colors-<look>.png).
#      In the light run the tool reads the new drawings back.
# The clicks go to fixed places of the 1280 x 800 window, each once the window
# has settled, and again while nothing changes.
#
# Usage: tests/app/xvfb_planning_check.sh [build-dir] [screenshot-dir]
#   build-dir       default: ./build
#   screenshot-dir  where the PNGs go; default: a temporary folder
#                   (docs/screenshots to refresh the pictures)
#   XVFB_PARTS      the parts to run (default "plotgrid calendar graph boards drawing")
#   XVFB_LOOKS      the looks (default "light"; ./dev shots: "light dark")
#   XVFB_DEBUG      set: pictures of the steps in between too
# Needs what tests/app/xvfb_window_check.sh needs; exits 77 without it.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_tools

# Room for the calendar's window at 1920 x 1080.
export XVFB_SCREEN=${XVFB_SCREEN:-1940x1100}
xvfb_begin
# The accessible tree is offered on the run's own D-Bus session: the home's
# card is found by its name once the home lists it.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb_scratch

# A fresh library in `data` with the planning project, in look $1.
seeded_planning() {
  xvfb_seeded "$1" planning
  xvfb_seed_project
}

# A fresh library in `data` with the timeline project, in look $1.
seeded_timeline() {
  xvfb_seeded "$1" calendar
  xvfb_seed_project
}

debug_grab() { [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/after.png" "$OUT/$1" || true; }

parts=" ${XVFB_PARTS:-plotgrid calendar graph boards drawing} "
looks=${XVFB_LOOKS:-light}
wanted() { [[ "$parts" == *" $1 "* ]]; }

pin_x() {
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" boards "$project" | sed -n "s/^$1|\([^|]*\)|.*/\1/p"
}

for mode in $looks; do
  wanted boards || break
  echo "== the idea boards reached from the sidebar, $mode"
  seeded_planning "$mode"
  start_app_sized "$data"
  open_project_card "The Salt Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  park_pointer
  # "Boards", third in the sidebar's Plan group.
  click_until_changed "${BOARDS_NAV_X:-100}" "${BOARDS_NAV_Y:-345}" 50000 || fail "Boards did not open"
  park_pointer
  cp "$scratch/parked.png" "$OUT/boards-list-$mode.png"
  # The first card, "Saltmarsh".
  click_until_changed "${BOARD_CARD_X:-360}" "${BOARD_CARD_Y:-260}" 50000 || fail "the board did not open"
  park_pointer
  debug_shot "board-opened-$mode.png"
  # The pins without pictures are note cards that stand out from the ground in the dark look too.
  [ "$mode" = dark ] && cp "$scratch/parked.png" "$OUT/board-notes-dark.png"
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

# Presses at ($1, $2) of the window, moves through the pairs after them, releases.
drag_through() {
  local x y w h
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + $1)) $((y + $2)) mousedown 1
  shift 2
  while [ $# -ge 2 ]; do
    xdotool mousemove $((x + $1)) $((y + $2))
    sleep 0.02
    shift 2
  done
  xdotool mouseup 1
  wait_settled "$scratch/drawn.png"
}

for mode in $looks; do
  wanted drawing || break
  echo "== drawing on an idea board, $mode"
  seeded_planning "$mode"
  start_app_sized "$data"
  open_project_card "The Salt Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  park_pointer
  click_until_changed "${BOARDS_NAV_X:-100}" "${BOARDS_NAV_Y:-345}" 50000 || fail "Boards did not open"
  park_pointer
  click_until_changed "${BOARD_CARD_X:-360}" "${BOARD_CARD_Y:-260}" 50000 || fail "the board did not open"
  park_pointer
  # Zoomed out twice, for room under the pins.
  read -r zoom_x zoom_y < <(named_point "Zoom out" 1132 696)
  for _ in 1 2; do click_until_changed "$zoom_x" "$zoom_y" 5000 || fail "Zoom out changed nothing"; done
  park_pointer
  debug_shot "drawing-zoomed-$mode.png"
  # The pen: a wave under the pins.
  click_until_changed 282 231 30 || fail "the pen was not chosen"
  drag_through 330 730 355 705 380 695 405 705 430 730 455 755 480 765 505 755 530 730 555 705 580 695 605 705 630 730
  # The shapes button draws its last shape, a rectangle; its fill comes from the fill button.
  click_until_changed 282 267 30 || fail "the shapes tool was not chosen"
  click_until_changed 282 463 300 || fail "the fill popup did not open"
  debug_grab "drawing-fill-$mode.png"
  # The fill blue, then a rectangle beside the wave.
  click_until_changed 297 391 300 || fail "the fill was not chosen"
  drag_through 690 690 720 710 760 740 800 760 830 770
  # The arrow, from the shapes button's menu (held half a second).
  read -r wx wy ww wh < <(window_geometry)
  xdotool mousemove --sync $((wx + 282)) $((wy + 267)) mousedown 1
  sleep 0.8
  xdotool mouseup 1
  wait_settled "$scratch/after.png"
  debug_grab "drawing-menu-$mode.png"
  click_until_changed 354 372 300 || fail "the arrow was not chosen"
  drag_through 870 775 900 758 930 740 960 722 990 705
  # A text annotation, pictured while it is typed.
  click_until_changed 282 303 30 || fail "the text tool was not chosen"
  click_until_changed 330 200 30 || fail "the text field did not open"
  xdotool type --delay 20 "Harbour ledger"
  park_pointer
  cp "$scratch/parked.png" "$OUT/board-drawing-$mode.png"
  xdotool key Return
  # The wave selected under Select, with the drawing colour's popup open.
  click_until_changed 282 195 30 || fail "Select was not chosen"
  click_until_changed 380 696 30 || fail "the stroke was not selected"
  debug_grab "drawing-selected-$mode.png"
  click_until_changed 282 372 300 || fail "the colour popup did not open"
  cp "$scratch/after.png" "$OUT/board-drawing-colors-$mode.png"
  xdotool key Escape
  if [ "$mode" = light ]; then
    # Each kind once more than the seed wrote, the rectangle filled blue.
    drawn=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" boards "$project" | grep '^drawing|')
    for kind in freehand arrow; do
      [ "$(grep -c "^drawing|CanvasDrawingType.$kind|" <<<"$drawn")" = 2 ] || fail "no new $kind among: $drawn"
    done
    for want in 'drawing|CanvasDrawingType.rectangle|FF2196F3|-' 'drawing|CanvasDrawingType.text|-|Harbour ledger'; do
      grep -qxF "$want" <<<"$drawn" || fail "no stored $want among: $drawn"
    done
  fi
  stop_app
done

for mode in $looks; do
  wanted plotgrid || break
  echo "== the plot grid reached from the sidebar, $mode"
  seeded_planning "$mode"
  start_app_sized "$data"
  # The home's only card opens the project.
  open_project_card "The Salt Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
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

for mode in $looks; do
  wanted calendar || break
  echo "== the calendar reached from the sidebar, its month at full HD, its editor and the ways back, $mode"
  seeded_timeline "$mode"
  start_app_sized "$data"
  open_project_card "The Salt Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  park_pointer
  debug_shot "calendar-project-$mode.png"
  # "Calendar" in the sidebar's Plan group.
  click_until_changed "${CALENDAR_NAV_X:-100}" "${CALENDAR_NAV_Y:-689}" 50000 || fail "Calendar did not open"
  park_pointer
  # At 1920 x 1080 every week is in the window and each day names its events.
  xdotool windowsize --sync "$app_win" 1920 1080 || true
  park_pointer
  outcome shows "Day 4: The ferry leaves" "Day 15: Storm warning, The lighthouse goes dark, Landfall" \
    "Day 21: The trial" >/dev/null || fail "the month's days do not name their events at 1920 x 1080"
  cp "$scratch/parked.png" "$OUT/calendar-month-$mode.png"
  xdotool windowsize --sync "$app_win" 1280 800 || true
  park_pointer
  cp "$scratch/parked.png" "$scratch/month.png"
  # The month of the story's first dated event, its events' dots on their days.
  cp "$scratch/parked.png" "$OUT/calendar-$mode.png"
  read -r x y w h < <(window_geometry)
  # "Edit calendar", the app bar's second button from the end.
  click_until_changed $((w - ${EDIT_FROM_END_X:-80})) "${APPBAR_Y:-${CAL_APPBAR_Y:-119}}" 50000 || fail "Edit calendar did not open the editor"
  park_pointer
  cp "$scratch/parked.png" "$OUT/calendar-editor-$mode.png"
  echo "   $OUT/calendar-$mode.png, $OUT/calendar-editor-$mode.png"
  # The other looks end with their pictures; the light one goes on through the editor.
  if [ "$mode" != light ]; then
    stop_app
    continue
  fi
  # The name field is the first field of the page; Save is the app bar's last control.
  click_until_changed "${NAME_X:-700}" "${NAME_Y:-${CAL_NAME_Y:-330}}" 0 || true
  xdotool key ctrl+a
  xdotool type --delay 30 "Salt Reckoning"
  click_until_changed $((w - ${SAVE_FROM_END_X:-40})) "${APPBAR_Y:-${CAL_APPBAR_Y:-119}}" 50000 || fail "Save did not close the editor"
  park_pointer
  debug_shot "calendar-saved-$mode.png"
  rows=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" calendars "$project") || fail "the tool could not read the calendars"
  grep -q "^Salt Reckoning|local|12\$" <<<"$rows" || fail "the calendar was not renamed: $rows"
  cp "$scratch/parked.png" "$scratch/month.png"
  # The editor again, left by its back arrow: the same month view.
  click_until_changed $((w - ${EDIT_FROM_END_X:-80})) "${APPBAR_Y:-${CAL_APPBAR_Y:-119}}" 50000 || fail "Edit calendar did not open the editor again"
  click_until_changed "${BACK_X:-${CAL_BACK_X:-269}}" "${APPBAR_Y:-${CAL_APPBAR_Y:-119}}" 50000 || fail "the back arrow did not leave the editor"
  park_pointer
  [ "$(pixels_differ "$scratch/month.png" "$scratch/parked.png")" -lt 2000 ] || fail "the back arrow did not return to the month view"
  # The sidebar leaves for the plot grid.
  click_until_changed "${PLOTGRID_NAV_X:-100}" "${PLOTGRID_NAV_Y:-273}" 50000 || fail "the sidebar did not leave the calendar"
  stop_app
done
# A project without calendars ("calendar-empty", ./dev shots): the sidebar's
# "Calendar" shows the placeholder (calendar-empty-light.png).
if wanted calendar-empty; then
  echo "== the calendar of a project without calendars"
  seeded_planning light
  start_app_sized "$data"
  open_project_card "The Salt Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  park_pointer
  click_until_changed "${CALENDAR_NAV_X:-100}" "${CALENDAR_NAV_Y:-689}" 50000 || fail "Calendar did not open"
  atspi names "No Calendar System" >/dev/null || fail "a project without calendars shows no placeholder"
  park_pointer
  cp "$scratch/parked.png" "$OUT/calendar-empty-light.png"
  echo "   $OUT/calendar-empty-light.png"
  stop_app
fi

# The series' home card opened in a fresh library seeded by `tellwick_seed
# series $2`, in look $1.
open_series() {
  atspi_on || fail "the series pictures need AT-SPI for Python (pyatspi)"
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$1\"}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" series ${2:-} >"$data/seed.txt" || fail "the seed tool failed"
  start_app_sized "$data"
  open_home_card "Series The Ember Crown" || { cp "$scratch/launched.png" "$OUT/series-home-failed-$1.png"; fail "the series card opened nothing"; }
  atspi names "Series Bible" "Continuity" >/dev/null || fail "the series opened no tabs"
  park_pointer
}

# The control named $1 clicked in its middle (found through AT-SPI), then a
# settled picture with the pointer parked.
click_named() {
  local cx cy
  read -r cx cy < <(atspi centre "$1" 20) || return 1
  xdotool mousemove --sync "$cx" "$cy"
  wait_settled "$scratch/before.png"
  xdotool click 1
  park_pointer
}

for mode in $looks; do
  wanted series || break
  echo "== the series reached from its home card, its continuity and the add-fact dialog, $mode"
  open_series "$mode"
  atspi names "Project Ember Crown I: Ashfall" "Project Ember Crown III: Oathbound" >/dev/null ||
    fail "the series shows not its books"
  cp "$scratch/parked.png" "$OUT/series-books-$mode.png"
  click_named "Continuity" || fail "no Continuity tab"
  atspi names "Elena has blue eyes" "Elena has green eyes" >/dev/null || fail "the continuity tab shows not the facts"
  cp "$scratch/parked.png" "$OUT/series-continuity-$mode.png"
  click_named "Add Fact" || fail "no Add Fact button"
  grab_window "$scratch/dialog.png"
  cp "$scratch/dialog.png" "$OUT/series-add-fact-$mode.png"
  xdotool key Escape
  park_pointer
  [ "$(pixels_differ "$OUT/series-add-fact-$mode.png" "$scratch/parked.png")" -gt 5000 ] || fail "Escape did not close the fact dialog"
  echo "   $OUT/series-books-$mode.png, $OUT/series-continuity-$mode.png, $OUT/series-add-fact-$mode.png"
  stop_app
done

for mode in $looks; do
  wanted series-empty || break
  echo "== the empty views of a series without books or facts, $mode"
  open_series "$mode" empty
  atspi names "No books in this series yet." >/dev/null || fail "the books tab shows no empty view"
  cp "$scratch/parked.png" "$OUT/series-empty-books-$mode.png"
  # Tab, picture name, the empty view's title.
  for tab in "Series Bible|bible|No shared characters yet." "Continuity|continuity|No continuity facts yet" \
             "Timeline|timeline|No timeline events across series"; do
    IFS='|' read -r name picture title <<<"$tab"
    click_named "$name" || fail "no $name tab"
    atspi names "$title" >/dev/null || fail "the $name tab shows no empty view"
    cp "$scratch/parked.png" "$OUT/series-empty-$picture-$mode.png"
  done
  echo "   $OUT/series-empty-{books,bible,continuity,timeline}-$mode.png"
  stop_app
done

# The middle of the node's shape ("x y" in the window) of the one node in
# picture $1 within the box $2..$5 (left top right bottom): what differs from
# the canvas's surface there. The shape sits above its label: its middle is
# 20 pixels below the top.
searched_node() {
  local png=$1 left=$2 top=$3 right=$4 bottom=$5 colour bw bh bx by
  colour=$(convert "$png" -format '%[hex:p{'"$((left + 4))"','"$((top + 4))"'}]' info:)
  read -r bw bh bx by < <(convert "$png" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
    -bordercolor "#$colour" -border 1 -fuzz 6% -trim -format '%w %h %X %Y\n' info:)
  if ! { [ "$bw" -gt 20 ] && [ "$bw" -lt 200 ] && [ "$bh" -gt 20 ] && [ "$bh" -lt 120 ]; }; then
    echo "no single node in $left $top $right $bottom (${bw}x${bh})" >&2
    return 1
  fi
  echo "$((left + bx - 1 + bw / 2)) $((top + by - 1 + 20))"
}

# The middle ("x y" in the window) of whatever differs from the canvas's
# surface in picture $1 within the box $2..$5, of any size.
seen_thing() {
  local png=$1 left=$2 top=$3 right=$4 bottom=$5 colour bw bh bx by
  colour=$(convert "$png" -format '%[hex:p{'"$((left + 4))"','"$((top + 4))"'}]' info:)
  read -r bw bh bx by < <(convert "$png" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
    -bordercolor "#$colour" -border 1 -fuzz 6% -trim -format '%w %h %X %Y\n' info: 2>/dev/null)
  [ "$bw" -gt 2 ] && [ "$bh" -gt 2 ] || return 1
  echo "$((left + bx - 1 + bw / 2)) $((top + by - 1 + bh / 2))"
}

# Drags the canvas by its empty surface (from the box's corner on the side
# it moves away from) so that the point ($5, $6) comes to ($7, $8); the box
# is $1..$4.
pan_canvas() {
  local left=$1 top=$2 right=$3 bottom=$4 dx=$(($7 - $5)) dy=$(($8 - $6)) from_x from_y
  from_x=$((dx >= 0 ? left + 20 : right - 20))
  from_y=$((dy >= 0 ? top + 20 : bottom - 20))
  drag_through "$from_x" "$from_y" $((from_x + dx / 2)) $((from_y + dy / 2)) $((from_x + dx)) $((from_y + dy))
}

# The graph as it opens, its legend in the canvas's corner (graph-legend-<look>.png): the light
# run below takes its own, the other looks here.
for mode in $looks; do
  wanted graph || break
  [ "$mode" = light ] && continue
  echo "== the graph's legend, $mode"
  seeded_planning "$mode"
  start_app_sized "$data"
  open_project_card "The Salt Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  click_until_changed "${PLANNING_FOLD_X:-199}" "${PLANNING_FOLD_Y:-235}" 2000 || fail "the Planning group did not fold"
  park_pointer
  click_until_changed "${GRAPH_NAV_X:-100}" "${GRAPH_NAV_Y:-519}" 50000 || fail "Graph did not open"
  park_pointer
  cp "$scratch/parked.png" "$OUT/graph-legend-$mode.png"
  stop_app
done

if wanted graph; then
  echo "== the graph reached from the sidebar, a searched node double-clicked opens its document"
  seeded_planning light
  start_app_sized "$data"
  open_project_card "The Salt Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  # The Planning group folded, so the World group's Graph is well in view.
  click_until_changed "${PLANNING_FOLD_X:-199}" "${PLANNING_FOLD_Y:-235}" 2000 || fail "the Planning group did not fold"
  park_pointer
  click_until_changed "${GRAPH_NAV_X:-100}" "${GRAPH_NAV_Y:-519}" 50000 || fail "Graph did not open"
  park_pointer
  cp "$scratch/parked.png" "$OUT/graph-legend-light.png"
  # The filter panel's search field, below the seven kinds.
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + ${SEARCH_X:-380})) $((y + ${SEARCH_Y:-526})) click 1
  sleep 0.3
  xdotool type --delay 30 "Storm Breaks"
  # Still from here on: the simulation moves the node no further.
  click_until_changed "${PHYSICS_X:-562}" "${PHYSICS_Y:-758}" 30 || fail "the physics did not pause"
  park_pointer
  debug_shot "graph-searched-light.png"
  # The canvas's part clear of the zoom buttons and the legend over its lower
  # corners, and of the details panel that a node's click opens on the right
  # (the canvas narrows under its view, which stays: a node on the right
  # goes under the panel).
  read -r left top right bottom < <(echo "${CANVAS_BOX:-600 160 1130 600}")
  narrowed=$((right - ${DETAILS_WIDTH:-280}))
  # Where the physics paused decides where the node is: maybe outside the
  # box, maybe cut by its edge. Zoomed out until it shows, it is brought to
  # the box's middle and zoomed in again a step at a time, brought back to
  # the middle after each (the zoom keeps the canvas's own middle, not the
  # box's).
  outs=0
  for step in $(seq 1 20); do
    read -r node_x node_y < <(searched_node "$scratch/parked.png" "$left" "$top" "$right" "$bottom" 2>/dev/null) &&
      [ "$outs" -eq 0 ] && break
    [ "$step" -lt 20 ] || fail "no single node was left by the search"
    if read -r thing_x thing_y < <(seen_thing "$scratch/parked.png" "$left" "$top" "$right" "$bottom"); then
      pan_canvas "$left" "$top" "$right" "$bottom" "$thing_x" "$thing_y" $(((left + right) / 2)) $(((top + bottom) / 2))
      park_pointer
      [ "$outs" -gt 0 ] || continue
      read -r zoom_x zoom_y < <(named_point "Zoom in" "${ZOOM_IN_X:-562}" "${ZOOM_IN_Y:-613}")
      outs=$((outs - 1))
    else
      [ "$outs" -lt 6 ] || fail "no single node was left by the search"
      read -r zoom_x zoom_y < <(named_point "Zoom out" "${ZOOM_OUT_X:-562}" "${ZOOM_OUT_Y:-653}")
      outs=$((outs + 1))
    fi
    click_until_changed "$zoom_x" "$zoom_y" 30 || fail "the zoom buttons changed nothing"
    park_pointer
  done
  # Into the middle of the narrowed part.
  pan_canvas "$left" "$top" "$right" "$bottom" "$node_x" "$node_y" $(((left + narrowed) / 2)) $(((top + bottom) / 2))
  park_pointer
  debug_shot "graph-moved-light.png"
  read -r node_x node_y < <(searched_node "$scratch/parked.png" "$left" "$top" "$narrowed" "$bottom") ||
    fail "the dragged canvas did not bring the node clear of the details panel"
  # The first click selects the node and opens the details panel.
  click_until_changed "$node_x" "$node_y" 20000 || fail "the node's click opened no details panel"
  park_pointer
  debug_shot "graph-selected-light.png"
  read -r node_x node_y < <(searched_node "$scratch/parked.png" "$left" "$top" "$narrowed" "$bottom") ||
    fail "the node is not in view beside its details panel"
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + node_x)) $((y + node_y))
  sleep 0.3
  xdotool click --repeat 2 --delay 80 1
  park_pointer
  debug_shot "graph-opened-document-light.png"
  # The editor shows the scene: into its only paragraph, to its end, a sentence.
  xdotool mousemove --sync $((x + ${EDITOR_TEXT_X:-760})) $((y + ${EDITOR_TEXT_Y:-221})) click 1
  sleep 0.5
  xdotool key ctrl+End
  xdotool type --delay 60 " The ferry lists."
  # The editor stores a moment after the typing (up to 10 s).
  for _ in $(seq 1 50); do
    read_back=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show plan-storm) || fail "the tool could not read the scene"
    grep -q 'The ferry lists\.' <<<"$read_back" && break
    sleep 0.2
  done
  stop_app
  grep -q 'The ferry lists\.' <<<"$read_back" || fail "the double click did not open the scene's editor: $read_back"
  echo "   the scene opened from its node took the sentence"
fi
