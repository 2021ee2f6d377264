/*
 * Paints a clickable strip by hand and turns mouse and keyboard activation into one call of
 * onOpen_. The constructor fixes the height and the accessible texts, and paintEvent lays out
 * icon, elided text and arrow from the current width. Hovering only flips hovered_ and asks for a
 * repaint. An empty callback is allowed: the strip still paints and takes focus.
 */
#include "features/get_the_app/presentation/get_the_app_banner.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "core/theme/color_style.h"
#include "core/theme/text_theme.h"
#include "core/widgets/icon_button.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::get_the_app {

namespace {

constexpr int kHeight = 36;
const QString kText = QStringLiteral("Get tellwick on your other devices");

}  // namespace

GetTheAppBanner::GetTheAppBanner(const ThemeData& theme, std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent), theme_(theme), onOpen_(std::move(onOpen)) {
  setObjectName(QStringLiteral("getTheAppBanner"));
  setAccessibleName(kText);
  setAccessibleDescription(QStringLiteral("Opens the downloads page"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize GetTheAppBanner::sizeHint() const { return {320, kHeight}; }

void GetTheAppBanner::paintEvent(QPaintEvent*) {
  const ColorScheme s = theme_.colorScheme.resolved();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), withOpacity(s.primaryContainer, hovered_ ? 0.55 : 0.35));
  painter.setPen(withOpacity(s.primary, 0.25));
  // Half a pixel up centres the one-pixel pen on the bottom pixel row, which keeps the line sharp
  // under antialiasing.
  painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
  const QColor ink = s.onPrimaryContainer;
  painter.setPen(ink);
  const int icon = 18;
  const int top = (height() - icon) / 2;
  fonts::paintIcon(painter, QRectF(16, top, icon, icon), QStringLiteral("devices"), true);
  QFont font = toFont(theme_.textTheme.labelLarge);
  painter.setFont(font);
  // Text starts at 16 + 18 + 10 = 44 and stops 8 short of the arrow: 320 wide leaves 234, ending
  // at 278 with the arrow at 286.
  const QRect textRect(16 + icon + 10, 0, width() - (16 + icon + 10) - 16 - icon - 8, height());
  painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font).elidedText(kText, Qt::ElideRight, textRect.width()));
  fonts::paintIcon(painter, QRectF(width() - 16 - icon, top, icon, icon), QStringLiteral("arrow_forward"), true);
  if (hasFocus() && showsFocusRing(this)) {
    painter.setPen(QPen(s.primary, 2));
    painter.setBrush(Qt::NoBrush);
    // The inset of 1 keeps the whole two-pixel stroke inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

void GetTheAppBanner::mouseReleaseEvent(QMouseEvent* event) {
  // A release after dragging off the strip still arrives here, so the position check lets the user
  // cancel a press.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen_) onOpen_();
}

void GetTheAppBanner::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    if (onOpen_) onOpen_();
    return;
  }
  // Other keys go to the base class, which leaves them unhandled so that a parent can take them.
  QWidget::keyPressEvent(event);
}

void GetTheAppBanner::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void GetTheAppBanner::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

}  // namespace tellwick::get_the_app
