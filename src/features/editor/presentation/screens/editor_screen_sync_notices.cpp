// Uploads the backend could never take: each new one an error bar over the screen.

#include "core/utils/app_snack_bar.h"
#include "features/editor/presentation/screens/controllers/sync_notices_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"

namespace tellwick::editor {

void EditorScreen::watchSyncNotifications() {
  syncNotices_ = std::make_unique<SyncNoticesController>(
      services_.syncNotifications, [this](const QString& message, std::function<void()> dismiss) {
        showAppSnackBar(this, message, SnackBarLevel::error, std::chrono::seconds(4), true,
                        SnackBarAction{QStringLiteral("Dismiss"), std::move(dismiss)});
      });
}

}  // namespace tellwick::editor
