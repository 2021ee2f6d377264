#pragma once

// The small sync status icon of the project top bar: the connection state at
// an icon size of 20, without a tap action. It follows the sync service's
// state stream and explains the state in its tooltip and accessible name.

#include <QString>
#include <QWidget>

#include "core/sync/sync_connection_state.h"
#include "core/widgets/sync_status.h"
#include "platform/stream/stream.h"

namespace tellwick {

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

  sync::SyncConnectionState state_ = sync::SyncConnectionState::disconnected;
  Subscription subscription_;
};

}  // namespace tellwick
