/*
 * Shows the sync connection state as a small icon. A state from the service goes through apply,
 * which stores it, renews the tooltip and accessible name and requests a repaint; paintEvent then
 * derives the look again from state_.
 */
#include "core/widgets/compact_sync_indicator.h"

#include <QPainter>

#include "core/sync/sync_service.h"
#include "platform/fonts/icon_font.h"

namespace tellwick {

CompactSyncIndicator::CompactSyncIndicator(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  auto& service = sync::SyncService::instance();
  subscription_ = service.stateStream().listen([this](const sync::SyncConnectionState& next) { apply(next); });
  // Applies the current state at once, so the icon does not depend on a later change to be right.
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

void CompactSyncIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const SyncStateLook look = syncStateLook(state_);
  painter.setPen(syncLookColor(look.color, palette()));
  // Centres the icon: in a widget 30 wide the box starts at 5.
  const QRectF box((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
  fonts::paintIcon(painter, box, look.iconName, false);
}

}  // namespace tellwick
