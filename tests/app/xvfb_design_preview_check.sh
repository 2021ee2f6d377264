#!/usr/bin/env bash
# The design preview's compile in the real binary on an X display with a
# window manager, over a long novel that tests/support/seed_project.cpp
# (tellwick_seed design-long) writes into a fresh library, so its compile
# lasts long enough to be seen and stopped:
#   the design route opened at 1280 x 800 compiles the book to its first page;
#   choosing another theme compiles it again, showing "Compiling..." with
#   "Cancel" under the progress (design-preview-compiling-<look>.png); "Cancel"
#   goes back to the page shown before, with no error over it. (Cancelling the
#   first compile, with no page to go back to, is checked in tests/ui/workspace.)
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

xvfb_need_tools
xvfb_need_atspi

xvfb_begin
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb_scratch


for mode in ${XVFB_LOOKS:-light}; do
  echo "== the design preview's compile, $mode"
  xvfb_seeded "$mode" design-long
  prose=$(sed -n 's/^prose=//p' "$data/seed.txt")
  [ -n "$prose" ] || fail "the seed tool named no novel"

  export TELLWICK_TEST_START_ROUTE=/app/project/$prose/design
  start_app_sized "$data"
  unset TELLWICK_TEST_START_ROUTE
  TELLWICK_ATSPI_SECONDS=240 outcome shows "Themes" "Page 1 of*" "Next page" >/dev/null \
    || fail "the first compile showed no page"

  # Another theme compiles the book again: progress, with Cancel under it. A
  # compile that ends before its picture is taken is asked for once more.
  park_pointer
  pictured=""
  for theme in "Modern theme" "Minimal theme" "Classic theme"; do
    atspi press "$theme" >/dev/null || fail "$theme could not be chosen"
    outcome shows "Compiling..." "Cancel" >/dev/null || continue
    grab_window "$scratch/compiling.png"
    if outcome shows "Compiling..." "Cancel" >/dev/null; then
      cp "$scratch/compiling.png" "$OUT/design-preview-compiling-$mode.png"
      pictured=$theme
      break
    fi
  done
  [ -n "$pictured" ] || fail "no compile lasted long enough to be pictured"

  # Cancel goes back to the page shown before, and no error stands over it.
  atspi press "Cancel" >/dev/null || fail "Cancel could not be pressed"
  outcome shows "Page 1 of*" "Next page" >/dev/null || fail "cancelling did not go back to the last page"
  outcome absent "Compiling..." >/dev/null || fail "the cancelled compile still shows its progress"
  outcome absent "Failed to compile preview*" "Retry" >/dev/null || fail "cancelling showed an error"
  stop_app
done
echo "design preview check passed"
