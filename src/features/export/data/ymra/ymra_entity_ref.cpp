/*
 * Runs the shared marker pattern over a text and keeps the first two captures of each match, type
 * word then id; no match gives an empty list.
 */
#include "features/export/data/ymra/ymra_entity_ref.h"

#include <QRegularExpression>

#include "features/export/domain/serializers/entity_ref_pattern.h"

namespace tellwick::exporting::ymra {

std::vector<YmraEntityRef> findAllEntityRefs(const QString& text) {
  std::vector<YmraEntityRef> refs;
  auto it = entityRefPattern().globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    refs.push_back({match.captured(1).toStdString(), match.captured(2).toStdString()});
  }
  return refs;
}

}  // namespace tellwick::exporting::ymra
