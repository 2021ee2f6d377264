/*
 * Turns the catalogue's enumerations into text and decides whether an item is offered for a
 * project. Category texts come from one table indexed by the enumeration's value, project and
 * layout names from switches, and availability from the two lists an item carries.
 */
#include "features/quick_insert/domain/entities/quick_insert_item.h"

#include <algorithm>

namespace tellwick::quick_insert {

namespace {

struct CategoryInfo {
  const char* name;
  const char* label;
  const char* icon;
};

// In the enumeration's order.
constexpr CategoryInfo kCategories[] = {
    {"structure", "Structure", "account_tree"},  {"formatting", "Formatting", "text_format"},
    {"special", "Special", "auto_awesome"},      {"screenplay", "Screenplay", "movie"},
    {"stagePlay", "Stage Play", "theater_comedy"}, {"poetry", "Poetry", "edit_note"},
    {"blog", "Blog", "article"},                 {"academic", "Academic", "school"},
    {"ttrpg", "Tabletop", "casino"},
};

// Rows are found by position: stagePlay is 4 and reads the fifth row. A new category needs its row
// at the same place in kCategories.
const CategoryInfo& categoryInfo(QuickInsertCategory category) { return kCategories[static_cast<int>(category)]; }

}  // namespace

QString quickInsertCategoryLabel(QuickInsertCategory category) {
  return QString::fromLatin1(categoryInfo(category).label);
}

QString quickInsertCategoryIcon(QuickInsertCategory category) { return QString::fromLatin1(categoryInfo(category).icon); }

QString toString(QuickInsertCategory category) {
  return QStringLiteral("QuickInsertCategory.") + QString::fromLatin1(categoryInfo(category).name);
}

QString projectTypeMemberName(projects::ProjectType type) {
  using projects::ProjectType;
  switch (type) {
    case ProjectType::novel:
      return QStringLiteral("novel");
    case ProjectType::shortStory:
      return QStringLiteral("shortStory");
    case ProjectType::screenplay:
      return QStringLiteral("screenplay");
    case ProjectType::research:
      return QStringLiteral("research");
    case ProjectType::general:
      return QStringLiteral("general");
    case ProjectType::ttrpgModule:
      return QStringLiteral("ttrpgModule");
  }
  // Reached only by a value outside the enumeration, which then counts as a general project; the
  // switch has no default so that compilers can warn about an unhandled kind.
  return QStringLiteral("general");
}

QString layoutTypeMemberName(projects::WritingLayoutType type) {
  using projects::WritingLayoutType;
  switch (type) {
    case WritingLayoutType::prose:
      return QStringLiteral("prose");
    case WritingLayoutType::screenplay:
      return QStringLiteral("screenplay");
    case WritingLayoutType::stagePlay:
      return QStringLiteral("stagePlay");
  }
  return QStringLiteral("prose");
}

// Both lists must admit the project, and an empty list admits any value. An item with projectTypes
// {novel} and no layoutTypes is offered for a novel in every layout, but not for a shortStory.
bool QuickInsertItem::isAvailableFor(projects::ProjectType projectType, projects::WritingLayoutType layoutType) const {
  const bool project = projectTypes.empty() || std::ranges::find(projectTypes, projectType) != projectTypes.end();
  const bool layout = layoutTypes.empty() || std::ranges::find(layoutTypes, layoutType) != layoutTypes.end();
  return project && layout;
}

}  // namespace tellwick::quick_insert
