#pragma once

// What the app editor view reports besides its content: the formatting at
// the caret and an estimate of the caret's line geometry.

#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "features/documents/domain/entities/entity_ref_attribution.h"

namespace tellwick::editor {

struct FormattingState {
  bool isBold = false;
  bool isItalic = false;
  bool isUnderline = false;
  bool isStrikethrough = false;
  std::optional<QString> linkUrl;
  // "header1".."header3", "blockquote" or "paragraph" for a paragraph;
  // "orderedList" or "unorderedList" for a list item; none otherwise.
  std::optional<QString> blockType;
  bool isDualDialogue = false;
  std::optional<QString> exportBlockType;
  std::shared_ptr<const EntityRefAttribution> entityRef;
  bool hasAnnotation = false;
  QString textAlign = QStringLiteral("left");
  bool preserveFormatting = false;
  std::optional<QString> namedStyleId;

  // The one shared default record.
  static const FormattingState& defaults();
  friend bool operator==(const FormattingState& a, const FormattingState& b);
  std::size_t hash() const;
};

// Estimates in logical pixels from character counts; the layout is not asked.
struct CursorLineInfo {
  int nodeIndex = 0;
  double estimatedTop = 0;
  double lineHeight = 0;
  std::optional<double> paragraphTop;
  std::optional<double> paragraphHeight;
  std::optional<double> sentenceTop;
  std::optional<double> sentenceHeight;
  friend bool operator==(const CursorLineInfo&, const CursorLineInfo&) = default;
};

// The sentence around a text offset, as [start, end): from just after the
// last ".", "!" or "?" and its white space before the offset (or the text's
// start) to just after the next one (or the text's end).
std::pair<int, int> sentenceBoundsAt(const QString& text, int offset);

}  // namespace tellwick::editor
