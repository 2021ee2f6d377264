/*
 * Lays a full-window page over an anchor view and keeps it in step with that view. setActive()
 * moves the overlay onto the anchor's window, starts the backdrop fade and shows it; an event
 * filter then follows the anchor's visibility and parent and the window's size. Enter, leave and
 * show events feed pointerInside_, from which refreshChrome() decides on the pill and the hint.
 * New counts, a new theme, new content and resizes all end in place(), which computes the geometry
 * by hand because the overlay has no layout. Leaving is only reported through onExit_; the owner
 * has to call setActive(false).
 */
#include "features/editor/presentation/panels/focus_mode_overlay.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/utils/eink_helpers.h"
#include "features/editor/presentation/panels/editor_key_claim.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editor {

namespace {

constexpr int kFocusSidePadding = 24;
constexpr int kFocusVerticalPadding = 48;
constexpr int kFocusPillBottom = 24;
constexpr int kFocusCorner = 16;
// The close button's style sheet uses a radius of 20, half of this, to draw a circle; change both
// together.
constexpr int kFocusCloseSize = 40;
constexpr int kFocusGoalBarWidth = 120;
constexpr int kFocusGoalBarHeight = 4;

// Falls back to the secondary colour when the scheme carries no valid tertiary.
QColor focusTertiary(const ColorScheme& s) { return s.tertiary.isValid() ? s.tertiary : s.secondary; }

QColor focusFaded(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return color;
}

// The thin goal bar: a track with the filled share in the stage colour.
class FocusGoalBar : public QWidget {
 public:
  explicit FocusGoalBar(QWidget* parent) : QWidget(parent) {
    setFixedSize(kFocusGoalBarWidth, kFocusGoalBarHeight);
    setObjectName(QStringLiteral("focusModeGoalBar"));
  }
  void set(double progress, QColor fill, QColor track) {
    progress_ = progress;
    fill_ = fill;
    track_ = track;
    update();
  }
  double progress() const { return progress_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(track_);
    p.drawRoundedRect(rect(), 2, 2);
    // At zero progress nothing is filled. Otherwise the width is a fraction of 120 pixels, so 0.76
    // fills 91.2; QRectF keeps the fraction.
    if (progress_ > 0) {
      p.setBrush(fill_);
      p.drawRoundedRect(QRectF(0, 0, width() * progress_, height()), 2, 2);
    }
  }

 private:
  double progress_ = 0;
  QColor fill_, track_;
};

}  // namespace

FocusGoalLine focusGoalLine(const FocusModeCounts& counts, const ColorScheme& scheme) {
  FocusGoalLine line;
  const int target = counts.goalTarget.value_or(0);
  // No target, or one below 1, leaves progress at 0 and avoids a division by zero. Words beyond
  // the target stop at 1.0, so 600 of 500 still fills the bar exactly.
  if (target >= 1) line.progress = std::clamp(double(counts.goalWordsWritten) / target, 0.0, 1.0);
  // With a target of 500, 380 words (0.76) give the tertiary colour, 250 (0.5) the error colour
  // and 249 the primary one. A reached goal takes the tertiary colour whatever the progress.
  if (counts.goalAchieved || line.progress >= 0.75) {
    line.barColor = focusTertiary(scheme);
  } else if (line.progress >= 0.5) {
    line.barColor = scheme.error;
  } else {
    line.barColor = scheme.primary;
  }
  if (counts.goalAchieved) {
    line.text = QStringLiteral("Goal reached!");
    line.bold = true;
  } else {
    line.text = QStringLiteral("%1/%2 daily goal").arg(counts.goalWordsWritten).arg(target);
  }
  return line;
}

FocusModeOverlay::FocusModeOverlay(const ThemeData& theme, std::function<void()> onExit, QWidget* anchor)
    : QWidget(anchor), theme_(theme), onExit_(std::move(onExit)), anchor_(anchor) {
  setObjectName(QStringLiteral("focusModeOverlay"));
  setAccessibleName(QStringLiteral("Focus mode"));
  setAttribute(Qt::WA_Hover);

  pill_ = new QFrame(this);
  pill_->setObjectName(QStringLiteral("focusModePill"));
  auto* pillColumn = new QVBoxLayout(pill_);
  pillColumn->setContentsMargins(16, 8, 16, 8);
  pillColumn->setSpacing(6);
  status_ = new QLabel(pill_);
  status_->setObjectName(QStringLiteral("focusModeStatus"));
  status_->setAlignment(Qt::AlignCenter);
  pillColumn->addWidget(status_, 0, Qt::AlignHCenter);
  goalRow_ = new QWidget(pill_);
  auto* goalLine = new QHBoxLayout(goalRow_);
  goalLine->setContentsMargins(0, 0, 0, 0);
  goalLine->setSpacing(8);
  goalBar_ = new FocusGoalBar(goalRow_);
  goalLine->addWidget(goalBar_, 0, Qt::AlignVCenter);
  goalLabel_ = new QLabel(goalRow_);
  goalLabel_->setObjectName(QStringLiteral("focusModeGoalText"));
  goalLine->addWidget(goalLabel_);
  pillColumn->addWidget(goalRow_, 0, Qt::AlignHCenter);

  hint_ = new QFrame(this);
  hint_->setObjectName(QStringLiteral("focusModeHint"));
  auto* hintRow = new QHBoxLayout(hint_);
  hintRow->setContentsMargins(12, 6, 12, 6);
  hintRow->setSpacing(6);
  auto* keyboard = new QLabel(hint_);
  keyboard->setObjectName(QStringLiteral("focusModeHintIcon"));
  keyboard->setFont(fonts::iconFont(false, 16));
  keyboard->setText(QStringLiteral("keyboard"));
  keyboard->setAccessibleName(QString());
  hintRow->addWidget(keyboard);
  auto* hintText = new QLabel(QStringLiteral("Esc to exit"), hint_);
  hintText->setObjectName(QStringLiteral("focusModeHintText"));
  hintRow->addWidget(hintText);
  hintOpacity_ = new QGraphicsOpacityEffect(hint_);
  hintOpacity_->setOpacity(0);
  // The widget owns its effect and would delete it if another were set, leaving hintOpacity_ and
  // the fade without their target. So hint_ must keep this one.
  hint_->setGraphicsEffect(hintOpacity_);
  hintFade_ = new QPropertyAnimation(hintOpacity_, "opacity", this);

  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("focusModeClose"));
  close_->setFont(fonts::iconFont(false, 20));
  close_->setText(QStringLiteral("close"));
  close_->setToolTip(QStringLiteral("Exit Focus Mode"));
  close_->setAccessibleName(QStringLiteral("Exit Focus Mode"));
  close_->setFixedSize(kFocusCloseSize, kFocusCloseSize);
  close_->setAutoRaise(true);
  auto* closeOpacity = new QGraphicsOpacityEffect(close_);
  closeOpacity->setOpacity(0.6);
  close_->setGraphicsEffect(closeOpacity);
  connect(close_, &QToolButton::clicked, this, [this] {
    if (onExit_) onExit_();
  });

  backdropFade_ = new QVariantAnimation(this);
  backdropFade_->setStartValue(0.0);
  backdropFade_->setEndValue(1.0);
  backdropFade_->setEasingCurve(QEasingCurve::InOutCubic);
  // Only the backdrop's painting reads this value; the child widgets do not fade with it.
  connect(backdropFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    backdropOpacity_ = value.toDouble();
    update();
  });

  // Key-downs only: a held Escape's repeats pass on to the editor.
  new EditorKeyClaim(this, this, [this](const QKeyEvent& key, bool dryRun) {
    // The keypad flag is masked out, but Escape with Shift or another modifier is not claimed. A
    // dry run only asks whether the key would be taken, so it must not trigger the exit.
    const bool ours = (key.key() == Qt::Key_Escape || key.key() == Qt::Key_F11) && !key.isAutoRepeat() &&
                      (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!ours) return false;
    if (!dryRun && onExit_) onExit_();
    return true;
  });
  if (anchor_) {
    anchor_->installEventFilter(this);
    // Qt shows children along with their parent unless they were hidden explicitly, so this call
    // keeps the overlay down until then.
    hide();  // shown by setActive only
  }
  // Has to follow the creation of the child widgets and both animations, since it styles them and
  // also runs setCounts() and refreshChrome().
  setTheme(theme);
  setCounts({});
}

FocusModeOverlay::~FocusModeOverlay() = default;

// Passing null takes the current content out. The overlay is the content's parent and deletes it
// on its own destruction, so an owner who wants to keep the widget must take it out before that.
// Null comes back when there was no content or when the same widget is passed again.
QWidget* FocusModeOverlay::setContent(QWidget* content) {
  QWidget* previous = content_;
  if (previous == content) return nullptr;
  if (previous) {
    previous->hide();
    previous->setParent(nullptr);
  }
  content_ = content;
  if (content_) {
    content_->setParent(this);
    // Lowered to keep the pill, hint and close button above the page. The show() after it is
    // needed because setParent() hides a widget.
    content_->lower();
    content_->show();
  }
  place();
  return previous;
}

void FocusModeOverlay::setCounts(const FocusModeCounts& counts) {
  // There is no early return for equal counts: setTheme() passes the same counts again to have the
  // goal line recoloured.
  counts_ = counts;
  status_->setText(statusText());
  status_->setAccessibleName(statusText());
  goalRow_->setVisible(counts_.goalTarget.has_value());
  if (counts_.goalTarget) {
    const FocusGoalLine line = focusGoalLine(counts_, theme_.colorScheme);
    // The cast holds because the constructor makes goalBar_ a FocusGoalBar; the header knows it
    // only as a QWidget.
    static_cast<FocusGoalBar*>(goalBar_)->set(line.progress, line.barColor,
                                             focusFaded(theme_.colorScheme.onSurface, 0.12));
    goalLabel_->setText(line.text);
    QFont font = goalLabel_->font();
    font.setBold(line.bold);
    font.setPixelSize(line.bold ? 13 : 11);
    goalLabel_->setFont(font);
    QPalette palette = goalLabel_->palette();
    palette.setColor(QPalette::WindowText,
                     line.bold ? focusTertiary(theme_.colorScheme) : focusFaded(theme_.colorScheme.onSurface, 0.5));
    goalLabel_->setPalette(palette);
  }
  // New text or a new font size changes the pill's width, so it has to be centred again.
  place();
}

// A negative number brings its own sign, so only zero and above get a plus: 1200 and 35 give "1200
// words • +35 this session", while -12 shows as "-12" and 0 as "+0".
QString FocusModeOverlay::statusText() const {
  const int session = counts_.sessionWordCount;
  return QStringLiteral("%1 words • %2%3 this session")
      .arg(counts_.wordCount)
      .arg(session >= 0 ? QStringLiteral("+") : QString())
      .arg(session);
}

// The label keeps its last text when the goal goes away, hence the check on the target.
QString FocusModeOverlay::goalText() const { return counts_.goalTarget ? goalLabel_->text() : QString(); }

bool FocusModeOverlay::einkLook() const { return theme_.extension.isEink || isEinkTheme(this); }

void FocusModeOverlay::setTheme(const ThemeData& theme) {
  theme_ = theme;
  setThemeExtension(this, theme.extension);
  const ColorScheme& s = theme.colorScheme;
  QPalette text = status_->palette();
  text.setColor(QPalette::WindowText, s.onSurface);
  status_->setPalette(text);
  // Read after theme_ is replaced, because einkLook() checks the extension stored there.
  const bool eink = einkLook();
  const QString pillBorder =
      eink ? QStringLiteral("border: 1px solid %1;").arg(s.outline.name(QColor::HexArgb)) : QStringLiteral("border: none;");
  pill_->setStyleSheet(QStringLiteral("#focusModePill { background: %1; border-radius: 16px; %2 }")
                           .arg(s.surfaceContainerHigh.name(QColor::HexArgb), pillBorder));
  hint_->setStyleSheet(QStringLiteral("#focusModeHint { background: %1; border-radius: 12px; %2 } QLabel { color: %3; }")
                           .arg(s.surfaceContainerHigh.name(QColor::HexArgb), pillBorder,
                                focusFaded(s.onSurface, 0.5).name(QColor::HexArgb)));
  // HexArgb carries the alpha into the style sheet; the default name() would drop it and make the
  // 0.7 background opaque.
  close_->setStyleSheet(QStringLiteral("#focusModeClose { background: %1; border-radius: 20px; color: %2; }")
                            .arg(focusFaded(s.surface, 0.7).name(QColor::HexArgb), s.onSurface.name(QColor::HexArgb)));
  // E-ink: a thin border and no shadow; otherwise a soft shadow.
  if (eink) {
    pill_->setGraphicsEffect(nullptr);
  } else {
    // A widget holds one graphics effect and deletes the former when a new one is set, so repeated
    // theme changes do not pile up shadows.
    auto* shadow = new QGraphicsDropShadowEffect(pill_);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 40));
    pill_->setGraphicsEffect(shadow);
  }
  setCounts(counts_);
  // A switch to or from an e-ink look can change whether the pill shows, even with the pointer at
  // rest.
  refreshChrome(false);
  update();
}

QColor FocusModeOverlay::backdropColor() const {
  return theme_.brightness() == Brightness::dark ? QColor::fromRgba(0xFF1A1A1Au) : QColor::fromRgba(0xFFF5F5F0u);
}

void FocusModeOverlay::setActive(bool on) {
  if (on == active_) return;
  active_ = on;
  if (!on) {
    backdropFade_->stop();
    hide();
    return;
  }
  // Drops the state left from the last session; showEvent() sets it anew.
  pointerInside_ = false;
  coverWindow();
  const auto fade = einkSafeDuration(this, kBackdropFade);
  backdropFade_->stop();
  if (fade.count() > 0) {
    // Starts transparent before show(), so the first paint does not flash the full backdrop.
    backdropOpacity_ = 0;
    backdropFade_->setDuration(int(fade.count()));
    backdropFade_->start();
  } else {
    backdropOpacity_ = 1;
  }
  refreshChrome(false);
  // With a hidden anchor the overlay is active but not visible; eventFilter() shows it when the
  // anchor appears.
  if (!anchor_ || anchor_->isVisible()) {
    show();
    raise();
  }
}

void FocusModeOverlay::coverWindow() {
  if (!anchor_) return;
  QWidget* window = anchor_->window();
  if (window != window_) {
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
  }
  QWidget* host = window_ == anchor_ ? anchor_.data() : window_.data();
  // setParent() hides the overlay, so both callers show it again afterwards if the anchor is
  // visible.
  if (parentWidget() != host) setParent(host);
  setGeometry(host->rect());
}

bool FocusModeOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize && parentWidget() == window_) {
    setGeometry(window_->rect());
  } else if (watched == anchor_ && active_) {
    // The overlay shows only while the view it stands in for does.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
      coverWindow();
      if (anchor_->isVisible()) {
        show();
        raise();
      }
    } else if (event->type() == QEvent::Hide) {
      hide();
    } else if (event->type() == QEvent::Resize && parentWidget() == anchor_) {
      setGeometry(anchor_->rect());
    }
  }
  // The base returns false, so the watched widgets still receive their events.
  return QWidget::eventFilter(watched, event);
}

void FocusModeOverlay::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The overlay holds the keyboard focus while it shows, unless its editor has it.
  QWidget* focused = QApplication::focusWidget();
  if (!focused || (focused != this && !isAncestorOf(focused))) {
    if (content_) {
      content_->setFocus(Qt::OtherFocusReason);
    } else {
      setFocus(Qt::OtherFocusReason);
    }
  }
  // Taken at each show, as the anchor can be hidden and shown again while focus mode stays on.
  setPointerInside(underMouse());
}

void FocusModeOverlay::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  setPointerInside(true);
}

// Moving onto a child widget sends no leave to its parent, so the pointer over the page still
// counts as inside.
void FocusModeOverlay::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  setPointerInside(false);
}

void FocusModeOverlay::setPointerInside(bool inside) {
  if (inside == pointerInside_) return;
  pointerInside_ = inside;
  refreshChrome(true);
}

bool FocusModeOverlay::isPillShown() const { return pointerInside_ || einkLook(); }

double FocusModeOverlay::hintOpacity() const {
  // A running fade reports where it is heading: halfway through fading in, this already returns 1.
  return hintFade_->state() == QAbstractAnimation::Running ? hintFade_->endValue().toDouble() : hintOpacity_->opacity();
}

void FocusModeOverlay::refreshChrome(bool animate) {
  const bool shown = isPillShown();
  pill_->setVisible(shown);
  const double target = shown ? 1.0 : 0.0;
  const auto fade = animate ? einkSafeDuration(this, kHintFade) : std::chrono::milliseconds(0);
  // Stopped first, or a running fade would overwrite the value set below. A new fade starts from
  // the opacity reached, so leaving at 0.4 fades from 0.4 to 0 without a jump.
  hintFade_->stop();
  if (fade.count() > 0 && hintOpacity_->opacity() != target) {
    hintFade_->setDuration(int(fade.count()));
    hintFade_->setStartValue(hintOpacity_->opacity());
    hintFade_->setEndValue(target);
    hintFade_->start();
  } else {
    hintOpacity_->setOpacity(target);
  }
}

void FocusModeOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void FocusModeOverlay::place() {
  // A width of 1200 gives 1152 available, a column of 700 and a left edge of 250; a width of 500
  // gives a column of 452 at 24. The lower bound of 0 covers windows narrower than both paddings.
  const int avail = std::max(0, width() - 2 * kFocusSidePadding);
  const int columnWidth = std::min(kMaxContentWidth, avail);
  const int left = (width() - columnWidth) / 2;
  if (content_) {
    content_->setGeometry(left, kFocusVerticalPadding, columnWidth, std::max(0, height() - 2 * kFocusVerticalPadding));
  }
  pill_->adjustSize();
  pill_->move((width() - pill_->width()) / 2, height() - kFocusPillBottom - pill_->height());
  close_->move(width() - kFocusCorner - close_->width(), kFocusCorner);
  // The hint is placed from the close button's position, 8 to its left and centred on its height,
  // so the button must be moved first.
  hint_->adjustSize();
  hint_->move(close_->x() - 8 - hint_->width(), kFocusCorner + (close_->height() - hint_->height()) / 2);
  pill_->raise();
  hint_->raise();
  close_->raise();
}

void FocusModeOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Applies to this painter alone, so the page on top stays fully opaque while the backdrop fades
  // in.
  p.setOpacity(backdropOpacity_);
  p.fillRect(rect(), backdropColor());
}

}  // namespace tellwick::editor
