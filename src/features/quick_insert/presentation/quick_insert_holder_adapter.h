#pragma once

// The editor screen's quick-insert state over one QuickInsertCubit, and the
// screen's quick-insert services over the shared registry.

#include <functional>
#include <memory>

#include "core/theme/theme_data.h"

#include "features/editor/presentation/screens/editor_quick_insert.h"
#include "features/quick_insert/bloc/quick_insert_cubit.h"

namespace tellwick::quick_insert {

class QuickInsertHolderAdapter final : public editor::QuickInsertHolder {
 public:
  explicit QuickInsertHolderAdapter(std::shared_ptr<QuickInsertCubit> cubit);
  ~QuickInsertHolderAdapter() override;

  bool isMenuOpen() const override { return cubit_->state().isMenuOpen; }
  bool isFabExpanded() const override { return cubit_->state().isFabExpanded; }
  void openMenu(projects::ProjectType projectType, projects::WritingLayoutType layoutType,
                std::optional<StatBlockSystem> statBlockSystem) override;
  void closeMenu() override { cubit_->closeMenu(); }
  void toggleFab() override { cubit_->toggleFab(); }
  void collapseFab() override { cubit_->collapseFab(); }
  void setListener(std::function<void()> changed) override;

  const std::shared_ptr<QuickInsertCubit>& cubit() const { return cubit_; }

 private:
  std::shared_ptr<QuickInsertCubit> cubit_;
  Subscription subscription_;
};

// A fresh cubit for one editor screen, with the menu and the button over it
// drawn in `theme`.
std::shared_ptr<editor::EditorQuickInsert> makeEditorQuickInsert(std::shared_ptr<const QuickInsertRegistry> registry,
                                                                  std::function<ThemeData()> theme = {});

}  // namespace tellwick::quick_insert
