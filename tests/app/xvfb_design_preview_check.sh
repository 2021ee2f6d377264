#!/usr/bin/env bash
# The design preview's compile in the real binary on an X display with a
# window manager, over a long novel that tests/support/seed_project.cpp
# (tellwick_seed design-long) writes into a fresh library, so its compile
# lasts long enough to be seen and stopped:
#   the design route opened at 1280 x 800 shows "Compiling..." with "Cancel"
#   under the progress (design-preview-compiling-<look>.png); "Cancel" with no
#   earlier page shows "Preview cancelled" with "Retry"; "Retry" compiles again
#   and the book's first page comes with the page bar.
# What each step did is read back through the app's accessible tree
# (tests/app/atspi_outcome.py).
#
# Usage: tests/app/xvfb_design_preview_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS   the looks (default "light")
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

outcome() { /usr/bin/python3 "$ROOT/tests/app/atspi_outcome.py" "$@"; }

for mode in ${XVFB_LOOKS:-light}; do
  echo "== the design preview's compile, $mode"
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$mode\"}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" design-long >"$data/seed.txt" || fail "the seed tool failed"
  prose=$(sed -n 's/^prose=//p' "$data/seed.txt")
  [ -n "$prose" ] || fail "the seed tool named no novel"

  export TELLWICK_TEST_START_ROUTE=/app/project/$prose/design
  start_app_sized "$data"
  unset TELLWICK_TEST_START_ROUTE
  # The first compile runs as the workspace opens: progress, then Cancel under it.
  outcome shows "Themes" "Compiling..." "Cancel" >/dev/null || fail "the preview showed no compile in progress"
  park_pointer
  outcome shows "Compiling..." "Cancel" >/dev/null || fail "the compile ended before its picture was taken"
  cp "$scratch/parked.png" "$OUT/design-preview-compiling-$mode.png"

  atspi press "Cancel" >/dev/null || fail "Cancel could not be pressed"
  outcome shows "Preview cancelled" "Retry" >/dev/null || fail "cancelling the first compile did not say so"
  outcome absent "Compiling..." >/dev/null || fail "the cancelled compile still shows its progress"

  atspi press "Retry" >/dev/null || fail "Retry could not be pressed"
  TELLWICK_ATSPI_SECONDS=240 outcome shows "Page 1 of*" "Next page" "Jump to chapter" >/dev/null \
    || fail "the compile after Retry showed no page"
  outcome absent "Preview cancelled" >/dev/null || fail "the cancelled message stayed over the page"
  stop_app
done
echo "design preview check passed"
