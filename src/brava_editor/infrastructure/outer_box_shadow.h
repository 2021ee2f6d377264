#pragma once

// A box shadow painted only outside its box, so a shadow over a lens never
// darkens the lens. The blur is a separable Gaussian of the shape's alpha;
// the shape is then cut out. Images are kept per size and device pixel ratio.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <map>
#include <tuple>

class QPainter;

namespace tellwick::editor {

class OuterBoxShadow {
 public:
  OuterBoxShadow(QColor color, QPointF offset, double blurRadius, double spreadRadius)
      : color_(color), offset_(offset), blurRadius_(blurRadius), spread_(spreadRadius) {}

  // The Gaussian's sigma for a blur radius: r × 0.57735 + 0.5, 0 without blur.
  static double sigmaForBlurRadius(double blurRadius);
  // How far the shadow reaches beyond the box.
  double extent() const;
  // Paints the shadow of a rounded box (logical coordinates of the painter).
  void paint(QPainter& painter, const QRectF& box, double cornerRadius, double devicePixelRatio = 1) const;
  // The shadow image of a box at the origin, `extent` pixels of margin each side.
  QImage image(const QSizeF& boxSize, double cornerRadius, double devicePixelRatio) const;
  int cachedImages() const { return static_cast<int>(cache_.size()); }

 private:
  QColor color_;
  QPointF offset_;
  double blurRadius_;
  double spread_;
  mutable std::map<std::tuple<int, int, int, int>, QImage> cache_;
};

}  // namespace tellwick::editor
