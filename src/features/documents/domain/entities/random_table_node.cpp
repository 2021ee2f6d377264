/*
 * Builds, titles, copies, compares and hashes roll tables. The die and the optional title are
 * joined in displayTitle, which copiedText also uses, so both give the same heading.
 */
#include "features/documents/domain/entities/random_table_node.h"

namespace tellwick::editor {

RandomTableNode::RandomTableNode(QString id, QString dieType, std::optional<QString> title, QStringList rows,
                                 std::optional<QString> linkedCompendiumId, bool isCollapsed,
                                 const MetadataMap& metadata)
    : CustomBlockNode(std::move(id), metadata),
      dieType_(std::move(dieType)),
      title_(std::move(title)),
      rows_(std::move(rows)),
      linkedCompendiumId_(std::move(linkedCompendiumId)),
      isCollapsed_(isCollapsed) {}

QString RandomTableNode::displayTitle() const {
  if (title_ && !title_->isEmpty()) return *title_ + QStringLiteral(" (") + dieType_ + QStringLiteral(")");
  return dieType_ + QStringLiteral(" Table");
}

QString RandomTableNode::copiedText() const {
  return QStringLiteral("%1: %2 entries").arg(displayTitle()).arg(rows_.size());
}

std::shared_ptr<const RandomTableNode> RandomTableNode::copyWith(const Changes& changes) const {
  // clearTitle is tested first and wins even when a title is given too. A title of none means no
  // change, so taking the title off needs the flag: with "Loot" set, an empty Changes keeps "Loot"
  // and clearTitle leaves none.
  std::optional<QString> title = changes.clearTitle ? std::nullopt : (changes.title ? changes.title : title_);
  return std::make_shared<const RandomTableNode>(id(), changes.dieType.value_or(dieType_), std::move(title),
                                                 changes.rows.value_or(rows_), linkedCompendiumId_,
                                                 changes.isCollapsed.value_or(isCollapsed_), copyMetadata());
}

bool RandomTableNode::equals(const DocumentNode& other) const {
  if (this == &other) return true;
  if (!sameClass(other)) return false;
  const auto& o = static_cast<const RandomTableNode&>(other);
  // A missing title and an empty one are unequal here although displayTitle shows both alike.
  return id() == o.id() && dieType_ == o.dieType_ && title_ == o.title_ && rows_ == o.rows_ &&
         linkedCompendiumId_ == o.linkedCompendiumId_ && isCollapsed_ == o.isCollapsed_;
}

std::size_t RandomTableNode::hash() const {
  // Rows are left out, which stays consistent with equals: tables that differ only in rows share a
  // hash and equals then tells them apart.
  return blockHashOf(0x5254u, id(), dieType_, title_, linkedCompendiumId_, isCollapsed_);
}

}  // namespace tellwick::editor
