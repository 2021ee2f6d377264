#!/usr/bin/env bash
# A seeded run of random touches on the real binary, in the Android and the
# iOS touch profiles, through a touchscreen device (TUIO frames to 127.0.0.1
# that Qt's own input plugin reads; tests/app/xvfb_touch_random.py): taps,
# double and triple taps, long presses with drags, plain and two-finger
# drags, handle drags, toolbar taps and document switches from the binder,
# often with a long press's controls showing and a tap where its toolbar
# stood afterwards. It prints the counts by kind, and passes when the
# application answers after every gesture, is alive at the end and every
# stored chapter still reads back.
#
# Usage: tests/app/xvfb_touch_random_check.sh [build-dir] [screenshot-dir]
#   XVFB_SEED      the run's seed (default 251)
#   XVFB_GESTURES  gestures a profile (default 150)
#   XVFB_PROFILES  the touch profiles (default "android iOS")
# Exits 77 without the X tools or the manuscript script.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_novel

xvfb_begin

xvfb_scratch
xvfb_novel_manuscript

socket="tellwick-touch-random-$$"
seed=${XVFB_SEED:-251}
gestures=${XVFB_GESTURES:-150}

for profile in ${XVFB_PROFILES:-android iOS}; do
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"light\"}, \"editor_touch_profile\": {\"type\": \"string\", \"value\": \"$profile\"}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" seed "$manuscript" chapter1 >"$data/seed.txt" ||
    fail "the seed tool failed"
  port=$((20000 + ($$ + ${#profile}) % 20000))
  # Two touchscreens: the second gives the drags whose fingers come one an event.
  export TELLWICK_TEST_QUERY_SOCKET=$socket QT_QPA_GENERIC_PLUGINS="tuiotouch:udp=$port,tuiotouch:udp=$((port + 1))"
  start_app_sized "$data"
  unset QT_QPA_GENERIC_PLUGINS
  open_project_card "The Lantern Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  park_pointer
  wait_settled "$scratch/opened-$profile.png"

  echo "== $profile: $gestures random gestures, seed $seed"
  python3 "$ROOT/tests/app/xvfb_touch_random.py" "$socket" "$port" "$profile" "$seed" "$gestures" ||
    { tail -20 "$data/run.log" >&2; fail "the run failed in the $profile profile: the application stopped answering or a gesture did not do its part"; }
  kill -0 "$app_pid" 2>/dev/null || fail "the application is gone"
  stop_app
  grep -q "EditorException\|terminate called" "$data/run.log" && fail "an exception reached the event loop ($profile)"

  read_back=0
  for n in $(seq 1 40); do
    TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" show "seed-chapter$n" >/dev/null 2>&1 || break
    read_back=$n
  done
  [ "$read_back" -ge 2 ] || fail "the stored chapters did not read back ($read_back)"
  echo "   alive at the end; $read_back stored chapters read back"
done
echo "ok"
