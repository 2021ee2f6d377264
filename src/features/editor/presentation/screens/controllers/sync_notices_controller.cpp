/*
 * Keeps a high-water mark of sequence numbers, so each state the cubit emits yields only the
 * notifications above it.
 */
#include "features/editor/presentation/screens/controllers/sync_notices_controller.h"

#include <algorithm>

#include "core/sync/sync_notification_cubit.h"

namespace tellwick::editor {

SyncNoticesController::SyncNoticesController(std::shared_ptr<sync::SyncNotificationCubit> notifications, Show show)
    : notifications_(std::move(notifications)), show_(std::move(show)) {
  if (!notifications_) return;
  // With 3 and 7 held already, the mark starts at 7 and the first one shown is 8 or later.
  for (const auto& n : notifications_->state().notifications) lastShown_ = std::max(lastShown_, n.sequence);
  subscription_ = notifications_->stream().listen([this](const sync::SyncNotificationState&) { showNew(); });
}

void SyncNoticesController::showNew() {
  std::shared_ptr<sync::SyncNotificationCubit> notifications = notifications_;
  for (const sync::SyncNotification& n : notifications->state().notifications) {
    if (n.sequence <= lastShown_) continue;
    lastShown_ = n.sequence;
    const std::uint64_t sequence = n.sequence;
    // The dismiss action may run much later, so it carries a copied sequence and a weak pointer
    // that does not keep the cubit alive.
    std::weak_ptr<sync::SyncNotificationCubit> holder = notifications;
    if (show_) {
      show_(QString::fromStdString(n.message), [holder, sequence] {
        if (auto cubit = holder.lock()) cubit->dismissSequence(sequence);
      });
    }
  }
}

}  // namespace tellwick::editor
