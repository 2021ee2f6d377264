#pragma once

// The red mark of a text frame whose text does not fit: a 12 × 12 square
// with a white "+", and the tooltip the canvas shows over it.

#include <QRectF>
#include <QString>

#include "features/page_layout/presentation/widgets/element_renderers/render_text.h"

class QPainter;

namespace tellwick::page_layout {

class OversetIndicator {
 public:
  static constexpr double kSize = 12;
  static constexpr unsigned kColor = 0xFFF44336;
  static QString tooltip();

  OversetIndicator();
  // Paints the mark filling `rect` (kSize square).
  void paint(QPainter& painter, const QRectF& rect) const;

 private:
  RenderText plus_;
};

}  // namespace tellwick::page_layout
