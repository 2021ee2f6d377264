/*
 * Gives named access to the entries of an affiliation card while the field map in the base class
 * stays the sole storage. Equality, hashing and the selection check of a copy come from the base
 * classes; this class supplies its type name, its copied text and copies of its own type.
 */
#pragma once

#include "features/documents/domain/entities/custom_block_node.h"

namespace tellwick::editor {

// A change of standing with a faction, kept as a field map.
class AffiliationNode final : public FieldMapBlockNode {
 public:
  AffiliationNode(QString id, BlockFields fields, std::optional<QString> linkedCompendiumId = std::nullopt,
                  bool isCollapsed = false, const MetadataMap& metadata = {})
      : FieldMapBlockNode(std::move(id), std::move(fields), std::move(linkedCompendiumId), isCollapsed, metadata) {}

  std::shared_ptr<const AffiliationNode> copyWith(const Changes& changes) const {
    // The template argument makes the copy an AffiliationNode; sameClass would tell any other
    // class apart.
    return copyFieldMapWith<AffiliationNode>(changes);
  }

  QString affiliationName() const { return field(QStringLiteral("affiliation_name")); }
  // The fallback stands in for an absent key only; a stored empty text comes back empty.
  QString affiliationType() const { return field(QStringLiteral("affiliation_type"), QStringLiteral("Renown")); }
  QString reason() const { return field(QStringLiteral("reason")); }
  // "change" as an integer, 0 when absent or not a number.
  qint64 change() const;

  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const AffiliationNode>(std::move(newId), fields(), linkedCompendiumId(), isCollapsed(), copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("AffiliationNode"); }

 protected:
  QString copiedText() const override;
};

}  // namespace tellwick::editor
