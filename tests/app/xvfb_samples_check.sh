#!/usr/bin/env bash
# The sample projects in the real binary on an X display with a window
# manager: the seed tool (tellwick_seed writing) writes the novel sample into
# a fresh library through the application's own seeding, then Tellwick starts
# on it with TELLWICK_DEV_MODE=1.
#   novel: all six writing samples seeded; the home lists them; the novel's
#      binder shows the manuscript with counted words
#      (sample-novel-binder-<look>.png), the Characters page the cast
#      (sample-novel-characters-<look>.png), the Timeline page the six events
#      (sample-novel-timeline-<look>.png), and chapter 1 opens in the editor
#      (sample-novel-editor-<look>.png); every other sample opens on its
#      binder (sample-poetry-binder-<look>.png), and the screenplay's first
#      scene opens in the script layout (sample-screenplay-editor-<look>.png);
#      the relationship map, Locations and Organizations show the novel's
#      cast, places and groups,
#      its design workspace shows Classic, its export from the Export tab's
#      studio is the preview page for page, on 6 x 9 in, with the three demo
#      pages as laid out (the title page's standing for the compiled one,
#      chapter 1's caption in its picture's frame), and chapter 1's demo page
#      opens in the layout editor with its frames.
#   developer: the settings screen shows the "Developer" block with the
#      tabletop and writing-sample tiles (settings-developer-<look>.png); the
#      writing picker lists the six samples (seed-writing-picker-<look>.png)
#      and seeds the novel, the tabletop picker the module and the eleven
#      systems (seed-ttrpg-picker-<look>.png) and seeds "The Shattered Crown";
#      without TELLWICK_DEV_MODE=1 it shows none.
#   tabletop: the seed tool writes "The Shattered Crown"; its binder shows the
#      chapters (samples-binder-<look>.png), Chapter 2 opens in the editor
#      (samples-editor-<look>.png), and the side menu's Characters,
#      Locations, Organizations, Timeline and Calendar each show the module's
#      rows (samples-<screen>-<look>.png); the Characters hub's Map shows the
#      cast (samples-relationships-<look>.png), the Compendium its entries
#      (samples-compendium-<look>.png) and an entry's form
#      (samples-compendium-entry-<look>.png), each with its way back; the cast
#      and the entries are read back from the library (tellwick_seed rows).
# What each step did is read back through the app's accessible tree
# (tests/app/atspi_outcome.py).
#
# Usage: tests/app/xvfb_samples_check.sh [build-dir] [screenshot-dir]
#   XVFB_PARTS   the parts to run (default "novel developer tabletop")
#   XVFB_DUMP    set: the accessible tree beside a failure's picture
#   XVFB_LOOKS   the looks (default "light"; ./dev shots: "light dark")
#   XVFB_DEBUG   set: pictures of the steps in between too
# Needs what tests/app/xvfb_window_check.sh needs; exits 77 without it.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_tools pdftotext pdfinfo
xvfb_need_atspi

xvfb_begin
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb_scratch

# A fresh library in `data` in look $1 holding the six writing samples.
seeded_samples() {
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$1\"}"
  for type in novel short_story screenplay research poetry blog; do
    TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" writing "$type" >"$data/seed-$type.txt" ||
      fail "the seed tool failed on $type"
    grep -q '^project=' "$data/seed-$type.txt" || fail "the seed tool named no $type project"
  done
}

# Back from a project to the home (the app bar's back button), which lists the cards again.
back_home() {
  click_named "Back to Projects" || fail_shot "the project has no way back to the projects"
  park_pointer
  outcome shows "Project The Last Lighthouse" >/dev/null || fail_shot "the home did not come back"
}

# A failure with the last settled picture beside it (samples-failed.png).
fail_shot() {
  cp "$scratch/parked.png" "$OUT/samples-failed.png" 2>/dev/null || true
  [ -n "${XVFB_DUMP:-}" ] && outcome dump >"$OUT/samples-failed.txt" 2>&1 || true
  fail "$* (samples-failed.png)"
}

# The app's test hook answers where a text stands in the shown editor; it
# registers no touchscreen, so the editor stays in its pointer mode.
query_socket="tellwick-samples-query-$$"
export TELLWICK_TEST_QUERY_SOCKET=$query_socket
# The screen rectangle "x y w h" of $1 in the shown editor, in `reference`.
reference_shown() {
  reference=$(echo "editortext $1" | /usr/bin/python3 "$ROOT/tests/app/xvfb_touch.py" "$query_socket" | awk '$1 == "editortext" { print $2, $3, $4, $5 }')
  [ -n "$reference" ]
}

# The full name of the control on screen whose name begins with $1.
full_name() { outcome dump 2>/dev/null | sed -n "s/^[a-z ]* | '\($1[^']*\)' | .*/\1/p" | head -1; }

# Clicks the control named $1 (found through the accessible tree), then a settled picture.
click_named() {
  local cx cy
  read -r cx cy < <(atspi centre "$1" 30) || return 1
  xdotool mousemove --sync "$cx" "$cy"
  wait_settled "$scratch/before.png"
  xdotool click 1
  park_pointer
}

parts=" ${XVFB_PARTS:-novel developer tabletop} "
looks=${XVFB_LOOKS:-light}
wanted() { [[ "$parts" == *" $1 "* ]]; }

for mode in $looks; do
  if wanted novel; then
    echo "== the writing samples, $mode"
    seeded_samples "$mode"
    TELLWICK_DEV_MODE=1 start_app_sized "$data"
    outcome shows "Project The Last Lighthouse" "Project The Weight of Small Things" "Project Signal Lost" \
      "Project The Digital Commons" "Project Tides of Being" "Project Building in Public" >/dev/null ||
      fail_shot "the home does not list the six samples"
    open_project_card "The Last Lighthouse" 160 220 || fail_shot "the home lists no The Last Lighthouse"
    park_pointer
    # Each row with its kind and its counted words.
    outcome shows "Manuscript, Folder*" "Title Page, Chapter, 6 words" "Part One: The Return, Folder*" \
      "Chapter 1: Coming Home, Chapter, 205 words" >/dev/null ||
      fail_shot "the binder does not show the manuscript"
    cp "$scratch/parked.png" "$OUT/sample-novel-binder-$mode.png"

    click_until_changed "${CHARACTERS_NAV_X:-100}" "${CHARACTERS_NAV_Y:-521}" 50000 || fail_shot "Characters did not open"
    park_pointer
    outcome shows "Elena Marsh" "Thomas Blackwell" "Arthur Daltrey" >/dev/null ||
      fail_shot "the Characters page does not show the cast"
    cp "$scratch/parked.png" "$OUT/sample-novel-characters-$mode.png"
    click_named "Map" || fail_shot "the Characters page has no Map view"
    outcome shows "Relationship map" "Elena Marsh" "Thomas Blackwell" "Dr. Nadia Chen" >/dev/null ||
      fail_shot "the relationship map does not show the cast"
    debug_shot "sample-novel-map-$mode.png"
    for entry in "Locations|Falmere*|Cape Sorrow Lighthouse*" \
                 "Organizations|Falmere Town Council*|Marsh & Sons Fishing Co.*"; do
      IFS='|' read -r nav first second <<<"$entry"
      click_named "$nav" || fail_shot "the side menu has no $nav"
      outcome shows "$first" "$second" >/dev/null || fail_shot "$nav does not show the novel's rows"
      debug_shot "sample-novel-$nav-$mode.png"
    done

    click_until_changed "${TIMELINE_NAV_X:-100}" "${TIMELINE_NAV_Y:-647}" 30000 || fail_shot "Timeline did not open"
    park_pointer
    outcome shows "Timeline canvas with 1 tracks and 6 events" "Cape Sorrow Lighthouse Completed*" \
      "Storm Damages Lighthouse, optional timeline event" "Elena Returns to Falmere*" >/dev/null ||
      fail_shot "the Timeline page does not show the events"
    cp "$scratch/parked.png" "$OUT/sample-novel-timeline-$mode.png"

    click_until_changed "${WRITE_NAV_X:-100}" "${WRITE_NAV_Y:-152}" 30000 || fail_shot "the binder did not come back"
    park_pointer
    click_named "Chapter 1: Coming Home, Chapter, 205 words" || fail_shot "chapter 1 is not in the binder"
    # The editor's title and the binder's chosen row with the counted words.
    outcome shows "label::Chapter 1: Coming Home" "Chapter 1: Coming Home, Chapter, 205 words [selected]" >/dev/null ||
      fail_shot "chapter 1 did not open in the editor"
    cp "$scratch/parked.png" "$OUT/sample-novel-editor-$mode.png"
    # A reference in the chapter works: a press on its words shows its
    # pop-over, whose "Go to" opens Elena Marsh's profile.
    wait_until reference_shown "Elena Marsh" || fail_shot "chapter 1 shows no reference to Elena Marsh"
    read -r rx ry rw rh <<<"$reference"
    xdotool mousemove --sync $((rx + rw / 4)) $((ry + rh / 2))
    wait_settled "$scratch/before.png"
    xdotool click 1
    outcome shows "Go to" "Unlink" >/dev/null || fail_shot "a press on the reference to Elena Marsh shows no pop-over"
    debug_shot "sample-novel-reference-$mode.png"
    click_named "Go to" || fail_shot "the reference's pop-over has no Go to"
    outcome absent "Go to" >/dev/null && outcome shows "label::Elena Marsh" "Overview" >/dev/null || fail_shot "the reference opened no profile of Elena Marsh"
    debug_shot "sample-novel-reference-profile-$mode.png"
    back_home

    echo "== every other sample opens on its binder"
    for entry in "The Weight of Small Things|The Weight of Small Things, Chapter*" \
                 "The Digital Commons|Abstract, Chapter*" "Tides of Being|I. Shoreline, Folder*" \
                 "Building in Public|Why I Build in Public, Chapter*" "Signal Lost|Act One, Folder*"; do
      IFS='|' read -r title row <<<"$entry"
      open_project_card "$title" 160 220 || fail_shot "the home lists no $title"
      park_pointer
      outcome shows "Manuscript, Folder*" "$row" >/dev/null || fail_shot "$title does not show its binder"
      if [ "$title" = "Tides of Being" ]; then cp "$scratch/parked.png" "$OUT/sample-poetry-binder-$mode.png"; fi
      [ "$title" = "Signal Lost" ] || back_home
    done
    # The screenplay's first scene in the editor, in the script layout.
    click_named "$(full_name "Scene 1, Scene")" || fail_shot "the screenplay's binder has no Scene 1"
    outcome shows "label::Scene 1" >/dev/null || fail_shot "Scene 1 did not open in the editor"
    cp "$scratch/parked.png" "$OUT/sample-screenplay-editor-$mode.png"
    stop_app

    echo "== the novel's design theme and its first demo page in the layout editor"
    novel=$(sed -n 's/^project=//p' "$data/seed-novel.txt")
    export TELLWICK_TEST_START_ROUTE=/app/project/$novel/design
    export TELLWICK_TEST_PREVIEW_PDF=$scratch/novel-preview.pdf
    TELLWICK_DEV_MODE=1 start_app_sized "$data"
    unset TELLWICK_TEST_PREVIEW_PDF
    outcome shows "Classic theme, selected" "Typography settings section" >/dev/null ||
      fail_shot "the novel's design workspace does not show Classic"
    wait_until test -s "$scratch/novel-preview.pdf" || fail_shot "the novel's preview was not written"
    atspi press "Export" >/dev/null || fail_shot "no Export tab"
    outcome shows "Design theme: Classic" >/dev/null || fail_shot "the compile studio does not name Classic"
    for _ in 1 2 3 4 5 6; do
      atspi centre "Preview export on device" 4 >/dev/null 2>&1 && break
      atspi press "Continue" >/dev/null || atspi centre "Preview export on device" 15 >/dev/null ||
        fail_shot "no Continue in the compile studio"
    done
    atspi press "push button::Export" >/dev/null || fail_shot "no Export button in the compile studio"
    outcome shows "dialog::Save Export" >/dev/null || fail_shot "the export's save dialog did not open"
    xdotool key Return
    book="$data/Documents/Tellwick Exports/The_Last_Lighthouse.pdf"
    wait_until test -s "$book" || fail_shot "the export was not saved as $book"
    stop_app
    # The book prints on 6 x 9 in, its hand-laid title page standing for the
    # compiled one, and the preview is the export page for page.
    [ "$(pdfinfo -f 1 -l 9999 "$book" | sed -n 's/^Page *[0-9]* size: *\([0-9.]* x [0-9.]*\).*/\1/p' | sort -u)" = "432 x 648" ] ||
      fail "the novel's export is not on 6 x 9 in pages"
    if ! same_book "$book" "$scratch/novel-preview.pdf"; then
      cp "$book" "$OUT/novel-export.pdf" && cp "$scratch/novel-preview.pdf" "$OUT/novel-preview.pdf"
      fail "the novel's export is not its preview page for page (both in $OUT)"
    fi
    # The three demo pages at their own size: the title page's and the
    # dedication's frames, and chapter 1's with its picture's caption where
    # the picture's frame stands (108, 450, 216 x 126 pt).
    demo_pages() {
      /usr/bin/python3 - "$1" <<'PY'
import re, subprocess, sys
def page(n):
    return subprocess.run(["pdftotext", "-f", str(n), "-l", str(n), sys.argv[1], "-"], capture_output=True, text=True).stdout
def words(n):
    out = subprocess.run(["pdftotext", "-bbox", "-f", str(n), "-l", str(n), sys.argv[1], "-"], capture_output=True, text=True).stdout
    return [(float(a), float(b), float(c), float(d), w) for a, b, c, d, w in
            re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<', out)]
first = page(1).split()
if first[:3] != ["The", "Last", "Lighthouse"]:
    sys.exit(f"page 1 is not the hand-laid title page: {first[:6]}")
pages = int(re.search(r"Pages: +(\d+)", subprocess.run(["pdfinfo", sys.argv[1]], capture_output=True, text=True).stdout)[1])
if not any(page(n).startswith("For my father") for n in range(2, min(pages, 4) + 1)):
    sys.exit("no page opens with the dedication's frame")
chapter = next((n for n in range(1, pages + 1) if "Cape Sorrow Lighthouse, 1963" in page(n)), None)
if chapter is None:
    sys.exit("the chapter page's caption is not printed")
if not page(chapter).lstrip().startswith("Chapter 1: Coming Home"):
    sys.exit(f"the caption stands on page {chapter}, not chapter 1's opening")
caption = [w for w in words(chapter) if w[4] in ("Cape", "Sorrow", "Lighthouse,", "1963")]
if not caption or not all(108 <= x0 and x1 <= 324 and 450 <= y0 and y1 <= 576 for x0, y0, x1, y1, _ in caption):
    sys.exit(f"the caption is not in its frame at the page's own size: {caption}")
PY
    }
    demo_pages "$book" || fail "the novel's export lacks a demo page as laid out"
    # Chapter 1's demo page: the seed ids are name-based, so its document's id is known.
    chapter=$(/usr/bin/python3 -c 'import uuid; print(uuid.uuid5(uuid.NAMESPACE_URL, "tellwick:writing-seed:novel:local/novel_ch1"))')
    export TELLWICK_TEST_START_ROUTE=/app/project/$novel/layout/$chapter
    TELLWICK_DEV_MODE=1 start_app_sized "$data"
    unset TELLWICK_TEST_START_ROUTE
    outcome shows "Layout Editor" "Page 1 of 1" "6.0 x 9.0 in" >/dev/null ||
      fail_shot "the layout editor did not open chapter 1's demo page"
    park_pointer
    debug_shot "sample-novel-layout-$mode.png"
    # Saving as a template is offered only for a page with elements: the frames loaded.
    atspi press "Save page as template" "Template name" >/dev/null || fail_shot "the demo page shows no frames"
    xdotool key Escape
    stop_app
    echo "   $OUT/sample-novel-{binder,characters,timeline,editor}-$mode.png, $OUT/sample-poetry-binder-$mode.png, $OUT/sample-screenplay-editor-$mode.png"
  fi

  if wanted tabletop; then
    echo "== the sample module, $mode"
    xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$mode\"}"
    TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" sample qob_full >"$data/seed-qob.txt" ||
      fail "the seed tool failed on the sample module"
    # The rows each screen must show, read back from the library.
    project=$(sed -n 's/^project=//p' "$data/seed-qob.txt")
    TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" rows "$project" >"$data/rows-qob.txt" ||
      fail "the seed tool could not read the module's rows"
    # The compendium's entries are the project's top-level notes.
    mapfile -t entries < <(awk -F'|' '$1 == 0 && $3 == "note" { print $6 }' "$data/rows-qob.txt")
    mapfile -t cast < <(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" cast "$project" | head -4)
    [ "${#cast[@]}" -ge 2 ] && [ "${#entries[@]}" -ge 3 ] || fail "the library holds no cast or compendium rows"
    TELLWICK_DEV_MODE=1 start_app_sized "$data"
    open_project_card "The Shattered Crown" 160 220 || fail_shot "the home lists no The Shattered Crown"
    park_pointer
    outcome shows "Prologue: The Fall of the Crown, Chapter*" "Chapter 2: Thornhaven, Chapter*" >/dev/null ||
      fail_shot "the module's binder does not show its chapters"
    cp "$scratch/parked.png" "$OUT/samples-binder-$mode.png"
    click_named "$(full_name "Chapter 2: Thornhaven, Chapter")" || fail_shot "the binder has no Chapter 2"
    outcome shows "label::Chapter 2: Thornhaven" >/dev/null || fail_shot "Chapter 2 did not open in the editor"
    # The chapter's fenced blocks are the editor's own: the guide note a card
    # that names The Stranger, no fence or marker as text.
    outcome shows "label::GM Note" \
      "Guide Note: The townsfolk are frightened and suspicious of outsiders. A hero who succeeds on [RS 25 SENSE] in the square notices the cloaked figure of The Stranger watching*" \
      >/dev/null || fail_shot "Chapter 2's guide note is no card naming The Stranger"
    outcome absent "[read-aloud]*" "[gm-note]*" >/dev/null || fail_shot "a fenced block shows as raw text"
    cp "$scratch/parked.png" "$OUT/samples-editor-$mode.png"
    # Each planning screen from the side menu, its rows by name.
    for entry in "Characters|characters|Valen Thorn*|Sera the Smith*" \
                 "Locations|locations|Thornhaven*|The Sunken Fortress*" \
                 "Organizations|organizations|The Night Watch*|The Thornhaven Council*" \
                 "Timeline|timeline|Founding of Thornhaven*|The Heroes Arrive*" \
                 "Calendar|calendar|Bloomtide|Year 1197 AC"; do
      IFS='|' read -r nav shot first second <<<"$entry"
      click_named "$nav" || fail_shot "the side menu has no $nav"
      outcome shows "$first" "$second" >/dev/null || fail_shot "$nav does not show the module's rows"
      cp "$scratch/parked.png" "$OUT/samples-$shot-$mode.png"
      [ -n "${XVFB_DUMP:-}" ] && outcome dump >"$OUT/samples-$shot-$mode.txt" 2>&1 || true
      if [ "$nav" = Characters ]; then
        # The hub's Map: the cast the library holds as the map's nodes, and its way back.
        click_named "Map" || fail_shot "the Characters hub has no Map"
        outcome shows "Relationship Map" "${cast[@]}" >/dev/null || fail_shot "the relationship map does not show the cast"
        cp "$scratch/parked.png" "$OUT/samples-relationships-$mode.png"
        click_named "Back to list" || fail_shot "the relationship map has no way back to the list"
        outcome absent "Relationship Map" && outcome shows "$first" >/dev/null || fail_shot "the list did not come back"
      fi
    done
    # The compendium hub lists the entries the library holds; an entry opens
    # in its form and the form's Back returns to the hub.
    # The Planning group folded brings the tabletop group into view; its one
    # entry sits right below the group's heading, which bears the same name.
    click_named "Planning" || fail_shot "the side menu has no Planning group"
    read -r hx hy < <(atspi centre "Compendium" 30) || fail_shot "the side menu has no Compendium group"
    xdotool mousemove --sync "$hx" $((hy + 38))
    wait_settled "$scratch/before.png"
    xdotool click 1
    park_pointer
    outcome shows "label::Compendium" >/dev/null || fail_shot "the Compendium did not open"
    # Each row on screen ("<name>\n<module id>") is an entry of the library.
    mapfile -t shown < <(outcome dump 2>/dev/null | sed -nE "s/^list item \| ['\"]([^'\"]*\\\\n[^'\"]*)['\"] \|.*/\1/p")
    [ "${#shown[@]}" -ge 5 ] || fail_shot "the compendium shows fewer than five entries"
    for row in "${shown[@]}"; do
      printf '%s\n' "${entries[@]}" | grep -Fxq "${row%%\\n*}" || fail_shot "the compendium shows ${row%%\\n*}, which the library does not hold"
    done
    cp "$scratch/parked.png" "$OUT/samples-compendium-$mode.png"
    printf -v entry '%b' "${shown[0]}"
    click_named "$entry" || fail_shot "the compendium's ${shown[0]%%\\n*} cannot be pressed"
    outcome shows "Compendium Entry" "${shown[0]%%\\n*}" >/dev/null || fail_shot "${shown[0]%%\\n*} opened no form"
    cp "$scratch/parked.png" "$OUT/samples-compendium-entry-$mode.png"
    click_named "Back" || fail_shot "the entry's form has no way back"
    outcome absent "Compendium Entry" && outcome shows "label::Compendium" >/dev/null ||
      fail_shot "the form's Back did not return to the compendium"
    stop_app
  fi

  if wanted developer && [ "$mode" = light ]; then
    echo "== the developer block, $mode"
    for dev in 0 1; do
      xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$mode\"}"
      if [ "$dev" = 1 ]; then TELLWICK_DEV_MODE=1 start_app_sized "$data"; else start_app_sized "$data"; fi
      click_named "Open settings" || fail_shot "the home has no settings button"
      outcome shows "Appearance" "About" >/dev/null || fail_shot "the settings screen did not open"
      if [ "$dev" = 1 ]; then
        outcome shows "Developer" "Seed TTRPG Sample Project" "Seed Writing Sample Project" >/dev/null ||
          fail_shot "developer mode shows no Developer block with the two seed tiles"
        # The block in view, then the tile's type picker.
        read -r x y w h < <(window_geometry)
        xdotool mousemove --sync $((x + w / 2)) $((y + h / 2))
        for _ in $(seq 1 40); do xdotool click 5; done
        park_pointer
        cp "$scratch/parked.png" "$OUT/settings-developer-$mode.png"
        click_named "Seed Writing Sample Project" || fail_shot "the writing-sample tile cannot be pressed"
        outcome shows "The Last Lighthouse" "Signal Lost" "Seed All Writing Types" >/dev/null ||
          fail_shot "the tile opened no type picker"
        cp "$scratch/parked.png" "$OUT/seed-writing-picker-$mode.png"
        # Seeding the novel from the picker reports its id.
        click_named "The Last Lighthouse" || fail_shot "the picker has no novel row"
        outcome shows "Seeded: The Last Lighthouse (*" >/dev/null || fail_shot "the seed reported no success"
        # The tabletop tile's picker lists the module and the systems, and seeds the module.
        click_named "Seed TTRPG Sample Project" || fail_shot "the tabletop tile cannot be pressed"
        outcome shows "The Shattered Crown (QoB)" "System-Specific Test Projects" "Rage of the Wyld" "Seed All Systems" \
          >/dev/null || fail_shot "the tabletop tile opened no picker"
        cp "$scratch/parked.png" "$OUT/seed-ttrpg-picker-$mode.png"
        click_named "The Shattered Crown (QoB)" || fail_shot "the picker has no module row"
        outcome shows "Seeded: The Shattered Crown (*" >/dev/null || fail_shot "the module seed reported no success"
        click_named "Seed TTRPG Sample Project" || fail_shot "the tabletop tile cannot be pressed again"
        # The last row is below the sheet's fold: scroll the sheet to it.
        read -r x y w h < <(window_geometry)
        xdotool mousemove --sync $((x + w / 2)) $((y + h / 2))
        for _ in $(seq 1 20); do xdotool click 5; done
        park_pointer
        click_named "Seed All Systems" || fail_shot "the picker has no Seed All Systems row"
        outcome shows "Seeded 12 projects" >/dev/null || fail_shot "seeding all systems reported no success"
        click_named "Back" || fail_shot "the settings screen has no way back"
        park_pointer
        outcome shows "Project The Shattered Crown" "Project Crypt of the Blood Knight" "Project Rage of the Wyld" \
          "Project The Whispering Gallery" "Project Tomb of the Iron God" >/dev/null ||
          fail_shot "the home does not list the tabletop projects"
      else
        outcome absent "Developer" "Seed TTRPG Sample Project" "Seed Writing Sample Project" >/dev/null ||
          fail_shot "without TELLWICK_DEV_MODE=1 the Developer block shows"
      fi
      stop_app
    done
  fi
done
echo "samples check passed"
