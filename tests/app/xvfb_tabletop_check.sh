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
#   export: the module ("The Gilded Vault", first on the home) opened into its
#      chapter; the editor menu's "Export YMRA" runs
#      the dialog to "Export Complete" with its warnings
#      (module-export-<look>.png) and Done closes it; then the project
#      without chapters ("Starfall Station", third) ends in "Export Failed"
#      (module-export-failed-<look>.png). The saved package passes
#      tests/features/export/ymra/check_package.py (unzip, zipinfo, bsdtar,
#      Python's zipfile, every JSON entry re-dumped and validated by our
#      schemas) and holds the seeded chapters and entities.
# Keys go to the focused control; the clicks are on the project card and the page.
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

for tool in xvfb-run xwd xwininfo xprop xdotool convert compare dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

xvfb_enter "$0" "$BUILD" "$OUT"
xvfb_start_wm || { echo "skipped: no window manager"; exit 77; }
# The accessible tree is offered on the run's own D-Bus session.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
atspi=""
/usr/bin/python3 -c "import pyatspi" 2>/dev/null && atspi=1

scratch=$(mktemp -d)
made+=("$scratch")

seeded() {
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$1\"}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" "${2:-tabletop}" >"$data/seed.txt" || fail "the seed tool failed"
  novel=$(sed -n 's/^novel=//p' "$data/seed.txt")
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

launch() {
  start_app "$1"
  app_win=$(wait_window "$app_pid")
  [ -n "$app_win" ] || { cat "$1/run.log" >&2; fail "tellwick showed no window"; }
  xdotool windowsize --sync "$app_win" 1280 800 || true
  xdotool windowmove --sync "$app_win" 0 0 || true
  wait_settled "$scratch/launched.png"
}

debug_shot() { [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/$1" || true; }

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
# YMRA" (the second of the right-hand column's Advanced group in a tabletop
# module); then the dialog's settled picture (up to 20 s for the package).
export_from_menu() {
  local x y w h
  cp "$scratch/parked.png" "$scratch/menu-closed.png"
  read -r x y w h < <(window_geometry)
  click_until_changed $((w - 28)) 115 10000 || fail "the more-options menu did not open"
  [ -n "${XVFB_DEBUG:-}" ] && grab_window "$OUT/module-export-menu-$mode.png"
  click_until_changed $((w - ${YMRA_ENTRY_FROM_END_X:-172})) "${YMRA_ENTRY_Y:-85}" 20000 || fail "Export YMRA opened nothing"
  for _ in $(seq 1 40); do
    park_pointer
    cp "$scratch/parked.png" "$scratch/dialog-a.png"
    sleep 0.5
    park_pointer
    [ "$(pixels_differ "$scratch/dialog-a.png" "$scratch/parked.png")" -eq 0 ] && return 0
  done
  return 0
}

named() { [ -z "$atspi" ] || [ "$mode" != light ] || /usr/bin/python3 "$(dirname "$0")/atspi_quick_insert.py" names "$@"; }

parts=" ${XVFB_PARTS:-menu pickers export} "
looks=${XVFB_LOOKS:-light}
wanted() { [[ "$parts" == *" $1 "* ]]; }

for mode in $looks; do
  if wanted menu; then
    echo "== the quick-insert menu, button and choice in a novel, $mode"
    seeded "$mode"
    launch "$data"
    # The novel's card, second on the home.
    click_until_changed "${NOVEL_CARD_X:-420}" "${NOVEL_CARD_Y:-220}" 50000 || fail "the project card opened nothing"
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

    xdotool key ctrl+slash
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
    launch "$data"
    # The screenplay's card, the only one on the home.
    click_until_changed "${SCRIPT_CARD_X:-160}" "${SCRIPT_CARD_Y:-280}" 50000 || fail "the project card opened nothing"
    park_pointer
    click_until_changed "${TEXT_X:-840}" "${TEXT_Y:-416}" 0 || true
    xdotool key ctrl+End
    park_pointer
    keys_change 20000 ctrl+slash || fail "Ctrl+/ showed no menu"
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
    launch "$data"
    [ -n "${XVFB_DEBUG:-}" ] && grab_window "$OUT/module-export-home-$mode.png"
    click_until_changed "${MODULE_CARD_X:-160}" "${MODULE_CARD_Y:-220}" 50000 || fail "the module's card opened nothing"
    park_pointer
    debug_shot "module-export-editor-$mode.png"
    export_from_menu
    package=$(find "$data" -name '*.ymra.zip' | head -1)
    [ -n "$package" ] || { cat "$data/run.log" >&2; fail "no package was saved"; }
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

    # The module without chapters, last on the home.
    launch "$data"
    click_until_changed "${EMPTY_CARD_X:-680}" "${EMPTY_CARD_Y:-220}" 50000 || fail "the second module's card opened nothing"
    park_pointer
    before=$(find "$data" -name '*.ymra*.zip' | wc -l)
    export_from_menu
    cp "$scratch/parked.png" "$OUT/module-export-failed-$mode.png"
    [ "$(find "$data" -name '*.ymra*.zip' | wc -l)" -eq "$before" ] || fail "a module without chapters was saved"
    [ "$(pixels_differ "$scratch/menu-closed.png" "$scratch/parked.png")" -gt 20000 ] || fail "the failed dialog showed nothing"
    stop_app
  fi
done
echo "ok"
