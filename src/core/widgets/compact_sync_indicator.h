#pragma once

// The small sync status icon of the project top bar: the connection state at
// an icon size of 20, without a tap action. It follows the sync service's
// state stream and explains the state in its tooltip and accessible name.

#include <QString>
#include <QWidget>

#include "core/sync/sync_connection_state.h"
#include "platform/stream/stream.h"

namespace tellwick {

// The headline and icon of a connection state ("Offline", cloud_off, …).
struct SyncStateLook {
  QString headline;
  QString iconName;
};
SyncStateLook syncStateLook(sync::SyncConnectionState state);

class CompactSyncIndicator : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIconSize = 20;

  explicit CompactSyncIndicator(QWidget* parent = nullptr);

  sync::SyncConnectionState state() const { return state_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void apply(sync::SyncConnectionState state);
  QColor iconColor() const;

  sync::SyncConnectionState state_ = sync::SyncConnectionState::disconnected;
  Subscription subscription_;
};

}  // namespace tellwick
