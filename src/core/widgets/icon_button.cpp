/*
 * Draws a round icon button and decides when a focus ring shows. An application-wide event filter
 * notes the last focus reason and whether the last input was a key; showsFocusRing() reads that
 * state at paint time, and handFocusTo() uses it to choose the reason for a focus given by code.
 * The appearance setters store a value and request a repaint, and paintEvent() builds the look
 * from what is stored.
 */
#include "core/widgets/icon_button.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

#include "core/accessibility/combo_label_relation.h"
#include "core/theme/text_theme.h"
#include "core/theme/color_style.h"
#include "core/theme/current_theme.h"
#include "platform/fonts/icon_font.h"

namespace tellwick {

namespace {

// Remembers why the newest focus arrived and whether the last input was a
// key, for whichever widget has the focus now: focus handed on by "Tab"
// when a dialog closes under the pointer shows no ring.
class IconButtonFocusTracker : public QObject {
 public:
  IconButtonFocusTracker() { qApp->installEventFilter(this); }
  bool lastWasKey() const { return lastWasKey_; }
  // Both facts must hold: a widget clicked and then typed into keeps its mouse reason, so the key
  // alone brings no ring.
  bool keyboardFocus() const {
    return lastWasKey_ && (reason_ == Qt::TabFocusReason || reason_ == Qt::BacktabFocusReason ||
                           reason_ == Qt::ShortcutFocusReason);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FocusIn: reason_ = static_cast<QFocusEvent*>(event)->reason(); break;
      case QEvent::KeyPress: lastWasKey_ = true; break;
      case QEvent::MouseButtonPress: lastWasKey_ = false; break;
      default: break;
    }
    // False lets the event go on to its receiver; true would swallow input across the app.
    return false;
  }

 private:
  Qt::FocusReason reason_ = Qt::OtherFocusReason;
  bool lastWasKey_ = false;
};

IconButtonFocusTracker& iconButtonFocusTracker() {
  // Lives as long as the application it listens to.
  static auto* tracker = new IconButtonFocusTracker;
  return *tracker;
}

// Listening from the start, so the key that closes the first dialog is known.
void listenForInput() {
  // Runs while the application object is being built; a QCoreApplication without widgets gets no
  // filter.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  iconButtonFocusTracker();
  relateComboLabels();
}
Q_COREAPP_STARTUP_FUNCTION(listenForInput)

}  // namespace

bool showsFocusRing(const QWidget* widget) {
  return widget->hasFocus() && iconButtonFocusTracker().keyboardFocus();
}

void handFocusTo(QWidget* widget) {
  if (!widget) return;
  const bool byKeys = iconButtonFocusTracker().lastWasKey();
  // The window's mark of keyboard travel is what the style draws every control's ring by.
  if (QWidget* window = widget->window()) window->setAttribute(Qt::WA_KeyboardFocusChange, byKeys);
  // ShortcutFocusReason is among the reasons keyboardFocus() accepts and OtherFocusReason is not,
  // so this choice decides whether a ring follows.
  widget->setFocus(byKeys ? Qt::ShortcutFocusReason : Qt::OtherFocusReason);
  widget->update();
}

IconButton::IconButton(const QString& iconName, const QString& tooltip, QWidget* parent, bool outlined)
    : IconButton(iconName, outlined, tooltip, currentAppTheme(), parent) {}

IconButton::IconButton(const QString& iconName, bool outlined, const QString& tooltip, const ThemeData& theme,
                       QWidget* parent)
    : QAbstractButton(parent), iconName_(iconName), outlined_(outlined), theme_(theme) {
  // Creates the tracker if startup has not, so it is listening before this button can take focus.
  iconButtonFocusTracker();
  setTooltipText(tooltip);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(48, 48);
}

void IconButton::setTheme(const ThemeData& theme) {
  theme_ = theme;
  update();
}

void IconButton::setIconName(const QString& name, bool outlined) {
  if (name == iconName_ && outlined == outlined_) return;
  iconName_ = name;
  outlined_ = outlined;
  update();
}

void IconButton::setIconColor(const QColor& color) {
  if (color == iconColor_) return;
  iconColor_ = color;
  update();
}

void IconButton::setIconSize(int size) {
  if (size == iconSize_) return;
  iconSize_ = size;
  update();
}

void IconButton::setTooltipText(const QString& tooltip) {
  if (tooltip == toolTip() && tooltip == accessibleName()) return;
  setToolTip(tooltip);
  setAccessibleName(tooltip);
}

void IconButton::setBadgeDot(bool shown) {
  if (shown == badgeDot_) return;
  badgeDot_ = shown;
  update();
}

void IconButton::setBadgeCount(int count) {
  // Negative counts are clamped before the comparison, so -3 on a button showing no count changes
  // nothing.
  if (std::max(0, count) == badgeCount_) return;
  badgeCount_ = std::max(0, count);
  update();
}

void IconButton::paintEvent(QPaintEvent*) {
  const ColorScheme s = theme_.colorScheme.resolved();
  const QColor content = iconColor_.isValid() ? iconColor_ : s.onSurfaceVariant;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The layers are painted back to front; 4 px off each side of 48 leaves a 40 px circle.
  const QRectF circle = QRectF(rect()).adjusted(4, 4, -4, -4);
  if ((isDown() || underMouse()) && isEnabled() && !theme_.extension.isEink) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(s.onSurface, isDown() ? 0.12 : 0.08));
    painter.drawEllipse(circle);
  }
  if (showsFocusRing(this)) {
    // The 2 px pen straddles its path, so the 1 px inset keeps the ring's outer edge on the
    // circle's.
    painter.setPen(QPen(s.primary, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
  }
  const QColor drawn = isEnabled() ? content : withOpacity(s.onSurface, 0.38);
  // Kept as a double so an odd size still centres: 25 in 48 starts at 11.5.
  const double size = iconSize_;
  painter.setPen(drawn);
  fonts::paintIcon(painter, QRectF((width() - size) / 2, (height() - size) / 2, size, size), iconName_, outlined_);
  if (badgeDot_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.error);
    painter.drawEllipse(QRectF(30, 12, 8, 8));
  }
  // Drawn last: the badge spans at least 26 to 42 across and 6 to 22 down, which covers a dot at
  // 30 to 38 and 12 to 20. A count of 99 shows as it is, 100 becomes "99+".
  if (badgeCount_ > 0) {
    const QString text = badgeCount_ > 99 ? QStringLiteral("99+") : QString::number(badgeCount_);
    QFont font = toFont(theme_.textTheme.labelSmall);
    font.setPixelSize(10);
    painter.setFont(font);
    const double w = std::max(16.0, QFontMetricsF(font).horizontalAdvance(text) + 8);
    const QRectF badge(26, 6, w, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.error);
    painter.drawRoundedRect(badge, 8, 8);
    painter.setPen(s.onError);
    painter.drawText(badge, Qt::AlignCenter, text);
  }
}

}  // namespace tellwick
