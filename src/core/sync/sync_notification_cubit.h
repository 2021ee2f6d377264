#pragma once

// The writer-facing side of skipped uploads: one notification per audit
// entry, the newest ten kept. Each carries a sequence number that only grows,
// so a screen can tell new ones from old ones once the list is full and
// dismiss the one it showed even after the list was trimmed.

#include <cstdint>
#include <vector>

#include "core/sync/sync_audit_log.h"
#include "platform/state/cubit.h"

namespace tellwick::sync {

inline constexpr std::size_t kSyncNotificationCapacity = 10;

enum class SyncNotificationType { uploadError };

struct SyncNotification {
  SyncNotificationType type = SyncNotificationType::uploadError;
  std::string title;
  std::string message;
  DateTime timestamp;
  std::uint64_t sequence = 0;  // 1 for the first of the run

  bool operator==(const SyncNotification&) const = default;
};

struct SyncNotificationState {
  std::vector<SyncNotification> notifications;  // oldest first

  bool operator==(const SyncNotificationState&) const = default;
};

class SyncNotificationCubit final : public Cubit<SyncNotificationState> {
 public:
  // Listens to `log` at once (the process's log by default).
  explicit SyncNotificationCubit(SyncAuditLog& log = SyncAuditLog::instance());

  // Removes the notification at `index`; an index outside the list is ignored.
  void dismiss(int index);
  // Removes the notification with that sequence number, wherever it now is.
  void dismissSequence(std::uint64_t sequence);

 private:
  void add(const SyncAuditEntry& entry);

  std::uint64_t lastSequence_ = 0;
};

}  // namespace tellwick::sync
