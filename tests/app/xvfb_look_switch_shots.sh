#!/usr/bin/env bash
# Pictures of the real binary at 1280 x 800 over a library that
# tests/support/seed_project.cpp (tellwick_seed) writes:
#   1. the first chapter open, Settings from the shell's gear, the look set to
#      Dark there, and back to the chapter (editor-after-theme-switch-dark.png);
#   2. the first chapter with the Annotations, Comments and Bookmarks panels open
#      (editor-three-panels-1280-light.png);
#   3. the tabletop document's item card opened for editing with its rarity and
#      type filled (item-edit-dialog-light.png);
#   4. the compile studio open (Ctrl+Shift+M), the look set to Dark in
#      Settings, and back to the studio (compile-after-theme-switch-dark.png:
#      its headings and icons in the dark look);
#   5. the binder's dialogs in the light and the dark look: its header's add
#      button (binder-add-document-<look>.png) and the Manuscript folder's
#      "Folder Appearance" from its context menu (binder-folder-appearance-<look>.png).
#
# Usage: tests/app/xvfb_look_switch_shots.sh [build-dir] [screenshot-dir]
#   XVFB_PARTS  the parts to run (default "look panels item studio binder")
#   XVFB_LOOKS  the looks of part 5 (default "light dark")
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

xvfb_novel_manuscript
scratch=${XVFB_SCRATCH:-$(mktemp -d)}
[ -n "${XVFB_SCRATCH:-}" ] || made+=("$scratch")

seeded_data() {
  xvfb_seeded "$1" seed "$manuscript" "$2"
}

open_project() {
  open_project_card "The Lantern Road" 160 220 || fail "the project card opened nothing"
  park_pointer
}

choose_menu_entry() {
  local x y w h
  read -r x y w h < <(window_geometry)
  click_until_changed $((w - 28)) 115 10000 || fail "the more-options menu did not open"
  click_menu_entry "$1" || fail "the menu has no entry $1, or it stayed open"
  park_pointer
}

parts=" ${XVFB_PARTS:-look panels item studio binder} "
wanted() { [[ "$parts" == *" $1 "* ]]; }

# Settings from the shell's gear, the look set to Dark there, and back.
switch_to_dark() {
  atspi press "Settings" || fail "no Settings button"
  wait_settled "$scratch/settings.png"
  # The Theme row's list, at the row's right end: opened, Dark picked by its first letter.
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + ${THEME_X:-918})) $((y + ${THEME_Y:-132})) click 1
  sleep 0.6
  xdotool key D Return
  wait_settled "$scratch/dark.png"
  atspi press "Back" || fail "no way back from Settings"
  wait_settled "$scratch/back.png"
  park_pointer
}

if wanted look; then
echo "== a look switched in Settings with the chapter open"
seeded_data light chapter1
start_app_sized "$data"
open_project
switch_to_dark
cp "$scratch/parked.png" "$OUT/editor-after-theme-switch-dark.png"
echo "   $OUT/editor-after-theme-switch-dark.png"
stop_app
fi

if wanted studio; then
echo "== a look switched in Settings with the compile studio open"
seeded_data light chapter1
start_app_sized "$data"
open_project
atspi focus "Document text" >/dev/null || true
xdotool key ctrl+shift+m
atspi names "Save current export settings as a preset" >/dev/null || fail "Ctrl+Shift+M opened no compile studio"
switch_to_dark
atspi names "Quick Start" "Save current export settings as a preset" >/dev/null || fail "Back did not return to the studio"
cp "$scratch/parked.png" "$OUT/compile-after-theme-switch-dark.png"
echo "   $OUT/compile-after-theme-switch-dark.png"
stop_app
fi

if wanted panels; then
echo "== three panels at 1280"
seeded_data light chapter1
start_app_sized "$data"
open_project
choose_menu_entry "Annotations"
choose_menu_entry "Comments"
choose_menu_entry "Bookmarks"
cp "$scratch/parked.png" "$OUT/editor-three-panels-1280-light.png"
echo "   $OUT/editor-three-panels-1280-light.png"
stop_app
fi

if wanted item; then
echo "== the item card's edit dialog"
seeded_data light tabletop
start_app_sized "$data"
open_project
# The item card's edit button, at the card header's right end (the card is
# scrolled to by the wheel over the page).
read -r x y w h < <(window_geometry)
xdotool mousemove --sync $((x + 900)) $((y + 500))
for _ in $(seq 1 "${ITEM_WHEEL:-0}"); do xdotool click 5; sleep 0.1; done
wait_settled "$scratch/item-card.png"
xdotool mousemove --sync $((x + ${ITEM_EDIT_X:-1128})) $((y + ${ITEM_EDIT_Y:-574})) click 1
wait_settled "$scratch/item.png"
park_pointer
cp "$scratch/parked.png" "$OUT/item-edit-dialog-light.png"
echo "   $OUT/item-edit-dialog-light.png"
stop_app
fi

if wanted binder; then
for mode in ${XVFB_LOOKS:-light dark}; do
  echo "== the binder's dialogs, $mode"
  seeded_data "$mode" chapter1
  start_app_sized "$data"
  open_project
  # The binder header's add button, its menu's "Document": the Add Document dialog with its drop-downs.
  read -r bx by < <(atspi centre "Add..." 10) || fail "the binder has no add button"
  xdotool mousemove --sync "$bx" "$by" click 1
  click_menu_entry "Document" || fail "the binder's add button opened no menu with Document"
  atspi names "Document Type" >/dev/null || fail "Document opened no Add Document dialog"
  park_pointer
  cp "$scratch/parked.png" "$OUT/binder-add-document-$mode.png"
  echo "   $OUT/binder-add-document-$mode.png"
  xdotool key Escape
  atspi gone "Document Type" 10 || fail "Escape did not close the Add Document dialog"
  # The Manuscript folder's context menu: Folder Appearance.
  row=$(outcome dump 2>/dev/null | sed -n "s/^push button | '\(Manuscript, Folder[^']*\)' | .*/\1/p" | head -1)
  [ -n "$row" ] || fail "the binder shows no Manuscript folder"
  read -r rx ry < <(atspi centre "$row" 10) || fail "the Manuscript folder's row is not on screen"
  xdotool mousemove --sync "$rx" "$ry" click 3
  click_menu_entry "Folder Appearance" || fail "the folder's menu has no Folder Appearance"
  atspi names "Folder Appearance" >/dev/null || fail "Folder Appearance opened no dialog"
  park_pointer
  cp "$scratch/parked.png" "$OUT/binder-folder-appearance-$mode.png"
  echo "   $OUT/binder-folder-appearance-$mode.png"
  xdotool key Escape
  stop_app
done
fi
