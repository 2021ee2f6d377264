// Uploads the backend could never take: each new one an error bar over the screen.
// Rows of the project its lists could not read: one bar that counts them.

#include <QTimer>

#include "core/database/tables/row_support.h"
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
  // Told after the lists in hand have read: a load notes its rows in one go.
  unreadableRowsSubscription_ = database::unreadableRowsChanged().listen([this](std::size_t) {
    QTimer::singleShot(0, this, [this] { showUnreadableRowsNotice(); });
  });
  QTimer::singleShot(0, this, [this] { showUnreadableRowsNotice(); });
}

void EditorScreen::showUnreadableRowsNotice() {
  const std::size_t count = database::unreadableRowCount(projectId_.toStdString());
  if (count == unreadableRowsShown_) return;
  const bool more = count > unreadableRowsShown_;
  unreadableRowsShown_ = count;
  if (!more) return;
  showAppSnackBar(this, QString::fromStdString(database::unreadableRowsNotice(count)), SnackBarLevel::warning,
                  std::chrono::seconds(10), true);
}

}  // namespace tellwick::editor
