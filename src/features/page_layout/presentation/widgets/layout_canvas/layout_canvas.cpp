/*
 * Shows a layout page and turns mouse, wheel and key input into callbacks. Edits go out to the
 * owner and come back through setInputs, which renews the paint order, the cell index and the
 * caches. The pan and zoom live in a separate transform object that the canvas listens to. A press
 * stays pending until it moves far enough to be a drag or is released as a tap. Painting combines
 * a kept base picture, a copy per element and, while the selection moves, one layer below it and
 * one above.
 */
#include "features/page_layout/presentation/widgets/layout_canvas/layout_canvas.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QSet>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "features/page_layout/domain/usecases/layout_to_pdf.h"
#include "features/page_layout/presentation/widgets/painters/flow_chain_painter.h"
#include "platform/json/json.h"
#include "features/workspace/domain/usecases/design_page_geometry.h"

namespace tellwick::page_layout {
namespace {

double clampZoom(double zoom) {
  // std::clamp would let NaN through, and one such value would spoil the view transform for good.
  if (!std::isfinite(zoom)) return 1;
  return std::clamp(zoom, kCanvasMinZoom, kCanvasMaxZoom);
}

// One wheel notch (120 units) zooms by a tenth.
constexpr double kWheelStepFactor = 1.1;

bool isArrow(int key) { return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down; }

}  // namespace

// Measures how long the two unit vectors become and takes the longer, so a turned view still
// reports its real scale: m11 = 0 with m12 = 2 gives 2.
double LayoutViewTransform::scale() const {
  const double sx = std::hypot(value_.m11(), value_.m12());
  const double sy = std::hypot(value_.m21(), value_.m22());
  return std::max(sx, sy);
}

void LayoutViewTransform::setValue(const QTransform& value) {
  // Setting an equal value notifies nobody, which also ends loops between listeners that set the
  // transform in turn.
  if (value == value_) return;
  value_ = value;
  // A listener may remove itself.
  const auto listeners = listeners_;
  // The loop walks a copy, so a listener removed by an earlier one is still called in this round.
  for (const auto& [id, listener] : listeners) listener();
}

int LayoutViewTransform::addListener(std::function<void()> listener) {
  listeners_[++nextId_] = std::move(listener);
  return nextId_;
}

void LayoutViewTransform::removeListener(int id) { listeners_.erase(id); }

QSizeF resolvePageSize(const LayoutPage& page, const workspace::DesignTheme& theme) {
  return LayoutToPdf::pageSize(page, theme);
}

CanvasMargins resolveMargins(const workspace::DesignTheme& theme) {
  // The same margins the PDF and the proof lay the page out with.
  const workspace::DesignPageGeometry g = workspace::designPageGeometry(theme, false);
  return {g.top, g.bottom, g.inside, g.outside};
}

// The pointers lead into the given vector and last only until it changes. The stable sort keeps
// list order among equal z values, so the later element is painted on top.
std::vector<const LayoutElement*> sortedByZ(const std::vector<LayoutElement>& elements) {
  std::vector<const LayoutElement*> sorted;
  sorted.reserve(elements.size());
  for (const LayoutElement& e : elements) sorted.push_back(&e);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const LayoutElement* a, const LayoutElement* b) { return a->zIndex < b->zIndex; });
  return sorted;
}

// Gives the 1-based place among the flow elements of the same chain. A missing order counts as 0
// and ties keep list order: orders 2, none and 1 get positions 3, 1 and 2. Elements of other types
// or without a chain get none.
std::optional<int> chainPosition(const LayoutElement& element, const std::vector<LayoutElement>& elements) {
  if (element.type != LayoutElementType::flowContent) return std::nullopt;
  const auto chain = element.flowChainId();
  if (!chain) return std::nullopt;
  std::vector<const LayoutElement*> members;
  for (const LayoutElement& e : elements) {
    if (e.type == LayoutElementType::flowContent && e.flowChainId() == chain) members.push_back(&e);
  }
  std::stable_sort(members.begin(), members.end(), [](const LayoutElement* a, const LayoutElement* b) {
    return a->flowOrder.value_or(0) < b->flowOrder.value_or(0);
  });
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i]->id == element.id) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

LayoutCanvas::LayoutCanvas(LayoutViewTransform* transform, QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // Qt does not clear the widget before painting, so each paint has to cover the whole exposed
  // area. The base picture does, with its backdrop.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The overlay reports sizes without naming an element; gestureElementId_, read when the call
  // comes, supplies the id.
  overlay_.setCallbacks({
      .onResizeStart = [this](ResizeHandle h) { if (callbacks_.onResizeStart) callbacks_.onResizeStart(h); },
      .onResizeUpdate =
          [this](double x, double y, double w, double h) {
            if (callbacks_.onResizeUpdate) callbacks_.onResizeUpdate(gestureElementId_, x, y, w, h);
            update();
          },
      .onResizeEnd = [this] { if (callbacks_.onResizeEnd) callbacks_.onResizeEnd(gestureElementId_); },
      .onResizeCancel = [this] { if (callbacks_.onResizeCancel) callbacks_.onResizeCancel(gestureElementId_); },
  });
  setTransformHolder(transform);
  // Empty inputs give the page size, the index and the overlay usable values before the owner sets
  // any.
  setInputs({});
}

LayoutCanvas::~LayoutCanvas() {
  // The listener captures this canvas, so leaving it registered would call into a destroyed
  // object.
  if (transform_ && listenerId_ >= 0) transform_->removeListener(listenerId_);
}

void LayoutCanvas::setTransformHolder(LayoutViewTransform* transform) {
  if (transform == transform_) return;
  if (transform_ && listenerId_ >= 0) transform_->removeListener(listenerId_);
  transform_ = transform;
  listenerId_ = -1;
  if (!transform_) return;
  // A degenerate transform with scale 0 counts as 1, because later code divides by this value.
  currentScale_ = transform_->scale() > 0 ? transform_->scale() : 1;
  listenerId_ = transform_->addListener([this] { onTransformChanged(); });
  invalidateLayers();
  update();
}

void LayoutCanvas::setShippedFonts(ShippedFontFamily isShipped) {
  isShipped_ = std::move(isShipped);
  elementView_.setTextStyleSource(inputs_.theme, isShipped_);
  // The copies show text in the old faces.
  sprites_.clear();
  invalidateLayers();
  update();
}

void LayoutCanvas::setInputs(LayoutCanvasInputs inputs) {
  // Both comparisons need the old inputs, so they come before the move below.
  const bool keepLayers = layerInputsMatch(inputs);
  const bool newTheme = !(inputs.theme == inputs_.theme);
  inputs_ = std::move(inputs);
  if (newTheme) {
    elementView_.setTextStyleSource(inputs_.theme, isShipped_);
    sprites_.clear();
  }
  if (!keepLayers) {
    // The same ids as before whenever the layers are kept.
    elementView_.retain(inputs_.elements);
    QSet<QString> ids;
    for (const LayoutElement& e : inputs_.elements) ids.insert(e.id);
    // Drops the copies of elements that no longer exist, and likewise their laid-out marks. An id
    // that comes back later starts afresh.
    for (auto it = sprites_.begin(); it != sprites_.end();) it = ids.contains(it.key()) ? std::next(it) : sprites_.erase(it);
    for (auto it = laidOut_.begin(); it != laidOut_.end();) it = ids.contains(*it) ? std::next(it) : laidOut_.erase(it);
  }
  // Needed on every call, since the pointers lead into the element list just replaced. When the
  // layers are kept, ids, order and the selection's z are unchanged, so the ranks in the index
  // still fit.
  sorted_ = sortedByZ(inputs_.elements);
  const QSizeF size = resolvePageSize(inputs_.page, inputs_.theme);
  pageWidthPt_ = size.width();
  pageHeightPt_ = size.height();
  // Kept layers mean every element but the selected one is as before.
  if (!keepLayers || paintBounds_.size() != sorted_.size()) rebuildIndex();
  if (!keepLayers) invalidateLayers();
  syncOverlay();
  update();
}

void LayoutCanvas::syncOverlay() {
  // While a resize runs, the overlay keeps its own live bounds; the element given here is the
  // stored one.
  if (const LayoutElement* selected = selectedElement()) {
    overlay_.setElement(*selected);
  } else if (overlay_.isResizing()) {
    // The element went away under the gesture.
    gesture_ = Gesture::none;
    overlay_.setElement(LayoutElement{});
  }
  overlay_.setZoom(currentScale_);
}

bool LayoutCanvas::layerInputsMatch(const LayoutCanvasInputs& next) const {
  // The cached layers hold every element but the selected one: they stay
  // valid while only that one moves or changes.
  if (next.selectedElementId != inputs_.selectedElementId) return false;
  if (!(next.page == inputs_.page) || !(next.theme == inputs_.theme)) return false;
  if (next.proofImage != inputs_.proofImage || next.elements.size() != inputs_.elements.size()) return false;
  // The grid is part of the lower layer. Rulers are painted afresh on each frame, so their
  // visibility needs no check here.
  if (next.gridVisible != inputs_.gridVisible || next.gridSpacing != inputs_.gridSpacing) return false;
  if (next.imageCache.size() != inputs_.imageCache.size()) return false;
  for (std::size_t i = 0; i < next.elements.size(); ++i) {
    const LayoutElement& a = next.elements[i];
    const LayoutElement& b = inputs_.elements[i];
    if (a.id != b.id) return false;
    if (next.selectedElementId && a.id == *next.selectedElementId) {
      // The selection's z decides which elements go below it and which above, so changing it makes
      // both layers wrong.
      if (a.zIndex != b.zIndex || a.visible != b.visible) return false;
      continue;
    }
    if (!(a == b)) return false;
  }
  for (auto it = next.imageCache.begin(); it != next.imageCache.end(); ++it) {
    const auto old = inputs_.imageCache.constFind(it.key());
    // Compares buffer addresses, not bytes. Equal pictures in different buffers count as changed,
    // which costs a repaint but never shows an old picture.
    if (old == inputs_.imageCache.constEnd() || old->constData() != it->constData()) return false;
  }
  return true;
}

void LayoutCanvas::invalidateLayers() {
  below_.valid = false;
  above_.valid = false;
}

void LayoutCanvas::setPaintsFromCopies(bool on) {
  paintsFromCopies_ = on;
  sprites_.clear();
  invalidateLayers();
  update();
}

namespace {
constexpr double kIndexCell = 64;  // points
}  // namespace

// Files each visible, unselected element under every cell its paint bounds touch, so a query looks
// only at the cells in view. The selection is left out because it moves during a gesture;
// ranksMeeting tests it separately.
void LayoutCanvas::rebuildIndex() {
  paintBounds_.assign(sorted_.size(), QRectF());
  const double extent = kCanvasGutter + kIndexCell;
  // The limit of 512 cells a side bounds the memory a huge page can take.
  cellColumns_ = std::clamp(int(std::ceil((pageWidthPt_ + 2 * extent) / kIndexCell)), 1, 512);
  cellRows_ = std::clamp(int(std::ceil((pageHeightPt_ + 2 * extent) / kIndexCell)), 1, 512);
  cells_.assign(std::size_t(cellColumns_) * std::size_t(cellRows_), {});
  seen_.assign(sorted_.size(), 0);
  seenStamp_ = 0;
  selectedRank_.reset();
  const QRectF area(-extent, -extent, cellColumns_ * kIndexCell, cellRows_ * kIndexCell);
  for (std::size_t rank = 0; rank < sorted_.size(); ++rank) {
    const LayoutElement& e = *sorted_[rank];
    paintBounds_[rank] = layoutElementPaintBounds(e);
    if (isSelected(e)) selectedRank_ = rank;
    if (isSelected(e) || !e.visible) continue;
    // Whatever lies beyond the indexed area is filed in its edge cells, so
    // it is still found (and then tested exactly).
    const QRectF b = paintBounds_[rank];
    // Written as a negated test so that NaN sizes fail it too. Such an element is not filed, and
    // so is not found while unselected.
    if (!(b.width() >= 0 && b.height() >= 0) || !std::isfinite(b.left()) || !std::isfinite(b.top()) ||
        !std::isfinite(b.right()) || !std::isfinite(b.bottom())) {
      continue;
    }
    auto cell = [](double v, double origin, int count) {
      // A coordinate 100 points past the area's origin falls in cell 1, as 100 / 64 rounds down to
      // 1.
      return std::clamp(int(std::floor((v - origin) / kIndexCell)), 0, count - 1);
    };
    const int c0 = cell(b.left(), area.left(), cellColumns_), c1 = cell(b.right(), area.left(), cellColumns_);
    const int r0 = cell(b.top(), area.top(), cellRows_), r1 = cell(b.bottom(), area.top(), cellRows_);
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) cells_[std::size_t(r) * std::size_t(cellColumns_) + std::size_t(c)].push_back(rank);
    }
  }
}

// Returns the ranks from fromRank up to, but not including, toRank whose paint bounds meet the
// visible rectangle, in paint order.
std::vector<std::size_t> LayoutCanvas::ranksMeeting(const QRectF& visible, std::size_t fromRank, std::size_t toRank,
                                                    bool withSelected) const {
  std::vector<std::size_t> found;
  if (cells_.empty() || visible.isEmpty()) return found;
  // Each query takes a new stamp, so an element lying in four cells is reported once without
  // clearing seen_ every time. When the counter wraps to 0, old stamps could match again, so the
  // marks are reset.
  if (++seenStamp_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    seenStamp_ = 1;
  }
  const double extent = kCanvasGutter + kIndexCell;
  auto cell = [](double v, double origin, int count) {
    if (!std::isfinite(v)) return v > 0 ? count - 1 : 0;
    return std::clamp(int(std::floor((v - origin) / kIndexCell)), 0, count - 1);
  };
  const int c0 = cell(visible.left(), -extent, cellColumns_), c1 = cell(visible.right(), -extent, cellColumns_);
  const int r0 = cell(visible.top(), -extent, cellRows_), r1 = cell(visible.bottom(), -extent, cellRows_);
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      for (std::size_t rank : cells_[std::size_t(r) * std::size_t(cellColumns_) + std::size_t(c)]) {
        if (rank < fromRank || rank >= toRank || seen_[rank] == seenStamp_) continue;
        seen_[rank] = seenStamp_;
        if (visible.intersects(paintBounds_[rank])) found.push_back(rank);
      }
    }
  }
  if (withSelected && selectedRank_ && *selectedRank_ >= fromRank && *selectedRank_ < toRank) {
    // The selection shows where the gesture has it.
    const LayoutElement& e = *sorted_[*selectedRank_];
    // Tested against its live bounds, since paintBounds_ holds where it was when the index was
    // built.
    if (e.visible && visible.intersects(layoutElementPaintBounds(shownAt(e, displayedBounds(e))))) {
      found.push_back(*selectedRank_);
    }
  }
  // Cells are visited by position and the selection comes last, so the ranks must be sorted back
  // into paint order.
  std::sort(found.begin(), found.end());
  return found;
}

void LayoutCanvas::onTransformChanged() {
  const double scale = transform_ ? transform_->scale() : 0;
  // Pans and changes of up to 0.001 leave the kept scale alone. The layers are dropped in any
  // case, because they hold pixels of the old view.
  if (scale > 0 && std::abs(scale - currentScale_) > 0.001) {
    currentScale_ = scale;
    ++zoomRebuilds_;
    overlay_.setZoom(currentScale_);
  }
  invalidateLayers();
  update();
}

// Limits only the shift, never the scale. With a viewport 800 wide and a scene 1000 wide, dx stays
// between -600 and 400, so the scene can never leave the view altogether.
QTransform LayoutCanvas::bounded(QTransform t) const {
  const double s = std::hypot(t.m11(), t.m12());
  const double sceneW = (pageWidthPt_ + 2 * kCanvasGutter) * s;
  const double sceneH = (pageHeightPt_ + 2 * kCanvasGutter) * s;
  const double halfW = width() / 2.0;
  const double halfH = height() / 2.0;
  // Half the viewport may lie beyond the scene on every side.
  const double dx = std::clamp(t.dx(), halfW - sceneW, halfW);
  const double dy = std::clamp(t.dy(), halfH - sceneH, halfH);
  return QTransform(t.m11(), t.m12(), t.m21(), t.m22(), dx, dy);
}

void LayoutCanvas::applyTransform(QTransform next, bool keepInBounds) {
  if (!transform_) return;
  transform_->setValue(keepInBounds ? bounded(next) : next);
}

// Keeps the scene point under focal in place while the scale changes, as far as the bounds allow.
void LayoutCanvas::zoomToPoint(QPointF focal, double zoom) {
  if (!transform_) return;
  const QTransform t = transform_->value();
  const double s0 = transform_->scale();
  if (s0 == 0) return;
  const QPointF q = t.inverted().map(focal);
  // The target is limited first, then turned into a factor on the present scale: going from 2 to 3
  // gives 1.5, and at a limit the factor is 1.
  const double factor = clampZoom(zoom) / s0;
  // Scene → view: first about q, then the old view.
  QTransform about;
  about.translate(q.x(), q.y());
  about.scale(factor, factor);
  about.translate(-q.x(), -q.y());
  // Qt applies the left operand first, so the scaling about q happens in scene coordinates, before
  // the old view.
  applyTransform(about * t, true);
}

void LayoutCanvas::zoomTo(double zoom) {
  // Without WA_Resized the widget still has its default size, and its centre would mean nothing.
  if (width() <= 0 || height() <= 0 || !testAttribute(Qt::WA_Resized)) return;
  zoomToPoint(QPointF(width() / 2.0, height() / 2.0), zoom);
}

void LayoutCanvas::fitToView() {
  if (width() <= 0 || height() <= 0 || !testAttribute(Qt::WA_Resized)) return;
  fitToViewWithSize(width(), height());
}

void LayoutCanvas::fitToViewWithSize(double w, double h) {
  if (w - 2 * kCanvasGutter <= 0 || h - 2 * kCanvasGutter <= 0 || !transform_) return;
  const double s = clampZoom(std::min((w - 2 * kCanvasGutter) / pageWidthPt_, (h - 2 * kCanvasGutter) / pageHeightPt_));
  // Centres the page, not the scene. The page starts one gutter inside the scene, so the scaled
  // gutter is taken off: a page 600 wide at scale 1 in a view 1000 wide gets its left edge at 200.
  const double tx = (w - pageWidthPt_ * s) / 2 - kCanvasGutter * s;
  const double ty = (h - pageHeightPt_ * s) / 2 - kCanvasGutter * s;
  transform_->setValue(QTransform(s, 0, 0, s, tx, ty));
}

// The view transform acts on scene coordinates, whose origin lies one gutter left of and above the
// page's corner. viewToPage undoes both steps in reverse order.
QPointF LayoutCanvas::pageToView(QPointF page) const {
  return viewTransform().map(page + QPointF(kCanvasGutter, kCanvasGutter));
}

QPointF LayoutCanvas::viewToPage(QPointF view) const {
  return viewTransform().inverted().map(view) - QPointF(kCanvasGutter, kCanvasGutter);
}

const LayoutElement* LayoutCanvas::findElement(const QString& id) const {
  for (const LayoutElement& e : inputs_.elements) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

const LayoutElement* LayoutCanvas::selectedElement() const {
  return inputs_.selectedElementId ? findElement(*inputs_.selectedElementId) : nullptr;
}

bool LayoutCanvas::isSelected(const LayoutElement& element) const {
  return inputs_.selectedElementId && element.id == *inputs_.selectedElementId;
}

// A locked selection is reported by hitTest as a plain element, so dragging it pans the view.
bool LayoutCanvas::movable(const LayoutElement& element) const {
  // Template elements take taps only; over a proof they take nothing.
  return isSelected(element) && !element.locked && !element.isTemplateElement;
}

// Says where the element shows now. A running resize wins, then the owner's drag offset (x = 50
// with offset 20 shows at 70), then the stored box. Hit tests and painting both use it, so they
// agree during a gesture.
QRectF LayoutCanvas::displayedBounds(const LayoutElement& element) const {
  if (isSelected(element)) {
    if (overlay_.isResizing() && overlay_.element().id == element.id) return overlay_.liveBounds();
    if (inputs_.isDragging && inputs_.dragOffset) {
      return {element.x + inputs_.dragOffset->x(), element.y + inputs_.dragOffset->y(), element.width,
              element.height};
    }
  }
  return {element.x, element.y, element.width, element.height};
}

// Tries the selection's handles first, as they stay usable even where another element lies on top.
// Then come the elements from the top down, and last the page or the backdrop around it.
CanvasHit LayoutCanvas::hitTest(QPointF viewPoint) const {
  CanvasHit hit;
  hit.pagePosition = viewToPage(viewPoint);
  const QPointF p = hit.pagePosition;
  if (const LayoutElement* selected = selectedElement(); selected && selected->visible &&
                                                          !selected->isTemplateElement) {
    const QRectF box = displayedBounds(*selected);
    // The overlay works relative to the box's top-left corner; paintEvent moves the painter to the
    // same corner before drawing it.
    if (const auto handle = overlay_.handleAt(p - box.topLeft())) {
      hit.kind = CanvasHit::Kind::handle;
      hit.handle = handle;
      hit.element = selected;
      return hit;
    }
  }
  const bool proof = static_cast<bool>(inputs_.proofImage);
  for (auto it = sorted_.rbegin(); it != sorted_.rend(); ++it) {
    const LayoutElement& e = **it;
    if (!e.visible || (proof && e.isTemplateElement)) continue;
    if (!layoutElementContains(shownAt(e, displayedBounds(e)), p)) continue;
    hit.kind = movable(e) ? CanvasHit::Kind::selectedElement : CanvasHit::Kind::element;
    hit.element = &e;
    return hit;
  }
  hit.kind = QRectF(0, 0, pageWidthPt_, pageHeightPt_).contains(p) ? CanvasHit::Kind::page : CanvasHit::Kind::backdrop;
  return hit;
}

bool LayoutCanvas::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The arrows belong to the canvas while an element is selected, Escape
    // while a gesture runs, whatever shortcuts the window has.
    if ((isArrow(key->key()) && inputs_.selectedElementId) ||
        (key->key() == Qt::Key_Escape && gesture_ != Gesture::none)) {
      // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead of
      // firing a shortcut.
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

void LayoutCanvas::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && gesture_ != Gesture::none) {
    endGesture(true);
    event->accept();
    return;
  }
  if (!inputs_.selectedElementId || !isArrow(event->key())) {
    QWidget::keyPressEvent(event);
    return;
  }
  const double step = event->modifiers().testFlag(Qt::ShiftModifier) ? kNudgeShiftStep : kNudgeStep;
  double dx = 0, dy = 0;
  switch (event->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    // Only Down is left here, since other keys returned above.
    default: dy = step; break;
  }
  if (callbacks_.onNudge) callbacks_.onNudge(dx, dy);
  event->accept();
}

void LayoutCanvas::mousePressEvent(QMouseEvent* event) {
  // A second button pressed during a gesture is swallowed, so it cannot replace the state the
  // gesture depends on.
  if (gesture_ != Gesture::none) {
    event->accept();
    return;
  }
  if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  button_ = event->button();
  pressPoint_ = lastPoint_ = event->position();
  pressModifiers_ = event->modifiers();
  pressHit_ = hitTest(event->position());
  // Kept as an id because the hit's pointer leads into inputs_, which a callback may replace
  // through setInputs. Later steps look the element up again.
  gestureElementId_ = pressHit_.element ? pressHit_.element->id : QString();
  // Lets Escape put the view back where a pan began.
  gestureStartTransform_ = viewTransform();
  panOnly_ = button_ == Qt::MiddleButton;
  gesture_ = Gesture::pending;
  event->accept();
}

// Turns a pending press into a gesture according to what lay under it. Only the movable selection
// is moved; dragging an unselected element pans, as does the middle button anywhere.
void LayoutCanvas::beginGesture(QPointF at) {
  if (panOnly_) {
    gesture_ = Gesture::pan;
    return;
  }
  switch (pressHit_.kind) {
    case CanvasHit::Kind::handle:
      gesture_ = Gesture::resize;
      // Alt counts as it was when the button went down, not when the drag began.
      overlay_.startResize(*pressHit_.handle, pressModifiers_.testFlag(Qt::AltModifier));
      break;
    case CanvasHit::Kind::selectedElement: {
      gesture_ = Gesture::move;
      const LayoutElement* e = findElement(gestureElementId_);
      // The grip point inside the element: a press at (60, 45) on an element at (50, 40) gives
      // (10, 5).
      const QPointF local = e ? pressHit_.pagePosition - QPointF(e->x, e->y) : QPointF();
      if (callbacks_.onDragStart) callbacks_.onDragStart(gestureElementId_, local);
      break;
    }
    default: gesture_ = Gesture::pan; break;
  }
  Q_UNUSED(at);
}

void LayoutCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (gesture_ == Gesture::none) {
    updateHoverCursor(at);
    return;
  }
  if (gesture_ == Gesture::pending) {
    // lastPoint_ stays at the press until the drag begins, so the first delta includes the
    // distance spent reaching this threshold.
    if ((at - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
    beginGesture(at);
  }
  const QPointF delta = at - lastPoint_;
  lastPoint_ = at;
  const double z = currentScale_ > 0 ? currentScale_ : 1;
  switch (gesture_) {
    case Gesture::move:
      // The pointer moves in view pixels and the owner works in page points: 30 pixels at zoom 2
      // are 15 points. The resize below passes raw pixels, as the overlay was given the zoom.
      if (callbacks_.onDragUpdate) callbacks_.onDragUpdate(delta / z, event->modifiers().testFlag(Qt::ShiftModifier));
      break;
    case Gesture::resize: overlay_.updateResize(delta); break;
    case Gesture::pan: {
      QTransform t = viewTransform();
      t = QTransform(t.m11(), t.m12(), t.m21(), t.m22(), t.dx() + delta.x(), t.dy() + delta.y());
      applyTransform(t, true);
      break;
    }
    default: break;
  }
  event->accept();
}

void LayoutCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (gesture_ == Gesture::none || event->button() != button_) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  // Still pending means the pointer never moved far enough, so this is a tap.
  if (gesture_ == Gesture::pending && !panOnly_) {
    // Cleared before the callbacks, so code they run, setInputs included, finds no gesture in
    // progress.
    gesture_ = Gesture::none;
    const CanvasHit hit = pressHit_;
    switch (hit.kind) {
      case CanvasHit::Kind::handle:
      case CanvasHit::Kind::selectedElement:
      case CanvasHit::Kind::element:
        if (const LayoutElement* e = findElement(gestureElementId_); e && callbacks_.onElementTap) {
          callbacks_.onElementTap(*e);
        }
        break;
      case CanvasHit::Kind::page:
        if (callbacks_.onBackgroundTap) callbacks_.onBackgroundTap(hit.pagePosition);
        break;
      case CanvasHit::Kind::backdrop: break;
    }
  } else {
    endGesture(false);
  }
  gesture_ = Gesture::none;
  button_ = Qt::NoButton;
  updateHoverCursor(event->position());
  event->accept();
}

// Ends the running gesture. A resize goes through the overlay, whose own callbacks then tell the
// owner; a move is reported directly; a cancelled pan restores the starting view.
void LayoutCanvas::endGesture(bool cancelled) {
  const Gesture gesture = gesture_;
  gesture_ = Gesture::none;
  switch (gesture) {
    case Gesture::move:
      if (cancelled) {
        if (callbacks_.onDragCancel) callbacks_.onDragCancel(gestureElementId_);
      } else if (callbacks_.onDragEnd) {
        callbacks_.onDragEnd(gestureElementId_);
      }
      break;
    case Gesture::resize:
      if (cancelled) {
        overlay_.cancelResize();
      } else {
        overlay_.endResize();
      }
      break;
    case Gesture::pan:
      if (cancelled && transform_) transform_->setValue(gestureStartTransform_);
      break;
    default: break;
  }
  // The button may still be held after Escape. With no button and no gesture on record, its
  // release goes to the base class.
  if (cancelled) button_ = Qt::NoButton;
  update();
}

void LayoutCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  // A second press goes on as a first one would.
  mousePressEvent(event);
}

void LayoutCanvas::contextMenuEvent(QContextMenuEvent* event) {
  const CanvasHit hit = hitTest(event->pos());
  if (hit.element && hit.element->type == LayoutElementType::flowContent && callbacks_.onShowContinuationMenu) {
    callbacks_.onShowContinuationMenu(*hit.element);
    event->accept();
    return;
  }
  QWidget::contextMenuEvent(event);
}

void LayoutCanvas::wheelEvent(QWheelEvent* event) {
  const double steps = event->angleDelta().y() / 120.0;
  // A purely sideways wheel is ignored, so a parent widget can use it.
  if (steps == 0) {
    event->ignore();
    return;
  }
  // Steps multiply and may be fractions: two notches zoom by 1.21, and half a notch by about 1.05.
  zoomToPoint(event->position(), currentScale_ * std::pow(kWheelStepFactor, steps));
  event->accept();
}

void LayoutCanvas::resizeEvent(QResizeEvent* event) {
  invalidateLayers();
  QWidget::resizeEvent(event);
}

void LayoutCanvas::updateHoverCursor(QPointF at) {
  const CanvasHit hit = hitTest(at);
  if (hit.kind == CanvasHit::Kind::handle) {
    setCursor(ElementSelectionOverlay::cursorFor(*hit.handle));
  } else if (hit.kind == CanvasHit::Kind::selectedElement) {
    setCursor(Qt::SizeAllCursor);
  } else {
    unsetCursor();
  }
}

// Painting -------------------------------------------------------------------

QTransform LayoutCanvas::pageTransform() const {
  // Page to scene by the gutter, then scene to view.
  QTransform page;
  page.translate(kCanvasGutter, kCanvasGutter);
  return page * viewTransform();
}

const TiledCopy& LayoutCanvas::keptBase(const QPainter& painter) {
  // Kept while the view, the page and its guides stay: large fills go
  // through the toolkit's worker threads, which on a busy machine cost more
  // waiting than the fill itself, while copying the kept picture does not.
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  const QTransform& t = viewTransform();
  const CanvasMargins m = margins();
  const QColor background = inputs_.page.backgroundColorHex ? colorFromArgbHex(*inputs_.page.backgroundColorHex)
                                                            : QColor(Qt::white);
  // Lists what the base picture depends on. Anything new that paintBaseAfresh draws from must be
  // added here, or an outdated picture stays on screen. A hidden grid is entered as -1, so its
  // spacing then has no effect.
  const std::vector<double> key = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy(), double(pixels.width()),
                                   double(pixels.height()), ratio, pageWidthPt_, pageHeightPt_, double(background.rgba()),
                                   m.top, m.bottom, m.left, m.right, inputs_.gridVisible ? inputs_.gridSpacing : -1,
                                   currentScale_, double(reinterpret_cast<quintptr>(inputs_.proofImage.get())), hasProof() ? 1.0 : 0.0};
  if (base_.isNull() || key != baseKey_) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // The backdrop filled here, on this thread, not by the painter's workers.
    image.fill(QColor::fromRgba(kBackdrop));
    {
      QPainter p(&image);
      // Paints the whole widget, not just the exposed part, since later frames may need any of it.
      paintBaseAfresh(p, rect(), false);
    }
    base_ = TiledCopy(std::move(image));
    baseKey_ = key;
  }
  return base_;
}

void LayoutCanvas::paintBase(QPainter& painter, const QRect& area) {
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const TiledCopy& base = keptBase(painter);
  painter.save();
  painter.resetTransform();
  // The copy is drawn in device pixels: at ratio 2, an area at (10, 10) of 50 by 50 becomes (20,
  // 20) and 100 by 100. Aligning rounds outward, so no edge pixel is missed.
  base.draw(painter, QPoint(0, 0),
             QRegion(QRectF(QRectF(area).topLeft() * ratio, QRectF(area).size() * ratio).toAlignedRect()), ratio);
  painter.restore();
  // Left in place on return, because the caller goes on to paint in page coordinates.
  painter.setTransform(pageTransform());
}

void LayoutCanvas::paintBaseAfresh(QPainter& painter, const QRect& area, bool withBackdrop) {
  if (withBackdrop) painter.fillRect(area, QColor::fromRgba(kBackdrop));
  painter.setTransform(pageTransform());
  paintPage(painter);
  const QRectF exposed = pageTransform().inverted().mapRect(QRectF(area));
  const CanvasMargins m = margins();
  const LayoutPagePainter guides{m.top, m.bottom, m.left, m.right, pageWidthPt_, pageHeightPt_};
  std::optional<GridPainter> grid;
  if (inputs_.gridVisible) grid = GridPainter{pageWidthPt_, pageHeightPt_, inputs_.gridSpacing, currentScale_};
  // The proof is stretched over the page and covers its background; the guides and the grid go on
  // top.
  if (hasProof()) painter.drawImage(QRectF(0, 0, pageWidthPt_, pageHeightPt_), inputs_.proofImage->image());
  stillLayers_.paintGuides(painter, guides, grid, exposed);
}

bool LayoutCanvas::hasProof() const { return inputs_.proofImage && !inputs_.proofImage->image().isNull(); }

namespace {

// What making an element's first view and its copy costs, in the frame
// budget's units (a third of a millisecond or so): text by its length,
// pictures by their decoding, and every copy by the pixels it fills and
// sorts, plus a little for making one at all, so a crowd of shapes or a
// high zoom spends the budget too.
double layoutCost(const LayoutElement& e, double pixelsPerPoint) {
  // For example, a text frame with 1,000 characters of stored content, 300 by 200 points at 2
  // pixels per point, costs 0.1 + 1 + 5 + 240000 / 65536, about 9.8.
  double cost = 0.1;
  switch (e.type) {
    case LayoutElementType::textFrame:
    case LayoutElementType::ttrpgBlock: cost += 1 + static_cast<int>(e.contentJson.value_or(QString()).size() / 200); break;
    case LayoutElementType::imageFrame: cost += 3; break;
    case LayoutElementType::flowContent: cost += 2; break;
    default: break;
  }
  const QRectF bounds = layoutElementPaintBounds(e);
  const double pixels = bounds.width() * bounds.height() * pixelsPerPoint * pixelsPerPoint;
  if (std::isfinite(pixels) && pixels > 0) cost += std::min(pixels, 4e6) / 65536.0;
  return cost;
}

}  // namespace

// Decides whether an element may be laid out in this frame. A refusal makes paintElements draw an
// outline and asks for another frame. Once let through, an element stays so until it is removed,
// so later edits do not turn it back into an outline.
bool LayoutCanvas::mayMakeFirstCopy(const LayoutElement& element, double pixelsPerPoint) {
  if (laidOut_.contains(element.id)) return true;
  // A negative budget means no limit. Zero means spent, and the exact comparison works because the
  // subtraction below stops at 0: budget 4 less cost 6 leaves 0, and the next new element waits.
  if (budgetLeft_ >= 0) {
    if (budgetLeft_ == 0) {
      layoutsPending_ = true;
      return false;
    }
    // The first costly one always goes, so every frame moves on.
    budgetLeft_ = std::max(0.0, budgetLeft_ - layoutCost(element, pixelsPerPoint));
  }
  laidOut_.insert(element.id);
  return true;
}

QRect LayoutCanvas::outlineBox(const QPainter& painter, const LayoutElement& shown, double ratio) const {
  // The turned box by its bounds, in device pixels.
  const LayoutElementGeometry g = layoutElementGeometry(shown);
  const QRectF box = (g.toPage() * painter.combinedTransform()).mapRect(QRectF(0, 0, g.width, g.height));
  return QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect();
}

void LayoutCanvas::paintEvent(QPaintEvent* event) {
  // The frames that follow the first may take longer: the page shows already.
  budgetLeft_ = frameBudget_ <= 0 ? -1.0 : double(followUpFrame_ ? frameBudget_ * kFollowUpBudgetFactor : frameBudget_);
  // Used up here and set again only by the queued timer, so an ordinary repaint gets the ordinary
  // budget.
  followUpFrame_ = false;
  layoutsPending_ = false;
  QPainter painter(this);
  const QRectF exposed = pageTransform().inverted().mapRect(QRectF(event->rect()));
  const LayoutElement* selected = selectedElement();
  // While only the selection moves, everything under and over it comes from
  // two layers painted once.
  const bool layered =
      !hasProof() && (gesture_ == Gesture::move || gesture_ == Gesture::resize || inputs_.isDragging);
  if (layered) {
    ensureLayers();
    const double ratio = devicePixelRatioF();
    const QRegion area(QRectF(QRectF(event->rect()).topLeft() * ratio, QRectF(event->rect()).size() * ratio)
                           .toAlignedRect());
    // What the upper layer covers opaquely needs nothing from the lower one
    // (the selection is painted after the lower layer and before the upper).
    below_.copy.draw(painter, QPoint(0, 0), above_.valid ? area.subtracted(above_.copy.opaque()) : area, ratio);
    // Set only after the lower copy is drawn, since copies are placed in device pixels and the
    // selection in page points.
    painter.setTransform(pageTransform());
    if (selected && selected->visible) paintElement(painter, *selected, displayedBounds(*selected), kAllElementLayers);
    // Not valid when nothing lies above the selection.
    if (above_.valid) {
      painter.save();
      painter.resetTransform();
      above_.copy.draw(painter, QPoint(0, 0), area, ratio);
      painter.restore();
    }
  } else {
    if (hasProof()) {
      paintBase(painter, event->rect());
      // The proof shows the elements; their editing marks go over it.
      for (const LayoutElement* e : sorted_) {
        if (e->visible) paintElement(painter, *e, displayedBounds(*e), LayoutElementLayer::adornments);
      }
    } else {
      paintElements(painter, event->rect(), 0, sorted_.size(), true, &keptBase(painter));
    }
  }
  if (selected && selected->type == LayoutElementType::flowContent) {
    // Only a flow frame has a chain to draw.
    FlowChainPainter chain;
    chain.elements = inputs_.elements;
    chain.selectedElementId = inputs_.selectedElementId;
    chain.paint(painter);
  }
  if (selected) {
    painter.save();
    painter.translate(displayedBounds(*selected).topLeft());
    overlay_.paint(painter);
    painter.restore();
  }
  if (inputs_.rulersVisible) {
    stillLayers_.paintRulers(painter, RulerPainter{pageWidthPt_, pageHeightPt_, currentScale_}, exposed);
  }
  // Comes after all painting, as the used marks then tell which copies this frame needed.
  trimSprites();
  if (layoutsPending_ && !followUpQueued_) {
    // The outlined elements are laid out by the next frames, one turn of the loop apart.
    followUpQueued_ = true;
    // At most one such timer is queued at a time, and Qt drops it if the canvas is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
      followUpQueued_ = false;
      followUpFrame_ = true;
      update();
    });
  }
}

void LayoutCanvas::paintPage(QPainter& painter) {
  const QRectF page(0, 0, pageWidthPt_, pageHeightPt_);
  // A soft shadow offset (2, 2): a few widening translucent frames.
  painter.save();
  painter.setPen(Qt::NoPen);
  const double z = currentScale_ > 0 ? currentScale_ : 1;
  // Goes from the widest, faintest ring to the narrowest, darkest one: alpha 12 at i = 4 and 32 at
  // i = 1. Dividing by the zoom gives the shadow the same spread on screen at any zoom.
  for (int i = 4; i >= 1; --i) {
    const double grow = i * 2 / z;
    // Only the ring outside the page: the page covers the rest, and at a
    // high zoom blending under it cost more than all the elements.
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRect(page.translated(2, 2).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2));
    ring.addRect(page);
    painter.setBrush(QColor(0, 0, 0, 0x40 / (i + 1)));
    painter.drawPath(ring);
  }
  QColor background = Qt::white;
  if (inputs_.page.backgroundColorHex) background = colorFromArgbHex(*inputs_.page.backgroundColorHex);
  // Comes after the rings. Being offset, they can leave a strip of the page uncovered, which
  // odd-even filling then tints; this fill hides it.
  painter.fillRect(page, background);
  painter.restore();
}

// Paints the two layers if the view, the size or the selection has changed. Changes to the
// elements are not noticed here and have to go through invalidateLayers.
void LayoutCanvas::ensureLayers() {
  const double ratio = devicePixelRatioF();
  const QSize pixels = size() * ratio;
  const QString selectedId = inputs_.selectedElementId.value_or(QString());
  if (below_.valid && layerTransform_ == viewTransform() && layerSize_ == pixels && layerSelectedId_ == selectedId) {
    return;
  }
  layerTransform_ = viewTransform();
  layerSize_ = pixels;
  layerSelectedId_ = selectedId;
  // Kept layers are painted whole: an outline in them would stay.
  const double budget = budgetLeft_;
  budgetLeft_ = -1;
  // Puts the frame's budget back on every way out, including the early return when no upper layer
  // is needed.
  struct Restore {
    double& at;
    double value;
    ~Restore() { at = value; }
  } restore{budgetLeft_, budget};
  // Of five elements with rank 2 selected, ranks 0 and 1 go below, 3 and 4 above. Without a
  // selection everything goes below.
  const std::size_t split = selectedRank_ ? *selectedRank_ : sorted_.size();
  auto fresh = [&] {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return image;
  };
  // The lower layer is opaque: the backdrop, the page and its guides too.
  {
    // Needs no clearing, because the base picture covers it.
    QImage image = fresh();
    {
      QPainter p(&image);
      paintElements(p, rect(), 0, split, false, &keptBase(p));
    }
    below_.copy = TiledCopy(std::move(image));
    below_.valid = true;
  }
  if (split + 1 >= sorted_.size()) {
    above_.valid = false;
    above_.copy = TiledCopy();
    return;
  }
  QImage image = fresh();
  // Transparent, so the selection and the lower layer show through.
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setTransform(pageTransform());
    paintElements(p, rect(), split + 1, sorted_.size(), false);
  }
  above_.copy = TiledCopy(std::move(image));
  above_.valid = true;
}

// Works in passes: find each element's copy, go from the top down to see what opaque copies hide,
// draw from the bottom up, and add the outlines last. The base, when given, goes into the first
// batch, so its hidden parts are skipped too.
void LayoutCanvas::paintElements(QPainter& painter, const QRect& exposed, std::size_t fromRank, std::size_t toRank,
                                 bool withSelected, const TiledCopy* base) {
  painter.setTransform(pageTransform());
  const QRectF visible = pageTransform().inverted().mapRect(QRectF(exposed));
  const std::vector<std::size_t> ranks = ranksMeeting(visible, fromRank, toRank, withSelected);
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QRect area = QRectF(QRectF(exposed).topLeft() * ratio, QRectF(exposed).size() * ratio).toAlignedRect();
  struct Placed {
    const LayoutElement* element;
    QRectF bounds;
    // Shared ownership keeps the copy alive until the batch is drawn, even if the cache drops or
    // replaces its entry meanwhile.
    std::shared_ptr<const Sprite> sprite;
    QPoint origin;
    QRegion shown;
    bool outlined = false;
  };
  std::vector<Placed> placed;
  placed.reserve(ranks.size());
  for (std::size_t rank : ranks) {
    const LayoutElement* e = sorted_[rank];
    const QRectF bounds = displayedBounds(*e);
    Placed p{e, bounds, nullptr, QPoint(), QRegion()};
    if (!mayMakeFirstCopy(*e, currentScale_ * ratio)) {
      p.outlined = true;
    } else if (paintsFromCopies_ && !(gesture_ == Gesture::resize && isSelected(*e))) {
      LayoutElement shown = shownAt(*e, bounds);
      // Template elements show at half opacity. paintElement does the same, so both ways of
      // drawing look alike.
      if (shown.isTemplateElement) shown.opacity = std::clamp(shown.opacity / 2, 0.0, 1.0);
      p.sprite = spriteFor(painter, *e, shown, p.origin);
    }
    placed.push_back(std::move(p));
  }
  // Top first: what an opaque copy covers, nothing under it needs drawing.
  QRegion covered;
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    if (!it->sprite) continue;
    const QRect box = QRect(it->origin, it->sprite->copy.size()).intersected(area);
    if (box.isEmpty()) continue;
    it->shown = covered.intersects(box) ? QRegion(box).subtracted(covered) : QRegion(box);
    // Added only after the element's own visible part is worked out, so it never hides itself.
    if (!it->sprite->copy.opaque().isEmpty()) covered += it->sprite->copy.opaque().translated(it->origin).intersected(box);
  }
  // Runs of copies go out as one batch; an element painted from its view
  // waits for the copies under it.
  std::vector<TiledCopy::Placement> batch;
  // The base goes first, less what opaque copies hide.
  if (base) batch.push_back({base, QPoint(0, 0), covered.isEmpty() ? QRegion(area) : QRegion(area).subtracted(covered)});
  auto flush = [&] {
    if (batch.empty()) return;
    painter.save();
    painter.resetTransform();
    TiledCopy::drawAll(painter, batch, ratio);
    painter.restore();
    batch.clear();
    painter.setTransform(pageTransform());
  };
  for (Placed& p : placed) {
    if (p.outlined) continue;
    if (!p.sprite) {
      flush();
      paintElement(painter, *p.element, p.bounds, kAllElementLayers);
      continue;
    }
    if (p.shown.isEmpty()) continue;
    batch.push_back({&p.sprite->copy, p.origin, std::move(p.shown)});
  }
  flush();
  // Over the rest, so the copies' batches stay whole: they show for a frame
  // or two. Edges only, unsmoothed, written straight into the frame: a few
  // thousand of them cost less than one laid-out text, where each drawn by
  // the painter handed its spans to the toolkit's threads.
  std::vector<QRect> outlines;
  for (const Placed& p : placed) {
    if (!p.outlined) continue;
    const QRect box = outlineBox(painter, shownAt(*p.element, p.bounds), ratio);
    if (!box.isEmpty()) outlines.push_back(box);
  }
  if (!outlines.empty()) TiledCopy::drawFrames(painter, outlines, qRgba(0, 0, 0, 0x30), ratio);
}

LayoutElement LayoutCanvas::shownAt(const LayoutElement& element, QRectF bounds) const {
  LayoutElement shown = element;
  shown.x = bounds.x();
  shown.y = bounds.y();
  shown.width = bounds.width();
  shown.height = bounds.height();
  return shown;
}

// Gathers what the view needs besides the element. Only an image frame whose style names an asset
// gets bytes; an id missing from the cache gives an empty array.
LayoutElementPaint LayoutCanvas::paintInputs(const LayoutElement& element, LayoutElementLayers layers) const {
  LayoutElementPaint paint;
  if (element.type == LayoutElementType::imageFrame && !inputs_.imageCache.isEmpty()) {
    const Json style = element.styleMap();
    if (auto it = style.find("imageAssetId"); it != style.end() && it->is_string()) {
      paint.imageBytes = inputs_.imageCache.value(QString::fromStdString(it->get<std::string>()));
    }
  }
  paint.chainPosition = chainPosition(element, inputs_.elements);
  paint.layers = layers;
  return paint;
}

void LayoutCanvas::paintElement(QPainter& painter, const LayoutElement& element, QRectF bounds,
                                LayoutElementLayers layers) {
  LayoutElement shown = shownAt(element, bounds);
  if (shown.isTemplateElement) shown.opacity = std::clamp(shown.opacity / 2, 0.0, 1.0);
  // An element under a handle drag changes every frame: a copy would only cost.
  const bool resizing = gesture_ == Gesture::resize && isSelected(element);
  // Copies hold all layers together, so a call for the adornments alone is painted from the view.
  if (layers == kAllElementLayers && !resizing && paintsFromCopies_) {
    QPoint origin;
    if (const auto sprite = spriteFor(painter, element, shown, origin)) {
      const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
      // The device clips what falls outside it.
      const QRegion area(QRect(origin, sprite->copy.size()));
      painter.save();
      painter.resetTransform();
      sprite->copy.draw(painter, origin, area, ratio);
      painter.restore();
      return;
    }
  }
  elementView_.paint(painter, shown, paintInputs(element, layers));
}

// Finds or makes the element's copy and sets origin to the device pixel where it goes. Returns
// null when the view is turned or unevenly scaled, or when the copy would be too large; the caller
// then paints the view directly.
std::shared_ptr<const LayoutCanvas::Sprite> LayoutCanvas::spriteFor(const QPainter& painter, const LayoutElement& element,
                                                    const LayoutElement& shown, QPoint& origin) {
  const QTransform world = painter.combinedTransform();
  if (world.type() > QTransform::TxScale || world.m11() != world.m22() || !(world.m11() > 0)) return nullptr;
  const double scale = world.m11();
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const LayoutElementPaint paint = paintInputs(element, kAllElementLayers);
  LayoutElement at0 = shown;
  // The copy is keyed without its position, so moving an element by whole pixels reuses it.
  at0.x = 0;
  at0.y = 0;
  const QRectF bounds = layoutElementPaintBounds(at0);
  // The copy's first pixel on the device's grid, and the part of a pixel by
  // which the element falls past it: painting the view that far into the
  // copy puts every edge where the view itself would have put it.
  const QPointF exact = world.map(QPointF(shown.x, shown.y) + bounds.topLeft()) * ratio;
  auto whole = [](double v) {
    const double near = std::round(v);
    // Absorbs rounding noise: 11.9999999 counts as 12, where rounding down would give 11 and a
    // phase of almost a full pixel.
    return std::abs(v - near) < 1e-6 ? near : std::floor(v);
  };
  origin = QPoint(int(whole(exact.x())), int(whole(exact.y())));
  // A position of 10.3 gives origin 10 and phase 0.3. The floor at 0 catches values that were
  // snapped up.
  const QPointF phase(std::max(0.0, exact.x() - origin.x()), std::max(0.0, exact.y() - origin.y()));
  auto found = sprites_.find(element.id);
  const bool fresh = found != sprites_.end() && !(*found)->copy.isNull() && (*found)->scale == scale &&
                     (*found)->ratio == ratio && (*found)->image == paint.imageBytes.constData() &&
                     (*found)->chainPosition == paint.chainPosition && std::abs((*found)->phase.x() - phase.x()) < 1e-3 &&
                     std::abs((*found)->phase.y() - phase.y()) < 1e-3 && (*found)->element == at0;
  if (!fresh) {
    // One pixel more than the rounded size leaves room for the phase: 100.2 becomes 102.
    const double w = std::ceil(bounds.width() * scale * ratio) + 1;
    const double h = std::ceil(bounds.height() * scale * ratio) + 1;
    // A view larger than a few screens is painted directly.
    if (!(w > 0 && h > 0) || w * h > 2e6) {
      sprites_.remove(element.id);
      return nullptr;
    }
    Sprite sprite;
    sprite.element = at0;
    sprite.scale = scale;
    sprite.ratio = ratio;
    sprite.image = paint.imageBytes.constData();
    sprite.chainPosition = paint.chainPosition;
    sprite.bounds = bounds;
    sprite.phase = phase;
    // The screen's premultiplied format: drawing the copy converts nothing.
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHints(painter.renderHints());
      // The phase is in device pixels, while the painter of an image with a pixel ratio counts in
      // logical ones.
      p.translate(phase / ratio);
      p.scale(scale, scale);
      p.translate(-bounds.topLeft());
      elementView_.paint(p, at0, paint);
    }
    sprite.copy = TiledCopy(std::move(image));
    found = sprites_.insert(element.id, std::make_shared<Sprite>(std::move(sprite)));
  }
  (*found)->used = true;
  return *found;
}

void LayoutCanvas::trimSprites() {
  // Past about 128 MB, only what the last frame showed is kept.
  qint64 bytes = 0;
  for (const auto& s : std::as_const(sprites_)) bytes += s->copy.bytes();
  for (auto it = sprites_.begin(); it != sprites_.end();) {
    // Stops dropping as soon as the total is back under the limit. Copies used in this frame
    // always stay, so the total may remain above it.
    if (bytes > (qint64(128) << 20) && !(*it)->used) {
      bytes -= (*it)->copy.bytes();
      it = sprites_.erase(it);
    } else {
      (*it)->used = false;
      ++it;
    }
  }
}

}  // namespace tellwick::page_layout
