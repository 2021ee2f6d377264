#!/usr/bin/env bash
# The start-up figure of the real binary on an X display with its window
# manager: a library of 1,000 projects written by the seed tool (each as the
# New Project dialog stores one), then starts of the binary over it, each
# timed from its launch to the home's first paint with its cards (the test
# hook's "home" answer, the moment of that paint). The first start moves the
# library to the form the application keeps and is not counted; the next
# three are printed with their median beside the goal of 300 ms. A figure of
# a busy CI machine is not a verdict: it is printed, never asserted (the
# benchmark bench_home judges it); the check fails only when a start never
# draws the home, or draws another number of cards.
#
# Usage: tests/app/xvfb_cold_start_check.sh [build-dir] [screenshot-dir]
#   XVFB_COLD_STARTS  the projects (default 1000)
# Exits 77 when the X tools are missing.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_tools

xvfb_begin
socket="tellwick-start-query-$$"
export TELLWICK_TEST_QUERY_SOCKET=$socket
count=${XVFB_COLD_STARTS:-1000}

xvfb_scratch
xvfb_data_folder
TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" projects "$count" >/dev/null || fail "the seed tool wrote no projects"

# The home's first loaded paint, "MS CARDS", once the hook can tell it.
home_drawn() {
  drawn=$(echo home | /usr/bin/python3 "$ROOT/tests/app/xvfb_touch.py" "$socket" 2>/dev/null |
    awk '$1 == "home" && $2 != "none" { print $2, $3 }')
  [ -n "$drawn" ]
}

figures=()
for run in 0 1 2 3; do
  launched=$(date +%s%3N)
  start_app "$data"
  wait_until home_drawn || { cat "$data/run.log" >&2; fail "start $run never drew the home"; }
  read -r at cards <<<"$drawn"
  [ "$cards" -eq "$count" ] || fail "start $run drew $cards cards, not $count"
  if [ "$run" -gt 0 ]; then
    figures+=($((at - launched)))
    echo "   start $run: $((at - launched)) ms to the drawn home"
  fi
  [ "$run" -eq 3 ] && grab_window "$scratch/home.png" && cp "$scratch/home.png" "$OUT/cold-start-home.png"
  stop_app
done
median=$(printf '%s\n' "${figures[@]}" | sort -n | sed -n 2p)
echo "cold start to the drawn home at $count projects: median $median ms of ${figures[*]} (goal under 300 ms; printed, not asserted)"
echo "PASS"
