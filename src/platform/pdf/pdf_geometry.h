#pragma once

// Geometry of the PDF builder. One unit is one PDF point (1/72 inch).
// Coordinates run from a page's (or an element's) top-left corner, y growing
// downwards.

#include <QSizeF>
#include <limits>

namespace tellwick::pdf {

inline constexpr double kPdfInfinity = std::numeric_limits<double>::infinity();

// A size that is zero, negative or not a number becomes 0; +infinity stays.
double clampSize(double value);

// Minimum and maximum width and height an element may take.
struct PdfBoxConstraints {
  double minWidth = 0;
  double maxWidth = kPdfInfinity;
  double minHeight = 0;
  double maxHeight = kPdfInfinity;

  static PdfBoxConstraints tight(double width, double height);
  static PdfBoxConstraints loose(double maxWidth, double maxHeight);

  bool hasBoundedWidth() const { return maxWidth < kPdfInfinity; }
  bool hasBoundedHeight() const { return maxHeight < kPdfInfinity; }
  double constrainWidth(double width) const;
  double constrainHeight(double height) const;
  QSizeF constrain(QSizeF size) const;
  // The same maxima with the minima dropped.
  PdfBoxConstraints loosened() const;
  PdfBoxConstraints withMaxHeight(double height) const;
  // Every bound cleaned with clampSize and the minima kept at most the maxima.
  PdfBoxConstraints normalized() const;
};

struct PdfEdgeInsets {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  static PdfEdgeInsets all(double v) { return {v, v, v, v}; }
  static PdfEdgeInsets symmetric(double horizontal, double vertical) {
    return {horizontal, vertical, horizontal, vertical};
  }
  double horizontal() const { return left + right; }
  double vertical() const { return top + bottom; }
};

// A page size with margins, in points.
struct PdfPageFormat {
  double width = 612;
  double height = 792;
  double marginTop = 72;
  double marginBottom = 72;
  double marginLeft = 72;
  double marginRight = 72;
  // Facing pages: the left margin is the inside one on odd pages, so even
  // pages swap left and right.
  bool mirrored = false;

  static PdfPageFormat letter() { return {}; }
  static PdfPageFormat a4() { return {595.28, 841.89, 72, 72, 72, 72}; }

  double availableWidth() const;
  double availableHeight() const;
  // Sizes cleaned with clampSize; margins that leave no room are reduced.
  PdfPageFormat normalized() const;
  // The margins as they stand on the given page of the whole document (from 1).
  PdfPageFormat onPage(int pageNumber) const;
};

}  // namespace tellwick::pdf
