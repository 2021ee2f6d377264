#!/usr/bin/env bash
# Today's goal under the editor in the real binary on an X display, over a
# library the seed tool writes (three chapters of a small manuscript written
# here) with a daily goal of 10 words:
#   1. the project's chapter reopens and the bar under the page reads
#      "0 / 10 words today";
#   2. four words typed move it to "4 / 10 words today"
#      (editor-daily-goal-<look>.png);
#   3. the bar opens "Writing Goals" with the goal listed (goals-<look>.png);
#      "Add Goal" opens "New Goal" (goal-dialog-<look>.png), Escape closes it,
#      and the screen's "Back" returns to the editor;
#   4. six more words reach the goal: "Goal reached!" (editor-daily-goal-reached-<look>.png).
# Before them, in the light look, a project without goals opens on its
# goals screen's empty state (goals-empty-light.png). The goals screen, its
# empty state and the goal dialog hold no bare native push or tool button
# (the app's test hook lists them).
#
# Usage: tests/app/xvfb_goals_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS      the looks (default "light"; ./dev shots: "light dark")
# Exits 77 when the X tools or pyatspi are missing.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_tools
xvfb_need_atspi

xvfb_begin
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb_scratch
# The app's test hook answers which buttons of a widget are bare native ones;
# it registers no touchscreen.
query_socket="tellwick-goals-query-$$"
export TELLWICK_TEST_QUERY_SOCKET=$query_socket
# Fails unless the shown widget named $1 holds no bare native push or tool button.
no_native_buttons() {
  local answer
  answer=$(echo "nativebuttons $1" | /usr/bin/python3 "$ROOT/tests/app/xvfb_touch.py" "$query_socket")
  [ "$answer" = "nativebuttons" ] || fail "$1 shows bare native buttons: ${answer#nativebuttons}"
}

manuscript="$scratch/manuscript.md"
cat >"$manuscript" <<'MD'
# The First Road

Mara left the harbour before the bells. The road was wet and empty.

# The Second Road

At the mill the road split in two, and Ian chose the ferry.

# The Third Road

The inn was full of strangers, and one of them knew her name.
MD

if [[ " ${XVFB_LOOKS:-light} " == *" light "* ]]; then
  echo "== a project without goals, light"
  xvfb_seeded "light" seed "$manuscript" chapter1
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  export TELLWICK_TEST_START_ROUTE="/app/project/$project/goals"
  start_app_sized "$data"
  unset TELLWICK_TEST_START_ROUTE
  atspi names "No writing goals yet" "Create Goal" >/dev/null || fail "the goals screen shows no empty state"
  no_native_buttons goalsScreen
  park_pointer
  cp "$scratch/parked.png" "$OUT/goals-empty-light.png"
  echo "   $OUT/goals-empty-light.png"
  stop_app
fi

for mode in ${XVFB_LOOKS:-light}; do
  echo "== today's goal under the editor, $mode"
  xvfb_seeded "$mode" seed "$manuscript" chapter1
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" goal "$project" 10 >/dev/null || fail "the goal was not stored"

  start_app_sized "$data"
  open_project_card "The Lantern Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  atspi names "0 / 10 words today" >/dev/null || fail "no goal bar reading \"0 / 10 words today\""
  atspi focus "Document text" >/dev/null || fail "the chapter's text cannot take the caret"
  xdotool key ctrl+End
  xdotool type --delay 30 " four words typed here"
  atspi names "4 / 10 words today" >/dev/null || { park_pointer; cp "$scratch/parked.png" "$OUT/goals-not-moved-$mode.png"; fail "typing did not move the goal bar"; }
  park_pointer
  cp "$scratch/parked.png" "$OUT/editor-daily-goal-$mode.png"
  echo "   $OUT/editor-daily-goal-$mode.png"
  read -r cx cy < <(atspi centre "4 / 10 words today" 10) || fail "no goal bar to click"
  xdotool mousemove --sync "$cx" "$cy" click 1
  atspi names "Current Word Count" "Active Goals" >/dev/null || fail "the goal bar did not open the goals"
  no_native_buttons goalsScreen
  park_pointer
  cp "$scratch/parked.png" "$OUT/goals-$mode.png"
  echo "   $OUT/goals-$mode.png"
  atspi press "Add Goal" >/dev/null || fail "the goals screen has no \"Add Goal\""
  atspi names "Goal Type" "Target Word Count" >/dev/null || fail "\"Add Goal\" opened no goal dialog"
  no_native_buttons goalDialog
  park_pointer
  cp "$scratch/parked.png" "$OUT/goal-dialog-$mode.png"
  echo "   $OUT/goal-dialog-$mode.png"
  xdotool key Escape
  atspi gone "Goal Type" 10 || fail "Escape did not close the goal dialog"
  atspi press "Back" >/dev/null || fail "the goals screen has no \"Back\""
  atspi names "Document text" >/dev/null || fail "\"Back\" did not return to the editor"
  atspi focus "Document text" >/dev/null || fail "the chapter's text cannot take the caret"
  xdotool key ctrl+End
  xdotool type --delay 30 " and six more words reach it"
  atspi names "Goal reached!" >/dev/null || fail "the reached goal shows no \"Goal reached!\""
  park_pointer
  cp "$scratch/parked.png" "$OUT/editor-daily-goal-reached-$mode.png"
  echo "   $OUT/editor-daily-goal-reached-$mode.png"
  stop_app
done
echo "ok"
