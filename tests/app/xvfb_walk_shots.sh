#!/usr/bin/env bash
# A writer's walk over the timeline (Tracks and Spreadsheet), the templates,
# the editor (its binder's tags and collections, its bookmarks panel) and the
# quick switcher in the real binary, in both looks and at 1280 x 800
# and 1920 x 1080: one picture per screen, look and size
# (walk-<screen>-<look>-<width>.png), to look at by eye. Over the editor:
# "Manage Tags" of the binder's header (walk-tags-*) and its "Create Tag"
# (walk-tags-create-*), the binder's Collections opened (walk-collections-*)
# and a new collection's form (walk-collections-new-*), a chapter opened from the binder
# with the Bookmarks panel (walk-bookmarks-*), then Ctrl+O in its text and a
# name typed (walk-switcher-*); before the chapter, Ctrl+O after a click on
# the editor's empty page (walk-switcher-empty-*). Controls are found by their accessible names
# where AT-SPI is at hand, else at their places at 1280 x 800.
# Usage: tests/app/xvfb_walk_shots.sh [build-dir] [screenshot-dir]
set -euo pipefail
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"
for tool in xvfb-run xwd xwininfo xdotool convert dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
if [ -z "${TELLWICK_XVFB_INSIDE:-}" ]; then
  exec xvfb-run -a -n "${XVFB_SERVERNUM:-795}" -s "-screen 0 1940x1100x24" env TELLWICK_XVFB_INSIDE=1 \
    "$ROOT/tests/support/with_keyring.sh" "$0" "$@"
fi
xvfb_enter "$0" "$BUILD" "$OUT"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
xvfb_start_wm || { echo "skipped: no window manager"; exit 77; }
scratch=$(mktemp -d)
made+=("$scratch")

shot() { park_pointer; cp "$scratch/parked.png" "$OUT/walk-$1-$look-$width.png"; }

for look in ${XVFB_LOOKS:-light dark}; do
  for size in ${WALK_SIZES:-1280x800 1920x1080}; do
    width=${size%x*}
    height=${size#*x}
    xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$look\"}"
    TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" writing novel >"$data/seed.txt" || fail "the seed tool failed"
    project=$(sed -n 's/^project=//p' "$data/seed.txt")
    for screen in ${WALK_SCREENS:-timeline templates editor}; do
      export TELLWICK_TEST_START_ROUTE=/app/project/$project/$screen
      start_app "$data"
      app_win=$(wait_window "$app_pid")
      [ -n "$app_win" ] || { cat "$data/run.log" >&2; fail "tellwick showed no window"; }
      xdotool windowsize --sync "$app_win" "$width" "$height" || true
      xdotool windowmove --sync "$app_win" 0 0 || true
      wait_settled "$scratch/launched.png"
      shot "$screen"
      if [ "$screen" = timeline ]; then
        # The view menu (the first of the header's buttons), its third entry: Spreadsheet.
        read -r x y w h < <(window_geometry)
        xdotool mousemove --sync $((x + w - 234)) $((y + 119)) click 1
        wait_settled "$scratch/after.png"
        xdotool key Down Down Down Return
        wait_settled "$scratch/after.png"
        shot timeline-sheet
      elif [ "$screen" = editor ]; then
        read -r x y w h < <(window_geometry)
        # The binder's tag manager, closed again with Escape.
        read -r px py < <(named_point "Manage Tags" 497 167)
        click_until_changed "$px" "$py" 2000 || fail "Manage Tags opened nothing"
        shot tags
        # Its "Create Tag" form over it; both closed with Escape.
        read -r px py < <(named_point "Create Tag" 639 448)
        click_until_changed "$px" "$py" 500 || fail "Create Tag opened nothing"
        shot tags-create
        xdotool key Escape
        wait_settled "$scratch/after.png"
        xdotool key Escape
        wait_settled "$scratch/after.png"
        # The binder's Collections, opened at the foot of the tree.
        read -r px py < <(named_point "COLLECTIONS" 316 $((h - 40)))
        click_until_changed "$px" "$py" 500 || fail "Collections did not open"
        shot collections
        # A new collection's form from the header's "+", closed with Escape.
        read -r px py < <(named_point "New Collection" 498 $((h - 89)))
        click_until_changed "$px" "$py" 2000 || fail "the new collection's form did not open"
        shot collections-new
        xdotool key Escape
        wait_settled "$scratch/after.png"
        # Its header has risen over the opened list.
        read -r px py < <(named_point "COLLECTIONS" 316 $((h - 89)))
        click_until_changed "$px" "$py" 500 || fail "Collections did not close"
        # The quick switcher over the empty page, then closed with Escape.
        xdotool mousemove --sync $((x + w / 2 + 120)) $((y + h / 2 + 80)) click 1
        xdotool key ctrl+o
        wait_settled "$scratch/after.png"
        xdotool type --delay 30 "Ros"
        wait_settled "$scratch/after.png"
        shot switcher-empty
        xdotool key Escape
        wait_settled "$scratch/after.png"
        # A chapter from the binder, then the Bookmarks panel beside it.
        read -r px py < <(named_point "Chapter 2: Old Faces" 391 564)
        click_until_changed "$px" "$py" 20000 || fail "the chapter did not open"
        read -r px py < <(named_point "Bookmarks" $((w - 80)) 116)
        click_until_changed "$px" "$py" 5000 || fail "Bookmarks did not open"
        shot bookmarks
        # The quick switcher over the chapter's text, with a name typed.
        xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click 1
        xdotool key ctrl+o
        wait_settled "$scratch/after.png"
        xdotool type --delay 30 "Ele"
        wait_settled "$scratch/after.png"
        shot switcher
      fi
      stop_app
    done
    unset TELLWICK_TEST_START_ROUTE
  done
done
echo "walk pictures in $OUT"
