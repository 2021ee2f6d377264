#!/usr/bin/env bash
# Pictures of the compile studio from the real binary at 1280 x 800 over a
# library that tests/support/seed_project.cpp (tellwick_seed) writes:
#   1. the novel's first chapter, Ctrl+Shift+M, the "Manuscript (PDF)" quick
#      start: the Preview step's summary (compile-summary-novel-light.png);
#   2. in the dark look, the screenplay "Harbour Lights", Ctrl+Shift+M and on
#      through the steps with the studio's first settings to the Preview
#      step's summary (compile-summary-screenplay-dark.png).
#
# Usage: tests/app/xvfb_compile_shots.sh [build-dir] [screenshot-dir]
#   XVFB_PARTS  the parts to run (default "novel screenplay")
#   XVFB_SCRATCH  a folder to keep the pictures of the steps in between
# Needs what tests/app/xvfb_editor_check.sh needs; exits 77 without it.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_novel
xvfb_need_tools python3
xvfb_need_atspi

xvfb_begin
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

scratch=${XVFB_SCRATCH:-$(mktemp -d)}
[ -n "${XVFB_SCRATCH:-}" ] || made+=("$scratch")

# The studio from the open document's text, where its key is bound.
open_studio() {
  atspi focus "Document text" >/dev/null || true
  xdotool key ctrl+shift+m
  atspi names "Save current export settings as a preset" >/dev/null || fail "Ctrl+Shift+M opened no compile studio"
  wait_settled "$scratch/studio.png"
}

# The Summary card in view: the wheel over the steps until its heading shows.
summary_in_view() {
  local x y w h
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + w / 2)) $((y + 500))
  for _ in $(seq 1 "${SUMMARY_WHEEL:-4}"); do xdotool click 5; done
  park_pointer
}

parts=" ${XVFB_PARTS:-novel screenplay} "
wanted() { [[ "$parts" == *" $1 "* ]]; }

if wanted novel; then
  echo "== the novel's Manuscript (PDF) quick start"
  manuscript=$(mktemp --suffix=.md)
  made+=("$manuscript")
  python3 "$NOVEL_SCRIPT" "$manuscript" >/dev/null || fail "could not write the manuscript"
  xvfb_data_folder '"app_theme_mode": {"type": "string", "value": "light"}'
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" seed "$manuscript" chapter1 >"$data/seed.txt" \
    || fail "the seed tool failed"
  start_app_sized "$data"
  open_project_card "The Lantern Road" 160 220 || fail "the project card opened nothing"
  open_studio
  atspi press "Manuscript (PDF)" >/dev/null || fail "no Manuscript (PDF) quick start"
  wait_settled "$scratch/quick.png"
  summary_in_view
  cp "$scratch/parked.png" "$OUT/compile-summary-novel-light.png"
  echo "   $OUT/compile-summary-novel-light.png"
  stop_app
fi

if wanted screenplay; then
  echo "== the screenplay's first settings, dark"
  xvfb_data_folder '"app_theme_mode": {"type": "string", "value": "dark"}'
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" screenplay >"$data/seed.txt" || fail "the seed tool failed"
  start_app_sized "$data"
  open_project_card "Harbour Lights" 160 220 || fail "the project card opened nothing"
  open_studio
  for step in 2 3 4; do
    atspi press "Continue" "Export wizard with 4 steps: Preset, Documents, Format, Preview. Currently on step $step." >/dev/null \
      || fail "Continue did not take the compile studio to step $step"
  done
  wait_settled "$scratch/preview-step.png"
  summary_in_view
  cp "$scratch/parked.png" "$OUT/compile-summary-screenplay-dark.png"
  echo "   $OUT/compile-summary-screenplay-dark.png"
  stop_app
fi
