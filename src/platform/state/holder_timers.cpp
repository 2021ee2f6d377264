#include "platform/state/holder_timers.h"

#include <QCoreApplication>
#include <QTimer>

namespace tellwick {

HolderTimers::HolderTimers() = default;

HolderTimers::~HolderTimers() {
  for (auto& [name, entry] : entries_) {
    entry->timer->stop();
    entry->timer->disconnect();
    // The holder may be destroyed from inside one of its own timer callbacks;
    // a QTimer must not be deleted while it is emitting.
    if (QCoreApplication::instance()) entry->timer.release()->deleteLater();
  }
}

void HolderTimers::start(const QString& name, int intervalMs, std::function<void()> callback,
                         bool periodic) {
  auto& slot = entries_[name];
  if (!slot) {
    slot = std::make_unique<Entry>();
    slot->timer = std::make_unique<QTimer>();
    Entry* entry = slot.get();
    QObject::connect(entry->timer.get(), &QTimer::timeout, entry->timer.get(), [entry] {
      // A copy: the callback may restart or cancel this very timer.
      auto callback = entry->callback;
      if (callback) callback();
    });
  }
  slot->callback = std::move(callback);
  slot->timer->setSingleShot(!periodic);
  slot->timer->start(intervalMs);
}

void HolderTimers::cancel(const QString& name) {
  if (auto it = entries_.find(name); it != entries_.end()) it->second->timer->stop();
}

void HolderTimers::cancelAll() {
  for (auto& [name, entry] : entries_) entry->timer->stop();
}

bool HolderTimers::isActive(const QString& name) const {
  const auto it = entries_.find(name);
  return it != entries_.end() && it->second->timer->isActive();
}

}  // namespace tellwick
