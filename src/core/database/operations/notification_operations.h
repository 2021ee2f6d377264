#pragma once

// The signed-in user's notifications: rows the backend writes and sync brings
// in. The application only reads them and sets their read flag.

#include <cstdint>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/notifications_table.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

class AppDatabase;

class NotificationOperations {
 public:
  explicit NotificationOperations(AppDatabase& db) : db_(&db) {}
  virtual ~NotificationOperations() = default;

  // The user's rows, newest `created_at` first (ties by id), at once and
  // after every change of the table.
  virtual Stream<std::vector<NotificationEntry>> watchForUser(const std::string& userId) const;
  // The number of the user's unread rows, at once and after every change.
  virtual Stream<std::int64_t> watchUnreadCount(const std::string& userId) const;
  virtual Result<int, DatabaseError> markAsRead(const std::string& notificationId) const;
  // Every unread row of the user.
  virtual Result<int, DatabaseError> markAllAsRead(const std::string& userId) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
