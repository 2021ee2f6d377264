#!/usr/bin/env bash
# Checks the root window on a real X display with a window manager:
#   1. the X11-only root tests of test_app (F11 full screen and back; the
#      stored look on the first frames), and
#   2. the application itself, started with "app_theme_mode" = "einkDark"
#      stored, with no look stored, and with nothing stored at all: a screenshot
#      after start must show a black page, the sepia page colour E4D9BF, and onboarding;
#   3. the theme chosen on the settings screen: the home's settings button is
#      clicked, "Dark" is picked in the theme tile, the whole window must turn
#      to the dark page colour, and a second start on the same data must open
#      dark.
#   4. one running copy: a second start brings the first window to the front
#      and exits 0, and SIGTERM ends the first with 0 and a cleanly closed file;
#   5. a new key store beside an encrypted library: a modal names the cause,
#      the file stays byte for byte, and closing the modal exits non-zero.
#
# Usage: tests/app/xvfb_window_check.sh [build-dir] [screenshot-dir]
#   build-dir       default: ./build (as ./dev builds it)
#   screenshot-dir  where the PNGs go; default: a temporary folder
# Needs xvfb-run, openbox (or another window manager on PATH: xfwm4, fluxbox,
# twm), xwd, xwininfo, xprop, xdotool, xclock, ImageMagick's convert, and what
# tests/support/with_keyring.sh needs (dbus-run-session, gnome-keyring).
# What it shares with xvfb_editor_check.sh is in xvfb_common.sh.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_enter "$0" "$BUILD" "$OUT"
xvfb_start_wm || fail "no window manager installed (openbox, xfwm4, fluxbox or twm)"

echo "== root tests on X11 ($wm)"
TELLWICK_SCREENSHOT_DIR="$OUT/tests" && mkdir -p "$TELLWICK_SCREENSHOT_DIR"
TELLWICK_SCREENSHOT_DIR=$TELLWICK_SCREENSHOT_DIR "$BUILD/tests/test_app" --gtest_filter='RootWindowX11.*' \
  || fail "root tests"

check_app() {
  local mode=$1 expected=$2 png=$3 data pid colour="" extra=""
  # "fresh" stores nothing at all: a first start, which opens onboarding.
  if [ "$mode" = fresh ]; then extra=fresh; elif [ -n "$mode" ]; then
    extra="\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$mode\"}"
  fi
  xvfb_data_folder "$extra"
  echo "== tellwick with app_theme_mode=${mode:-<none>}: expecting page $expected"
  TELLWICK_DATA_ROOT=$data "$BUILD/src/tellwick" >"$data/run.log" 2>&1 &
  pid=$!
  started+=("$pid")
  # Start-up opens the database first; give it a while to show its window.
  for _ in $(seq 1 100); do
    colour=$(window_colour "$OUT/$png" || true)
    if [ "$colour" = "$expected" ]; then
      # Once it shows, let the rest of the first screen settle for the picture.
      sleep 1
      colour=$(window_colour "$OUT/$png" || true)
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$colour" = "$expected" ] || { cat "$data/run.log" >&2; fail "page colour ${colour:-<no window>} instead of $expected"; }
  echo "   page $colour, screenshot $OUT/$png"
}

# Waits until the window shows `expected` as its page colour; fails after ~20 s.
wait_for_colour() {
  local expected=$1 png=$2 pid=$3 colour=""
  for _ in $(seq 1 100); do
    colour=$(window_colour "$OUT/$png" || true)
    [ "$colour" = "$expected" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  echo "page colour ${colour:-<no window>} instead of $expected" >&2
  return 1
}

check_dark_from_settings() {
  local data x y w h
  xvfb_data_folder
  echo "== tellwick: Dark chosen on the settings screen, then a restart"
  start_app "$data"
  wait_for_colour E4D9BF settings-before.png "$app_pid" || { cat "$data/run.log" >&2; fail "home did not show"; }
  sleep 1
  read -r x y w h < <(window_geometry)
  # The home's last app-bar button (48 by 48, 8 from the right edge) opens settings.
  xdotool mousemove --sync $((x + w - 32)) $((y + 32)) click 1
  sleep 1.5
  # The theme tile is the first row of the settings list (centred, at most
  # 680 wide); its drop-down sits at the row's right end.
  local right=$((x + w / 2 + 340 - 16 - 40))
  [ "$w" -lt 680 ] && right=$((x + w - 56))
  xdotool mousemove --sync "$right" $((y + 64 + 40 + 28)) click 1
  sleep 0.8
  xdotool type --delay 80 "Dark"
  xdotool key Return
  wait_for_colour "$DARK_PAGE" settings-dark-chosen.png "$app_pid" || { cat "$data/run.log" >&2; fail "settings did not turn dark"; }
  sleep 0.5
  stop_app
  grep -q '"app_theme_mode"' "$data/config/preferences.json" || fail "the theme was not stored"
  start_app "$data"
  wait_for_colour "$DARK_PAGE" theme-dark-restart.png "$app_pid" || { cat "$data/run.log" >&2; fail "dark did not survive a restart"; }
  # Once the home has drawn, the page must still be dark.
  sleep 1
  [ "$(window_colour "$OUT/theme-dark-restart.png" || true)" = "$DARK_PAGE" ] || fail "the home after a restart is not dark"
  stop_app
  echo "   dark chosen and kept across a restart, screenshots $OUT/settings-dark-chosen.png, $OUT/theme-dark-restart.png"
}

check_app einkDark 000000 theme-eink-dark-start.png
check_app "" E4D9BF theme-sepia-start.png
# The welcome card over the dimmed sepia page.
check_app fresh E9E3D0 onboarding-fresh-start.png
# The dark look's page colour.
DARK_PAGE=${DARK_PAGE:-121212}
check_dark_from_settings

# The settings gear opens a pushed page and Escape brings the home back.
check_escape_back() {
  local data x y w h changed opened
  xvfb_data_folder
  echo "== tellwick: the settings gear, then Escape back to the home"
  start_app "$data"
  wait_for_colour E4D9BF escape-home-before.png "$app_pid" || { cat "$data/run.log" >&2; fail "home did not show"; }
  read -r x y w h < <(window_geometry)
  # The pointer off every control, so no hover look differs between the shots.
  xdotool mousemove --sync $((x + w / 2)) $((y + h - 8))
  sleep 1.5
  window_colour "$OUT/escape-home-before.png" >/dev/null || true
  xdotool mousemove --sync $((x + w - 32)) $((y + 32)) click 1
  sleep 1.5
  window_colour "$OUT/escape-settings.png" >/dev/null || true
  opened=$(compare -metric AE -fuzz 2% "$OUT/escape-home-before.png" "$OUT/escape-settings.png" null: 2>&1 || true)
  [ "${opened%% *}" -gt 1000 ] 2>/dev/null || fail "the settings gear changed nothing on screen ($opened)"
  xdotool mousemove --sync $((x + w / 2)) $((y + h - 8))
  xdotool key Escape
  sleep 1.5
  window_colour "$OUT/placeholder-back.png" >/dev/null || true
  changed=$(compare -metric AE -fuzz 2% "$OUT/escape-home-before.png" "$OUT/placeholder-back.png" null: 2>&1 || true)
  # The home opens with the keys in its search field and gets them back at the gear that opened
  # Settings, so the field's focused look may differ; the page itself must be the home again.
  [ "${changed%% *}" -lt $(( ${opened%% *} / 10 )) ] 2>/dev/null ||
    fail "Escape did not bring the home back ($changed of the $opened pixels Settings changed differ)"
  stop_app
  echo "   settings opened and Escape came back to the home, screenshot $OUT/placeholder-back.png"
}
check_escape_back

echo "== two starts on one data folder, then SIGTERM"
xvfb_data_folder
TELLWICK_DATA_ROOT=$data "$BUILD/src/tellwick" >"$data/first.log" 2>&1 &
first=$!
started+=("$first")
first_win=$(wait_window "$first")
[ -n "$first_win" ] || { cat "$data/first.log" >&2; fail "the first start showed no window"; }
xclock -geometry 1400x900+0+0 &
clock=$!
started+=("$clock")
# The top of the stacking order, as a decimal window id.
top_window() {
  local top
  top=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -o '0x[0-9a-f]*' | tail -1)
  [ -n "$top" ] && echo $((top))
}
covered=no
for _ in $(seq 1 50); do
  top=$(top_window || true)
  if [ -n "$top" ] && [ "$top" != "$first_win" ]; then covered=yes; break; fi
  sleep 0.1
done
[ "$covered" = yes ] || fail "another window did not come over the first"
second_rc=0
TELLWICK_DATA_ROOT=$data timeout 60 "$BUILD/src/tellwick" >"$data/second.log" 2>&1 || second_rc=$?
[ "$second_rc" -eq 0 ] || { cat "$data/second.log" >&2; fail "the second start exited $second_rc"; }
kill -0 "$first" 2>/dev/null || fail "the first copy is gone after the second start"
# In front: the active window, or at least the top of the stacking order.
in_front() {
  [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$first_win" ] || [ "$(top_window || true)" = "$first_win" ]
}
front=no
for _ in $(seq 1 50); do
  if in_front; then front=yes; break; fi
  sleep 0.1
done
[ "$front" = yes ] || fail "the first window did not come to the front"
kill "$clock" 2>/dev/null || true
echo "   second start exited 0; the first window is in front"
kill -TERM "$first"
term_rc=0
wait "$first" || term_rc=$?
[ "$term_rc" -eq 0 ] || { cat "$data/first.log" >&2; fail "SIGTERM ended the first copy with $term_rc"; }
db="$data/Documents/tellwick_powersync.db"
[ -s "$db" ] || fail "no database after SIGTERM"
[ ! -s "$db-wal" ] || fail "the database was not closed cleanly (its -wal is left)"
[ "$(stat -c %a "$db")" = 600 ] || fail "the database is readable by others: $(stat -c %a "$db")"
log="$data/ApplicationSupport/tellwick.log"
[ "$(stat -c %a "$log")" = 600 ] || fail "the log is readable by others: $(stat -c %a "$log")"
echo "   SIGTERM exited 0, the database closed cleanly; database and log are 0600"

echo "== an encrypted library and a new key store"
before=$(sha256sum "$db" | cut -d' ' -f1)
files_before=$(ls "$data/Documents")
# A key store of its own, as after a reset: it holds no key.
TELLWICK_DATA_ROOT=$data "$ROOT/tests/support/with_keyring.sh" "$BUILD/src/tellwick" >"$data/nokey.log" 2>&1 &
nokey=$!
started+=("$nokey")
dialog=""
for _ in $(seq 1 150); do
  dialog=$(xdotool search --onlyvisible --name 'Tellwick could not open your library' 2>/dev/null | head -1 || true)
  [ -n "$dialog" ] && break
  kill -0 "$nokey" 2>/dev/null || break
  sleep 0.2
done
[ -n "$dialog" ] || { cat "$data/nokey.log" >&2; fail "no modal about the missing key"; }
sleep 0.5
xdotool windowactivate --sync "$dialog" key --clearmodifiers Return || true
nokey_rc=0
for _ in $(seq 1 100); do kill -0 "$nokey" 2>/dev/null || break; sleep 0.1; done
wait "$nokey" || nokey_rc=$?
[ "$nokey_rc" -ne 0 ] || fail "closing the modal ended the run with 0"
[ "$(sha256sum "$db" | cut -d' ' -f1)" = "$before" ] || fail "the encrypted library changed"
[ "$(ls "$data/Documents")" = "$files_before" ] || fail "files beside the library changed"
echo "   modal shown, exit $nokey_rc, the library byte for byte as it was"
echo "OK"
