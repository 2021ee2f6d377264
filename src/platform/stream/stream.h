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

// The untyped part of every stream, compiled once: values travel as
// `const void*` and each listener turns them back into its own type, so a
// stream of a new type instantiates only its listener and its copy for the
// queue.
struct StreamListener {
  virtual ~StreamListener() = default;
  // Calls the data callback, if there is one, with the value behind `value`.
  virtual void data(const void* value) = 0;
  std::function<void(const std::string&)> onError;
  std::function<void()> onDone;
  bool active = true;
};

template <class T>
struct TypedStreamListener final : StreamListener {
  explicit TypedStreamListener(std::function<void(const T&)> fn) : onData(std::move(fn)) {}
  void data(const void* value) override {
    if (onData) onData(*static_cast<const T*>(value));
  }
  std::function<void(const T&)> onData;
};

class StreamCore {
 public:
  static std::shared_ptr<StreamCore> make();

  std::size_t activeCount() const;
  Subscription listen(const std::shared_ptr<StreamCore>& self, std::shared_ptr<StreamListener> listener,
                      std::function<void(const std::string&)> onError, std::function<void()> onDone);

  // Delivers at once, or queues when a delivery is under way; only then is
  // the value copied (by `copy`: it may be large).
  void addValue(const void* value, std::shared_ptr<const void> (*copy)(const void*));
  void addError(const std::string& message);
  void close();

  std::function<void()> onFirstListen;
  std::function<void()> onLastCancel;
  // Set by a ReplayStreamController: handed to each new listener first.
  std::shared_ptr<const void> latest;
  bool closed = false;

 private:
  struct Pending {
    enum class Kind { value, error, done } kind;
    std::shared_ptr<const void> value;
    std::string message;
  };

  void prune();
  void deliverValue(const void* value);
  void deliverError(const std::string& message);
  void deliverDone();
  void run(const Pending& item);
  void dispatch(Pending item, const void* now);

  std::vector<std::shared_ptr<StreamListener>> listeners_;
  int delivering_ = 0;  // nesting depth of a delivery
  bool dispatching_ = false;
  std::deque<Pending> pending_;  // added while dispatching
};

template <class T>
std::shared_ptr<const void> copyForQueue(const void* value) {
  return std::make_shared<const T>(*static_cast<const T*>(value));
}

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
    return core_->listen(core_, std::make_shared<detail::TypedStreamListener<T>>(std::move(onData)),
                         std::move(onError), std::move(onDone));
  }

  bool valid() const { return static_cast<bool>(core_); }

 private:
  template <class>
  friend class StreamController;
  explicit Stream(std::shared_ptr<detail::StreamCore> core) : core_(std::move(core)) {}

  std::shared_ptr<detail::StreamCore> core_;
};

template <class T>
class StreamController {
 public:
  struct Hooks {
    std::function<void()> onFirstListen;  // the first listener arrived
    std::function<void()> onLastCancel;   // the last listener left
  };

  StreamController() : core_(detail::StreamCore::make()) {}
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
    core->addValue(&value, &detail::copyForQueue<T>);
  }

  void addError(const std::string& message) {
    if (core_->closed) return;
    auto core = core_;
    core->addError(message);
  }

  // Tells every listener it is done and drops them; later listens get onDone at once.
  void close() {
    if (core_->closed) return;
    auto core = core_;
    core->close();
  }

  bool hasListener() const { return core_->activeCount() > 0; }
  bool isClosed() const { return core_->closed; }

 private:
  template <class>
  friend class ReplayStreamController;
  std::shared_ptr<detail::StreamCore> core_;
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
  const T* latest() const { return static_cast<const T*>(controller_.core_->latest.get()); }
  void close() { controller_.close(); }
  bool hasListener() const { return controller_.hasListener(); }

 private:
  StreamController<T> controller_;
};

}  // namespace tellwick
