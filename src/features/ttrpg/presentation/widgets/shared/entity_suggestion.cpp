/*
 * Builds both shown texts from a stored kind: the heading raises the badge text's first letter,
 * and an empty kind stays empty.
 */
#include "features/ttrpg/presentation/widgets/shared/entity_suggestion.h"

namespace tellwick::ttrpg {

QString entityKindBadge(const QString& kind) {
  QString text = kind;
  return text.replace(u'_', u' ');
}

QString entityKindHeading(const QString& kind) {
  QString text = entityKindBadge(kind);
  if (!text.isEmpty()) text[0] = text.at(0).toUpper();
  return text;
}

}  // namespace tellwick::ttrpg
