#include "core/widgets/compact_sync_indicator.h"

#include <QPainter>

#include "core/sync/sync_service.h"
#include "platform/fonts/icon_font.h"

namespace tellwick {

SyncStateLook syncStateLook(sync::SyncConnectionState state) {
  using S = sync::SyncConnectionState;
  switch (state) {
    case S::disconnected:
      return {QStringLiteral("Offline"), QStringLiteral("cloud_off")};
    case S::connecting:
      return {QStringLiteral("Connecting..."), QStringLiteral("sync")};
    case S::connected:
      return {QStringLiteral("Synced"), QStringLiteral("cloud_done")};
    case S::paused:
      return {QStringLiteral("Paused"), QStringLiteral("pause_circle_outline")};
    case S::error:
      return {QStringLiteral("Sync Error"), QStringLiteral("error_outline")};
  }
  return {QStringLiteral("Offline"), QStringLiteral("cloud_off")};
}

CompactSyncIndicator::CompactSyncIndicator(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  auto& service = sync::SyncService::instance();
  subscription_ = service.stateStream().listen([this](const sync::SyncConnectionState& next) { apply(next); });
  apply(service.connectionState());
}

QSize CompactSyncIndicator::sizeHint() const { return {kIconSize, kIconSize}; }

void CompactSyncIndicator::apply(sync::SyncConnectionState state) {
  state_ = state;
  const SyncStateLook look = syncStateLook(state);
  setToolTip(look.headline);
  setAccessibleName(QStringLiteral("Sync status: ") + look.headline);
  update();
}

// Palette roles as the theme sets them: outline, primary, secondary, error.
QColor CompactSyncIndicator::iconColor() const {
  using S = sync::SyncConnectionState;
  switch (state_) {
    case S::disconnected:
      return palette().color(QPalette::Dark);
    case S::connecting:
      return palette().color(QPalette::Highlight);
    case S::connected:
      return QColor(0x4C, 0xAF, 0x50);
    case S::paused:
      return palette().color(QPalette::Mid);
    case S::error:
      return palette().color(QPalette::BrightText);
  }
  return palette().color(QPalette::Dark);
}

void CompactSyncIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(iconColor());
  const QRectF box((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
  fonts::paintIcon(painter, box, syncStateLook(state_).iconName, false);
}

}  // namespace tellwick
