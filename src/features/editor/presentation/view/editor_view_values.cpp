/*
 * Compares and hashes the formatting record over the same thirteen fields, so equal records hash
 * alike, and finds sentence bounds by searching for end marks around an offset.
 */
#include "features/editor/presentation/view/editor_view_values.h"

#include <QHash>
#include <QRegularExpression>

namespace tellwick::editor {

const FormattingState& FormattingState::defaults() {
  static const FormattingState value;
  return value;
}

bool operator==(const FormattingState& a, const FormattingState& b) {
  // Pointer equality comes first and covers two null references; equals is asked only when both
  // are set.
  const bool sameRef = a.entityRef == b.entityRef || (a.entityRef && b.entityRef && a.entityRef->equals(*b.entityRef));
  return a.isBold == b.isBold && a.isItalic == b.isItalic && a.isUnderline == b.isUnderline &&
         a.isStrikethrough == b.isStrikethrough && a.linkUrl == b.linkUrl && a.blockType == b.blockType &&
         a.isDualDialogue == b.isDualDialogue && a.exportBlockType == b.exportBlockType && sameRef &&
         a.hasAnnotation == b.hasAnnotation && a.textAlign == b.textAlign &&
         a.preserveFormatting == b.preserveFormatting && a.namedStyleId == b.namedStyleId;
}

std::size_t FormattingState::hash() const {
  auto optionalText = [](const std::optional<QString>& t) { return t ? qHash(*t) : 0u; };
  return qHashMulti(0, isBold, isItalic, isUnderline, isStrikethrough, optionalText(linkUrl), optionalText(blockType),
                    isDualDialogue, optionalText(exportBlockType), entityRef ? entityRef->hash() : 0u, hasAnnotation,
                    textAlign, preserveFormatting, optionalText(namedStyleId));
}

// The offset is clamped into the text first. In "Hi. Yes? No" offset 5 gives {4, 9}: the match
// before it ends at 4, the next one at 9.
std::pair<int, int> sentenceBoundsAt(const QString& text, int offset) {
  static const QRegularExpression sentenceEnd(QStringLiteral("[.!?](?:\\s|$)"));
  const int o = std::clamp(offset, 0, int(text.size()));
  int start = 0;
  // Only the text left of the offset is searched, so the last match is the nearest sentence end
  // before it.
  auto before = sentenceEnd.globalMatch(QStringView(text).left(o));
  while (before.hasNext()) start = int(before.next().capturedEnd());
  const auto after = sentenceEnd.match(text, o);
  const int end = after.hasMatch() ? int(after.capturedEnd()) : int(text.size());
  return {start, end};
}

}  // namespace tellwick::editor
