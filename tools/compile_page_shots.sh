#!/usr/bin/env bash
# Page pictures of compiled books for docs/screenshots: the compiled-book
# tests keep their PDFs (a default manuscript, a themed book, a screenplay
# with dual dialogue, a book with a chapter folder, a screenplay from the
# studio's first settings) and the export tests a script on the standard page,
# and one page of each becomes a PNG. Not part of CI.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${TELLWICK_BUILD_DIR:-$ROOT/build}
OUT=$ROOT/docs/screenshots
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tellwick-shots.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

cmake --build "$BUILD_DIR" -j "${TELLWICK_JOBS:-$(nproc)}" --target test_compile test_export_pdf >/dev/null
TELLWICK_COMPILE_SHOTS="$WORK" QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tests/test_compile" \
  --gtest_filter='CompiledBookTest.Pdf*:CompiledBookTest.Themed*:CompiledBookTest.Screenplay*:CompiledBookTest.EveryFormat*' >/dev/null
# A script of twelve scenes on the standard page (55 lines, page number at the top right).
TELLWICK_COMPILE_SHOTS="$WORK" QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tests/test_export_pdf" \
  --gtest_filter='ExportPdf.ScreenplayElements*' >/dev/null

# The first page whose text holds $2, or 1.
page_with() {
  local pdf=$1 text=$2 pages p
  pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
  for ((p = 1; p <= pages; p++)); do
    if pdftotext -f "$p" -l "$p" "$pdf" - | tr '\n' ' ' | grep -qF "$text"; then echo "$p"; return; fi
  done
  echo 1
}

shot() {  # pdf, text on the page, picture name
  local p
  p=$(page_with "$WORK/$1" "$2")
  pdftoppm -r 60 -f "$p" -l "$p" -png -singlefile "$WORK/$1" "$OUT/$3"
  echo "$OUT/$3.png (page $p)"
}

shot manuscript.pdf "Chapter 1: The Keeper" compile-page-manuscript
shot themed.pdf "The tide turned" compile-page-themed-book
shot screenplay.pdf "TOBIAS" compile-page-screenplay
shot chapter-folder.pdf "Chapter 2: The Storm" compile-page-chapter-folder
shot screenplay-defaults.pdf "INT. LIGHTHOUSE" compile-page-screenplay-defaults
shot screenplay-standard.pdf "2." compile-page-screenplay-standard
