#!/usr/bin/env bash
# Runs a command inside its own D-Bus session with an unlocked key store
# (gnome-keyring's Secret Service), so tests can reach a real one:
#
#   tests/support/with_keyring.sh build/tests/test_platform --gtest_filter='Keychain*'
#
# The key store's files live in a throw-away folder, so runs never share or
# leave entries behind. Needs dbus-run-session, gnome-keyring-daemon and
# dbus-send (the dbus, gnome-keyring and dbus-bin packages).
set -euo pipefail

if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

if [ -z "${TELLWICK_KEYRING_INNER:-}" ]; then
  exec env TELLWICK_KEYRING_INNER=1 dbus-run-session -- "$0" "$@"
fi
unset TELLWICK_KEYRING_INNER

keyring_home=$(mktemp -d)
mkdir -m 700 -p "$keyring_home/data" "$keyring_home/config" "$keyring_home/run"
daemon_pid=
cleanup() {
  if [ -n "$daemon_pid" ]; then kill "$daemon_pid" 2>/dev/null || true; wait "$daemon_pid" 2>/dev/null || true; fi
  rm -rf "$keyring_home"
}
trap cleanup EXIT

# The login keyring is created, and unlocked, with the password read from
# standard input; it is a test keyring in a throw-away folder.
printf 'test' | XDG_DATA_HOME="$keyring_home/data" XDG_CONFIG_HOME="$keyring_home/config" \
  XDG_RUNTIME_DIR="$keyring_home/run" \
  gnome-keyring-daemon --foreground --unlock --components=secrets >"$keyring_home/daemon.log" 2>&1 &
daemon_pid=$!

secret_service_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 1 100); do
  secret_service_up && break
  if ! kill -0 "$daemon_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if ! secret_service_up; then
  echo "with_keyring: the key store did not start:" >&2
  cat "$keyring_home/daemon.log" >&2
  exit 1
fi

status=0
"$@" || status=$?
exit "$status"
