/*
 * Turns each audit entry into a notification in a bounded list. Every change copies the current
 * state, edits the copy and emits it whole.
 */
#include "core/sync/sync_notification_cubit.h"

#include <algorithm>

namespace tellwick::sync {

SyncNotificationCubit::SyncNotificationCubit(SyncAuditLog& log) : Cubit(SyncNotificationState{}) {
  track(log.stream().listen([this](const SyncAuditEntry& entry) { add(entry); }));
}

void SyncNotificationCubit::add(const SyncAuditEntry& entry) {
  SyncNotification notification;
  notification.title = "Sync failed: " + entry.table;
  notification.message = "Changes to " + entry.table +
                         " could not be synced. Your local data is preserved but may not appear on other devices.";
  notification.timestamp = entry.timestamp;
  // Incremented before use, so the first notification gets 1, and trimming or dismissing never
  // frees a number for reuse.
  notification.sequence = ++lastSequence_;
  SyncNotificationState next = state();
  next.notifications.push_back(std::move(notification));
  while (next.notifications.size() > kSyncNotificationCapacity) next.notifications.erase(next.notifications.begin());
  emitState(std::move(next));
}

void SyncNotificationCubit::dismiss(int index) {
  if (index < 0 || index >= static_cast<int>(state().notifications.size())) return;
  SyncNotificationState next = state();
  next.notifications.erase(next.notifications.begin() + index);
  emitState(std::move(next));
}

// Looks up the present position and leaves the removal to dismiss(); an unknown number changes
// nothing. After 12 entries with none dismissed the list holds 3 to 12, so sequence 5 is at index
// 2.
void SyncNotificationCubit::dismissSequence(std::uint64_t sequence) {
  const auto& list = state().notifications;
  const auto it = std::find_if(list.begin(), list.end(), [&](const SyncNotification& n) { return n.sequence == sequence; });
  if (it != list.end()) dismiss(static_cast<int>(it - list.begin()));
}

}  // namespace tellwick::sync
