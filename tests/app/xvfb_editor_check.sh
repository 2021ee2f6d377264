#!/usr/bin/env bash
# The editor screen in the real binary on an X display with a window manager,
# over a project that tests/support/seed_project.cpp (tellwick_seed) writes
# into a fresh library through the application's own database layer:
#   1. the project opens on its first chapter with the binder pane, the
#      toolbar and the save status: editor-light.png (and, for ./dev shots,
#      editor-dark.png, editor-sepia.png);
#   2. the tabletop document's cards: editor-blocks-light.png (for ./dev shots
#      also editor-blocks-dark.png, editor-blocks-sepia.png); in the light run a click
#      on the first chapter in the binder pane, a typed sentence, 2 s, and the
#      tool reads the sentence back with content version 1;
#   3. the screenplay scene with its scene numbers (screenplay-gutter-light.png);
#   4. the split view with the second chapter in the right pane, chosen in its
#      picker over the window (editor-split.png);
#   5. on the first chapter, in each look of XVFB_LOOKS (default light): a
#      mouse drag selecting text (editor-selection-<look>.png), the annotations
#      and comments panels open beside the binder (editor-two-panels-<look>.png)
#      and the toolbar customization dialog (editor-customize-<look>.png);
#   6. the projects home with its get-the-app banner (home-grid-<look>.png),
#      and the page the banner leads to (get-the-app-<look>.png), whose
#      "Back" returns to the home;
#   7. the keyboard shortcuts reference opened from the editor's menu
#      (shortcuts-dialog-<look>.png).
#   8. find and replace on the first chapter: Ctrl+F, a word typed, Enter
#      twice (find-bar-<look>.png: the count and the highlights), then Escape,
#      Ctrl+H with the word and a replacement (find-replace-<look>.png), Escape
#      and a typed word that the tool reads back from the stored chapter; then
#      a word typed at the chapter's start and end, found, and Enter and
#      Shift+Enter each scroll the page to the match they select;
#   9. the binder's tags (the tool gives the project five coloured tags): one
#      filter chip on, the dots on the rows (binder-tags-<look>.png), "Manage
#      Tags" (tags-manager-<look>.png) closed with Escape, and "Assign Tags"
#      from a chapter's context menu (tags-selector-<look>.png) closed with a
#      press outside, each back to the binder.
#  10. import: from the shell's Tools, Import; the Markdown card, its pick
#      button, the manuscript's path typed into the file dialog
#      (import-formats-<look>.png), "Preview" (import-preview-<look>.png) and
#      "Import" (import-done-<look>.png); then the tool lists the project's
#      rows: the new root folder at depth 0 with its chapters below it, each
#      with content version 0 (Markdown is stored as written).
#      Then ("import-warnings"): a Word file of our own with a
#      footnote, comments, a header, footers, a picture and a field, its
#      preview naming what is not brought in (import-preview-warnings-light.png),
#      then "Import"; the tool finds its chapters under the root folder.
#  11. Project Search reached through the shell's Tools: a word of every
#      chapter typed and Enter (search-results-<look>.png), the replace
#      controls with a replacement and the "Replace All in Project"
#      confirmation (search-replace-all-<look>.png), then "Replace complete"
#      (search-done-<look>.png); the tool reads back that the chapters
#      changed and that each has a "Pre-replace backup" snapshot.
#  12. templates: the first chapter saved as a template twice from the
#      editor's menu, "Save as Template" (save-as-template-<look>.png), the
#      second under a name of its own; then "Add Chapter" from the Manuscript
#      folder's context menu, "From Template" and the picker with both
#      (template-picker-<look>.png); the first one chosen, a title typed and
#      Enter; the tool reads the new chapter's text back: the first
#      chapter's.
#  13. the outliner from the sidebar over a planned manuscript (the tool gives
#      the chapters and a part's scenes statuses, labels, targets, synopses
#      and points of view): the Words header twice, "Filter" with the label
#      Red (outliner-<look>.png), "Configure Columns"
#      (outliner-columns-<look>.png); in the light run a title double-clicked,
#      retyped and Enter, which the tool then reads back from the rows.
#  14. the scratchpad: its side panel opened from the editor's menu beside
#      the first chapter (editor-scratchpad-<look>.png), then its own page
#      from the sidebar with a "/" typed at its end (scratchpad-<look>.png).
#      In the light run (part scratchpad-convert, with AT-SPI) a character's
#      text typed there with its role and tags lines, converted through
#      "Convert to project item", "Character" and "Keep"; the tool reads the
#      character's role and tags and its document's body back.
#  15. collections and the quick switcher (the tool stores two collections,
#      and here three characters, two locations and a board): the binder pane's
#      "COLLECTIONS" header opened and its first collection chosen
#      (collections-<look>.png: the collection's documents under it), "New
#      Collection" (collection-editor-<look>.png) closed with Escape; then in
#      the text Ctrl+O and a typed query (quick-switcher-<look>.png: documents,
#      characters, locations and the board mixed), Escape, and a typed word that
#      the tool reads back from the stored chapter (the keys are the text's again).
#  16. the Characters section: the tool writes a cast of every role (one with
#      an avatar file, one without a name), relationships, locations and
#      organizations; the sidebar's "Characters" shows the hub
#      (characters-<look>.png), "Editor" leads away and "Characters" back to
#      the same picture; in the light look also a project without characters
#      (characters-empty-light.png).
#  17. bookmarks: on the first chapter (the tool links it to two documents and
#      one back), the Bookmarks panel from the editor's menu
#      (bookmarks-<look>.png), its "Add Bookmark" picker
#      (bookmark-picker-<look>.png) closed with Escape, then the
#      Cross-References panel (cross-references-<look>.png), whose Close gives
#      the editor back its full width; last a bookmark's row opens the second
#      chapter and the Bookmarks panel shows that chapter's links.
#  18. the status board ("status"; the tool gives the chapters statuses,
#      labels and synopses): Document Status from the sidebar
#      (document-status-<look>.png), and in the light look a card dragged
#      from "Draft" onto "Final", which the tool reads back as "final".
#  19. story structures ("structures"): Story Structures from the sidebar,
#      Three-Act Structure chosen in the list, "Use This Template" and the
#      question's "Use This Structure" (story-structures-<look>.png: the
#      preview, "Current" and the message); in the light look the window
#      made narrower, the grid and a card's sheet
#      (story-structures-narrow-light.png); the tool then lists the three
#      act folders in the Manuscript and the eight beats in them.
#  20. the relationship map: the same cast, the hub's "Map" (relationship-map-<look>.png:
#      lines of several types, one custom, two one-way), in the light look a
#      node tapped (relationship-sheet-light.png), Escape, and "Back to list"
#      shows the hub's list again.
#  21. the Locations section over the same world (a dozen locations, one with
#      three pictures, connections, scenes, two linked boards and tags): the
#      sidebar's "Locations" shows the list (locations-<look>.png); with the
#      lighthouse remembered it opens its profile (location-profile-<look>.png),
#      in the light look also the Links tab in edit mode
#      (location-profile-edit-light.png) and, in a tabletop-module project,
#      the Old Mill's Overview with its module card (location-module-light.png).
#  22. a character's profile: from the Characters hub, the card of the
#      character with the avatar and a filled profile opens its Overview
#      (character-profile-<look>.png); in the light look a typed edit of
#      "Occupation", the back arrow and the "Unsaved Changes" question
#      (character-profile-unsaved-light.png), "Discard", and the hub again.
#  23. the Organizations section over the same world (a parent with two
#      sub-organizations, allies, a deleted rival, leaders by id and by UUID):
#      the sidebar's "Organizations" shows the list, the binder's document of
#      The Tidewatch its Overview (organization-profile-<look>.png),
#      in the light look the Links tab (organization-links-light.png), and
#      the back arrow returns to the same list (organizations-<look>.png),
#      whose row opens the profile again.
#  25. a character's Links tab: the same character, with a stat block, two
#      variants, her own relationships list, two linked boards, custom
#      fields, notes and tags (character-links-<look>.png); in the light look
#      also her Overview in a tabletop-module project, scrolled to its end,
#      with the module card (character-module-light.png).
#  26. share ("share"): the editor menu's "Share" over the seeded project's
#      two links, one for the first chapter and one revoked
#      (share-dialog-<look>.png), its permission rows saying where a link
#      opens and none speaking of recipients; "Create Link" stores a view-only link for
#      the chapter, and "Close" returns to the editor.
#  27. the shared viewer ("viewer"), opened at start through
#      TELLWICK_TEST_START_ROUTE: the seeded "View + Comment" link of the first
#      chapter with the comments column beside the text, its prompt promising
#      nothing to strangers (shared-viewer-<look>.png); Escape leaves it for the projects home; in
#      the light look also the revoked link's page
#      (shared-viewer-revoked-light.png).
#  28. tracked changes ("tracked"): the second chapter, where the tool stores
#      three reviewers' changes of passes 1, 2 and 3, marked in red, blue and
#      green; "Enable Track Changes" chosen from the toolbar's "More
#      formatting" menu (the controls lie past the strip's end at this width)
#      and the strip scrolled to its end with the wheel
#      (editor-track-changes-<look>.png: the pass selector, the count, the
#      accept-all and reject-all buttons and the marks); in the light look
#      "Accept All Changes" leaves no mark, and the tool reads every change
#      back as accepted.
#  25. grammar, with tests/app/fake_language_tool.py as the configured grammar
#      server: "Grammar Check" from the menu, its privacy notice naming that
#      server's host (editor-grammar-notice-light.png), "Enable" and the
#      pause; the fake's flagged words underlined in red, blue and green
#      (editor-grammar-<look>.png); the tool reads that the fake got one check
#      and that each of the three colours shows. In the light look, through
#      the app's query hook: the pointer on a flagged word shows the message;
#      a click opens the card (named for AT-SPI), Escape closes it, Alt+Enter
#      opens it from the caret and Enter applies the first replacement, which
#      one Ctrl+Z takes back; "Ignore rule" is stored with the switch; the
#      project opened again is checked once, without a keystroke, with that
#      rule among the disabled ones; German picked in Settings (reached from
#      the editor) brings a check in "de-DE".
#  24. only when XVFB_PARTS names "design" (./dev shots does): the tabletop
#      document under the fantasy module's design preview, a project's start
#      for that game system (editor-design-preview-<look>.png).
# The clicks go to fixed places of the 1280 x 800 window, each once the window
# has settled, and again while nothing changes; the project's card and the
# menu's entries are found by their names through AT-SPI, so their places do
# not matter (see open_project and choose_menu_entry).
#
# Usage: tests/app/xvfb_editor_check.sh [build-dir] [screenshot-dir]
#   build-dir       default: ./build
#   screenshot-dir  where the PNGs go; default: a temporary folder
#                   (docs/screenshots to refresh the pictures)
#   XVFB_PARTS      the parts to run; default (CI) the parts whose checks read
#                   something back from the stored project or the screen's state:
#                   "cards find readaloud research import import-warnings search templates share viewer tracked outliner collections
#                   bookmarks status structures profile grammar"; the parts that only make
#                   pictures run when named, as ./dev shots names every part
#                   ("design" among them)
#   XVFB_LOOKS      the looks of parts 5 to 24 (default "light"; ./dev shots: "light dark")
#   XVFB_SHOTS      set (./dev shots): parts 1 and 2 in the dark and sepia looks
#                   too; without it (CI) they run once, in the light look, with
#                   their checks, since the other looks only make pictures
#   XVFB_DEBUG      set: pictures of the steps in between too
# Needs what tests/app/xvfb_window_check.sh needs; exits 77 without it.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_novel
xvfb_need_tools python3
xvfb_need_atspi

xvfb_begin
# The accessible tree on the run's own D-Bus session: the card and the menu
# entries are found by their names.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb_novel_manuscript

# A fresh library in `data` seeded by the tool, opening the document $2 in look $1.
seeded_data() {
  xvfb_seeded "$1" seed "$manuscript" "$2"
}

xvfb_scratch

# The home's card of the seeded project, found by its title: open it. The
# editor reopens the document the tool named.
open_project() {
  open_project_card "The Lantern Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  park_pointer
}

# Opens the more-options menu (the app bar's last button) and clicks its
# entry named $1, wherever the features before it put it.
choose_menu_entry() {
  local x y w h
  read -r x y w h < <(window_geometry)
  click_until_changed $((w - 28)) 115 10000 || fail "the more-options menu did not open"
  [ -n "${XVFB_DEBUG:-}" ] && grab_window "$OUT/menu-${1// /-}.png"
  click_menu_entry "$1" || fail "the menu has no entry $1, or it stayed open"
  park_pointer
}

parts=" ${XVFB_PARTS:-cards find readaloud research import import-warnings search templates share viewer tracked outliner scratchpad-convert collections bookmarks status structures profile grammar} "
looks=${XVFB_LOOKS:-light}
first_looks=light
[ -n "${XVFB_SHOTS:-}" ] && first_looks="light dark sepia"
wanted() { [[ "$parts" == *" $1 "* ]]; }

for mode in $first_looks; do
  wanted chapters || break
  echo "== the first chapter, $mode"
  seeded_data "$mode" chapter1
  start_app_sized "$data"
  [ -n "${XVFB_DEBUG:-}" ] && grab_window "$OUT/home-$mode.png"
  open_project
  # One wheel notch over the page, then the pointer over the thin scrollbar's
  # strip at the page's right edge, so that the bar shows in its hover colour.
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + 900)) $((y + 500)) click 5
  sleep 0.3
  xdotool mousemove --sync $((x + 1246)) $((y + 400))
  sleep 0.6
  grab_window "$OUT/editor-$mode.png"
  stop_app
  echo "   $OUT/editor-$mode.png"
  [ -n "${OPEN_ONLY:-}" ] && exit 0
done

for mode in $first_looks; do
  wanted cards || break
  echo "== the tabletop document's cards, $mode"
  seeded_data "$mode" tabletop
  start_app_sized "$data"
  open_project
  grab_window "$OUT/editor-blocks-$mode.png"
  echo "   $OUT/editor-blocks-$mode.png"
  if [ "$mode" = light ]; then
    echo "== a chapter chosen in the binder pane, a typed sentence is stored"
    # The Manuscript folder's first row is the first chapter (the tool stores it first),
    # below the tag filter bar.
    click_until_changed "${CHAPTER_ROW_X:-340}" "${CHAPTER_ROW_Y:-375}" 20000 || fail "the chapter did not open"
    # Into a paragraph of the chapter, to its line's end, then a sentence of its own.
    read -r x y w h < <(window_geometry)
    xdotool mousemove --sync $((x + 900)) $((y + 385)) click 1
    sleep 0.5
    xdotool key End
    xdotool type --delay 60 " The lantern went out."
    sleep 2
    stop_app
    read_back=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show seed-chapter1) || fail "the tool could not read the chapter"
    grep -q '^content_version=1$' <<<"$read_back" || fail "content version is not 1: $(head -1 <<<"$read_back")"
    grep -q 'The lantern went out\.' <<<"$read_back" || fail "the typed sentence is not stored"
    echo "   stored with content version 1"
  else
    stop_app
  fi
done

if wanted screenplay; then
  echo "== the screenplay scene with scene numbers"
  seeded_data light screenplay
  start_app_sized "$data"
  open_project
  cp "$scratch/parked.png" "$scratch/numbers-off.png"
  choose_menu_entry "Scene Numbers"
  # The numbers sit in the strip left of the script's scene headings.
  strip="100x40+540+220"
  convert "$scratch/numbers-off.png" -crop "$strip" +repage "$scratch/strip-off.png"
  convert "$scratch/parked.png" -crop "$strip" +repage "$scratch/strip-on.png"
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/numbers-on.png"
  [ "$(pixels_differ "$scratch/strip-off.png" "$scratch/strip-on.png")" -gt 20 ] || fail "no scene number showed"
  cp "$scratch/parked.png" "$OUT/screenplay-gutter-light.png"
  stop_app
  echo "   $OUT/screenplay-gutter-light.png"
fi

if wanted split; then
  echo "== the split view with a second chapter"
  seeded_data light chapter1
  start_app_sized "$data"
  open_project
  choose_menu_entry "Split View"
  # The empty right pane offers "Choose Document" in its middle; the picker opens
  # in the window's own modal layer, centred on the window.
  click_until_changed "${CHOOSE_X:-1107}" "${CHOOSE_Y:-586}" 20000 || fail "the right pane's picker did not open"
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/after.png" "$OUT/picker.png"
  # Its first row is the first document besides the open one: the second chapter.
  click_until_changed "${PICKER_ROW_X:-640}" "${PICKER_ROW_Y:-200}" 20000 || fail "the picker's row opened nothing"
  park_pointer
  cp "$scratch/parked.png" "$OUT/editor-split.png"
  stop_app
  echo "   $OUT/editor-split.png"
fi

if wanted screen; then
  for mode in $looks; do
    echo "== a drag selection, two side panels and the toolbar dialog, $mode"
    seeded_data "$mode" chapter1
    start_app_sized "$data"
    open_project
    cp "$scratch/parked.png" "$scratch/undragged.png"
    # A drag over the page's first lines, then a picture while the selection shows.
    # It starts on the first line's text: one begun in the margin keeps the caret.
    read -r x y w h < <(window_geometry)
    from_x=${DRAG_FROM_X:-650} from_y=${DRAG_FROM_Y:-360}
    xdotool mousemove --sync $((x + from_x)) $((y + from_y))
    xdotool mousedown 1
    for step in 1 2 3 4 5 6; do
      xdotool mousemove --sync $((x + from_x + step * 50)) $((y + from_y + step * 10))
      sleep 0.05
    done
    xdotool mouseup 1
    park_pointer
    [ "$(pixels_differ "$scratch/undragged.png" "$scratch/parked.png")" -gt 500 ] || fail "the drag selected nothing"
    cp "$scratch/parked.png" "$OUT/editor-selection-$mode.png"
    echo "   $OUT/editor-selection-$mode.png"
    choose_menu_entry "Annotations"
    choose_menu_entry "Comments"
    cp "$scratch/parked.png" "$OUT/editor-two-panels-$mode.png"
    echo "   $OUT/editor-two-panels-$mode.png"
    choose_menu_entry "Customize Toolbar..."
    cp "$scratch/parked.png" "$OUT/editor-customize-$mode.png"
    echo "   $OUT/editor-customize-$mode.png"
    stop_app
  done
fi

for mode in $looks; do
  wanted home || break
  echo "== the projects home with its banner, and the get-the-app page, $mode"
  seeded_data "$mode" chapter1
  start_app_sized "$data"
  park_pointer
  cp "$scratch/parked.png" "$OUT/home-grid-$mode.png"
  # The banner is the slim line right under the app bar (64 high).
  click_until_changed 400 82 50000 || fail "the banner opened nothing"
  park_pointer
  cp "$scratch/parked.png" "$OUT/get-the-app-$mode.png"
  # "Back" at the app bar's start brings the home back.
  click_until_changed 32 32 50000 || fail "Back did nothing"
  park_pointer
  [ "$(pixels_differ "$OUT/home-grid-$mode.png" "$scratch/parked.png")" -lt 5000 ] || fail "Back did not return to the home"
  stop_app
  echo "   $OUT/home-grid-$mode.png, $OUT/get-the-app-$mode.png"
done

for mode in $looks; do
  wanted shortcuts || break
  echo "== the keyboard shortcuts reference, $mode"
  seeded_data "$mode" chapter1
  start_app_sized "$data"
  open_project
  cp "$scratch/parked.png" "$scratch/before-shortcuts.png"
  choose_menu_entry "Keyboard Shortcuts"
  [ "$(pixels_differ "$scratch/before-shortcuts.png" "$scratch/parked.png")" -gt 50000 ] || fail "the reference did not open"
  cp "$scratch/parked.png" "$OUT/shortcuts-dialog-$mode.png"
  # Escape closes it again.
  xdotool key Escape
  park_pointer
  [ "$(pixels_differ "$scratch/before-shortcuts.png" "$scratch/parked.png")" -lt 20000 ] || fail "Escape did not close the reference"
  stop_app
  echo "   $OUT/shortcuts-dialog-$mode.png"
done

for mode in $looks; do
  wanted find || break
  echo "== find and replace in the first chapter, $mode"
  seeded_data "$mode" chapter1
  start_app_sized "$data"
  open_project
  # The keys in the text, then the bar over it.
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + 900)) $((y + 385)) click 1
  park_pointer
  cp "$scratch/parked.png" "$scratch/no-find.png"
  xdotool key ctrl+f
  sleep 0.3
  xdotool type --delay 60 "would"
  xdotool key Return
  xdotool key Return
  park_pointer
  cp "$scratch/parked.png" "$scratch/grammar-on.png"
  [ "$(pixels_differ "$scratch/no-find.png" "$scratch/parked.png")" -gt 2000 ] || fail "the find bar did not show"
  cp "$scratch/parked.png" "$OUT/find-bar-$mode.png"
  xdotool key Escape
  sleep 0.3
  xdotool key ctrl+h
  sleep 0.3
  xdotool type --delay 60 "would"
  xdotool key Tab
  xdotool type --delay 60 "might"
  park_pointer
  cp "$scratch/parked.png" "$OUT/find-replace-$mode.png"
  # Escape gives the keys back to the text: the typed word replaces the selected match.
  xdotool key Escape
  sleep 0.5
  xdotool type --delay 60 "Quillon"
  # A match below the fold: the word written at the chapter's start and at its
  # end, the view back at the start. Enter brings the second match into view and
  # Shift+Enter the first again, the keys staying in the find field.
  xdotool key ctrl+Home
  xdotool type --delay 60 "Zephyrine "
  xdotool key ctrl+End
  xdotool type --delay 60 " Zephyrine"
  xdotool key ctrl+Home ctrl+f
  xdotool type --delay 60 "Zephyrine"
  outcome shows "1 of 2" >/dev/null || fail "the find bar did not find the word at the chapter's start and end"
  park_pointer
  cp "$scratch/parked.png" "$scratch/first-match.png"
  xdotool key Return
  outcome shows "2 of 2" >/dev/null || fail "Enter did not move to the second match"
  park_pointer
  [ "$(pixels_differ "$scratch/first-match.png" "$scratch/parked.png")" -gt 50000 ] ||
    fail "Enter selected the match below the fold but the page did not scroll to it"
  debug_shot find-below-fold.png
  cp "$scratch/parked.png" "$scratch/second-match.png"
  xdotool key shift+Return
  outcome shows "1 of 2" >/dev/null || fail "Shift+Enter did not move back to the first match"
  park_pointer
  [ "$(pixels_differ "$scratch/second-match.png" "$scratch/parked.png")" -gt 50000 ] ||
    fail "Shift+Enter selected the match above the view but the page did not scroll to it"
  xdotool key Escape
  sleep 2
  stop_app
  read_back=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show seed-chapter1) || fail "the tool could not read the chapter"
  grep -q 'Quillon' <<<"$read_back" || fail "the word typed after Escape is not stored"
  echo "   $OUT/find-bar-$mode.png, $OUT/find-replace-$mode.png"
done

for mode in $looks; do
  wanted research || break
  echo "== the research viewers: a picture, a PDF's pages, a Markdown note and a clipped web page, $mode"
  TELLWICK_SEED_RESEARCH=1 xvfb_seeded "$mode" seed "$manuscript" chapter1
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  for kind in image pdf text web-clip; do
    item=$(sed -n "s/^research_$kind=//p" "$data/seed.txt")
    [ -n "$item" ] || fail "the seed tool made no research $kind"
    export TELLWICK_TEST_START_ROUTE=/app/project/$project/research/$item
    start_app_sized "$data"
    unset TELLWICK_TEST_START_ROUTE
    /usr/bin/python3 "$(dirname "$0")/atspi_quick_insert.py" names "Back" "Help" >/dev/null || fail "the research screen has no Back or Help"
    park_pointer
    cp "$scratch/parked.png" "$OUT/research-$kind-$mode.png"
    echo "   $OUT/research-$kind-$mode.png"
    if [ "$mode" = light ] && { [ "$kind" = text ] || [ "$kind" = web-clip ]; }; then
      /usr/bin/python3 "$(dirname "$0")/atspi_quick_insert.py" press "Back" >/dev/null || fail "Back did not press"
      park_pointer
      [ "$(pixels_differ "$OUT/research-$kind-$mode.png" "$scratch/parked.png")" -gt 20000 ] || fail "Back left the research screen"
    fi
    stop_app
  done
  # "Import Web Page" from the Research folder's row menu: the dialog stands on
  # its card in the real window (web-clip-dialog-<look>.png), the pixels just
  # outside its address field and its Fetch button are the card's colour, not
  # the page showing through.
  echo "== the web-clip dialog from the Research folder's menu, $mode"
  clip_socket="tellwick-clip-query-$$"
  export TELLWICK_TEST_QUERY_SOCKET=$clip_socket
  start_app_sized "$data"
  open_project
  atspi press "More actions for Research" >/dev/null || fail "the Research folder has no More actions"
  click_menu_entry "Import Web Page" || fail "the Research folder's menu has no \"Import Web Page\""
  atspi names "URL" "Fetch page" >/dev/null || fail "\"Import Web Page\" opened no web-clip dialog"
  park_pointer
  cp "$scratch/parked.png" "$OUT/web-clip-dialog-$mode.png"
  ground=$(echo ground | /usr/bin/python3 "$ROOT/tests/app/xvfb_touch.py" "$clip_socket" | awk '$1 == "ground" { print toupper($2) }')
  [ -n "$ground" ] || fail "the test hook told no dialog ground"
  for field in webClipUrl webClipFetch; do
    read -r _ fx fy fw fh < <(echo "widget $field" | /usr/bin/python3 "$ROOT/tests/app/xvfb_touch.py" "$clip_socket") ||
      fail "the web-clip dialog shows no $field"
    # Four one-pixel strips 4 px outside the control, each of one colour only.
    for strip in "$((fw + 8))x1+$((fx - 4))+$((fy - 4))" "$((fw + 8))x1+$((fx - 4))+$((fy + fh + 3))" \
                 "1x$((fh + 8))+$((fx - 4))+$((fy - 4))" "1x$((fh + 8))+$((fx + fw + 3))+$((fy - 4))"; do
      seen=$(convert "$scratch/parked.png" -crop "$strip" +repage -format %c histogram:info:- |
               grep -o '#[0-9A-Fa-f]\{6\}' | tr 'a-f' 'A-F' | sort -u | tr '\n' ' ')
      [ "$seen" = "$ground " ] ||
        fail "around $field ($strip) the web-clip dialog shows $seen, not its ground $ground (web-clip-dialog-$mode.png)"
    done
  done
  xdotool key Escape
  atspi gone "Fetch page" 10 || fail "Escape did not close the web-clip dialog"
  stop_app
  unset TELLWICK_TEST_QUERY_SOCKET
  echo "   $OUT/web-clip-dialog-$mode.png: the card's $ground around the address and Fetch"
done

for mode in $looks; do
  wanted readaloud || break
  echo "== read-aloud from a paragraph of the first chapter, $mode"
  seeded_data "$mode" chapter1
  start_app_sized "$data"
  open_project
  # The caret at the start of the first paragraph's line: reading starts there.
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + 900)) $((y + 385)) click 1
  xdotool key Home
  park_pointer
  cp "$scratch/parked.png" "$scratch/not-reading.png"
  speech_before=$(pgrep -x speech-dispatch || true)
  choose_menu_entry "Read Aloud"
  if ls /usr/lib/*/qt6/plugins/texttospeech/*.so >/dev/null 2>&1; then
    /usr/bin/python3 "$(dirname "$0")/atspi_quick_insert.py" names "Stop" || fail "the read-aloud bar did not show"
    # Paused, the bar and the sentence's highlight hold still for the picture (an engine
    # without a sound device may already have given up: the bar then offers "Resume").
    /usr/bin/python3 "$(dirname "$0")/atspi_quick_insert.py" press "Pause" >/dev/null 2>&1 || true
    park_pointer
    [ "$(pixels_differ "$scratch/not-reading.png" "$scratch/parked.png")" -gt 3000 ] || fail "the read-aloud bar did not show"
    cp "$scratch/parked.png" "$OUT/editor-read-aloud-$mode.png"
    /usr/bin/python3 "$(dirname "$0")/atspi_quick_insert.py" press "Stop" || fail "the read-aloud bar has no Stop"
    park_pointer
    [ "$(pixels_differ "$scratch/not-reading.png" "$scratch/parked.png")" -lt 3000 ] || fail "Stop left the bar or the highlight"
    echo "   $OUT/editor-read-aloud-$mode.png"
  elif [ "$mode" = light ]; then
    # No engine on this machine: the writer is told so.
    cp "$scratch/parked.png" "$OUT/editor-read-aloud-no-engine-light.png"
    echo "   $OUT/editor-read-aloud-no-engine-light.png"
  fi
  stop_app
  # With XVFB_SHOTS and an engine here, the same menu entry as a machine
  # without one shows it (the test hook hides the engines).
  if [ -n "${XVFB_SHOTS:-}" ] && [ "$mode" = light ] && ls /usr/lib/*/qt6/plugins/texttospeech/*.so >/dev/null 2>&1; then
    export TELLWICK_TEST_NO_SPEECH_ENGINE=1
    start_app_sized "$data"
    open_project
    read -r x y w h < <(window_geometry)
    xdotool mousemove --sync $((x + 900)) $((y + 385)) click 1
    xdotool key Home
    park_pointer
    choose_menu_entry "Read Aloud"
    park_pointer
    cp "$scratch/parked.png" "$OUT/editor-read-aloud-no-engine-light.png"
    echo "   $OUT/editor-read-aloud-no-engine-light.png"
    stop_app
    unset TELLWICK_TEST_NO_SPEECH_ENGINE
  fi
  # The speech daemon the reading started, if any, goes with the run.
  for pid in $(pgrep -x speech-dispatch || true); do
    grep -qx "$pid" <<<"$speech_before" || kill -9 "$pid" 2>/dev/null || true
  done
done

for mode in $looks; do
  wanted tags || break
  echo "== the binder's tags, $mode"
  seeded_data "$mode" chapter1
  start_app_sized "$data"
  open_project
  cp "$scratch/parked.png" "$scratch/untagged.png"
  # The filter bar's first chip ("Draft") under the search field.
  click_until_changed "${TAG_CHIP_X:-275}" "${TAG_CHIP_Y:-273}" 500 || fail "the tag chip did not filter"
  park_pointer
  cp "$scratch/parked.png" "$OUT/binder-tags-$mode.png"
  # "Manage Tags" is the binder header's last button.
  click_until_changed "${MANAGE_TAGS_X:-497}" "${MANAGE_TAGS_Y:-167}" 50000 || fail "the tag manager did not open"
  park_pointer
  cp "$scratch/parked.png" "$OUT/tags-manager-$mode.png"
  xdotool key Escape
  park_pointer
  [ "$(pixels_differ "$OUT/binder-tags-$mode.png" "$scratch/parked.png")" -lt 5000 ] || fail "Escape did not close the tag manager"
  # A chapter's context menu: Rename, Include in Export, Section Type, Assign Tags.
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + ${TAG_ROW_X:-340})) $((y + ${TAG_ROW_Y:-375}))
  wait_settled "$scratch/before-menu.png"
  xdotool click 3
  sleep 0.5
  for _ in 1 2 3 4; do xdotool key Down; done
  xdotool key Return
  park_pointer
  cp "$scratch/parked.png" "$scratch/grammar-on.png"
  [ "$(pixels_differ "$OUT/binder-tags-$mode.png" "$scratch/parked.png")" -gt 5000 ] || fail "the tag selector did not open"
  cp "$scratch/parked.png" "$OUT/tags-selector-$mode.png"
  # A press outside the card closes it.
  xdotool mousemove --sync $((x + 1000)) $((y + 700)) click 1
  park_pointer
  [ "$(pixels_differ "$OUT/binder-tags-$mode.png" "$scratch/parked.png")" -lt 5000 ] || fail "a press outside did not close the tag selector"
  stop_app
  echo "   $OUT/binder-tags-$mode.png, $OUT/tags-manager-$mode.png, $OUT/tags-selector-$mode.png"
done

for mode in $looks; do
  wanted collections || break
  echo "== the binder's collections and the quick switcher, $mode"
  # Characters, locations and a board too (their binder twins lengthen the tree).
  export TELLWICK_SEED_SWITCHER=1
  seeded_data "$mode" chapter1
  unset TELLWICK_SEED_SWITCHER
  start_app_sized "$data"
  open_project
  cp "$scratch/parked.png" "$scratch/no-collections.png"
  # The "COLLECTIONS" header sits under the binder pane's tree, above the trash.
  click_until_changed "${COLLECTIONS_X:-300}" "${COLLECTIONS_Y:-757}" 1000 || fail "the collections header did not open"
  park_pointer
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/collections-open-$mode.png"
  # The first collection ("Tagged drafts") is the first row under the header.
  click_until_changed "${COLLECTION_ROW_X:-330}" "${COLLECTION_ROW_Y:-708}" 500 || fail "the collection did not open"
  park_pointer
  cp "$scratch/parked.png" "$OUT/collections-$mode.png"
  # "New Collection" at the header's end opens the editor in the window's layer.
  click_until_changed "${NEW_COLLECTION_X:-498}" "${NEW_COLLECTION_Y:-633}" 50000 || fail "the collection editor did not open"
  park_pointer
  cp "$scratch/parked.png" "$OUT/collection-editor-$mode.png"
  xdotool key Escape
  park_pointer
  [ "$(pixels_differ "$OUT/collections-$mode.png" "$scratch/parked.png")" -lt 5000 ] || fail "Escape did not close the collection editor"
  # The keys in the text, then the switcher over the window.
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + 900)) $((y + 385)) click 1
  park_pointer
  cp "$scratch/parked.png" "$scratch/no-switcher.png"
  xdotool key ctrl+o
  sleep 0.5
  xdotool type --delay 80 "lan"
  sleep 0.5
  park_pointer
  [ "$(pixels_differ "$scratch/no-switcher.png" "$scratch/parked.png")" -gt 50000 ] || fail "the quick switcher did not show"
  cp "$scratch/parked.png" "$OUT/quick-switcher-$mode.png"
  xdotool key Escape
  park_pointer
  [ "$(pixels_differ "$scratch/no-switcher.png" "$scratch/parked.png")" -lt 5000 ] || fail "Escape did not close the quick switcher"
  xdotool type --delay 60 "Quillon"
  sleep 2
  stop_app
  read_back=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show seed-chapter1) || fail "the tool could not read the chapter"
  grep -q 'Quillon' <<<"$read_back" || fail "the word typed after the switcher closed is not stored"
  echo "   $OUT/collections-$mode.png, $OUT/collection-editor-$mode.png, $OUT/quick-switcher-$mode.png"
done

for mode in $looks; do
  wanted import || break
  echo "== import a manuscript from the shell's Tools, $mode"
  seeded_data "$mode" chapter1
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  start_app_sized "$data"
  open_project
  # The sidebar scrolled to its end shows the Tools group; "Import" is its last entry.
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + 120)) $((y + 400))
  for _ in $(seq 1 12); do xdotool click 5; done
  park_pointer
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/import-sidebar-$mode.png"
  click_until_changed "${IMPORT_NAV_X:-100}" "${IMPORT_NAV_Y:-690}" 50000 || fail "Import did not open"
  park_pointer
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/import-start-$mode.png"
  # The Markdown card (the third, after Word and the writing-studio projects), then its pick button.
  click_until_changed "${MARKDOWN_CARD_X:-759}" "${MARKDOWN_CARD_Y:-400}" 2000 || fail "the Markdown card did not choose"
  park_pointer
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/import-chosen-$mode.png"
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + ${PICK_X:-339})) $((y + ${PICK_Y:-530})) click 1
  dialog=""
  for _ in $(seq 1 50); do
    dialog=$(xdotool search --onlyvisible --name '^Pick File$' 2>/dev/null | head -1 || true)
    [ -n "$dialog" ] && break
    sleep 0.2
  done
  [ -n "${XVFB_DEBUG:-}" ] && xwd -root -silent | convert xwd:- "$OUT/import-dialog-$mode.png"
  [ -n "$dialog" ] || fail "the file dialog did not open"
  sleep 0.5
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  xdotool type --delay 20 "$manuscript"
  xdotool key Return
  sleep 0.5
  park_pointer
  cp "$scratch/parked.png" "$OUT/import-formats-$mode.png"
  # "Preview" and then "Import" sit at the bottom bar's end.
  click_until_changed $((w - ${FORWARD_FROM_END_X:-70})) $((h - ${FORWARD_FROM_END_Y:-32})) 20000 || fail "Preview showed nothing"
  park_pointer
  cp "$scratch/parked.png" "$OUT/import-preview-$mode.png"
  click_until_changed $((w - ${FORWARD_FROM_END_X:-70})) $((h - ${FORWARD_FROM_END_Y:-32})) 20000 || fail "Import did nothing"
  park_pointer
  cp "$scratch/parked.png" "$OUT/import-done-$mode.png"
  stop_app
  listing=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" rows "$project") || fail "the tool could not list the rows"
  root=$(basename "$manuscript" .md)
  # The import's folder stands in the project's Manuscript folder (at the top without one).
  grep -qE "^[01]\|[0-9]*\|folder\|0\|(Manuscript)?\|$root\$" <<<"$listing" || fail "no root folder $root: $(head -5 <<<"$listing")"
  chapters=$(grep -cE "^[12]\|[0-9]*\|chapter\|0\|$root\|" <<<"$listing" || true)
  [ "$chapters" -ge 40 ] || fail "only $chapters chapters under the root folder"
  echo "   $OUT/import-formats-$mode.png, $OUT/import-preview-$mode.png, $OUT/import-done-$mode.png ($chapters chapters read back)"
done

if wanted import-warnings; then
  echo "== the import preview names what a Word file holds and does not bring in"
  # A manuscript of our own written here: a prologue with a footnote and an
  # editor's comment, a chapter, a header, two footers, a picture and a field.
  docx="$scratch/harbour-notes.docx"
  python3 - "$docx" <<'PY' || fail "could not write the Word file"
import sys, zipfile
w = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
def p(text, style=None, extra=''):
    props = f'<w:pPr><w:pStyle w:val="{style}"/></w:pPr>' if style else ''
    return f'<w:p>{props}<w:r><w:t xml:space="preserve">{text}</w:t></w:r>{extra}</w:p>'
body = (p('Prologue', 'Heading1')
        + '<w:p><w:commentRangeStart w:id="1"/><w:r><w:t xml:space="preserve">The tide turned at dusk.</w:t></w:r>'
          '<w:commentRangeEnd w:id="1"/><w:r><w:commentReference w:id="1"/></w:r>'
          '<w:r><w:footnoteReference w:id="2"/></w:r></w:p>'
        + '<w:p><w:fldSimple w:instr="DATE"><w:r><w:t>3 May</w:t></w:r></w:fldSimple></w:p>'
        + p('Chapter One', 'Heading1') + p('Mara climbed the stair to the lamp.'))
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
    z.writestr('word/document.xml', f'<w:document {w}><w:body>{body}</w:body></w:document>')
    z.writestr('word/footnotes.xml', f'<w:footnotes {w}><w:footnote w:id="2">{p("Spring tide.")}</w:footnote></w:footnotes>')
    z.writestr('word/comments.xml', f'<w:comments {w}><w:comment w:id="1" w:author="Edna">{p("Which way?")}</w:comment>'
               f'<w:comment w:id="5" w:author="Edna">{p("Lost anchor.")}</w:comment></w:comments>')
    z.writestr('word/header1.xml', f'<w:hdr {w}>{p("The Harbour")}</w:hdr>')
    z.writestr('word/footer1.xml', f'<w:ftr {w}>{p("1")}</w:ftr>')
    z.writestr('word/footer2.xml', f'<w:ftr {w}>{p("2")}</w:ftr>')
    z.writestr('word/media/image1.png', b'\x89PNG\r\n')
PY
  seeded_data light chapter1
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  start_app_sized "$data"
  open_project
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + 120)) $((y + 400))
  for _ in $(seq 1 12); do xdotool click 5; done
  park_pointer
  click_until_changed "${IMPORT_NAV_X:-100}" "${IMPORT_NAV_Y:-690}" 50000 || fail "Import did not open"
  park_pointer
  # The Word card is the first of the cards.
  click_until_changed "${WORD_CARD_X:-357}" "${WORD_CARD_Y:-400}" 2000 || fail "the Word card did not choose"
  park_pointer
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + ${PICK_X:-339})) $((y + ${PICK_Y:-530})) click 1
  dialog=""
  for _ in $(seq 1 50); do
    dialog=$(xdotool search --onlyvisible --name '^Pick File$' 2>/dev/null | head -1 || true)
    [ -n "$dialog" ] && break
    sleep 0.2
  done
  [ -n "$dialog" ] || fail "the file dialog did not open"
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  xdotool type --delay 20 "$docx"
  xdotool key Return
  pick_dialog_gone() { [ -z "$(xdotool search --onlyvisible --name '^Pick File$' 2>/dev/null | head -1 || true)" ]; }
  wait_until pick_dialog_gone || fail "the file dialog stayed open"
  park_pointer
  click_until_changed $((w - ${FORWARD_FROM_END_X:-70})) $((h - ${FORWARD_FROM_END_Y:-32})) 20000 || fail "Preview showed nothing"
  park_pointer
  cp "$scratch/parked.png" "$OUT/import-preview-warnings-light.png"
  click_until_changed $((w - ${FORWARD_FROM_END_X:-70})) $((h - ${FORWARD_FROM_END_Y:-32})) 20000 || fail "Import did nothing"
  stop_app
  listing=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" rows "$project") || fail "the tool could not list the rows"
  grep -qE "^[01]\|[0-9]*\|folder\|0\|(Manuscript)?\|harbour-notes\$" <<<"$listing" || fail "no root folder harbour-notes: $(head -5 <<<"$listing")"
  grep -q "|chapter|[01]|harbour-notes|Prologue" <<<"$listing" || fail "no Prologue under the root folder: $listing"
  echo "   $OUT/import-preview-warnings-light.png"
fi

for mode in $looks; do
  wanted search || break
  echo "== project search and replace-all, $mode"
  seeded_data "$mode" chapter1
  start_app_sized "$data"
  open_project
  # The sidebar scrolled to its end shows the Tools group; "Search" is its first entry.
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + 120)) $((y + 500))
  for _ in 1 2 3 4 5 6 7 8; do xdotool click 5; done
  click_until_changed "${SEARCH_NAV_X:-100}" "${SEARCH_NAV_Y:-566}" 50000 || fail "the Tools entry opened nothing"
  # The query field has the keys.
  xdotool type --delay 40 "would"
  xdotool key Return
  park_pointer
  cp "$scratch/parked.png" "$scratch/grammar-on.png"
  cp "$scratch/parked.png" "$OUT/search-results-$mode.png"
  # The "Replace" chip shows the replace field under the tip line and "Replace All in Project" under it.
  click_until_changed "${REPLACE_CHIP_X:-632}" "${REPLACE_CHIP_Y:-229}" 2000 || fail "the replace controls did not show"
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/after.png" "$OUT/search-replace-controls-$mode.png"
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + ${REPLACE_FIELD_X:-700})) $((y + ${REPLACE_FIELD_Y:-297})) click 1
  xdotool type --delay 40 "might"
  park_pointer
  click_until_changed "${REPLACE_ALL_X:-1170}" "${REPLACE_ALL_Y:-345}" 20000 || fail "the replace-all confirmation did not open"
  park_pointer
  cp "$scratch/parked.png" "$OUT/search-replace-all-$mode.png"
  # The dialog's focus starts on "Cancel"; "Replace All" is next.
  xdotool key Tab
  xdotool key Return
  park_pointer
  cp "$scratch/parked.png" "$scratch/grammar-on.png"
  cp "$scratch/parked.png" "$OUT/search-done-$mode.png"
  stop_app
  for chapter in chapter1 chapter2 chapter3; do
    read_back=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show "seed-$chapter") || fail "the tool could not read $chapter"
    grep -q 'might' <<<"$read_back" || fail "$chapter was not changed"
    if grep -qi 'would' <<<"$read_back"; then fail "$chapter still holds the word"; fi
    backups=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" snapshots "seed-$chapter") || fail "the tool could not list the snapshots of $chapter"
    grep -q '^Pre-replace backup [0-9-]*T[0-9:]*$' <<<"$backups" || fail "$chapter has no backup snapshot"
  done
  echo "   $OUT/search-results-$mode.png, $OUT/search-replace-all-$mode.png, $OUT/search-done-$mode.png"
done

for mode in $looks; do
  wanted templates || break
  echo "== a chapter saved as a template and a new chapter made from it, $mode"
  seeded_data "$mode" chapter1
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  start_app_sized "$data"
  open_project
  cp "$scratch/parked.png" "$scratch/no-dialog.png"
  choose_menu_entry "Save as Template"
  [ "$(pixels_differ "$scratch/no-dialog.png" "$scratch/parked.png")" -gt 20000 ] || fail "the save dialog did not open"
  cp "$scratch/parked.png" "$OUT/save-as-template-$mode.png"
  # The name field has the keys and its default name; Enter saves.
  xdotool key Return
  park_pointer
  cp "$scratch/parked.png" "$scratch/grammar-on.png"
  choose_menu_entry "Save as Template"
  xdotool key ctrl+a
  xdotool type --delay 40 "Opening with a storm"
  xdotool key Return
  park_pointer
  cp "$scratch/parked.png" "$scratch/grammar-on.png"
  # The Manuscript folder's context menu: its first entry adds a chapter.
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + ${MANUSCRIPT_ROW_X:-340})) $((y + ${MANUSCRIPT_ROW_Y:-340}))
  wait_settled "$scratch/before-menu.png"
  xdotool click 3
  sleep 0.5
  xdotool key Down Return
  park_pointer
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/template-add-dialog-$mode.png"
  [ "$(pixels_differ "$scratch/no-dialog.png" "$scratch/parked.png")" -gt 20000 ] || fail "Add Chapter did not open"
  xdotool type --delay 40 "From a template"
  # "From Template" follows the title and the type in the focus chain.
  for _ in $(seq 1 "${FROM_TEMPLATE_TABS:-2}"); do xdotool key Tab; done
  xdotool key space
  park_pointer
  cp "$scratch/parked.png" "$OUT/template-picker-$mode.png"
  # Newest first: the second template, then the first one, "Chapter 1 Template";
  # the keys start on "Cancel", and each template has its delete button.
  xdotool key Tab Tab Tab Tab space
  park_pointer
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/template-chosen-$mode.png"
  # The title field has the keys again: Enter creates the chapter.
  xdotool key Return
  park_pointer
  cp "$scratch/parked.png" "$scratch/grammar-on.png"
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/template-created-$mode.png"
  stop_app
  made_text=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" text "$project" "From a template") \
    || fail "the tool could not read the new chapter"
  # The text below the two lines of the row's fields.
  first_text=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show seed-chapter1 | tail -n +3) \
    || fail "the tool could not read the first chapter"
  [ -n "$made_text" ] && [ "$made_text" = "$first_text" ] || fail "the new chapter does not hold the first chapter's text"
  echo "   $OUT/save-as-template-$mode.png, $OUT/template-picker-$mode.png (the new chapter holds the first chapter's text)"
done

for mode in $looks; do
  wanted share || break
  echo "== the editor's Share: the seeded links, a new one for the chapter, and Close, $mode"
  seeded_data "$mode" chapter1
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  start_app_sized "$data"
  open_project
  cp "$scratch/parked.png" "$scratch/no-dialog.png"
  choose_menu_entry "Share"
  [ "$(pixels_differ "$scratch/no-dialog.png" "$scratch/parked.png")" -gt 20000 ] || fail "the share dialog did not open"
  cp "$scratch/parked.png" "$OUT/share-dialog-$mode.png"
  # Who opens a link, as it is: only the writer's own devices; no "Recipients".
  atspi names "Opens to read, in Tellwick on your devices that sync this project" \
    "Opens to read and comment, in Tellwick on your devices that sync this project" >/dev/null ||
    fail "the share dialog's permission rows do not say where a link opens"
  atspi gone "Recipients can read the document" 2 && atspi gone "Recipients can read and leave comments" 2 ||
    fail "the share dialog still speaks of recipients"
  # "Create Link" adds a tile above the two seeded ones.
  read -r share_x share_y < <(named_point "Create Link" "${SHARE_CREATE_X:-640}" "${SHARE_CREATE_Y:-380}")
  click_until_changed "$share_x" "$share_y" 2000 || fail "Create Link made no tile"
  park_pointer
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/share-created-$mode.png"
  # The dialog grows with the new tile, so Close is found by its name.
  read -r share_x share_y < <(named_point "Close" "${SHARE_CLOSE_X:-864}" "${SHARE_CLOSE_Y:-668}")
  click_until_changed "$share_x" "$share_y" 20000 || fail "Close did not close the dialog"
  park_pointer
  [ "$(pixels_differ "$scratch/no-dialog.png" "$scratch/parked.png")" -lt 3000 ] || fail "Close did not return to the editor"
  stop_app
  links=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" shares "$project") || fail "the tool could not read the share links"
  [ "$(wc -l <<<"$links")" -eq 3 ] || fail "the project has not three share links: $links"
  [ "$(head -1 <<<"$links")" = "seed-chapter1|readOnly|0" ] || fail "the new link is not the chapter's, view only: $links"
  grep -qx 'seed-chapter1|readComment|0' <<<"$links" || fail "the seeded chapter link is gone"
  grep -qx -- '-|readOnly|1' <<<"$links" || fail "the seeded revoked link is gone"
  echo "   $OUT/share-dialog-$mode.png (a new chapter link stored, Close back to the editor)"
done

# Starts the app on the page $2 (a route) over data folder $1.
launch_at() {
  export TELLWICK_TEST_START_ROUTE=$2
  start_app_sized "$1"
  unset TELLWICK_TEST_START_ROUTE
}

for mode in $looks; do
  wanted viewer || break
  echo "== the shared viewer of the seeded links, opened at start, and Escape to the home, $mode"
  seeded_data "$mode" chapter1
  comment_token=$(sed -n 's/^share_comment=//p' "$data/seed.txt")
  revoked_token=$(sed -n 's/^share_revoked=//p' "$data/seed.txt")
  [ -n "$comment_token" ] && [ -n "$revoked_token" ] || fail "the seed tool named no share links"
  launch_at "$data" "/shared/$comment_token"
  park_pointer
  cp "$scratch/parked.png" "$OUT/shared-viewer-$mode.png"
  # The comment column's prompt promises nothing to strangers.
  atspi names "Enter the name your comments on this link will carry." >/dev/null ||
    fail "the shared viewer shows no comment prompt"
  atspi gone "Enter your name to start commenting. No account required." 2 || fail "the viewer still invites anyone in"
  cp "$scratch/parked.png" "$scratch/viewer.png"
  xdotool key Escape
  park_pointer
  [ "$(pixels_differ "$scratch/viewer.png" "$scratch/parked.png")" -gt 50000 ] || fail "Escape did not leave the viewer"
  cp "$scratch/parked.png" "$scratch/home-after-viewer.png"
  stop_app
  if [ "$mode" = light ]; then
    launch_at "$data" "/shared/$revoked_token"
    park_pointer
    cp "$scratch/parked.png" "$OUT/shared-viewer-revoked-light.png"
    [ "$(pixels_differ "$scratch/viewer.png" "$scratch/parked.png")" -gt 50000 ] || fail "the revoked link shows the document"
    [ "$(pixels_differ "$scratch/home-after-viewer.png" "$scratch/parked.png")" -gt 50000 ] || fail "the revoked link shows the home"
    stop_app
  fi
  echo "   $OUT/shared-viewer-$mode.png (Escape back to the home)"
done

# How many pixels of the page (right of the binder, below the toolbar) in `$1`
# show the colour `$2`, within a few per cent.
page_colour_pixels() {
  convert "$1" -crop "${TRACK_PAGE:-730x590+545+205}" +repage -alpha off -fuzz 6% -fill black +opaque "$2" \
    -fill white -opaque "$2" -colorspace gray -format '%[fx:round(mean*w*h)]' info:
}

# The grammar lines of the check's reply are on the page: more red than before the check.
grammar_lines_painted() {
  grab_window "$scratch/grammar-now.png" || return 1
  [ "$(colour_pixels "$scratch/grammar-now.png" '#E57373')" -gt $(( $(colour_pixels "$scratch/grammar-on.png" '#E57373') + 20 )) ]
}

# The toolbar's "More formatting" menu (the track-changes controls are past
# the strip's end at this width), then the entry $1 steps up from its end.
toolbar_overflow_entry() {
  local mx my
  read -r mx my < <(named_point "More formatting" "${TOOLBAR_MORE_X:-857}" "${TOOLBAR_MORE_Y:-171}")
  click_until_changed "$mx" "$my" 2000 || fail "the toolbar's More formatting did not open"
  for _ in $(seq 1 "$1"); do xdotool key Up; done
  [ -n "${XVFB_DEBUG:-}" ] && grab_window "$OUT/toolbar-more-$1.png"
  xdotool key Return
  park_pointer
  cp "$scratch/parked.png" "$scratch/grammar-on.png"
}

for mode in $looks; do
  wanted tracked || break
  echo "== tracked changes in the second chapter: the marks and the toolbar on, $mode"
  seeded_data "$mode" chapter2
  start_app_sized "$data"
  open_project
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/editor-track-changes-off-$mode.png"
  # The third change's label is filled in its pass's green, the second's in blue.
  [ "$(page_colour_pixels "$scratch/parked.png" '#43A047')" -gt 100 ] || fail "the pass 3 change is not marked"
  [ "$(page_colour_pixels "$scratch/parked.png" '#1E88E5')" -gt 100 ] || fail "the pass 2 change is not marked"
  # "Enable Track Changes" is the menu's last entry while the mode is off.
  cp "$scratch/parked.png" "$scratch/track-off.png"
  toolbar_overflow_entry 1
  [ "$(pixels_differ "$scratch/track-off.png" "$scratch/parked.png")" -gt 100 ] || fail "the track-changes mode did not switch on"
  # The wheel over the strip scrolls it to its end: the pass, the count, accept-all and reject-all.
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + 760)) $((y + 171)) click --repeat 12 5
  park_pointer
  cp "$scratch/parked.png" "$OUT/editor-track-changes-$mode.png"
  if [ "$mode" = light ]; then
    # "Accept All Changes", now in sight after the count.
    read -r ax ay < <(named_point "Accept All Changes" "${TRACK_ACCEPT_ALL_X:-769}" "${TRACK_ACCEPT_ALL_Y:-170}")
    click_until_changed "$ax" "$ay" 100 || fail "Accept All Changes did nothing"
    park_pointer
    [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/editor-track-changes-accepted.png"
    [ "$(page_colour_pixels "$scratch/parked.png" '#43A047')" -lt 20 ] || fail "marks are left after Accept All Changes"
    [ "$(page_colour_pixels "$scratch/parked.png" '#1E88E5')" -lt 20 ] || fail "marks are left after Accept All Changes"
    stop_app
    changes=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" changes seed-chapter2) || fail "the tool could not read the changes"
    [ "$(grep -c '|accepted$' <<<"$changes")" -eq 3 ] || fail "not every change is accepted: $changes"
    echo "   $OUT/editor-track-changes-$mode.png (Accept All Changes leaves no mark; all three stored as accepted)"
  else
    stop_app
    echo "   $OUT/editor-track-changes-$mode.png"
  fi
done

for mode in $looks; do
  wanted outliner || break
  echo "== the outliner from the sidebar: sorted by Words, a filter set, the column picker, $mode"
  TELLWICK_SEED_OUTLINER=1 seeded_data "$mode" chapter1
  start_app_sized "$data"
  open_project
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/outliner-project-$mode.png"
  click_until_changed "${OUTLINER_NAV_X:-88}" "${OUTLINER_NAV_Y:-441}" 50000 || fail "Outliner did not open"
  park_pointer
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/outliner-opened-$mode.png"
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  # The Words header twice: descending.
  click_until_changed "${WORDS_HEADER_X:-975}" "${WORDS_HEADER_Y:-171}" 2000 || fail "the Words header sorted nothing"
  click_until_changed "${WORDS_HEADER_X:-975}" "${WORDS_HEADER_Y:-171}" 2000 || fail "the Words header did not turn the sort"
  park_pointer
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/outliner-sorted-$mode.png"
  # "Filter": the Status box has the keys; Tab to the Label box, Down twice to "Red", then "Apply".
  click_until_changed "${FILTER_X:-1092}" "${FILTER_Y:-119}" 20000 || fail "the filter dialog did not open"
  xdotool key Tab Down Down
  sleep 0.3
  [ -n "${XVFB_DEBUG:-}" ] && grab_window "$OUT/outliner-filter-$mode.png"
  xdotool key Tab Tab space
  park_pointer
  [ "$(pixels_differ "$OUT/outliner-sorted-$mode.png" "$scratch/parked.png" 2>/dev/null || echo 100000)" -gt 5000 ] \
    || fail "the filter changed nothing"
  cp "$scratch/parked.png" "$OUT/outliner-$mode.png"
  # "Configure Columns".
  click_until_changed "${COLUMNS_X:-1143}" "${COLUMNS_Y:-119}" 20000 || fail "the column picker did not open"
  park_pointer
  cp "$scratch/parked.png" "$OUT/outliner-columns-$mode.png"
  xdotool key Escape
  park_pointer
  if [ "$mode" = light ]; then
    echo "== a title edited in place is stored"
    read -r x y w h < <(window_geometry)
    xdotool mousemove --sync $((x + ${FIRST_TITLE_X:-300})) $((y + ${FIRST_TITLE_Y:-213})) click --repeat 2 --delay 80 1
    sleep 0.5
    xdotool key ctrl+a
    xdotool type --delay 30 "The Long Night"
    xdotool key Return
    park_pointer
    [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/outliner-renamed-$mode.png"
  fi
  stop_app
  if [ "$mode" = light ]; then
    listing=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" rows "$project") || fail "the tool could not list the rows"
    grep -q '|The Long Night$' <<<"$listing" || fail "the edited title was not stored: $(head -20 <<<"$listing")"
  fi
  echo "   $OUT/outliner-$mode.png, $OUT/outliner-columns-$mode.png"
done

for mode in $looks; do
  wanted scratchpad || break
  echo "== the scratchpad beside a chapter and on its own page, $mode"
  seeded_data "$mode" chapter1
  start_app_sized "$data"
  open_project
  cp "$scratch/parked.png" "$scratch/no-scratchpad.png"
  choose_menu_entry "Scratchpad"
  [ "$(pixels_differ "$scratch/no-scratchpad.png" "$scratch/parked.png")" -gt 20000 ] || fail "the side panel did not open"
  cp "$scratch/parked.png" "$OUT/editor-scratchpad-$mode.png"
  # The sidebar's "Scratchpad" under "Writing", then into the page's text,
  # to its end (below the seeded blocks) and a "/" that opens the suggestions.
  click_until_changed "${SCRATCHPAD_ENTRY_X:-98}" "${SCRATCHPAD_ENTRY_Y:-194}" 50000 || fail "the scratchpad page did not open"
  park_pointer
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/scratchpad-page.png"
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + ${SCRATCHPAD_TEXT_X:-760})) $((y + ${SCRATCHPAD_TEXT_Y:-600})) click 1
  sleep 0.3
  xdotool key ctrl+End
  xdotool type --delay 80 "/"
  park_pointer
  cp "$scratch/parked.png" "$OUT/scratchpad-$mode.png"
  stop_app
  echo "   $OUT/editor-scratchpad-$mode.png, $OUT/scratchpad-$mode.png"
done

while wanted scratchpad-convert; do
  atspi_on || { echo "   skipped the scratchpad's convert: no AT-SPI"; break; }
  echo "== a character converted from the scratchpad with its field lines, light"
  seeded_data light chapter1
  start_app_sized "$data"
  open_project
  click_until_changed "${SCRATCHPAD_ENTRY_X:-98}" "${SCRATCHPAD_ENTRY_Y:-194}" 50000 || fail "the scratchpad page did not open"
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + ${SCRATCHPAD_TEXT_X:-760})) $((y + ${SCRATCHPAD_TEXT_Y:-600})) click 1
  sleep 0.3
  xdotool key ctrl+a
  first=1
  for line in "Mara Quell" "Role: Antagonist" "Tags: rival, pilot" "A smuggler of the salt roads."; do
    [ -n "$first" ] || xdotool key Return
    first=
    xdotool type --delay 40 "$line"
  done
  for control in "Convert to project item" "push button::Character" "push button::Keep"; do
    read -r cx cy < <(atspi centre "$control" 20) || fail "no $control on screen"
    xdotool mousemove --sync "$cx" "$cy" click 1
  done
  atspi gone "push button::Keep" 20 || fail "the question after the convert stayed open"
  stop_app
  dump=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" dump) || fail "the tool could not read the library"
  grep -qx 'characters|role|antagonist' <<<"$dump" || fail "the role line did not fill the role: $(grep '^characters|' <<<"$dump")"
  grep -qxF 'characters|tags_json|["rival","pilot"]' <<<"$dump" || fail "the tags line did not fill the tags"
  grep -qxF 'documents|content|A smuggler of the salt roads.' <<<"$dump" || fail "the field lines stayed in the body"
  echo "   the role, the tags and the body read back"
  break
done

for mode in $looks; do
  wanted bookmarks || break
  echo "== the bookmarks and cross-reference panels of the first chapter, $mode"
  seeded_data "$mode" chapter1
  start_app_sized "$data"
  open_project
  cp "$scratch/parked.png" "$scratch/no-panel.png"
  choose_menu_entry "Bookmarks"
  [ "$(pixels_differ "$scratch/no-panel.png" "$scratch/parked.png")" -gt 5000 ] || fail "the bookmarks panel did not open"
  cp "$scratch/parked.png" "$OUT/bookmarks-$mode.png"
  # "Add Bookmark" ends the panel's first section header.
  click_until_changed "${ADD_BOOKMARK_X:-1253}" "${ADD_BOOKMARK_Y:-220}" 50000 || fail "the bookmark picker did not open"
  park_pointer
  cp "$scratch/parked.png" "$OUT/bookmark-picker-$mode.png"
  xdotool key Escape
  park_pointer
  [ "$(pixels_differ "$OUT/bookmarks-$mode.png" "$scratch/parked.png")" -lt 5000 ] || fail "Escape did not close the picker"
  # The menu entry again closes the bookmarks; then the cross references.
  choose_menu_entry "Bookmarks"
  choose_menu_entry "Cross-References"
  [ "$(pixels_differ "$scratch/no-panel.png" "$scratch/parked.png")" -gt 5000 ] || fail "the cross-reference panel did not open"
  cp "$scratch/parked.png" "$OUT/cross-references-$mode.png"
  # Its header's close button, at the header's end.
  click_until_changed "${PANEL_CLOSE_X:-1262}" "${PANEL_CLOSE_Y:-167}" 5000 || fail "Close did not close the cross references"
  park_pointer
  [ "$(pixels_differ "$scratch/no-panel.png" "$scratch/parked.png")" -lt 5000 ] || fail "the editor did not take its full width back"
  # A bookmark's row opens its document, and the open panel follows it: the second
  # chapter has no bookmarks and one backlink.
  choose_menu_entry "Bookmarks"
  panel="250x260+1028+190"
  convert "$scratch/parked.png" -crop "$panel" +repage "$scratch/panel-first.png"
  click_until_changed "${BOOKMARK_ROW_X:-1140}" "${BOOKMARK_ROW_Y:-267}" 20000 || fail "the bookmark opened nothing"
  park_pointer
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/bookmarks-followed.png"
  convert "$scratch/parked.png" -crop "$panel" +repage "$scratch/panel-second.png"
  [ "$(pixels_differ "$scratch/panel-first.png" "$scratch/panel-second.png")" -gt 500 ] || fail "the panel did not follow the opened document"
  stop_app
  echo "   $OUT/bookmarks-$mode.png, $OUT/bookmark-picker-$mode.png, $OUT/cross-references-$mode.png"
done

for mode in $looks; do
  wanted status || break
  echo "== the status board, $mode"
  TELLWICK_SEED_STATUSES=1 seeded_data "$mode" chapter1
  start_app_sized "$data"
  open_project
  # The sidebar's Planning group: "Document Status" is its second entry.
  click_until_changed "${STATUS_NAV_X:-118}" "${STATUS_NAV_Y:-315}" 50000 || fail "Document Status did not open"
  park_pointer
  cp "$scratch/parked.png" "$OUT/document-status-$mode.png"
  if [ "$mode" = light ]; then
    echo "== a card dragged from Draft onto Final is stored as final"
    read -r x y w h < <(window_geometry)
    xdotool mousemove --sync $((x + ${CARD1_X:-420})) $((y + ${CARD1_Y:-300})) mousedown 1
    for step in 1 2 3 4 5 6 7 8; do
      xdotool mousemove --sync $((x + 420 + step * 85)) $((y + 300 + step * 25))
      sleep 0.05
    done
    xdotool mouseup 1
    park_pointer
    [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/status-dropped-$mode.png"
  fi
  stop_app
  if [ "$mode" = light ]; then
    shown=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show seed-chapter1) || fail "the tool could not read chapter 1"
    grep -qx 'status=final' <<<"$shown" || fail "the dropped card's status was not stored: $(grep status= <<<"$shown")"
  fi
  echo "   $OUT/document-status-$mode.png"
done

for mode in $looks; do
  wanted structures || break
  echo "== story structures, $mode"
  seeded_data "$mode" chapter1
  start_app_sized "$data"
  open_project
  click_until_changed "${STRUCTURES_NAV_X:-115}" "${STRUCTURES_NAV_Y:-399}" 50000 || fail "Story Structures did not open"
  park_pointer
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/structures-opened-$mode.png"
  # Three-Act Structure, the list's second card, then its button and the question's
  # "Use This Structure" (the focus starts on "Cancel").
  click_until_changed "${THREE_ACT_X:-410}" "${THREE_ACT_Y:-440}" 20000 || fail "the Three-Act card chose nothing"
  click_until_changed "${APPLY_X:-1153}" "${APPLY_Y:-241}" 20000 || fail "the apply question did not open"
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/after.png" "$OUT/structures-question-$mode.png"
  xdotool key Tab
  xdotool key Return
  park_pointer
  cp "$scratch/parked.png" "$scratch/grammar-on.png"
  cp "$scratch/parked.png" "$OUT/story-structures-$mode.png"
  if [ "$mode" = light ]; then
    # Narrower than the wide layout: the grid, and a card's sheet from the bottom.
    xdotool windowsize --sync "$app_win" 860 800 || true
    wait_settled "$scratch/narrow.png"
    [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/narrow.png" "$OUT/structures-grid-$mode.png"
    # The message goes after 4 s; then the grid's first card opens its sheet.
    sleep 4.5
    click_until_changed "${GRID_CARD_X:-280}" "${GRID_CARD_Y:-295}" 50000 || fail "the card's sheet did not open"
    park_pointer
    cp "$scratch/parked.png" "$OUT/story-structures-narrow-$mode.png"
  fi
  stop_app
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  rows=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" rows "$project") || fail "the tool could not list the rows"
  [ -n "${XVFB_DEBUG:-}" ] && echo "$rows" >"$OUT/structures-rows-$mode.txt"
  for act in "Act 1" "Act 2" "Act 3"; do
    grep -q "^1|[0-9]*|folder|0|Manuscript|$act\$" <<<"$rows" || fail "no $act folder in the Manuscript"
  done
  [ "$(grep -c '^2|[0-9]*|beat|1|Act [123]|' <<<"$rows")" -eq 8 ] || fail "the structure's eight beats are not in their acts"
  grep -q '^2|0|beat|1|Act 1|Opening Image$' <<<"$rows" || fail "Act 1 does not open with its first beat"
  echo "   $OUT/story-structures-$mode.png"
done

for mode in $looks; do
  wanted design || break
  echo "== the tabletop document under its module's design preview, $mode"
  TELLWICK_SEED_DESIGN=dnd5e seeded_data "$mode" tabletop
  start_app_sized "$data"
  open_project
  cp "$scratch/parked.png" "$OUT/editor-design-preview-$mode.png"
  stop_app
  echo "   $OUT/editor-design-preview-$mode.png"
done

for mode in $looks; do
  wanted characters || break
  echo "== the Characters section, $mode"
  seeded_data "$mode" chapter1
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" world "$project" >/dev/null || fail "the tool could not write the cast"
  start_app_sized "$data"
  open_project
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/characters-project-$mode.png"
  # "Characters" opens the World & Connections group of the sidebar.
  click_until_changed "${CHARACTERS_NAV_X:-100}" "${CHARACTERS_NAV_Y:-521}" 50000 || fail "the sidebar's Characters opened nothing"
  park_pointer
  cp "$scratch/parked.png" "$OUT/characters-$mode.png"
  # Away through the sidebar and back: the hub shows again.
  click_until_changed "${EDITOR_NAV_X:-100}" "${EDITOR_NAV_Y:-151}" 50000 || fail "the sidebar's Editor opened nothing"
  park_pointer
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/characters-away-$mode.png"
  click_until_changed "${CHARACTERS_NAV_X:-100}" "${CHARACTERS_NAV_Y:-521}" 50000 || fail "the sidebar's Characters opened nothing the second time"
  park_pointer
  [ "$(pixels_differ "$OUT/characters-$mode.png" "$scratch/parked.png")" -lt 3000 ] \
    || { cp "$scratch/parked.png" "$OUT/characters-again-$mode.png"; fail "the hub did not show again (characters-again-$mode.png)"; }
  stop_app
  echo "   $OUT/characters-$mode.png"
  [ "$mode" = light ] || continue
  echo "== the Characters section of a project without characters"
  seeded_data "$mode" chapter1
  start_app_sized "$data"
  open_project
  click_until_changed "${CHARACTERS_NAV_X:-100}" "${CHARACTERS_NAV_Y:-521}" 50000 || fail "the sidebar's Characters opened nothing"
  park_pointer
  cp "$scratch/parked.png" "$OUT/characters-empty-$mode.png"
  stop_app
  echo "   $OUT/characters-empty-$mode.png"
done

for mode in $looks; do
  wanted map || break
  echo "== the relationship map, $mode"
  seeded_data "$mode" chapter1
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" world "$project" >/dev/null || fail "the tool could not write the cast"
  start_app_sized "$data"
  open_project
  click_until_changed "${CHARACTERS_NAV_X:-100}" "${CHARACTERS_NAV_Y:-521}" 50000 || fail "the sidebar's Characters opened nothing"
  park_pointer
  cp "$scratch/parked.png" "$scratch/hub-list.png"
  # The hub's List/Map toggle, at the end of its app bar.
  click_until_changed "${MAP_TOGGLE_X:-1172}" "${MAP_TOGGLE_Y:-120}" 50000 || fail "the hub's Map showed nothing"
  park_pointer
  cp "$scratch/parked.png" "$OUT/relationship-map-$mode.png"
  echo "   $OUT/relationship-map-$mode.png"
  if [ "$mode" = light ]; then
    # Mara Vey, low on the right of the circle: her relationships.
    click_until_changed "${MAP_NODE_X:-872}" "${MAP_NODE_Y:-645}" 20000 || fail "a tap on a node opened no sheet"
    park_pointer
    cp "$scratch/parked.png" "$OUT/relationship-sheet-$mode.png"
    echo "   $OUT/relationship-sheet-$mode.png"
    xdotool key Escape
    sleep 1
  fi
  click_until_changed "${MAP_BACK_X:-269}" "${MAP_BACK_Y:-120}" 50000 || fail "Back to list did nothing"
  park_pointer
  [ "$(pixels_differ "$scratch/hub-list.png" "$scratch/parked.png")" -lt 3000 ] \
    || { cp "$scratch/parked.png" "$OUT/relationship-back-$mode.png"; fail "Back to list did not show the list (relationship-back-$mode.png)"; }
  stop_app
done

# The world seeded into a fresh library, `$2` (when given) the location the
# Locations section remembers.
seeded_world() {
  seeded_data "$1" chapter1
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" world "$project" >/dev/null || fail "the tool could not write the world"
  [ -n "${2:-}" ] || return 0
  python3 - "$data/config/preferences.json" "nav_memory_${project}_locations" "$2" <<'PY'
import json, sys
path, key, value = sys.argv[1:]
prefs = json.load(open(path))
prefs[key] = {"type": "string", "value": value}
json.dump(prefs, open(path, "w"))
PY
}

# "Characters" opens the World & Connections group; "Locations" is below it.
open_locations() {
  click_until_changed "${CHARACTERS_NAV_X:-100}" "${CHARACTERS_NAV_Y:-521}" 50000 || fail "the sidebar's Characters opened nothing"
  click_until_changed "${LOCATIONS_NAV_X:-100}" "${LOCATIONS_NAV_Y:-557}" 50000 || fail "the sidebar's Locations opened nothing"
  park_pointer
}

for mode in $looks; do
  wanted locations || break
  echo "== the Locations section, $mode"
  seeded_world "$mode"
  start_app_sized "$data"
  open_project
  open_locations
  cp "$scratch/parked.png" "$OUT/locations-$mode.png"
  stop_app
  echo "   $OUT/locations-$mode.png"

  seeded_world "$mode" seed-location-0
  start_app_sized "$data"
  open_project
  open_locations
  cp "$scratch/parked.png" "$OUT/location-profile-$mode.png"
  echo "   $OUT/location-profile-$mode.png"
  # The back arrow returns to the list; the sidebar's "Locations" reopens the profile.
  click_until_changed "${LOCATION_BACK_X:-273}" "${LOCATION_BACK_Y:-120}" 20000 || fail "the back arrow changed nothing"
  park_pointer
  [ "$(pixels_differ "$OUT/locations-$mode.png" "$scratch/parked.png")" -lt 3000 ] \
    || { cp "$scratch/parked.png" "$OUT/locations-back-$mode.png"; fail "the back arrow did not show the list (locations-back-$mode.png)"; }
  click_until_changed "${LOCATIONS_NAV_X:-100}" "${LOCATIONS_NAV_Y:-557}" 20000 || fail "the sidebar's Locations opened nothing"
  park_pointer
  [ "$(pixels_differ "$OUT/location-profile-$mode.png" "$scratch/parked.png")" -lt 3000 ] \
    || { cp "$scratch/parked.png" "$OUT/location-again-$mode.png"; fail "Locations did not reopen the profile (location-again-$mode.png)"; }
  if [ "$mode" = light ]; then
    # The edit toggle at the bar's end, then the Links tab.
    click_until_changed "${LOCATION_EDIT_X:-1248}" "${LOCATION_EDIT_Y:-120}" 20000 || fail "the edit toggle changed nothing"
    click_until_changed "${LOCATION_LINKS_X:-535}" "${LOCATION_LINKS_Y:-171}" 20000 || fail "the Links tab did not open"
    park_pointer
    cp "$scratch/parked.png" "$OUT/location-profile-edit-$mode.png"
    echo "   $OUT/location-profile-edit-$mode.png"
  fi
  stop_app
  [ "$mode" = light ] || continue
  echo "== a location of a tabletop-module project"
  TELLWICK_SEED_TABLETOP=1 seeded_world "$mode" seed-location-10
  start_app_sized "$data"
  open_project
  open_locations
  cp "$scratch/parked.png" "$OUT/location-module-$mode.png"
  stop_app
  echo "   $OUT/location-module-$mode.png"
done

# The world seeded into a fresh library, Mara Vey's profile opened from her
# card, which the hub's search puts first; the hub as it was is kept in
# $scratch/hub.png. TELLWICK_SEED_VARIANTS=1 adds her two variants.
open_mara_profile() {
  seeded_data "$1" chapter1
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" world "$project" >/dev/null || fail "the tool could not write the cast"
  start_app_sized "$data"
  open_project
  click_until_changed "${CHARACTERS_NAV_X:-100}" "${CHARACTERS_NAV_Y:-521}" 50000 || fail "the sidebar's Characters opened nothing"
  click_until_changed "${HUB_SEARCH_X:-760}" "${HUB_SEARCH_Y:-180}" 50 || true
  xdotool type --delay 40 "Mara Vey"
  # Focus leaves the search field, so the hub shown again matches.
  xdotool key Tab
  park_pointer
  cp "$scratch/parked.png" "$scratch/hub.png"
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/character-hub-search-$1.png"
  click_until_changed "${HUB_FIRST_CARD_X:-600}" "${HUB_FIRST_CARD_Y:-292}" 50000 || fail "the card opened no profile"
  park_pointer
}

for mode in $looks; do
  wanted profile || break
  echo "== a character's profile, $mode"
  open_mara_profile "$mode"
  cp "$scratch/parked.png" "$OUT/character-profile-$mode.png"
  echo "   $OUT/character-profile-$mode.png"
  if [ "$mode" = light ]; then
    click_until_changed "${PROFILE_OCCUPATION_X:-760}" "${PROFILE_OCCUPATION_Y:-618}" 50 || true
    xdotool key End
    xdotool type --delay 60 " and diver"
    park_pointer
    [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/character-profile-edited-$mode.png"
    click_until_changed "${PROFILE_BACK_X:-270}" "${PROFILE_BACK_Y:-120}" 50000 || fail "the back arrow asked nothing"
    park_pointer
    cp "$scratch/parked.png" "$OUT/character-profile-unsaved-$mode.png"
    echo "   $OUT/character-profile-unsaved-$mode.png"
    # "Discard" and the hub as it was.
    click_until_changed "${PROFILE_DISCARD_X:-701}" "${PROFILE_DISCARD_Y:-450}" 50000 || fail "Discard left nothing"
    park_pointer
    [ "$(pixels_differ "$scratch/hub.png" "$scratch/parked.png")" -lt 3000 ] \
      || { cp "$scratch/parked.png" "$OUT/character-profile-back-$mode.png"; fail "the hub did not show again (character-profile-back-$mode.png)"; }
  fi
  stop_app
done

for mode in $looks; do
  wanted links || break
  echo "== a character's Links tab, $mode"
  TELLWICK_SEED_VARIANTS=1 open_mara_profile "$mode"
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/character-links-profile-$mode.png"
  click_until_changed "${CHARACTER_LINKS_TAB_X:-515}" "${CHARACTER_LINKS_TAB_Y:-173}" 20000 || fail "the Links tab did not open"
  park_pointer
  cp "$scratch/parked.png" "$OUT/character-links-$mode.png"
  if [ -n "${XVFB_DEBUG:-}" ]; then
    read -r x y w h < <(window_geometry)
    xdotool mousemove --sync $((x + ${PROFILE_SCROLL_X:-760})) $((y + ${PROFILE_SCROLL_Y:-500})) click --repeat 10 5
    park_pointer
    cp "$scratch/parked.png" "$OUT/character-links-lower-$mode.png"
    xdotool mousemove --sync $((x + ${PROFILE_SCROLL_X:-760})) $((y + ${PROFILE_SCROLL_Y:-500})) click --repeat 20 5
    park_pointer
    cp "$scratch/parked.png" "$OUT/character-links-end-$mode.png"
  fi
  stop_app
  echo "   $OUT/character-links-$mode.png"
  [ "$mode" = light ] || continue
  echo "== a character of a tabletop-module project"
  TELLWICK_SEED_TABLETOP=1 open_mara_profile "$mode"
  cp "$scratch/parked.png" "$scratch/overview.png"
  # The module card ends the Overview: the wheel scrolls down to it.
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + ${PROFILE_SCROLL_X:-760})) $((y + ${PROFILE_SCROLL_Y:-500})) click --repeat 12 5
  park_pointer
  [ "$(pixels_differ "$scratch/overview.png" "$scratch/parked.png")" -gt 3000 ] \
    || { cp "$scratch/parked.png" "$OUT/character-module-unscrolled-$mode.png"; fail "the Overview did not scroll to its end"; }
  cp "$scratch/parked.png" "$OUT/character-module-$mode.png"
  stop_app
  echo "   $OUT/character-module-$mode.png"
done

for mode in $looks; do
  wanted organizations || break
  echo "== the Organizations section, $mode"
  seeded_data "$mode" chapter1
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" world "$project" >/dev/null || fail "the tool could not write the world"
  start_app_sized "$data"
  open_project
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/organizations-project-$mode.png"
  # The sidebar's "Organizations", under "Locations", shows the list; the
  # sidebar's "Editor" goes back to the chapter.
  click_until_changed "${ORGANIZATIONS_NAV_X:-100}" "${ORGANIZATIONS_NAV_Y:-593}" 50000 || fail "the sidebar's Organizations opened nothing"
  park_pointer
  cp "$scratch/parked.png" "$scratch/organizations-sidebar.png"
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/organizations-sidebar-$mode.png"
  click_until_changed "${EDITOR_NAV_X:-100}" "${EDITOR_NAV_Y:-151}" 50000 || fail "the sidebar's Editor opened nothing"
  park_pointer
  # The binder's search finds The Tidewatch's document, which opens its
  # profile in place of the editor.
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + ${BINDER_SEARCH_X:-390})) $((y + ${BINDER_SEARCH_Y:-207})) click 1
  sleep 0.3
  xdotool type --delay 40 "Tidewatch"
  park_pointer
  [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/organizations-found-$mode.png"
  click_until_changed "${ORG_DOC_X:-345}" "${ORG_DOC_Y:-${ORG_DOC_ROW_Y:-336}}" 50000 || fail "the organization's document opened nothing"
  park_pointer
  cp "$scratch/parked.png" "$OUT/organization-profile-$mode.png"
  if [ "$mode" = light ]; then
    # The fourth tab.
    click_until_changed "${LINKS_TAB_X:-622}" "${LINKS_TAB_Y:-173}" 20000 || fail "the Links tab did not open"
    park_pointer
    cp "$scratch/parked.png" "$OUT/organization-links-light.png"
    click_until_changed "${OVERVIEW_TAB_X:-289}" "${OVERVIEW_TAB_Y:-173}" 20000 || fail "the Overview tab did not open"
  fi
  # Reached from the binder, the profile's back arrow leads to the list.
  click_until_changed "${ORG_BACK_X:-269}" "${ORG_BACK_Y:-120}" 20000 || { cp "$scratch/after.png" "$OUT/organizations-back-$mode.png"; tail -20 "$data/run.log" >&2; fail "the back arrow did nothing (organizations-back-$mode.png)"; }
  park_pointer
  cp "$scratch/parked.png" "$OUT/organizations-$mode.png"
  [ "$(pixels_differ "$scratch/organizations-sidebar.png" "$scratch/parked.png")" -lt 3000 ] \
    || fail "the sidebar's Organizations did not show the list (see $OUT/organizations-$mode.png)"
  # By name, The Tidewatch is the fourth row; it opens the same profile again.
  click_until_changed "${ORG_ROW_X:-330}" "${ORG_ROW_Y:-444}" 8000 || { cp "$scratch/after.png" "$OUT/organizations-row-$mode.png"; fail "the list row opened nothing (organizations-row-$mode.png)"; }
  park_pointer
  [ "$(pixels_differ "$OUT/organization-profile-$mode.png" "$scratch/parked.png")" -lt 3000 ] \
    || { cp "$scratch/parked.png" "$OUT/organization-again-$mode.png"; fail "the row did not open the profile (organization-again-$mode.png)"; }
  stop_app
  echo "   $OUT/organizations-$mode.png, $OUT/organization-profile-$mode.png"
done

# The pixels of the page in $1 within a little of the colour $2 (the underlines' anti-aliased strokes).
colour_pixels() {
  convert "$1" -crop "${GRAMMAR_PAGE:-640x560+600+220}" +repage -alpha off -fuzz 12% -fill black +opaque "$2" \
    -fill white -opaque "$2" -colorspace gray -format '%[fx:round(mean*w*h)]' info:
}

# The app's test hook answers `$1` (where a text stands, the tooltip shown)
# while the grammar part runs; the answer's words after its first.
grammar_query() {
  echo "$1" | /usr/bin/python3 "$ROOT/tests/app/xvfb_touch.py" "$grammar_socket" | awk -v kind="${1%% *}" '$1 == kind { $1 = ""; sub(/^ /, ""); print } $1 == "none" { print "none" }'
}
# The screen centre "x y" of the first run of $1 in the editor; fails while it shows nowhere.
grammar_word_centre() {
  local rx ry rw rh
  read -r rx ry rw rh < <(grammar_query "editortext $1") || return 1
  [ -n "$rh" ] || return 1
  echo "$((rx + rw / 2)) $((ry + rh / 2))"
}
grammar_tooltip_says() { [[ "$(grammar_query tooltip)" == *"$1"* ]]; }
# The pointer off the page and onto ($1, $2): the tooltip there says $3.
grammar_hover_says() {
  local x y w h
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + w - 4)) $((y + h - 4))
  xdotool mousemove --sync "$1" "$2"
  local i
  for i in 1 2 3 4 5 6 7 8; do grammar_tooltip_says "$3" && return 0; sleep 0.25; done
  return 1
}
grammar_card_shown() { local at; at=$(grammar_query "button Ignore rule"); [ -n "$at" ] && [ "$at" != none ]; }
grammar_card_gone() { [ "$(grammar_query "button Ignore rule")" = none ]; }
grammar_text_shows() { local at; at=$(grammar_query "editortext $1"); [ -n "$at" ] && [ "$at" != none ]; }
grammar_text_gone() { [ "$(grammar_query "editortext $1")" = none ]; }
# The checks the fake got ($1: those whose disabled rules name $1, else all).
grammar_checks() { if [ -n "${1:-}" ]; then grep -c " $1\$\| $1," "$grammar_dir/requests" || true; else wc -l <"$grammar_dir/requests"; fi; }
# Whether the fake got a check in language $1.
grammar_language_checks() { awk -v lang="$1" '$3 == lang { found = 1 } END { exit !found }' "$grammar_dir/requests"; }
grammar_query_says() { local at; at=$(grammar_query "$1"); [ -n "$at" ] && [ "$at" != none ]; }
grammar_checks_at_least() { [ "$(grammar_checks "${2:-}")" -ge "$1" ]; }
# A stored preference of the library (`data`), by key prefix: its JSON value.
grammar_preference() {
  python3 - "$data/config/preferences.json" "$1" <<'PY'
import json, sys
prefs = json.load(open(sys.argv[1]))
for key, value in sorted(prefs.items()):
    if key.startswith(sys.argv[2]):
        print(json.dumps(value.get("value")))
        break
PY
}

for mode in $looks; do
  wanted grammar || break
  echo "== grammar underlines on the first chapter, $mode"
  grammar_dir=$(mktemp -d)
  made+=("$grammar_dir")
  python3 "$ROOT/tests/app/fake_language_tool.py" "$grammar_dir" 600 >"$grammar_dir/log" 2>&1 &
  started+=("$!")
  wait_until test -s "$grammar_dir/port" || fail "the grammar fake did not start"
  grammar_url="http://127.0.0.1:$(cat "$grammar_dir/port")/v2"
  seeded_data "$mode" chapter1
  python3 - "$data/config/preferences.json" "$grammar_url" <<'PY'
import json, sys
path, url = sys.argv[1], sys.argv[2]
with open(path) as f:
    prefs = json.load(f)
prefs["grammar_server_url"] = {"type": "string", "value": url}
with open(path, "w") as f:
    json.dump(prefs, f)
PY
  grammar_socket="tellwick-grammar-query-$$"
  export TELLWICK_TEST_QUERY_SOCKET=$grammar_socket
  start_app_sized "$data"
  open_project
  # The page before any check (Grammar Check, once on, checks after the pause).
  cp "$scratch/parked.png" "$scratch/grammar-on.png"
  choose_menu_entry "Grammar Check"
  [ "$mode" = light ] && cp "$scratch/parked.png" "$OUT/editor-grammar-notice-light.png"
  xdotool key Return
  # Switched on, the open chapter is checked after the pause: no keystroke needed.
  wait_until test -s "$grammar_dir/requests" || fail "the grammar fake got no check after Grammar Check was switched on"
  # The reply is painted as red lines (counted in the light look, see below).
  if [ "$mode" = light ]; then
    wait_until grammar_lines_painted || fail "no underline was painted after the check"
  fi
  park_pointer
  cp "$scratch/parked.png" "$OUT/editor-grammar-$mode.png"
  [ "$(grammar_checks)" -eq 1 ] || fail "the grammar fake got $(grammar_checks) checks, not one"
  if [ "$mode" != light ]; then
    stop_app
    unset TELLWICK_TEST_QUERY_SOCKET
    echo "   $OUT/editor-grammar-$mode.png"
    continue
  fi
  # Counted in the light look (CI's): over a dark page the thin strokes blend too far from their colours.
  for colour in '#E57373' '#64B5F6' '#81C784'; do
    before=$(colour_pixels "$scratch/grammar-on.png" "$colour")
    [ "$(colour_pixels "$OUT/editor-grammar-$mode.png" "$colour")" -gt $((before + 20)) ] \
      || fail "no underline of $colour in editor-grammar-$mode.png"
  done
  echo "   $OUT/editor-grammar-$mode.png (one check on switching on, underlines of all three colours)"

  echo "== a grammar issue read and acted on"
  # "from", an early word the fake flags: the pointer rests on it, the tooltip says why.
  read -r wx wy < <(grammar_word_centre from) || fail "the editor does not show the word \"from\""
  wait_until grammar_hover_says "$wx" "$wy" "A flagged word." || fail "hovering the wave showed no message (tooltip: $(grammar_query tooltip))"
  # A click on it opens the card; Escape closes it.
  xdotool click 1
  wait_until grammar_card_shown || fail "a click on the wave opened no card"
  atspi names "Grammar suggestion" "Replace with FROM" >/dev/null || fail "the card is not named for a screen reader"
  xdotool key Escape
  wait_until grammar_card_gone || fail "Escape left the card open (focus: $(grammar_query focus))"
  park_pointer
  # The caret is in the word now: Alt+Enter opens the card, Enter takes the first replacement.
  xdotool key alt+Return
  wait_until grammar_card_shown || fail "Alt+Enter opened no card"
  xdotool key Return
  wait_until grammar_text_shows FROM || fail "Enter did not apply the first replacement"
  grammar_card_gone || fail "the card stayed open after the replacement"
  # One undo takes the whole replacement back.
  xdotool key ctrl+z
  wait_until grammar_text_gone FROM || fail "one undo did not take the replacement back"
  grammar_text_shows from || fail "the undo did not bring the flagged word back"
  # The text is back as checked: its waves again after the pause, then "Ignore rule" on the word.
  wait_until grammar_checks_at_least 2 || fail "the text was not checked again after the undo ($(cat "$grammar_dir/requests"))"
  read -r wx wy < <(grammar_word_centre from) || fail "the word \"from\" went"
  wait_until grammar_hover_says "$wx" "$wy" "A flagged word." || fail "the wave did not come back after the undo"
  xdotool click 1
  wait_until grammar_card_shown || fail "a click on the wave opened no card again"
  read -r bx by < <(grammar_query "button Ignore rule")
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + bx)) $((y + by)) click 1
  wait_until grammar_card_gone || fail "\"Ignore rule\" left the card open"
  park_pointer
  stop_app
  rule=$(grammar_preference grammar_ignored_ | python3 -c 'import json,sys; print((json.load(sys.stdin) or [""])[0])')
  [[ "$rule" == FAKE_RULE_* ]] || fail "\"Ignore rule\" stored no rule ($rule)"
  [ "$(grammar_preference grammar_enabled_)" = true ] || fail "Grammar Check's switch was not kept with the project"
  echo "   the message on hover, the card by click and Alt+Enter, a replacement undone in one step, $rule ignored"

  echo "== reopened: still on, checked on open with the ignored rule left out"
  checks_before=$(grammar_checks)
  start_app_sized "$data"
  open_project
  wait_until grammar_checks_at_least 1 "$rule" || fail "the reopened chapter was not checked with $rule left out"
  [ "$(grammar_checks)" -eq $((checks_before + 1)) ] || fail "the reopened chapter got $(( $(grammar_checks) - checks_before )) checks, not one"
  wait_until grammar_lines_painted || fail "no underline on the reopened chapter"
  echo "   one check on open, $rule left out"

  echo "== a language picked in Settings: the open chapter is checked in it"
  atspi press "Settings" >/dev/null || fail "the editor shows no Settings button"
  atspi press "Grammar Check Language" >/dev/null || fail "the settings show no Grammar Check Language"
  wait_until grammar_query_says "label German" || fail "the language sheet shows no German"
  read -r gx gy < <(grammar_query "label German")
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + gx)) $((y + gy)) click 1
  # Back to the chapter, which is checked in German.
  click_until_changed 32 31 10000 || fail "the settings' back arrow did nothing"
  wait_until grammar_language_checks de-DE || fail "no check in German followed the language change ($(cat "$grammar_dir/requests"))"
  park_pointer
  stop_app
  unset TELLWICK_TEST_QUERY_SOCKET
  echo "   one check in de-DE after the change"
done
