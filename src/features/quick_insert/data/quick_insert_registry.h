#pragma once

// Every catalogue's items in one list, in the order they were registered:
// which items a project sees (grouped for the menu), how they rank for a
// typed query, and which the floating button offers.

#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "features/quick_insert/domain/entities/quick_insert_item.h"
#include "features/quick_insert/domain/entities/stat_block_template.h"

namespace tellwick::quick_insert {

// In the order each category first occurs among the available items; never
// an empty group.
using QuickInsertGroups = std::vector<std::pair<QuickInsertCategory, QuickInsertItems>>;

class QuickInsertRegistry {
 public:
  // Appends in order; nothing is checked, so a list registered twice is listed twice.
  void registerAll(const QuickInsertItems& items);
  const QuickInsertItems& items() const { return items_; }

  QuickInsertGroups getItemsForProject(projects::ProjectType projectType, projects::WritingLayoutType layoutType) const;
  // Every available item for an empty query; otherwise those that match,
  // best first, equal scores in registration order.
  QuickInsertItems search(const QString& query, projects::ProjectType projectType,
                          projects::WritingLayoutType layoutType, std::optional<StatBlockSystem> system) const;
  QuickInsertItems getFabDefaults(projects::ProjectType projectType, projects::WritingLayoutType layoutType) const;

  // "ttrpgModule_prose".
  static QString fabKey(projects::ProjectType projectType, projects::WritingLayoutType layoutType);
  // 0 when the item does not match; `query` already lower-cased.
  static int score(const QuickInsertItem& item, const QString& query, std::optional<StatBlockSystem> system);

 private:
  QuickInsertItems items_;
};

// The groups' lists joined in order: the flat list the menu numbers.
QuickInsertItems flatten(const QuickInsertGroups& groups);

// Every catalogue built so far, in its place.
void registerQuickInsertCatalogues(QuickInsertRegistry& registry);

}  // namespace tellwick::quick_insert
