/*
 * Finds character, word and direction information in a text. Offsets count UTF-16 units, and those
 * out of range are clamped.
 */
#include "brava_editor/core/text_tools.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace tellwick::editor {

// Start of the character that ends at the offset: in "abc", 2 gives 1.
int getCharacterStartBounds(const QString& text, int offset) {
  if (offset <= 0) return 0;
  const int end = std::min(offset, static_cast<int>(text.size()));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  // An offset inside a cluster counts as its end.
  finder.setPosition(end);
  // For "e" plus a combining accent, offset 1 moves on to 2, and the step back then gives 0.
  if (!finder.isAtBoundary()) finder.toNextBoundary();
  const int clusterEnd = static_cast<int>(finder.position());
  finder.setPosition(clusterEnd);
  const qsizetype start = finder.toPreviousBoundary();
  return start < 0 ? 0 : static_cast<int>(start);
}

int getCharacterEndBounds(const QString& text, int offset) {
  const int length = static_cast<int>(text.size());
  if (offset >= length) return length;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(std::max(offset, 0));
  const qsizetype end = finder.toNextBoundary();
  return end < 0 ? length : static_cast<int>(end);
}

// Only a plain space separates words; tabs and line breaks do not. In "hello big world", offset 7
// gives 6 to 9, and offset 5, just after "hello", gives 0 to 5.
TextToolsSelection expandPositionToWord(const QString& text, int offset) {
  if (text.isEmpty()) return {};
  const int length = static_cast<int>(text.size());
  const int i = std::clamp(offset, 0, length);
  int start = i;
  while (start > 0 && text.at(start - 1) != QLatin1Char(' ')) --start;
  int end = i;
  while (end < length && text.at(end) != QLatin1Char(' ')) ++end;
  return {start, end};
}

TextDirection getParagraphDirection(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return TextDirection::ltr;
  // A character stored as a surrogate pair must be joined before its direction can be looked up.
  const char32_t first = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1
                             ? QChar::surrogateToUcs4(trimmed.at(0), trimmed.at(1))
                             : trimmed.at(0).unicode();
  const QChar::Direction direction = QChar::direction(first);
  // The first character alone decides, so a leading digit gives ltr.
  return direction == QChar::DirR || direction == QChar::DirAL ? TextDirection::rtl : TextDirection::ltr;
}

}  // namespace tellwick::editor
