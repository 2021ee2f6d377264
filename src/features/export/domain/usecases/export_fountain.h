#pragma once

// A compiled screenplay as Fountain plain text: the title page, then one
// line per block. Holds nothing between calls; safe on any thread.

#include <QString>
#include <optional>
#include <vector>

#include "features/export/domain/entities/compile_settings.h"
#include "features/export/domain/entities/export_block.h"

namespace tellwick::exporting {

class ExportFountain {
 public:
  // Every line ends with "\n"; nothing in the text is escaped.
  QString exportFromBlocks(const std::vector<ExportBlock>& blocks, const QString& title,
                           const std::optional<QString>& author,
                           const std::optional<TitlePageData>& titlePage = std::nullopt) const;

  // After leading white space, "INT.", "EXT.", "INT./EXT.", "INT/EXT." or "I/E.".
  static bool isImplicitSceneHeading(const QString& upperText);
  // The block's text with "**", "*" and "_" around its spans; of two
  // overlapping spans the later one starts where the earlier ended.
  static QString applyInlineFormatting(const ExportBlock& block);
};

}  // namespace tellwick::exporting
