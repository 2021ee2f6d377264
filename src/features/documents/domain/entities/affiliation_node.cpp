/*
 * Reads the standing change as a number and builds the line an affiliation card copies as.
 */
#include "features/documents/domain/entities/affiliation_node.h"

#include "features/documents/domain/entities/lenient_int.h"

namespace tellwick::editor {

qint64 AffiliationNode::change() const {
  return parseLenientInt(field(QStringLiteral("change"), QStringLiteral("0"))).value_or(0);
}

QString AffiliationNode::copiedText() const {
  const qint64 n = change();
  // Only gains need an added sign: 5 becomes "+5", while 0 and -3 print as they are.
  const QString shown = n > 0 ? QStringLiteral("+%1").arg(n) : QString::number(n);
  return QStringLiteral("[%1] %2 (%3)").arg(affiliationType(), affiliationName(), shown);
}

}  // namespace tellwick::editor
