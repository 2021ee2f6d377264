/*
 * Merges two repository watches, the notification list and the unread count, into one state. Each
 * watch replaces its own part of the current state, so they may deliver in either order. Marking
 * as read goes straight to the repository and touches the state only on failure. Closing cancels
 * both watches.
 */
#include "features/notifications/bloc/notifications_cubit.h"

#include <QString>

#include "features/notifications/data/notification_repository.h"
#include "platform/log/debug_log.h"

namespace tellwick::notifications {

NotificationsCubit::NotificationsCubit(std::shared_ptr<NotificationRepository> repository)
    : Cubit(NotificationsState{}), repository_(std::move(repository)) {}

NotificationsCubit::~NotificationsCubit() = default;

void NotificationsCubit::loadForUser(const std::string& userId) {
  if (isClosed() || !repository_) return;
  // Remembered for markAllAsRead, which takes no user of its own.
  userId_ = userId;
  // Emitted before listening, so that a watch delivering at once is not overwritten by the loading
  // state.
  emitState(state().copyWith({.status = NotificationsStatus::loading}));
  // The old watch ends before the new one starts, so a previous user's list cannot arrive after
  // the switch.
  list_.cancel();
  list_ = repository_->watchNotifications(userId).listen(
      [this](const std::vector<NotificationEntity>& notifications) {
        // Edits a plain copy so the error left by an earlier failure can be reset outright; the
        // unread count carries over.
        NotificationsState next = state();
        next.status = NotificationsStatus::loaded;
        next.notifications = notifications;
        next.errorMessage.reset();
        emitState(std::move(next));
      },
      [this](const std::string& error) { watchFailed(error); });
  count_.cancel();
  count_ = repository_->watchUnreadCount(userId).listen(
      [this](const std::int64_t& count) { emitState(state().copyWith({.unreadCount = count})); },
      [this](const std::string& error) { watchFailed(error); });
}

void NotificationsCubit::watchFailed(const std::string& error) {
  logDebug(QStringLiteral("NotificationsCubit::loadForUser"), QStringLiteral("watch error: %1").arg(QString::fromStdString(error)));
  // The raw error goes only to the log, while the state gets a fixed message. Both watches fail
  // through here.
  if (!isClosed()) emitState(state().copyWith({.status = NotificationsStatus::error, .errorMessage = kLoadNotificationsFailed}));
}

void NotificationsCubit::markAsRead(const std::string& notificationId) {
  if (isClosed() || !repository_) return;
  if (!repository_->markAsRead(notificationId)) {
    emitState(state().copyWith({.status = NotificationsStatus::error, .errorMessage = kMarkAsReadFailed}));
  }
}

void NotificationsCubit::markAllAsRead() {
  if (isClosed() || !repository_ || !userId_) return;
  if (!repository_->markAllAsRead(*userId_)) {
    emitState(state().copyWith({.status = NotificationsStatus::error, .errorMessage = kMarkAllAsReadFailed}));
  }
}

void NotificationsCubit::onClose() {
  // The callbacks capture this, and the data ones emit without checking isClosed, so they rely on
  // being cancelled here.
  list_.cancel();
  count_.cancel();
}

}  // namespace tellwick::notifications
