/*
 * Makes variants of a colour and measures how well colours stand out from each other. The alpha
 * functions work on a copy, so the caller's colour stays as it was, and clearestColor() ranks
 * candidates by the ratio contrastRatio() draws from two luminances.
 */
#include "core/theme/color_style.h"

#include <algorithm>
#include <cmath>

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

namespace {

double luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  // The brighter colour goes on top, so argument order does not matter: white and black give 1.05
  // / 0.05 = 21. Alpha plays no part.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor clearestColor(std::initializer_list<QColor> candidates, std::initializer_list<QColor> around) {
  QColor best;
  double bestWeakest = -1;
  for (const QColor& candidate : candidates) {
    if (!candidate.isValid()) continue;
    // 21 is the highest ratio there is, so with no valid colour in `around` the first valid
    // candidate wins.
    double weakest = 21;
    for (const QColor& other : around) {
      if (other.isValid()) weakest = std::min(weakest, contrastRatio(candidate, other));
    }
    if (weakest >= 3.0) return candidate;
    // Weakest contrasts of 2.1 and then 2.6 give the second; a tie keeps the earlier candidate.
    if (weakest > bestWeakest) {
      bestWeakest = weakest;
      best = candidate;
    }
  }
  return best;
}

}  // namespace tellwick
