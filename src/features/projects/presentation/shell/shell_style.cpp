/*
 * Draws the shell's icons, icon buttons and thin lines, and hooks into Qt for heading roles, focus
 * reasons and presses outside a dialog. Icons go through paintNavIcon, whether they end up in a
 * pixmap or on a button. One application-wide tracker records the reason of the latest FocusIn,
 * and showsFocusRing reads it at paint time. It sees only events after its creation, so it must
 * exist before a widget that asks for a ring gains focus.
 */
#include "features/projects/presentation/shell/shell_style.h"
#include "core/theme/color_style.h"

#include "core/theme/app_theme.h"
#include "core/theme/app_theme_mode.h"
#include "core/theme/apply_theme.h"
#include "platform/fonts/icon_font.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace tellwick::projects {

namespace {

// The colours that tell the built-in looks apart.
class AccessibleHeading : public QAccessibleWidget {
 public:
  explicit AccessibleHeading(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Heading) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return widget()->accessibleName();
    return QAccessibleWidget::text(t);
  }
};

// Returning null hands the object on to Qt's other factories, so unmarked widgets keep their usual
// interface.
QAccessibleInterface* headingFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr || !widget->property(kAccessibleHeadingProperty).toBool()) return nullptr;
  return new AccessibleHeading(widget);
}

// Remembers why the newest focus arrived, for whichever widget has it now.
class FocusReasonTracker : public QObject {
 public:
  FocusReasonTracker() { qApp->installEventFilter(this); }
  Qt::FocusReason reason() const { return reason_; }

 protected:
  // Only listens: returning false lets every event continue to its receiver.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) reason_ = static_cast<QFocusEvent*>(event)->reason();
    return false;
  }

 private:
  Qt::FocusReason reason_ = Qt::OtherFocusReason;
};

FocusReasonTracker& focusTracker() {
  // Lives as long as the application it listens to.
  static FocusReasonTracker* tracker = new FocusReasonTracker;
  return *tracker;
}

}  // namespace

bool showsFocusRing(const QWidget* widget) {
  if (!widget->hasFocus()) return false;
  const Qt::FocusReason reason = focusTracker().reason();
  return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

ColorScheme schemeOf(const ThemeData& theme) { return theme.colorScheme.resolved(); }

// A weight of 0 or less keeps the style's own.
QFont styleFont(const TextStyle& style, int weight) {
  TextStyle adjusted = style;
  if (weight > 0) adjusted.fontWeight = weight;
  return toFont(adjusted);
}

QPixmap iconPixmap(NavIcon icon, int size, const QColor& color, qreal dpr) {
  // The buffer is in device pixels: size 24 at dpr 2 gives 48 by 48. With the ratio set before
  // painting starts, the painter still works in a 24 by 24 area.
  QPixmap pixmap(QSize(size, size) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintNavIcon(painter, QRectF(0, 0, size, size), icon, color);
  return pixmap;
}

void paintNavIcon(QPainter& painter, const QRectF& rect, NavIcon icon, const QColor& color) {
  painter.save();
  painter.setPen(color);
  fonts::paintIcon(painter, rect, QString::fromLatin1(icon.name), icon.outlined);
  painter.restore();
}

void markAsAccessibleHeading(QWidget* widget) {
  // The static runs the installation on the first call only, however many widgets are marked.
  static const bool installed = [] {
    QAccessible::installFactory(headingFactory);
    return true;
  }();
  Q_UNUSED(installed);
  widget->setProperty(kAccessibleHeadingProperty, true);
}

ShellIconButton::ShellIconButton(NavIcon icon, const QString& tooltip, const ThemeData& theme, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), theme_(theme) {
  // Starts the tracker before this button can get focus. If the first paint created it, the
  // FocusIn would be missed and the reason would still be OtherFocusReason, so no ring would show.
  focusTracker();
  setFixedSize(48, 48);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  setTooltipText(tooltip);
}

void ShellIconButton::setIcon(NavIcon icon) {
  icon_ = icon;
  update();
}

void ShellIconButton::setIconColor(const QColor& color) {
  iconColor_ = color;
  update();
}

void ShellIconButton::setBadgeDot(bool shown) {
  badgeDot_ = shown;
  update();
}

void ShellIconButton::setBadgeCount(int count) {
  badgeCount_ = std::max(0, count);
  update();
}

void ShellIconButton::setTooltipText(const QString& tooltip) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
}

void ShellIconButton::paintEvent(QPaintEvent*) {
  const ColorScheme s = schemeOf(theme_);
  // An iconColor_ that was never set is invalid and selects the scheme's colour.
  const QColor fg = iconColor_.isValid() ? iconColor_ : s.onSurfaceVariant;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle = QRectF(rect()).adjusted(4, 4, -4, -4);
  const QColor layer = isDown() ? faded(fg, 0.12) : (underMouse() ? faded(fg, 0.08) : QColor(Qt::transparent));
  if (layer.alpha() > 0 && !theme_.extension.isEink) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(layer);
    painter.drawEllipse(circle);
  }
  if (showsFocusRing(this)) {
    painter.setPen(QPen(s.primary, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
  }
  const QColor drawn = isEnabled() ? fg : faded(s.onSurface, 0.38);
  paintNavIcon(painter, QRectF(12, 12, 24, 24), icon_, drawn);
  if (badgeDot_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.error);
    painter.drawEllipse(QRectF(30, 12, 8, 8));
  }
  if (badgeCount_ > 0) {
    const QString text = badgeCount_ > 99 ? QStringLiteral("99+") : QString::number(badgeCount_);
    QFont font = styleFont(theme_.textTheme.labelSmall);
    font.setPixelSize(10);
    painter.setFont(font);
    // The minimum of 16 equals the height, so with corner radius 8 a short count is a circle: a
    // digit 6 pixels wide needs 14 and gets 16. Longer texts stretch it into a pill.
    const double w = std::max(16.0, QFontMetricsF(font).horizontalAdvance(text) + 8);
    const QRectF badge(26, 6, w, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.error);
    painter.drawRoundedRect(badge, 8, 8);
    painter.setPen(s.onError);
    painter.drawText(badge, Qt::AlignCenter, text);
  }
}

namespace {

class OutsidePressFilter : public QObject {
 public:
  // The dialog is the parent and owns the filter, which is why dismissOnOutsidePress keeps no
  // pointer to it.
  explicit OutsidePressFilter(QDialog* dialog) : QObject(dialog), dialog_(dialog) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress || !dialog_ || !dialog_->isVisible()) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Child widgets are skipped; a press counts only when it is delivered to a top-level widget.
    if (widget == nullptr || !widget->isWindow()) return false;
    // Presses inside the dialog or in a popup it opened are its own.
    if (widget == dialog_ || dialog_->isAncestorOf(widget) || widget->windowType() == Qt::Popup ||
        widget->windowType() == Qt::ToolTip) {
      return false;
    }
    dialog_->reject();
    // Consumes the press, so that it closes the dialog without also acting on the window it hit.
    return true;
  }

 private:
  QPointer<QDialog> dialog_;
};

}  // namespace

void dismissOnOutsidePress(QDialog* dialog) { new OutsidePressFilter(dialog); }

void paintHairline(QPainter& painter, const QLineF& line, const QColor& color, double width) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Pen width 0 is cosmetic, one device pixel at any scale, so the requested width becomes colour
  // strength instead: 0.5 passes 0.5 to faded. Widths above 1 are clamped and give a full-strength
  // line, not a thicker one. Antialiasing is off to keep the line from spreading over two pixel
  // rows.
  painter.setPen(QPen(faded(color, std::clamp(width, 0.0, 1.0)), 0));
  painter.drawLine(line);
  painter.restore();
}

}  // namespace tellwick::projects
