#!/usr/bin/env bash
# Our compile beside the outside programs on the same ~100k-word manuscript,
# every figure a whole process on both sides: ours is compile_process (Qt
# start, the key from the key store, the encrypted library's open, the
# compile with the studio's first settings, the save), theirs pandoc
# Markdown -> DOCX and Markdown -> EPUB and LibreOffice DOCX -> PDF. Five
# rounds, each running every program once in turn, so a busy moment of the
# machine falls on both sides alike; medians of the five wall times, and the
# median of each program's peak resident memory.
# Last, the design preview's refresh (bench_design_preview) over its page count
# beside LibreOffice's conversion of our own DOCX over its page count.
# A program that is not installed gives a line saying so, not a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${TELLWICK_BUILD_DIR:-$ROOT/build}
ROUNDS=${TELLWICK_COMPARE_ROUNDS:-5}

# Our start reads its key from the system key store: a throw-away one.
if [ -z "${TELLWICK_COMPARE_KEYRING:-}" ]; then
  exec env TELLWICK_COMPARE_KEYRING=1 "$ROOT/tests/support/with_keyring.sh" "$0" "$@"
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tellwick-compare.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

novel_script=${TELLWICK_NOVEL_SCRIPT:-$ROOT/../shared/bench/make_novel.py}
[ -f "$novel_script" ] || { echo "compare: $novel_script is missing: set TELLWICK_NOVEL_SCRIPT or put shared/bench beside the checkout" >&2; exit 1; }
export TELLWICK_NOVEL_SCRIPT="$novel_script"
python3 "$novel_script" "$WORK/novel.md"

# The benchmark programs are configured only with TELLWICK_BENCH.
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ] || ! grep -q '^TELLWICK_BENCH:BOOL=ON' "$BUILD_DIR/CMakeCache.txt"; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DTELLWICK_BENCH=ON >/dev/null
fi
cmake --build "$BUILD_DIR" -j "${TELLWICK_JOBS:-$(nproc)}" --target compile_process bench_design_preview >/dev/null
ours=("$BUILD_DIR/bench/compile_process")
export QT_QPA_PLATFORM=offscreen
"${ours[@]}" seed "$WORK/library" >/dev/null

# One run of a command: "<wall ms> <peak resident KB> <exit status>".
measure() {
  python3 - "$@" <<'PYEOF'
import os, subprocess, sys, time
start = time.monotonic()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, status, usage = os.wait4(child.pid, 0)
print(int((time.monotonic() - start) * 1000), usage.ru_maxrss, 0 if os.waitstatus_to_exitcode(status) == 0 else 1)
PYEOF
}

declare -A times peaks failures
record() {  # name command... : one run, kept under its name
  local name=$1
  shift
  local ms kb status
  read -r ms kb status < <(measure "$@")
  times[$name]+="$ms "
  peaks[$name]+="$kb "
  if [ "$status" -ne 0 ]; then failures[$name]=1; fi
}
median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "%.1f", b / a; else print "n/a" }'; }
# The median of the rounds' own ratios (theirs over ours, round by round):
# a busy moment weighs on both sides of its round alike.
paired_range() {
  paste -d' ' <(tr ' ' '\n' <<<"$1" | sed '/^$/d') <(tr ' ' '\n' <<<"$2" | sed '/^$/d') |
    awk '$1 > 0 { print $2 / $1 }' | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf "%.1f-%.1f", lo, hi; else print "n/a" }'
}
paired() {
  paste -d' ' <(tr ' ' '\n' <<<"$1" | sed '/^$/d') <(tr ' ' '\n' <<<"$2" | sed '/^$/d') |
    awk '$1 > 0 { print $2 / $1 }' | sort -g |
    awk '{ v[NR] = $1 } END { if (NR) printf "%.1f", v[int((NR + 1) / 2)]; else print "n/a" }'
}

have_pandoc=0
command -v pandoc >/dev/null 2>&1 && have_pandoc=1
have_soffice=0
command -v soffice >/dev/null 2>&1 && have_soffice=1
profile="$WORK/lo-profile"
mkdir -p "$WORK/ours" "$WORK/peer"

# LibreOffice converts pandoc's DOCX (the same words), or ours without pandoc.
if [ "$have_pandoc" -eq 1 ]; then
  pandoc "$WORK/novel.md" -o "$WORK/peer/novel.docx"
  lo_source="$WORK/peer/novel.docx"
  lo_name="pandoc's DOCX"
else
  "${ours[@]}" compile "$WORK/library" docx "$WORK/ours" >"$WORK/ours-docx.txt"
  cp "$(cat "$WORK/ours-docx.txt")" "$WORK/peer/novel.docx"
  lo_source="$WORK/peer/novel.docx"
  lo_name="our DOCX"
fi
# A first run of each outside the rounds: caches and LibreOffice's profile.
[ "$have_soffice" -eq 1 ] && soffice "-env:UserInstallation=file://$profile" --headless --convert-to pdf --outdir "$WORK/peer" "$lo_source" >/dev/null 2>&1 || true
"${ours[@]}" compile "$WORK/library" pdf "$WORK/ours" >/dev/null
# The design preview's time per page is set beside LibreOffice's converting
# our own DOCX of the book.
mkdir -p "$WORK/ours-docx" "$WORK/peer-ours"
"${ours[@]}" compile "$WORK/library" docx "$WORK/ours-docx" >"$WORK/ours-docx-path.txt"
our_docx="$WORK/peer-ours/novel-ours.docx"
cp "$(cat "$WORK/ours-docx-path.txt")" "$our_docx"
[ "$have_soffice" -eq 1 ] && soffice "-env:UserInstallation=file://$profile" --headless --convert-to pdf --outdir "$WORK/peer-ours" "$our_docx" >/dev/null 2>&1 || true

for ((round = 1; round <= ROUNDS; round++)); do
  record ours_docx "${ours[@]}" compile "$WORK/library" docx "$WORK/ours"
  [ "$have_pandoc" -eq 1 ] && record pandoc_docx pandoc "$WORK/novel.md" -o "$WORK/peer/pandoc.docx"
  record ours_epub "${ours[@]}" compile "$WORK/library" epub "$WORK/ours"
  [ "$have_pandoc" -eq 1 ] && record pandoc_epub pandoc "$WORK/novel.md" -o "$WORK/peer/pandoc.epub"
  record ours_pdf "${ours[@]}" compile "$WORK/library" pdf "$WORK/ours"
  [ "$have_soffice" -eq 1 ] &&
    record lo_pdf soffice "-env:UserInstallation=file://$profile" --headless --convert-to pdf --outdir "$WORK/peer" "$lo_source"
  [ "$have_soffice" -eq 1 ] &&
    record lo_ours_pdf soffice "-env:UserInstallation=file://$profile" --headless --convert-to pdf --outdir "$WORK/peer-ours" "$our_docx"
done
# The preview's refresh: five repetitions inside one process (its figure is
# the refresh alone: the edit to the first page's picture).
preview_json="$WORK/preview.json"
"$BUILD_DIR/bench/bench_design_preview" --benchmark_filter='BM_PreviewRefreshFirstPage/laid_out:0' \
  --benchmark_format=json >"$preview_json" 2>/dev/null || true

line() {  # label ours-name peer-name peer-label goal extra
  local label=$1 mine=$2 peer=$3 peer_label=$4 goal=$5 extra=${6:-}
  local my_ms my_kb
  my_ms=$(median "${times[$mine]:-}")
  my_kb=$(median "${peaks[$mine]:-}")
  if [ -n "${failures[$mine]:-}" ]; then
    echo "$label: our compile failed"
    return
  fi
  if [ -z "${times[$peer]:-}" ] || [ -n "${failures[$peer]:-}" ]; then
    echo "$label: ours ${my_ms} ms (peak $(mb "$my_kb") MB); $peer_label did not run"
    return
  fi
  local their_ms their_kb
  their_ms=$(median "${times[$peer]}")
  their_kb=$(median "${peaks[$peer]}")
  echo "$label: ours ${my_ms} ms (peak $(mb "$my_kb") MB), $peer_label ${their_ms} ms (peak $(mb "$their_kb") MB)," \
    "whole process on both sides, medians of $ROUNDS${extra}; ratio $(ratio "$my_ms" "$their_ms")," \
    "paired median $(paired "${times[$mine]}" "${times[$peer]}") (range $(paired_range "${times[$mine]}" "${times[$peer]}")), goal >= $goal"
}

pages() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ {print $2}'; }
our_pdf=$(ls "$WORK/ours"/*.pdf 2>/dev/null | head -1)
their_pdf="$WORK/peer/$(basename "${lo_source%.docx}").pdf"
pdf_pages=" (ours ${our_pdf:+$(pages "$our_pdf")} pages, LibreOffice's $( [ -f "$their_pdf" ] && pages "$their_pdf") pages of the same words)"

if [ "$have_pandoc" -eq 1 ]; then
  line DOCX ours_docx pandoc_docx "pandoc" 6
  line EPUB ours_epub pandoc_epub "pandoc" 12
else
  echo "DOCX: ours $(median "${times[ours_docx]}") ms; pandoc is not installed (apt-get install pandoc)"
  echo "EPUB: ours $(median "${times[ours_epub]}") ms; pandoc is not installed (apt-get install pandoc)"
fi
if [ "$have_soffice" -eq 1 ]; then
  line PDF ours_pdf lo_pdf "LibreOffice converting $lo_name" 10 "$pdf_pages"
else
  echo "PDF: ours $(median "${times[ours_pdf]}") ms; LibreOffice is not installed (apt-get install libreoffice-writer-nogui)"
fi
# Per page: the preview's refresh over its page count beside LibreOffice's
# whole conversion of our DOCX over its page count.
read -r preview_ms preview_pages < <(python3 - "$preview_json" <<'PYEOF'
import json, sys
try:
    runs = json.load(open(sys.argv[1]))["benchmarks"]
except Exception:
    runs = []
for run in runs:
    if run.get("aggregate_name") == "median":
        print(round(run["real_time"]), int(run.get("pages", 0)))
        break
else:
    print(0, 0)
PYEOF
)
if [ "${preview_pages:-0}" -eq 0 ]; then
  echo "Preview per page: the design preview benchmark did not run"
elif [ "$have_soffice" -eq 0 ] || [ -z "${times[lo_ours_pdf]:-}" ] || [ -n "${failures[lo_ours_pdf]:-}" ]; then
  echo "Preview per page: ours $(awk -v a="$preview_ms" -v p="$preview_pages" 'BEGIN { printf "%.1f", a / p }') ms a page" \
    "(${preview_ms} ms over ${preview_pages} pages); LibreOffice did not run"
else
  lo_ms=$(median "${times[lo_ours_pdf]}")
  lo_pages=$(pages "$WORK/peer-ours/novel-ours.pdf")
  awk -v a="$preview_ms" -v p="$preview_pages" -v b="$lo_ms" -v q="${lo_pages:-0}" -v r="$ROUNDS" 'BEGIN {
    ours = a / p; theirs = q > 0 ? b / q : 0
    printf "Preview per page: ours %.1f ms a page (edit to refreshed first page %d ms over %d pages, median of 5), ", ours, a, p
    printf "LibreOffice converting our DOCX %.1f ms a page (%d ms over %d pages, whole process, median of %d); ", theirs, b, q, r
    if (theirs > 0) printf "ratio %.2f, goal <= 0.5\n", ours / theirs; else print "ratio n/a"
  }'
fi
