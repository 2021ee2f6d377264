#pragma once

// An image frame: its box (light grey unless it has a fill), the picture
// fitted inside the border and clipped there, or an image placeholder when
// there are no bytes or they are no picture.

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/presentation/widgets/element_renderers/element_view.h"

namespace tellwick::page_layout {

class ImageFrameRenderer {
 public:
  static constexpr unsigned kDefaultFill = 0xFFF5F5F5;
  static std::unique_ptr<ElementView> layout(const LayoutElement& element, const ElementViewInputs& inputs);
  // The picture of `bytes`, premultiplied; null when they are none (or too large).
  static QImage decode(const QByteArray& bytes);

  // Where a picture of `image` size lands in `box` for the fit ("cover",
  // "fill", "none", anything else "contain"), centred.
  static QRectF boxFit(const QString& fit, QSizeF image, const QRectF& box);
};

}  // namespace tellwick::page_layout
