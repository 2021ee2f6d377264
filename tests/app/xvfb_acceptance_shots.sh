#!/usr/bin/env bash
# Pictures of the planning screens from the real binary, each opened on its
# route, in both looks at 1280 x 800:
#   calendar-story-year-<look>.png: "The Shattered Crown" (a module whose
#      events fall in the year 1247 of its own calendar) opens its Calendar
#      where the story is, not at year 1;
#   organizations-empty-<look>.png: a project without organizations shows
#      its empty page with the "Add Organization" button;
#   graph-module-<look>.png: the module's project graph, every kind of node;
#   profiles-side-by-side-<look>.png: the module's first character, location
#      and organization, each opened from its list, side by side.
# Usage: tests/app/xvfb_acceptance_shots.sh [build-dir] [screenshot-dir]
set -euo pipefail
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"
for tool in xvfb-run xwd xwininfo xdotool convert dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
XVFB_SERVERNUM=${XVFB_SERVERNUM:-796} xvfb_enter "$0" "$BUILD" "$OUT"
xvfb_start_wm || { echo "skipped: no window manager"; exit 77; }
scratch=$(mktemp -d)
made+=("$scratch")

# Opens `$2` of the project `$1` at 1280 x 800 and keeps the settled picture as `$3`.
picture() {
  export TELLWICK_TEST_START_ROUTE=/app/project/$1/$2
  start_app_sized "$data"
  park_pointer
  cp "$scratch/parked.png" "$OUT/$3"
  stop_app
  unset TELLWICK_TEST_START_ROUTE
}

for look in ${XVFB_LOOKS:-light dark}; do
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$look\"}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" sample qob_full >"$data/seed.txt" || fail "the seed tool failed"
  module=$(sed -n 's/^project=//p' "$data/seed.txt")
  [ -n "$module" ] || fail "the seed tool named no project"
  picture "$module" calendar "calendar-story-year-$look.png"
  picture "$module" graph "graph-module-$look.png"
  profiles=()
  for entry in characters:384:290 locations:400:200 organizations:340:183; do
    IFS=: read -r list px py <<<"$entry"
    export TELLWICK_TEST_START_ROUTE=/app/project/$module/$list
    start_app_sized "$data"
    click_until_changed "$px" "$py" 20000 || fail "the first of $list did not open"
    park_pointer
    cp "$scratch/parked.png" "$scratch/profile-$list.png"
    profiles+=("$scratch/profile-$list.png")
    stop_app
    unset TELLWICK_TEST_START_ROUTE
  done
  convert "${profiles[@]}" +append "$OUT/profiles-side-by-side-$look.png"

  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$look\"}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" timeline empty >"$data/seed.txt" || fail "the seed tool failed"
  bare=$(sed -n 's/^project=//p' "$data/seed.txt")
  picture "$bare" organizations "organizations-empty-$look.png"
done
echo "pictures in $OUT"
