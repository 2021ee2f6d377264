#!/usr/bin/env bash
# Quick insert in the real binary on an X display with a window manager,
# over the projects that tests/support/seed_project.cpp (tellwick_seed
# tabletop) writes into a fresh library: a tabletop module on dnd5e and a
# novel whose chapter holds "Chapter 1" and "Chapter 2".
#   menu: the novel opened from the home into its chapter; Ctrl+/ shows the
#      grouped list (quick-insert-menu-<look>.png); Escape closes it and a
#      typed sentence is read back from the chapter. The round button is
#      pressed and fans out (quick-insert-fab-<look>.png); Escape folds it and
#      the next sentence is stored. "pov" and Return ask for the point of view
#      (quick-insert-choice-<look>.png); Escape answers none, the heading
#      "CHARACTER NAME" goes in and the next sentence is stored under it. In
#      the light run the entry "Heading 1, shortcut /h1", the button "Quick
#      insert menu" and the mini item "Insert Scene Break" are found by name
#      through AT-SPI, and the button is pressed that way.
#   pickers: the screenplay of tellwick_seed screenplay opened into its scene
#      (screenplay layout); Ctrl+/, "/int" and Return ask for the location
#      (quick-insert-location-picker-<look>.png); the first option, "Harbour
#      Office", is taken with the space bar, and the stored scene holds the
#      heading "INT. HARBOUR OFFICE - " with the caret at its end, which the
#      time of day typed next shows.
#   export: the module ("The Gilded Vault") opened into its chapter; the
#      editor menu's "Export YMRA" runs the dialog to "Export Complete" with
#      its warnings (module-export-<look>.png) and Done closes it; then the
#      project without chapters ("Starfall Station") ends in "Export Failed"
#      (module-export-failed-<look>.png). The saved package passes
#      tests/features/export/ymra/check_package.py (unzip, zipinfo, bsdtar,
#      Python's zipfile, every JSON entry re-dumped and validated by our
#      schemas) and holds the seeded chapters and entities.
#   tabletop: the qob module ("Brightmoor Crossing", fourth on the home,
#      without compendium entries) opened into its chapter; Ctrl+/ and Down to
#      the tabletop group, which reads "Action Sequence"
#      (quick-insert-menu-tabletop-<look>.png). Then "/dc", "/room", "/table"
#      and "/stat" in turn open their dialogs (skill-check-dialog-,
#      room-entry-insert-dialog-, random-table-insert-dialog- and
#      stat-block-dialog-create-<look>.png), each closed with Escape: the
#      stored chapter then holds its two paragraphs and the skill check's
#      placeholder "[RS __ ____]" only (a cancelled check still writes its
#      placeholder). In the dnd5e module "/item" shows the compendium picker
#      (compendium-picker-<look>.png); Return inserts a new item, and the
#      project then holds the entry "Untitled Item".
#   statblock: the dnd5e module's chapter, the caret moved onto its stat block
#      with the keyboard; the editor menu's "Edit Stat Block" opens the dialog
#      on the block's data and linked character (stat-block-dialog-<look>.png);
#      Escape closes it and the next typed text lands in the document.
#   edit-dialogs: the dnd5e module seeded with TELLWICK_SEED_EDIT_DIALOGS; each
#      "Edit <Kind>" document opened through the document switcher, its card's
#      Edit button (found through AT-SPI by its "Edit" tooltip) pressed, the
#      dialog photographed (<kind>-edit-dialog-<look>.png; the five linked
#      kinds with the compendium banner) and closed with Escape, after which a
#      typed sentence is stored in the document. The item's name is then
#      edited and saved, the block read back with `tellwick_seed block` and
#      the linked entry's fields with `tellwick_seed metadata`.
# Keys go to the focused control; the clicks are on the project card and the
# page, and on the editor menu's entries. Cards and entries are found by
# their accessible names (by their places without AT-SPI for Python).
#
# Usage: tests/app/xvfb_tabletop_check.sh [build-dir] [screenshot-dir]
#   XVFB_PARTS      the parts to run (default "menu pickers export")
#   XVFB_LOOKS      the looks (default "light"; ./dev shots: "light dark")
#   XVFB_DEBUG      set: pictures of the steps in between too
# Needs what tests/app/xvfb_window_check.sh needs; exits 77 without it.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_tools

xvfb_begin
# The accessible tree is offered on the run's own D-Bus session.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
atspi=""
/usr/bin/python3 -c "import pyatspi" 2>/dev/null && atspi=1

xvfb_scratch

seeded() {
  xvfb_seeded "$1" "${2:-tabletop}"
  novel=$(sed -n 's/^novel=//p' "$data/seed.txt")
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  scene=$(sed -n 's/^scene=//p' "$data/seed.txt")
  [ -n "$novel$scene" ] || fail "the seed tool named no document"
}

# Waits (up to 8 s) until the scene's stored text holds the line $1.
scene_line() {
  local text=""
  for _ in $(seq 1 40); do
    text=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show "$scene" 2>/dev/null || true)
    grep -qxF -- "$1" <<<"$text" && return 0
    sleep 0.2
  done
  echo "$text" >&2
  return 1
}


# Keys, then a settled picture that differs from the one before by more than $1 pixels.
keys_change() {
  local least=$1
  shift
  cp "$scratch/parked.png" "$scratch/keys-before.png"
  xdotool key --delay 40 "$@"
  wait_settled "$scratch/parked.png"
  [ "$(pixels_differ "$scratch/keys-before.png" "$scratch/parked.png")" -gt "$least" ]
}

# Waits (up to 8 s: the editor stores a moment after typing) until the chapter's text holds $1.
stored() {
  local text=""
  for _ in $(seq 1 40); do
    text=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" text "$novel" "Chapter One" 2>/dev/null || true)
    [[ "$text" == *"$1"* ]] && return 0
    sleep 0.2
  done
  echo "$text" >&2
  return 1
}

# The app bar's more-options menu (its last button), then its entry "Export
# YMRA" by name; then the dialog's settled picture (up to 20 s for the package).
export_from_menu() {
  local x y w h
  cp "$scratch/parked.png" "$scratch/menu-closed.png"
  read -r x y w h < <(window_geometry)
  click_until_changed $((w - 28)) 115 10000 || fail "the more-options menu did not open"
  [ -n "${XVFB_DEBUG:-}" ] && grab_window "$OUT/module-export-menu-$mode.png"
  click_menu_entry "Export YMRA" || fail "the menu has no entry Export YMRA, or it stayed open"
  for _ in $(seq 1 40); do
    park_pointer
    cp "$scratch/parked.png" "$scratch/dialog-a.png"
    sleep 0.5
    park_pointer
    [ "$(pixels_differ "$scratch/dialog-a.png" "$scratch/parked.png")" -eq 0 ] && return 0
  done
  return 0
}

# The editor menu's entry "Edit Stat Block" by name; then the dialog's settled picture.
edit_stat_block_from_menu() {
  local x y w h
  read -r x y w h < <(window_geometry)
  click_until_changed $((w - 28)) 115 10000 || fail "the more-options menu did not open"
  [ -n "${XVFB_DEBUG:-}" ] && grab_window "$OUT/stat-block-menu-$mode.png"
  cp "$scratch/after.png" "$scratch/menu-open.png"
  click_menu_entry "Edit Stat Block" || fail "the menu has no entry Edit Stat Block, or it stayed open"
  park_pointer
  [ "$(pixels_differ "$scratch/menu-open.png" "$scratch/parked.png")" -gt 20000 ] || fail "Edit Stat Block opened nothing"
}

# Waits (up to 8 s) until what `tellwick_seed "$@"` prints (all arguments but
# the last) has a line matching the last argument, a grep pattern.
seed_prints() {
  local pattern=${!#} text=""
  for _ in $(seq 1 40); do
    text=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" "${@:1:$#-1}" 2>/dev/null || true)
    grep -q -- "$pattern" <<<"$text" && return 0
    sleep 0.2
  done
  echo "$text" >&2
  return 1
}

# The centre "x y" (screen) of the topmost showing control whose tooltip or
# name is $1, right of the binder; or, with $2 "press-lowest", the lowest
# showing control named $1 pressed. Light run with AT-SPI only.
atspi_find() {
  /usr/bin/python3 - "$@" <<'PY'
import sys, time
import pyatspi
want, mode = sys.argv[1], (sys.argv[2] if len(sys.argv) > 2 else "centre")
def walk(node, depth, out):
    if node is None or depth > 60:
        return
    try:
        if node.getState().contains(pyatspi.STATE_SHOWING) and want in (node.name, node.description):
            e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            out.append((e.y, e.x, e.width, e.height, node))
        for i in range(node.childCount):
            walk(node.getChildAtIndex(i), depth + 1, out)
    except Exception:
        pass
deadline = time.monotonic() + 10
while time.monotonic() < deadline:
    found = []
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "tellwick":
            walk(app, 0, found)
    found = [f for f in found if f[1] > 540 and f[2] > 0]
    if found:
        found.sort(key=lambda f: (f[0], f[1]))
        if mode == "press-lowest":
            action = found[-1][4].queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            action.doAction(names.index("Press"))
        else:
            y, x, w, h, _ = found[0]
            print(x + w // 2, y + h // 2)
        sys.exit(0)
    time.sleep(0.3)
sys.exit(1)
PY
}

# Opens the module's document titled $1 through the document switcher.
open_document() {
  click_until_changed "${TITLE_X:-368}" "${TITLE_Y:-116}" 5000 || fail "the document switcher did not open"
  xdotool type --delay 30 "$1"
  # The one match, first under the filter.
  click_until_changed "${MATCH_X:-390}" "${MATCH_Y:-199}" 20000 || fail "$1 did not open"
}

# From the home: the card of the project titled $1 (at ($2, $3) without
# AT-SPI) opened into its chapter, the caret at the chapter's end and the
# quick-insert menu open.
menu_at_chapter_end() {
  open_project_card "$1" "$2" "$3" || fail "the card of $1 opened nothing"
  park_pointer
  click_until_changed "${TEXT_X:-840}" "${TEXT_Y:-416}" 0 || true
  xdotool key ctrl+End
  park_pointer
  keys_change 20000 ctrl+slash || fail "Ctrl+/ showed no menu"
}

named() { [ -z "$atspi" ] || [ "$mode" != light ] || /usr/bin/python3 "$(dirname "$0")/atspi_quick_insert.py" names "$@"; }

parts=" ${XVFB_PARTS:-menu pickers export} "
looks=${XVFB_LOOKS:-light}
wanted() { [[ "$parts" == *" $1 "* ]]; }

for mode in $looks; do
  if wanted menu; then
    echo "== the quick-insert menu, button and choice in a novel, $mode"
    seeded "$mode"
    start_app_sized "$data"
    # The novel's card, second on the home.
    open_project_card "The Ferryman's Daughter" "${NOVEL_CARD_X:-420}" "${NOVEL_CARD_Y:-220}" ||
      fail "the novel's card opened nothing"
    park_pointer
    debug_shot "quick-insert-editor-$mode.png"
    # The keyboard in the page, the caret at the end of the last paragraph.
    click_until_changed "${TEXT_X:-840}" "${TEXT_Y:-416}" 0 || true
    xdotool key End
    park_pointer
    keys_change 20000 ctrl+slash || fail "Ctrl+/ showed no menu"
    cp "$scratch/parked.png" "$OUT/quick-insert-menu-$mode.png"
    named "Heading 1, shortcut /h1" || fail "the menu's first entry is not named"
    keys_change 20000 Escape || fail "Escape left the menu open"
    xdotool type --delay 20 " Rain fell on the water."
    stored "Rain fell on the water." || fail "the sentence after the menu was not stored"

    if [ -n "$atspi" ] && [ "$mode" = light ]; then
      /usr/bin/python3 "$(dirname "$0")/atspi_quick_insert.py" press "Quick insert menu" || fail "the button is not named"
    else
      read -r x y w h < <(window_geometry)
      click_until_changed $((w - ${FAB_FROM_END_X:-44})) $((h - ${FAB_FROM_END_Y:-44})) 5000 || fail "the button did not fan out"
    fi
    park_pointer
    cp "$scratch/parked.png" "$OUT/quick-insert-fab-$mode.png"
    named "Insert Scene Break" || fail "the mini item is not named"
    keys_change 5000 Escape || fail "Escape left the button expanded"
    xdotool type --delay 20 " The bell rang twice."
    stored "The bell rang twice." || fail "the sentence after the button was not stored"

    # The menu shown before the filter is typed: letters typed sooner go into the page.
    keys_change 20000 ctrl+slash || fail "Ctrl+/ showed no menu for pov"
    xdotool type --delay 40 "pov"
    keys_change 20000 Return || fail "the point-of-view entry asked nothing"
    cp "$scratch/parked.png" "$OUT/quick-insert-choice-$mode.png"
    keys_change 20000 Escape || fail "Escape left the choice open"
    xdotool type --delay 20 "Nobody answered."
    stored "CHARACTER NAME" || fail "the dismissed choice inserted no heading"
    stored "Nobody answered." || fail "the sentence after the choice was not stored"
    stop_app
  fi

  if wanted pickers; then
    echo "== the location picker of a screenplay scene heading, $mode"
    seeded "$mode" screenplay
    start_app_sized "$data"
    # The screenplay's card, the only one on the home.
    menu_at_chapter_end "Harbour Lights" "${SCRIPT_CARD_X:-160}" "${SCRIPT_CARD_Y:-280}"
    xdotool type --delay 40 "/int"
    keys_change 20000 Return || fail "the scene heading asked for no location"
    cp "$scratch/parked.png" "$OUT/quick-insert-location-picker-$mode.png"
    named "Select Location" "Harbour Office" "Lighthouse Gallery" || fail "the picker does not list the locations"
    keys_change 5000 space || fail "the first location was not taken"
    # The stored text is trimmed at its end, where the heading is.
    scene_line "INT. HARBOUR OFFICE -" || fail "the heading was not stored"
    xdotool type --delay 20 "NIGHT"
    scene_line "INT. HARBOUR OFFICE - NIGHT" || fail "the stored heading is not INT. HARBOUR OFFICE - with the caret after it"
    stop_app
  fi

  if wanted export; then
    echo "== the module export from the editor menu, $mode"
    seeded "$mode"
    start_app_sized "$data"
    [ -n "${XVFB_DEBUG:-}" ] && grab_window "$OUT/module-export-home-$mode.png"
    open_project_card "The Gilded Vault" "${MODULE_CARD_X:-160}" "${MODULE_CARD_Y:-220}" || fail "the module's card opened nothing"
    park_pointer
    debug_shot "module-export-editor-$mode.png"
    export_from_menu
    package=$(find "$data" -name '*.ymra.zip' | head -1)
    [ -n "$package" ] || { cat "$data/run.log" >&2; fail "no package was saved"; }
    # In the exports' own folder, never beside the library's files.
    [ "$(dirname "$package")" = "$data/Documents/Tellwick Exports" ] || fail "the package was saved in $(dirname "$package")"
    cp "$scratch/parked.png" "$OUT/module-export-$mode.png"
    [ "$(pixels_differ "$scratch/menu-closed.png" "$scratch/parked.png")" -gt 20000 ] || fail "the dialog showed nothing"
    # Done: the dialog goes, the editor is back.
    xdotool key Return
    park_pointer
    [ "$(pixels_differ "$scratch/menu-closed.png" "$scratch/parked.png")" -lt 20000 ] || fail "Done left the dialog open"
    /usr/bin/python3 "$ROOT/tests/features/export/ymra/check_package.py" "$ROOT/tests/features/export/ymra/schemas" \
      "$package" >"$scratch/package.txt" || { cat "$scratch/package.txt" >&2; fail "the package failed the outside checks"; }
    for entry in manifest.json content/arrival.md content/into-the-deep.md entities/registry.json maps/index.json \
      world/calendar.json styles/theme.json; do
      grep -qx "$entry" "$scratch/package.txt" || fail "the package lacks $entry"
    done
    grep -q '^assets/avatars/' "$scratch/package.txt" || fail "the package holds no avatar"
    stop_app

    # The module without chapters.
    start_app_sized "$data"
    open_project_card "Starfall Station" "${EMPTY_CARD_X:-680}" "${EMPTY_CARD_Y:-220}" || fail "the second module's card opened nothing"
    park_pointer
    before=$(find "$data" -name '*.ymra*.zip' | wc -l)
    export_from_menu
    cp "$scratch/parked.png" "$OUT/module-export-failed-$mode.png"
    [ "$(find "$data" -name '*.ymra*.zip' | wc -l)" -eq "$before" ] || fail "a module without chapters was saved"
    [ "$(pixels_differ "$scratch/menu-closed.png" "$scratch/parked.png")" -gt 20000 ] || fail "the failed dialog showed nothing"
    stop_app
  fi

  if wanted tabletop; then
    echo "== the tabletop inserts' dialogs in a qob module and the compendium picker, $mode"
    seeded "$mode"
    before=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show seed-qob-chapter)
    start_app_sized "$data"
    [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/launched.png" "$OUT/tabletop-home-$mode.png"
    menu_at_chapter_end "Brightmoor Crossing" "${QOB_CARD_X:-1080}" "${QOB_CARD_Y:-280}"
    # Down to the encounter, the ninth tabletop entry after the twelve others.
    for _ in $(seq 1 20); do xdotool key Down; done
    wait_settled "$scratch/parked.png"
    cp "$scratch/parked.png" "$OUT/quick-insert-menu-tabletop-$mode.png"
    named "Action Sequence, shortcut /encounter" || fail "the encounter entry does not read Action Sequence"
    keys_change 20000 Escape || fail "Escape left the menu open"
    for insert in "dc skill-check-dialog" "room room-entry-insert-dialog" "table random-table-insert-dialog" \
      "stat stat-block-dialog-create"; do
      read -r command picture <<<"$insert"
      park_pointer
      keys_change 20000 ctrl+slash || fail "Ctrl+/ showed no menu for /$command"
      xdotool type --delay 40 "$command"
      keys_change 20000 Return || fail "/$command opened no dialog"
      cp "$scratch/parked.png" "$OUT/$picture-$mode.png"
      keys_change 20000 Escape || fail "Escape left the /$command dialog open"
    done
    # The skill check's placeholder is stored a moment after it went in.
    expected=$(printf '%s\n%s' "$before" "[RS __ ____]")
    for _ in $(seq 1 40); do
      after=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show seed-qob-chapter)
      [ "$(grep -v '^content_version=' <<<"$after")" = "$(grep -v '^content_version=' <<<"$expected")" ] && break
      sleep 0.2
    done
    [ "$(grep -v '^content_version=' <<<"$after")" = "$(grep -v '^content_version=' <<<"$expected")" ] ||
      { echo "$after" >&2; fail "the cancelled inserts changed the chapter"; }
    stop_app

    start_app_sized "$data"
    menu_at_chapter_end "The Gilded Vault" "${MODULE_CARD_X:-160}" "${MODULE_CARD_Y:-220}"
    xdotool type --delay 40 "item"
    keys_change 20000 Return || fail "/item showed no picker"
    cp "$scratch/parked.png" "$OUT/compendium-picker-$mode.png"
    named "Insert Item" "Create new item" "Brass Lantern" || fail "the picker does not list the items"
    keys_change 5000 Return || fail "Insert left the picker open"
    seed_prints rows "$project" '|Untitled Item$' || fail "Insert made no item entry"
    stop_app
  fi

  if wanted statblock; then
    echo "== the seeded stat block edited from the editor menu, $mode"
    seeded "$mode"
    start_app_sized "$data"
    open_project_card "The Gilded Vault" "${MODULE_CARD_X:-160}" "${MODULE_CARD_Y:-220}" || fail "the module's card opened nothing"
    park_pointer
    # Into the first paragraph (above the block), to its end, then one step on to the block.
    click_until_changed "${TEXT_X:-840}" "${FIRST_LINE_Y:-221}" 0 || true
    xdotool key End Right
    park_pointer
    edit_stat_block_from_menu
    cp "$scratch/parked.png" "$OUT/stat-block-dialog-$mode.png"
    named "Edit Stat Block" "Brannoc the Smith" || fail "the dialog does not show the block and its character"
    keys_change 20000 Escape || fail "Escape left the dialog open"
    # The caret is back on the block: a letter typed after it lands in the chapter.
    xdotool key End Right
    xdotool type --delay 40 "The forge roars."
    park_pointer
    debug_shot "stat-block-after-$mode.png"
    seed_prints show seed-vault "The forge roars\." || fail "the text after the dialog was not stored"
    stop_app
  fi

  if wanted edit-dialogs && [ -z "$atspi" ]; then
    echo "== the block cards' edit dialogs skipped: no AT-SPI for Python"
  elif wanted edit-dialogs; then
    echo "== the block cards' edit dialogs, $mode"
    TELLWICK_SEED_EDIT_DIALOGS=1 seeded "$mode"
    start_app_sized "$data"
    open_project_card "The Gilded Vault" "${MODULE_CARD_X:-160}" "${MODULE_CARD_Y:-220}" || fail "the module's card opened nothing"
    park_pointer
    n=0
    for kind in callout footnote gm-note npc-dialogue dual-dialogue room-entry random-table ability affiliation quest \
      item recipe; do
      title="Edit $(sed 's/-/ /g; s/\b\(.\)/\u\1/g; s/Gm/GM/; s/Npc/NPC/' <<<"$kind")"
      open_document "$title"
      park_pointer
      debug_shot "edit-document-$kind-$mode.png"
      read -r ex ey < <(atspi_find Edit) || fail "$title: no Edit button found"
      [ -n "${XVFB_DEBUG:-}" ] && echo "   $title: Edit at $ex $ey"
      cp "$scratch/parked.png" "$scratch/card.png"
      xdotool mousemove --sync "$ex" "$ey" click 1
      park_pointer
      [ "$(pixels_differ "$scratch/card.png" "$scratch/parked.png")" -gt 20000 ] || fail "$title: Edit opened nothing"
      cp "$scratch/parked.png" "$OUT/$kind-edit-dialog-$mode.png"
      if [ "$kind" = item ]; then
        # The name has the keyboard: a new name, saved through the dialog's Save.
        xdotool key End
        xdotool type --delay 30 " Relit"
        atspi_find Save press-lowest || fail "the item dialog has no Save"
        seed_prints block "seed-edit-$n" "seed-edit-block-$n" "^fields.name=Lantern of Revealing Relit$" ||
          fail "the saved item was not stored"
        # The copy into the linked entry goes after the save, never waited on.
        entry=$(TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" block "seed-edit-$n" "seed-edit-block-$n" |
          sed -n 's/^linkedCompendiumId=//p')
        [ -n "$entry" ] || fail "the item block is not linked"
        seed_prints metadata "$entry" '"name":"Lantern of Revealing Relit"' || fail "the linked entry did not take the save"
        park_pointer
      else
        keys_change 20000 Escape || fail "$title: Escape left the dialog open"
      fi
      # The keyboard is back in the page: a sentence at the document's end is stored.
      xdotool key ctrl+End
      xdotool type --delay 30 " Typed after $n."
      seed_prints show "seed-edit-$n" "Typed after $n\." || fail "$title: the text after the dialog was not stored"
      n=$((n + 1))
    done
    stop_app
  fi
done
echo "ok"
