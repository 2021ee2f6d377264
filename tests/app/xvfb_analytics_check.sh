#!/usr/bin/env bash
# "Writing Analytics" in the real binary on an X display, over a library the
# seed tool writes: the shared manuscript's chapters and a year of writing
# sessions (none today, some every day up to yesterday's):
#   1. the project opened from the home, "Analytics" in the sidebar shows the
#      current streak and "Best Writing Times" (analytics-activity-<look>.png);
#   2. the calendar takes the keyboard: up a day from today and Enter opens
#      yesterday's sheet (analytics-day-sheet-<look>.png), Escape closes it;
#   3. "Pacing" shows the chapters by length and hides "Time range"
#      (analytics-pacing-<look>.png);
#   4. the screen's "Back" returns to the project;
#   5. a project without sessions: "Start Your Streak!" (analytics-empty-<look>.png).
# The screen holds no bare native push or tool button (the app's test hook
# lists them), and a wheel turned over the calendar scrolls the page.
#
# Usage: tests/app/xvfb_analytics_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS      the looks (default "light"; ./dev shots: "light dark")
# Exits 77 when the X tools, pyatspi or the shared manuscript script are missing.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_novel
xvfb_need_tools python3
xvfb_need_atspi

xvfb_begin
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb_scratch
# The app's test hook answers where a widget is and which buttons of it are
# bare native ones; it registers no touchscreen.
query_socket="tellwick-analytics-query-$$"
export TELLWICK_TEST_QUERY_SOCKET=$query_socket
hook() { echo "$1" | /usr/bin/python3 "$ROOT/tests/app/xvfb_touch.py" "$query_socket"; }

manuscript="$scratch/novel.md"
python3 "$NOVEL_SCRIPT" "$manuscript" >/dev/null || fail "the manuscript script failed"

shot() {
  park_pointer
  cp "$scratch/parked.png" "$OUT/$1"
  echo "   $OUT/$1"
}

# A library of the manuscript, with `$2` days of sessions (0: none), opened at "Analytics".
open_analytics() {
  TELLWICK_SEED_CHAPTERS=43 xvfb_seeded "$1" seed "$manuscript"
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  if [ "$2" -gt 0 ]; then
    TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" sessions "$project" "$2" >/dev/null ||
      fail "the sessions were not stored"
  fi
  start_app_sized "$data"
  open_project_card "The Lantern Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  # "Analytics" is in the sidebar's last group, below the window's edge.
  xdotool mousemove --sync 110 600 click --repeat 10 5
  read -r cx cy < <(atspi centre "Analytics" 10) ||
    { park_pointer; cp "$scratch/parked.png" "$OUT/analytics-failed-$1.png"; fail "the sidebar has no \"Analytics\" (analytics-failed-$1.png)"; }
  xdotool mousemove --sync "$cx" "$cy" click 1
  atspi names "Writing Analytics" "Activity" "Pacing" >/dev/null || fail "\"Analytics\" opened no analytics screen"
}

for mode in ${XVFB_LOOKS:-light}; do
  echo "== writing analytics over a year of sessions, $mode"
  open_analytics "$mode" 365
  atspi names "Current Streak" "Best Writing Times" "Writing by Hour" "Writing by Day" >/dev/null ||
    fail "the activity tab shows no streak or best times"
  shot "analytics-activity-$mode.png"
  answer=$(hook "nativebuttons analyticsScreen")
  [ "$answer" = "nativebuttons" ] || fail "the analytics screen shows bare native buttons: ${answer#nativebuttons}"
  # The wheel over the calendar's grid moves the page up, not the weeks.
  read -r _ hx hy _ _ < <(hook "widget calendarHeatmap") || fail "no calendar on the activity tab"
  read -r wx wy _ _ < <(window_geometry)
  xdotool mousemove --sync $((wx + hx + 200)) $((wy + hy + 40)) click --repeat 3 5
  moved=$hy
  for _ in 1 2 3 4 5 6 7 8; do
    read -r _ _ moved _ _ < <(hook "widget calendarHeatmap")
    [ "$moved" -lt "$hy" ] && break
    sleep 0.25
  done
  [ "$moved" -lt "$hy" ] || fail "a wheel turned over the calendar did not scroll the page ($hy, then $moved)"
  xdotool click --repeat 3 4
  atspi focus "Writing activity" >/dev/null || fail "the calendar cannot take the focus"
  xdotool key Up Return
  atspi names "Words Written" "Time Writing" "Avg per Session" >/dev/null || fail "Enter on yesterday opened no day sheet"
  [ "$mode" = light ] && shot "analytics-day-sheet-$mode.png"
  xdotool key Escape
  atspi gone "Time Writing" 10 || fail "Escape did not close the day sheet"
  atspi press "Pacing" >/dev/null || fail "the screen has no \"Pacing\" tab"
  atspi names "Pacing" >/dev/null && atspi gone "Time range" 10 || fail "\"Pacing\" kept the time range"
  shot "analytics-pacing-$mode.png"
  atspi press "Back" >/dev/null || fail "the screen has no \"Back\""
  atspi gone "Writing Analytics" 10 || fail "\"Back\" did not leave the analytics"
  atspi names "Analytics" "Document text" >/dev/null || fail "\"Back\" did not return to the project"
  stop_app

  echo "== writing analytics without sessions, $mode"
  open_analytics "$mode" 0
  atspi names "Start Your Streak!" "Write today to begin" >/dev/null || fail "no empty streak banner"
  atspi gone "Best Writing Times" 5 || fail "best times shown without sessions"
  [ "$mode" = light ] && shot "analytics-empty-$mode.png"
  stop_app
done
echo "ok"
