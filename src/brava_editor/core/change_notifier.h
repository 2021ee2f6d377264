#pragma once

// Plain listener lists, called synchronously in registration order. A
// listener that adds or removes listeners while it is being called does not
// disturb the notification in progress: that one goes to the listeners as
// they were when it began.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tellwick::editor {

class ChangeNotifier {
 public:
  using Listener = std::function<void()>;

  ChangeNotifier() = default;
  // A copy takes the listeners, and has a lifetime of its own.
  ChangeNotifier(const ChangeNotifier& other) : listeners_(other.listeners_), nextHandle_(other.nextHandle_) {}
  ChangeNotifier& operator=(const ChangeNotifier& other) {
    listeners_ = other.listeners_;
    nextHandle_ = other.nextHandle_;
    return *this;
  }
  virtual ~ChangeNotifier() = default;

  // Expires when the notifier goes: a listener whose owner may outlive it
  // checks this before removing itself.
  std::weak_ptr<const bool> lifetime() const { return alive_; }

  // Each addition has its own handle, so one function may be added twice.
  int addListener(Listener listener) {
    const int handle = nextHandle_++;
    listeners_.push_back({handle, std::move(listener)});
    return handle;
  }
  void removeListener(int handle) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
      if (it->handle == handle) {
        listeners_.erase(it);
        return;
      }
    }
  }
  bool hasListeners() const { return !listeners_.empty(); }

 protected:
  void notifyListeners() {
    const auto listeners = listeners_;
    for (const auto& entry : listeners) entry.listener();
  }

 private:
  struct Entry {
    int handle;
    Listener listener;
  };
  std::vector<Entry> listeners_;
  int nextHandle_ = 1;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// A change notifier anyone holding it may signal.
class SignalNotifier : public ChangeNotifier {
 public:
  void notifyListeners() { ChangeNotifier::notifyListeners(); }
};

template <class T>
class ValueNotifier : public ChangeNotifier {
 public:
  explicit ValueNotifier(T value = T()) : value_(std::move(value)) {}
  const T& value() const { return value_; }
  // Tells the listeners only when the value differs from the old one.
  void setValue(T value) {
    if (value == value_) return;
    value_ = std::move(value);
    notifyListeners();
  }

 private:
  T value_;
};

// A value notifier that can hold its notifications back: while paused only
// the held value changes; resuming tells the listeners once when the value
// at the end of the pause differs from the one at its start.
template <class T>
class PausableValueNotifier : public ChangeNotifier {
 public:
  explicit PausableValueNotifier(T value = T()) : value_(std::move(value)) {}

  const T& value() const { return paused_ ? held_ : value_; }
  void setValue(T value) {
    if (paused_) {
      held_ = std::move(value);
      return;
    }
    if (value == value_) return;
    value_ = std::move(value);
    notifyListeners();
  }
  bool isPaused() const { return paused_; }
  void pauseNotifications() {
    paused_ = true;
    held_ = value_;
  }
  void resumeNotifications() {
    paused_ = false;
    setValue(std::move(held_));
    held_ = T();
  }
  // Tells the listeners whatever the value (after a reset).
  void notifyListeners() { ChangeNotifier::notifyListeners(); }

 private:
  T value_;
  T held_{};
  bool paused_ = false;
};

}  // namespace tellwick::editor
