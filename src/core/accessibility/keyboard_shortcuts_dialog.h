#pragma once

// The keyboard shortcuts reference: a dialog over the window's modal layer
// with one section per area of the shortcuts table, each row an action and
// its keys drawn as badges. It keeps no state and binds no keys.

#include <QDialog>

#include "core/theme/theme_data.h"

class QPushButton;
class QScrollArea;

namespace tellwick {

class KeyboardShortcutsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit KeyboardShortcutsDialog(const ThemeData& theme, QWidget* parent = nullptr);

  QScrollArea* list() const { return list_; }
  QPushButton* closeButton() const { return close_; }
  // At most 70% of `windowHeight` high.
  void limitToWindowHeight(int windowHeight);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeData theme_;
  QScrollArea* list_ = nullptr;
  QPushButton* close_ = nullptr;
};

// Opens the reference over the window holding `context` and returns at once.
// "Close", Escape and a press outside the dialog close it.
KeyboardShortcutsDialog* showKeyboardShortcuts(QWidget* context);

}  // namespace tellwick
