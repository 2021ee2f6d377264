#pragma once

// The layout editor's command bar: undo and redo, zoom, page navigation,
// adding pages and elements, grid and rulers, saving the page as a template,
// and, fixed at the right end, deleting the selection. It keeps no state:
// it reads and drives the holders the screen owns and reaches the screen
// through callbacks for what needs it.

#include <QWidget>
#include <functional>
#include <optional>

#include "core/theme/theme_data.h"
#include "features/page_layout/presentation/bloc/layout_editor_bloc.h"
#include "features/page_layout/bloc/layout_history_cubit.h"
#include "features/page_layout/presentation/cubit/layout_view_cubits.h"
#include "platform/stream/stream.h"

class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;

namespace tellwick {
class IconButton;
}

namespace tellwick::page_layout {

inline constexpr int kLayoutToolbarHeight = 44;

struct LayoutToolbarCallbacks {
  std::function<void(std::optional<double> zoom)> onZoomChanged;  // none: fit
  std::function<void()> onDeleteSelected;
  std::function<void()> onAddPage;
  std::function<void()> onSaveAsTemplate;  // null: the button is disabled
};

class LayoutToolbar final : public QWidget {
  Q_OBJECT

 public:
  LayoutToolbar(LayoutEditorBloc& editor, LayoutHistoryCubit& history, LayoutGridCubit& grid, const ThemeData& look,
                QWidget* parent = nullptr);
  ~LayoutToolbar() override;

  void setCallbacks(LayoutToolbarCallbacks callbacks);
  // Whether an element is selected (the delete button) and whether the page
  // has any element (saving it as a template).
  void setSelection(bool hasSelection, bool pageHasElements);

  // By tooltip text (or, for the zoom and menu buttons, their label).
  QAbstractButton* button(const QString& name) const;
  IconButton* undoButton() const { return undo_; }
  IconButton* redoButton() const { return redo_; }
  QLabel* pageLabel() const { return pageLabel_; }
  QMenu* addElementMenu() const { return addMenu_; }
  QMenu* spacingMenu() const { return spacingMenu_; }
  QScrollArea* scrollArea() const { return scroll_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IconButton* toolButton(const QString& icon, const QString& tooltip, QWidget* parent);
  void showHistory(const LayoutHistoryState& state);
  void showPages(const LayoutEditorState& state);
  void showGrid(const LayoutGridState& state);
  void refreshEnabled();

  LayoutEditorBloc& editor_;
  LayoutHistoryCubit& history_;
  LayoutGridCubit& grid_;
  ThemeData look_;
  LayoutToolbarCallbacks callbacks_;
  bool hasSelection_ = false;
  bool pageHasElements_ = false;
  QScrollArea* scroll_ = nullptr;
  IconButton* undo_ = nullptr;
  IconButton* redo_ = nullptr;
  IconButton* previous_ = nullptr;
  IconButton* next_ = nullptr;
  IconButton* addPage_ = nullptr;
  IconButton* gridButton_ = nullptr;
  IconButton* rulers_ = nullptr;
  IconButton* saveTemplate_ = nullptr;
  IconButton* delete_ = nullptr;
  QToolButton* addElement_ = nullptr;
  QToolButton* spacing_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QMenu* addMenu_ = nullptr;
  QMenu* spacingMenu_ = nullptr;
  std::vector<QAbstractButton*> named_;
  Subscription historySub_, editorSub_, gridSub_;
};

// The new zIndex of the selected element for a layer action over the page's
// elements, or none when nothing changes (forward from the top, backward
// from the bottom, an element not on the page).
std::optional<std::int64_t> restackedZIndex(LayerAction action, const QString& elementId,
                                            const std::vector<LayoutElement>& elements);

}  // namespace tellwick::page_layout
