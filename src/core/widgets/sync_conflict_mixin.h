#pragma once

// What an editing screen does when the stored version of its record changes
// under it (another device, another connection): without unsaved edits it
// takes the stored version silently; with edits, a stored version written
// after the form was filled warns for 10 seconds with "Reload" and is
// reported as a conflict; an older one changes nothing.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/sync/conflict_resolver.h"
#include "platform/time/date_time.h"

namespace tellwick {

struct SyncConflictHooks {
  std::function<QString()> syncEntityId;
  std::function<QString()> syncEntityDisplayName;
  // The stamp of the version the form was filled from or last saved.
  std::function<DateTime()> syncEntityUpdatedAt;
  std::function<void()> acceptRemoteVersion;
  std::function<bool()> hasUnsavedChanges;
  // Unset: conflicts are only shown (the app hands in ConflictResolver::report).
  std::function<void(const ConflictInfo&)> reportConflict;
};

class SyncConflictMixin {
 public:
  enum class Outcome { accepted, warned, ignored };

  // With unsaved edits a strictly later stored version (compared in UTC)
  // warns and is reported; an equal or older one changes nothing. Without
  // edits the stored version is taken. Once the host is gone, nothing. A
  // version already warned about (the screen's watches each deliver it)
  // warns and is reported once.
  SyncConflictMixin(QWidget* host, QString tableName, SyncConflictHooks hooks);

  Outcome checkForSyncConflict(const DateTime& remoteUpdatedAt);

 private:
  QPointer<QWidget> host_;
  QString table_;
  SyncConflictHooks hooks_;
  std::optional<qint64> warnedFor_;  // the remote version last warned about, UTC microseconds
};

}  // namespace tellwick
