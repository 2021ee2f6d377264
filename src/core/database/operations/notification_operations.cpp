/*
 * Serves one user's notifications as live streams and sets their read flag. Both streams watch the
 * same table that the two mark methods update, so a marked row reaches the list and the unread
 * count through the watch, with no call between them.
 */
#include "core/database/operations/notification_operations.h"

#include "core/database/app_database.h"
#include "core/database/operations/stream_transform.h"

namespace tellwick::database {

namespace {
constexpr char kNotificationsNewestFirst[] = "created_at DESC, id ASC";
}  // namespace

Stream<std::vector<NotificationEntry>> NotificationOperations::watchForUser(const std::string& userId) const {
  return db_->notificationsTable().watch(Query{.where = "user_id = ?", .args = {userId}, .orderBy = kNotificationsNewestFirst});
}

Stream<std::int64_t> NotificationOperations::watchUnreadCount(const std::string& userId) const {
  // The count is the size of the watched unread list, so three unread rows emit 3 and none emit 0.
  return mapStream<std::vector<NotificationEntry>, std::int64_t>(
      db_->notificationsTable().watch(Query{.where = "user_id = ? AND is_read = 0", .args = {userId}}),
      [](const std::vector<NotificationEntry>& rows) { return static_cast<std::int64_t>(rows.size()); });
}

Result<int, DatabaseError> NotificationOperations::markAsRead(const std::string& notificationId) const {
  NotificationsTableCompanion changes;
  changes.isRead = true;
  return db_->notificationsTable().update(changes, Where{"id = ?", {notificationId}});
}

Result<int, DatabaseError> NotificationOperations::markAllAsRead(const std::string& userId) const {
  NotificationsTableCompanion changes;
  changes.isRead = true;
  // Filtering on is_read leaves rows already read out of the update.
  return db_->notificationsTable().update(changes, Where{"user_id = ? AND is_read = 0", {userId}});
}

}  // namespace tellwick::database
