/*
 * Shows the sync state as a focusable icon button and turns taps into a sync or a reconnect. Two
 * subscriptions feed it: connection states go through takeState() and engine statuses through
 * onEngineStatus(). Both update the remembered fields and call rebuild(), which composes a fresh
 * status for the painting, the tooltip and the accessible interface. The engine stream may not
 * exist at construction, so following it is tried again on connecting. Both callbacks hold this,
 * so the subscriptions are cancelled on destruction.
 */
#include "core/widgets/sync_indicator_widget.h"

#include "core/sync/sync_error.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>

#include "core/sync/sync_service.h"
#include "platform/fonts/icon_font.h"
#include "platform/time/timer_source.h"

namespace tellwick {

namespace {

constexpr char kConnectFailed[] = "Connection failed \u2014 click to retry";

// A button named by its headline, valued with the activity or the error and
// hinted with what a tap does; disabled while connecting. Nothing inside it
// is told to assistive technology.
class SyncIndicatorAccessible : public QAccessibleWidget {
 public:
  explicit SyncIndicatorAccessible(SyncIndicatorWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    const SyncStatus& status = indicator()->status();
    switch (t) {
      case QAccessible::Name: return QStringLiteral("Sync status: ") + status.look().headline;
      case QAccessible::Value: return status.accessibleValue().value_or(QString());
      case QAccessible::Description: return status.look().hint;
      default: return QAccessibleWidget::text(t);
    }
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // Matches tap(), which returns at once in this state.
    s.disabled = indicator()->status().state == sync::SyncConnectionState::connecting;
    return s;
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }

 private:
  SyncIndicatorWidget* indicator() const { return static_cast<SyncIndicatorWidget*>(widget()); }
};

// Returning null lets Qt go on to other factories. The class name must match the one the
// meta-object reports, namespace included, so renaming either means changing this string.
QAccessibleInterface* syncIndicatorAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("tellwick::SyncIndicatorWidget") && object && object->isWidgetType()) {
    return new SyncIndicatorAccessible(static_cast<SyncIndicatorWidget*>(object));
  }
  return nullptr;
}

}  // namespace

SyncIndicatorSource SyncIndicatorSource::of(sync::SyncService& service) {
  // The callbacks capture a bare pointer, so the service has to outlive every widget built from
  // this source.
  sync::SyncService* s = &service;
  SyncIndicatorSource source;
  source.state = [s] { return s->connectionState(); };
  source.stateStream = [s] { return s->stateStream(); };
  source.engineStatusStream = [s] { return s->powerSyncStatusStream(); };
  source.engineStatus = [s] { return s->powerSyncStatus(); };
  source.syncNow = [s] { (void)s->syncNow(); };
  source.connect = [s] { (void)s->connect(); };
  return source;
}

SyncIndicatorWidget::SyncIndicatorWidget(SyncIndicatorSource source, std::function<void()> onTap, int iconSize,
                                         std::shared_ptr<TimerSource> timers, std::function<DateTime()> clock,
                                         QWidget* parent)
    : QWidget(parent),
      source_(std::move(source)),
      onTap_(std::move(onTap)),
      iconSize_(iconSize),
      timers_(timers ? std::move(timers) : makeQtTimerSource()),
      clock_(clock ? std::move(clock) : std::function<DateTime()>([] { return DateTime::now(); })) {
  // The static initializer runs once per process, so further indicators don't install the factory
  // again.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(syncIndicatorAccessibleFactory);
    return true;
  }();
  (void)factoryInstalled;
  setObjectName(QStringLiteral("syncIndicator"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setMinimumSize(kMinimumTarget, kMinimumTarget);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  spin_ = new QVariantAnimation(this);
  spin_->setStartValue(0.0);
  // 0 and 360 are the same angle, so the endless loop of one turn a second has no visible jump.
  spin_->setEndValue(360.0);
  spin_->setDuration(1000);
  spin_->setLoopCount(-1);
  connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });

  // Qt's own wake-up delay is longer than the 500 ms this button asks for.
  tooltipTimer_ = new QTimer(this);
  tooltipTimer_->setSingleShot(true);
  tooltipTimer_->setInterval(kTooltipDelayMs);
  connect(tooltipTimer_, &QTimer::timeout, this, [this] {
    // The pointer may have left by the time the timer fires. The text is built now, so its ages
    // are current.
    if (underMouse()) QToolTip::showText(mapToGlobal(QPoint(0, height())), currentTooltip(), this);
  });

  if (source_.stateStream) {
    stateSubscription_ = source_.stateStream().listen([this](const sync::SyncConnectionState& next) {
      // The engine is followed before the state is taken: its reported sync time then fills
      // lastSync_, and takeState() doesn't put the clock's time there instead.
      if (next == sync::SyncConnectionState::connected && !engineFollowed_) followEngine();
      takeState(next);
    });
  }
  followEngine();
  // Takes the present state directly rather than waiting for the stream's next event.
  takeState(source_.state ? source_.state() : sync::SyncConnectionState::disconnected);
}

SyncIndicatorWidget::~SyncIndicatorWidget() { stop(); }

void SyncIndicatorWidget::stop() {
  spin_->stop();
  stateSubscription_.cancel();
  engineSubscription_.cancel();
}

void SyncIndicatorWidget::followEngine() {
  // engineFollowed_ is set only once a stream exists, so an attempt made too early can be
  // repeated, while a later call can't subscribe twice.
  if (engineFollowed_ || !source_.engineStatusStream) return;
  std::optional<Stream<sync::PowerSyncStatus>> stream = source_.engineStatusStream();
  if (!stream) return;
  engineFollowed_ = true;
  engineSubscription_ = stream->listen([this](const sync::PowerSyncStatus& status) { onEngineStatus(status); });
  // Reads the current status as well, so activity already under way shows without waiting for a
  // change.
  if (source_.engineStatus) {
    if (const std::optional<sync::PowerSyncStatus> now = source_.engineStatus()) onEngineStatus(*now);
  }
}

void SyncIndicatorWidget::takeState(sync::SyncConnectionState state) {
  using S = sync::SyncConnectionState;
  // Reaching connected counts as a sync only when no sync time is known yet. Repeated connected
  // events leave the time alone.
  if (state == S::connected && taken_ != S::connected && !lastSync_) lastSync_ = clock_();
  // Activity is dropped with the connection, so a later busy status differs from 0 and triggers a
  // rebuild.
  if (state != S::connected) activity_ = 0;
  taken_ = state;
  rebuild();
}

void SyncIndicatorWidget::onEngineStatus(const sync::PowerSyncStatus& status) {
  // Activity is a flag, not a count: uploading and downloading together still give 1, which the
  // tooltip words as "1 pending change".
  const int activity = status.uploading || status.downloading ? 1 : 0;
  // The waiting case is recognised by a marker inside the error text, so that text and the
  // constant must stay in step.
  const bool waiting = status.uploadError && status.uploadError->find(sync::kUploadWaitsForSession) != std::string::npos;
  if (status.lastSyncedAt) lastSync_ = status.lastSyncedAt->toLocal();
  // Engine statuses can repeat; without a change in either flag the button isn't rebuilt.
  if (activity == activity_ && waiting == waitingForSession_) return;
  activity_ = activity;
  waitingForSession_ = waiting;
  rebuild();
}

void SyncIndicatorWidget::rebuild() {
  using S = sync::SyncConnectionState;
  SyncStatus next;
  // Asks the source for its state now and uses the last streamed one only when the source has no
  // getter.
  next.state = source_.state ? source_.state() : taken_;
  next.lastSyncTime = lastSync_;
  if (next.state == S::error) next.errorMessage = QString::fromUtf8(kConnectFailed);
  // A connection error keeps its own message. The waiting text appears in other states, for
  // example under the headline "Synced" when connected and idle.
  if (waitingForSession_ && !next.errorMessage) {
    next.errorMessage = QStringLiteral("Your changes wait on this device until the sign-in can be renewed");
  }
  next.pendingChanges = activity_;
  status_ = next;
  const SyncStateLook look = status_.look();
  setToolTip(currentTooltip());
  setAccessibleName(QStringLiteral("Sync status: ") + look.headline);
  if (look.spins) {
    if (spin_->state() != QAbstractAnimation::Running) spin_->start();
  } else {
    spin_->stop();
    spin_->setCurrentTime(0);
  }
  // The event is built only when an assistive client is listening.
  if (QAccessible::isActive()) {
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }
  update();
}

QString SyncIndicatorWidget::currentTooltip() const { return status_.tooltip(clock_()); }

bool SyncIndicatorWidget::isSpinning() const { return spin_->state() == QAbstractAnimation::Running; }

QSize SyncIndicatorWidget::sizeHint() const { return {kMinimumTarget, kMinimumTarget}; }

void SyncIndicatorWidget::tap() {
  using S = sync::SyncConnectionState;
  // Returns before the time is recorded, so a tap while connecting doesn't use up the throttle
  // window.
  if (status_.state == S::connecting) return;
  const qint64 now = timers_->nowMs();
  // After a tap at 10000 ms, one at 14000 is dropped and one at 15000 passes, since the difference
  // must be below 5000 to be refused.
  if (lastTapMs_ && now - *lastTapMs_ < kTapThrottleMs) return;
  lastTapMs_ = now;
  // The callback may delete this widget, for instance by leaving the screen; the guarded pointer
  // detects that before any member is touched.
  const QPointer<SyncIndicatorWidget> self(this);
  if (onTap_) onTap_();
  if (!self) return;
  // Read again because onTap_ may have changed the connection. A connected service syncs even if
  // the button still shows an older state.
  const S service = source_.state ? source_.state() : status_.state;
  if (service == S::connected) {
    if (source_.syncNow) source_.syncNow();
  } else if (status_.state == S::disconnected || status_.state == S::error) {
    if (source_.connect) source_.connect();
  }
}

bool SyncIndicatorWidget::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ToolTip:
      // Shown by the own timer instead.
      event->accept();
      return true;
    case QEvent::Enter:
      tooltipTimer_->start();
      break;
    case QEvent::Leave:
      // Stopping the timer cancels a tooltip that hasn't appeared yet; hideText() removes one that
      // has.
      tooltipTimer_->stop();
      QToolTip::hideText();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void SyncIndicatorWidget::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // A held key repeats, but the throttle in tap() drops the repeats inside its window.
      tap();
      event->accept();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void SyncIndicatorWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Dragging off the button before releasing cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    tap();
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void SyncIndicatorWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const SyncStateLook look = status_.look();
  if (hasFocus()) {
    QColor ring = palette().color(QPalette::Highlight);
    ring.setAlpha(60);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ring);
    // Inset by 4 on each side, the ring is 40 pixels across on a 48-pixel button.
    painter.drawEllipse(rect().adjusted(4, 4, -4, -4));
  }
  painter.setPen(syncLookColor(look.color, palette()));
  // The origin moves to the centre first, so the rotation turns the icon about its own middle. At
  // size 22 the box runs from -11 to 11.
  painter.translate(width() / 2.0, height() / 2.0);
  if (isSpinning()) painter.rotate(spin_->currentValue().toDouble());
  const QRectF box(-iconSize_ / 2.0, -iconSize_ / 2.0, iconSize_, iconSize_);
  fonts::paintIcon(painter, box, look.iconName, false);
}

}  // namespace tellwick
