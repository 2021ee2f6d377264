/*
 * Removes characters that could disturb how outside text is drawn, and picks an initial from a
 * name.
 */
#include "platform/text/outside_text.h"

namespace tellwick {

bool isBidiControl(char16_t unit) { return (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069); }

QString withoutBidiControls(const QString& text, bool keepLineBreaks) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (isBidiControl(c.unicode())) continue;
    // Drops tabs and carriage returns too. Bidi controls are format characters, not of this
    // category, so they need the test above.
    if (c.category() == QChar::Other_Control && !(keepLineBreaks && c == QLatin1Char('\n'))) continue;
    out.append(c);
  }
  return out;
}

// The text's own isolate marks are removed first, so none of them can close this wrapper early.
QString shownOutsideText(const QString& text) { return QChar(0x2068) + withoutBidiControls(text, true) + QChar(0x2069); }

QString firstVisibleInitial(const QString& name) {
  for (qsizetype i = 0; i < name.size(); ++i) {
    const bool pair = name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate();
    const char32_t code = pair ? QChar::surrogateToUcs4(name.at(i), name.at(i + 1)) : name.at(i).unicode();
    if (QChar::isLetterOrNumber(code)) return name.mid(i, pair ? 2 : 1).toUpper();
    // Steps over the low surrogate as well.
    if (pair) ++i;
  }
  return QStringLiteral("?");
}

}  // namespace tellwick
