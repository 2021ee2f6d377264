#!/usr/bin/env bash
# The layout editor in the real binary on an X display with a window manager,
# over what tests/support/seed_project.cpp (tellwick_seed layout) writes into
# a fresh library: a novel whose first chapter is laid out on three pages,
# and a tabletop module.
#   The novel's layout route opened at 1280 x 800 shows "Page 1 of 3"
#   (layout-editor-<look>.png). In the light run: a "Rule Line" added from
#   the toolbar's menu and taken back with Ctrl+Z (the stored rows read back
#   by tellwick_seed layoutrows); "Add page" shows the picker
#   (layout-template-picker-<look>.png) and "Two-Column" adds page 4 with two
#   text frames; the page saved as the template "Tavern: Floor/Plan Two" is
#   stored, and its export writes the chosen file, which jq reads as version 1;
#   a second export to that file is written only after the dialog's question.
# What each step did is read back through the app's accessible tree
# (tests/app/atspi_outcome.py).
#
# Usage: tests/app/xvfb_layout_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS   the looks (default "light"; ./dev shots: "light dark")
# Needs what tests/app/xvfb_window_check.sh needs, and jq; exits 77 without them.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_tools jq
xvfb_need_atspi

xvfb_begin
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb_scratch

rows() { TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" layoutrows "$prose" "$document"; }
contents() { TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" layoutcontent "$document"; }
# A new element of the toolbar's menu, selected with its properties in the panel.
add_element() {
  atspi press "Add element" >/dev/null || fail "no Add element button"
  click_menu_entry "$1" || fail "no $1 in the menu"
}

for mode in ${XVFB_LOOKS:-light}; do
  echo "== the layout editor, $mode"
  xvfb_seeded "$mode" layout
  prose=$(sed -n 's/^prose=//p' "$data/seed.txt")
  document=$(sed -n 's/^document=//p' "$data/seed.txt")
  [ -n "$prose" ] && [ -n "$document" ] || fail "the seed tool named no laid-out document"

  export TELLWICK_TEST_START_ROUTE=/app/project/$prose/layout/$document
  start_app_sized "$data"
  unset TELLWICK_TEST_START_ROUTE
  outcome shows "Layout Editor" "Page 1 of 3" "Back to Design" >/dev/null || fail "the layout editor did not open"
  park_pointer
  cp "$scratch/parked.png" "$OUT/layout-editor-$mode.png"

  if [ "$mode" != light ]; then
    add_element "Text Frame"
    outcome shows "Content" "Text Color" >/dev/null || fail "the panel shows no text frame"
    park_pointer
    cp "$scratch/parked.png" "$OUT/layout-properties-$mode.png"
    xdotool key Escape
    atspi press "Add page" "Blank Page" "Two-Column" >/dev/null || fail "the picker did not open"
    park_pointer
    cp "$scratch/parked.png" "$OUT/layout-template-picker-$mode.png"
  else
    echo "== a rule line added and undone with Ctrl+Z"
    atspi press "Add element" >/dev/null || fail "no Add element button"
    click_menu_entry "Rule Line" || fail "no Rule Line in the menu"
    added() { rows | grep -qx '1|ruleLine,ruleLine,textFrame'; }
    wait_until added || fail "the rule line was not stored: $(rows | tr '\n' ' ')"
    park_pointer
    xdotool key ctrl+z
    undone() { rows | grep -qx '1|ruleLine,textFrame'; }
    wait_until undone || fail "Ctrl+Z did not take the rule line back: $(rows | tr '\n' ' ')"

    echo "== a text frame's content and colour edited in the panel"
    add_element "Text Frame"
    atspi focus "Content" || fail "no Content field in the panel"
    xdotool type --delay 20 "Harbour lights"
    typed() { contents | grep '|textFrame|' | grep -q 'Harbour lights'; }
    wait_until typed || fail "the frame's content was not stored: $(contents | cut -c1-200 | tr '\n' ' ')"
    atspi focus "Text Color" || fail "no Text Color field"
    xdotool key ctrl+a
    xdotool type --delay 20 "FF336699"
    xdotool key Return
    coloured() { contents | grep '|textFrame|' | grep -qi 'textColorHex[^,}]*336699'; }
    wait_until coloured || fail "the frame's colour was not stored: $(contents | cut -c1-200 | tr '\n' ' ')"
    park_pointer
    cp "$scratch/parked.png" "$OUT/layout-properties-$mode.png"

    echo "== a tabletop block's title and attributes edited in the panel"
    add_element "TTRPG Block"
    atspi focus "Title" || fail "no Title field for the block"
    xdotool type --delay 20 "Ambush"
    atspi press "Add attribute" >/dev/null || fail "no Add attribute button"
    atspi focus "Label" || fail "no attribute label field"
    xdotool type --delay 20 "AC"
    atspi focus "Value" || fail "no attribute value field"
    xdotool type --delay 20 "15"
    blocked() { contents | grep '|ttrpgBlock|' | grep 'Ambush' | grep '"AC"' | grep -q '15'; }
    wait_until blocked || fail "the block's title and attribute were not stored: $(contents | grep ttrpgBlock | cut -c1-300)"
    park_pointer
    cp "$scratch/parked.png" "$OUT/layout-ttrpg-content-$mode.png"
    xdotool key Escape

    echo "== a Two-Column page"
    atspi press "Add page" "Blank Page" "Two-Column" >/dev/null || fail "the picker did not open"
    park_pointer
    cp "$scratch/parked.png" "$OUT/layout-template-picker-$mode.png"
    atspi press "Two-Column" >/dev/null || fail "no Two-Column card"
    paged() { rows | grep -qx '4|textFrame,textFrame'; }
    wait_until paged || fail "the Two-Column page was not stored: $(rows | tr '\n' ' ')"
    outcome shows "Page 4 of 4" >/dev/null || fail "the new page is not shown"

    echo "== the page saved as a template and exported"
    atspi press "Save page as template" "Template name" >/dev/null || fail "no Save as Template dialog"
    atspi focus "Template name" || fail "no template name field"
    xdotool type --delay 20 "Tavern: Floor/Plan Two"
    xdotool key Return
    saved() { rows | grep -qx 'template|Tavern: Floor/Plan Two'; }
    wait_until saved || fail "the template was not stored"
    outcome shows "Template saved" >/dev/null || fail "no Template saved message"
    park_pointer
    atspi press "Add page" "Custom" >/dev/null || fail "the picker shows no Custom heading"
    # The custom cards come after the built-in ones: the list is scrolled to its end.
    read -r cx cy < <(atspi centre "Blank Page" 10) || fail "no Blank Page card"
    xdotool mousemove --sync "$cx" "$cy"
    xdotool click --repeat 10 5
    read -r cx cy < <(atspi centre "Tavern: Floor/Plan Two" 10) || fail "no custom card"
    xdotool mousemove --sync "$cx" "$cy"
    xdotool click 3
    if ! atspi press "Export Template" >/dev/null; then
      park_pointer
      cp "$scratch/parked.png" "$OUT/layout-menu-failed.png"
      fail "no Export Template entry"
    fi
    target="$scratch/exported.json"
    wait_until outcome shows "Export Template" >/dev/null || fail "no save dialog"
    xdotool key ctrl+a
    xdotool type --delay 20 "$target"
    xdotool key Return
    written() { [ -s "$target" ]; }
    wait_until written || fail "the template file was not written"
    jq -e '.version == 1' "$target" >/dev/null || fail "the written file is not a version 1 template"
    [ "$(find "$scratch" -name '*.tellwick-layout-template.json' | wc -l)" = 0 ] || fail "a second file was written"

    echo "== a second export to the same file asks before replacing it"
    : >"$target"
    read -r cx cy < <(atspi centre "Tavern: Floor/Plan Two" 10) || fail "the picker closed after the export"
    xdotool mousemove --sync "$cx" "$cy"
    xdotool click 3
    atspi press "Export Template" >/dev/null || fail "no Export Template entry the second time"
    wait_until outcome shows "Export Template" >/dev/null || fail "no save dialog the second time"
    xdotool key ctrl+a
    xdotool type --delay 20 "$target"
    xdotool key Return
    if ! outcome shows "Yes" "No" >/dev/null; then
      park_pointer
      cp "$scratch/parked.png" "$OUT/layout-replace-failed.png"
      fail "no question before replacing the file"
    fi
    [ ! -s "$target" ] || fail "the file was replaced before the answer"
    atspi press "Yes" >/dev/null || fail "no Yes in the question"
    wait_until written || fail "the confirmed file was not written"
    jq -e '.version == 1' "$target" >/dev/null || fail "the replaced file is not a version 1 template"
    [ "$(find "$scratch" -name '*.json' | wc -l)" = 1 ] || fail "a file beside the chosen one was written"
  fi
  stop_app
done
echo "layout check passed"
