#pragma once

// The bar over a customized preview page: the add menu (adding frames is
// the layout editor's; here it is shown disabled), "Undo" and "Redo" over the
// overlay's gestures, "Reset to Auto" after a confirmation, and "Done".

#include <QPointer>
#include <QWidget>
#include <functional>

#include "core/theme/theme_data.h"

class QDialog;
class QPushButton;
class QToolButton;

namespace tellwick::workspace {

class CustomizationToolbar : public QWidget {
  Q_OBJECT

 public:
  CustomizationToolbar(const ThemeData& look, std::function<void()> onReset, std::function<void()> onDone,
                       QWidget* parent = nullptr);

  void setUndoEnabled(bool enabled);
  void setRedoEnabled(bool enabled);

  QToolButton* addMenuButton() const { return add_; }
  QToolButton* undoButton() const { return undo_; }
  QToolButton* redoButton() const { return redo_; }
  QPushButton* resetButton() const { return reset_; }
  QPushButton* doneButton() const { return done_; }
  // The open reset confirmation, if any.
  QDialog* confirmation() const { return confirm_; }

 signals:
  void undoRequested();
  void redoRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void confirmReset();

  ThemeData look_;
  std::function<void()> onReset_;
  std::function<void()> onDone_;
  QToolButton* add_ = nullptr;
  QToolButton* undo_ = nullptr;
  QToolButton* redo_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* done_ = nullptr;
  QPointer<QDialog> confirm_;
};

}  // namespace tellwick::workspace
