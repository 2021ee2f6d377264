#pragma once

// The signed-in user's notifications and unread count, each following its
// own watch of the table, and the read flags the list sets. The new list and
// count always arrive through the watches.

#include <memory>
#include <optional>
#include <string>

#include "features/notifications/domain/notification_entity.h"
#include "platform/state/cubit.h"
#include "platform/stream/stream.h"

namespace tellwick::notifications {

class NotificationRepository;

inline constexpr char kLoadNotificationsFailed[] = "Failed to load notifications";
inline constexpr char kMarkAsReadFailed[] = "Failed to mark as read";
inline constexpr char kMarkAllAsReadFailed[] = "Failed to mark all as read";

class NotificationsCubit : public Cubit<NotificationsState> {
 public:
  explicit NotificationsCubit(std::shared_ptr<NotificationRepository> repository);
  ~NotificationsCubit() override;

  // Restarts both watches for the user.
  void loadForUser(const std::string& userId);
  void markAsRead(const std::string& notificationId);
  // Nothing before a user was loaded.
  void markAllAsRead();

  const std::optional<std::string>& userId() const { return userId_; }

 private:
  // A watch whose read failed: logged, and the list shows its error state.
  void watchFailed(const std::string& error);
  void onClose() override;

  std::shared_ptr<NotificationRepository> repository_;
  std::optional<std::string> userId_;
  Subscription list_;
  Subscription count_;
};

}  // namespace tellwick::notifications
