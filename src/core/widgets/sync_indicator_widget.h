#pragma once

// The sync button of the projects home's app bar: the connection state as an
// icon (turning while data moves), a tooltip with the last sync and pending
// activity, and a tap that syncs now or reconnects. It follows the sync
// service's state stream and, once the database is open, the engine status.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/sync/sync_connection_state.h"
#include "core/widgets/sync_status.h"
#include "platform/stream/stream.h"
#include "platform/time/date_time.h"

class QTimer;
class QVariantAnimation;

namespace tellwick {

class TimerSource;
namespace sync {
class SyncService;
}

// What the indicator follows and drives; `of` is the process's sync service.
struct SyncIndicatorSource {
  std::function<sync::SyncConnectionState()> state;
  std::function<Stream<sync::SyncConnectionState>()> stateStream;
  // None until the database is open.
  std::function<std::optional<Stream<sync::PowerSyncStatus>>()> engineStatusStream;
  std::function<std::optional<sync::PowerSyncStatus>()> engineStatus;
  std::function<void()> syncNow;
  std::function<void()> connect;

  static SyncIndicatorSource of(sync::SyncService& service);
};

class SyncIndicatorWidget : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinimumTarget = 48;
  static constexpr int kTooltipDelayMs = 500;
  static constexpr qint64 kTapThrottleMs = 5000;

  // `timers` throttles taps (its steady clock); `clock` gives the local time
  // of the last sync and the tooltip's ages. Unset: the real ones.
  SyncIndicatorWidget(SyncIndicatorSource source, std::function<void()> onTap = {}, int iconSize = 22,
                      std::shared_ptr<TimerSource> timers = {}, std::function<DateTime()> clock = {},
                      QWidget* parent = nullptr);
  ~SyncIndicatorWidget() override;

  const SyncStatus& status() const { return status_; }
  // The tooltip as it reads now.
  QString currentTooltip() const;
  bool isSpinning() const;
  bool isFollowingEngine() const { return engineFollowed_; }
  QSize sizeHint() const override;

  // As a click, Enter or Space does it.
  void tap();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void followEngine();
  void takeState(sync::SyncConnectionState state);
  void onEngineStatus(const sync::PowerSyncStatus& status);
  void rebuild();
  void stop();

  SyncIndicatorSource source_;
  std::function<void()> onTap_;
  int iconSize_;
  std::shared_ptr<TimerSource> timers_;
  std::function<DateTime()> clock_;
  SyncStatus status_;
  // The last state taken over from the service's stream.
  sync::SyncConnectionState taken_ = sync::SyncConnectionState::disconnected;
  std::optional<DateTime> lastSync_;
  int activity_ = 0;
  bool waitingForSession_ = false;  // uploads wait until the sign-in can be renewed
  std::optional<qint64> lastTapMs_;
  bool engineFollowed_ = false;
  QVariantAnimation* spin_ = nullptr;
  QTimer* tooltipTimer_ = nullptr;
  Subscription stateSubscription_;
  Subscription engineSubscription_;
};

}  // namespace tellwick
