#pragma once

// A compiled screenplay as a Final Draft document (.fdx XML): the script
// paragraphs with their element types, inline styles, scene numbers and dual
// dialogue, then the title page. Holds nothing between calls.

#include <QString>
#include <optional>
#include <set>
#include <vector>

#include "features/export/domain/entities/compile_settings.h"
#include "features/export/domain/entities/export_block.h"
#include "features/export/domain/usecases/export_style_utils.h"
#include "platform/result/result.h"

namespace tellwick::exporting {

// A piece of a block's text and every style that covers all of it.
struct StyledSegment {
  QString text;
  std::set<InlineStyle> styles;
  friend bool operator==(const StyledSegment&, const StyledSegment&) = default;
};

class ExportFdx {
 public:
  // Fails only when a title-page block holds a title-page key whose value
  // is not a text.
  Result<QString, ExportWriteError> generate(const std::vector<ExportBlock>& blocks, bool includeSceneNumbers,
                                             const std::optional<TitlePageData>& titlePageData = std::nullopt) const;

  // Cut at every span edge; overlapping spans combine.
  static std::vector<StyledSegment> buildStyledSegments(const QString& text, const std::vector<InlineSpan>& spans);
  // "Bold", "Italic", "Underline", "Strikeout" joined by "+"; other styles add nothing.
  static QString buildStyleAttribute(const std::set<InlineStyle>& styles);
};

}  // namespace tellwick::exporting
