/*
 * Tests for and trims ECMAScript white space, with the same set held twice: as text for a pattern
 * and as comparisons for single characters. A change to one must be made in the other.
 */
#include "platform/text/ecma_text.h"

#include <QString>

namespace tellwick::exporting {

// Has no brackets of its own, so a caller can put it inside a larger or negated class.
const QString& jsWhiteSpaceClass() {
  static const QString whiteSpace = QStringLiteral(
      "\\t\\n\\x{000B}\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"
      "\\x{FEFF}");
  return whiteSpace;
}

}  // namespace tellwick::exporting

namespace tellwick::exporting::serializer {

bool isJsWhiteSpace(QChar c) {
  const char16_t u = c.unicode();
  if (u == ' ' || (u >= 0x09 && u <= 0x0D)) return true;
  // Settles the remaining ASCII characters before the longer list of comparisons.
  if (u < 0x80) return false;
  return u == 0x00A0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 ||
         u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

// For a text of white space only, start reaches the end and the second loop does not run, so the
// result is empty.
QString jsTrim(const QString& text) {
  qsizetype start = 0, end = text.size();
  while (start < end && isJsWhiteSpace(text[start])) ++start;
  while (end > start && isJsWhiteSpace(text[end - 1])) --end;
  if (start == 0 && end == text.size()) return text;
  return text.mid(start, end - start);
}

QString jsTrimStart(const QString& text) {
  qsizetype start = 0;
  while (start < text.size() && isJsWhiteSpace(text[start])) ++start;
  return start == 0 ? text : text.mid(start);
}

QString jsTrimEnd(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && isJsWhiteSpace(text[end - 1])) --end;
  return end == text.size() ? text : text.left(end);
}

}  // namespace tellwick::exporting::serializer
