#pragma once

// The outermost page wrapper: when the application comes back to the
// foreground and sync is available, it syncs at once and then refreshes the
// projects list. Offline (sync unavailable) it does nothing. It shows its
// child unchanged.

#include <QFuture>
#include <QWidget>
#include <functional>
#include <optional>

namespace tellwick::app {

struct SyncLifecycleHooks {
  std::function<bool()> isSyncAvailable;
  // Unset: nothing to wait for.
  std::function<QFuture<void>()> syncNow;
  std::function<void()> refreshProjects;
};

class SyncLifecycleObserver : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of `child`. `startState` stands in for the
  // application's state now (tests); unset, the application's own.
  SyncLifecycleObserver(QWidget* child, SyncLifecycleHooks hooks, QWidget* parent = nullptr,
                        std::optional<Qt::ApplicationState> startState = std::nullopt);

  QWidget* child() const { return child_; }

 public slots:
  // Connected to the application's state changes. A return to the
  // foreground is an `active` state after the application had been active
  // and then left that state; the first activation at start is none.
  void onApplicationStateChanged(Qt::ApplicationState state);

 private:
  void resume();

  QWidget* child_;
  SyncLifecycleHooks hooks_;
  bool wasActive_ = false;
  bool inBackground_ = false;
};

}  // namespace tellwick::app
