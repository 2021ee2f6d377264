#include "features/quick_insert/presentation/quick_insert_holder_adapter.h"

#include "features/quick_insert/presentation/simple_choice_dialog.h"

namespace tellwick::quick_insert {

QuickInsertHolderAdapter::QuickInsertHolderAdapter(std::shared_ptr<QuickInsertCubit> cubit) : cubit_(std::move(cubit)) {}

QuickInsertHolderAdapter::~QuickInsertHolderAdapter() { subscription_.cancel(); }

void QuickInsertHolderAdapter::openMenu(projects::ProjectType projectType, projects::WritingLayoutType layoutType,
                                        std::optional<StatBlockSystem> statBlockSystem) {
  cubit_->openMenu(projectType, layoutType, statBlockSystem);
}

void QuickInsertHolderAdapter::setListener(std::function<void()> changed) {
  subscription_.cancel();
  subscription_ = cubit_->stream().listen([changed = std::move(changed)](const QuickInsertState&) {
    if (changed) changed();
  });
}

std::shared_ptr<editor::EditorQuickInsert> makeEditorQuickInsert(std::shared_ptr<const QuickInsertRegistry> registry) {
  auto quick = std::make_shared<editor::EditorQuickInsert>();
  quick->holder = std::make_shared<QuickInsertHolderAdapter>(std::make_shared<QuickInsertCubit>(registry));
  quick->fabDefaults = [registry](projects::ProjectType projectType, projects::WritingLayoutType layoutType) {
    std::vector<QuickInsertItem> items;
    for (const QuickInsertItemPtr& item : registry->getFabDefaults(projectType, layoutType)) items.push_back(*item);
    return items;
  };
  quick->makePrompts = [](QWidget* host, std::function<ThemeData()> theme) {
    return makeDialogPrompts(host, std::move(theme));
  };
  return quick;
}

}  // namespace tellwick::quick_insert
