/*
 * Rounds a character count to tenths of a page and formats that same rounded figure, so the number
 * and the label cannot disagree.
 */
#include "features/editor/data/services/page_count_estimator.h"

#include <algorithm>
#include <cmath>

namespace tellwick::editing {

double PageCountEstimator::estimate(qint64 characterCount) {
  if (characterCount <= 0) return 0;
  const double pages = std::max(static_cast<double>(characterCount) / kCharactersPerPage, 0.1);
  return std::max(std::round(pages * 10) / 10, 0.1);  // std::round: half away from zero
}

QString PageCountEstimator::label(qint64 characterCount) {
  const double pages = estimate(characterCount);
  // Tested after rounding: 3,500 characters are 1.026 pages, rounded to 1.0, so the label is "~1
  // pg".
  const bool whole = pages == std::floor(pages);
  return QStringLiteral("~") + (whole ? QString::number(static_cast<qint64>(pages)) : QString::number(pages, 'f', 1)) +
         QStringLiteral(" pg");
}

}  // namespace tellwick::editing
