# Shared by the checks that run the real binary on an X display
# (tests/app/xvfb_*_check.sh); sourced, never run.
#
# The caller sources this file, calls `xvfb_paths "$@"` for ROOT, BUILD
# (argument 1, default ./build) and OUT (argument 2, default a temporary
# folder), then `xvfb_enter "$0" "$BUILD" "$OUT"` before anything else on
# the display: outside Xvfb it starts the script again inside Xvfb and its
# own D-Bus session with an unlocked throw-away key store
# (tests/support/with_keyring.sh), so the database key is found without a
# keyring prompt.

xvfb_paths() {
  ROOT=$(cd "$(dirname "$0")/../.." && pwd)
  BUILD=$(cd "${1:-$ROOT/build}" && pwd)
  OUT=${2:-$(mktemp -d)}
  mkdir -p "$OUT"
  OUT=$(cd "$OUT" && pwd)
}

xvfb_enter() {
  if [ -z "${TELLWICK_XVFB_INSIDE:-}" ]; then
    # XVFB_SERVERNUM: where the search for a free display starts (checks run side by side);
    # XVFB_SCREEN: the screen's size, for a check that sizes its window past the default.
    exec xvfb-run -a -n "${XVFB_SERVERNUM:-99}" -s "-screen 0 ${XVFB_SCREEN:-1400x900}x24" env TELLWICK_XVFB_INSIDE=1 \
      "$ROOT/tests/support/with_keyring.sh" "$@"
  fi
  export QT_QPA_PLATFORM=xcb
  # The real binary reaches nothing beyond this computer during a check.
  export TELLWICK_LOOPBACK_ONLY=1
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# What every check on the display needs. `xvfb_need_tools [python3] [tool …]`
# exits 77 naming the first one missing: python3 first when asked, then
# these, then the check's own.
xvfb_tools=(xvfb-run xwd xwininfo xprop xdotool convert compare dbus-run-session gnome-keyring-daemon)
xvfb_need_tools() {
  local first=() tool
  if [ "${1:-}" = python3 ]; then first=(python3); shift; fi
  for tool in "${first[@]+"${first[@]}"}" "${xvfb_tools[@]}" "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
  done
}
xvfb_need_atspi() { /usr/bin/python3 -c "import pyatspi" 2>/dev/null || { echo "skipped: no pyatspi"; exit 77; }; }
# The shared manuscript's script in NOVEL_SCRIPT, or exit 77.
xvfb_need_novel() {
  NOVEL_SCRIPT=${TELLWICK_NOVEL_SCRIPT:-$ROOT/../shared/bench/make_novel.py}
  [ -f "$NOVEL_SCRIPT" ] || { echo "skipped: no manuscript script ($NOVEL_SCRIPT)"; exit 77; }
}

# xvfb_enter, then a window manager on the display (exit 77 without one).
xvfb_begin() {
  xvfb_enter "$0" "$BUILD" "$OUT"
  xvfb_start_wm || { echo "skipped: no window manager"; exit 77; }
}

# Processes to stop and folders to remove when the script ends.
started=()
made=()
xvfb_cleanup() {
  for pid in "${started[@]+"${started[@]}"}"; do kill "$pid" 2>/dev/null || true; done
  for path in "${made[@]+"${made[@]}"}"; do rm -rf "$path"; done
}
trap xvfb_cleanup EXIT

# A folder for the check's pictures in `scratch`, removed at the end.
xvfb_scratch() {
  scratch=$(mktemp -d)
  made+=("$scratch")
}

# The shared manuscript (xvfb_need_novel) written into `manuscript`, removed at the end.
xvfb_novel_manuscript() {
  manuscript=$(mktemp --suffix=.md)
  made+=("$manuscript")
  python3 "$NOVEL_SCRIPT" "$manuscript" >/dev/null || fail "could not write the manuscript"
}

# Starts the first window manager found (openbox, xfwm4, fluxbox, twm) and
# waits until it has taken the screen; returns 1 when none is installed.
xvfb_start_wm() {
  wm=""
  local candidate
  for candidate in openbox xfwm4 fluxbox twm; do
    if command -v "$candidate" >/dev/null 2>&1; then wm=$candidate; break; fi
  done
  [ -n "$wm" ] || return 1
  "$wm" >/dev/null 2>&1 &
  started+=("$!")
  for _ in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
}

# A fresh data folder in `data` (removed at the end), with onboarding done and
# tutorials off, so the first page is the projects home with nothing over it;
# `$1` adds preference entries (JSON members), "fresh" stores nothing at all
# (a first start).
xvfb_data_folder() {
  local extra=${1:-}
  data=$(mktemp -d)
  made+=("$data")
  mkdir -p "$data/config"
  if [ "$extra" != fresh ]; then
    local prefs='"onboarding_completed": {"type": "bool", "value": true}, "tutorials_globally_enabled": {"type": "bool", "value": false}'
    [ -n "$extra" ] && prefs="$prefs, $extra"
    printf '{%s}\n' "$prefs" >"$data/config/preferences.json"
  fi
}

# xvfb_data_folder in look `$1`, then the seed tool's `${@:2}` written into
# it (its lines in $data/seed.txt).
xvfb_seeded() {
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$1\"}"
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" "${@:2}" >"$data/seed.txt" || fail "the seed tool failed"
}

# The seed's project id in `project`.
xvfb_seed_project() {
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  [ -n "$project" ] || fail "the seed tool named no project"
}

# The window's client area as "x y w h"; the window's name is `$1` (default tellwick).
window_geometry() {
  local info
  info=$(xwininfo -name "${1:-tellwick}" 2>/dev/null) || return 1
  echo "$(awk '/Absolute upper-left X/ {print $4}' <<<"$info") $(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")" \
    "$(awk '/Width:/ {print $2}' <<<"$info") $(awk '/Height:/ {print $2}' <<<"$info")"
}

# The tellwick window as it is on screen (menus and dialogs over it included),
# into `$1` (tests/app/xvfb_grab.py: pop-ups keep their pixels in windows of
# their own, and one process makes the picture).
grab_window() {
  /usr/bin/python3 -S "$ROOT/tests/app/xvfb_grab.py" window "$1"
}

# The colour most pixels of the tellwick window show, as RRGGBB; the grab goes to `$1`.
window_colour() {
  grab_window "$1" || return 1
  convert "$1" -format %c histogram:info:- \
    | sort -rn | head -1 | grep -o '#[0-9A-Fa-f]\{6\}' | tr -d '#' | tr 'a-f' 'A-F'
}

# Whether the studio's export $1 is the design preview $2 page for page: the
# same count, each page's size (pdfinfo) and each page's text (pdftotext);
# with a title $3 the export has a title page first, bearing it, that the
# preview leaves out. The first page that differs is told.
same_book() {
  /usr/bin/python3 - "$1" "$2" "${3:-}" <<'PY'
import re, subprocess, sys
export, preview, title = sys.argv[1:]
def sizes(pdf):
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "9999", pdf], capture_output=True, text=True).stdout
    return re.findall(r"^Page +\d+ size: *([0-9.]+ x [0-9.]+)", info, re.M)
def text(pdf, n):
    out = subprocess.run(["pdftotext", "-layout", "-f", str(n), "-l", str(n), pdf, "-"],
                         capture_output=True, text=True).stdout
    return [line.strip() for line in out.splitlines() if line.strip()]
es, ps = sizes(export), sizes(preview)
skip = 1 if title else 0
if len(es) - len(ps) != skip or not ps:
    sys.exit(f"the export has {len(es)} pages, the preview {len(ps)}")
if skip and title not in " ".join(text(export, 1)):
    sys.exit("the export's extra first page is not its title page")
for n, (e, p) in enumerate(zip(es[skip:], ps), 1):
    if e != p:
        sys.exit(f"preview page {n} is {p} pt, the export's {e} pt")
    et, pt = text(export, n + skip), text(preview, n)
    if et != pt:
        first = next((i for i, (a, b) in enumerate(zip(et, pt)) if a != b), min(len(et), len(pt)))
        sys.exit(f"preview page {n} reads {pt[first:first + 2]}, the export's {et[first:first + 2]}")
print(f"{len(ps)} pages alike, {ps[0]} pt", file=sys.stderr)
PY
}

# How many pixels differ between two pictures of one size (0 when alike).
pixels_differ() {
  compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 | awk '{printf "%d", $1; exit}'
}

# Waits (up to ~6 s) until two grabs 0.2 s apart differ in fewer than about
# 300 pixels (a blinking caret is less): fades, spinners and layout passes have
# ended. The last grab stays in `$1`, as grab_window makes it. One process
# grabs and compares (tests/app/xvfb_grab.py): a fork of xwd and cmp for each
# grab cost more CPU than the app itself.
wait_settled() {
  /usr/bin/python3 -S "$ROOT/tests/app/xvfb_grab.py" settle "$1"
}

# xdotool's `mousemove --sync` waits for the pointer to move, and when it is
# already there that wait runs into xdotool's own time-out (about 15 s): a
# move to where the pointer is goes without --sync. The wait also looks up the
# window under the pointer, and a tool tip, menu or page that goes meanwhile
# ends it with an X error (BadWindow) before anything after the move is sent:
# such a run is tried again.
xdotool() {
  if [ "${1:-}" = mousemove ] && [ "${2:-}" = --sync ] && [ $# -ge 4 ]; then
    local X="" Y=""
    eval "$(command xdotool getmouselocation --shell 2>/dev/null | grep -E '^[XY]=[0-9]+$')"
    if [ "$X" = "$3" ] && [ "$Y" = "$4" ]; then
      command xdotool mousemove "$3" "$4" "${@:5}"
      return
    fi
    local try err
    for try in 1 2 3; do
      err=$(command xdotool "$@" 2>&1 >/dev/null) && return 0
      grep -q BadWindow <<<"$err" || { echo "$err" >&2; return 1; }
      sleep 0.3
    done
    echo "$err" >&2
    return 1
  fi
  command xdotool "$@"
}

# Starts tellwick on data folder `$1` (its output into $1/run.log): app_pid.
start_app() {
  TELLWICK_DATA_ROOT=$1 "$BUILD/src/tellwick" >>"$1/run.log" 2>&1 &
  app_pid=$!
  started+=("$app_pid")
}

# start_app, then the window at 1280 x 800 in the screen's corner, settled
# (the grab stays in the calling script's $scratch/launched.png): app_win.
start_app_sized() {
  start_app "$1"
  app_win=$(wait_window "$app_pid")
  [ -n "$app_win" ] || { cat "$1/run.log" >&2; fail "tellwick showed no window"; }
  xdotool windowsize --sync "$app_win" 1280 800 || true
  xdotool windowmove --sync "$app_win" 0 0 || true
  wait_settled "$scratch/launched.png"
}

stop_app() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
}

# The id of the visible tellwick window of process `$1`, once it is up (~30 s at most).
wait_window() {
  local pid=$1 win=""
  for _ in $(seq 1 150); do
    win=$(xdotool search --onlyvisible --pid "$pid" --name '^tellwick$' 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  echo "$win"
}

# Waits (up to ~20 s) until `$@` holds. Its words are expanded once, at the
# call: a value that must be read again on every try goes in a function.
wait_until() {
  for _ in $(seq 1 40); do
    "$@" && return 0
    sleep 0.5
  done
  return 1
}

# The two below keep their grabs in the calling script's folder $scratch.

# Points at ($1, $2) in the window, waits until the hover has settled, clicks,
# and clicks again (three tries) while fewer than $3 pixels change. A busy
# app paints late, and two equal grabs while it paints nothing look settled:
# before another click, up to 3 s more for the change (against the picture
# before the first click). The last picture stays in after.png.
click_until_changed() {
  local px=$1 py=$2 least=$3 x y w h try
  for try in 1 2 3; do
    read -r x y w h < <(window_geometry)
    xdotool mousemove --sync $((x + px)) $((y + py))
    wait_settled "$scratch/before.png"
    [ "$try" -eq 1 ] && cp "$scratch/before.png" "$scratch/first.png"
    xdotool click 1
    wait_settled "$scratch/after.png"
    [ "$(pixels_differ "$scratch/before.png" "$scratch/after.png")" -gt "$least" ] && return 0
    for _ in 1 2 3 4 5 6; do
      sleep 0.5
      grab_window "$scratch/after.png" || continue
      if [ "$(pixels_differ "$scratch/first.png" "$scratch/after.png")" -gt "$least" ]; then
        wait_settled "$scratch/after.png"
        return 0
      fi
    done
  done
  return 1
}

# With XVFB_DEBUG, the last parked picture kept as `$1` beside the shots.
debug_shot() { [ -n "${XVFB_DEBUG:-}" ] && cp "$scratch/parked.png" "$OUT/$1" || true; }
# What a step did, read from the app's accessible tree.
outcome() { /usr/bin/python3 "$ROOT/tests/app/atspi_outcome.py" "$@"; }

# AT-SPI for Python, and the app's accessible tree offered (the check exports
# QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1): controls are found by their names.
atspi_on() { [ -n "${QT_LINUX_ACCESSIBILITY_ALWAYS_ON:-}" ] && /usr/bin/python3 -c "import pyatspi" 2>/dev/null; }
atspi() { /usr/bin/python3 "$ROOT/tests/app/atspi_quick_insert.py" "$@"; }

# The window-relative centre "x y" of the control named $1, found by AT-SPI
# where the check has it on (a control moves when others join its screen);
# ($2, $3) without it.
named_point() {
  local cx cy x y w h
  if atspi_on && read -r cx cy < <(atspi centre "$1" 10 2>/dev/null); then
    read -r x y w h < <(window_geometry)
    echo "$((cx - x)) $((cy - y))"
  else
    echo "$2 $3"
  fi
}

# Opens the home's card of the project titled $1. With AT-SPI: once the home
# lists the card (it loads the projects after the window shows, seconds later
# under load) it is clicked in its middle, and the project has opened when
# the home has gone (up to 40 s each); the card's place is then no guess
# either where projects share an order. Without: the card at ($2, $3) of the
# window, by click_until_changed.
open_project_card() {
  if ! atspi_on; then
    click_until_changed "$2" "$3" 50000
    return
  fi
  open_home_card "Project $1"
}

# The home's card of accessible name $1 ("Project <title>", "Series <name>")
# clicked in its middle once the home lists it, and gone with the home (up to
# 40 s each); AT-SPI only.
open_home_card() {
  local cx cy
  read -r cx cy < <(atspi centre "$1" 40) || return 1
  xdotool mousemove --sync "$cx" "$cy"
  wait_settled "$scratch/before.png"
  xdotool click 1
  atspi gone "$1" 40 || return 1
  wait_settled "$scratch/after.png"
}

# Clicks the open menu's entry named $1, found by AT-SPI wherever the menu's
# columns put it (a new entry moves the others), and waits until the menu has
# closed; then a settled picture in after.png.
click_menu_entry() {
  atspi click-entry "$1" || return 1
  wait_settled "$scratch/after.png"
}

# The pointer off every control (the window's bottom right corner), then a settled picture.
park_pointer() {
  local x y w h
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + w - 4)) $((y + h - 4))
  wait_settled "$scratch/parked.png"
}

# The loopback test backend (tests/test_server) for checks that sign in: the
# X tools, `$@` and the backend's own (returns 1 with `skip_reason` when one
# is missing), then
# `xvfb_backend` starts it in a folder of its own (a test run's server in the
# build folder is left alone), makes one tenant (`tenant`, its fields through
# `tenant_field NAME`) and points the binary at it (TELLWICK_TEST_ENV_FILE,
# with cloud sync on). It stops with the script.
xvfb_backend_ready() {
  skip_reason=""
  local tool
  for tool in python3 "${xvfb_tools[@]}" "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { skip_reason="$tool is not installed"; return 1; }
  done
  [ -x /usr/lib/postgresql/15/bin/initdb ] || { skip_reason="no PostgreSQL 15 for the test backend"; return 1; }
  /usr/bin/python3 -c 'import aiohttp, asyncpg, jwt' 2>/dev/null ||
    { skip_reason="the test backend's Python packages are missing"; return 1; }
  [ -f "$BUILD/sync_schema.json" ] || { skip_reason="$BUILD/sync_schema.json is missing"; return 1; }
}

xvfb_backend() {
  backend_dir=$(mktemp -d)
  made+=("$backend_dir")
  cp "$BUILD/sync_schema.json" "$backend_dir/"
  "$ROOT/tests/test_server/start.sh" "$backend_dir" >"$backend_dir/start.log" 2>&1 ||
    { cat "$backend_dir/start.log" >&2; fail "the test backend did not start"; }
  trap xvfb_stop_backend EXIT
  made_tenant=$(control POST /tenants '{}') || fail "no tenant"
  tenant=$(tenant_field tenant)
  env_file="$backend_dir/backend.env"
  printf 'SUPABASE_URL=%s\nSUPABASE_ANON_KEY=%s\nPOWERSYNC_URL=%s\nCLOUD_SYNC_ENABLED=true\n' \
    "$(tenant_field base_url)" "$(tenant_field anon_key)" "$(tenant_field powersync_url)" >"$env_file"
  export TELLWICK_TEST_ENV_FILE=$env_file
}

xvfb_stop_backend() { "$ROOT/tests/test_server/stop.sh" "$backend_dir" >/dev/null 2>&1 || true; xvfb_cleanup; }

tenant_field() { python3 -c "import json,sys; print(json.loads(sys.argv[1])[sys.argv[2]])" "$made_tenant" "$1"; }

# How many of the tenant's logged requests went to `$1 $2` (method, path), with `$3` in the query or body.
requests_to() {
  control GET "/tenants/$tenant/requests" | python3 -c '
import json, sys
method, path, text = sys.argv[1:4]
print(sum(1 for r in json.load(sys.stdin) if r["method"] == method and r["path"] == path
          and (text in json.dumps(r["query"]) or text in r["body"])))' "$1" "$2" "${3:-}"
}

# control METHOD PATH [JSON]: the backend's control API; prints the answer.
control() {
  python3 - "$backend_dir/test_server/address.json" "$1" "$2" "${3:-}" <<'PY'
import json, sys, urllib.request
address = json.load(open(sys.argv[1]))
body = sys.argv[4].encode() if sys.argv[4] else None
request = urllib.request.Request(address["url"] + "/__control" + sys.argv[3], data=body, method=sys.argv[2],
                                 headers={"x-control-secret": address["secret"], "content-type": "application/json"})
with urllib.request.urlopen(request, timeout=15) as reply:
    print(reply.read().decode())
PY
}

# Starts the library of data folder `$1` on "/auth/sign-in" and signs in there as `$2` with password `$3`;
# the caller waits for what the sign-in brings.
xvfb_sign_in() {
  export TELLWICK_TEST_START_ROUTE=/auth/sign-in
  start_app_sized "$1"
  unset TELLWICK_TEST_START_ROUTE
  park_pointer
  click_until_changed "${EMAIL_X:-640}" "${EMAIL_Y:-358}" 0 || true
  xdotool type --delay 20 "$2"
  xdotool key Return
  xdotool type --delay 20 "$3"
  xdotool key Return
}
