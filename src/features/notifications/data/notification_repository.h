#pragma once

// Reads and marks the synced notifications of a user over the notification
// query group. Database errors reach the caller; the watches carry them as
// stream errors.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/notifications/domain/notification_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
class NotificationOperations;
struct NotificationEntry;
}

namespace tellwick::notifications {

class NotificationRepository {
 public:
  explicit NotificationRepository(database::AppDatabase& db);
  virtual ~NotificationRepository();

  // The user's notifications, newest first, at once and after every change.
  virtual Stream<std::vector<NotificationEntity>> watchNotifications(const std::string& userId);
  virtual Stream<std::int64_t> watchUnreadCount(const std::string& userId);
  virtual Result<void, database::DatabaseError> markAsRead(const std::string& notificationId);
  virtual Result<void, database::DatabaseError> markAllAsRead(const std::string& userId);

  static NotificationEntity mapFromRow(const database::NotificationEntry& row);

 private:
  std::unique_ptr<database::NotificationOperations> operations_;
};

}  // namespace tellwick::notifications
