/*
 * Holds a die name, a list of entries and an optional title as one immutable block. copyWith
 * derives an edited table under the same id, copyWithId an identical one under a new id. The die
 * is plain text here and its size isn't compared with the number of rows.
 */
#pragma once

#include "features/documents/domain/entities/custom_block_node.h"

namespace tellwick::editor {

// A table of entries rolled on with one die ("d6").
class RandomTableNode final : public CustomBlockNode {
 public:
  RandomTableNode(QString id, QString dieType, std::optional<QString> title, QStringList rows,
                  std::optional<QString> linkedCompendiumId = std::nullopt, bool isCollapsed = false,
                  const MetadataMap& metadata = {});

  const QString& dieType() const { return dieType_; }
  const std::optional<QString>& title() const { return title_; }
  const QStringList& rows() const { return rows_; }
  const std::optional<QString>& linkedCompendiumId() const { return linkedCompendiumId_; }
  bool isCollapsed() const { return isCollapsed_; }
  // "Loot (d20)", or "d20 Table" without a title (an empty title counts as none).
  QString displayTitle() const;

  // An optional left unset means "keep the present value", so clearTitle exists to express "no
  // title". The compendium link has no entry and passes through copyWith unchanged.
  struct Changes {
    std::optional<QString> dieType;
    std::optional<QString> title;
    bool clearTitle = false;
    std::optional<QStringList> rows;
    std::optional<bool> isCollapsed;
  };
  std::shared_ptr<const RandomTableNode> copyWith(const Changes& changes) const;

  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const RandomTableNode>(std::move(newId), dieType(), title(), rows(), linkedCompendiumId(), isCollapsed(), copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("RandomTableNode"); }
  bool equals(const DocumentNode& other) const override;
  std::size_t hash() const override;

 protected:
  QString copiedText() const override;

 private:
  QString dieType_;
  std::optional<QString> title_;
  QStringList rows_;
  std::optional<QString> linkedCompendiumId_;
  bool isCollapsed_;
};

}  // namespace tellwick::editor
