#pragma once

// Splits a screenplay speech that would run past the end of a page: the first
// part stays, followed by "(MORE)", and the next page repeats the speaker with
// "(CONT'D)" before the rest. Pages are not laid out here; the handler
// estimates the lines each block uses on a page of 55 lines.

#include <QString>
#include <vector>

#include "features/export/domain/entities/export_block.h"

namespace tellwick::exporting {

class DialoguePageBreakHandler {
 public:
  static constexpr int kPageLines = 55;
  static constexpr int kDialogueChars = 35;
  static constexpr int kParentheticalChars = 23;
  static constexpr int kDualDialogueChars = 28;
  static constexpr int kTextChars = 62;

  std::vector<ExportBlock> applyPageBreakRules(const std::vector<ExportBlock>& blocks) const;

  static int estimateTextLines(const QString& text, int width);
  static int estimateBlockLines(const ExportBlock& block);
  static int minimumCompanionLines(const std::vector<ExportBlock>& blocks, std::size_t index);
  static int findLastSentenceBoundary(const QString& text, int limit);
  static int findLastWordBoundary(const QString& text, int limit);

  // Where a text splits: the first part is text[0, firstEnd), the rest
  // text[restStart, end); white space at the cut belongs to neither.
  struct Split {
    int firstEnd = 0;
    int restStart = 0;
  };
  static Split splitDialogueText(const QString& text, int lines, int width);
};

}  // namespace tellwick::exporting
