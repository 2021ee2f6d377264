#!/bin/sh
# Stops the test backend that start.sh started for BUILD_DIR, by the process
# id it recorded, and removes its cluster and folders. Bounded: the server
# gets 10 s to stop on its own before it and its cluster are ended.
set -u
BUILD=$(cd "${1:?usage: stop.sh BUILD_DIR}" && pwd)
STATE="$BUILD/test_server"
PG_BIN=/usr/lib/postgresql/15/bin
[ -d "$STATE" ] || exit 0

if [ -f "$STATE/pid" ]; then
  pid=$(cat "$STATE/pid")
  if kill -0 "$pid" 2>/dev/null && grep -q "test_server/server.py" "/proc/$pid/cmdline" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null
    i=0
    while kill -0 "$pid" 2>/dev/null && [ "$i" -lt 50 ]; do sleep 0.2; i=$((i + 1)); done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$STATE/pid"
fi
if [ -f "$STATE/run_dir" ]; then
  run=$(cat "$STATE/run_dir")
  case "$run" in
    */tellwick-test-server.*)
      if [ -f "$run/data/postmaster.pid" ]; then
        if [ "$(id -u)" -eq 0 ]; then
          runuser -u postgres -- "$PG_BIN/pg_ctl" stop -m immediate -D "$run/data" >/dev/null 2>&1 || true
        else
          "$PG_BIN/pg_ctl" stop -m immediate -D "$run/data" >/dev/null 2>&1 || true
        fi
      fi
      rm -rf "$run"
      ;;
  esac
  rm -f "$STATE/run_dir"
fi
rm -f "$STATE/address.json"
exit 0
