/*
 * Wraps a screen in a layout without margins and, on its first show event, queues one request for
 * the screen's tutorial.
 */
#include "features/tutorials/presentation/tutorial_trigger.h"

#include <QTimer>
#include <QVBoxLayout>

#include "features/tutorials/bloc/tutorial_cubit.h"
#include "features/tutorials/presentation/show_tutorial.h"

namespace tellwick::tutorials {

TutorialTrigger::TutorialTrigger(TutorialId id, std::shared_ptr<TutorialCubit> cubit, QWidget* child, QWidget* parent)
    : QWidget(parent), id_(id), cubit_(std::move(cubit)), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (child_) layout->addWidget(child_);
}

void TutorialTrigger::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The flag is set before the request runs, so a later show asks nothing more, even if the first
  // request opened no tutorial.
  if (asked_) return;
  asked_ = true;
  // After the first frame, so the screen itself shows first.
  QTimer::singleShot(0, this, [this] { showTutorialIfNeeded(this, cubit_, id_); });
}

}  // namespace tellwick::tutorials
