#!/usr/bin/env bash
# The keyboard alone, with the accessibility bridge on, in the real binary on
# an X display with a window manager, over a library the seed tool writes
# (three chapters of a small manuscript written here):
#   (always) the welcome tutorial of the first start: Tab and Shift+Tab stay
#      on its Got it, whose Return leaves the focus on the home's search field,
#      with its mark. Tutorials are on, every one seen but the welcome, the
#      editor's, the compile studio's and Settings'.
#   home: Tab walks the projects home; New Project opens by Return, the
#      Novel format's combo boxes are named by their labels, Down on Story
#      structure is told to a reader, and Escape gives the keys back to its button.
#   editor: the project's card is reached by Tab and opened with Enter; the
#      editor's tutorial over it closes by Space with the caret in its chapter;
#      the sidebar's destinations open by their Press, each marked selected;
#      the binder's Add Document names its combo boxes by their labels;
#      Ctrl+Shift+B twice (hide, show) hands the keys from
#      the text to the binder's rows, Down and Enter open the second chapter and
#      the words typed land in it; after the quick switcher (Ctrl+O) the words
#      typed land in the third.
#   editor-walk: Tab walks the editor screen, stepping over the manuscript's
#      text (which keeps Tab for itself).
#   compile: Ctrl+Shift+M opens the compile studio, whose tutorial's Got it
#      (Return) leaves the focus on the first step, with its mark; Tab walks
#      it; its device preview covers it and Tab stays inside the preview;
#      Export's save dialog opens in Documents/Tellwick Exports and the book
#      saved lands there; Escape on "Export Complete" gives the focus back
#      where it was, with its mark.
#   settings: the Settings tutorial keeps Tab on its Got it, Space closes it
#      and the focus shows on Settings' first setting, Theme; Tab walks Settings.
# The window after each tutorial, Ctrl+Shift+M and Escape goes to the output
# folder as focus-after-*.png.
# Every walk fails on a focused control without a name, a visible control Tab
# never reaches, a focus behind a covering page, a nameless focusable element,
# a combo box no label names or one named by its value, two controls on screen with one name, or more
# than one element focused at once (tests/app/atspi_keyboard_walk.py).
#
# Usage: tests/app/xvfb_keyboard_check.sh [build-dir] [output-dir]
#   XVFB_PARTS   the parts to run (default "home editor editor-walk compile settings")
# Exits 77 when the X tools or pyatspi are missing.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_tools
xvfb_need_atspi

xvfb_begin
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb_scratch
walker() { /usr/bin/python3 "$ROOT/tests/app/atspi_keyboard_walk.py" "$@"; }

manuscript="$scratch/manuscript.md"
cat >"$manuscript" <<'MD'
# The First Road

Mara left the harbour before the bells. The road was wet and empty.

# The Second Road

At the mill the road split in two, and Ian chose the ferry.

# The Third Road

The inn was full of strangers, and one of them knew her name.
MD

xvfb_data_folder
# Tutorials on, each one seen but the four this check closes.
python3 - "$ROOT/src/features/tutorials/domain/tutorial_id.cpp" >"$data/config/preferences.json" <<'PY'
import json, re, sys
names = re.findall(r'"([a-zA-Z]+)"', open(sys.argv[1]).read())
prefs = {"onboarding_completed": {"type": "bool", "value": True},
         "tutorials_globally_enabled": {"type": "bool", "value": True}}
for name in names:
    if name not in ("welcome", "editor", "compile", "settings"):
        prefs["tutorial_seen_" + name] = {"type": "bool", "value": True}
print(json.dumps(prefs))
PY
TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" seed "$manuscript" chapter1 >"$data/seed.txt" \
  || fail "the seed tool failed"

parts=" ${XVFB_PARTS:-home editor editor-walk compile settings} "
wanted() { [[ "$parts" == *" $1 "* ]]; }

start_app_sized "$data"
atspi names "Project The Lantern Road" >/dev/null || fail "the home never listed the project"
# The window as it is after `$1`, its focus mark included.
picture() { grab_window "$OUT/focus-after-$1.png" || true; }
# A tutorial: `$1` names it in messages, `$2` closes it, `$3` is where the focus lands.
close_tutorial() {
  atspi names "push button::Got it" >/dev/null || fail "the $1 tutorial did not show"
  walker stays Tab "Got it" || fail "Tab left the $1 tutorial's Got it"
  walker stays shift+Tab "Got it" || fail "Shift+Tab left the $1 tutorial's Got it"
  walker key "$2" "$3" || fail "$2 on the $1 tutorial's Got it left the focus elsewhere than $3"
}
close_tutorial welcome Return "Search projects"
walker shows "Search projects" || fail "after the welcome tutorial the search field shows no focus"
picture home-tutorial

if wanted home; then
  walker walk home 80 || fail "the keyboard walk of the home failed"
  walker tab-to "Create new project" 20 || fail "Tab never reached Create new project"
  walker key Return >/dev/null || true
  # A novel offers its story structure.
  walker tab-to "Novel format" 20 || fail "Tab never reached the New Project dialog's Novel format"
  walker key space >/dev/null || true
  outcome shows "label::Story structure (optional)" >/dev/null || fail "the Novel format offered no story structure"
  walker combos "Create project dialog" || fail "the New Project dialog's combo boxes are not named by their labels"
  walker tab-to "Story structure" 10 || fail "Tab never reached the Story structure"
  walker announces "Story structure" || fail "a new story structure was not told to a screen reader"
  walker key Escape "Create new project" || fail "Escape on the New Project dialog left the focus elsewhere than Create new project"
fi

if wanted editor || wanted editor-walk || wanted compile; then
  walker tab-to "Project The Lantern Road" 80 || fail "Tab never reached the project's card"
  xdotool key Return
  atspi gone "Project The Lantern Road" 40 || fail "Enter on the card opened nothing"
  close_tutorial editor space "Document text"
  wait_settled "$scratch/project.png"
  picture editor-tutorial
fi

if wanted editor; then
  # The sidebar's destinations are page tabs: Press opens one and marks it alone.
  for destination in "Plot Grid" "Outliner" "Editor"; do
    atspi press "page tab::$destination" >/dev/null || fail "no sidebar destination $destination to press"
    outcome shows "page tab::$destination [selected]" >/dev/null || fail "Press on $destination did not select it"
  done
  outcome absent "page tab::Plot Grid [selected]" >/dev/null || fail "Plot Grid stayed selected after Editor opened"
  atspi names "Document text" >/dev/null || fail "Press on Editor did not bring the text back"
  # The binder's add button, its menu's Document: Add Document names its type by its label.
  read -r bx by < <(atspi centre "Add..." 10) || fail "the binder has no add button"
  xdotool mousemove --sync "$bx" "$by" click 1
  click_menu_entry "Document" || fail "the binder's add button opened no menu with Document"
  walker combos "Add Document" || fail "the Add Document dialog's combo boxes are not named by their labels"
  xdotool key Escape
  atspi gone "Document Type" 10 || fail "Escape did not close the Add Document dialog"
  park_pointer
  atspi focus "Document text" >/dev/null || true
fi

if wanted editor || wanted editor-walk; then
  # The project reopens its chapter with the caret in the text, which keeps
  # Tab for itself: the binder's key, hiding and showing it, gives its rows the keys.
  walker key ctrl+shift+b >/dev/null || true
  walker key ctrl+shift+b "Binder document list" || fail "the binder's key did not give its rows the keyboard"
  # The open chapter's row has the focus; the next row is the second chapter.
  walker key Down >/dev/null || true
  walker key Return "Document text" || fail "Enter on a chapter's row left the caret outside its text"
  wait_settled "$scratch/second.png"
  xdotool type --delay 30 "Typed by keys alone. "
  xdotool key ctrl+s
  xdotool key ctrl+o
  sleep 1
  xdotool type --delay 30 "Third Road"
  sleep 1
  walker key Return "Document text" || fail "after the quick switcher the caret is not in the document's text"
  wait_settled "$scratch/third.png"
  xdotool type --delay 30 "Switched and typed. "
  xdotool key ctrl+s
  sleep 1
  # Ctrl+Tab ten times, then Ctrl+Shift+Tab ten times: each opens another
  # chapter with the caret in its text, the way back retraces the way there,
  # and the application lives on. The screen logs each switch by ids.
  switches() { grep -c "route document " "$data/run.log" || true; }
  switched() { [ "$(switches)" -ge "$1" ]; }
  before=$(switches)
  for press in $(seq 1 20); do
    combo=ctrl+Tab
    [ "$press" -gt 10 ] && combo=ctrl+shift+Tab
    walker key "$combo" "Document text" >/dev/null || fail "$combo ($press) left the caret outside a document's text"
    wait_until switched $((before + press)) || fail "$combo ($press) opened no document"
    kill -0 "$app_pid" 2>/dev/null || fail "$combo ($press) ended the application"
  done
  grep "route document " "$data/run.log" | tail -n 20 | sed 's/.*route document //' | python3 -c '
import sys
moves = [line.split(" -> ") for line in sys.stdin.read().split("\n") if line]
assert len(moves) == 20, moves
assert all(a != b and b != "none" for a, b in moves), moves
forward, back = moves[:10], moves[10:]
assert [a for a, _ in reversed(forward)] == [b for _, b in back], moves
assert all(moves[i][1] == moves[i + 1][0] for i in range(19)), moves
assert {"seed-chapter1", "seed-chapter2", "seed-chapter3"} <= {b for _, b in forward}, moves
' || fail "Ctrl+Tab and Ctrl+Shift+Tab did not walk the chapters there and back"
  if wanted editor-walk; then
    walker walk editor 200 || fail "the keyboard walk of the editor screen failed"
  fi
fi

if wanted compile; then
  # From the text, where the compile key is bound.
  atspi focus "Binder document list" >/dev/null || true
  walker key Return "Document text" >/dev/null || true
  xdotool key ctrl+shift+m
  atspi names "Save current export settings as a preset" >/dev/null || fail "Ctrl+Shift+M opened no compile studio"
  # Ctrl+Shift+M put the keys on the first step, where the tutorial gives them back.
  first_step="Preset, Choose a starting point"
  close_tutorial compile Return "$first_step"
  walker shows "$first_step" || fail "after Ctrl+Shift+M and the tutorial the first step shows no focus"
  wait_settled "$scratch/compile.png"
  picture ctrl-shift-m
  walker walk compile 160 || fail "the keyboard walk of the compile studio failed"
  # On through the steps to the last, which offers the device preview.
  # A press while a step is still coming in can be lost under load: Continue
  # until the last step offers the preview, a bounded number of times.
  for _ in 1 2 3 4 5 6; do
    atspi centre "Preview export on device" 4 >/dev/null && break
    atspi press "Continue" >/dev/null || atspi centre "Preview export on device" 15 >/dev/null ||
      fail "no Continue in the compile studio"
  done
  # The preview lays the book out before it shows: a generous bound under load.
  atspi press "Preview export on device" >/dev/null || fail "no device preview button"
  atspi centre "Export Preview" 90 >/dev/null || fail "the device preview did not open"
  wait_settled "$scratch/preview.png"
  walker walk preview 40 "Export Preview" || fail "Tab left the device preview"
  xdotool key Escape
  # The save dialog opens in the exports' own folder, not among the library's
  # files, and the book saved from it lands there.
  before_export=$(walker focused) || fail "nothing had the focus before Export"
  atspi press "push button::Export" >/dev/null || fail "no Export button"
  exports="$data/Documents/Tellwick Exports"
  outcome shows "dialog::Save Export" "combo box::$exports" >/dev/null ||
    fail "the save dialog did not open in $exports"
  xdotool key Return
  for _ in $(seq 1 120); do [ -s "$exports/The_Lantern_Road.pdf" ] && break; sleep 0.5; done
  [ -s "$exports/The_Lantern_Road.pdf" ] || fail "the export was not saved in $exports"
  outcome shows "Export Complete" >/dev/null || fail "the export did not finish"
  walker key Escape "$before_export" || fail "Escape on Export Complete left the focus elsewhere than $before_export"
  walker shows "$before_export" || fail "after Export Complete $before_export shows no focus"
  picture export-complete
fi

if wanted settings; then
  # From the home its button, from inside the project the top bar's.
  settings_button="Open settings"
  if wanted editor || wanted editor-walk || wanted compile; then settings_button="Settings"; fi
  atspi press "$settings_button" >/dev/null || fail "no $settings_button button"
  atspi names "Dyslexia-Friendly Mode" >/dev/null || fail "Settings did not open"
  atspi names "push button::Got it" >/dev/null || fail "the settings tutorial did not show"
  walker stays Tab "Got it" || fail "Tab left the settings tutorial's Got it"
  walker stays shift+Tab "Got it" || fail "Shift+Tab left the settings tutorial's Got it"
  walker key space >/dev/null || true
  atspi gone "push button::Got it" >/dev/null || fail "Space on Got it did not close the settings tutorial"
  [ "$(walker focused)" = Theme ] || fail "Settings gave the keys to $(walker focused), not to its first setting, Theme"
  walker shows Theme || fail "after the settings tutorial Theme shows no focus"
  picture settings-tutorial
  wait_settled "$scratch/settings.png"
  walker walk settings 200 || fail "the keyboard walk of Settings failed"
fi

stop_app
if wanted editor; then
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show seed-chapter2 | grep -q "Typed by keys alone" \
    || fail "the words typed after Enter in the binder did not land in the second chapter"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show seed-chapter3 | grep -q "Switched and typed" \
    || fail "the words typed after the quick switcher did not land in the third chapter"
fi
echo "keyboard check passed"
