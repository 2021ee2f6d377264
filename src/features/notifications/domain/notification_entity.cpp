/*
 * Converts between stored type names and the enum, copies the list state with changes, and builds
 * the short texts of the bell and the tiles. The functions keep no state and read no clock: the
 * current time comes in as `now`, so equal arguments give equal texts.
 */
#include "features/notifications/domain/notification_entity.h"

#include "platform/text/outside_text.h"

#include <chrono>

namespace tellwick::notifications {

NotificationType notificationTypeFromName(const std::string& name) {
  // The match is exact, case included: "Reply" would become externalComment.
  if (name == "reply") return NotificationType::reply;
  if (name == "mention") return NotificationType::mention;
  return NotificationType::externalComment;
}

std::string notificationTypeName(NotificationType type) {
  switch (type) {
    case NotificationType::reply: return "reply";
    case NotificationType::mention: return "mention";
    case NotificationType::externalComment: break;
  }
  // Standing after the switch, this also answers for a value outside the enumerators.
  return "externalComment";
}

NotificationsState NotificationsState::copyWith(const Changes& changes) const {
  NotificationsState next = *this;
  // An unset field keeps the current value, so a copy can replace errorMessage but not empty it.
  if (changes.status) next.status = *changes.status;
  if (changes.notifications) next.notifications = *changes.notifications;
  if (changes.unreadCount) next.unreadCount = *changes.unreadCount;
  if (changes.errorMessage) next.errorMessage = *changes.errorMessage;
  return next;
}

QString notificationBadgeText(std::int64_t unread) {
  // A negative count is treated as none; 99 gives "99" and 100 gives "99+".
  if (unread <= 0) return {};
  return unread < 100 ? QString::number(unread) : QStringLiteral("99+");
}

QString notificationBellTooltip(std::int64_t unread) {
  if (unread <= 0) return QStringLiteral("Notifications");
  return QStringLiteral("%1 unread notification%2").arg(unread).arg(unread == 1 ? QString() : QStringLiteral("s"));
}

QString notificationAvatarLetter(const std::string& actorName) {
  // The first visible letter: a name that starts with a bidi control or a mark still gets one.
  return firstVisibleInitial(QString::fromStdString(actorName));
}

QString formatNotificationTimestamp(const DateTime& createdAt, const DateTime& now) {
  using namespace std::chrono;
  const auto elapsed = now - createdAt;
  // The limits must be tested from small to large, since each test relies on the earlier ones
  // having failed. Units are cut, not rounded: 119 minutes give "1h" and 47 hours give "1d", while
  // exactly seven days already show the date.
  if (elapsed < minutes(1)) return QStringLiteral("Now");
  if (elapsed < hours(1)) return QStringLiteral("%1m").arg(duration_cast<minutes>(elapsed).count());
  if (elapsed < hours(24)) return QStringLiteral("%1h").arg(duration_cast<hours>(elapsed).count());
  if (elapsed < hours(24 * 7)) return QStringLiteral("%1d").arg(duration_cast<hours>(elapsed).count() / 24);
  // The stored value's own calendar fields, as every reader of stored times takes them.
  return QStringLiteral("%1/%2").arg(createdAt.month()).arg(createdAt.day());
}

}  // namespace tellwick::notifications
