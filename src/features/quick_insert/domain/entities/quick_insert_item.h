#pragma once

// One entry of the quick-insert catalogue, and the groups the menu lists the
// entries under.

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "features/documents/domain/project_type.h"
#include "features/projects/domain/writing_layout_type.h"

namespace tellwick::quick_insert {

struct QuickInsertContext;

enum class QuickInsertCategory { structure, formatting, special, screenplay, stagePlay, poetry, blog, academic, ttrpg };

QString quickInsertCategoryLabel(QuickInsertCategory category);
// A Material icon name: "account_tree".
QString quickInsertCategoryIcon(QuickInsertCategory category);
// "QuickInsertCategory.stagePlay".
QString toString(QuickInsertCategory category);

// The code names keys are built from: "shortStory", "ttrpgModule", "stagePlay".
QString projectTypeMemberName(projects::ProjectType type);
QString layoutTypeMemberName(projects::WritingLayoutType type);

struct QuickInsertItem {
  // Completes when the edit is done; a failure travels in the future.
  using Action = std::function<QFuture<void>(const QuickInsertContext&)>;

  QString id;
  QString label;
  // Searched, never shown.
  QString description;
  QString slashCommand;
  QStringList aliases;
  // A Material icon name.
  QString icon;
  QuickInsertCategory category = QuickInsertCategory::formatting;
  // Empty: every kind.
  std::vector<projects::ProjectType> projectTypes;
  std::vector<projects::WritingLayoutType> layoutTypes;
  Action onInsert;

  bool isAvailableFor(projects::ProjectType projectType, projects::WritingLayoutType layoutType) const;
};

// Items are built once and shared by every menu, state and button.
using QuickInsertItemPtr = std::shared_ptr<const QuickInsertItem>;
using QuickInsertItems = std::vector<QuickInsertItemPtr>;

}  // namespace tellwick::quick_insert
