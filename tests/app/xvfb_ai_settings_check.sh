#!/usr/bin/env bash
# The AI settings in the real binary on an X display, against the OpenAI fake
# of the loopback test backend that this script starts for itself
# (TELLWICK_TEST_AI_ORIGINS points the binary at it):
#   1. the settings screen's "AI Provider Settings" opens "AI Settings";
#   2. "OpenAI" chosen in "AI Provider" and the tenant's test key typed into
#      "API Key": the screen fetches the model list (the fake saw
#      GET /v1/models), and "Test Connection" answers "Connected successfully"
#      (ai-settings-<look>.png);
#   3. "Back" returns to the settings screen.
# Controls are found by their accessible names (tests/app/atspi_quick_insert.py).
#
# Usage: tests/app/xvfb_ai_settings_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS      the looks (default "light"; ./dev shots: "light dark")
#   XVFB_DEBUG      set: pictures of the steps in between too
# Exits 77 without the X tools, the accessibility bindings or the test backend's packages.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_backend_ready || { echo "skipped: $skip_reason"; exit 77; }
xvfb_need_atspi

xvfb_begin

xvfb_backend
# The accessibility bridge on from the start, as a screen reader runs it: the
# bridge registers every widget on the session's AT-SPI bus.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
xvfb_scratch
export TELLWICK_TEST_AI_ORIGINS="{\"openai\": \"$(tenant_field base_url)/ai/openai\"}"
openai_key=$(python3 -c "import json,sys; print(json.loads(sys.argv[1])['ai_keys']['openai'])" "$made_tenant")

model_lists() { [ "$(requests_to GET /ai/openai/v1/models)" -ge "$1" ]; }

for mode in ${XVFB_LOOKS:-light}; do
  echo "== the AI settings with OpenAI's fake, $mode"
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$mode\"}"
  control POST "/tenants/$tenant/reset" '{}' >/dev/null
  export TELLWICK_TEST_START_ROUTE=/app/settings
  start_app_sized "$data"
  unset TELLWICK_TEST_START_ROUTE
  park_pointer
  cp "$scratch/parked.png" "$scratch/settings.png"

  atspi press "AI Provider Settings" >/dev/null || fail "the settings show no \"AI Provider Settings\""
  atspi names "Select a provider to get started" >/dev/null || fail "the AI settings did not open"
  park_pointer
  debug_shot "ai-settings-empty-$mode.png"

  # "OpenAI" is the first choice of the drop-down's list.
  atspi press "AI Provider" || fail "no \"AI Provider\" drop-down"
  sleep 0.5
  xdotool key Home Return
  park_pointer
  debug_shot "ai-settings-chosen-$mode.png"
  atspi focus "API Key" || fail "no \"API Key\" field after choosing OpenAI"
  # The key goes in whole: typed slowly, each keystroke would restart the fetch's pause.
  xdotool type --delay 5 "$openai_key"
  wait_until model_lists 1 || { park_pointer; debug_shot "ai-settings-no-models-$mode.png"; fail "the fake saw no model list request"; }
  atspi press "Test Connection" >/dev/null || fail "no \"Test Connection\""
  atspi names "Connected successfully" >/dev/null || { park_pointer; debug_shot "ai-settings-not-connected-$mode.png"; fail "the test did not connect"; }
  park_pointer
  cp "$scratch/parked.png" "$OUT/ai-settings-$mode.png"
  echo "   $OUT/ai-settings-$mode.png"
  grep -q -- "$openai_key" "$data/ApplicationSupport/tellwick.log" && fail "the log holds the key"
  [ ! -f "$data/config/preferences.json" ] || ! grep -q -- "$openai_key" "$data/config/preferences.json" ||
    fail "the preference file holds the key"

  atspi press "Back" >/dev/null || fail "no \"Back\""
  park_pointer
  atspi names "AI Provider Settings" >/dev/null || fail "\"Back\" did not return to the settings"
  [ "$(pixels_differ "$scratch/settings.png" "$scratch/parked.png")" -lt 5000 ] || {
    debug_shot "ai-settings-back-$mode.png"
    fail "\"Back\" did not return to the settings as they were"
  }
  stop_app
  echo "   connected, and back"
done
echo "ok"
