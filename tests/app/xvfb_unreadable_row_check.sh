#!/usr/bin/env bash
# A synced document row that no list can read, in the real binary on an X
# display: the seed tool writes a project of three chapters and leaves the
# second one's "updated_at" as "yesterday-ish" (as another client version or
# a project member writing straight through the table API could). Opened
# from its home card, the project's binder shows every other document (by
# the test hook's rows and by name), not "Something went wrong", and says
# "1 item of this project could not be read and is not shown"; after a
# restart, the same (unreadable-row-first.png, unreadable-row-second.png).
#
# Usage: tests/app/xvfb_unreadable_row_check.sh [build-dir] [screenshot-dir]
# Exits 77 when the X tools or pyatspi are missing.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_tools
xvfb_need_atspi

xvfb_begin
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
socket="tellwick-unreadable-query-$$"
export TELLWICK_TEST_QUERY_SOCKET=$socket

xvfb_scratch
manuscript="$scratch/manuscript.md"
cat >"$manuscript" <<'MD'
# The First Road

Mara left the harbour before the bells. The road was wet and empty.

# The Second Road

At the mill the road split in two, and Ian chose the ferry.

# The Third Road

The inn was full of strangers, and one of them knew her name.
MD

xvfb_seeded light seed "$manuscript" chapter1
xvfb_seed_project
damaged=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" damage "$project" "The Second Road" |
  sed -n 's/^damaged=//p') || true
[ -n "$damaged" ] || fail "the seed tool damaged no row"

for start in first second; do
  echo "== the binder over a damaged row, $start start"
  start_app_sized "$data"
  open_project_card "The Lantern Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing ($start start)"
  atspi names "More actions for The First Road" "More actions for The Third Road" >/dev/null ||
    { park_pointer; cp "$scratch/parked.png" "$OUT/unreadable-row-$start.png"; fail "the binder does not show the other chapters ($start start)"; }
  atspi names "1 item of this project could not be read and is not shown" >/dev/null || { outcome dump >"$OUT/unreadable-row-dump.txt" 2>&1 || true;
    fail "no notice of the row left out ($start start)"; }
  rows=$(echo binder | /usr/bin/python3 "$ROOT/tests/app/xvfb_touch.py" "$socket" | tr '\t' '\n' | sed -n '2,$p')
  # The seed's other documents of the Manuscript folder: two chapters, the screenplay scene, the tabletop one.
  [ "$(grep -c . <<<"$rows")" -eq 4 ] || fail "the binder shows $(grep -c . <<<"$rows") documents, not 4 ($start start)"
  grep -q " $damaged\$" <<<"$rows" && fail "the damaged chapter is shown ($start start)"
  if outcome dump 2>/dev/null | grep -q "Something went wrong"; then fail "the binder shows an error ($start start)"; fi
  park_pointer
  cp "$scratch/parked.png" "$OUT/unreadable-row-$start.png"
  echo "   $OUT/unreadable-row-$start.png"
  stop_app
done
echo "PASS"
