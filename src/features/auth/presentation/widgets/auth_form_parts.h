#pragma once

// What every account view uses: plain-text labels, the submit button that
// shows a small progress circle while a request runs, the Ctrl+Enter (Cmd+Enter)
// submit of a form, and the help button of a view's tutorial.

#include <QPushButton>
#include <functional>
#include <memory>

#include "features/tutorials/domain/tutorial_id.h"

class QLabel;
class QVBoxLayout;

namespace tellwick::tutorials {
class TutorialCubit;
}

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

// The scrolled, centred column (400 to 560 wide) a view's form stands in,
// added to `root`; `form` receives the column's widget.
QVBoxLayout* addFormColumn(QWidget* view, QVBoxLayout* root, QWidget*& form);

// A glyph shown above a heading (not a control).
void addHeroIcon(QVBoxLayout* column, const QString& iconName, QWidget* form);

// An app bar: back (calls `back`), the title, and the help button of `id`.
QWidget* makeAccountAppBar(QWidget* view, const QString& title, tutorials::TutorialId id, std::function<void()> back);

// "Continue with Google": asks the state holder for the browser sign-in.
class AuthBloc;
QPushButton* makeGoogleButton(const std::shared_ptr<AuthBloc>& bloc, QWidget* parent);

// The tutorial of `id` after the view's first frame, once per view.
void showTutorialAfterFirstFrame(QWidget* view, bool& shown, const std::shared_ptr<tutorials::TutorialCubit>& cubit,
                                 tutorials::TutorialId id);

// "Help and tutorial": shows the tutorial of `id` over `context`.
QAbstractButton* makeHelpButton(QWidget* context, tutorials::TutorialId id, QWidget* parent);

}  // namespace tellwick::auth
