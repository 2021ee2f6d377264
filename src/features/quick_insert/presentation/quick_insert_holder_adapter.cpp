/*
 * Connects the editor's quick-insert interface to one cubit, which holds whether the menu and the
 * button are open. A press on the main button changes the cubit, its stream wakes the listener,
 * and the button itself follows when updateFab passes it the new state. The factory fills a
 * service object with functions that build the menu, the button and the prompts on demand; the
 * menu and the button ask for the theme at each build.
 */
#include "features/quick_insert/presentation/quick_insert_holder_adapter.h"

#include "core/theme/app_theme.h"
#include "features/quick_insert/presentation/quick_insert_fab.h"
#include "features/quick_insert/presentation/simple_choice_dialog.h"
#include "features/quick_insert/presentation/slash_command_overlay.h"

namespace tellwick::quick_insert {

QuickInsertHolderAdapter::QuickInsertHolderAdapter(std::shared_ptr<QuickInsertCubit> cubit) : cubit_(std::move(cubit)) {}

// The cubit is shared with the menu builder and can outlive this adapter, so the listener is cut
// off here.
QuickInsertHolderAdapter::~QuickInsertHolderAdapter() { subscription_.cancel(); }

void QuickInsertHolderAdapter::openMenu(projects::ProjectType projectType, projects::WritingLayoutType layoutType,
                                        std::optional<StatBlockSystem> statBlockSystem) {
  cubit_->openMenu(projectType, layoutType, statBlockSystem);
}

void QuickInsertHolderAdapter::setListener(std::function<void()> changed) {
  // One listener at a time: the earlier one is cancelled before the new one takes over the
  // subscription. An empty function is accepted and silences the updates.
  subscription_.cancel();
  subscription_ = cubit_->stream().listen([changed = std::move(changed)](const QuickInsertState&) {
    if (changed) changed();
  });
}

std::shared_ptr<editor::EditorQuickInsert> makeEditorQuickInsert(std::shared_ptr<const QuickInsertRegistry> registry,
                                                                  std::function<ThemeData()> theme) {
  auto quick = std::make_shared<editor::EditorQuickInsert>();
  auto cubit = std::make_shared<QuickInsertCubit>(registry);
  quick->holder = std::make_shared<QuickInsertHolderAdapter>(cubit);
  const auto themeNow = [theme] { return theme ? theme() : AppTheme::themeFor(AppThemeMode::light, false); };
  quick->buildMenu = [cubit, themeNow](std::function<void(const QuickInsertItem&)> choose, std::function<void()> close,
                                       std::optional<StatBlockSystem> system, QWidget* parent) -> QWidget* {
    return new SlashCommandOverlay(cubit, std::move(choose), std::move(close), system, themeNow(), parent);
  };
  // The button's callbacks hold the cubit weakly: the screen's services own both.
  std::weak_ptr<QuickInsertCubit> weak = cubit;
  quick->buildFab = [weak, themeNow](const std::vector<QuickInsertItem>& items, std::optional<StatBlockSystem> system,
                                     std::function<void(const QuickInsertItem&)> choose, QWidget* parent) -> QWidget* {
    QuickInsertFab::Callbacks callbacks;
    callbacks.onToggle = [weak] {
      if (auto held = weak.lock()) held->toggleFab();
    };
    callbacks.onCollapse = [weak] {
      if (auto held = weak.lock()) held->collapseFab();
    };
    callbacks.onItemSelected = std::move(choose);
    const auto held = weak.lock();
    // If the cubit is already gone, the button starts collapsed and its toggle does nothing.
    const bool expanded = held && held->state().isFabExpanded;
    auto* fab = new QuickInsertFab(items, system, expanded, true, std::move(callbacks), themeNow(), parent);
    fab->setThemeProvider(themeNow);
    return fab;
  };
  quick->updateFab = [](QWidget* widget, bool expanded, bool shown) {
    // A null widget or one of another class gives null here and is ignored.
    auto* fab = dynamic_cast<QuickInsertFab*>(widget);
    if (!fab) return;
    // Hidden first: hiding an expanded button asks for its collapse itself.
    if (!shown) fab->setShown(false);
    fab->setExpanded(expanded);
    if (shown) fab->setShown(true);
  };
  quick->fabDefaults = [registry](projects::ProjectType projectType, projects::WritingLayoutType layoutType) {
    std::vector<QuickInsertItem> items;
    // The items are copied out, so the caller's list doesn't depend on the registry's pointers;
    // the entries must not be null.
    for (const QuickInsertItemPtr& item : registry->getFabDefaults(projectType, layoutType)) items.push_back(*item);
    return items;
  };
  quick->makePrompts = [](QWidget* host, std::function<ThemeData()> theme) {
    // This theme is the caller's own provider and hides the factory's parameter of the same name,
    // so the light fallback in themeNow doesn't apply.
    return makeDialogPrompts(host, std::move(theme));
  };
  return quick;
}

}  // namespace tellwick::quick_insert
