#!/usr/bin/env bash
# Builds the import readers' fuzz targets with clang in a build folder of
# their own (build-fuzz beside build/) and runs each for
# TELLWICK_FUZZ_SECONDS seconds (10 by default), two at a time, from its seed
# folders. A crash, leak, time-out or sanitizer report fails the run and
# names the input libFuzzer saved.
#
#   tests/fuzz/run.sh [target]        a target is named without "fuzz_"
#   tests/fuzz/run.sh --build-only    builds the targets and runs none
set -euo pipefail
BUILD_ONLY=
if [ "${1:-}" = "--build-only" ]; then
  BUILD_ONLY=1
  shift
fi
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
FUZZ_DIR=${TELLWICK_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
SECONDS_EACH=${TELLWICK_FUZZ_SECONDS:-10}
JOBS=${TELLWICK_JOBS:-$(nproc)}
ONLY=${1:-}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ is not installed (./dev setup installs clang and libclang-rt-14-dev)." >&2
  exit 1
fi

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
if [ ! -f "$FUZZ_DIR/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_DIR" -G Ninja -DTELLWICK_FUZZ=ON >/dev/null
fi
cmake --build "$FUZZ_DIR" -j "$JOBS"
if [ -n "$BUILD_ONLY" ]; then exit 0; fi

targets=()
for exe in "$FUZZ_DIR"/tests/fuzz/fuzz_*; do
  [ -x "$exe" ] && [ -f "$exe.seeds" ] || continue
  name=$(basename "$exe")
  if [ -n "$ONLY" ] && [ "$name" != "fuzz_$ONLY" ] && [ "$name" != "$ONLY" ]; then continue; fi
  targets+=("$exe")
done
if [ "${#targets[@]}" -eq 0 ]; then
  echo "No fuzz target${ONLY:+ named $ONLY} was built." >&2
  exit 1
fi

# One target: its own corpus folder (new inputs go there), its seed folders
# read only, and its findings in a folder of their own.
run_one() {
  local exe=$1 name
  name=$(basename "$exe")
  local corpus="$FUZZ_DIR/corpus/$name" findings="$FUZZ_DIR/findings/$name" log="$FUZZ_DIR/logs/$name.log"
  # Findings of an earlier run would be named again; keep the ones worth keeping as fixtures.
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  local seeds=()
  while IFS= read -r seed; do [ -n "$seed" ] && [ -d "$seed" ] && seeds+=("$seed"); done <"$exe.seeds"
  if "$exe" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=10 -max_len=1048576 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    echo "$name: no finding in ${SECONDS_EACH}s ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
  else
    echo "$name: FAILED (log: $log)"
    grep -E 'ERROR|SUMMARY|==[0-9]+==' "$log" | head -20 || true
    for f in "$findings"/*; do [ -f "$f" ] && echo "  saved input: $f"; done
    return 1
  fi
}

failed=0
running=0
for exe in "${targets[@]}"; do
  run_one "$exe" &
  running=$((running + 1))
  if [ "$running" -ge 2 ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
