#!/usr/bin/env bash
# The real-binary checks that CI runs, side by side: each on an X display of
# its own, since most of a check's time is spent waiting for the window to
# settle rather than computing. Each check's output is printed whole, in
# order, once all have ended; a check that failed runs once more alone.
#
# Usage: tests/app/xvfb_checks.sh [build-dir]
#   XVFB_CHECKS  the names of the checks to run (default: all but random-run)
# Exits 1 when any check failed, and when a check skipped (exit 77: a missing
# tool, no AT-SPI) without an optional mark: a skip is not a pass. A check
# marked optional (a fifth field, its reason) may skip; its name and reason
# go to <build-dir>/Testing/xvfb_optional_skips.txt, which ./dev test prints
# after ctest's summary.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
logs=$(mktemp -d)
# The checks' pictures, a folder each: removed at the end, unless a check
# failed, when the folder stays for a look and its path is printed.
shots=$(mktemp -d)
keep_shots=
trap 'rm -rf "$logs"; [ -n "$keep_shots" ] || rm -rf "$shots"' EXIT

# name | display number to search from | parts | script [| optional: the reason it may skip]
# The longest first. The long checks run as several parts each (the editor's
# in three, the planning's and the Compendium's in two): on two cores what is
# left at the end is one long check alone, while the cores have room.
runs=(
  "editor-1|110|bookmarks collections import viewer research|xvfb_editor_check.sh"
  "editor-2|130|templates outliner structures profile grammar|xvfb_editor_check.sh"
  "editor-3|350|search tracked cards find share status readaloud|xvfb_editor_check.sh"
  "tabletop|210|menu pickers export|xvfb_tabletop_check.sh"
  "sync|230||xvfb_sync_check.sh"
  "ai-chat|310|chat|xvfb_ai_chat_check.sh"
  "compendium-1|190|empty entries pickers|xvfb_compendium_check.sh"
  "compendium-2|370|hub forms|xvfb_compendium_check.sh"
  "planning-1|150|drawing calendar|xvfb_planning_check.sh"
  "planning-2|390|graph boards plotgrid|xvfb_planning_check.sh"
  "account|250||xvfb_account_check.sh"
  "consistency|270||xvfb_consistency_check.sh"
  "coediting|330||xvfb_coediting_check.sh"
  "ai-settings|290||xvfb_ai_settings_check.sh"
  "timeline|170|tracks empty|xvfb_timeline_check.sh"
  "timeline-2|410|list spreadsheet|xvfb_timeline_check.sh"
  "ime|430||xvfb_ime_check.sh"
  "keyboard|450||xvfb_keyboard_check.sh"
  "design|470||xvfb_design_check.sh"
  "touch-editor|490|android|xvfb_touch_editor_check.sh"
  "touch-editor-ios|600|ios|xvfb_touch_editor_check.sh"
  "touch-editor-device|650|device|xvfb_touch_editor_check.sh"
  "touch-reader|610||xvfb_touch_reader_check.sh"
  "samples|510||xvfb_samples_check.sh"
  "goals|530||xvfb_goals_check.sh"
  "analytics|560||xvfb_analytics_check.sh"
  "style|580||xvfb_style_check.sh"
  "notifications|570||xvfb_notifications_check.sh"
  "layout|585||xvfb_layout_check.sh"
  "design-preview|630||xvfb_design_preview_check.sh"
  "unreadable-row|680||xvfb_unreadable_row_check.sh"
  "cold-start|690||xvfb_cold_start_check.sh"
  "random-run|650||xvfb_random_run.sh"
  "touch-random|670||xvfb_touch_random_check.sh"
)
# XVFB_CHECKS: the names to run (the sanitizer build's subset); without it
# every check but the random runs, which run in the sanitizer build.
chosen=()
for run in "${runs[@]}"; do
  name=${run%%|*}
  if [ -n "${XVFB_CHECKS:-}" ]; then
    [[ " $XVFB_CHECKS " == *" $name "* ]] && chosen+=("$run")
  elif [ "$name" != random-run ] && [ "$name" != touch-random ]; then
    chosen+=("$run")
  fi
done
runs=("${chosen[@]}")

pids=()
for run in "${runs[@]}"; do
  IFS='|' read -r name servernum parts script _ <<<"$run"
  (
    export XVFB_SERVERNUM=$servernum
    [ -n "$parts" ] && export XVFB_PARTS=$parts
    start=$(date +%s)
    "$here/$script" "$build" "$shots/$name" >"$logs/$name.log" 2>&1
    status=$?
    echo "== $name: exit $status after $(( $(date +%s) - start )) s" >>"$logs/$name.log"
    exit "$status"
  ) &
  pids+=("$!")
  # A moment apart, so the displays' lock files are never raced for.
  sleep 1
done

failed=0 i=0 failures=() skipped_notes=()
for run in "${runs[@]}"; do
  IFS='|' read -r name servernum parts script optional <<<"$run"
  wait "${pids[$i]}"
  status=$?
  i=$((i + 1))
  echo "==== $name"
  cat "$logs/$name.log"
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    # A check that failed beside the others runs once more alone: a start
    # slowed by four others starting at the same moment is not a fault of the
    # app, and a real fault fails again.
    echo "==== $name again, alone"
    ( export XVFB_SERVERNUM=$servernum; [ -n "$parts" ] && export XVFB_PARTS=$parts; "$here/$script" "$build" "$shots/$name.again" ) \
      2>&1 | tee "$logs/$name.again.log"
    status=${PIPESTATUS[0]}
  fi
  case "$status" in
    0) ;;
    77)
      if [ -n "$optional" ]; then
        skipped_notes+=("$name skipped (optional: $optional)")
      else
        echo "==== $name skipped, and it is not marked optional: that fails the run"
        failed=1; failures+=("$name")
        cp "$logs/$name.log" "$logs/$name.again.log"
      fi
      ;;
    *) failed=1; failures+=("$name") ;;
  esac
done
mkdir -p "$build/Testing"
printf '%s\n' "${skipped_notes[@]+"${skipped_notes[@]}"}" | sed '/^$/d' >"$build/Testing/xvfb_optional_skips.txt"
for note in "${skipped_notes[@]+"${skipped_notes[@]}"}"; do echo "==== $note"; done
# Last, where a cut log still shows it.
if [ "$failed" -ne 0 ]; then
  for name in "${failures[@]}"; do
    echo "==== $name failed (or skipped unmarked); the end of its last run:"
    tail -n 15 "$logs/$name.again.log"
  done
  keep_shots=1
  echo "==== the checks' pictures: $shots"
  exit 1
fi
exit 0
