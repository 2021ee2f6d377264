#pragma once

// The page-layout editor's editing surface: one page with its elements
// under a zoom-and-pan view, margin guides, the grid and rulers, the flow
// arrows of the selected chain and the selection overlay; the proof picture
// under the editing marks once there is one. It keeps no document state:
// gestures and keys are reported through the callbacks in points, and the
// host hands back new inputs.
//
// Coordinates: the scene is the page with a 48-point gutter on every side;
// the view maps a scene point q to s·q + t (uniform scale s in 0.25 … 4,
// translation t). Element and page-local positions have their origin at the
// page's top-left corner, scene point (48, 48).

#include <QHash>
#include <QSet>
#include <QPixmap>
#include <QPointF>
#include <QTransform>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "features/page_layout/data/proof/proof_renderer.h"
#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/domain/entities/layout_page.h"
#include "features/page_layout/presentation/widgets/layout_element_widget.h"
#include "features/page_layout/presentation/widgets/painters/layout_layer_cache.h"
#include "features/page_layout/presentation/widgets/painters/tiled_copy.h"
#include "features/page_layout/presentation/widgets/selection_overlay.h"
#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::page_layout {

inline constexpr double kCanvasGutter = 48;
inline constexpr double kCanvasMinZoom = 0.25;
inline constexpr double kCanvasMaxZoom = 4.0;
inline constexpr double kNudgeStep = 4.5;
inline constexpr double kNudgeShiftStep = 18;

// The view's transform, owned by the host; the canvas listens to it.
class LayoutViewTransform {
 public:
  const QTransform& value() const { return value_; }
  // The largest scale on an axis.
  double scale() const;
  void setValue(const QTransform& value);
  int addListener(std::function<void()> listener);
  void removeListener(int id);

 private:
  QTransform value_;
  std::map<int, std::function<void()>> listeners_;
  int nextId_ = 0;
};

struct LayoutCanvasInputs {
  LayoutPage page;
  std::vector<LayoutElement> elements;  // any order, visible or not
  workspace::DesignTheme theme;
  std::optional<QString> selectedElementId;
  bool isDragging = false;
  std::optional<QPointF> dragOffset;  // points, while dragging
  bool gridVisible = false;
  double gridSpacing = 18;  // points
  bool rulersVisible = false;
  QHash<QString, QByteArray> imageCache;
  ProofImagePtr proofImage;
};

struct LayoutCanvasCallbacks {
  std::function<void(QPointF pagePosition)> onBackgroundTap;
  std::function<void(const LayoutElement&)> onElementTap;
  std::function<void(const QString& elementId, QPointF localStart)> onDragStart;
  std::function<void(QPointF deltaPoints, bool shift)> onDragUpdate;
  std::function<void(const QString& elementId)> onDragEnd;
  // Escape during a move drag: nothing is to be recorded.
  std::function<void(const QString& elementId)> onDragCancel;
  std::function<void(double dx, double dy)> onNudge;
  std::function<void(ResizeHandle)> onResizeStart;
  std::function<void(const QString& elementId, double x, double y, double width, double height)> onResizeUpdate;
  std::function<void(const QString& elementId)> onResizeEnd;
  // Escape during a resize: the start bounds were reported back already.
  std::function<void(const QString& elementId)> onResizeCancel;
  std::function<void(const LayoutElement&)> onShowContinuationMenu;
};

// What a press lands on, top first.
struct CanvasHit {
  enum class Kind { handle, selectedElement, element, page, backdrop };
  Kind kind = Kind::backdrop;
  std::optional<ResizeHandle> handle;
  const LayoutElement* element = nullptr;
  QPointF pagePosition;
};

// The page size in points: the page's own, else the theme's, else 432 × 648.
QSizeF resolvePageSize(const LayoutPage& page, const workspace::DesignTheme& theme);
// Top, bottom, left (inside) and right (outside) margins in points, 72 when unset.
struct CanvasMargins {
  double top = 72, bottom = 72, left = 72, right = 72;
};
CanvasMargins resolveMargins(const workspace::DesignTheme& theme);
// The elements by ascending z.
std::vector<const LayoutElement*> sortedByZ(const std::vector<LayoutElement>& elements);
// The 1-based place of a flow frame in its chain; none outside one.
std::optional<int> chainPosition(const LayoutElement& element, const std::vector<LayoutElement>& elements);

class LayoutCanvas : public QWidget {
  Q_OBJECT

 public:
  LayoutCanvas(LayoutViewTransform* transform, QWidget* parent = nullptr);
  ~LayoutCanvas() override;

  void setCallbacks(LayoutCanvasCallbacks callbacks) { callbacks_ = std::move(callbacks); }
  // Which font families ship with the application (text frames use them).
  void setShippedFonts(ShippedFontFamily isShipped);
  // A rebuild with new inputs; a new transform holder moves the listener.
  void setInputs(LayoutCanvasInputs inputs);
  void setTransformHolder(LayoutViewTransform* transform);
  const LayoutCanvasInputs& inputs() const { return inputs_; }

  double pageWidthPt() const { return pageWidthPt_; }
  double pageHeightPt() const { return pageHeightPt_; }
  CanvasMargins margins() const { return resolveMargins(inputs_.theme); }
  double currentScale() const { return currentScale_; }
  const QTransform& viewTransform() const { return transform_->value(); }
  // Zoom-dependent layers were rebuilt this many times (pans rebuild none).
  int zoomRebuilds() const { return zoomRebuilds_; }

  // About the viewport's centre, clamped to 0.25 … 4; nothing before the
  // first layout.
  void zoomTo(double zoom);
  void fitToView();
  void fitToViewWithSize(double width, double height);
  // Keeps the scene point under `focal` (viewport pixels) in place.
  void zoomToPoint(QPointF focal, double zoom);

  // Viewport point of a page-local point, and back.
  QPointF pageToView(QPointF page) const;
  QPointF viewToPage(QPointF view) const;
  CanvasHit hitTest(QPointF viewPoint) const;
  const ElementSelectionOverlay& overlay() const { return overlay_; }
  bool isGestureActive() const { return gesture_ != Gesture::none; }

  // Drops the painted layers, so the next frame paints everything.
  void invalidateLayers();
  // Off: every element is painted from its view each frame, never from a
  // kept copy (what the copies must look like).
  void setPaintsFromCopies(bool on);

  // How much laying out one frame may do for elements never painted before
  // (text frames weigh by their length, every copy by its pixels at the
  // zoom, see layoutCost): the rest shows as
  // an outline and is laid out by the frames that follow at once, so a
  // crowded page opens within a frame. Zero: no limit.
  static constexpr int kFrameLayoutBudget = 16;
  static constexpr int kFollowUpBudgetFactor = 6;
  void setFrameLayoutBudget(int budget) { frameBudget_ = budget; }
  // Whether the last frame left elements as outlines; a frame that follows
  // is on its way.
  bool layoutsPending() const { return layoutsPending_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class Gesture { none, pending, move, resize, pan };

  void onTransformChanged();
  void applyTransform(QTransform next, bool keepInBounds);
  QTransform bounded(QTransform t) const;
  const LayoutElement* findElement(const QString& id) const;
  const LayoutElement* selectedElement() const;
  // Where an element shows now: the drag offset or the live resize bounds.
  QRectF displayedBounds(const LayoutElement& element) const;
  bool isSelected(const LayoutElement& element) const;
  bool movable(const LayoutElement& element) const;
  void beginGesture(QPointF at);
  void endGesture(bool cancelled);
  void updateHoverCursor(QPointF at);
  void syncOverlay();

  // Painting.
  QTransform pageTransform() const;  // page points to view pixels
  bool hasProof() const;
  // The backdrop, the page with its shadow, the proof when there is one,
  // the margin guides and the grid.
  void paintBase(QPainter& painter, const QRect& area);
  // The base as a picture of the whole view, made again when what it shows changes.
  const TiledCopy& keptBase(const QPainter& painter);
  void paintBaseAfresh(QPainter& painter, const QRect& area, bool withBackdrop = true);
  static constexpr QRgb kBackdrop = 0xFFE0E0E0;
  TiledCopy base_;
  std::vector<double> baseKey_;
  void paintPage(QPainter& painter);
  // The visible elements of z ranks [fromRank, toRank) inside `exposed`
  // (logical pixels), the selected one left out when `withSelected` is off;
  // over `base` when given, which is drawn only where no opaque copy hides it.
  void paintElements(QPainter& painter, const QRect& exposed, std::size_t fromRank, std::size_t toRank,
                     bool withSelected, const TiledCopy* base = nullptr);
  void paintElement(QPainter& painter, const LayoutElement& element, QRectF bounds, LayoutElementLayers layers);
  // Where the element's outline goes (device pixels) until its first layout
  // is made.
  QRect outlineBox(const QPainter& painter, const LayoutElement& shown, double ratio) const;
  // Whether the frame's budget lets the element's first copy be made now.
  bool mayMakeFirstCopy(const LayoutElement& element, double pixelsPerPoint);
  int frameBudget_ = kFrameLayoutBudget;
  double budgetLeft_ = 0;  // < 0: no limit in this frame
  bool layoutsPending_ = false;
  bool followUpQueued_ = false;
  bool followUpFrame_ = false;
  QSet<QString> laidOut_;  // elements painted from their views once
  LayoutElement shownAt(const LayoutElement& element, QRectF bounds) const;
  // The elements below and above the selected one, painted once per view
  // while a gesture or a selection keeps the rest unchanged.
  struct ElementLayer {
    TiledCopy copy;
    bool valid = false;
  };
  void ensureLayers();
  bool layerInputsMatch(const LayoutCanvasInputs& next) const;

  LayoutViewTransform* transform_ = nullptr;
  int listenerId_ = -1;
  LayoutCanvasInputs inputs_;
  LayoutCanvasCallbacks callbacks_;
  std::vector<const LayoutElement*> sorted_;
  double pageWidthPt_ = 432;
  double pageHeightPt_ = 648;
  double currentScale_ = 1;
  int zoomRebuilds_ = 0;
  ElementSelectionOverlay overlay_;
  LayoutElementWidget elementView_;
  LayoutLayerCache stillLayers_;
  ShippedFontFamily isShipped_;

  // The gesture under way.
  Gesture gesture_ = Gesture::none;
  Qt::MouseButton button_ = Qt::NoButton;
  CanvasHit pressHit_;
  QString gestureElementId_;
  QPointF pressPoint_;
  QPointF lastPoint_;
  Qt::KeyboardModifiers pressModifiers_;
  QTransform gestureStartTransform_;
  bool panOnly_ = false;

  // Each element's painted view at the current zoom, blitted by later
  // frames until the element, the zoom or what it shows changes.
  struct Sprite {
    LayoutElement element;  // at (0, 0)
    double scale = 0;
    double ratio = 0;
    const char* image = nullptr;
    std::optional<int> chainPosition;
    QRectF bounds;  // points, about the element's corner
    QPointF phase;  // device pixels, where the bounds start in the first pixel
    TiledCopy copy;
    bool used = false;
  };
  LayoutElementPaint paintInputs(const LayoutElement& element, LayoutElementLayers layers) const;
  // The element's kept copy for the painter's zoom, made when missing or
  // stale; none where it is painted directly. `origin` gets its top-left
  // device pixel.
  std::shared_ptr<const Sprite> spriteFor(const QPainter& painter, const LayoutElement& element, const LayoutElement& shown,
                          QPoint& origin);
  void trimSprites();
  // Shared, so a frame's list of copies outlives the map's own rehashing.
  QHash<QString, std::shared_ptr<Sprite>> sprites_;
  bool paintsFromCopies_ = true;

  // The z ranks of the elements (all but the selected one, whose place a
  // gesture changes) whose painted bounds meet each 64-point cell of the
  // page and its gutter, so a frame looks only at the cells it shows.
  void rebuildIndex();
  std::vector<std::size_t> ranksMeeting(const QRectF& visible, std::size_t fromRank, std::size_t toRank,
                                        bool withSelected) const;
  std::vector<QRectF> paintBounds_;  // by rank
  std::vector<std::vector<std::size_t>> cells_;
  int cellColumns_ = 0;
  int cellRows_ = 0;
  std::optional<std::size_t> selectedRank_;
  mutable std::vector<unsigned> seen_;
  mutable unsigned seenStamp_ = 0;

  ElementLayer below_;
  ElementLayer above_;
  QTransform layerTransform_;
  QSize layerSize_;
  QString layerSelectedId_;
};

}  // namespace tellwick::page_layout
