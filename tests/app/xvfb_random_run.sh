#!/usr/bin/env bash
# A seeded random run of the writer's gestures on the real binary with the
# Android-style touch profile (tests/app/xvfb_random_run.py): Ctrl+Tab and
# Ctrl+Shift+Tab at least 20 times each and every shortcut the Keyboard
# Shortcuts dialog lists, clicks on the binder and the sidebar, long presses
# followed by a document switch and a tap where the first view's toolbar or
# handle was, drags, taps and drags on whatever overlay shows, Settings and AI
# Settings opened and closed. It passes when the application is alive at the
# end, its output holds no sanitizer report and no exception that reached the
# event loop, and every document's stored text reads back (tellwick_seed
# validate). Each step waits on the application's state through its hook.
#
# Usage: tests/app/xvfb_random_run.sh [build-dir] [output-dir]
#   XVFB_SEED     the seed (default 236, CI's)
#   XVFB_ACTIONS  the number of actions (default 300)
#   XVFB_STEPS    a file for the list of steps taken (default: kept only on failure)
# Exits 77 without the X tools or the manuscript script.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_tools python3
xvfb_need_novel

xvfb_begin

xvfb_scratch
xvfb_novel_manuscript

socket="tellwick-random-$$"
export TELLWICK_TEST_TOUCH_SOCKET=$socket
seed=${XVFB_SEED:-236}
actions=${XVFB_ACTIONS:-300}

xvfb_data_folder
TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" seed "$manuscript" chapter1 >"$data/seed.txt" ||
  fail "the seed tool failed"
start_app_sized "$data"
open_project_card "The Lantern Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"

echo "== $actions random actions, seed $seed"
read -r x y _ _ < <(window_geometry)
run_rc=0
/usr/bin/python3 "$ROOT/tests/app/xvfb_random_run.py" "$socket" "$x" "$y" "$seed" "$actions" >"$scratch/counts.txt" 2>"${XVFB_STEPS:-$scratch/steps.txt}" || run_rc=$?
sed 's/^/   /' "$scratch/counts.txt"
reports() {
  grep -E "ERROR: AddressSanitizer|runtime error:|terminate called|caught an exception|EditorException" "$data/run.log" | head -5
}
if [ "$run_rc" -ne 0 ] || ! kill -0 "$app_pid" 2>/dev/null; then
  reports >&2 || true
  tail -5 "${XVFB_STEPS:-$scratch/steps.txt}" >&2
  tail -40 "$data/run.log" >&2
  fail "the application died during the run (seed $seed)"
fi
[ -z "$(reports || true)" ] || { reports >&2; fail "the run's output holds a sanitizer report or an escaped exception (seed $seed)"; }
counted() { awk -v k="$1" '{n=$1; $1=""; sub(/^ /, ""); if ($0 == k) print n}' "$scratch/counts.txt"; }
for kind in "ctrl+Tab" "ctrl+shift+Tab"; do
  [ "$(counted "$kind")" -ge 20 ] || fail "$kind went $(counted "$kind") times, fewer than 20"
done
[ "${actions}" -lt 300 ] || [ "$(counted "tap where the old overlay was" || echo 0)" -ge 10 ] ||
  fail "only $(counted "tap where the old overlay was") long presses were followed by a switch and a tap"
stop_app
TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" validate >"$scratch/valid.txt" || fail "a stored document does not read back"
echo "   alive to the end; $(cat "$scratch/valid.txt") read back"
echo "ok"
