/*
 * Keeps the bell's icon, tooltip and badge in step with one unread count. `follow` applies the
 * cubit's current count and then that of each later state, both through `setUnreadCount`, so the
 * three parts change together.
 */
#include "features/notifications/presentation/notification_bell.h"

#include "features/notifications/bloc/notifications_cubit.h"

#include <limits>

namespace tellwick::notifications {

NotificationBell::NotificationBell(const ThemeData& theme, QWidget* parent)
    : IconButton(QStringLiteral("notifications_none"), false, notificationBellTooltip(0), theme, parent) {
  setObjectName(QStringLiteral("notificationBell"));
}

void NotificationBell::setUnreadCount(std::int64_t count) {
  // Negative counts are stored as 0, which unreadCount() then reports.
  unread_ = std::max<std::int64_t>(0, count);
  setIconName(unread_ > 0 ? QStringLiteral("notifications_active") : QStringLiteral("notifications_none"), false);
  setTooltipText(notificationBellTooltip(unread_));
  // The badge shows "99+" from 100 on, so any larger count draws the same.
  setBadgeCount(static_cast<int>(std::min<std::int64_t>(unread_, std::numeric_limits<int>::max())));
}

void NotificationBell::follow(const std::shared_ptr<NotificationsCubit>& cubit) {
  // Cancelling comes before the null check, so following null stops the updates and leaves the
  // last count showing.
  following_.cancel();
  if (!cubit) return;
  setUnreadCount(cubit->state().unreadCount);
  following_ = cubit->stream().listen([this](const NotificationsState& state) { setUnreadCount(state.unreadCount); });
}

}  // namespace tellwick::notifications
