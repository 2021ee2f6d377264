#!/usr/bin/env bash
# The sample projects in the real binary on an X display with a window
# manager: the seed tool (tellwick_seed writing) writes the novel sample into
# a fresh library through the application's own seeding, then Tellwick starts
# on it with TELLWICK_DEV_MODE=1.
#   novel: the home lists "The Last Lighthouse"; opened, its binder shows the
#      manuscript (sample-novel-binder-<look>.png); the Characters page shows
#      the cast (sample-novel-characters-<look>.png); the Timeline page shows
#      the six events (sample-novel-timeline-<look>.png); chapter 1 opens in
#      the editor with its text (sample-novel-editor-<look>.png).
#   developer: the settings screen shows the "Developer" block with the
#      writing-sample tile; without TELLWICK_DEV_MODE=1 it shows none.
# What each step did is read back through the app's accessible tree
# (tests/app/atspi_outcome.py).
#
# Usage: tests/app/xvfb_samples_check.sh [build-dir] [screenshot-dir]
#   XVFB_PARTS   the parts to run (default "novel developer")
#   XVFB_LOOKS   the looks (default "light"; ./dev shots: "light dark")
#   XVFB_DEBUG   set: pictures of the steps in between too
# Needs what tests/app/xvfb_window_check.sh needs; exits 77 without it.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

for tool in xvfb-run xwd xwininfo xprop xdotool convert compare dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || { echo "skipped: no pyatspi"; exit 77; }

xvfb_enter "$0" "$BUILD" "$OUT"
xvfb_start_wm || { echo "skipped: no window manager"; exit 77; }
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

scratch=$(mktemp -d)
made+=("$scratch")

# A fresh library in `data` in look $1 holding the writing sample $2 (novel by default).
seeded_sample() {
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$1\"}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" writing "${2:-novel}" >"$data/seed.txt" ||
    fail "the seed tool failed"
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

# A failure with the last settled picture beside it (samples-failed.png).
fail_shot() {
  cp "$scratch/parked.png" "$OUT/samples-failed.png" 2>/dev/null || true
  [ -n "${XVFB_DUMP:-}" ] && outcome dump >"$OUT/samples-failed.txt" 2>&1 || true
  fail "$* (samples-failed.png)"
}
debug_shot() { [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/$1" || true; }
outcome() { /usr/bin/python3 "$ROOT/tests/app/atspi_outcome.py" "$@"; }

# Clicks the control named $1 (found through the accessible tree), then a settled picture.
click_named() {
  local cx cy
  read -r cx cy < <(atspi centre "$1" 30) || return 1
  xdotool mousemove --sync "$cx" "$cy"
  wait_settled "$scratch/before.png"
  xdotool click 1
  park_pointer
}

parts=" ${XVFB_PARTS:-novel developer} "
looks=${XVFB_LOOKS:-light}
wanted() { [[ "$parts" == *" $1 "* ]]; }

for mode in $looks; do
  if wanted novel; then
    echo "== the novel sample, $mode"
    seeded_sample "$mode"
    TELLWICK_DEV_MODE=1 launch "$data"
    open_project_card "The Last Lighthouse" 160 220 || fail_shot "the home lists no The Last Lighthouse"
    park_pointer
    # Each row with its kind and its counted words.
    outcome shows "Manuscript, Folder*" "Title Page, Chapter, 6 words" "Part One: The Return, Folder*" \
      "Chapter 1: Coming Home, Chapter, 205 words" >/dev/null ||
      fail_shot "the binder does not show the manuscript"
    cp "$scratch/parked.png" "$OUT/sample-novel-binder-$mode.png"

    click_until_changed "${CHARACTERS_NAV_X:-100}" "${CHARACTERS_NAV_Y:-521}" 50000 || fail_shot "Characters did not open"
    park_pointer
    outcome shows "Elena Marsh" "Thomas Blackwell" "Arthur Daltrey" >/dev/null ||
      fail_shot "the Characters page does not show the cast"
    cp "$scratch/parked.png" "$OUT/sample-novel-characters-$mode.png"

    click_until_changed "${TIMELINE_NAV_X:-100}" "${TIMELINE_NAV_Y:-647}" 30000 || fail_shot "Timeline did not open"
    park_pointer
    outcome shows "Timeline canvas with 1 tracks and 6 events" "Cape Sorrow Lighthouse Completed*" \
      "Storm Damages Lighthouse, optional timeline event" "Elena Returns to Falmere*" >/dev/null ||
      fail_shot "the Timeline page does not show the events"
    cp "$scratch/parked.png" "$OUT/sample-novel-timeline-$mode.png"

    click_until_changed "${WRITE_NAV_X:-100}" "${WRITE_NAV_Y:-152}" 30000 || fail_shot "the binder did not come back"
    park_pointer
    click_named "Chapter 1: Coming Home, Chapter, 205 words" || fail_shot "chapter 1 is not in the binder"
    # The editor's title and the binder's chosen row with the counted words.
    outcome shows "label::Chapter 1: Coming Home" "Chapter 1: Coming Home, Chapter, selected, 205 words" >/dev/null ||
      fail_shot "chapter 1 did not open in the editor"
    cp "$scratch/parked.png" "$OUT/sample-novel-editor-$mode.png"
    stop_app
    echo "   $OUT/sample-novel-binder-$mode.png, $OUT/sample-novel-characters-$mode.png, $OUT/sample-novel-timeline-$mode.png, $OUT/sample-novel-editor-$mode.png"
  fi

  if wanted developer && [ "$mode" = light ]; then
    echo "== the developer block, $mode"
    for dev in 0 1; do
      xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$mode\"}"
      if [ "$dev" = 1 ]; then TELLWICK_DEV_MODE=1 launch "$data"; else launch "$data"; fi
      click_named "Open settings" || fail_shot "the home has no settings button"
      outcome shows "Appearance" "About" >/dev/null || fail_shot "the settings screen did not open"
      if [ "$dev" = 1 ]; then
        outcome shows "Developer" "Seed Writing Sample Project" >/dev/null ||
          fail_shot "developer mode shows no Developer block with the writing-sample tile"
      else
        outcome absent "Developer" "Seed Writing Sample Project" >/dev/null ||
          fail_shot "without TELLWICK_DEV_MODE=1 the Developer block shows"
      fi
      stop_app
    done
  fi
done
echo "samples check passed"
