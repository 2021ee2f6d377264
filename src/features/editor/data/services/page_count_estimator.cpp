#include "features/editor/data/services/page_count_estimator.h"

#include <cmath>

namespace tellwick::editing {

double PageCountEstimator::estimate(int characterCount) {
  if (characterCount <= 0) return 0;
  const double pages = std::max(0.1, double(characterCount) / kCharactersPerPage);
  return std::max(0.1, std::round(pages * 10) / 10);
}

QString PageCountEstimator::label(int characterCount) {
  const double pages = estimate(characterCount);
  const bool whole = std::fabs(pages - std::round(pages)) < 1e-9;
  return QStringLiteral("~") + (whole ? QString::number(qint64(std::llround(pages))) : QString::number(pages, 'f', 1)) +
         QStringLiteral(" pg");
}

}  // namespace tellwick::editing
