#pragma once

// White space as ECMAScript knows it: the "\s" of its patterns and what
// String.trim removes (no-break and the other Unicode spaces, U+FEFF
// included). QRegularExpression's "\s" and QString::trimmed stop at ASCII and
// Qt's own idea of a space, so every reader and writer that follows the
// ECMAScript rules uses these.

class QChar;
class QString;

namespace tellwick::exporting {

// The white space of an ECMAScript pattern's "\s" as a character class body
// for QRegularExpression.
const QString& jsWhiteSpaceClass();

}  // namespace tellwick::exporting

namespace tellwick::exporting::serializer {

bool isJsWhiteSpace(QChar c);
QString jsTrim(const QString& text);
// Only the leading white space, as String.trimStart.
QString jsTrimStart(const QString& text);
// Only the trailing white space, as String.trimEnd.
QString jsTrimEnd(const QString& text);

}  // namespace tellwick::exporting::serializer
