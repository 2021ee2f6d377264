/*
 * Filters a list of blocks into a new list and leaves the caller's blocks as they were: one pass
 * drops annotation spans, the other drops script notes and adjusts each block's spans along with
 * its shortened text.
 */
#include "features/export/domain/usecases/compile/strip_annotation_spans.h"

#include <algorithm>

namespace tellwick::exporting {

std::vector<ExportBlock> stripAnnotationSpans(const std::vector<ExportBlock>& blocks) {
  std::vector<ExportBlock> out = blocks;
  for (ExportBlock& block : out) {
    std::erase_if(block.spans, [](const InlineSpan& span) { return span.style == InlineStyle::annotation; });
  }
  return out;
}

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Takes out each closed "[[…]]"; an unclosed "[[" is left as written.
void cutInlineNotes(ExportBlock& block) {
  qsizetype from = 0;
  while (true) {
    const qsizetype open = block.text.indexOf(QLatin1String("[["), from);
    if (open < 0) return;
    const qsizetype close = block.text.indexOf(QLatin1String("]]"), open + 2);
    if (close < 0) return;
    qsizetype start = open;
    qsizetype end = close + 2;
    // Only one neighbouring blank goes, the one in front by preference: in "Rain. [[wet]] More."
    // characters 5 to 12 are cut and the blank at 13 stays.
    if (start > 0 && isBlank(block.text[start - 1])) {
      --start;
    } else if (end < block.text.size() && isBlank(block.text[end])) {
      ++end;
    }
    block.spans = adjustInlineSpans(block.spans, static_cast<int>(start), static_cast<int>(end - start), 0);
    block.text.remove(start, end - start);
    // The text has closed up, so the search resumes where the cut began.
    from = start;
  }
}

}  // namespace

std::vector<ExportBlock> withoutScriptNotes(const std::vector<ExportBlock>& blocks) {
  std::vector<ExportBlock> out;
  out.reserve(blocks.size());
  for (const ExportBlock& block : blocks) {
    if (block.type == ExportBlockType::note) continue;
    if (!block.text.contains(QLatin1String("[["))) {
      out.push_back(block);
      continue;
    }
    ExportBlock kept = block;
    cutInlineNotes(kept);
    // Reached only by lines that held "[["; blank lines without one were kept above.
    if (kept.text.trimmed().isEmpty()) continue;
    out.push_back(std::move(kept));
  }
  return out;
}

}  // namespace tellwick::exporting
