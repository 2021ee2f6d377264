#!/usr/bin/env bash
# The Timeline destination in the real binary on an X display with a window
# manager, over the project that tests/support/seed_project.cpp (tellwick_seed
# timeline) writes into a fresh library: three plotlines, eight events dated
# in a Gregorian calendar, labelled connections, an optional event and one
# linked to a chapter.
#   tracks: the project opened from the home, "Timeline" chosen in the sidebar
#      (timeline-<look>.png); the first card opens the event editor
#      (timeline-event-editor-<look>.png), closed with Escape; in the light
#      run the first card's menu opens its linked chapter in the editor above
#      the timeline (its title, its binder row and its counts; the seed's other
#      chapter is longer), back returns to the timeline, and the sidebar leaves it.
#   empty: a project without events (timeline-empty-<look>.png).
#   list: the events spread over three years and one undated, "List" chosen in
#      the view-mode menu: cards under year headings with era abbreviations
#      (timeline-list-<look>.png).
#   spreadsheet: the same events as a table sorted by Year, the filter panel
#      opened and a character chip chosen (timeline-spreadsheet-<look>.png).
# The clicks go to fixed places of the 1280 x 800 window, each once the window
# has settled; what each step did is read back through the app's accessible
# tree (tests/app/atspi_outcome.py): the page's and its controls' names, the
# event editor's fields, the list's year headings and the table's count.
#
# Usage: tests/app/xvfb_timeline_check.sh [build-dir] [screenshot-dir]
#   XVFB_PARTS   the parts to run (default "tracks empty list spreadsheet")
#   XVFB_LOOKS   the looks (default "light"; ./dev shots: "light dark")
#   XVFB_DEBUG   set: pictures of the steps in between too
#   XVFB_DUMP    set: the accessible tree of the list and the table beside them
# Needs what tests/app/xvfb_window_check.sh needs; exits 77 without it.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_tools
xvfb_need_atspi

xvfb_begin
# The accessible tree is offered on the run's own D-Bus session: the home's
# card is found by its name once the home lists it.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb_scratch

# A fresh library in `data` with the timeline project (`$2` "empty": no
# events, "views": spread over years with a cast), in look $1.
seeded_timeline() {
  xvfb_seeded "$1" timeline ${2:-}
  xvfb_seed_project
}

# The timeline page is up: its app bar's own controls show.
timeline_shown() { outcome shows "View mode" "Zoom level" >/dev/null; }

# The home's only card, then "Timeline" in the sidebar's World group.
open_timeline() {
  open_project_card "The Lighthouse Year" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  park_pointer
  debug_shot "timeline-project-$1.png"
  click_until_changed "${TIMELINE_NAV_X:-100}" "${TIMELINE_NAV_Y:-647}" 30000 \
    || { cp "$scratch/after.png" "$OUT/timeline-failed-$1.png"; fail "Timeline did not open (timeline-failed-$1.png)"; }
  park_pointer
  timeline_shown || fail "the Timeline page did not open"
}

parts=" ${XVFB_PARTS:-tracks empty list spreadsheet} "
looks=${XVFB_LOOKS:-light}
wanted() { [[ "$parts" == *" $1 "* ]]; }

for mode in $looks; do
  if wanted tracks; then
    echo "== the tracks of a seeded timeline, $mode"
    seeded_timeline "$mode"
    start_app_sized "$data"
    open_timeline "$mode"
    cp "$scratch/parked.png" "$OUT/timeline-$mode.png"
    # The first card of the first track opens the editor.
    click_until_changed "${CARD1_X:-520}" "${CARD1_Y:-300}" 50000 \
      || fail "the first card opened no editor"
    outcome shows "Edit Timeline Event" "Arrival at the harbour" >/dev/null \
      || fail "the first card did not open the editor of its event"
    park_pointer
    cp "$scratch/parked.png" "$OUT/timeline-event-editor-$mode.png"
    xdotool key Escape
    park_pointer
    [ "$(pixels_differ "$OUT/timeline-event-editor-$mode.png" "$scratch/parked.png")" -gt 50000 ] \
      || fail "Escape did not close the editor"
    outcome absent "Edit Timeline Event" && timeline_shown || fail "Escape did not return to the timeline"
    if [ "$mode" = light ]; then
      echo "== the linked chapter opens above the timeline and back returns"
      # The card's menu button, top right of the first card; the menu is a
      # window of its own, so no picture of the main window shows it.
      read -r x y w h < <(window_geometry)
      xdotool mousemove --sync $((x + ${CARD1_MENU_X:-557})) $((y + ${CARD1_MENU_Y:-243})) click 1
      wait_settled "$scratch/menu.png"
      # Edit, Delete, then "Open Linked Document" (past the separator).
      xdotool key Down Down Down Return
      park_pointer
      debug_shot "timeline-linked-$mode.png"
      [ "$(pixels_differ "$OUT/timeline-$mode.png" "$scratch/parked.png")" -gt 100000 ] \
        || fail "the linked chapter did not open"
      # The chapter's title in the editor's header, the chapter chosen in the
      # binder, its counts (the seed's other chapter is longer), and no timeline.
      outcome shows "Arrival at the Harbour" "Arrival at the Harbour, Chapter* [selected]" "5 words" >/dev/null &&
        outcome absent "View mode" || fail "the linked chapter did not open in the editor"
      xdotool key alt+Left
      park_pointer
      debug_shot "timeline-back-$mode.png"
      [ "$(pixels_differ "$OUT/timeline-$mode.png" "$scratch/parked.png")" -lt 100000 ] \
        || fail "back did not return to the timeline"
      timeline_shown && outcome absent "Arrival at the Harbour" || fail "back did not return to the timeline"
      click_until_changed "${CHARACTERS_NAV_X:-100}" "${CHARACTERS_NAV_Y:-521}" 50000 \
        || fail "the sidebar did not leave the timeline"
      outcome absent "View mode" || fail "the sidebar did not leave the timeline"
    fi
    stop_app
    echo "   $OUT/timeline-$mode.png, $OUT/timeline-event-editor-$mode.png"
  fi
  for view in list spreadsheet; do
    wanted "$view" || continue
    echo "== the timeline as a $view, $mode"
    seeded_timeline "$mode" views
    start_app_sized "$data"
    open_timeline "$mode"
    cp "$scratch/parked.png" "$scratch/tracks.png"
    # The view-mode menu is a window of its own: its items are chosen by key.
    read -r x y w h < <(window_geometry)
    xdotool mousemove --sync $((x + ${VIEW_MODE_X:-1046})) $((y + ${VIEW_MODE_Y:-120})) click 1
    wait_settled "$scratch/menu.png"
    if [ "$view" = list ]; then xdotool key Down Down Return; else xdotool key Down Down Down Return; fi
    park_pointer
    debug_shot "timeline-$view-chosen-$mode.png"
    [ "$(pixels_differ "$scratch/tracks.png" "$scratch/parked.png")" -gt 100000 ] \
      || fail "the $view view did not open"
    [ -n "${XVFB_DUMP:-}" ] && outcome dump >"$OUT/timeline-$view-$mode.tree.txt"
    if [ "$view" = list ]; then
      # Cards under their years' headings with the era's abbreviation, in date order.
      outcome shows "Timeline events" "Year 1203 AD" "Timeline event: Arrival at the harbour" "Year 1204 AD" >/dev/null ||
        fail "the list view did not open with its year headings"
    else
      outcome shows "Timeline spreadsheet with 8 events" >/dev/null || fail "the spreadsheet did not open with the 8 events"
    fi
    if [ "$view" = spreadsheet ]; then
      cp "$scratch/parked.png" "$scratch/table.png"
      click_until_changed "${FILTERS_X:-400}" "${FILTERS_Y:-170}" 20000 || fail "the filter panel did not open"
      outcome shows "Timeline filters" >/dev/null || fail "the filter panel did not open"
      park_pointer
      debug_shot "timeline-filters-open-$mode.png"
      cp "$scratch/parked.png" "$scratch/open.png"
      # The first character chip: the table narrows to that character's events.
      click_until_changed "${CHIP_X:-320}" "${CHIP_Y:-250}" 2000 || fail "the character chip did nothing"
      park_pointer
      [ "$(pixels_differ "$scratch/open.png" "$scratch/parked.png")" -gt 5000 ] \
        || fail "choosing a character changed nothing"
      # Mara Quell is in seven of the eight events.
      outcome shows "Timeline spreadsheet with 7 events" >/dev/null || fail "choosing a character did not narrow the table"
    fi
    cp "$scratch/parked.png" "$OUT/timeline-$view-$mode.png"
    stop_app
    echo "   $OUT/timeline-$view-$mode.png"
  done
  if wanted empty && [ "$mode" = light ]; then
    echo "== a timeline without events, $mode"
    seeded_timeline "$mode" empty
    start_app_sized "$data"
    open_timeline "$mode"
    outcome shows "Timeline is empty" >/dev/null || fail "the empty timeline did not say so"
    cp "$scratch/parked.png" "$OUT/timeline-empty-$mode.png"
    stop_app
    echo "   $OUT/timeline-empty-$mode.png"
  fi
done
