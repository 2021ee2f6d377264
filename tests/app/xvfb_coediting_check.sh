#!/usr/bin/env bash
# Co-editing in the real binary on an X display, against a tenant of the
# loopback test backend that this script starts for itself:
#   1. the writer's project and document are on the tenant; the writer signs
#      in on "/auth/sign-in" and the library takes them in with its first sync;
#   2. the library opened again on the document's editor (its route through
#      TELLWICK_TEST_START_ROUTE): the editor menu's "Co-Editing" joins the
#      document's channel (the relay's log shows the join answered), and the
#      menu then offers "Leave Co-Editing" in the entry's place
#      (editor-coediting-<look>.png, the window with the menu open);
#   3. "Leave Co-Editing" leaves the channel, and the entry's place shows
#      "Co-Editing" again.
# The menu button is found by its accessible name (tests/app/atspi_quick_insert.py),
# the menu's rows by their place (COEDITING_X, COEDITING_Y, COEDITING_ROW).
#
# Usage: tests/app/xvfb_coediting_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS      the looks (default "light"; ./dev shots: "light dark")
#   XVFB_DEBUG      set: pictures of the steps in between too
# Exits 77 without the X tools, pyatspi or the test backend's packages.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_backend_ready secret-tool || { echo "skipped: $skip_reason"; exit 77; }
xvfb_need_atspi

xvfb_begin

xvfb_backend
xvfb_scratch
email=co-writer@example.test
password=pass-word-3
session_key=backend_session
project=6a1e0c9b-3f2d-4c5e-8b7a-0d1c2e3f4a01
document=6a1e0c9b-3f2d-4c5e-8b7a-0d1c2e3f4a02
topic="realtime:doc:$document"

password_grants() { [ "$(requests_to POST /auth/v1/token password)" -ge 1 ]; }
streamed() {
  control GET "/tenants/$tenant/requests" | python3 -c '
import json, sys
sys.exit(0 if any(r["path"].endswith("/sync/stream") for r in json.load(sys.stdin)) else 1)'
}

# Whether the relay logged a frame `$1` (in or out) of event `$2` on the document's topic, with `$3` in it.
relay_logged() {
  control GET "/tenants/$tenant/realtime" | python3 -c '
import json, sys
d, event, topic, text = sys.argv[1:5]
sys.exit(0 if any(e.get("dir") == d and e.get("event") == event and e.get("topic") == topic and text in json.dumps(e)
                  for e in json.load(sys.stdin)) else 1)' "$1" "$2" "$topic" "${3:-}"
}
joined() { relay_logged out phx_reply '"ok"'; }
left() { relay_logged in phx_leave; }

# The editor menu, opened from its button, settled in $scratch/parked.png.
open_menu() {
  atspi press "More options" >/dev/null || fail "the editor shows no \"More options\""
  sleep 0.3
  park_pointer
}
# The menu's entry by its name, so a new entry above it moves nothing here.
choose_entry() {
  click_menu_entry "$1" || { park_pointer; debug_shot "coediting-no-entry-$mode.png"; fail "the menu does not offer \"$1\""; }
}

for mode in ${XVFB_LOOKS:-light}; do
  echo "== co-editing from the editor menu, $mode"
  # No automatic snapshot on opening: its row goes up with an id the backend refuses, and the
  # failure's notice would cover the picture.
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$mode\"}, \"cloud_sync_enabled\": {\"type\": \"bool\", \"value\": true}, \"auto_snapshot_enabled\": {\"type\": \"bool\", \"value\": false}"
  control POST "/tenants/$tenant/reset" '{}' >/dev/null
  user=$(control POST "/tenants/$tenant/users" "{\"email\": \"$email\", \"password\": \"$password\", \"confirmed\": true}" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["id"])') || fail "no user"
  content='{\"version\":1,\"nodes\":[{\"type\":\"paragraph\",\"id\":\"p1\",\"text\":{\"text\":\"The tide came in twice that night.\",\"spans\":[]}}]}'
  control POST "/tenants/$tenant/sql" "{\"sql\": \"INSERT INTO projects (id, user_id, title) VALUES ('$project', '$user', 'Harbour Lights')\"}" >/dev/null ||
    fail "no project"
  control POST "/tenants/$tenant/sql" "{\"sql\": \"INSERT INTO documents (id, project_id, title, content) VALUES ('$document', '$project', 'The Quay', '$content')\"}" >/dev/null ||
    fail "no document"

  # Signing in; the first sync brings the project and its document down.
  secret-tool clear user "$session_key" 2>/dev/null || true
  xvfb_sign_in "$data" "$email" "$password"
  wait_until password_grants || fail "the backend saw no password sign-in"
  wait_until streamed || { park_pointer; debug_shot "coediting-home-$mode.png"; fail "the library did not sync"; }
  sleep 3
  stop_app

  export TELLWICK_TEST_START_ROUTE="/app/project/$project/editor/document/$document"
  start_app_sized "$data"
  unset TELLWICK_TEST_START_ROUTE
  park_pointer
  debug_shot "coediting-editor-$mode.png"
  open_menu
  debug_shot "coediting-menu-$mode.png"
  choose_entry "Co-Editing"
  wait_until joined || { park_pointer; debug_shot "coediting-not-joined-$mode.png"; tail -20 "$data/run.log" >&2; fail "the relay saw no answered join"; }
  sleep 0.5
  # "Leave Co-Editing" with the filled people icon in the entry's place.
  open_menu
  cp "$scratch/parked.png" "$OUT/editor-coediting-$mode.png"
  echo "   $OUT/editor-coediting-$mode.png"
  choose_entry "Leave Co-Editing"
  wait_until left || fail "the relay saw no leave"
  sleep 0.5
  # Offered again (choosing it joins once more).
  open_menu
  choose_entry "Co-Editing"
  xdotool key Escape
  stop_app
  echo "   joined, and left"
done
echo "ok"
