#pragma once

// The quick-insert menu's and floating button's state, and how each event
// changes it: a plain function of (state, event), wrapped by the cubit.

#include <QString>

#include <optional>
#include <variant>

#include "features/quick_insert/data/quick_insert_registry.h"

namespace tellwick::quick_insert {

struct QuickInsertState {
  bool isMenuOpen = false;
  QString query;
  QuickInsertGroups groupedItems;
  // What the highlight and Enter work on.
  QuickInsertItems filteredItems;
  int selectedIndex = 0;
  bool isFabExpanded = false;
  projects::ProjectType projectType = projects::ProjectType::general;
  projects::WritingLayoutType layoutType = projects::WritingLayoutType::prose;

  struct Changes {
    std::optional<bool> isMenuOpen{};
    std::optional<QString> query{};
    std::optional<QuickInsertGroups> groupedItems{};
    std::optional<QuickInsertItems> filteredItems{};
    std::optional<int> selectedIndex{};
    std::optional<bool> isFabExpanded{};
    std::optional<projects::ProjectType> projectType{};
    std::optional<projects::WritingLayoutType> layoutType{};
  };
  QuickInsertState copyWith(const Changes& changes) const;

  // None without results or past the end.
  QuickInsertItemPtr selectedItem() const;

  // Items are shared, so the lists compare item by item.
  bool operator==(const QuickInsertState&) const = default;
};

namespace quick_insert_events {
struct OpenMenu {
  projects::ProjectType projectType;
  projects::WritingLayoutType layoutType;
  std::optional<StatBlockSystem> system;
};
struct CloseMenu {};
struct UpdateQuery {
  QString query;
};
struct MoveSelection {
  int delta;
};
struct ToggleFab {};
struct CollapseFab {};
}  // namespace quick_insert_events

using QuickInsertEvent =
    std::variant<quick_insert_events::OpenMenu, quick_insert_events::CloseMenu, quick_insert_events::UpdateQuery,
                 quick_insert_events::MoveSelection, quick_insert_events::ToggleFab, quick_insert_events::CollapseFab>;

// `system` is the one the menu was last opened with.
QuickInsertState reduceQuickInsert(const QuickInsertState& state, const QuickInsertEvent& event,
                                   const QuickInsertRegistry& registry, std::optional<StatBlockSystem> system);

}  // namespace tellwick::quick_insert
