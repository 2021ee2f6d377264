#pragma once

// A notification of someone else's activity (a comment on a shared document,
// a reply, a mention), the texts the bell and the list show for it, and the
// list's state.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "platform/time/date_time.h"

namespace tellwick::notifications {

enum class NotificationType { externalComment, reply, mention };

// The stored type text; any other text is an outside comment.
NotificationType notificationTypeFromName(const std::string& name);
std::string notificationTypeName(NotificationType type);

struct NotificationEntity {
  std::string id;
  std::string userId;
  NotificationType type = NotificationType::externalComment;
  std::string title;
  std::string body;
  std::optional<std::string> documentId;
  std::optional<std::string> commentId;
  std::string actorName;
  bool isRead = false;
  DateTime createdAt;  // local

  friend bool operator==(const NotificationEntity&, const NotificationEntity&) = default;
};

enum class NotificationsStatus { initial, loading, loaded, error };

struct NotificationsState {
  NotificationsStatus status = NotificationsStatus::initial;
  std::vector<NotificationEntity> notifications;  // newest first
  std::int64_t unreadCount = 0;
  std::optional<std::string> errorMessage;

  struct Changes {
    std::optional<NotificationsStatus> status{};
    std::optional<std::vector<NotificationEntity>> notifications{};
    std::optional<std::int64_t> unreadCount{};
    std::optional<std::string> errorMessage{};
  };
  NotificationsState copyWith(const Changes& changes) const;

  friend bool operator==(const NotificationsState&, const NotificationsState&) = default;
};

// The bell's badge: the count below 100, else "99+"; empty for none.
QString notificationBadgeText(std::int64_t unread);
// "Notifications" for none, else "<n> unread notification(s)".
QString notificationBellTooltip(std::int64_t unread);
// The tile's avatar letter: the actor's first character in upper case, "?" without one.
QString notificationAvatarLetter(const std::string& actorName);
// How long ago, in whole units: "Now" under a minute (and for a time still
// to come), "<m>m", "<h>h", "<d>d" under a week, else "M/D" of `createdAt`.
QString formatNotificationTimestamp(const DateTime& createdAt, const DateTime& now);

}  // namespace tellwick::notifications
