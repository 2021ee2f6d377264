#include "features/tutorials/presentation/show_tutorial.h"

#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QPromise>
#include <QWidget>

#include <functional>

#include "core/theme/current_theme.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "features/tutorials/bloc/tutorial_cubit.h"
#include "features/tutorials/domain/tutorial_content.h"
#include "features/tutorials/presentation/tutorial_dialog.h"

namespace tellwick::tutorials {

namespace {

QFuture<void> finishedTutorialFuture() {
  QPromise<void> promise;
  promise.start();
  promise.finish();
  return promise.future();
}

// The tutorial on screen, if any: one at a time.
QPointer<TutorialDialog>& shownTutorial() {
  static QPointer<TutorialDialog> shown;
  return shown;
}

bool tutorialIsShowing() { return shownTutorial() && shownTutorial()->isVisible(); }

// Drops the tutorial once its screen has gone (hidden under another page or
// deleted): it never stands over a screen it does not describe.
class ScreenWatch : public QObject {
 public:
  ScreenWatch(QWidget* screen, TutorialDialog* dialog) : QObject(dialog), screen_(screen), dialog_(dialog) {
    screen->installEventFilter(this);
    connect(screen, &QObject::destroyed, this, [this] { drop(); });
  }
  bool dropped() const { return dropped_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A minimised window hides its screens too; that is no leaving.
    if (watched == screen_ && event->type() == QEvent::Hide && !event->spontaneous()) drop();
    return false;
  }

 private:
  void drop() {
    if (dropped_ || !dialog_) return;
    dropped_ = true;
    dialog_->reject();
  }

  QPointer<QWidget> screen_;
  QPointer<TutorialDialog> dialog_;
  bool dropped_ = false;
};

// Opens the dialog in the window's own modal layer; `onClosed` runs once it
// has been closed by the user.
QFuture<void> openTutorialDialog(QWidget* context, TutorialId id, std::function<void()> onClosed) {
  const TutorialData* data = tutorialContent(id);
  // Only over its own screen while that is on show.
  if (!context || !data || tutorialIsShowing() || !context->isVisible()) return finishedTutorialFuture();
  auto* dialog = new TutorialDialog(*data, context->window());
  shownTutorial() = dialog;
  auto* watch = new ScreenWatch(context, dialog);
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  QObject::connect(dialog, &QDialog::finished, dialog, [promise, watch, onClosed = std::move(onClosed)](int) {
    // A tutorial dropped with its screen was never read: it stays unseen.
    if (watch->dropped()) {
      promise->future().cancel();
    } else if (onClosed) {
      onClosed();
    }
    promise->finish();
  });
  showInWindowDialog(context, dialog, currentAppTheme(), /*drawsPanel=*/true);
  handFocusTo(dialog->gotItButton());
  return future;
}

}  // namespace

QFuture<void> showTutorial(QWidget* context, TutorialId id) { return openTutorialDialog(context, id, {}); }

QFuture<void> showTutorialIfNeeded(QWidget* context, const std::shared_ptr<TutorialCubit>& cubit, TutorialId id) {
  // One shown already, or its screen no longer on show (a page left before
  // its first frame, beneath the one opened over it): this one waits for a
  // later visit, unseen.
  if (!cubit || !cubit->state().tutorialsEnabled || cubit->hasBeenSeen(id) || tutorialIsShowing() || !context ||
      !context->isVisible()) {
    return finishedTutorialFuture();
  }
  cubit->markSeenInMemory(id);
  std::weak_ptr<TutorialCubit> weak = cubit;
  return openTutorialDialog(context, id, [weak, id] {
    if (auto alive = weak.lock()) alive->persistSeen(id);
  });
}

}  // namespace tellwick::tutorials
