#pragma once

// What Cubit and Bloc share: the current state, a stream of later states,
// the subscriptions and timers the holder owns, and closing.
//
// States compare by value; emitting a state equal to the current one does
// nothing. The stream does not replay: a view reads state() and then listens.
// After close() (or destruction, which closes) emits, timers and tracked
// subscriptions are no-ops, and the stream's listeners have been told it is
// done. A holder lives on one thread (the UI thread).
//
// `emit` is a Qt macro, so the method is emitState().

#include <QObject>
#include <QString>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "platform/di/type_name.h"
#include "platform/state/holder_timers.h"
#include "platform/stream/stream.h"

namespace tellwick {

template <class State>
requires std::equality_comparable<State>
class StateHolder {
 public:
  explicit StateHolder(State initial)
      : state_(std::make_shared<const State>(std::move(initial))),
        context_(std::make_unique<QObject>()) {}
  virtual ~StateHolder() { close(); }
  StateHolder(const StateHolder&) = delete;
  StateHolder& operator=(const StateHolder&) = delete;

  const State& state() const { return *state_; }
  Stream<State> stream() const { return controller_.stream(); }

  void close() {
    if (closed_) return;
    closed_ = true;
    onClose();
    closeInternals();
    subscriptions_.cancelAll();
    timers_.cancelAll();
    controller_.close();
  }
  bool isClosed() const { return closed_; }

  // The class name without namespaces, for log lines: "ProjectsBloc".
  std::string debugName() const { return shortTypeName(typeid(*this)); }

 protected:
  void emitState(State next) {
    if (closed_ || next == *state_) return;
    // Listeners get this snapshot even if one of them emits again meanwhile.
    auto snapshot = std::make_shared<const State>(std::move(next));
    state_ = snapshot;
    controller_.add(*snapshot);
  }

  // Cancelled when the holder closes; dropped at once when it already has.
  void track(Subscription subscription) {
    if (closed_) return;  // the temporary cancels itself
    subscriptions_.add(std::move(subscription));
  }

  void startTimer(const QString& name, int intervalMs, std::function<void()> callback) {
    if (!closed_) timers_.start(name, intervalMs, std::move(callback), false);
  }
  void startPeriodicTimer(const QString& name, int intervalMs, std::function<void()> callback) {
    if (!closed_) timers_.start(name, intervalMs, std::move(callback), true);
  }
  void cancelTimer(const QString& name) { timers_.cancel(name); }
  bool isTimerActive(const QString& name) const { return timers_.isActive(name); }

  // For continueIn(context(), ...): continuations run on the holder's
  // thread and are dropped once the holder is destroyed.
  QObject* context() const { return context_.get(); }

  // Runs first in an explicit close(), for what the subclass owns beyond
  // tracked subscriptions and timers. On destruction the subclass is already
  // gone when the base closes, so its members' destructors do that work.
  virtual void onClose() {}

 private:
  // Bloc's own bookkeeping, after onClose().
  virtual void closeInternals() {}

  std::shared_ptr<const State> state_;
  StreamController<State> controller_;
  SubscriptionBag subscriptions_;
  HolderTimers timers_;
  std::unique_ptr<QObject> context_;
  bool closed_ = false;
};

}  // namespace tellwick
