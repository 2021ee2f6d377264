#pragma once

// One editor's quick-insert menu and floating button. Made by the editor
// screen over the shared registry; a state equal to the current one is not
// published.

#include <memory>
#include <optional>

#include "features/quick_insert/bloc/quick_insert_state.h"
#include "platform/state/cubit.h"

namespace tellwick::quick_insert {

class QuickInsertCubit : public Cubit<QuickInsertState> {
 public:
  explicit QuickInsertCubit(std::shared_ptr<const QuickInsertRegistry> registry);

  // Lists what the project sees, grouped; the system relabels the search.
  void openMenu(projects::ProjectType projectType, projects::WritingLayoutType layoutType,
                std::optional<StatBlockSystem> system);
  void closeMenu();
  void updateQuery(const QString& query);
  // Stops at both ends.
  void moveSelection(int delta);
  QuickInsertItemPtr selectedItem() const { return state().selectedItem(); }
  void toggleFab();
  void collapseFab();

  const QuickInsertRegistry& registry() const { return *registry_; }
  std::optional<StatBlockSystem> statBlockSystem() const { return statBlockSystem_; }

 private:
  void apply(const QuickInsertEvent& event);

  std::shared_ptr<const QuickInsertRegistry> registry_;
  std::optional<StatBlockSystem> statBlockSystem_;
};

}  // namespace tellwick::quick_insert
