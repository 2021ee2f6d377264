#!/bin/sh
# Starts the loopback test backend for one test run: a private PostgreSQL 15
# cluster without any TCP socket, and the HTTP server on 127.0.0.1 at a port
# the system picks. Writes <build>/test_server/address.json (mode 0600) with
# the address and this run's control secret. Usage: start.sh BUILD_DIR
set -eu
BUILD=$(cd "${1:?usage: start.sh BUILD_DIR}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
STATE="$BUILD/test_server"
PY=/usr/bin/python3
PG_BIN=/usr/lib/postgresql/15/bin
SCHEMA="$BUILD/sync_schema.json"

missing() { echo "test backend: $1 is missing (install the Debian package $2, see ./dev setup)" >&2; exit 1; }
[ -x "$PG_BIN/initdb" ] || missing "PostgreSQL 15" postgresql-15
"$PY" -c 'import aiohttp' 2>/dev/null || missing "aiohttp" python3-aiohttp
"$PY" -c 'import asyncpg' 2>/dev/null || missing "asyncpg" python3-asyncpg
"$PY" -c 'import jwt' 2>/dev/null || missing "PyJWT" python3-jwt
[ -f "$SCHEMA" ] || { echo "test backend: $SCHEMA is missing (build tellwick_sync_schema_json)" >&2; exit 1; }

mkdir -p "$STATE"
"$HERE/stop.sh" "$BUILD"  # an earlier run's server and cluster, if any were left

RUN=$(mktemp -d "${TMPDIR:-/tmp}/tellwick-test-server.XXXXXX")
as_pg() { "$@"; }
if [ "$(id -u)" -eq 0 ]; then
  # initdb refuses root: the cluster runs as Debian's postgres user.
  chown postgres: "$RUN"
  as_pg() { runuser -u postgres -- "$@"; }
fi
chmod 0700 "$RUN"
as_pg mkdir -m 0700 "$RUN/socket"
echo "$RUN" > "$STATE/run_dir"
as_pg "$PG_BIN/initdb" --no-sync -A trust -U tellwick_admin -D "$RUN/data" >"$STATE/initdb.log" 2>&1 ||
  { cat "$STATE/initdb.log" >&2; exit 1; }
as_pg "$PG_BIN/pg_ctl" -D "$RUN/data" -l "$RUN/postgres.log" -w -t 30 \
  -o "-c listen_addresses='' -c unix_socket_directories='$RUN/socket' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c default_toast_compression=lz4" \
  start >/dev/null || { cat "$RUN/postgres.log" >&2; exit 1; }

rm -f "$STATE/address.json"
setsid "$PY" "$HERE/server.py" --schema "$SCHEMA" --socket-dir "$RUN/socket" --pg-bin "$PG_BIN" \
  --data-dir "$RUN/data" --run-dir "$RUN" --address-file "$STATE/address.json" --parent-pid "$PPID" \
  >"$STATE/server.log" 2>&1 </dev/null &
echo $! > "$STATE/pid"

# Bounded wait until it answers.
i=0
while [ ! -s "$STATE/address.json" ]; do
  i=$((i + 1))
  if [ "$i" -gt 150 ] || ! kill -0 "$(cat "$STATE/pid")" 2>/dev/null; then
    echo "test backend: the server did not start" >&2
    cat "$STATE/server.log" >&2
    "$HERE/stop.sh" "$BUILD"
    exit 1
  fi
  sleep 0.2
done
echo "test backend: $(cat "$STATE/address.json" | "$PY" -c 'import json,sys; print(json.load(sys.stdin)["url"])')"
