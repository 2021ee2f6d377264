#!/usr/bin/env bash
# Style analysis in the real binary on an X display, against
# tests/app/fake_pro_writing_aid.py as the configured style service on this
# computer (it answers only the made-up key below):
#   1. Settings, "Grammar & Style": the made-up key typed into "API Key" and
#      "Save key" gives "API key configured" (settings-grammar-style-<look>.png).
#      The key's text is in the key store under "prowritingaid_api_key" and
#      nowhere in the data folder: not in its files (the config folder
#      among them) and not in a dump of the decrypted library.
#   2. "Back" leaves the settings for the projects home.
#   3. The seeded chapter's "Style Analysis" (editor menu): the fake got one
#      request with the key, and the report shows beside the page
#      at 1280 x 800 (style-report-1280-<look>.png), every score row inside
#      the window; its "Close" takes it away.
#
# Usage: tests/app/xvfb_style_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS      the looks (default "light"; ./dev shots: "light dark")
#   XVFB_DEBUG      set: pictures of the steps in between too
# Exits 77 without the X tools or the accessibility bindings.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_novel
xvfb_need_tools python3 secret-tool
xvfb_need_atspi

xvfb_begin
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb_scratch

xvfb_novel_manuscript

# Made up for this check; no service knows it.
style_key="made-up-licence-7d1e9c"
fake_dir=$(mktemp -d)
made+=("$fake_dir")
python3 "$ROOT/tests/app/fake_pro_writing_aid.py" "$fake_dir" "$style_key" 600 >"$fake_dir/log" 2>&1 &
started+=("$!")
wait_until test -s "$fake_dir/port" || fail "the style fake did not start"
endpoint="http://127.0.0.1:$(cat "$fake_dir/port")"

requests() { [ -f "$fake_dir/requests" ] && wc -l <"$fake_dir/requests" || echo 0; }
stored_key() { secret-tool lookup user prowritingaid_api_key 2>/dev/null || true; }
key_stored() { [ "$(stored_key)" = "$style_key" ]; }

# Every text of the library on stdout, read as the application opens it (its
# key from the key store, through its own key derivation): a read that fails
# fails the check.
library_dump() { TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" dump; }

for mode in ${XVFB_LOOKS:-light}; do
  echo "== the ProWritingAid key in Settings, $mode"
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$mode\"}, \
\"prowritingaid_endpoint\": {\"type\": \"string\", \"value\": \"$endpoint\"}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" seed "$manuscript" chapter1 >"$data/seed.txt" \
    || fail "the seed tool failed"
  secret-tool clear user prowritingaid_api_key 2>/dev/null || true
  export TELLWICK_TEST_START_ROUTE=/app/settings
  start_app_sized "$data"
  unset TELLWICK_TEST_START_ROUTE
  park_pointer
  atspi focus "API Key" >/dev/null || fail "the settings show no \"API Key\" field"
  xdotool type --delay 5 "$style_key"
  atspi press "Save key" >/dev/null || fail "no \"Save key\""
  atspi names "API key configured" >/dev/null || { park_pointer; debug_shot "style-key-unsaved-$mode.png"; fail "the key was not saved"; }
  wait_until key_stored || fail "the key store does not hold prowritingaid_api_key"
  # The section in view for the picture: wheel notches over the list until
  # the key's row sits in the window's lower half.
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + w / 2)) $((y + h / 2))
  for _ in $(seq 1 20); do
    read -r cx cy < <(atspi centre "API key configured" 5) || break
    [ "$cy" -gt $((y + h * 3 / 4)) ] || break
    xdotool click 5
    wait_settled "$scratch/scrolled.png"
  done
  atspi gone "ProWritingAid API key saved" 20 >/dev/null || true
  park_pointer
  cp "$scratch/parked.png" "$OUT/settings-grammar-style-$mode.png"
  echo "   $OUT/settings-grammar-style-$mode.png"

  ! grep -rqF -- "$style_key" "$data" || fail "a file of the data folder holds the key: $(grep -rlF -- "$style_key" "$data" | head -3)"
  library_dump >"$scratch/dump.txt" || fail "the library could not be read as the application opens it"
  grep -q "^documents|content|" "$scratch/dump.txt" || fail "the library read holds no document content"
  ! grep -qF -- "$style_key" "$scratch/dump.txt" || fail "the library holds the key"
  rm -f "$scratch/dump.txt"
  echo "   the key is in the key store only"

  atspi press "Back" >/dev/null || fail "no \"Back\" in the settings"
  atspi centre "Project The Lantern Road" 40 >/dev/null || fail "\"Back\" did not return to the projects home"
  echo "   back to the projects home"

  echo "== the style report beside the chapter, $mode"
  # A laptop's screen: the binder, the page and the panel in 1280 x 800.
  xdotool windowsize --sync "$app_win" 1280 800 || true
  wait_settled "$scratch/wide.png"
  open_project_card "The Lantern Road" 160 220 || fail "the project card opened nothing"
  park_pointer
  before=$(requests)
  read -r x y w h < <(window_geometry)
  click_until_changed $((w - 28)) 115 10000 || fail "the more-options menu did not open"
  click_menu_entry "Style Analysis" || fail "the menu has no entry Style Analysis, or it stayed open"
  more_requests_than() { [ "$(requests)" -gt "$1" ]; }
  wait_until more_requests_than "$before" || fail "the style fake got no request"
  tail -1 "$fake_dir/requests" | grep -q '^/api/async/text key [1-9]' || fail "the request had no key or no text: $(tail -1 "$fake_dir/requests")"
  atspi centre "Close" 20 >/dev/null && atspi names "Readability" "Pacing" >/dev/null ||
    { park_pointer; debug_shot "style-report-missing-$mode.png"; fail "the report did not show"; }
  park_pointer
  cp "$scratch/parked.png" "$OUT/style-report-1280-$mode.png"
  echo "   $OUT/style-report-1280-$mode.png"
  # Every score row reads whole: its label and value end before the panel's
  # scroll bar (the window's edge where there is none).
  /usr/bin/python3 - <<'PY' || fail "the style panel's score rows reach past its edge"
import sys
import pyatspi

def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)

def box(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height

desktop = pyatspi.Registry.getDesktop(0)
app = next((a for a in desktop if a is not None and a.name == "tellwick"), None)
window = next((w for w in app if w.getState().contains(pyatspi.STATE_SHOWING)), None) if app else None
if window is None:
    sys.exit("no tellwick window")
wx, wy, ww, wh = box(window)
rows = ["Flesch-Kincaid", "Gunning Fog", "Coleman-Liau", "Avg sentence length", "Avg word length"]
found = {}
bars = []
for node in walk(window):
    if not node.getState().contains(pyatspi.STATE_SHOWING):
        continue
    if node.name in rows and node.childCount >= 2:
        # The row (its label and value), not the label of the same name.
        found[node.name] = node
    elif node.getRole() == pyatspi.ROLE_SCROLL_BAR:
        x, y, w, h = box(node)
        if h > w:
            bars.append((x, y, h))
bad = []
for name in rows:
    node = found.get(name)
    if node is None:
        bad.append(name + ": not shown")
        continue
    rx, ry, rw, rh = box(node)
    beside = [bx for bx, by, bh in bars if bx > rx and by <= ry <= by + bh]
    right = min(beside) if beside else wx + ww
    for part in [node] + [node.getChildAtIndex(i) for i in range(node.childCount)]:
        x, y, w, h = box(part)
        if w <= 0 or x < wx or x + w > right:
            bad.append("%s: %r at %d+%d past the panel's edge at %d" % (name, part.name, x, w, right))
if bad:
    sys.exit("; ".join(bad))
PY
  echo "   the score rows lie inside the panel"
  atspi press "Close" >/dev/null || fail "the report has no \"Close\""
  atspi gone "Readability" 20 >/dev/null || fail "\"Close\" left the report open"
  stop_app
  secret-tool clear user prowritingaid_api_key 2>/dev/null || true
  echo "   the report closed"
done
echo "ok"
