#pragma once

#include "platform/text/text_attribution.h"

namespace tellwick::editor {

// A reference from a span of text to a project entity (a character, a location).
// Merges only with an equal reference, so two entities side by side stay apart.
class EntityRefAttribution final : public TextAttribution {
 public:
  EntityRefAttribution(QString entityType, QString entityId)
      : entityType_(std::move(entityType)), entityId_(std::move(entityId)) {}
  static std::shared_ptr<const EntityRefAttribution> make(const QString& entityType, const QString& entityId) {
    return std::make_shared<const EntityRefAttribution>(entityType, entityId);
  }

  const QString& entityType() const { return entityType_; }
  const QString& entityId() const { return entityId_; }

  QString id() const override { return QStringLiteral("entity_ref"); }
  bool canMergeWith(const TextAttribution& other) const override { return equals(other); }
  bool equals(const TextAttribution& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 private:
  QString entityType_;
  QString entityId_;
};

}  // namespace tellwick::editor
