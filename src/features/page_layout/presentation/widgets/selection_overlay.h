#pragma once

// The selected element's border, its four corner handles and, while a
// handle is dragged, the live size label; and the rules a handle drag
// follows (an 18-point minimum, Alt at the start for a resize about the
// centre, the aspect kept at the corners of an image frame). The canvas
// places it at the element's displayed position and feeds it the pointer;
// it reports bounds through its callbacks and changes no element itself.
//
// Sizes that must look the same at every zoom are divided by the zoom: the
// border is 2 screen pixels, the handles 8, their hit squares at least 48.

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/presentation/cubit/layout_view_cubits.h"

class QPainter;

namespace tellwick::page_layout {

inline constexpr double kMinimumResizePoints = 18;

struct SelectionOverlayCallbacks {
  std::function<void(ResizeHandle)> onResizeStart;
  std::function<void(double x, double y, double width, double height)> onResizeUpdate;
  std::function<void()> onResizeEnd;
  // Escape: the bounds were reported back to where they began.
  std::function<void()> onResizeCancel;
};

class ElementSelectionOverlay {
 public:
  // The corner handles the overlay shows, in paint and hit order.
  static constexpr ResizeHandle kShownHandles[] = {ResizeHandle::topLeft, ResizeHandle::topRight,
                                                   ResizeHandle::bottomLeft, ResizeHandle::bottomRight};

  explicit ElementSelectionOverlay(SelectionOverlayCallbacks callbacks = {}) : callbacks_(std::move(callbacks)) {}

  void setCallbacks(SelectionOverlayCallbacks callbacks) { callbacks_ = std::move(callbacks); }
  // The element as it stands in the editor; during a resize of the same
  // element the overlay keeps its own live bounds.
  void setElement(const LayoutElement& element);
  void setZoom(double zoom) { zoom_ = zoom; }
  const LayoutElement& element() const { return element_; }

  // A zoom that is not positive counts as 1.
  double effectiveZoom() const { return zoom_ > 0 ? zoom_ : 1.0; }
  double handleSize() const { return zoom_ > 0 ? 8.0 / zoom_ : 8.0; }
  double borderWidth() const { return 2.0 / effectiveZoom(); }

  // In the element's own unrotated box, origin at its top-left corner.
  QRectF handleRect(ResizeHandle handle) const;
  QRectF handleHitRect(ResizeHandle handle) const;
  // Locked elements and those of the page's template are not resized here
  // (a template element is overridden first).
  bool hasHandles() const { return !element_.locked && !element_.isTemplateElement; }
  // The handle whose hit square holds `local`; none without handles.
  std::optional<ResizeHandle> handleAt(QPointF local) const;
  static Qt::CursorShape cursorFor(ResizeHandle handle);

  // `symmetric`: Alt was down at the start; it holds for the whole drag.
  void startResize(ResizeHandle handle, bool symmetric);
  // One pointer movement in screen pixels.
  void updateResize(QPointF screenDelta);
  void endResize();
  // Reports the start bounds again and ends without a resize end.
  void cancelResize();

  bool isResizing() const { return resizing_; }
  std::optional<ResizeHandle> activeHandle() const { return resizing_ ? std::optional(handle_) : std::nullopt; }
  // The bounds the element shows now (the live ones during a resize).
  QRectF liveBounds() const;
  // "150.0 x 72.4"
  QString sizeLabelText() const;
  double sizeLabelFontSize() const { return 10.0 / effectiveZoom(); }
  // The label box in the element's box (left edge width / 2 − 40, bottom
  // edge 24 / z below the element).
  QRectF sizeLabelRect() const;

  // Paints in the element's box: the painter's origin is the element's
  // displayed top-left corner, one unit a point.
  void paint(QPainter& painter) const;

 private:
  SelectionOverlayCallbacks callbacks_;
  LayoutElement element_;
  double zoom_ = 1;
  ResizeHandle handle_ = ResizeHandle::bottomRight;
  bool resizing_ = false;
  bool symmetric_ = false;
  double startX_ = 0, startY_ = 0, startWidth_ = 0, startHeight_ = 0;
  double x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  // The size label's font, made once per resize rather than every step.
  void prepareLabelFont() const;
  mutable QFont labelFont_;
  mutable double labelTextHeight_ = 0;
};

}  // namespace tellwick::page_layout
