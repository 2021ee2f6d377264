/*
 * Renders icons to pixmaps, draws hairlines, and closes a dialog when a press lands on another
 * window. The pixmap helper goes through the same painter routine that widgets can call directly.
 * The dismissal is an application-wide event filter parented to its dialog, so it needs a running
 * QApplication and goes away with the dialog.
 */
#include "core/widgets/shell_style.h"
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


QPixmap iconPixmap(NavIcon icon, int size, const QColor& color, qreal dpr) {
  // The buffer is allocated in device pixels: size 20 at dpr 2 gives 40 by 40. Setting the ratio
  // before the painter opens lets the drawing below keep using logical coordinates from 0 to 20.
  QPixmap pixmap(QSize(size, size) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  // A new pixmap's contents are undefined until it is filled.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintNavIcon(painter, QRectF(0, 0, size, size), icon, color);
  return pixmap;
}

void paintNavIcon(QPainter& painter, const QRectF& rect, NavIcon icon, const QColor& color) {
  paintHomeIcon(painter, rect, QString::fromLatin1(icon.name), color, icon.outlined);
}

namespace {

class OutsidePressFilter : public QObject {
 public:
  explicit OutsidePressFilter(QDialog* dialog) : QObject(dialog), dialog_(dialog) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter sees events for the whole application, so the cheap type test comes first.
    if (event->type() != QEvent::MouseButtonPress || !dialog_ || !dialog_->isVisible()) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !widget->isWindow()) return false;
    // Presses inside the dialog or in a popup it opened are its own.
    if (widget == dialog_ || dialog_->isAncestorOf(widget) || widget->windowType() == Qt::Popup ||
        widget->windowType() == Qt::ToolTip) {
      return false;
    }
    dialog_->reject();
    // Swallows the press, so the window under it doesn't act on the same click that closed the
    // dialog.
    return true;
  }

 private:
  QPointer<QDialog> dialog_;
};

}  // namespace

// Nothing keeps the pointer because the dialog, as parent, deletes the filter.
void dismissOnOutsidePress(QDialog* dialog) { new OutsidePressFilter(dialog); }

void paintHairline(QPainter& painter, const QLineF& line, const QColor& color, double width) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // The width turns into a fade factor, so 0.5 fades the colour by 0.5 and anything above 1 counts
  // as 1. Pen width 0 is cosmetic: one pixel, however the painter is scaled.
  painter.setPen(QPen(faded(color, std::clamp(width, 0.0, 1.0)), 0));
  painter.drawLine(line);
  painter.restore();
}

}  // namespace tellwick::projects
