/*
 * Tells a real return to the foreground from the first activation, and answers it with a sync
 * followed by a projects refresh.
 */
#include "app/sync_lifecycle_observer.h"
#include "platform/state/continue_in.h"

#include <QGuiApplication>
#include <QVBoxLayout>

namespace tellwick::app {

SyncLifecycleObserver::SyncLifecycleObserver(QWidget* child, SyncLifecycleHooks hooks, QWidget* parent,
                                             std::optional<Qt::ApplicationState> startState)
    : QWidget(parent), child_(child ? child : new QWidget), hooks_(std::move(hooks)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(child_);
  // Seeded here because an application already active may send no further activation before it is
  // first left.
  wasActive_ = startState.value_or(QGuiApplication::applicationState()) == Qt::ApplicationActive;
  connect(qApp, &QGuiApplication::applicationStateChanged, this, &SyncLifecycleObserver::onApplicationStateChanged);
}

void SyncLifecycleObserver::onApplicationStateChanged(Qt::ApplicationState state) {
  if (state != Qt::ApplicationActive) {
    // `wasActive_` is never cleared, so inactive followed by hidden still counts as one departure,
    // and the next activation resumes once.
    inBackground_ = wasActive_;
    return;
  }
  const bool returning = inBackground_;
  wasActive_ = true;
  inBackground_ = false;
  if (returning) resume();
}

void SyncLifecycleObserver::resume() {
  // An unset availability hook counts as unavailable, which skips the refresh as well.
  if (!hooks_.isSyncAvailable || !hooks_.isSyncAvailable()) return;
  auto refresh = [this] {
    if (hooks_.refreshProjects) hooks_.refreshProjects();
  };
  if (!hooks_.syncNow) {
    refresh();
    return;
  }
  // A failed sync still refreshes: the list shows what the database holds.
  continueIn(this, hooks_.syncNow(), [refresh](QFuture<void>) { refresh(); });
}

}  // namespace tellwick::app
