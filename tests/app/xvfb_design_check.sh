#!/usr/bin/env bash
# The Design tab in the real binary on an X display with a window manager,
# over the two projects that tests/support/seed_project.cpp (tellwick_seed
# design) writes into a fresh library: a novel and a tabletop module, each
# with two chapters.
#   sections: the novel's workspace again, its style panel's sections opened
#      one by one: "Chapter Headings" with a chapter image placed above the
#      title and uploaded from a fixture through the file dialog (the stored
#      theme names the asset;
#      design-chapter-headings-<look>.png), "Page Layout" and "Margins" with
#      the two margin switches (design-page-setup-<look>.png), "Visual Theme"
#      with the Parchment texture chosen, its opacity slider shown and the
#      preview's page on parchment (design-visual-theme-<look>.png).
#   workspace: the novel's design route opened at 1280 x 800: the palette
#      ("Themes", Classic selected), the style panel with its Typography
#      section and the tab bar (design-workspace-<look>.png). In the light
#      run: Modern chosen, its font size raised two steps with the keyboard
#      ("Modern (modified)", the stored theme, the preview's word boxes moved
#      by each change), its line height raised two steps (the word boxes
#      moved again), the frame's shape measured against the PDF page's
#      (pdfinfo), the Export tab's studio then
#      names the edited theme, and its export, saved through the studio's
#      steps, is the preview page for page (count, size and text; its title
#      page aside, which the folios count in both), and the tab bar's
#      "Write" leads back to the editor;
#      the module's workspace lists the tabletop presets.
#   customize: preview page 6 of the novel customized, its frame resized,
#      "Done", and the next preview's text read back; then the chapter's
#      opening page customized and "Done" with no change prints as before
#      (text and pixels), and a trim picked after it puts every page, the
#      customized one too, on the new size (customize_page below).
# What each step did is read back through the app's accessible tree
# (tests/app/atspi_outcome.py).
#
# Usage: tests/app/xvfb_design_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS   the looks (default "light"; ./dev shots: "light dark")
#   XVFB_DEBUG   set: pictures of the steps in between too
# Needs what tests/app/xvfb_window_check.sh needs; exits 77 without it.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_tools pdftotext pdfinfo pdftoppm
xvfb_need_atspi

xvfb_begin
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb_scratch


# The stored active theme's value of key $2 for project $1.
stored_theme() {
  /usr/bin/python3 - "$data/config/preferences.json" "design_theme_$1" "$2" <<'PY'
import json, sys
prefs = json.load(open(sys.argv[1]))
entry = prefs.get(sys.argv[2])
print(float(json.loads(entry["value"])[sys.argv[3]]) if entry else "")
PY
}

# The stored active theme's text value of key $2 for project $1.
stored_theme_text() {
  /usr/bin/python3 - "$data/config/preferences.json" "design_theme_$1" "$2" <<'PY'
import json, sys
prefs = json.load(open(sys.argv[1]))
entry = prefs.get(sys.argv[2])
print((json.loads(entry["value"]).get(sys.argv[3]) or "") if entry else "")
PY
}

# Opens the style panel's section titled $1 with a click on its heading (a
# closed section is its heading alone), then waits for the texts $2...
# The screen centre "x y" of the control named $1 once it is in the window:
# the wheel over the style panel's scroll bar (never over a slider) scrolls it in.
in_view() {
  local cx cy x y w h
  for _ in $(seq 1 20); do
    read -r cx cy < <(atspi centre "$1" 15) || return 1
    read -r x y w h < <(window_geometry)
    if [ "$cy" -gt $((y + h - 24)) ]; then
      xdotool mousemove --sync $((x + w - 5)) $((y + h / 2)) click --repeat 3 5
    elif [ "$cy" -lt $((y + 110)) ]; then
      xdotool mousemove --sync $((x + w - 5)) $((y + h / 2)) click --repeat 3 4
    else
      echo "$cx $cy"
      return 0
    fi
  done
  return 1
}

# Clicks the control named $1 once it is in the window.
click_at() {
  local cx cy
  read -r cx cy < <(in_view "$1") || return 1
  xdotool mousemove --sync "$cx" "$cy" click 1
}

open_section() {
  local cx cy title=$1
  shift
  read -r cx cy < <(in_view "$title settings section") || return 1
  xdotool mousemove --sync "$cx" "$cy" click 1
  outcome shows "$@" >/dev/null && return 0
  park_pointer
  cp "$scratch/parked.png" "$OUT/design-section-failed.png"
  return 1
}

open_design() {
  export TELLWICK_TEST_START_ROUTE=/app/project/$1/design
  start_app_sized "$data"
  unset TELLWICK_TEST_START_ROUTE
  outcome shows "Themes" "Typography settings section" >/dev/null || fail "the design workspace did not open"
  park_pointer
}

# The screen extents "x y w h" of the element named $1.
extents_of() {
  /usr/bin/python3 - "$ROOT/tests/app" "$1" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import pyatspi
import atspi_quick_insert as q
hit = q.lookup(sys.argv[2], q.on_screen)
if hit is None:
    sys.exit(1)
e = hit.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
print(e.x, e.y, e.width, e.height)
PY
}

# Presses the button named $2 inside the dialog named $1.
press_in_dialog() {
  /usr/bin/python3 - "$ROOT/tests/app" "$1" "$2" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import pyatspi
import atspi_quick_insert as q
dialog = q.lookup(sys.argv[2], lambda node: node.getRole() == pyatspi.ROLE_DIALOG)
hit = dialog and q.find(dialog, sys.argv[3], lambda node: "Press" in q.actions(node))
if not hit:
    sys.exit(1)
hit.queryAction().doAction(q.actions(hit).index("Press"))
PY
}

# The word boxes of page 2 of PDF $1 (pdftotext -bbox).
page2_boxes() { pdftotext -bbox -f 2 -l 2 "$1" - 2>/dev/null | grep '<word' || true; }

# Whether the preview's page frame has the shape of PDF $1's first page: the
# white page inside the viewer's frame (the page bar below it left out),
# measured on a grab of the window, against pdfinfo's page size.
frame_matches_page() {
  local pdf=$1 vx vy vw vh wx wy ww wh size
  read -r vx vy vw vh < <(extents_of "Book preview") || return 1
  read -r wx wy ww wh < <(window_geometry) || return 1
  grab_window "$scratch/frame.png" || return 1
  size=$(convert "$scratch/frame.png" -crop "${vw}x$((vh - 64))+$((vx - wx))+$((vy - wy))" +repage \
    -fill black +opaque white -trim -format '%w %h' info:) || return 1
  /usr/bin/python3 - "$size" "$(pdfinfo "$pdf" | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\).*/\1 \2/p')" <<'PY'
import sys
w, h = map(float, sys.argv[1].split())
pw, ph = map(float, sys.argv[2].split())
shown, page = w / h, pw / ph
print(f"frame {w:.0f} x {h:.0f} ({shown:.4f}), page {pw:g} x {ph:g} pt ({page:.4f})", file=sys.stderr)
sys.exit(0 if h > 100 and abs(shown - page) <= 0.01 * page + 1.5 / h else 1)
PY
}

# Whether page $3 of PDF $2 is page $3 of PDF $1: its text, and its pixels
# (at 100 dpi) but for anti-aliasing.
same_page() {
  local n=$3 differ
  [ "$(pdftotext -f "$n" -l "$n" "$1" -)" = "$(pdftotext -f "$n" -l "$n" "$2" -)" ] ||
    { echo "page $n's text differs" >&2; return 1; }
  pdftoppm -r 100 -f "$n" -l "$n" -singlefile -png "$1" "$scratch/page-a" &&
    pdftoppm -r 100 -f "$n" -l "$n" -singlefile -png "$2" "$scratch/page-b" || return 1
  differ=$(compare -metric AE -fuzz 25% "$scratch/page-a.png" "$scratch/page-b.png" null: 2>&1 | awk '{printf "%d", $1; exit}')
  echo "page $n: $differ pixels differ" >&2
  [ "$differ" -le 50 ]
}

# Whether every page of PDF $1 has one size.
on_one_size() {
  [ "$(pdfinfo -f 1 -l 9999 "$1" | sed -n 's/^Page *[0-9]* size: *\([0-9.]* x [0-9.]*\).*/\1/p' | sort -u | wc -l)" = 1 ]
}

# The numbers of the "Lamp <n>" lines of text file $1, in order.
lamps() { grep -o 'Lamp [0-9]*' "$1" | sed 's/Lamp //'; }

# Preview page 6 of the novel (its first chapter, "Lamp" lines, runs over
# several pages) customized: the overlay's picture (design-customize-page-
# <look>.png). In the light run: one layout page stored; the frame's
# bottom-right handle dragged inward; "Done"; the next preview (read through
# the test hook's PDF with pdftotext) starts page 6 with the same words, and
# every line of the chapter prints once, what no longer fits on page 7;
# then "Reset to Auto", confirmed: the page is gone and flows as before.
customize_page() {
  local mode=$1 pdf="$scratch/preview.pdf" x y w h
  echo "== a preview page customized, $mode"
  rm -f "$pdf"
  export TELLWICK_TEST_PREVIEW_PDF=$pdf
  open_design "$prose"
  unset TELLWICK_TEST_PREVIEW_PDF
  outcome shows "Page 1 of*" "Customize Page" >/dev/null || fail "no Customize Page under the compiled preview"
  wait_until test -s "$pdf" || fail "the preview's PDF was not written"
  pdftotext -layout "$pdf" "$scratch/before.txt"
  pdftotext -f 6 -l 6 "$pdf" "$scratch/before-6.txt"
  for _ in 1 2 3 4 5; do atspi press "Next page" >/dev/null || fail "no Next page"; done
  outcome shows "Page 6 of*" >/dev/null || fail "the preview did not reach page 6"
  atspi press "Customize Page" "Close customize mode" >/dev/null || fail "Customize Page did not open the overlay"
  strip_says() { outcome dump 2>/dev/null | grep -q "Page 6 of [0-9]* — Custom Layout"; }
  wait_until strip_says || fail "the overlay's strip does not read Page 6 of N — Custom Layout"
  layout_rows() { TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" layoutrows "$prose" seed-design-prose-chapter1; }
  [ "$(layout_rows)" = "6|flowContent" ] || fail "the customized page was not stored as page 6 with one flow frame"
  park_pointer
  cp "$scratch/parked.png" "$OUT/design-customize-page-$mode.png"
  if [ "$mode" = light ]; then
    read -r x y w h < <(extents_of "Flow Content frame") || fail "no flow frame on the customized page"
    # The frame's widget reaches 24 beyond its body on each side, for the handles.
    xdotool mousemove --sync $((x + w / 2)) $((y + h / 2))
    xdotool click 1
    xdotool mousemove --sync $((x + w - 24)) $((y + h - 24))
    xdotool mousedown 1
    for step in 20 40 60 80 100 120; do xdotool mousemove --sync $((x + w - 24 - step)) $((y + h - 24 - step)); done
    xdotool mouseup 1
    read -r _ _ w2 h2 < <(extents_of "Flow Content frame") || fail "the flow frame went"
    [ "$w2" -lt "$w" ] && [ "$h2" -lt "$h" ] || fail "the drag did not narrow the frame ($w x $h to $w2 x $h2)"
    if [ -n "${XVFB_DEBUG:-}" ]; then park_pointer; debug_shot "design-customize-dragged-$mode.png"; fi
    rm -f "$pdf"
    atspi press "Done" "Customize Page" >/dev/null || fail "Done did not close the overlay"
    wait_until test -s "$pdf" || fail "no preview after Done"
    pdftotext -layout "$pdf" "$scratch/after.txt"
    pdftotext -f 6 -l 6 "$pdf" "$scratch/after-6.txt"
    pdftotext -f 7 -l 7 "$pdf" "$scratch/after-7.txt"
    # The running head is the flowed pages': the text starts with the same line.
    [ "$(lamps "$scratch/after-6.txt" | head -1)" = "$(lamps "$scratch/before-6.txt" | head -1)" ] \
      || fail "page 6 no longer starts where it did (Lamp $(lamps "$scratch/after-6.txt" | head -1), was $(lamps "$scratch/before-6.txt" | head -1))"
    [ "$(lamps "$scratch/after.txt" | tr '\n' ' ')" = "$(lamps "$scratch/before.txt" | tr '\n' ' ')" ] \
      || fail "the chapter's lines did not all print once, in order"
    local last6 first7
    last6=$(lamps "$scratch/after-6.txt" | tail -1)
    first7=$(lamps "$scratch/after-7.txt" | head -1)
    [ "$last6" -lt "$(lamps "$scratch/before-6.txt" | tail -1)" ] || fail "the narrowed frame holds as much as before"
    [ "$first7" -eq $((last6 + 1)) ] || fail "page 7 does not go on where page 6 stops ($last6, then $first7)"

    echo "== the customized page reset to the automatic layout"
    for _ in 1 2 3 4 5; do atspi press "Next page" >/dev/null || fail "no Next page"; done
    outcome shows "Page 6 of*" >/dev/null || fail "the preview did not reach page 6 again"
    atspi press "Customize Page" "Reset to Auto" >/dev/null || fail "the customized page did not open again"
    [ "$(layout_rows)" = "6|flowContent" ] || fail "opening the customized page again stored another page"
    atspi press "Reset to Auto" >/dev/null || fail "no Reset to Auto"
    rm -f "$pdf"
    press_in_dialog "Reset to Auto" "Reset" || fail "the reset was not confirmed"
    outcome shows "Customize Page" >/dev/null || fail "the reset did not close the overlay"
    [ -z "$(layout_rows)" ] || fail "the reset left the layout page stored"
    wait_until test -s "$pdf" || fail "no preview after the reset"
    pdftotext -f 6 -l 6 "$pdf" "$scratch/reset-6.txt"
    cmp -s "$scratch/reset-6.txt" "$scratch/before-6.txt" || fail "page 6 did not flow as before the customizing"

    echo "== the chapter's opening page customized, Done with no change"
    cp "$pdf" "$scratch/opening-before.pdf"
    outcome shows "Page 1 of*" >/dev/null || fail "the preview is not on its first page"
    rm -f "$pdf"
    atspi press "Customize Page" "Close customize mode" >/dev/null || fail "Customize Page did not open on page 1"
    atspi press "Done" "Customize Page" >/dev/null || fail "Done did not close the overlay"
    [ "$(layout_rows)" = "1|flowContent" ] || fail "the opening page was not stored as page 1 with one flow frame"
    wait_until test -s "$pdf" || fail "no preview after Done"
    if ! same_page "$scratch/opening-before.pdf" "$pdf" 1; then
      cp "$scratch/opening-before.pdf" "$OUT/design-opening-before.pdf" && cp "$pdf" "$OUT/design-opening-after.pdf"
      fail "the opening page did not print as before (both in $OUT)"
    fi
    [ "$(pdfinfo "$pdf" | grep Pages)" = "$(pdfinfo "$scratch/opening-before.pdf" | grep Pages)" ] \
      || fail "the book's page count changed"
    echo "== the trim changed under the customized page"
    open_section "Page Layout" "Trim Size" || fail "Page Layout did not open"
    rm -f "$pdf"
    click_at "combo box::Trim Size" || fail "no Trim Size field"
    outcome shows "5\" x 8\"" >/dev/null || fail "the trim sizes did not drop down"
    xdotool key Down Return
    wait_until test -s "$pdf" || fail "no preview after the trim change"
    on_one_size "$pdf" || fail "the pages are not all on the trim picked"
    [ "$(pdfinfo "$pdf" | sed -n 's/^Page size: *\([0-9.]* x [0-9.]*\).*/\1/p')" != "432 x 648" ] \
      || fail "the trim picked left the book at 6 x 9 in"
    pdftotext -f 1 -l 1 "$pdf" - | grep -q "Lamp 2 " || fail "the customized page lost its text at the new trim"
  fi
  stop_app
}

for mode in ${XVFB_LOOKS:-light}; do
  echo "== the design workspace, $mode"
  xvfb_seeded "$mode" design
  prose=$(sed -n 's/^prose=//p' "$data/seed.txt")
  module=$(sed -n 's/^module=//p' "$data/seed.txt")
  [ -n "$prose" ] && [ -n "$module" ] || fail "the seed tool named no projects"

  export TELLWICK_TEST_PREVIEW_PDF=$scratch/designed.pdf
  open_design "$prose"
  unset TELLWICK_TEST_PREVIEW_PDF
  outcome shows "Classic theme, selected" "Modern theme" "Accessibility" "Design" >/dev/null \
    || fail "the palette does not list the prose presets with Classic selected"
  # The live preview compiles the book and shows its first page with the page bar.
  outcome shows "Page 1 of*" "Next page" "Jump to chapter" >/dev/null || fail "the preview showed no compiled page"
  park_pointer
  cp "$scratch/parked.png" "$OUT/design-workspace-$mode.png"
  cp "$scratch/parked.png" "$OUT/design-preview-$mode.png"
  if [ "$mode" = light ]; then
    echo "== a preset chosen and edited, then exported"
    wait_until test -s "$scratch/designed.pdf" || fail "the preview's PDF was not written"
    classic=$(md5sum <"$scratch/designed.pdf")
    atspi press "Modern theme" "Modern theme, selected" >/dev/null || fail "Modern could not be chosen"
    modern_shown() { [ "$(md5sum <"$scratch/designed.pdf")" != "$classic" ]; }
    wait_until modern_shown || fail "the preview did not follow the chosen theme"
    page2_boxes "$scratch/designed.pdf" >"$scratch/modern-boxes.txt"
    atspi focus "Font Size: 11.0 pt" || fail "no font size slider"
    xdotool key Right Right
    outcome shows "Modern (modified)" "Font Size: 12.0 pt" "Modern theme, selected, modified" >/dev/null \
      || fail "the edit did not show as a modified Modern"
    size_stored() { [ "$(stored_theme "$prose" fontSize)" = 12.0 ]; }
    wait_until size_stored || fail "the edited size was not stored"
    # The preview's words move with the edited size.
    boxes_moved() { ! page2_boxes "$scratch/designed.pdf" | cmp -s - "$scratch/modern-boxes.txt"; }
    wait_until boxes_moved || fail "the preview's words did not move with the font size"
    # So do they with the line height.
    page2_boxes "$scratch/designed.pdf" >"$scratch/modern-boxes.txt"
    atspi focus "Line Height: 1.5" || fail "no line height slider"
    xdotool key Right Right
    outcome shows "Line Height: 1.7" >/dev/null || fail "the line height did not change"
    leading_stored() { [ "$(stored_theme "$prose" lineHeight)" = 1.7 ]; }
    wait_until leading_stored || fail "the edited line height was not stored"
    wait_until boxes_moved || fail "the preview's words did not move with the line height"
    # The frame shows the page at the PDF page's own shape, never stretched.
    wait_until frame_matches_page "$scratch/designed.pdf" || fail "the preview frame's shape is not the PDF page's"
    park_pointer
    debug_shot "design-edited-$mode.png"
    atspi press "Export" >/dev/null || fail "no Export tab"
    # The studio loads the edited theme (its hand-off to the compile is
    # checked in tests/ui/workspace).
    outcome shows "Design theme: Modern" >/dev/null || fail "the compile studio does not name the edited theme"
    # The studio's export of the designed book is the preview, page for page.
    for _ in 1 2 3 4 5 6; do
      atspi centre "Preview export on device" 4 >/dev/null 2>&1 && break
      atspi press "Continue" >/dev/null || atspi centre "Preview export on device" 15 >/dev/null ||
        fail "no Continue in the compile studio"
    done
    atspi press "push button::Export" >/dev/null || fail "no Export button in the compile studio"
    outcome shows "dialog::Save Export" >/dev/null || fail "the export's save dialog did not open"
    xdotool key Return
    exported="$data/Documents/Tellwick Exports/Lanterns_at_Dusk.pdf"
    wait_until test -s "$exported" || fail "the export was not saved as $exported"
    outcome shows "Export Complete" >/dev/null || fail "the export did not finish"
    if ! same_book "$exported" "$scratch/designed.pdf" "Lanterns at Dusk"; then
      cp "$exported" "$OUT/design-export.pdf" && cp "$scratch/designed.pdf" "$OUT/design-preview.pdf"
      fail "the export is not the preview page for page (both in $OUT)"
    fi
    atspi press "Write" >/dev/null || fail "no Write tab"
    outcome absent "Themes" >/dev/null || fail "Write did not leave the design workspace"
    outcome shows "Hide Binder" >/dev/null || fail "Write did not lead back to the editor"
    stop_app

    echo "== the tabletop module's presets"
    open_design "$module"
    outcome shows "Fantasy Module theme, selected" "Large Print theme" >/dev/null \
      || fail "the module's palette does not start with its tabletop presets"
  fi
  stop_app
  customize_page "$mode"

  echo "== the style panel's sections, $mode"
  convert -size 480x120 gradient:'#8b5a2b'-'#f5e6d3' "$scratch/chapter-header.png"
  open_design "$prose"
  open_section "Chapter Headings" "Title Weight" || fail "Chapter Headings did not open"
  # The picker shows once the image has a place.
  read -r ux uy < <(in_view "Above Title") || fail "no Above Title position"
  xdotool mousemove --sync "$ux" "$uy" click 1
  outcome shows "Upload Image" >/dev/null || fail "choosing Above Title showed no picker"
  read -r ux uy < <(in_view "Upload Image") || fail "no Upload Image button"
  xdotool mousemove --sync "$ux" "$uy" click 1
  picker=""
  find_picker() { picker=$(xdotool search --onlyvisible --name '^Choose image$' 2>/dev/null | head -1 || true); [ -n "$picker" ]; }
  wait_until find_picker || fail "the image picker did not open"
  xdotool windowactivate --sync "$picker" 2>/dev/null || true
  xdotool type --delay 20 "$scratch/chapter-header.png"
  xdotool key Return
  image_stored() { [ -n "$(stored_theme_text "$prose" chapterImageAssetId)" ]; }
  wait_until image_stored || fail "the uploaded chapter image was not stored in the theme"
  outcome shows "Remove image" "Image Max Height*" >/dev/null || fail "the chapter image controls did not show"
  park_pointer
  cp "$scratch/parked.png" "$OUT/design-chapter-headings-$mode.png"
  # Page Layout and Margins together: the sections above them closed.
  click_at "Chapter Headings" && click_at "Typography" || fail "the open sections could not be closed"
  outcome absent "Title Weight" "Body Font" >/dev/null || fail "the open sections did not close"
  open_section "Page Layout" "Page Layout Editor" || fail "Page Layout did not open"
  open_section "Margins" "Mirror margins" "Auto KDP gutter" || fail "Margins did not show the mirror and gutter switches"
  in_view "Auto KDP gutter" >/dev/null || fail "the gutter switch cannot be scrolled into view"
  park_pointer
  cp "$scratch/parked.png" "$OUT/design-page-setup-$mode.png"
  open_section "Visual Theme" "Page Background" "Card Background" || fail "Visual Theme did not open"
  click_at "Parchment" || fail "no Parchment swatch"
  texture_stored() { [ "$(stored_theme_text "$prose" pageBackgroundTexture)" = parchment ]; }
  wait_until texture_stored || fail "the chosen texture was not stored"
  outcome shows "Opacity" >/dev/null || fail "the texture did not show the opacity slider"
  # The next preview compile lays the page on parchment: a blank spot of the page is no longer white.
  preview_textured() {
    grab_window "$scratch/texture.png" &&
      [ "$(convert "$scratch/texture.png" -format '%[fx:p{540,600}.intensity>0.99?1:0]' info:)" = 0 ]
  }
  wait_until preview_textured || fail "the preview did not show the chosen texture"
  park_pointer
  cp "$scratch/parked.png" "$OUT/design-visual-theme-$mode.png"
  stop_app
done
echo "design check passed"
