#pragma once

// What the canvas paints besides its own page and overlay, each in page
// coordinates (points, origin at the page's top-left corner) on a painter
// already carrying the view's zoom: the margin guides and the grid, the
// rulers, the flow-chain arrows, the element views and their editing marks.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "features/page_layout/domain/entities/layout_element.h"

class QPainter;

namespace tellwick::page_layout {

struct PageLayersInput {
  double pageWidth = 0, pageHeight = 0;
  double marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0;
  bool gridVisible = false;
  double gridSpacing = 0;
  bool rulersVisible = false;
  double zoom = 1;
};

void paintMarginsAndGrid(QPainter& painter, const PageLayersInput& input);
void paintRulers(QPainter& painter, const PageLayersInput& input);
void paintFlowChain(QPainter& painter, const std::vector<LayoutElement>& elements, const QString& selectedId);
// The element at its own x, y, width and height (already moved for a drag).
void paintCanvasElement(QPainter& painter, const LayoutElement& element, const QHash<QString, QByteArray>& images,
                        std::optional<int> chainPosition, double zoom);
// The marks that stay visible over a proof picture.
void paintCanvasAdornments(QPainter& painter, const LayoutElement& element, std::optional<int> chainPosition,
                           double zoom);

}  // namespace tellwick::page_layout
