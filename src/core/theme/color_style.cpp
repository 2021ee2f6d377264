#include "core/theme/color_style.h"

#include <algorithm>

namespace tellwick {

QColor withAlpha(QColor color, int alpha) {
  color.setAlpha(std::clamp(alpha, 0, 255));
  return color;
}

QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
  return color;
}

QColor faded(QColor color, double factor) {
  color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
  return color;
}

QString cssColor(const QColor& color) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alpha());
}

}  // namespace tellwick
