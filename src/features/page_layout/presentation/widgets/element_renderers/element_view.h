#pragma once

// An element's laid-out view: built once from one element value by its
// renderer, then painted as often as the canvas repaints. Views paint in
// element-local points, the box (0, 0, width, height), and never change the
// element.

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <optional>

#include "features/page_layout/domain/usecases/layout_text_style.h"
#include "features/page_layout/presentation/widgets/layout_element_widget.h"

class QPainter;

namespace tellwick::page_layout {

class RenderText;

// What a renderer lays an element out with, besides the element.
struct ElementViewInputs {
  QSizeF size;             // the element's safe size in points
  double pixelScale = 1;   // device pixels per point the view is laid out for
  QByteArray imageBytes;   // image frames
  // Image frames: the bytes' picture decoded already (frames showing the
  // same picture decode it once); none: decoded from the bytes.
  std::optional<QImage> picture;
  std::optional<int> chainPosition;  // flow frames
  LayoutTextStyle textStyle;         // text frames
  // Text frames: the text laid out before at the same width, font and
  // content (a resize that changes only the height lays nothing out again).
  std::shared_ptr<const RenderText> laidText;
};

class ElementView {
 public:
  virtual ~ElementView() = default;
  virtual void paint(QPainter& painter, LayoutElementLayers layers) const = 0;
  // The overset mark in element-local points, when it shows.
  virtual std::optional<QRectF> oversetMarkRect() const { return std::nullopt; }
  // The laid-out text a later view of the same width may take over.
  virtual std::shared_ptr<const RenderText> laidText() const { return nullptr; }
};

}  // namespace tellwick::page_layout
