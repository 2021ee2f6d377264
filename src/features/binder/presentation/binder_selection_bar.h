#pragma once

// The line between the search field and the tree: a hint on multi-selecting
// while fewer than two items are selected, the bar of batch actions (status,
// colour label, trash, read-through, clear) once two or more are.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/binder/bloc/binder_state.h"

class QLabel;
class QMenu;
class QToolButton;

namespace tellwick::binder {

class BinderBloc;

// "Tip: Ctrl+click ..." ("Cmd" on macOS).
QString multiSelectHintText();
// "<n> document" with an "s" unless n is 1.
QString binderDocumentCount(std::size_t n);

class BinderSelectionBar : public QWidget {
  Q_OBJECT

 public:
  // Without `onReadThroughSelection` the bar has no Read-through button.
  BinderSelectionBar(BinderBloc& bloc, const ThemeData& theme,
                     std::function<void(const std::vector<const DocumentEntity*>&)> onReadThroughSelection,
                     QWidget* parent = nullptr);

  void render(const BinderLoaded& state);

  QWidget* hint() const { return hint_; }
  QLabel* hintText() const { return hintText_; }
  QWidget* bar() const { return bar_; }
  QLabel* countLabel() const { return count_; }
  QToolButton* readThroughButton() const { return readThrough_; }
  QToolButton* statusButton() const { return status_; }
  QToolButton* labelButton() const { return label_; }
  QToolButton* trashButton() const { return trash_; }
  QToolButton* clearButton() const { return clear_; }

  QMenu* showStatusMenu();
  QMenu* showLabelMenu();
  void confirmBatchDelete();

 private:
  BinderBloc& bloc_;
  ThemeData theme_;
  std::function<void(const std::vector<const DocumentEntity*>&)> onReadThroughSelection_;
  std::vector<std::string> ids_;  // the selection as of the last render, in the set's order
  QWidget* hint_ = nullptr;
  QLabel* hintText_ = nullptr;
  QWidget* bar_ = nullptr;
  QLabel* count_ = nullptr;
  QToolButton* readThrough_ = nullptr;
  QToolButton* status_ = nullptr;
  QToolButton* label_ = nullptr;
  QToolButton* trash_ = nullptr;
  QToolButton* clear_ = nullptr;
};

}  // namespace tellwick::binder
