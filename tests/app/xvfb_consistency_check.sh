#!/usr/bin/env bash
# The consistency check in the real binary on an X display, signed in against
# a tenant of the loopback test backend (started by this script) whose hosted
# assistant answers one error and one warning:
#   1. the writer signs in by e-mail on "/auth/sign-in" (first look only; the
#      key store keeps the session for the next);
#   2. the seeded novel's first chapter opens in the editor; the editor menu's
#      "Consistency Check" asks the proxy once, with the chapter's plain text
#      under "## Current Document" and its title, and the results dialog shows
#      over the editor (consistency-results-<look>.png);
#   3. its "Close" returns to the editor as it was.
#
# Usage: tests/app/xvfb_consistency_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS      the looks (default "light"; ./dev shots: "light dark")
#   XVFB_DEBUG      set: pictures of the steps in between too
# Exits 77 without the X tools, AT-SPI or the test backend's packages.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_novel
xvfb_backend_ready secret-tool || { echo "skipped: $skip_reason"; exit 77; }
xvfb_need_atspi

xvfb_begin
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb_backend
xvfb_scratch
xvfb_novel_manuscript
email=checker@example.test
password=pass-word-3
session_key=backend_session
proxy=/functions/v1/ai-chat-proxy

press() { /usr/bin/python3 "$(dirname "$0")/atspi_quick_insert.py" press "$1"; }

# The proxy's requests: how many, or (with "last") the last one's system prompt.
proxy_requests() {
  control GET "/tenants/$tenant/requests" | python3 -c '
import json, sys
sent = [r for r in json.load(sys.stdin) if r["method"] == "POST" and r["path"] == sys.argv[1]]
if sys.argv[2] == "last":
    print(sent[-1]["json"]["systemInstruction"]["parts"][0]["text"] if sent else "")
else:
    print(len(sent))' "$proxy" "${1:-count}"
}
password_grants() {
  control GET "/tenants/$tenant/requests" | python3 -c '
import json, sys
print(sum(1 for r in json.load(sys.stdin) if r["path"] == "/auth/v1/token" and "password" in json.dumps(r["query"])))'
}
signed_in() { [ "$(password_grants)" -ge 1 ]; }
asked_once() { [ "$(proxy_requests)" -eq "$1" ]; }

control POST "/tenants/$tenant/users" "{\"email\": \"$email\", \"password\": \"$password\", \"confirmed\": true}" >/dev/null
reply='[{"severity":"error","description":"Mara'"'"'s eyes are grey in the first scene and green by the harbour.","suggestion":"Choose one colour and keep it.","sourceReference":"her green eyes"},{"severity":"warning","description":"The storm begins at dawn and again at noon on the same day.","suggestion":"Say how much time has passed.","sourceReference":"the noon storm"}]'
control POST "/tenants/$tenant/scripts" "$(python3 -c 'import json, sys; print(json.dumps({"path": sys.argv[1], "ai": {"chunks": [sys.argv[2]]}}))' "$proxy" "$reply")" >/dev/null
secret-tool clear user "$session_key" 2>/dev/null || true

first=1
for mode in ${XVFB_LOOKS:-light}; do
  echo "== the consistency check over the seeded chapter, signed in, $mode"
  # Signed in without cloud sync: no sync notices over the pictures.
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$mode\"}, \"cloud_sync_enabled\": {\"type\": \"bool\", \"value\": false}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" seed "$manuscript" chapter1 >"$data/seed.txt" ||
    fail "the seed tool failed"
  if [ -n "$first" ]; then
    export TELLWICK_TEST_START_ROUTE=/auth/sign-in
    start_app_sized "$data"
    unset TELLWICK_TEST_START_ROUTE
    park_pointer
    click_until_changed "${EMAIL_X:-640}" "${EMAIL_Y:-358}" 0 || true
    xdotool type --delay 20 "$email"
    xdotool key Return
    xdotool type --delay 20 "$password"
    xdotool key Return
    wait_until signed_in || fail "the backend saw no password sign-in"
    park_pointer
    debug_shot "consistency-home-$mode.png"
    stop_app
    first=""
  fi

  # Signed in from the key store: the home, then the project, whose editor reopens the chapter.
  start_app_sized "$data"
  open_project_card "The Lantern Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  park_pointer
  cp "$scratch/parked.png" "$scratch/editor.png"
  debug_shot "consistency-editor-$mode.png"
  before=$(proxy_requests)

  read -r x y w h < <(window_geometry)
  click_until_changed $((w - 28)) 115 10000 || fail "the more-options menu did not open"
  [ -n "${XVFB_DEBUG:-}" ] && grab_window "$OUT/consistency-menu-$mode.png"
  click_menu_entry "Consistency Check" || fail "the menu has no entry Consistency Check, or it stayed open"
  wait_until asked_once $((before + 1)) || fail "the hosted proxy was not asked"
  sleep 1
  park_pointer
  cp "$scratch/parked.png" "$OUT/consistency-results-$mode.png"
  echo "   $OUT/consistency-results-$mode.png"
  [ "$(pixels_differ "$scratch/editor.png" "$scratch/parked.png")" -gt 50000 ] || fail "no results dialog showed"
  prompt=$(proxy_requests last)
  grep -q '^## Current Document$' <<<"$prompt" || fail "the request carries no current document"
  grep -q '"nodes"' <<<"$prompt" && fail "the request carries the stored JSON, not the text"
  grep -q 'consistency checker for the project "' <<<"$prompt" || fail "the request names no title"

  press "Close" || fail "the results have no Close"
  park_pointer
  [ "$(pixels_differ "$scratch/editor.png" "$scratch/parked.png")" -lt 20000 ] || {
    cp "$scratch/parked.png" "$OUT/consistency-not-closed-$mode.png"
    fail "Close did not return to the editor"
  }
  [ "$(proxy_requests)" -eq $((before + 1)) ] || fail "the proxy was asked more than once"
  stop_app
  echo "   the results closed back to the editor"
done
echo "ok"
