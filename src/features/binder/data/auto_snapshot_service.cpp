/*
 * Stores automatic snapshots of a document, on a repeating timer and on request, and prunes after
 * each one stored. A hash of the content tells a timer tick whether anything changed. The content
 * handed to takeSessionBase is held in memory and written only when a tick first sees a change, so
 * ticks without edits store nothing. Failures to store are logged and not passed to the caller.
 */
#include "features/binder/data/auto_snapshot_service.h"

#include "features/binder/data/snapshot_repository.h"
#include "platform/time/timer_source.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::binder {

bool AutoSnapshotSettings::enabled() const {
  auto value = preferences_->getBool(kAutoSnapshotEnabledKey);
  // A preference that cannot be read counts like one never set: snapshots are on.
  if (!value || !value->has_value()) return true;
  return **value;
}

int AutoSnapshotSettings::intervalMinutes() const {
  auto value = preferences_->getInt(kAutoSnapshotIntervalKey);
  if (!value || !value->has_value()) return 30;
  const std::int64_t minutes = **value;
  // Only the three listed intervals are accepted; a stored 45 gives 30.
  return minutes == 15 || minutes == 30 || minutes == 60 ? static_cast<int>(minutes) : 30;
}

QString formatSnapshotTime(const DateTime& local) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int hour = local.hour();
  // Hours 0 and 12 both show as 12: 0:05 reads "12:05 AM" and 13:05 reads "1:05 PM". The month
  // must be 1 to 12, as it indexes the table.
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  return QStringLiteral("%1 %2, %3 at %4:%5 %6")
      .arg(QLatin1String(months[local.month() - 1]))
      .arg(local.day())
      .arg(local.year())
      .arg(hour12)
      .arg(local.minute(), 2, 10, QLatin1Char('0'))
      .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

std::string snapshotContentHash(const QString& text) {
  std::uint32_t hash = 5381;
  // Works on UTF-16 units and keeps 31 bits. The text "a" gives 5381 * 33 + 97 = 177670.
  for (QChar unit : text) hash = ((hash * 33u) + unit.unicode()) & 0x7fffffffu;
  return std::to_string(hash);
}

AutoSnapshotService::AutoSnapshotService(std::shared_ptr<SnapshotRepository> repository, AutoSnapshotSettings settings,
                                         std::shared_ptr<EditorTimerSource> timers, Clock clock)
    : repository_(std::move(repository)),
      settings_(std::move(settings)),
      timers_(std::move(timers)),
      clock_(clock ? std::move(clock) : Clock([] { return DateTime::now(); })) {}

AutoSnapshotService::~AutoSnapshotService() = default;

void AutoSnapshotService::start(const std::string& documentId, ContentGetter contentGetter,
                                const std::string& currentContent) {
  stop();
  documentId_ = documentId;
  contentGetter_ = std::move(contentGetter);
  // The starting content counts as already seen, so a tick without edits stores nothing.
  lastHash_ = snapshotContentHash(QString::fromStdString(currentContent));
  // The settings are read here and not at each tick, so a changed interval applies from the next
  // start().
  if (!settings_.enabled()) return;
  periodMs_ = settings_.intervalMinutes() * 60 * 1000;
  armTimer();
}

// Session bases are left alone, so one not yet stored outlives a switch to another document.
void AutoSnapshotService::stop() {
  timer_.reset();
  documentId_.reset();
  contentGetter_ = nullptr;
  lastHash_.reset();
}

void AutoSnapshotService::armTimer() {
  // A one-shot timer armed again at each expiry makes the period.
  timer_ = timers_->startSingleShot(periodMs_, [this] {
    // Armed before the work, so an early return in tick() does not end the period, and a stop()
    // called during the tick is not undone by arming afterwards.
    armTimer();
    tick();
  });
}

void AutoSnapshotService::tick() {
  // Keeps a tick from running inside another, should the getter or a write lead back here.
  if (busy_) return;
  busy_ = true;
  // Clears the flag on every way out, the early returns included; a flag left set would block all
  // later ticks.
  struct ClearBusy {
    bool& flag;
    ~ClearBusy() { flag = false; }
  } clearBusy{busy_};
  if (!documentId_ || !contentGetter_) return;
  const std::string content = contentGetter_();
  std::string hash = snapshotContentHash(QString::fromStdString(content));
  if (lastHash_ && hash == *lastHash_) return;
  // Taken before writing, so a failed write is not retried until the content changes.
  lastHash_ = std::move(hash);
  const std::string documentId = *documentId_;
  // The session's starting content is older, so it is stored before the changed content.
  storeSessionBase(documentId);
  storeAndPrune(content, documentId, QStringLiteral("Auto-save ") + formatSnapshotTime(clock_()));
}

void AutoSnapshotService::createAutoSnapshot(const std::string& content, const std::string& documentId) {
  // When the look-up fails the snapshot is taken anyway: one too many beats
  // none before a compile.
  auto snapshots = repository_->getSnapshots(documentId);
  if (!snapshots) {
    logDebug(QStringLiteral("Auto-snapshot look-up failed: ") + QString::fromStdString(snapshots.error().logText()));
  } else if (!snapshots->empty() && snapshots->front().content == content) {
    // Only the first snapshot listed is compared, so the same content further down does not
    // prevent a new one.
    return;
  }
  // This path does not ask whether automatic snapshots are enabled and leaves lastHash_ alone, so
  // a later tick still compares with what it saw last.
  storeAndPrune(content, documentId, QLatin1String(kPreCompileSnapshotPrefix) + formatSnapshotTime(clock_()));
}

void AutoSnapshotService::takeSessionBase(const std::string& documentId, const std::string& content) {
  // The first content taken for a document wins; later calls change nothing, even after the base
  // was stored.
  if (!settings_.enabled() || sessionBases_.contains(documentId)) return;
  sessionBases_[documentId] = SessionBase{.content = content, .takenAt = clock_()};
  // The periodic check then starts from this content too.
  if (documentId_ && *documentId_ == documentId) lastHash_ = snapshotContentHash(QString::fromStdString(content));
}

std::optional<SnapshotEntity> AutoSnapshotService::unstoredSessionBase(const std::string& documentId) const {
  const auto base = sessionBases_.find(documentId);
  if (base == sessionBases_.end() || base->second.stored) return std::nullopt;
  // Describes a snapshot the repository does not have yet, so no id is set.
  return SnapshotEntity{.documentId = documentId,
                        .name = "Auto-save " + formatSnapshotTime(base->second.takenAt).toStdString(),
                        .content = base->second.content,
                        .createdAt = base->second.takenAt,
                        .isAuto = true};
}

void AutoSnapshotService::storeSessionBase(const std::string& documentId) {
  const auto found = sessionBases_.find(documentId);
  if (found == sessionBases_.end() || found->second.stored) return;
  SessionBase& base = found->second;
  // Set before the attempt, so a failure is not tried again. The entry itself stays, which keeps
  // takeSessionBase from taking a second base, while its content is moved out to free the memory.
  base.stored = true;
  const std::string content = std::exchange(base.content, {});
  auto snapshots = repository_->getSnapshots(documentId);
  if (!snapshots) {
    logDebug(QStringLiteral("Auto-snapshot failed: ") + QString::fromStdString(snapshots.error().logText()));
    return;
  }
  for (const SnapshotEntity& snapshot : snapshots.value()) {
    // Skips manual snapshots and compares only the first automatic one. With manual A, auto B,
    // auto C listed, a base equal to C is still stored.
    if (!snapshot.isAuto) continue;
    if (snapshot.content == content) return;
    break;
  }
  // The name carries the time the base was taken, not the time it is written.
  storeAndPrune(content, documentId, QStringLiteral("Auto-save ") + formatSnapshotTime(base.takenAt));
}

void AutoSnapshotService::storeAndPrune(const std::string& content, const std::string& documentId,
                                        const QString& name) {
  auto created = repository_->createSnapshot(content, documentId, name.toStdString(), true);
  if (!created) {
    logDebug(QStringLiteral("Auto-snapshot failed: ") + QString::fromStdString(created.error().logText()));
    return;
  }
  // Reached only after a successful write, so a failed one does not cost an existing snapshot.
  if (auto pruned = repository_->pruneAutoSnapshots(documentId); !pruned) {
    logDebug(QStringLiteral("Auto-snapshot failed: ") + QString::fromStdString(pruned.error().logText()));
  }
}

}  // namespace tellwick::binder
