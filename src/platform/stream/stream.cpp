/*
 * Delivers values, errors and the end of a stream to its listeners, passing values as untyped
 * pointers. dispatch finishes one item before it starts the next: what a listener adds during
 * delivery waits in a queue that the outermost dispatch drains. Cancelling marks a listener
 * inactive at once, but during a delivery its entry stays in the list until that delivery ends.
 */
#include "platform/stream/stream.h"

namespace tellwick::detail {

std::shared_ptr<StreamCore> StreamCore::make() { return std::make_shared<StreamCore>(); }

std::size_t StreamCore::activeCount() const {
  std::size_t n = 0;
  for (const auto& l : listeners_) n += l->active ? 1 : 0;
  return n;
}

Subscription StreamCore::listen(const std::shared_ptr<StreamCore>& self, std::shared_ptr<StreamListener> listener,
                                std::function<void(const std::string&)> onError, std::function<void()> onDone) {
  listener->onError = std::move(onError);
  listener->onDone = std::move(onDone);
  // Counted before the new listener joins, and over active entries only, since cancelled ones may
  // still be listed.
  const bool first = activeCount() == 0;
  listeners_.push_back(listener);
  if (first && onFirstListen) onFirstListen();
  // The local shared_ptr keeps the value alive even if the listener's reaction replaces latest.
  if (auto kept = latest) listener->data(kept.get());
  // Held weakly, so a subscription doesn't keep the stream alive; cancelling after the stream is
  // gone only clears the flag.
  std::weak_ptr<StreamCore> weakCore = self;
  auto alive = [listener] { return listener->active; };
  return Subscription([weakCore, listener] {
    if (!listener->active) return;
    listener->active = false;
    if (auto core = weakCore.lock()) {
      // Outside delivery nothing else would drop the entry, and a stream
      // that is listened to and left often but rarely emits would grow.
      if (core->delivering_ == 0) core->prune();
      if (core->activeCount() == 0 && core->onLastCancel) core->onLastCancel();
    }
  }, std::move(alive));
}

void StreamCore::prune() {
  std::erase_if(listeners_, [](const auto& l) { return !l->active; });
}

namespace {

// A snapshot keeps delivery stable when listeners come and go meanwhile.
template <class Fn>
void streamDeliverToEach(const std::vector<std::shared_ptr<StreamListener>>& listeners, int& delivering, Fn&& fn) {
  const auto snapshot = listeners;
  ++delivering;
  for (const auto& l : snapshot) {
    // Checked at each listener's turn, as an earlier one may have cancelled it; one that joined
    // after the snapshot misses this item.
    if (l->active) fn(*l);
  }
  --delivering;
}

}  // namespace

void StreamCore::deliverValue(const void* value) {
  streamDeliverToEach(listeners_, delivering_, [&](StreamListener& l) { l.data(value); });
  prune();
}

void StreamCore::deliverError(const std::string& message) {
  streamDeliverToEach(listeners_, delivering_, [&](StreamListener& l) {
    if (l.onError) l.onError(message);
  });
  prune();
}

void StreamCore::deliverDone() {
  streamDeliverToEach(listeners_, delivering_, [](StreamListener& l) {
    // Cleared before onDone, so a cancel from inside it returns early and doesn't reach
    // onLastCancel.
    l.active = false;
    if (l.onDone) l.onDone();
  });
  prune();
  listeners_.clear();
}

void StreamCore::run(const Pending& item) {
  switch (item.kind) {
    case Pending::Kind::value: deliverValue(item.value.get()); break;
    case Pending::Kind::error: deliverError(item.message); break;
    case Pending::Kind::done: deliverDone(); break;
  }
}

// `now` is the caller's value, delivered without the copy the queue needs.
void StreamCore::dispatch(Pending item, const void* now) {
  if (dispatching_) {
    pending_.push_back(std::move(item));
    return;
  }
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{dispatching_};
  dispatching_ = true;
  if (item.kind == Pending::Kind::value) deliverValue(now);
  else run(item);
  // If a listener answers 1 by adding 2, the other active listeners still get 1 before anyone gets
  // 2.
  while (!pending_.empty()) {
    auto next = std::move(pending_.front());
    pending_.pop_front();
    run(next);
  }
}

void StreamCore::addValue(const void* value, std::shared_ptr<const void> (*copy)(const void*)) {
  if (dispatching_) {
    // The caller's pointer is relied on only during this call, so a value that must wait is
    // copied.
    pending_.push_back({Pending::Kind::value, copy(value), {}});
    return;
  }
  dispatch({Pending::Kind::value, nullptr, {}}, value);
}

void StreamCore::addError(const std::string& message) { dispatch({Pending::Kind::error, nullptr, message}, nullptr); }

void StreamCore::close() {
  closed = true;
  onFirstListen = nullptr;
  onLastCancel = nullptr;
  // During a delivery the end queues behind items already waiting, so those are delivered first.
  dispatch({Pending::Kind::done, nullptr, {}}, nullptr);
}

}  // namespace tellwick::detail
