#pragma once

// The frame of every dialog of the projects home: a rounded panel with a
// title, a body and a row of buttons at the end, shown inside the window by
// showHomeDialog (home_style.h). Tab and Shift+Tab stay inside the dialog;
// Escape rejects it.

#include <QDialog>
#include <QPlainTextEdit>

#include "core/theme/theme_data.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tellwick::projects {

class HomeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit HomeDialog(const ThemeData& theme, QWidget* parent = nullptr);

  QLabel* titleLabel() const { return title_; }
  void setTitle(const QString& title);
  const ThemeData& theme() const { return theme_; }

  // Buttons of the action row, at least `minSize`; none is a default button,
  // so Enter in a field does only what the field says.
  QPushButton* addTextButton(const QString& text, QSize minSize = {80, 48});
  QPushButton* addFilledButton(const QString& text, QSize minSize = {80, 48});
  // A text button in the theme's error colour.
  QPushButton* addDestructiveButton(const QString& text, QSize minSize = {80, 48});
  QList<QPushButton*> actionButtons() const;

 protected:
  QVBoxLayout* bodyLayout() const { return body_; }
  QHBoxLayout* actionsLayout() const { return actions_; }
  // A field's caption above it.
  QLabel* addFieldLabel(const QString& text, QVBoxLayout* into = nullptr);

  void paintEvent(QPaintEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  QPushButton* addButton(const QString& text, const char* variant, QSize minSize);

  ThemeData theme_;
  QLabel* title_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QHBoxLayout* actions_ = nullptr;
};

// A text field for a few lines whose Enter key finishes it (the keyboard's
// done action) instead of starting a new line, growing to `maxLines`.
class DoneTextEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit DoneTextEdit(int minLines, int maxLines, bool enterIsDone, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void done();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int linesHeight(int lines) const;

  int minLines_;
  int maxLines_;
  bool enterIsDone_;
};

}  // namespace tellwick::projects
