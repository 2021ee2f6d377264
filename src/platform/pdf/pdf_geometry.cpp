/*
 * Turns raw sizes into bounds and margins that layout can use, passing them through clampSize so
 * that NaN and negative values become 0. Constraint and page methods return new values and leave
 * their object unchanged. The two normalized() methods repair a whole struct at once.
 */
#include "platform/pdf/pdf_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tellwick::pdf {

double clampSize(double value) {
  if (std::isnan(value) || value <= 0) return 0;
  return value;
}

PdfBoxConstraints PdfBoxConstraints::tight(double width, double height) {
  const double w = clampSize(width);
  const double h = clampSize(height);
  return {w, w, h, h};
}

PdfBoxConstraints PdfBoxConstraints::loose(double maxWidth, double maxHeight) {
  return {0, clampSize(maxWidth), 0, clampSize(maxHeight)};
}

double PdfBoxConstraints::constrainWidth(double width) const {
  // std::clamp needs its low bound at or below its high one, so a maximum under the minimum is
  // raised to it: with a minimum of 50 and a maximum of 30, a width of 40 gives 50.
  return std::clamp(clampSize(width), minWidth, std::max(minWidth, maxWidth));
}

double PdfBoxConstraints::constrainHeight(double height) const {
  return std::clamp(clampSize(height), minHeight, std::max(minHeight, maxHeight));
}

QSizeF PdfBoxConstraints::constrain(QSizeF size) const {
  return {constrainWidth(size.width()), constrainHeight(size.height())};
}

PdfBoxConstraints PdfBoxConstraints::loosened() const { return {0, maxWidth, 0, maxHeight}; }

PdfBoxConstraints PdfBoxConstraints::withMaxHeight(double height) const {
  PdfBoxConstraints c = *this;
  c.maxHeight = clampSize(height);
  c.minHeight = std::min(c.minHeight, c.maxHeight);
  return c;
}

PdfBoxConstraints PdfBoxConstraints::normalized() const {
  PdfBoxConstraints c{clampSize(minWidth), clampSize(maxWidth), clampSize(minHeight), clampSize(maxHeight)};
  // An infinite minimum would force an infinite size, so it becomes 0 before the maximum caps it.
  if (c.minWidth == kPdfInfinity) c.minWidth = 0;
  if (c.minHeight == kPdfInfinity) c.minHeight = 0;
  c.minWidth = std::min(c.minWidth, c.maxWidth);
  c.minHeight = std::min(c.minHeight, c.maxHeight);
  return c;
}

double PdfPageFormat::availableWidth() const { return clampSize(width - marginLeft - marginRight); }
double PdfPageFormat::availableHeight() const { return clampSize(height - marginTop - marginBottom); }

PdfPageFormat PdfPageFormat::normalized() const {
  // A page cannot be unbounded, so infinity also becomes 0 here, and a width or height of 0 then
  // falls back to the Letter size.
  auto finite = [](double v) { return std::isfinite(v) ? clampSize(v) : 0.0; };
  PdfPageFormat f{finite(width), finite(height), finite(marginTop), finite(marginBottom), finite(marginLeft),
                  finite(marginRight), mirrored};
  if (f.width <= 0) f.width = 612;
  if (f.height <= 0) f.height = 792;
  // Margins that leave no room shrink in proportion, keeping a tenth of the page.
  auto fit = [](double& a, double& b, double extent) {
    // On a page 100 wide, margins of 80 and 40 exceed the room of 90, so both are scaled by 0.75
    // to 60 and 30, leaving 10.
    const double room = extent * 0.9;
    if (a + b > room && a + b > 0) {
      const double scale = room / (a + b);
      a *= scale;
      b *= scale;
    }
  };
  fit(f.marginLeft, f.marginRight, f.width);
  fit(f.marginTop, f.marginBottom, f.height);
  return f;
}

PdfPageFormat PdfPageFormat::onPage(int pageNumber) const {
  PdfPageFormat f = *this;
  if (mirrored && pageNumber % 2 == 0) std::swap(f.marginLeft, f.marginRight);
  return f;
}

}  // namespace tellwick::pdf
