/*
 * Computes the next state from the current one and an event, changing neither. Opening the menu
 * fills the groups and the flat list; queries then replace only the flat list, so an emptied query
 * restores it from the groups without a search.
 */
#include "features/quick_insert/bloc/quick_insert_state.h"

#include <algorithm>

namespace tellwick::quick_insert {

// An unset field means "keep", so clearing one takes a set but empty value, such as QString().
QuickInsertState QuickInsertState::copyWith(const Changes& c) const {
  QuickInsertState next = *this;
  if (c.isMenuOpen) next.isMenuOpen = *c.isMenuOpen;
  if (c.query) next.query = *c.query;
  if (c.groupedItems) next.groupedItems = *c.groupedItems;
  if (c.filteredItems) next.filteredItems = *c.filteredItems;
  if (c.selectedIndex) next.selectedIndex = *c.selectedIndex;
  if (c.isFabExpanded) next.isFabExpanded = *c.isFabExpanded;
  if (c.projectType) next.projectType = *c.projectType;
  if (c.layoutType) next.layoutType = *c.layoutType;
  return next;
}

QuickInsertItemPtr QuickInsertState::selectedItem() const {
  if (selectedIndex < 0 || selectedIndex >= static_cast<int>(filteredItems.size())) return nullptr;
  return filteredItems[static_cast<std::size_t>(selectedIndex)];
}

QuickInsertState reduceQuickInsert(const QuickInsertState& state, const QuickInsertEvent& event,
                                   const QuickInsertRegistry& registry, std::optional<StatBlockSystem> system) {
  namespace e = quick_insert_events;
  if (const auto* open = std::get_if<e::OpenMenu>(&event)) {
    QuickInsertGroups groups = registry.getItemsForProject(open->projectType, open->layoutType);
    // Flattened before the groups are moved into the new state.
    QuickInsertItems flat = flatten(groups);
    return state.copyWith({.isMenuOpen = true,
                           .query = QString(),
                           .groupedItems = std::move(groups),
                           .filteredItems = std::move(flat),
                           .selectedIndex = 0,
                           .projectType = open->projectType,
                           .layoutType = open->layoutType});
  }
  if (std::holds_alternative<e::CloseMenu>(event)) {
    // selectedIndex stays as it was, but selectedItem() gives null because the list is empty.
    return state.copyWith(
        {.isMenuOpen = false, .query = QString(), .groupedItems = QuickInsertGroups(), .filteredItems = QuickInsertItems()});
  }
  if (const auto* update = std::get_if<e::UpdateQuery>(&event)) {
    QuickInsertItems filtered = update->query.isEmpty()
                                    ? flatten(state.groupedItems)
                                    : registry.search(update->query, state.projectType, state.layoutType, system);
    // Back to the top, as the old index belonged to another list.
    return state.copyWith({.query = update->query, .filteredItems = std::move(filtered), .selectedIndex = 0});
  }
  if (const auto* move = std::get_if<e::MoveSelection>(&event)) {
    // Without this, `last` would be -1 and std::clamp undefined, its upper bound lying below the
    // lower.
    if (state.filteredItems.empty()) return state;
    const int last = static_cast<int>(state.filteredItems.size()) - 1;
    // With 4 items, index 2 moved by 5 stops at 3, and moved by -9 stops at 0.
    return state.copyWith({.selectedIndex = std::clamp(state.selectedIndex + move->delta, 0, last)});
  }
  if (std::holds_alternative<e::ToggleFab>(event)) return state.copyWith({.isFabExpanded = !state.isFabExpanded});
  if (std::holds_alternative<e::CollapseFab>(event)) {
    return state.isFabExpanded ? state.copyWith({.isFabExpanded = false}) : state;
  }
  return state;
}

}  // namespace tellwick::quick_insert
