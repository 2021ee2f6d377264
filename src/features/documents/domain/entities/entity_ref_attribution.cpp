/*
 * Compares, hashes and prints entity references by their type and id together.
 */
#include "features/documents/domain/entities/entity_ref_attribution.h"

#include <QHash>

namespace tellwick::editor {

bool EntityRefAttribution::equals(const TextAttribution& other) const {
  // The cast gives null for another kind of attribution, which makes the comparison false instead
  // of failing.
  const auto* ref = dynamic_cast<const EntityRefAttribution*>(&other);
  return ref && ref->entityType_ == entityType_ && ref->entityId_ == entityId_;
}

std::size_t EntityRefAttribution::hash() const { return qHash(entityType_, 0x4552u) * 31 + qHash(entityId_); }

QString EntityRefAttribution::toString() const {
  return QStringLiteral("EntityRefAttribution(entityType: %1, entityId: %2)").arg(entityType_, entityId_);
}

}  // namespace tellwick::editor
