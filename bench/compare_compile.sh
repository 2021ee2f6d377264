#!/usr/bin/env bash
# Our compile beside the outside programs on the same ~100k-word manuscript:
# bench_compile's DOCX, EPUB and PDF against pandoc Markdown -> DOCX and
# Markdown -> EPUB and LibreOffice DOCX -> PDF, each a median of three runs.
# A program that is not installed gives a line saying so, not a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${TELLWICK_BUILD_DIR:-$ROOT/build}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tellwick-compare.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

novel_script=${TELLWICK_NOVEL_SCRIPT:-$ROOT/../shared/bench/make_novel.py}
[ -f "$novel_script" ] || { echo "compare: $novel_script is missing: set TELLWICK_NOVEL_SCRIPT or put shared/bench beside the checkout" >&2; exit 1; }
python3 "$novel_script" "$WORK/novel.md"

./dev build >/dev/null

# Our figures: bench_compile's medians in milliseconds, by benchmark name.
TELLWICK_BENCH_KEEP_DIR="$WORK" QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/bench_compile" --benchmark_filter='CompileToFile' \
  --benchmark_format=json 2>/dev/null >"$WORK/ours.json" || true
ours_ms() {  # benchmark name prefix [counter] -> the median's real time in ms (or that counter), or empty
  python3 - "$WORK/ours.json" "$1" "${2:-real_time}" <<'PYEOF' 2>/dev/null || true
import json, sys
for b in json.load(open(sys.argv[1])).get("benchmarks", []):
    if b["name"].startswith(sys.argv[2]) and b.get("aggregate_name") == "median" and sys.argv[3] in b:
        print("%.1f" % b[sys.argv[3]])
        break
PYEOF
}

median3() {  # command... -> median wall time in ms of three runs (empty when it fails)
  local times=()
  for _ in 1 2 3; do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo ""; return; }
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 2p
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "%.1f", b / a; else print "n/a" }'; }

# DOCX: pandoc Markdown -> DOCX.
docx_ours=$(ours_ms 'BM_CompileToFile/format:2/')
if command -v pandoc >/dev/null 2>&1; then
  docx_theirs=$(median3 pandoc "$WORK/novel.md" -o "$WORK/pandoc.docx")
  # pandoc's whole process holds its start-up, which our in-process figure
  # does not: an empty document shows that cost apart.
  : >"$WORK/empty.md"
  docx_startup=$(median3 pandoc "$WORK/empty.md" -o "$WORK/empty.docx")
  docx_work=$(awk -v t="${docx_theirs:-0}" -v s="${docx_startup:-0}" 'BEGIN { d = t - s; print (d > 0 ? d : 0) }')
  echo "DOCX: ours ${docx_ours:-n/a} ms, pandoc ${docx_theirs:-failed} ms whole process (start-up ${docx_startup:-?} ms, work ${docx_work} ms);" \
    "ratio $(ratio "${docx_ours:-0}" "${docx_theirs:-0}") whole process, $(ratio "${docx_ours:-0}" "${docx_work}") without start-up, goal >= 4"
else
  echo "DOCX: ours ${docx_ours:-n/a} ms; pandoc is not installed (apt-get install pandoc)"
fi

# EPUB: pandoc Markdown -> EPUB.
epub_ours=$(ours_ms 'BM_CompileToFile/format:1/')
if command -v pandoc >/dev/null 2>&1; then
  epub_theirs=$(median3 pandoc "$WORK/novel.md" -o "$WORK/pandoc.epub")
  echo "EPUB: ours ${epub_ours:-n/a} ms, pandoc ${epub_theirs:-failed} ms, ratio $(ratio "${epub_ours:-0}" "${epub_theirs:-0}"), goal >= 4"
else
  echo "EPUB: ours ${epub_ours:-n/a} ms; pandoc is not installed (apt-get install pandoc)"
fi

# PDF: LibreOffice converting pandoc's DOCX, or ours when pandoc is missing.
pdf_ours=$(ours_ms 'BM_CompileToFile/format:0/')
pdf_pages=$(ours_ms 'BM_CompileToFile/format:0/' pages)
pdf_ours_per_page=$(ours_ms 'BM_CompileToFile/format:0/' ms_per_page)
pdf_ours_text=${pdf_ours:+$pdf_ours ms (${pdf_pages%.*} pages, ${pdf_ours_per_page} ms a page)}
pdf_ours_text=${pdf_ours_text:-not measured}
if command -v soffice >/dev/null 2>&1; then
  source_docx="$WORK/pandoc.docx"
  source_name="pandoc's DOCX"
  if [ ! -f "$source_docx" ]; then
    source_name="our DOCX"
    source_docx="$WORK/ours.docx"
  fi
  if [ ! -f "$source_docx" ]; then
    echo "PDF: no DOCX to convert (pandoc is missing and bench_compile wrote none)"
  else
    profile="$WORK/lo-profile"
    pdf_theirs=$(median3 soffice "-env:UserInstallation=file://$profile" --headless --convert-to pdf --outdir "$WORK" "$source_docx")
    pages=$(pdfinfo "${source_docx%.docx}.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
    per_page=$(awk -v t="${pdf_theirs:-0}" -v p="${pages:-0}" 'BEGIN { if (p > 0) printf "%.1f", t / p; else print "n/a" }')
    echo "PDF: ours ${pdf_ours_text}, LibreOffice ${pdf_theirs:-failed} ms converting ${source_name} (${pages:-?} pages, ${per_page} ms a page);" \
      "per-page ratio $(ratio "${pdf_ours_per_page:-0}" "${per_page}") (LibreOffice's ms a page over ours), goal >= 5"
  fi
else
  echo "PDF: ours ${pdf_ours_text}; LibreOffice is not installed (apt-get install libreoffice-writer-nogui)"
fi
