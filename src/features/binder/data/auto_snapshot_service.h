#pragma once

// Automatic snapshots of the open document: a periodic check that stores a
// snapshot when the content changed since the last one, and the snapshots a
// compile takes of each document first. Failures are logged, never shown.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <map>
#include <string>

#include "features/binder/domain/entities/snapshot_entity.h"
#include "platform/time/date_time.h"

namespace tellwick {
class PreferenceStore;
class TimerSource;
using EditorTimerSource = TimerSource;
class Timer;
using EditorTimer = Timer;
}  // namespace tellwick

namespace tellwick::binder {

class SnapshotRepository;

inline constexpr char kAutoSnapshotEnabledKey[] = "auto_snapshot_enabled";
inline constexpr char kAutoSnapshotIntervalKey[] = "auto_snapshot_interval_minutes";

// Read afresh on every call; nothing here writes the two keys.
class AutoSnapshotSettings {
 public:
  explicit AutoSnapshotSettings(std::shared_ptr<PreferenceStore> preferences) : preferences_(std::move(preferences)) {}
  // Absent or not a flag: true.
  bool enabled() const;
  // 15, 30 or 60; anything else, absent or of another type: 30.
  int intervalMinutes() const;

 private:
  std::shared_ptr<PreferenceStore> preferences_;
};

// "Jan 5, 2024 at 3:07 PM" for a local time.
QString formatSnapshotTime(const DateTime& local);
// 5381, then ×33 plus each UTF-16 code unit, kept to the low 31 bits; as decimal text.
std::string snapshotContentHash(const QString& text);

class AutoSnapshotService {
 public:
  using ContentGetter = std::function<std::string()>;
  using Clock = std::function<DateTime()>;

  AutoSnapshotService(std::shared_ptr<SnapshotRepository> repository, AutoSnapshotSettings settings,
                      std::shared_ptr<EditorTimerSource> timers, Clock clock = {});
  ~AutoSnapshotService();
  AutoSnapshotService(const AutoSnapshotService&) = delete;
  AutoSnapshotService& operator=(const AutoSnapshotService&) = delete;

  // Replaces any earlier watch. With snapshots switched off the document is
  // remembered but no timer runs.
  void start(const std::string& documentId, ContentGetter contentGetter, const std::string& currentContent);
  void stop();
  // A "Pre-compile" snapshot, whatever the settings, unless the document's
  // newest snapshot already holds this content.
  void createAutoSnapshot(const std::string& content, const std::string& documentId);
  // The base a review compares with, taken when a document opens: once per
  // document while this service lives (one session), unless snapshots are
  // off. Kept in memory: opening a document writes nothing. The first tick
  // that finds the text changed stores it, before the changed text, unless
  // the newest automatic snapshot already holds it.
  void takeSessionBase(const std::string& documentId, const std::string& content);
  // The session's base while it is only in memory, as an automatic snapshot
  // (no id) stamped when it was taken; none once stored or when never taken.
  std::optional<SnapshotEntity> unstoredSessionBase(const std::string& documentId) const;

  bool isTimerRunning() const { return timer_ != nullptr; }
  const std::optional<std::string>& watchedDocumentId() const { return documentId_; }

 private:
  void armTimer();
  void tick();
  void storeAndPrune(const std::string& content, const std::string& documentId, const QString& name);

  std::shared_ptr<SnapshotRepository> repository_;
  AutoSnapshotSettings settings_;
  std::shared_ptr<EditorTimerSource> timers_;
  Clock clock_;
  std::unique_ptr<EditorTimer> timer_;
  int periodMs_ = 0;
  std::optional<std::string> documentId_;
  ContentGetter contentGetter_;
  std::optional<std::string> lastHash_;
  bool busy_ = false;
  struct SessionBase {
    std::string content;  // emptied once stored
    DateTime takenAt;
    bool stored = false;
  };
  void storeSessionBase(const std::string& documentId);

  std::map<std::string, SessionBase> sessionBases_;
};

}  // namespace tellwick::binder
