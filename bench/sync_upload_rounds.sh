#!/usr/bin/env bash
# The sync upload's rows a second, pinned to two cores as a writer's laptop:
# rounds that each run bench_sync's upload benchmarks (the one-request-per-row
# floor, then the connector, for 1,000 and 10,000 queued rows) once alone and
# once beside two busy loops on the same two cores (the sync tests' load), so
# a busy moment of the machine falls on both alike. Prints the medians of the
# rounds, paired with the floor of the same run.
# Usage: bench/sync_upload_rounds.sh [bench_sync binary]
#   TELLWICK_SYNC_ROUNDS  the rounds (default 5)
#   TELLWICK_SYNC_CORES   the two cores (default "0,1")
set -euo pipefail
cd "$(dirname "$0")/.."
BENCH=${1:-build/bench/bench_sync}
ROUNDS=${TELLWICK_SYNC_ROUNDS:-5}
CORES=${TELLWICK_SYNC_CORES:-0,1}
OUT=$(mktemp -d)
trap 'kill ${loops:-} 2>/dev/null || true; rm -rf "$OUT"' EXIT

run() {  # $1: alone|loaded, $2: round
  taskset -c "$CORES" "$BENCH" --benchmark_filter='SyncUpload' --benchmark_out="$OUT/$1-$2.json" \
    --benchmark_out_format=json >/dev/null 2>&1
}

for round in $(seq 1 "$ROUNDS"); do
  run alone "$round"
  loops=""
  for _ in 1 2; do
    taskset -c "$CORES" bash -c 'while :; do :; done' &
    loops="$loops $!"
  done
  run loaded "$round"
  # shellcheck disable=SC2086
  kill $loops
  wait $loops 2>/dev/null || true
  loops=""
done

python3 - "$OUT" "$ROUNDS" <<'EOF'
import json, statistics, sys
out, rounds = sys.argv[1], int(sys.argv[2])
for load in ("alone", "loaded"):
    figures = {}
    for r in range(1, rounds + 1):
        for b in json.load(open(f"{out}/{load}-{r}.json"))["benchmarks"]:
            name, rows = b["name"].split("/")[0], b["name"].split("/")[1]
            figures.setdefault((rows, name), []).append(b.get("rows_per_second", 0))
            if "times_floor" in b:
                figures.setdefault((rows, "times_floor"), []).append(b["times_floor"])
    print(f"{load} (medians of {rounds} rounds):")
    for rows in ("1000", "10000"):
        ours = statistics.median(figures[(rows, "BM_SyncUpload")])
        floor = statistics.median(figures[(rows, "BM_SyncUpload_BareRequestFloor")])
        times = statistics.median(figures[(rows, "times_floor")])
        print(f"  {rows:>5} rows: {ours:8.0f} rows/s (goal 2000), floor {floor:6.0f} rows/s, "
              f"{times:5.1f} times the floor (goal 10)")
EOF
