/*
 * Adapts the database's notification queries to the domain types. Every call goes through the one
 * `operations_` object built in the constructor: watched rows are mapped to entities, the unread
 * count passes straight through, and the marking calls hand back either the operation's error or
 * an empty success. Nothing is cached here and marking returns no entity, so callers see its
 * effect through the watches.
 */
#include "features/notifications/data/notification_repository.h"

#include "core/database/operations/notification_operations.h"
#include "core/database/operations/stream_transform.h"

namespace tellwick::notifications {

NotificationRepository::NotificationRepository(database::AppDatabase& db)
    : operations_(std::make_unique<database::NotificationOperations>(db)) {}

// Defaulted here rather than in the header, where NotificationOperations is only declared: the
// unique_ptr needs the complete type to delete it.
NotificationRepository::~NotificationRepository() = default;

NotificationEntity NotificationRepository::mapFromRow(const database::NotificationEntry& row) {
  return NotificationEntity{.id = row.id,
                            .userId = row.userId,
                            .type = notificationTypeFromName(row.type),
                            .title = row.title,
                            .body = row.body,
                            .documentId = row.documentId,
                            .commentId = row.commentId,
                            .actorName = row.actorName,
                            .isRead = row.isRead,
                            .createdAt = row.createdAt};
}

Stream<std::vector<NotificationEntity>> NotificationRepository::watchNotifications(const std::string& userId) {
  return database::mapStream<std::vector<database::NotificationEntry>, std::vector<NotificationEntity>>(
      operations_->watchForUser(userId), [](const std::vector<database::NotificationEntry>& rows) {
        // The mapper captures nothing, which works because mapFromRow is static, so the mapping
        // itself holds no pointer to this repository.
        std::vector<NotificationEntity> out;
        out.reserve(rows.size());
        for (const auto& row : rows) out.push_back(mapFromRow(row));
        return out;
      });
}

Stream<std::int64_t> NotificationRepository::watchUnreadCount(const std::string& userId) {
  return operations_->watchUnreadCount(userId);
}

Result<void, database::DatabaseError> NotificationRepository::markAsRead(const std::string& notificationId) {
  auto done = operations_->markAsRead(notificationId);
  // Only the error is passed on; a success becomes an empty result.
  if (!done) return fail(done.error());
  return {};
}

Result<void, database::DatabaseError> NotificationRepository::markAllAsRead(const std::string& userId) {
  auto done = operations_->markAllAsRead(userId);
  if (!done) return fail(done.error());
  return {};
}

}  // namespace tellwick::notifications
