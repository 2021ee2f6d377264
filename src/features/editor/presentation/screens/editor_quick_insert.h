#pragma once

// What the editor screen's quick insert needs from the quick-insert
// catalogue: its state holder, its default button items and its two views.
// While none is given, the menu never opens and no button shows.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/quick_insert/domain/entities/quick_insert_context.h"
#include "features/quick_insert/domain/entities/quick_insert_item.h"

class QWidget;

namespace tellwick {
struct ThemeData;
}  // namespace tellwick

namespace tellwick::editor {

using quick_insert::QuickInsertContext;
using quick_insert::QuickInsertItem;

// The menu's and the button's state (open, expanded), held by the catalogue.
class QuickInsertHolder {
 public:
  virtual ~QuickInsertHolder() = default;
  virtual bool isMenuOpen() const = 0;
  virtual bool isFabExpanded() const = 0;
  virtual void openMenu(projects::ProjectType projectType, projects::WritingLayoutType layoutType,
                        std::optional<quick_insert::StatBlockSystem> statBlockSystem) = 0;
  virtual void closeMenu() = 0;
  virtual void toggleFab() = 0;
  virtual void collapseFab() = 0;
  // Told after every change of the state.
  virtual void setListener(std::function<void()> changed) = 0;
};

struct EditorQuickInsert {
  std::shared_ptr<QuickInsertHolder> holder;
  // The button's items for the project and layout type; none: no button.
  std::function<std::vector<QuickInsertItem>(projects::ProjectType projectType, projects::WritingLayoutType layoutType)>
      fabDefaults;
  // The slash menu and the floating button; each calls `choose` with the item
  // picked. The menu's Escape runs `close`, the screen's close step.
  std::function<QWidget*(std::function<void(const QuickInsertItem&)> choose, std::function<void()> close,
                         std::optional<quick_insert::StatBlockSystem> system, QWidget* parent)>
      buildMenu;
  std::function<QWidget*(const std::vector<QuickInsertItem>& items, std::optional<quick_insert::StatBlockSystem> system,
                         std::function<void(const QuickInsertItem&)> choose, QWidget* parent)>
      buildFab;
  // Tells a built button the holder's expanded state and whether the screen
  // shows it (not in focus mode).
  std::function<void(QWidget* fab, bool expanded, bool shown)> updateFab;
  // The dialogs insert actions ask through, over the screen; none: every
  // question is answered as cancelled.
  std::function<std::shared_ptr<quick_insert::QuickInsertPrompts>(QWidget* host, std::function<ThemeData()> theme)>
      makePrompts;
};

}  // namespace tellwick::editor
