#pragma once

// Pieces every account view uses: plain-text labels, the submit button that
// shows a small progress circle while a request runs, the Ctrl+Enter (Cmd+Enter)
// submit of a form, and the help button of a view's tutorial.

#include <QPushButton>
#include <functional>

#include "features/tutorials/domain/tutorial_id.h"

class QLabel;

namespace tellwick::auth {

QLabel* plainLabel(const QString& text, QWidget* parent);
// A heading: larger, and announced as one.
QLabel* headingLabel(const QString& text, QWidget* parent, double scale = 1.5);

// A line across the form with `word` in its middle ("or").
QWidget* wordDivider(const QString& word, QWidget* parent);

class SubmitButton : public QPushButton {
  Q_OBJECT

 public:
  SubmitButton(const QString& label, QWidget* parent = nullptr);
  // The label gives way to the progress circle, and the button is disabled.
  void setLoading(bool loading);
  bool isLoading() const { return loading_; }

 private:
  QString label_;
  QWidget* spinner_ = nullptr;
  bool loading_ = false;
};

// Ctrl+Enter (Cmd+Enter on macOS) anywhere inside `form`.
void addSubmitShortcuts(QWidget* form, std::function<void()> submit);

// "Check your email" with `text`, a dialog that only its "OK" closes; `onOk`
// runs after it closed.
void showCheckYourEmailDialog(QWidget* context, const QString& text, std::function<void()> onOk);

// "Help and tutorial": shows the tutorial of `id` over `context`.
QAbstractButton* makeHelpButton(QWidget* context, tutorials::TutorialId id, QWidget* parent);

}  // namespace tellwick::auth
