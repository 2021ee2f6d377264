#pragma once

// The top bar's bell: an outlined bell without unread notifications, a
// ringing one with a badge of their count ("99+" above 99) otherwise, and a
// tooltip that says how many.

#include <cstdint>
#include <memory>

#include "core/widgets/icon_button.h"
#include "platform/stream/stream.h"

namespace tellwick::notifications {

class NotificationsCubit;

class NotificationBell : public IconButton {
  Q_OBJECT

 public:
  explicit NotificationBell(const ThemeData& theme, QWidget* parent = nullptr);

  void setUnreadCount(std::int64_t count);
  std::int64_t unreadCount() const { return unread_; }
  // Follows the cubit's unread count from now on.
  void follow(const std::shared_ptr<NotificationsCubit>& cubit);

 private:
  std::int64_t unread_ = 0;
  Subscription following_;
};

}  // namespace tellwick::notifications
