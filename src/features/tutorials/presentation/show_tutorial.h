#pragma once

// How screens show their tutorials: once on the first visit
// (showTutorialIfNeeded, after the first frame) and on demand from a help
// button (showTutorial). The dialog is window-modal over the context's window
// and the returned future finishes when it closes. A tutorial shows only
// while the context (its screen) is on show, and goes, unseen, once that is
// hidden under another page or deleted; the future is then cancelled, as it
// is when the dialog goes away unclosed (the window closed under it).

#include <QFuture>

#include <memory>

#include "features/tutorials/domain/tutorial_id.h"

class QWidget;

namespace tellwick::tutorials {

class TutorialCubit;

// Shows the tutorial whether it was seen or not. Nothing happens (a finished
// future) without a context or without content for the id.
QFuture<void> showTutorial(QWidget* context, TutorialId id);

// Shows the tutorial when tutorials are on and it was not seen: marks it seen
// in memory first, so a second trigger while the dialog is open shows
// nothing, and stores the seen flag once the dialog has closed. Without a
// cubit nothing shows.
QFuture<void> showTutorialIfNeeded(QWidget* context, const std::shared_ptr<TutorialCubit>& cubit, TutorialId id);

}  // namespace tellwick::tutorials
