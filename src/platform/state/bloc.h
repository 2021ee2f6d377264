#pragma once

// An event-driven state holder. Events are classes derived from the bloc's
// Event base (which needs a virtual destructor); each concrete event type has
// one handler, registered in the constructor with on<E>(handler). add()ing an
// event whose type has no handler is a programmer error and throws.
//
// A handler is called as handler(const E& event, Emitter<State> emitter) and
// is either
//   - synchronous: it returns void and is done when it returns, or
//   - asynchronous: it returns a QFuture (usually the end of a
//     continueIn(context(), ...) chain, platform/state/continue_in.h) and is
//     done when that future finishes,
//     successfully, cancelled or failed.
// Events are handled strictly one at a time in order of arrival: the next
// event waits until the current handler is done. A handler registered with
// onConcurrent<E>(handler) instead starts at once when its event is added,
// whatever runs or waits, and holds back nothing; its emitter lives until its
// own future ends. Every emit replaces the state current at that moment, so
// overlapping handlers read state() when they emit, not when they start.
// An Emitter used after its
// handler is done, or after close, does nothing. A handler that throws (or
// whose future fails) is a bug: the bloc logs it and goes on with the next
// event. Handlers are matched by the event's exact dynamic type. (`emit` is a
// Qt macro, so never name the emitter parameter `emit`.)
//
// Keep the decisions in plain functions of (state, event) → state where you
// can, and let the handler only call them and emit: those functions need no
// event loop or application object to be tested.
//
//   class CounterBloc : public Bloc<CounterEvent, int> {
//    public:
//     CounterBloc() : Bloc(0) {
//       on<Increment>([this](const Increment& e, Emitter<int> emitter) {
//         emitter(state() + e.by);
//       });
//     }
//   };

#include <QFuture>
#include <concepts>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/log/debug_log.h"
#include "platform/state/handler_completion.h"
#include "platform/state/state_holder.h"

namespace tellwick {

template <class Event, class State>
class Bloc;

// Hands states from one handler run to its bloc, until that run is done.
template <class State>
class Emitter {
 public:
  void operator()(State next) const {
    if (core_->done) return;
    core_->sink(std::move(next));
  }
  bool isDone() const { return core_->done; }

 private:
  template <class, class>
  friend class Bloc;
  struct Core {
    std::function<void(State)> sink;
    bool done = false;
  };
  explicit Emitter(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  std::shared_ptr<Core> core_;
};

namespace detail {
template <class T>
struct IsQFuture : std::false_type {};
template <class T>
struct IsQFuture<QFuture<T>> : std::true_type {};
}  // namespace detail

template <class Event, class State>
class Bloc : public StateHolder<State> {
  static_assert(
      std::has_virtual_destructor_v<Event>,
      "events are told apart by their dynamic type: give the Event base a virtual destructor");

 public:
  explicit Bloc(State initial) : StateHolder<State>(std::move(initial)) {}
  ~Bloc() override {
    // Closed here, while this part still exists, so that no emitter held by a
    // pending continuation can reach it afterwards.
    this->close();
  }

  template <class E>
  requires std::derived_from<std::decay_t<E>, Event>
  void add(E&& event) {
    add(std::shared_ptr<const Event>(
        std::make_shared<const std::decay_t<E>>(std::forward<E>(event))));
  }

  void add(std::shared_ptr<const Event> event) {
    if (this->isClosed() || !event) return;
    const auto found = handlers_.find(std::type_index(typeid(*event)));
    if (found == handlers_.end()) {
      throw std::logic_error(this->debugName() + ": no handler registered for " +
                             typeName(typeid(*event)));
    }
    if (found->second.concurrent) {
      runConcurrent(*event);
      return;
    }
    queue_.push_back(std::move(event));
    drain();
  }

 protected:
  template <class E, class F>
  requires std::derived_from<E, Event>
  void on(F handler) {
    registerHandler<E>(std::move(handler), false);
  }

  // For handlers that wait on something slow (the network, a browser) while
  // other events must still reach the state.
  template <class E, class F>
  requires std::derived_from<E, Event>
  void onConcurrent(F handler) {
    registerHandler<E>(std::move(handler), true);
  }

 private:
  // States change only through handlers' emitters.
  using StateHolder<State>::emitState;
  using Handler = std::function<std::optional<QFuture<void>>(const Event&, Emitter<State>&)>;
  using Core = typename Emitter<State>::Core;
  struct Registered {
    Handler handler;
    bool concurrent = false;
  };

  template <class E, class F>
  void registerHandler(F handler, bool concurrent) {
    using R = std::invoke_result_t<F&, const E&, Emitter<State>&>;
    static_assert(std::is_void_v<R> || detail::IsQFuture<R>::value,
                  "a handler returns void or a QFuture");
    const std::type_index type(typeid(E));
    if (handlers_.contains(type)) {
      throw std::logic_error(this->debugName() + ": a handler for " + typeName(type) +
                             " is already registered");
    }
    handlers_.emplace(
        type,
        Registered{[handler = std::move(handler)](
            const Event& event, Emitter<State>& emitter) mutable -> std::optional<QFuture<void>> {
          const auto& concrete = static_cast<const E&>(event);
          if constexpr (std::is_void_v<R>) {
            handler(concrete, emitter);
            return std::nullopt;
          } else {
            return QFuture<void>(handler(concrete, emitter));
          }
        }, concurrent});
  }

  void drain() {
    while (!busy_ && !this->isClosed() && !queue_.empty()) {
      std::shared_ptr<const Event> event = std::move(queue_.front());
      queue_.pop_front();
      run(*event);
    }
  }

  std::shared_ptr<Core> makeCore() {
    auto core = std::make_shared<Core>();
    core->sink = [this](State next) { this->emitState(std::move(next)); };
    return core;
  }

  // Outside the queue: the run is tracked only so that close() ends its emitter.
  void runConcurrent(const Event& event) {
    auto core = makeCore();
    Emitter<State> emitter(core);
    std::optional<QFuture<void>> future;
    try {
      future = handlers_.at(std::type_index(typeid(event))).handler(event, emitter);
    } catch (...) {
      reportFailure(event, std::current_exception());
      core->done = true;
      return;
    }
    if (!future || future->isFinished()) {
      if (future) reportFailure(event, detail::finishedFutureError(*future));
      core->done = true;
      return;
    }
    if (this->isClosed()) {
      core->done = true;
      return;
    }
    concurrent_.push_back(core);
    const std::type_index type(typeid(event));
    detail::whenHandlerFinished(this->context(), std::move(*future),
                                [this, core, type](std::exception_ptr error) {
                                  if (error) reportFailure(type, error);
                                  core->done = true;
                                  std::erase(concurrent_, core);
                                });
  }

  void run(const Event& event) {
    busy_ = true;
    auto core = makeCore();
    current_ = core;
    Emitter<State> emitter(core);
    std::optional<QFuture<void>> future;
    try {
      future = handlers_.at(std::type_index(typeid(event))).handler(event, emitter);
    } catch (...) {
      reportFailure(event, std::current_exception());
      finish(core);
      return;
    }
    if (!future || future->isFinished()) {
      if (future) reportFailure(event, detail::finishedFutureError(*future));
      finish(core);
      return;
    }
    const std::type_index type(typeid(event));
    detail::whenHandlerFinished(this->context(), std::move(*future),
                                [this, core, type](std::exception_ptr error) {
                                  if (error) reportFailure(type, error);
                                  finish(core);
                                  drain();
                                });
  }

  void finish(const std::shared_ptr<Core>& core) {
    core->done = true;
    if (current_ == core) {
      current_.reset();
      busy_ = false;
    }
  }

  void reportFailure(const Event& event, std::exception_ptr error) {
    reportFailure(std::type_index(typeid(event)), error);
  }
  void reportFailure(std::type_index type, std::exception_ptr error) {
    if (!error) return;
    QString what = QStringLiteral("unknown error");
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = QString::fromUtf8(e.what());
    } catch (...) {
    }
    logDebug(QString::fromStdString(this->debugName()),
             QStringLiteral("%1 handler failed: %2")
                 .arg(QString::fromStdString(shortTypeName(type)), what));
  }

  void closeInternals() final {
    queue_.clear();
    if (current_) current_->done = true;
    for (const auto& core : concurrent_) core->done = true;
    concurrent_.clear();
  }

  std::unordered_map<std::type_index, Registered> handlers_;
  std::deque<std::shared_ptr<const Event>> queue_;
  std::shared_ptr<Core> current_;
  std::vector<std::shared_ptr<Core>> concurrent_;
  bool busy_ = false;
};

}  // namespace tellwick
