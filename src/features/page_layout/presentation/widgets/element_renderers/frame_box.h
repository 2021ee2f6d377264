#pragma once

// The box most renderers draw under their content: a fill over the whole
// box and a border inside its edge, optionally with rounded corners.

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <optional>

class QPainter;

namespace tellwick::page_layout {

struct LayoutElement;

struct FrameBox {
  std::optional<QColor> fill;
  std::optional<QColor> border;  // only with a width above 0
  double borderWidth = 0;
  double radius = 0;

  // Fill from `fillColorHex` (else `defaultFill`); border from
  // `borderColorHex` at `borderWidth` when both are given; radius from
  // `cornerRadius` when asked for. Values that cannot be drawn count as 0.
  static FrameBox of(const LayoutElement& element, std::optional<QColor> defaultFill = std::nullopt,
                     bool rounded = false);

  // The width content inside the border is inset by.
  double inset() const { return border ? borderWidth : 0; }
  bool bare() const { return !fill && !border; }
  QPainterPath outline(QSizeF size) const;
  void paint(QPainter& painter, QSizeF size) const;
};

// A dashed outline one screen pixel wide along the box's edge, so an empty
// frame with nothing to draw can still be found on the page.
void paintBareOutline(QPainter& painter, QSizeF size, bool ellipse = false);

// A value from a style that a painter can take: finite, 0 … `max`.
double paintable(double value, double max = 1e5);

}  // namespace tellwick::page_layout
