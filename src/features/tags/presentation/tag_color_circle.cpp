/*
 * Paints one round colour button and names it for screen readers. The hex text given at
 * construction decides fill, mark and name for good; only the selection changes later, set from
 * outside, as a click does not select the circle by itself.
 */
#include "features/tags/presentation/tag_color_circle.h"

#include <QPainter>

#include "core/theme/color_style.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::tags {

// fromRgba() keeps the alpha byte, which the QColor constructor taking the same number would
// ignore.
QColor tagQColor(Argb argb) { return QColor::fromRgba(argb); }

QColor tagNeutralColor(const ColorScheme& scheme) {
  return scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface;
}

TagColorCircle::TagColorCircle(std::optional<std::string> hex, const ThemeData& theme, QWidget* parent)
    : QAbstractButton(parent), hex_(std::move(hex)), theme_(theme) {
  setFixedSize(36, 36);
  setCursor(Qt::PointingHandCursor);
  // Read out by the palette's colour name; a colour off the palette by its code.
  QString name = QStringLiteral("No color");
  if (hex_) {
    name = QString::fromStdString(*hex_);
    for (const TagColor& c : tagColorPalette()) {
      // The loop needs no early exit: once `name` holds a colour's name, it no longer equals any
      // "#" code.
      if (QString::fromLatin1(c.hex).compare(name, Qt::CaseInsensitive) == 0) name = QString::fromLatin1(c.name);
    }
  }
  setAccessibleName(name);
}

void TagColorCircle::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void TagColorCircle::paintEvent(QPaintEvent*) {
  const ColorScheme scheme = theme_.colorScheme.resolved();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
  // A text that cannot be parsed gets the neutral fill but no "block" mark, as the mark depends on
  // hex_ alone.
  const auto value = hex_ ? parseTagColor(*hex_) : std::nullopt;
  painter.setPen(Qt::NoPen);
  painter.setBrush(value ? tagQColor(*value) : tagNeutralColor(scheme));
  painter.drawEllipse(circle);
  if (!hex_) {
    painter.setPen(scheme.onSurfaceVariant);
    fonts::paintIcon(painter, circle.adjusted(8, 8, -8, -8), QStringLiteral("block"), false);
  }
  painter.setBrush(Qt::NoBrush);
  if (selected_) {
    painter.setPen(QPen(scheme.primary, 3));
    // Inset by half the pen's width, so the ring of 3 stays inside the filled circle of 32.
    painter.drawEllipse(circle.adjusted(1.5, 1.5, -1.5, -1.5));
  } else {
    painter.setPen(QPen(withOpacity(scheme.outline, 0.3), 1));
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

}  // namespace tellwick::tags
