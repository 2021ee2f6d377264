#pragma once

// A single-threaded broadcast stream. A StreamController owns the source;
// any number of listeners subscribe through Stream::listen and are told of
// each value in the order they subscribed. A Subscription cancels itself when
// destroyed, so a listener cannot outlive its owner.
//
// Listeners may cancel (themselves or others) and subscribe new listeners
// while a value is being delivered: a listener added during delivery first
// hears the next value, a listener cancelled during delivery hears nothing
// more. A value (or error, or close) added during delivery waits until the
// current value has reached every listener, so each listener sees the values
// in the order they were added and the last one it hears is the latest.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tellwick {

class Subscription {
 public:
  Subscription() = default;
  // `alive`, when given, tells whether the source still delivers (a closed
  // stream ends its subscriptions without their cancel).
  explicit Subscription(std::function<void()> cancel, std::function<bool()> alive = {})
      : cancel_(std::move(cancel)), alive_(std::move(alive)) {}
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& other) noexcept
      : cancel_(std::exchange(other.cancel_, {})), alive_(std::exchange(other.alive_, {})) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, {});
      alive_ = std::exchange(other.alive_, {});
    }
    return *this;
  }
  ~Subscription() { cancel(); }

  void cancel() {
    alive_ = nullptr;
    if (auto fn = std::exchange(cancel_, {})) fn();
  }
  bool active() const { return cancel_ && (!alive_ || alive_()); }

 private:
  std::function<void()> cancel_;
  std::function<bool()> alive_;
};

// Holds any number of subscriptions and cancels them together, the way a
// state holder drops everything it listens to when it closes.
class SubscriptionBag {
 public:
  void add(Subscription subscription) { items_.push_back(std::move(subscription)); }
  SubscriptionBag& operator+=(Subscription subscription) {
    add(std::move(subscription));
    return *this;
  }
  void cancelAll() {
    // Moved out first: a cancel callback may add to this bag again.
    auto items = std::move(items_);
    items_.clear();
    items.clear();
  }
  std::size_t size() const { return items_.size(); }

 private:
  std::vector<Subscription> items_;
};

namespace detail {

template <class T>
struct StreamCore {
  struct Listener {
    std::function<void(const T&)> onData;
    std::function<void(const std::string&)> onError;
    std::function<void()> onDone;
    bool active = true;
  };

  std::vector<std::shared_ptr<Listener>> listeners;
  std::function<void()> onFirstListen;
  std::function<void()> onLastCancel;
  // Set by a ReplayStreamController: handed to each new listener first.
  std::shared_ptr<const T> latest;
  bool closed = false;
  int delivering = 0;  // nesting depth of deliver()
  bool dispatching = false;
  std::deque<std::function<void()>> pending;  // added while dispatching

  std::size_t activeCount() const {
    std::size_t n = 0;
    for (const auto& l : listeners) n += l->active ? 1 : 0;
    return n;
  }

  void prune() {
    std::erase_if(listeners, [](const auto& l) { return !l->active; });
  }

  template <class Fn>
  void deliver(Fn&& fn) {
    // A snapshot keeps delivery stable when listeners come and go meanwhile.
    const auto snapshot = listeners;
    ++delivering;
    for (const auto& l : snapshot) {
      if (l->active) fn(*l);
    }
    --delivering;
    prune();
  }

  // Runs `now` at once, or queues what `makeLater` makes when a delivery is
  // under way (made only then: it copies the value, which may be large).
  template <class Now, class MakeLater>
  void dispatch(Now&& now, MakeLater&& makeLater) {
    if (dispatching) {
      pending.emplace_back(makeLater());
      return;
    }
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{dispatching};
    dispatching = true;
    now();
    while (!pending.empty()) {
      auto next = std::move(pending.front());
      pending.pop_front();
      next();
    }
  }

  void deliverValue(const T& value) {
    deliver([&](Listener& l) {
      if (l.onData) l.onData(value);
    });
  }
  void deliverError(const std::string& message) {
    deliver([&](Listener& l) {
      if (l.onError) l.onError(message);
    });
  }
  void deliverDone() {
    deliver([](Listener& l) {
      l.active = false;
      if (l.onDone) l.onDone();
    });
    listeners.clear();
  }
};

}  // namespace detail

template <class T>
class Stream {
 public:
  using DataFn = std::function<void(const T&)>;
  using ErrorFn = std::function<void(const std::string&)>;
  using DoneFn = std::function<void()>;

  // An empty stream that never emits.
  Stream() = default;

  [[nodiscard]] Subscription listen(DataFn onData, ErrorFn onError = {}, DoneFn onDone = {}) const {
    if (!core_ || core_->closed) {
      if (onDone) onDone();
      return {};
    }
    auto listener = std::make_shared<typename detail::StreamCore<T>::Listener>();
    listener->onData = std::move(onData);
    listener->onError = std::move(onError);
    listener->onDone = std::move(onDone);
    const bool first = core_->activeCount() == 0;
    core_->listeners.push_back(listener);
    if (first && core_->onFirstListen) core_->onFirstListen();
    if (auto latest = core_->latest; latest && listener->onData) listener->onData(*latest);
    std::weak_ptr<detail::StreamCore<T>> weakCore = core_;
    auto alive = [listener] { return listener->active; };
    return Subscription([weakCore, listener] {
      if (!listener->active) return;
      listener->active = false;
      if (auto core = weakCore.lock()) {
        // Outside delivery nothing else would drop the entry, and a stream
        // that is listened to and left often but rarely emits would grow.
        if (core->delivering == 0) core->prune();
        if (core->activeCount() == 0 && core->onLastCancel) core->onLastCancel();
      }
    }, std::move(alive));
  }

  bool valid() const { return static_cast<bool>(core_); }

 private:
  template <class>
  friend class StreamController;
  explicit Stream(std::shared_ptr<detail::StreamCore<T>> core) : core_(std::move(core)) {}

  std::shared_ptr<detail::StreamCore<T>> core_;
};

template <class T>
class StreamController {
 public:
  struct Hooks {
    std::function<void()> onFirstListen;  // the first listener arrived
    std::function<void()> onLastCancel;   // the last listener left
  };

  StreamController() : core_(std::make_shared<detail::StreamCore<T>>()) {}
  explicit StreamController(Hooks hooks) : StreamController() {
    core_->onFirstListen = std::move(hooks.onFirstListen);
    core_->onLastCancel = std::move(hooks.onLastCancel);
  }
  StreamController(const StreamController&) = delete;
  StreamController& operator=(const StreamController&) = delete;
  StreamController(StreamController&&) noexcept = default;
  StreamController& operator=(StreamController&&) noexcept = default;
  ~StreamController() {
    if (core_) close();
  }

  Stream<T> stream() const { return Stream<T>(core_); }

  // The local `core` keeps the source alive if a listener destroys this controller.
  void add(const T& value) {
    if (core_->closed) return;
    auto core = core_;
    core->dispatch([&] { core->deliverValue(value); },
                   [&] { return [c = core.get(), value] { c->deliverValue(value); }; });
  }

  void addError(const std::string& message) {
    if (core_->closed) return;
    auto core = core_;
    core->dispatch([&] { core->deliverError(message); },
                   [&] { return [c = core.get(), message] { c->deliverError(message); }; });
  }

  // Tells every listener it is done and drops them; later listens get onDone at once.
  void close() {
    if (core_->closed) return;
    auto core = core_;
    core->closed = true;
    core->onFirstListen = nullptr;
    core->onLastCancel = nullptr;
    core->dispatch([&] { core->deliverDone(); }, [&] { return [c = core.get()] { c->deliverDone(); }; });
  }

  bool hasListener() const { return core_->activeCount() > 0; }
  bool isClosed() const { return core_->closed; }

 private:
  template <class>
  friend class ReplayStreamController;
  std::shared_ptr<detail::StreamCore<T>> core_;
};

// A StreamController that keeps its latest value and hands it to each new
// listener at once, before anything added later.
template <class T>
class ReplayStreamController {
 public:
  ReplayStreamController() = default;
  Stream<T> stream() const { return controller_.stream(); }
  void add(const T& value) {
    controller_.core_->latest = std::make_shared<const T>(value);
    controller_.add(value);
  }
  const T* latest() const { return controller_.core_->latest.get(); }
  void close() { controller_.close(); }
  bool hasListener() const { return controller_.hasListener(); }

 private:
  StreamController<T> controller_;
};

}  // namespace tellwick
