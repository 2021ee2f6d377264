#include "platform/log/logger.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/log/debug_log.h"

namespace tellwick {
namespace logger_detail {

std::atomic<bool> hierarchical{false};
// Changes with every level set and every switch of the inheritance rule:
// a thread's remembered levels from before it are read again.
std::atomic<std::uint64_t> generation{1};

// The levels in force that this thread last read, by logger: a keystroke in
// the editor asks a hundred times, and each read under the registry's lock
// cost more than the question.
struct RememberedLevel {
  const Logger* logger = nullptr;
  std::uint64_t generation = 0;
  int value = 0;
};
thread_local RememberedLevel remembered[16];

struct Registry {
  std::mutex mutex;  // guards the map and every logger's level
  std::map<QString, std::unique_ptr<Logger>> loggers;
};

// Never destroyed: loggers may be used while statics are torn down.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace logger_detail

void enableHierarchicalLogging(bool on) {
  logger_detail::hierarchical = on;
  logger_detail::generation.fetch_add(1, std::memory_order_acq_rel);
}
bool hierarchicalLoggingEnabled() { return logger_detail::hierarchical; }

Logger::Logger(QString fullName, Logger* parent) : fullName_(std::move(fullName)), parent_(parent) {
  if (!parent_) level_ = Level::INFO;
}

Logger& Logger::root() { return get(QString()); }

Logger& Logger::get(const QString& fullName) {
  auto& r = logger_detail::registry();
  std::lock_guard lock(r.mutex);
  // Made root-first so each logger can point at its parent.
  Logger* parent = nullptr;
  QString prefix;
  const QStringList parts = fullName.split(u'.', Qt::SkipEmptyParts);
  for (int i = -1; i < parts.size(); ++i) {
    if (i >= 0) prefix = prefix.isEmpty() ? parts[i] : prefix + u'.' + parts[i];
    auto& slot = r.loggers[prefix];
    if (!slot) slot.reset(new Logger(prefix, parent));
    parent = slot.get();
  }
  return *parent;
}

void Logger::setLevel(std::optional<Level> level) {
  std::lock_guard lock(logger_detail::registry().mutex);
  // The root always has a level to fall back on.
  level_ = (!level && !parent_) ? Level::INFO : level;
  logger_detail::generation.fetch_add(1, std::memory_order_acq_rel);
}

std::optional<Level> Logger::ownLevel() const {
  std::lock_guard lock(logger_detail::registry().mutex);
  return level_;
}

Level Logger::level() const {
  std::lock_guard lock(logger_detail::registry().mutex);
  const Logger* at = this;
  if (!logger_detail::hierarchical) {
    while (at->parent_) at = at->parent_;
  } else {
    while (!at->level_ && at->parent_) at = at->parent_;
  }
  return at->level_.value_or(Level::INFO);
}

bool Logger::isLoggable(Level level) const {
  if (level == Level::OFF) return false;
  const std::uint64_t now = logger_detail::generation.load(std::memory_order_acquire);
  auto& slot = logger_detail::remembered[(reinterpret_cast<std::uintptr_t>(this) >> 4) % 16];
  if (slot.logger != this || slot.generation != now) {
    // Read before the level, so a level set meanwhile is read again next time.
    slot = {this, now, this->level().value()};
  }
  return level.value() >= slot.value;
}

void Logger::log(Level level, const QString& message) const {
  if (!isLoggable(level)) return;
  const QString tag = fullName_.isEmpty() ? QString() : QStringLiteral("[%1] ").arg(fullName_);
  logDebug(tag + QString::fromLatin1(level.name()) + QStringLiteral(": ") + message);
}

}  // namespace tellwick
