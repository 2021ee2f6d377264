#!/usr/bin/env bash
# Signing in and out in the real binary on an X display, against a tenant of
# the loopback test backend that this script starts for itself:
#   1. a writer signs up on "/auth/sign-up" (opened at start through
#      TELLWICK_TEST_START_ROUTE) with both boxes ticked: the backend mails the
#      confirmation; the control API confirms the account;
#   2. the writer signs in by e-mail on "/auth/sign-in" and lands on the
#      projects home: the backend saw the password grant and the key store
#      holds the session, and the log says "Supabase initialized successfully";
#   3. the settings screen's account section, signed in
#      (settings-account-signed-in-<look>.png);
#   4. "Sign Out" and its dialog's "Sign Out": the backend saw the sign-out and
#      the key store no longer holds the session.
#
# Usage: tests/app/xvfb_account_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS      the looks (default "light"; ./dev shots: "light dark")
#   XVFB_DEBUG      set: pictures of the steps in between too
# Exits 77 without the X tools or the test backend's packages.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_backend_ready secret-tool || { echo "skipped: $skip_reason"; exit 77; }

xvfb_begin
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb_backend
xvfb_scratch
email=author@example.test
password=pass-word-2
session_key=backend_session

# Starts the library at route `$1` and waits for a settled picture.
open_at() {
  export TELLWICK_TEST_START_ROUTE=$1
  start_app_sized "$data"
  unset TELLWICK_TEST_START_ROUTE
  park_pointer
}


# Whether the key store holds the session (its value is never printed).
session_stored() { [ -n "$(secret-tool lookup user "$session_key" 2>/dev/null || true)" ]; }

password_grants() { [ "$(requests_to POST /auth/v1/token password)" -ge 1 ]; }
sign_outs() { [ "$(requests_to POST /auth/v1/logout)" -ge 1 ]; }
no_session_stored() { ! session_stored; }
confirmation_sent() {
  control GET "/tenants/$tenant/mailbox" | python3 -c '
import json, sys
sys.exit(0 if any(m["to"] == sys.argv[1] and m["kind"] == "confirmation" for m in json.load(sys.stdin)) else 1)' "$email"
}

for mode in ${XVFB_LOOKS:-light}; do
  echo "== signing up, signing in by e-mail, the account section, signing out, $mode"
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$mode\"}"
  control POST "/tenants/$tenant/reset" '{}' >/dev/null
  # An earlier run's session (the key store outlives the data folders) would skip the sign-in screen.
  secret-tool clear user "$session_key" 2>/dev/null || true

  # Signing up, with a confirmation e-mail asked for: both boxes ticked, then "Check your email".
  control PUT "/tenants/$tenant/settings" '{"confirmation": true}' >/dev/null
  open_at /auth/sign-up
  debug_shot "account-sign-up-$mode.png"
  # The screen's first-visit tutorial card goes first.
  xdotool key Escape
  park_pointer
  click_until_changed "${SIGN_UP_EMAIL_X:-640}" "${SIGN_UP_EMAIL_Y:-300}" 0 || true
  xdotool type --delay 20 "$email"
  xdotool key Return
  xdotool type --delay 20 "$password"
  xdotool key Return
  xdotool type --delay 20 "$password"
  # The terms box, the age box, "Create Account".
  click_until_changed "${TERMS_BOX_X:-378}" "${TERMS_BOX_Y:-527}" 0 || fail "the terms box did not tick"
  click_until_changed "${AGE_BOX_X:-378}" "${AGE_BOX_Y:-611}" 0 || fail "the age box did not tick"
  click_until_changed "${CREATE_X:-640}" "${CREATE_Y:-656}" 0 || true
  wait_until confirmation_sent || { park_pointer; debug_shot "account-not-signed-up-$mode.png"; fail "no confirmation e-mail was sent"; }
  park_pointer
  debug_shot "account-check-email-$mode.png"
  stop_app
  control POST "/tenants/$tenant/sql" "{\"sql\": \"UPDATE tw_auth_users SET confirmed = true WHERE email = '$email'\"}" >/dev/null

  open_at /auth/sign-in
  debug_shot "account-sign-in-$mode.png"
  cp "$scratch/parked.png" "$scratch/sign-in.png"
  click_until_changed "${EMAIL_X:-640}" "${EMAIL_Y:-358}" 0 || true
  xdotool type --delay 20 "$email"
  xdotool key Return
  xdotool type --delay 20 "$password"
  xdotool key Return
  wait_until password_grants || fail "the backend saw no password sign-in"
  grep -q "Supabase initialized successfully" "$data/ApplicationSupport/tellwick.log" ||
    fail "the log does not say the app started against the test backend"
  wait_until session_stored || fail "the key store holds no session after signing in"
  park_pointer
  debug_shot "account-home-$mode.png"
  [ "$(pixels_differ "$scratch/sign-in.png" "$scratch/parked.png")" -gt 50000 ] || fail "the sign-in screen stayed"
  stop_app

  # The settings screen, signed in; its account section is below the fold.
  open_at /app/settings
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + w / 2)) $((y + h / 2))
  # Down until "Sign Out" is well inside the window: the sections above it
  # grow as the settings do.
  for _ in $(seq 1 60); do
    read -r _ sign_out_top < <(named_point "Sign Out" 0 -1)
    [ "$sign_out_top" -gt 120 ] && [ "$sign_out_top" -lt $((h - 120)) ] && break
    xdotool click 5
    wait_settled "$scratch/scrolled.png"
  done
  park_pointer
  cp "$scratch/parked.png" "$OUT/settings-account-signed-in-$mode.png"
  echo "   $OUT/settings-account-signed-in-$mode.png"

  # "Sign Out", then the dialog's own "Sign Out".
  read -r sign_out_x sign_out_y < <(named_point "Sign Out" "${SIGN_OUT_X:-390}" "${SIGN_OUT_Y:-279}")
  click_until_changed "$sign_out_x" "$sign_out_y" 2000 || fail "the sign-out dialog did not open"
  debug_shot "account-sign-out-dialog-$mode.png"
  xdotool key Tab space
  wait_until sign_outs || { park_pointer; debug_shot "account-not-signed-out-$mode.png"; fail "the backend saw no sign-out"; }
  wait_until no_session_stored || fail "the key store still holds the session after signing out"
  park_pointer
  debug_shot "account-signed-out-$mode.png"
  stop_app
  echo "   signed in and out"
done
echo "ok"
