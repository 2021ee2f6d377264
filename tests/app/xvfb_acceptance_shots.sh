#!/usr/bin/env bash
# Pictures of the planning screens from the real binary, each opened on its
# route, in both looks at 1280 x 800:
#   calendar-story-year-<look>.png: "The Shattered Crown" (a module whose
#      events fall in the year 1247 of its own calendar) opens its Calendar
#      where the story is, not at year 1;
#   organizations-empty-<look>.png: a project without organizations shows
#      its empty page with the "Add Organization" button;
#   graph-module-<look>.png: the module's project graph, every kind of node;
#   graph-<look>.png, graph-eink.png, graph-narrow-light.png: the planning
#      project's graph (a cast with relationships, places, organizations, a
#      tag, plotlines and events) at rest, in each look and the e-ink one,
#      and in the light look with the window at its own minimum width (a
#      narrower window is not to be had);
#   profiles-side-by-side-<look>.png: the module's first character, location
#      and organization, each opened from its list, side by side;
#   boards-after-four-adds-<look>.png: the planning project's empty board
#      "Characters" after four pictures were added in a row with its "+" (the
#      app's file dialog, a path typed): four pins, each in its own slot.
# Usage: tests/app/xvfb_acceptance_shots.sh [build-dir] [screenshot-dir]
#   XVFB_PARTS   the parts to run (default "module boards empty graph")
set -euo pipefail
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"
for tool in xvfb-run xwd xwininfo xdotool convert dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
XVFB_SERVERNUM=${XVFB_SERVERNUM:-796} xvfb_enter "$0" "$BUILD" "$OUT"
xvfb_start_wm || { echo "skipped: no window manager"; exit 77; }
scratch=$(mktemp -d)
made+=("$scratch")

# Opens `$2` of the project `$1` at 1280 x 800 and keeps the settled picture as `$3`.
picture() {
  export TELLWICK_TEST_START_ROUTE=/app/project/$1/$2
  start_app_sized "$data"
  park_pointer
  cp "$scratch/parked.png" "$OUT/$3"
  stop_app
  unset TELLWICK_TEST_START_ROUTE
}

parts=" ${XVFB_PARTS:-module boards empty graph} "
wanted() { [[ "$parts" == *" $1 "* ]]; }

for look in ${XVFB_LOOKS:-light dark}; do
  if wanted module; then
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$look\"}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" sample qob_full >"$data/seed.txt" || fail "the seed tool failed"
  module=$(sed -n 's/^project=//p' "$data/seed.txt")
  [ -n "$module" ] || fail "the seed tool named no project"
  picture "$module" calendar "calendar-story-year-$look.png"
  picture "$module" graph "graph-module-$look.png"
  profiles=()
  for entry in characters:384:290 locations:400:200 organizations:340:183; do
    IFS=: read -r list px py <<<"$entry"
    export TELLWICK_TEST_START_ROUTE=/app/project/$module/$list
    start_app_sized "$data"
    click_until_changed "$px" "$py" 20000 || fail "the first of $list did not open"
    park_pointer
    cp "$scratch/parked.png" "$scratch/profile-$list.png"
    profiles+=("$scratch/profile-$list.png")
    stop_app
    unset TELLWICK_TEST_START_ROUTE
  done
  convert "${profiles[@]}" +append "$OUT/profiles-side-by-side-$look.png"
  fi

  if wanted boards; then
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$look\"}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" planning >"$data/seed.txt" || fail "the seed tool failed"
  planning=$(sed -n 's/^project=//p' "$data/seed.txt")
  [ -n "$planning" ] || fail "the seed tool named no project"
  export TELLWICK_TEST_START_ROUTE=/app/project/$planning/boards
  start_app_sized "$data"
  park_pointer
  debug_shot "boards-list-$look.png"
  # "Characters", the list's second card: the empty board.
  click_until_changed "${EMPTY_BOARD_X:-632}" "${EMPTY_BOARD_Y:-300}" 5000 || fail "the empty board did not open"
  park_pointer
  debug_shot "board-empty-$look.png"
  for n in 1 2 3 4; do
    convert -size 320x200 "gradient:$(sed -n "${n}p" <<<$'#2a6f97-#a9d6e5\n#bc6c25-#fefae0\n#386641-#a7c957\n#6d597a-#e5d9f2')" \
      "$scratch/pin-$n.png"
    # "+", the board's picture button at the bottom right, opens the file dialog.
    read -r x y w h < <(window_geometry)
    click_until_changed $((w - ${ADD_FAB_RIGHT:-44})) $((h - ${ADD_FAB_BOTTOM:-44})) 20000 || fail "the file dialog did not open for pin $n"
    xdotool type --delay 10 "$scratch/pin-$n.png"
    xdotool key Return
    wait_settled "$scratch/after.png"
    debug_shot "board-add-$n-$look.png"
  done
  park_pointer
  cp "$scratch/parked.png" "$OUT/boards-after-four-adds-$look.png"
  stop_app
  unset TELLWICK_TEST_START_ROUTE
  # The four new pins (no caption) stored at four different places.
  added=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" boards "$planning" | grep '^|' | sort -u | wc -l)
  [ "$added" = 4 ] || fail "the four added pins stand at $added places"
  fi

  if wanted empty; then
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$look\"}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" timeline empty >"$data/seed.txt" || fail "the seed tool failed"
  bare=$(sed -n 's/^project=//p' "$data/seed.txt")
  picture "$bare" organizations "organizations-empty-$look.png"
  fi
done

# The planning project's graph once its layout rests: the settled picture
# waits for the simulation, which stops moving the nodes when it cools.
planning_graph() {
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$1\"}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" planning >"$data/seed.txt" || fail "the seed tool failed"
  planning=$(sed -n 's/^project=//p' "$data/seed.txt")
  [ -n "$planning" ] || fail "the seed tool named no project"
}
if wanted graph; then
  for look in ${XVFB_LOOKS:-light dark} einkLight; do
    planning_graph "$look"
    picture "$planning" graph "graph-${look/einkLight/eink}.png"
  done
  # Asked for 420 pixels, the window manager keeps the window's own minimum.
  planning_graph light
  export TELLWICK_TEST_START_ROUTE=/app/project/$planning/graph
  start_app_sized "$data"
  xdotool windowsize --sync "$app_win" 420 820 || true
  park_pointer
  read -r _ _ narrow_w narrow_h < <(window_geometry)
  [ "$narrow_w" -lt 1280 ] || fail "the window did not narrow"
  cp "$scratch/parked.png" "$OUT/graph-narrow-light.png"
  echo "   graph-narrow-light.png at ${narrow_w}x$narrow_h"
  stop_app
  unset TELLWICK_TEST_START_ROUTE
fi
echo "pictures in $OUT"
