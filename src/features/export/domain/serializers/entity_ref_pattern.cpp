#include "features/export/domain/serializers/entity_ref_pattern.h"

#include <QRegularExpression>
#include <QString>

#include "platform/text/ecma_text.h"

namespace tellwick::exporting {

const QRegularExpression& entityRefPattern() {
  // Letters, digits and underscores spelled out: the same ASCII set as the
  // original "\w", whatever options the engine is given.
  static const QRegularExpression pattern(QStringLiteral("\\{@([A-Za-z0-9_]+)[%1]+([A-Za-z0-9_.]+)(?:\\|([^}]+))?\\}")
                                              .arg(jsWhiteSpaceClass()));
  return pattern;
}

}  // namespace tellwick::exporting
