/*
 * Builds the notification sheet and shows it at the bottom of the window. The sheet is a column of
 * grip, optional title and list; the list comes from the caller's factory, and a plain empty state
 * stands in when there is none. The tap handler must exist before the list and the overlay after
 * it, so the two meet through a shared holder that is filled last.
 */
#include "features/shell/presentation/notification_panel.h"

#include "core/widgets/dialog_parts.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/shell_style.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace tellwick::projects {

namespace {

// The sheet's grip at its top edge, 32 by 4.
class NotificationDragHandle : public QWidget {
 public:
  // The fixed height leaves 6 pixels above the 4-pixel grip and 10 below it.
  NotificationDragHandle(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) { setFixedHeight(20); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor grip = resolvedScheme(theme_).onSurfaceVariant;
    grip.setAlphaF(0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(grip);
    painter.drawRoundedRect(QRectF(width() / 2.0 - 16, 6, 32, 4), 2, 2);
  }

 private:
  // A copy, since the sheet stays open after the caller's theme reference may have gone.
  ThemeData theme_;
};

QWidget* emptyList(const ThemeData& theme) {
  const ColorScheme s = resolvedScheme(theme);
  // Created without a parent; adding it to the sheet's layout gives it one.
  auto* empty = new QWidget;
  empty->setObjectName(QStringLiteral("notificationsEmpty"));
  auto* column = new QVBoxLayout(empty);
  column->setContentsMargins(24, 24, 24, 32);
  column->setSpacing(12);
  auto* icon = new QLabel(empty);
  icon->setPixmap(iconPixmap(NavIcon{"notifications_none"}, 48, s.onSurfaceVariant, 2.0));
  icon->setAlignment(Qt::AlignHCenter);
  icon->setAccessibleName(QString());
  auto* text = new QLabel(QStringLiteral("No notifications yet"), empty);
  styleLabel(text, theme.textTheme.bodyMedium, s.onSurfaceVariant);
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(icon);
  column->addWidget(text);
  empty->setAccessibleName(QStringLiteral("No notifications yet"));
  return empty;
}

}  // namespace

QPointer<ModalOverlay> showNotificationPanel(QWidget* context, const ThemeData& theme,
                                             const NotificationListFactory& listFactory,
                                             std::function<void(const QString& documentId)> openDocument) {
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("notificationPanel"));
  sheet->setAccessibleName(QStringLiteral("Notifications"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(0, 8, 0, 8);
  column->setSpacing(0);
  column->addWidget(new NotificationDragHandle(theme, sheet));
  // The list is built first so the sheet is sized to it; the tap handler
  // learns its sheet afterwards.
  auto holder = std::make_shared<QPointer<ModalOverlay>>();
  // Copies of this handler share one holder, so whichever copy the list keeps sees the overlay
  // stored there later. The inner pointer turns null if the overlay is destroyed.
  auto onTap = [holder, openDocument = std::move(openDocument)](const QString& documentId) {
    // The sheet is told to finish before the document opens. With an empty id the tap just closes
    // the sheet.
    if (*holder) (*holder)->finish();
    if (!documentId.isEmpty() && openDocument) openDocument(documentId);
  };
  QWidget* list = listFactory ? listFactory(onTap) : nullptr;
  // Covers both a missing factory and one that returns null; either way the sheet gets its own
  // title and the empty state below.
  if (!list) {
    // A list brings its own header.
    auto* title = new QLabel(QStringLiteral("Notifications"), sheet);
    styleLabel(title, theme.textTheme.titleMedium, resolvedScheme(theme).onSurface);
    title->setContentsMargins(24, 0, 24, 8);
    column->addWidget(title);
  }
  // The stretch of 1 gives the list whatever height the grip and title leave.
  column->addWidget(list ? list : emptyList(theme), 1);
  auto* overlay = new ModalOverlay(context, sheet, ModalOverlay::Placement::bottom, theme);
  *holder = overlay;
  // Returned as a guarded pointer, so the caller finds null once the overlay has been destroyed.
  return overlay;
}

}  // namespace tellwick::projects
