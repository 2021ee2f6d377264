#!/usr/bin/env bash
# The Compendium section in the real binary on an X display with a window
# manager, over the tabletop projects that tests/support/seed_project.cpp
# (tellwick_seed compendium) writes into a fresh library.
#   hub: the qob project opened from the home and "Compendium" chosen in the
#      sidebar (compendium-hub-<look>.png); the add button's sheet
#      (compendium-create-<look>.png), its Item row's name dialog
#      (compendium-new-entry-<look>.png), each left with Escape and the hub
#      checked again; an entry's profile (compendium-profile-<look>.png),
#      left with Escape for the hub.
#   empty: the second project's hub without entries (compendium-hub-empty-<look>.png).
#   forms: the affiliation and room entry profiles found through the search
#      (compendium-form-affiliation-<look>.png, compendium-form-room-entry-<look>.png);
#      the room's name edited and saved, and the chapter's block linked to it
#      read back with the new name; the ability profile with its three sections
#      open (compendium-form-ability-<look>.png) and, scrolled down, its Level
#      Values (compendium-form-ability-levels-<look>.png).
#   entries: the random table, item, recipe and handout profiles
#      (compendium-form-table-<look>.png, compendium-form-item-<look>.png,
#      compendium-form-recipe-<look>.png, compendium-form-handout-<look>.png)
#      over the seed's older stored shapes; the item's weight edited and saved
#      and read back from the chapter's block linked to it.
#   pickers: the encounter, quest, shop and hazard forms over the seed's older
#      stored shapes (compendium-form-encounter-<look>.png,
#      compendium-form-quest-<look>.png, compendium-form-shop-<look>.png,
#      compendium-form-hazard-<look>.png), their entity pickers showing the
#      names the stored ids and texts resolve to.
# The clicks go to fixed places of the 1280 x 800 window, each once the window
# has settled, and again while nothing changes; what a step did is read back
# through the app's accessible tree (tests/app/atspi_outcome.py): the page,
# the entry the search opened and the names its pickers show.
#
# Usage: tests/app/xvfb_compendium_check.sh [build-dir] [screenshot-dir]
#   XVFB_PARTS      the parts to run (default "hub empty forms entries pickers")
#   XVFB_LOOKS      the looks (default "light"; ./dev shots: "light dark")
#   XVFB_DEBUG      set: pictures of the steps in between too
#   XVFB_DUMP       set: the accessible tree of the hubs and the picker forms beside them
# Needs what tests/app/xvfb_window_check.sh needs; exits 77 without it.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_tools
xvfb_need_atspi

xvfb_begin
# The accessible tree is offered on the run's own D-Bus session: the home's
# cards are found by their names once the home lists them.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb_scratch

seeded() {
  xvfb_seeded "$1" compendium
}


# The hub again after leaving a layer or the profile ($2, its picture): far
# from that picture (the row opened last may stay highlighted).
hub_shown() {
  debug_shot "compendium-back-$mode.png"
  [ "$(pixels_differ "$2" "$scratch/parked.png")" -gt 20000 ] || fail "$1 did not bring back the hub"
  outcome absent "Compendium Entry" && outcome shows "label::Compendium" >/dev/null || fail "$1 did not bring back the hub"
}

# The card of the project titled $1 (at ($2, $3) without AT-SPI), then "Compendium" in the sidebar.
open_compendium() {
  open_project_card "$1" "$2" "$3" || fail "the card of $1 opened nothing"
  park_pointer
  # The Planning group folded, so the tabletop group's Compendium is in view.
  click_until_changed "${PLANNING_FOLD_X:-199}" "${PLANNING_FOLD_Y:-235}" 2000 || fail "the Planning group did not fold"
  park_pointer
  debug_shot "compendium-project-$mode.png"
  click_until_changed "${COMPENDIUM_NAV_X:-100}" "${COMPENDIUM_NAV_Y:-600}" 20000 || fail "Compendium did not open"
  [ -n "${XVFB_DUMP:-}" ] && outcome dump >"$OUT/compendium-hub-$1.tree.txt"
  outcome shows "label::Compendium" >/dev/null || fail "the Compendium hub did not open"
  park_pointer
}

# The entry found by searching for $1 on the hub, opened.
open_found() {
  click_until_changed "${SEARCH_X:-760}" "${SEARCH_Y:-162}" 0 || true
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  park_pointer
  click_until_changed "${ENTRY_X:-400}" "${ENTRY_Y:-250}" 20000 || fail "the entry found by \"$1\" did not open"
  outcome shows "Compendium Entry" >/dev/null || fail "the entry found by \"$1\" opened no profile"
  park_pointer
}

parts=" ${XVFB_PARTS:-hub empty forms entries pickers} "
looks=${XVFB_LOOKS:-light}
wanted() { [[ "$parts" == *" $1 "* ]]; }

for mode in $looks; do
  if wanted hub; then
    echo "== the Compendium hub, its sheet, name dialog and an entry, $mode"
    seeded "$mode"
    start_app_sized "$data"
    open_compendium "The Sunken Crypt" "${CARD_X:-160}" "${CARD_Y:-220}"
    cp "$scratch/parked.png" "$OUT/compendium-hub-$mode.png"
    read -r x y w h < <(window_geometry)
    click_until_changed $((w - ${ADD_FROM_END_X:-44})) $((h - ${ADD_FROM_END_Y:-44})) 20000 || fail "the add button opened no sheet"
    park_pointer
    cp "$scratch/parked.png" "$OUT/compendium-create-$mode.png"
    click_until_changed "${ITEM_ROW_X:-640}" "${ITEM_ROW_Y:-146}" 5000 || fail "the Item row opened no dialog"
    park_pointer
    cp "$scratch/parked.png" "$OUT/compendium-new-entry-$mode.png"
    xdotool key Escape
    park_pointer
    hub_shown "Escape from the name dialog" "$OUT/compendium-new-entry-$mode.png"
    click_until_changed "${ENTRY_X:-400}" "${ENTRY_Y:-250}" 20000 || fail "the entry did not open"
    park_pointer
    cp "$scratch/parked.png" "$OUT/compendium-profile-$mode.png"
    xdotool key Escape
    park_pointer
    hub_shown "Escape from the profile" "$OUT/compendium-profile-$mode.png"
    stop_app
  fi
  if wanted empty; then
    echo "== the Compendium hub of a project without entries, $mode"
    seeded "$mode"
    start_app_sized "$data"
    open_compendium "Starfall Station" "${EMPTY_CARD_X:-420}" "${EMPTY_CARD_Y:-220}"
    outcome shows "Compendium is empty" >/dev/null || fail "the hub of a project without entries did not say it is empty"
    cp "$scratch/parked.png" "$OUT/compendium-hub-empty-$mode.png"
    stop_app
  fi
  if wanted forms; then
    echo "== the affiliation and room entry forms, and a saved room in its linked block, $mode"
    seeded "$mode"
    start_app_sized "$data"
    open_compendium "The Sunken Crypt" "${CARD_X:-160}" "${CARD_Y:-220}"
    open_found "aff_"
    cp "$scratch/parked.png" "$OUT/compendium-form-affiliation-$mode.png"
    xdotool key Escape
    park_pointer
    open_found "Nave"
    cp "$scratch/parked.png" "$OUT/compendium-form-room-entry-$mode.png"
    click_until_changed "${ROOM_NAME_X:-700}" "${ROOM_NAME_Y:-336}" 0 || true
    xdotool key End
    xdotool type --delay 20 " of Bells"
    park_pointer
    debug_shot "compendium-form-edited-$mode.png"
    click_until_changed "${SAVE_X:-1220}" "${SAVE_Y:-116}" 300 || fail "Save changed nothing"
    park_pointer
    debug_shot "compendium-form-saved-$mode.png"
    xdotool key Escape
    park_pointer
    open_found "Tide"
    cp "$scratch/parked.png" "$OUT/compendium-form-ability-$mode.png"
    read -r x y w h < <(window_geometry)
    xdotool mousemove --sync $((x + ${FORM_X:-760})) $((y + ${FORM_Y:-500}))
    xdotool click --repeat "${LEVELS_WHEEL:-30}" --delay 15 5
    park_pointer
    [ "$(pixels_differ "$OUT/compendium-form-ability-$mode.png" "$scratch/parked.png")" -gt 20000 ] ||
      fail "the ability form did not scroll"
    cp "$scratch/parked.png" "$OUT/compendium-form-ability-levels-$mode.png"
    stop_app
    TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" block seed-compendium-chapter seed-room >"$scratch/block.txt" ||
      fail "the chapter could not be read"
    grep -qx "roomName=The Flooded Nave of Bells" "$scratch/block.txt" ||
      { cat "$scratch/block.txt" >&2; fail "the linked room block does not hold the saved name"; }
  fi
  if wanted entries; then
    echo "== the table, item, recipe and handout forms, and a saved weight in its linked block, $mode"
    seeded "$mode"
    start_app_sized "$data"
    open_compendium "The Sunken Crypt" "${CARD_X:-160}" "${CARD_Y:-220}"
    open_found "Noises"
    cp "$scratch/parked.png" "$OUT/compendium-form-table-$mode.png"
    xdotool key Escape
    park_pointer
    open_found "Emerald"
    cp "$scratch/parked.png" "$OUT/compendium-form-item-$mode.png"
    click_until_changed "${WEIGHT_X:-930}" "${WEIGHT_Y:-692}" 0 || true
    xdotool key End
    xdotool type --delay 20 "5"
    park_pointer
    debug_shot "compendium-form-item-edited-$mode.png"
    click_until_changed "${SAVE_X:-1220}" "${SAVE_Y:-116}" 300 || fail "Save changed nothing"
    park_pointer
    xdotool key Escape
    park_pointer
    open_found "Tonic"
    cp "$scratch/parked.png" "$OUT/compendium-form-recipe-$mode.png"
    xdotool key Escape
    park_pointer
    open_found "Torn"
    cp "$scratch/parked.png" "$OUT/compendium-form-handout-$mode.png"
    stop_app
    TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" block seed-compendium-chapter seed-item >"$scratch/block.txt" ||
      fail "the chapter could not be read"
    grep -qx "fields.weight=0.15" "$scratch/block.txt" ||
      { cat "$scratch/block.txt" >&2; fail "the linked item block does not hold the saved weight"; }
  fi
  if wanted pickers; then
    echo "== the encounter, quest, shop and hazard forms, $mode"
    seeded "$mode"
    start_app_sized "$data"
    open_compendium "The Sunken Crypt" "${CARD_X:-160}" "${CARD_Y:-220}"
    first=1
    # search word : form : the entry's name | what its fields and pickers show of the stored values
    # (the treasure, the quest giver and the shopkeeper are stored as ids; the tasks, the inventory and the
    # damage as older one-text and typeless shapes)
    for found in "Ambush:encounter:Goblin Ambush|Goblin Cutter|label::Emerald Pendant" \
                 "Drowned:quest:The Drowned Bell|label::Sexton Hobb|Find the sexton|Ring the bell at midnight" \
                 "Curios:shop:Marrow's Curios|label::Old Marrow|Lantern|Brine Charm" \
                 "Rising:hazard:Rising Water|combo box::Cold|2d6|combo box::Chilled"; do
      [ "$first" = 1 ] || { xdotool key Escape; park_pointer; }
      first=0
      IFS=: read -r word form shown <<<"$found"
      open_found "$word"
      IFS='|' read -r -a names <<<"$shown"
      [ -n "${XVFB_DUMP:-}" ] && outcome dump >"$OUT/compendium-form-$form-$mode.tree.txt"
      outcome shows "${names[@]}" >/dev/null || fail "the $form form found by \"$word\" does not show ${shown//|/, }"
      cp "$scratch/parked.png" "$OUT/compendium-form-$form-$mode.png"
    done
    stop_app
  fi
done
