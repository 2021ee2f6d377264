#include "features/tutorials/presentation/show_tutorial.h"

#include <QPointer>
#include <QPushButton>
#include <QPromise>
#include <QWidget>

#include <functional>

#include "core/theme/current_theme.h"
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

// Opens the dialog in the window's own modal layer; `onClosed` runs once it
// has been closed by the user.
QFuture<void> openTutorialDialog(QWidget* context, TutorialId id, std::function<void()> onClosed) {
  const TutorialData* data = tutorialContent(id);
  if (!context || !data || tutorialIsShowing()) return finishedTutorialFuture();
  auto* dialog = new TutorialDialog(*data, context->window());
  shownTutorial() = dialog;
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  QObject::connect(dialog, &QDialog::finished, dialog, [promise, onClosed = std::move(onClosed)](int) {
    if (onClosed) onClosed();
    promise->finish();
  });
  showInWindowDialog(context, dialog, currentAppTheme(), /*drawsPanel=*/true);
  if (QWidget* gotIt = dialog->gotItButton()) gotIt->setFocus(Qt::OtherFocusReason);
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
