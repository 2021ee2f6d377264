#!/usr/bin/env bash
# The projects home's sync button in the real binary on an X display, against
# a tenant of the loopback test backend (tests/test_server) that this script
# starts for itself (in a folder of its own, beside any test run's):
#   1. a user signs in on "/auth/sign-in" (opened at start through
#      TELLWICK_TEST_START_ROUTE), the home's app bar shows the button once sync
#      has connected: "Synced" (home-sync-indicator-synced-<look>.png, the bar);
#   2. the same library started again with the sync stream scripted to fail:
#      "Sync Error" (home-sync-indicator-error-<look>.png);
#   3. in the light look, with "cloud_sync_enabled" off: no button (the bar
#      differs from the synced one where the button was);
#   ("settings") the signed-in library of 1 on "/app/settings": the sync
#      section's "Sync Now", answered in the log by the service's syncNow, and
#      the section's connected status (settings-sync-connected-<look>.png);
#   4. two devices ("conflict", in each look): this library (device B, the
#      seeded novel) signed in as above, and tellwick_sync_peer (device A) as
#      the same user writes the character "Mara" into the novel; B opens her
#      profile (TELLWICK_TEST_START_ROUTE), types into a field, and A renames
#      her: B warns 'Another device updated "Mara"' with "Reload"
#      (profile-sync-conflict-<look>.png).
#
# Usage: tests/app/xvfb_sync_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS      the looks (default "light"; ./dev shots: "light dark")
#   XVFB_PARTS      the parts (default "button settings conflict"; "settings"
#                   runs within "button", after its sign-in)
#   XVFB_DEBUG      set: pictures of the steps in between too
# Exits 77 without the X tools or the test backend's packages.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_backend_ready || { echo "skipped: $skip_reason"; exit 77; }

xvfb_begin

xvfb_scratch

xvfb_backend
email=writer@example.test
session_key=backend_session
password=pass-word-1
control POST "/tenants/$tenant/users" "{\"email\": \"$email\", \"password\": \"$password\", \"confirmed\": true}" >/dev/null \
  || fail "no user"

debug_shot() { [ -n "${XVFB_DEBUG:-}" ] && cp "$1" "$OUT/$2" || true; }

# The sync button's place in the app bar (left of "Recently deleted") of the last settled picture, into $1.
button_area() { convert "$scratch/parked.png" -crop "${BUTTON_AREA:-48x48+1068+7}" +repage "$1"; }

# How many pixels of the button's place are near the colour $1 (RRGGBB).
pixels_near() {
  convert "$scratch/parked.png" -crop "${BUTTON_AREA:-48x48+1068+7}" +repage -fuzz 12% -fill black +opaque "#$1" \
    -fill white -opaque "#$1" -format "%[fx:int(mean*w*h)]" info:
}

# How many pixels of the button's place are clearly red (the theme's error colour, either look).
red_pixels() {
  convert "$scratch/parked.png" -crop "${BUTTON_AREA:-48x48+1068+7}" +repage \
    -fx "(r - g > 0.25 && r - b > 0.25) ? 1 : 0" -format "%[fx:int(mean*w*h)]" info:
}

# Waits (up to ~20 s) until `$1` counts more than 20 pixels of the button's place.
wait_for_button() {
  for _ in $(seq 1 40); do
    park_pointer
    [ "$("$@")" -gt 20 ] && return 0
    sleep 0.3
  done
  return 1
}

NOVEL_SCRIPT=${TELLWICK_NOVEL_SCRIPT:-$ROOT/../shared/bench/make_novel.py}

# Signs in on the sign-in screen of a library started there, then waits for "Synced".
sign_in_and_sync() {
  # An earlier run's session (the key store outlives the data folders) would skip the sign-in screen.
  secret-tool clear user "$session_key" 2>/dev/null || true
  export TELLWICK_TEST_START_ROUTE=/auth/sign-in
  start_app_sized "$1"
  unset TELLWICK_TEST_START_ROUTE
  park_pointer
  debug_shot "$scratch/parked.png" "sync-sign-in-$mode.png"
  click_until_changed "${EMAIL_X:-640}" "${EMAIL_Y:-358}" 0 || true
  xdotool type --delay 20 "$email"
  xdotool key Return
  xdotool type --delay 20 "$password"
  xdotool key Return
  wait_for_button pixels_near 4CAF50 || return 1
  # The next start reads the session from the key store: a loaded machine
  # stores it a while after the sign-in, and a stop before that signs out.
  wait_until session_stored
}

session_stored() { [ -n "$(secret-tool lookup user "$session_key" 2>/dev/null)" ]; }

# The peer device's answers come back one JSON line a command.
peer_say() {
  echo "$1" >&"${peer[1]}"
  local reply
  read -r -t "${2:-60}" reply <&"${peer[0]}" || fail "the peer device did not answer: $1"
  [[ "$reply" == *'"ok":true'* ]] || fail "the peer device refused $1: $reply"
}

parts=" ${XVFB_PARTS:-button settings conflict} "
wanted() { [[ "$parts" == *" $1 "* ]]; }
looks=${XVFB_LOOKS:-light}
for mode in $looks; do
  wanted button || break
  echo "== the home's sync button, synced and failing, $mode"
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$mode\"}, \"cloud_sync_enabled\": {\"type\": \"bool\", \"value\": true}"
  control POST "/tenants/$tenant/reset" '{}' >/dev/null
  control POST "/tenants/$tenant/users" "{\"email\": \"$email\", \"password\": \"$password\", \"confirmed\": true}" >/dev/null
  # Signed in, the home; sync connects and the stream's first pass lands: the green cloud.
  sign_in_and_sync "$data" || { cp "$scratch/parked.png" "$OUT/sync-not-synced-$mode.png"; fail "the home shows no synced button"; }
  cp "$scratch/parked.png" "$OUT/home-sync-indicator-synced-$mode.png"
  button_area "$scratch/button-synced.png"
  stop_app

  if wanted settings; then
    # The settings' sync section of the signed-in library, below the account section.
    export TELLWICK_TEST_START_ROUTE=/app/settings
    start_app_sized "$data"
    unset TELLWICK_TEST_START_ROUTE
    read -r x y w h < <(window_geometry)
    xdotool mousemove --sync $((x + w / 2)) $((y + h / 2))
    for _ in $(seq 1 "${SYNC_SECTION_SCROLL:-16}"); do xdotool click 5; done
    park_pointer
    debug_shot "$scratch/parked.png" "sync-settings-$mode.png"
    # By its accessible name, once the page has it (a loaded machine lays the
    # settings out late, and the section says "Sync Now" only once sync has
    # connected again, which may take a loaded machine most of a minute); by its
    # place where the accessibility bindings are missing.
    if ! { /usr/bin/python3 -c "import pyatspi" 2>/dev/null &&
           /usr/bin/python3 "$(dirname "$0")/atspi_quick_insert.py" centre "Sync Now" "${SYNC_CONNECT_SECONDS:-90}" >/dev/null &&
           /usr/bin/python3 "$(dirname "$0")/atspi_quick_insert.py" press "Sync Now" >/dev/null; }; then
      click_until_changed "${SYNC_NOW_X:-395}" "${SYNC_NOW_Y:-268}" 0 || true
    fi
    wait_until grep -q "SyncService.syncNow: " "$data/ApplicationSupport/tellwick.log" ||
      { park_pointer; debug_shot "$scratch/parked.png" "sync-settings-no-sync-now-$mode.png"; tail -20 "$data/run.log" >&2
        grep -E "SyncService|PowerSync|Auth|key store" "$data/ApplicationSupport/tellwick.log" | tail -25 >&2 || true
        fail "\"Sync Now\" reached no syncNow"; }
    # The "Syncing..." note goes after a second; the status settles on connected.
    sleep 1.5
    park_pointer
    cp "$scratch/parked.png" "$OUT/settings-sync-connected-$mode.png"
    stop_app
    echo "   $OUT/settings-sync-connected-$mode.png"
  fi

  # The stream fails from now on: the next start ends in "Sync Error".
  control POST "/tenants/$tenant/scripts" '{"path": "/sync/stream", "times": 1000, "reply": {"status": 500}}' >/dev/null
  start_app_sized "$data"
  wait_for_button red_pixels || { cp "$scratch/parked.png" "$OUT/sync-no-error-$mode.png"; fail "the home shows no failing button"; }
  cp "$scratch/parked.png" "$OUT/home-sync-indicator-error-$mode.png"
  stop_app
  control DELETE "/tenants/$tenant/scripts" >/dev/null
  echo "   $OUT/home-sync-indicator-synced-$mode.png, $OUT/home-sync-indicator-error-$mode.png"

  if [ "$mode" = light ]; then
    # Sync switched off in the settings: signed in still, no button.
    python3 - "$data/config/preferences.json" <<'PY'
import json, sys
prefs = json.load(open(sys.argv[1]))
prefs["cloud_sync_enabled"] = {"type": "bool", "value": False}
json.dump(prefs, open(sys.argv[1], "w"))
PY
    start_app_sized "$data"
    park_pointer
    debug_shot "$scratch/parked.png" "sync-off-$mode.png"
    [ "$(pixels_near 4CAF50)" -le 20 ] && [ "$(red_pixels)" -le 20 ] || fail "the button shows with sync off"
    button_area "$scratch/button-off.png"
    [ "$(pixels_differ "$scratch/button-synced.png" "$scratch/button-off.png")" -gt 50 ] || fail "the button's place looks synced with sync off"
    stop_app
    echo "   no button with sync off"
  fi
done

for mode in $looks; do
  wanted conflict || break
  [ -f "$NOVEL_SCRIPT" ] || { echo "   skipped: no manuscript script ($NOVEL_SCRIPT)"; break; }
  echo "== two devices: the character's profile warns of another device's rename, $mode"
  [ -f "$scratch/novel.md" ] || python3 "$NOVEL_SCRIPT" "$scratch/novel.md" >/dev/null || fail "could not write the manuscript"
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$mode\"}, \"cloud_sync_enabled\": {\"type\": \"bool\", \"value\": true}"
  control POST "/tenants/$tenant/reset" '{}' >/dev/null
  control POST "/tenants/$tenant/users" "{\"email\": \"$email\", \"password\": \"$password\", \"confirmed\": true}" >/dev/null
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" seed "$scratch/novel.md" chapter1 >"$data/seed.txt" \
    || fail "the seed tool failed"
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  # Device B signs in; its library goes up with the first sync.
  sign_in_and_sync "$data" || fail "device B did not sync"
  stop_app
  peer_data=$(mktemp -d)
  made+=("$peer_data")
  coproc peer { "$BUILD/tests/tellwick_sync_peer" "$peer_data" "$env_file" 2>"$scratch/peer.log"; }
  started+=("$peer_PID")
  peer_say "signin $email $password"
  peer_say "wait_synced 30000" 40
  mara=$(python3 -c "import uuid; print(uuid.uuid4())")
  stamp() { python3 -c "import datetime, sys; print((datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=int(sys.argv[1]))).strftime('%Y-%m-%dT%H:%M:%S.000Z'))" "$1"; }
  row() {
    printf '{"project_id": "%s", "name": "%s", "role": "protagonist", "occupation": "Harbour pilot", "aliases_json": "[]", "personality_traits_json": "[]", "catchphrases_json": "[]", "custom_fields_json": "{}", "tags_json": "[]", "created_at": "%s", "updated_at": "%s"}' \
      "$project" "$1" "$(stamp -60)" "$2"
  }
  peer_say "write characters $mara $(row Mara "$(stamp -60)")"
  peer_say "wait_synced 30000" 40
  # Device B takes her in, then opens her profile and types.
  start_app_sized "$data"
  wait_for_button pixels_near 4CAF50 || fail "device B did not sync again"
  sleep 2
  stop_app
  export TELLWICK_TEST_START_ROUTE="/app/project/$project/characters/$mara"
  start_app_sized "$data"
  unset TELLWICK_TEST_START_ROUTE
  park_pointer
  debug_shot "$scratch/parked.png" "sync-profile-$mode.png"
  click_until_changed "${PROFILE_OCCUPATION_X:-760}" "${PROFILE_OCCUPATION_Y:-618}" 50 || true
  xdotool key End
  xdotool type --delay 60 " and diver"
  park_pointer
  debug_shot "$scratch/parked.png" "sync-profile-typed-$mode.png"
  cp "$scratch/parked.png" "$scratch/typed.png"
  # Device A renames her a moment later.
  peer_say "write characters $mara $(row "Mara Vell" "$(stamp 5)")"
  peer_say "wait_synced 30000" 40
  warned=""
  for _ in $(seq 1 40); do
    park_pointer
    if [ "$(pixels_differ "$scratch/typed.png" "$scratch/parked.png")" -gt 3000 ]; then warned=1; break; fi
    sleep 0.3
  done
  [ -n "$warned" ] || fail "device B showed no warning"
  wait_settled "$scratch/parked.png"
  cp "$scratch/parked.png" "$OUT/profile-sync-conflict-$mode.png"
  stop_app
  # The peer device ends before the next look's starts.
  echo quit >&"${peer[1]}"
  peer_pid=$peer_PID
  for _ in $(seq 1 50); do kill -0 "$peer_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$peer_pid" 2>/dev/null || true
  wait "$peer_pid" 2>/dev/null || true
  echo "   $OUT/profile-sync-conflict-$mode.png"
done
echo "ok"
