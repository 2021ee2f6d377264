// Uploads the backend could never take, told to the writer as they happen.

#include "core/sync/sync_notification_cubit.h"
#include "core/utils/app_snack_bar.h"
#include "features/editor/presentation/screens/editor_screen.h"

namespace tellwick::editor {

void EditorScreen::watchSyncNotifications() {
  if (!services_.syncNotifications) return;
  // Only what is recorded from now on: earlier notifications were the root's to show.
  for (const auto& n : services_.syncNotifications->state().notifications) {
    lastSyncNoticeShown_ = std::max(lastSyncNoticeShown_, n.sequence);
  }
  syncNotificationSubscription_ =
      services_.syncNotifications->stream().listen([this](const sync::SyncNotificationState&) { showNewSyncNotifications(); });
}

void EditorScreen::showNewSyncNotifications() {
  std::shared_ptr<sync::SyncNotificationCubit> notifications = services_.syncNotifications;
  for (const sync::SyncNotification& n : notifications->state().notifications) {
    if (n.sequence <= lastSyncNoticeShown_) continue;
    lastSyncNoticeShown_ = n.sequence;
    const std::uint64_t sequence = n.sequence;
    std::weak_ptr<sync::SyncNotificationCubit> holder = notifications;
    showAppSnackBar(this, QString::fromStdString(n.message), SnackBarLevel::error, std::chrono::seconds(4), true,
                    SnackBarAction{QStringLiteral("Dismiss"), [holder, sequence] {
                                     if (auto cubit = holder.lock()) cubit->dismissSequence(sequence);
                                   }});
  }
}

}  // namespace tellwick::editor
