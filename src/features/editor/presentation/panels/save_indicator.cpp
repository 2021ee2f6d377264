/*
 * Shows the save state as an icon and a word. Callers change the state through setStatus() or
 * reset(), and a timer takes the "Saved" mark away again; each of them ends in refresh(), which
 * derives the view from the state and stores it in shownView_. Painting, size and input all go by
 * shownView_, so a change to the state fields shows only after a refresh(). A failed save is the
 * one view that reacts to click and key, by calling the retry callback.
 */
#include "features/editor/presentation/panels/save_indicator.h"

#include <QFontMetrics>
#include <cmath>
#include <utility>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

#include "core/utils/eink_helpers.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editor {

namespace {

constexpr int kSaveMarkIcon = 16;
constexpr int kSaveMarkGap = 4;
// At 30 degrees a step, a full turn takes 12 steps, or 600 ms.
constexpr int kSaveSpinStepMs = 50;

QString saveViewText(SaveIndicator::View view) {
  switch (view) {
    case SaveIndicator::View::saved: return QStringLiteral("Saved");
    case SaveIndicator::View::unsaved: return QStringLiteral("Unsaved");
    case SaveIndicator::View::saving: return QStringLiteral("Saving...");
    case SaveIndicator::View::error: return QStringLiteral("Save failed");
    case SaveIndicator::View::empty: break;
  }
  return {};
}

}  // namespace

SaveIndicator::SaveIndicator(const ThemeData& theme, std::function<void()> onRetry,
                             std::shared_ptr<EditorTimerSource> timers, QWidget* parent)
    : QWidget(parent), theme_(theme), onRetry_(std::move(onRetry)),
      timers_(timers ? std::move(timers) : makeQtEditorTimerSource()) {
  setObjectName(QStringLiteral("saveIndicator"));
  // The effect covers the whole widget, so icon and word fade together when fadeIn_ animates its
  // opacity.
  fade_ = new QGraphicsOpacityEffect(this);
  fade_->setOpacity(1.0);
  setGraphicsEffect(fade_);
  fadeIn_ = new QPropertyAnimation(fade_, "opacity", this);
  spin_ = new QTimer(this);
  spin_->setInterval(kSaveSpinStepMs);
  connect(spin_, &QTimer::timeout, this, [this] {
    spinAngle_ = std::fmod(spinAngle_ + 30.0, 360.0);
    update();
  });
  // Comes last because refresh() uses the spinner timer made above.
  refresh(false);
}

SaveIndicator::~SaveIndicator() = default;

void SaveIndicator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (std::exchange(askedMotion_, true)) return;
  // The desktop's motion setting is read once per process, over the session
  // bus: asked once the screen shows, not inside the first letter's fade.
  QTimer::singleShot(0, this, [this] { (void)einkSafeDuration(this, std::chrono::milliseconds(kCrossFadeMs)); });
}

void SaveIndicator::setStatus(SaveStatus status, const std::optional<QString>& errorMessage) {
  if (started_) {
    // Only a save seen to finish earns the mark; going from unsaved straight to saved does not set
    // the flag.
    if (previousStatus_ == SaveStatus::saving && status == SaveStatus::saved) {
      showSavedConfirmation_ = true;
      hideTimer_.reset();
      // The timer source is shared and may outlive the indicator, so the callback checks that the
      // widget is still there.
      QPointer<SaveIndicator> self(this);
      hideTimer_ = timers_->startSingleShot(kSavedMarkMs, [self] {
        if (!self) return;
        self->showSavedConfirmation_ = false;
        self->refresh(true);
      });
    }
    previousStatus_ = status;
  }
  started_ = true;
  status_ = status;
  errorMessage_ = errorMessage;
  refresh(true);
}

void SaveIndicator::reset() {
  // With the status back at saved and the confirmation flag down, view() gives empty, and the mark
  // goes without a new fade.
  hideTimer_.reset();
  showSavedConfirmation_ = false;
  previousStatus_.reset();
  started_ = false;
  status_ = SaveStatus::saved;
  errorMessage_.reset();
  refresh(false);
}

void SaveIndicator::setTheme(const ThemeData& theme) {
  theme_ = theme;
  // Colours are looked up while painting and sizes do not depend on them, so a repaint is enough.
  update();
}

SaveIndicator::View SaveIndicator::view() const {
  switch (status_) {
    // The flag counts only here: an unsaved status that arrives within the two seconds shows at
    // once.
    case SaveStatus::saved: return showSavedConfirmation_ ? View::saved : View::empty;
    case SaveStatus::unsaved: return View::unsaved;
    case SaveStatus::saving: return View::saving;
    case SaveStatus::error: return View::error;
  }
  return View::empty;
}

QString SaveIndicator::text() const { return saveViewText(view()); }

QColor SaveIndicator::viewColor(View view) const {
  const ColorScheme& c = theme_.colorScheme;
  switch (view) {
    case View::saved: return c.primary;
    case View::error: return c.error;
    default: {
      QColor dim = c.onSurface;
      dim.setAlphaF(0.6);
      return dim;
    }
  }
}

void SaveIndicator::refresh(bool animate) {
  const View next = view();
  // Compared before shownView_ is overwritten, so a repeated status does not start the fade again.
  const bool changed = next != shownView_;
  shownView_ = next;
  const QString label = text();
  if (next == View::error) {
    setToolTip(errorMessage_ && !errorMessage_->isEmpty() ? *errorMessage_
                                                          : QStringLiteral("Failed to save. Click to retry."));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the indicator only while there is something to retry.
    setFocusPolicy(Qt::TabFocus);
  } else {
    setToolTip(QString());
    unsetCursor();
    setFocusPolicy(Qt::NoFocus);
  }
  // Needs the tooltip set above. Without a message of its own, a failure reads "Save failed.
  // Failed to save. Click to retry."
  setAccessibleName(next == View::error ? label + QStringLiteral(". ") + toolTip() : label);
  // The spinner turns only while its view is on.
  if (next == View::saving) {
    // Starting a running QTimer begins its interval anew, so repeated saving statuses would hold
    // the arc back.
    if (!spin_->isActive()) spin_->start();
  } else {
    spin_->stop();
  }
  // The size hint follows the view, down to nothing for empty, so the layout has to ask again.
  updateGeometry();
  if (changed && animate) {
    const auto duration = einkSafeDuration(this, std::chrono::milliseconds(kCrossFadeMs));
    fadeIn_->stop();
    if (duration.count() > 0) {
      fadeIn_->setDuration(int(duration.count()));
      fadeIn_->setStartValue(0.0);
      fadeIn_->setEndValue(1.0);
      fadeIn_->start();
    } else {
      // A fade stopped halfway would otherwise leave the indicator half transparent.
      fade_->setOpacity(1.0);
    }
  }
  update();
}

// Must agree with the positions in paintEvent(). A word 40 wide gives 16 + 4 + 40 + 4 = 64; an
// error adds a gap and the retry icon, for 84. Painted, that is the icon from 2 to 18, the word
// from 22 to 62 and the retry icon from 66 to 82, with 2 left at the edge.
QSize SaveIndicator::sizeHint() const {
  if (shownView_ == View::empty) return {0, 0};
  const QFontMetrics metrics(font());
  int width = kSaveMarkIcon + kSaveMarkGap + metrics.horizontalAdvance(text());
  if (shownView_ == View::error) width += kSaveMarkGap + kSaveMarkIcon;
  return {width + 4, std::max(kSaveMarkIcon, metrics.height()) + 4};
}

void SaveIndicator::paintEvent(QPaintEvent*) {
  if (shownView_ == View::empty) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = viewColor(shownView_);
  const QColor accent = shownView_ == View::error ? theme_.colorScheme.error : theme_.colorScheme.primary;
  const QRectF icon(2, (height() - kSaveMarkIcon) / 2.0, kSaveMarkIcon, kSaveMarkIcon);
  p.setPen(accent);
  switch (shownView_) {
    case View::saved: fonts::paintIcon(p, icon, QStringLiteral("cloud_done"), false); break;
    case View::error: fonts::paintIcon(p, icon, QStringLiteral("error_outline"), false); break;
    case View::unsaved:
      p.setPen(Qt::NoPen);
      p.setBrush(accent);
      p.drawEllipse(icon.center(), 4, 4);
      break;
    case View::saving: {
      QPen pen(accent, 2);
      pen.setCapStyle(Qt::RoundCap);
      p.setPen(pen);
      // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negated angle turns it
      // clockwise. The 270 degree span leaves a quarter open.
      p.drawArc(icon.adjusted(2, 2, -2, -2), int(-spinAngle_ * 16), 270 * 16);
      break;
    }
    case View::empty: break;
  }
  const QFontMetrics metrics(font());
  const int textX = int(icon.right()) + kSaveMarkGap;
  const int textWidth = metrics.horizontalAdvance(text());
  p.setPen(color);
  p.setFont(font());
  p.drawText(QRect(textX, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  if (shownView_ == View::error) {
    p.setPen(accent);
    fonts::paintIcon(p, QRectF(textX + textWidth + kSaveMarkGap, icon.top(), kSaveMarkIcon, kSaveMarkIcon),
                     QStringLiteral("refresh"), false);
  }
}

void SaveIndicator::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on release inside the widget, so a press can still be called off by dragging away.
  if (shownView_ == View::error && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    if (onRetry_) onRetry_();
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void SaveIndicator::keyPressEvent(QKeyEvent* event) {
  const bool activates = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
  // Auto-repeat is left out so that a held key asks for one retry, not a stream of them.
  if (shownView_ == View::error && activates && !event->isAutoRepeat()) {
    if (onRetry_) onRetry_();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace tellwick::editor
