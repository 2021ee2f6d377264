#include "features/export/data/ymra/entity_ref_pattern.h"

#include <QRegularExpression>
#include <QString>

namespace tellwick::exporting {

const QString& jsWhiteSpaceClass() {
  static const QString whiteSpace = QStringLiteral(
      "\\t\\n\\x{000B}\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"
      "\\x{FEFF}");
  return whiteSpace;
}

const QRegularExpression& entityRefPattern() {
  // Letters, digits and underscores spelled out: the same ASCII set as the
  // original "\w", whatever options the engine is given.
  static const QRegularExpression pattern(QStringLiteral("\\{@([A-Za-z0-9_]+)[%1]+([A-Za-z0-9_.]+)(?:\\|([^}]+))?\\}")
                                              .arg(jsWhiteSpaceClass()));
  return pattern;
}

}  // namespace tellwick::exporting
