/*
 * Turns pointer and key input on a zoomable board into selections, view changes and new geometry
 * for pins and drawings. setInputs brings in the records, and live layout maps beside them hold
 * the geometry being shown; a press picks a gesture, moves alter the live layout or the view, and
 * release reports the final result through callbacks. Key input is first matched by shortcutFor,
 * then carried out by apply on the same layouts. Pointer positions are in view coordinates and
 * item geometry in canvas coordinates, with transform_ and scale_ linking the two. The records
 * themselves are not edited here, so the owner must feed reported changes back through setInputs,
 * or the next call restores the old geometry.
 */
#include "features/idea_boards/presentation/widgets/canvas_interaction.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "features/idea_boards/presentation/widgets/drawing/stroke_geometry.h"

namespace tellwick::idea_boards {

namespace {

// std::round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
qint64 nearestWhole(double v) { return qint64(std::round(v)); }

}  // namespace

// One above the highest pin, counting from 0: an empty board or one with only negative values
// gives 1.
std::int64_t frontZIndex(const std::vector<IdeaBoardPinEntity>& pins) {
  std::int64_t top = 0;
  for (const auto& p : pins) top = std::max(top, p.zIndex);
  // Adding one to the largest 64-bit value would be signed overflow, so there the maximum itself
  // is returned and may tie with an existing pin.
  return top == std::numeric_limits<std::int64_t>::max() ? top : top + 1;
}

// One below the lowest pin. The search starts at 999999, so an empty board gives 999998, while
// pins at 3 and 7 give 2.
std::int64_t backZIndex(const std::vector<IdeaBoardPinEntity>& pins) {
  std::int64_t bottom = 999999;
  for (const auto& p : pins) bottom = std::min(bottom, p.zIndex);
  return bottom == std::numeric_limits<std::int64_t>::min() ? bottom : bottom - 1;
}

// Projects p onto the line through a and b, then clamps the position to the segment. For a (0,0)
// and b (10,0), the point (5,3) gives u = 0.5 and distance 3; the point (13,4) gives 1.3, clamped
// to 1, and distance 5 to the end b.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF ab = b - a;
  const double lengthSquared = QPointF::dotProduct(ab, ab);
  // A segment whose ends coincide has no direction and would divide by zero below, so it is
  // treated as a point.
  if (lengthSquared == 0) return std::hypot(p.x() - a.x(), p.y() - a.y());
  const double u = std::clamp(QPointF::dotProduct(p - a, ab) / lengthSquared, 0.0, 1.0);
  const QPointF nearest = a + u * ab;
  return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

namespace {

// The left and top edges count as inside, the right and bottom ones do not. With x 10, w 20 and t
// 5, px from 5 up to but not including 35 matches.
bool inGrownRect(QPointF p, double x, double y, double w, double h, double t) {
  return p.x() >= x - t && p.x() < x + w + t && p.y() >= y - t && p.y() < y + h + t;
}

}  // namespace

// Precise hit test for drawingAtPosition, with p, d and t all in canvas units. Circles are tested
// by their bounding box, so the corners outside the curve count as hits too.
bool isPointNearDrawing(QPointF p, const CanvasDrawingEntity& d, double t) {
  switch (d.type) {
    case CanvasDrawingType::freehand:
      // Distance is measured to the stored points, not to the segments joining them. A press in a
      // wide gap between two points misses here, and press() then falls back to gestureAreaAt.
      for (const QPointF& point : decodePoints(d.pointsJson))
        if (std::hypot(point.x() - p.x(), point.y() - p.y()) <= t) return true;
      return false;
    case CanvasDrawingType::rectangle:
    case CanvasDrawingType::circle: return inGrownRect(p, d.x, d.y, d.width, d.height, t);
    case CanvasDrawingType::line:
    case CanvasDrawingType::arrow:
      // A missing end coordinate falls back to the start, which may leave a zero-length segment;
      // distanceToSegment handles that.
      return distanceToSegment(p, QPointF(d.x, d.y), QPointF(d.endX.value_or(d.x), d.endY.value_or(d.y))) <= t;
    case CanvasDrawingType::text:
      // Short or empty text still gets a target of at least 100 by 30 canvas units before the
      // tolerance is added.
      return inGrownRect(p, d.x, d.y, std::max(d.width, 100.0), std::max(d.height, 30.0), t);
    // Connectors are not hit precisely; a press can still reach one through its bounds in
    // gestureAreaAt.
    case CanvasDrawingType::connector: return false;
  }
  return false;
}

// Bounds in canvas units, padded beyond the geometry by the stroke width plus a margin.
// gestureAreaAt and deleteButtonRect both build on them, so a change to the padding shifts press
// areas and the delete button together.
QRectF drawingBounds(const CanvasDrawingEntity& d) {
  switch (d.type) {
    case CanvasDrawingType::freehand: {
      const StrokePoints points = decodePoints(d.pointsJson);
      const double grow = d.strokeWidth + 6;
      // With no decodable points there is nothing to measure, so a small square centred on x, y
      // stands in.
      if (points.empty()) return QRectF(d.x - d.strokeWidth, d.y - d.strokeWidth, 2 * d.strokeWidth, 2 * d.strokeWidth);
      // By hand: QRectF::united skips the empty rectangles of single points.
      double left = points.front().x(), right = left, top = points.front().y(), bottom = top;
      for (const QPointF& point : points) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
      }
      return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-grow, -grow, grow, grow);
    }
    case CanvasDrawingType::rectangle:
    case CanvasDrawingType::circle:
    case CanvasDrawingType::text: {
      const double grow = d.strokeWidth + 6;
      // A width or height below 1 is raised to 1, so the rectangle is not empty before padding.
      return QRectF(d.x, d.y, std::max(d.width, 1.0), std::max(d.height, 1.0)).adjusted(-grow, -grow, grow, grow);
    }
    case CanvasDrawingType::line:
    case CanvasDrawingType::arrow:
    case CanvasDrawingType::connector: {
      const double grow = d.strokeWidth + 12;
      // The end may lie left of or above the start, so the rectangle is normalized before it
      // grows; otherwise the padding would work on inverted edges. From (50,40) to (10,20) with
      // stroke width 2, grow is 14 and the result spans (-4,6) to (64,54).
      return QRectF(QPointF(d.x, d.y), QPointF(d.endX.value_or(d.x), d.endY.value_or(d.y)))
          .normalized()
          .adjusted(-grow, -grow, grow, grow);
    }
  }
  return {};
}

// Returns a shifted copy and leaves d untouched. Besides x and y, geometry stored elsewhere must
// move too, or strokes and line ends would stay behind.
CanvasDrawingEntity translateDrawing(const CanvasDrawingEntity& d, QPointF delta) {
  CanvasDrawingEntity moved = d;
  moved.x += delta.x();
  moved.y += delta.y();
  switch (d.type) {
    case CanvasDrawingType::freehand: {
      StrokePoints points = decodePoints(d.pointsJson);
      // Without points the stored string is kept as it is rather than re-encoded.
      if (!points.empty()) {
        for (QPointF& point : points) point += delta;
        moved.pointsJson = encodePoints(points);
      }
      break;
    }
    case CanvasDrawingType::line:
    case CanvasDrawingType::arrow:
    case CanvasDrawingType::connector:
      // A missing end is taken as the start, so after a move the end is stored explicitly.
      moved.endX = d.endX.value_or(d.x) + delta.x();
      moved.endY = d.endY.value_or(d.y) + delta.y();
      break;
    default: break;
  }
  return moved;
}

// Text for host_.announce after a keyboard change. A caption that is empty or only whitespace
// becomes "Pin", as in "Pin moved to x 120, y 80."
QString pinAdjustmentAnnouncement(const IdeaBoardPinEntity& pin, const PinLayout& layout, bool resized) {
  QString name = QString::fromStdString(pin.caption).trimmed();
  if (name.isEmpty()) name = QStringLiteral("Pin");
  if (resized) {
    return QStringLiteral("%1 resized to %2 by %3.")
        .arg(name)
        .arg(nearestWhole(layout.width))
        .arg(nearestWhole(layout.height));
  }
  return QStringLiteral("%1 moved to x %2, y %3.").arg(name).arg(nearestWhole(layout.x)).arg(nearestWhole(layout.y));
}

CanvasInteraction::CanvasInteraction(CanvasBoardCallbacks callbacks, CanvasInteractionHost host)
    : callbacks_(std::move(callbacks)), host_(std::move(host)) {}

// Replaces the records and reconciles the state keyed by id. Entries for vanished ids are dropped
// first, then the remaining layouts are refreshed. Pointers obtained earlier from pinById,
// drawingById or pinsInZOrder are invalid after this call.
void CanvasInteraction::setInputs(std::vector<IdeaBoardPinEntity> pins, std::vector<CanvasDrawingEntity> drawings) {
  pins_ = std::move(pins);
  drawings_ = std::move(drawings);
  syncPinLayouts();
  std::unordered_set<std::string> ids;
  for (const auto& d : drawings_) ids.insert(d.id);
  std::erase_if(drawingLayouts_, [&](const auto& e) { return !ids.count(e.first); });
  std::erase_if(drawingInteractionStart_, [&](const auto& e) { return !ids.count(e.first); });
  std::erase_if(interactingDrawingIds_, [&](const auto& id) { return !ids.count(id); });
  // A drawing being moved keeps its live layout, so a refresh in the middle of a drag does not
  // throw it back to the stored position.
  for (const auto& d : drawings_)
    if (!interactingDrawingIds_.count(d.id)) drawingLayouts_[d.id] = d;
  if (selectedDrawingId_ && !ids.count(*selectedDrawingId_)) selectedDrawingId_.reset();
}

// Same reconciliation for pins: forget vanished ids, then reload geometry from the records except
// for pins in the middle of a drag or resize.
void CanvasInteraction::syncPinLayouts() {
  std::unordered_set<std::string> ids;
  for (const auto& p : pins_) ids.insert(p.id);
  std::erase_if(pinLayouts_, [&](const auto& e) { return !ids.count(e.first); });
  std::erase_if(pinInteractionStart_, [&](const auto& e) { return !ids.count(e.first); });
  std::erase_if(interactingPinIds_, [&](const auto& id) { return !ids.count(id); });
  for (const auto& p : pins_)
    if (!interactingPinIds_.count(p.id)) pinLayouts_[p.id] = PinLayout::fromPin(p);
  if (selectedPinId_ && !ids.count(*selectedPinId_)) selectedPinId_.reset();
}

// --- the view ---

void CanvasInteraction::restoreViewport(const IdeaBoardEntity& board) {
  const auto& x = board.viewportX;
  const auto& y = board.viewportY;
  const auto& s = board.viewportScale;
  // Anything else would make the view singular or unreachable by the zoom.
  const bool usable = x && y && s && std::isfinite(*x) && std::isfinite(*y) && std::isfinite(*s) &&
                      *s >= kMinScale && *s <= kMaxScale;
  // Passes report as false, so restoring a saved view does not send it back through
  // onViewportChanged. Unusable values give the identity view, scale 1 at the origin.
  viewSet(usable ? QTransform(*s, 0, 0, *s, *x, *y) : QTransform(), false);
}

// Takes the scale as given; limits are applied by setScaleAbout, so other callers must pass a
// scale already in range. The new view is reported through onViewportChanged.
void CanvasInteraction::setView(QPointF translation, double scale) {
  viewSet(QTransform(scale, 0, 0, scale, translation.x(), translation.y()), true);
}

// Both transform_ and scale_ are updated before the host hears of it, so a handler reading them
// sees the new view. Reading the scale from m11 works because the transforms built here scale both
// axes equally and do not rotate.
void CanvasInteraction::viewSet(const QTransform& transform, bool report) {
  transform_ = transform;
  const double s = transform_.m11();
  const bool scaleChanged = s != scale_;
  scale_ = s;
  if (host_.viewChanged) host_.viewChanged(scaleChanged, report);
  if (report && callbacks_.onViewportChanged) callbacks_.onViewportChanged(transform_.dx(), transform_.dy(), scale_);
}

// Zooms while the canvas point under anchor stays put. From the identity view with anchor (100,50)
// and target 2, the translation becomes (-100,-50), and 2 * 100 - 100 is again 100.
void CanvasInteraction::setScaleAbout(double target, QPointF anchor) {
  target = std::clamp(target, kMinScale, kMaxScale);
  const QPointF c = toCanvasCoords(anchor);
  setView(anchor - target * c, target);
}

// Selection belongs to the select tool, so choosing another tool clears it. The start records of
// drawings go too, so a move in progress then ends without a report. Switching back to select
// restores nothing.
void CanvasInteraction::setTool(CanvasTool tool) {
  tool_ = tool;
  if (tool != CanvasTool::select) {
    selectedPinId_.reset();
    selectedDrawingId_.reset();
    interactingDrawingIds_.clear();
    drawingInteractionStart_.clear();
    changed();
  }
}

// --- selection ---

void CanvasInteraction::selectPin(const std::optional<std::string>& pinId, bool requestCanvasFocus) {
  if (pinId != selectedPinId_ || (pinId && selectedDrawingId_)) {
    selectedPinId_ = pinId;
    if (pinId) selectedDrawingId_.reset();
    changed();
  }
  if (requestCanvasFocus && host_.focusCanvas) host_.focusCanvas(Qt::OtherFocusReason);
}

// Mirror of selectPin, except that canvas focus is requested even when the selection stays the
// same.
void CanvasInteraction::selectDrawing(const std::optional<std::string>& drawingId) {
  if (drawingId != selectedDrawingId_ || (drawingId && selectedPinId_)) {
    selectedDrawingId_ = drawingId;
    if (drawingId) selectedPinId_.reset();
    changed();
  }
  if (host_.focusCanvas) host_.focusCanvas(Qt::OtherFocusReason);
}

void CanvasInteraction::clearSelection() {
  if (!selectedPinId_ && !selectedDrawingId_) return;
  selectedPinId_.reset();
  selectedDrawingId_.reset();
  changed();
}

void CanvasInteraction::dropDrawingFromSelection(const std::string& drawingId) {
  if (selectedDrawingId_ == drawingId) selectedDrawingId_.reset();
}

// Sets the selection without calling changed() or moving focus, unlike selectDrawing.
void CanvasInteraction::selectEditedText(const std::string& drawingId) {
  selectedDrawingId_ = drawingId;
  selectedPinId_.reset();
}

// --- layouts ---

const IdeaBoardPinEntity* CanvasInteraction::pinById(const std::string& id) const {
  auto it = std::find_if(pins_.begin(), pins_.end(), [&](const auto& p) { return p.id == id; });
  return it == pins_.end() ? nullptr : &*it;
}

const CanvasDrawingEntity* CanvasInteraction::drawingById(const std::string& id) const {
  auto it = std::find_if(drawings_.begin(), drawings_.end(), [&](const auto& d) { return d.id == id; });
  return it == drawings_.end() ? nullptr : &*it;
}

// Live geometry if there is some, otherwise the record's own; an unknown id yields a default
// PinLayout rather than an error.
PinLayout CanvasInteraction::layoutForPin(const std::string& id) const {
  if (auto it = pinLayouts_.find(id); it != pinLayouts_.end()) return it->second;
  const IdeaBoardPinEntity* pin = pinById(id);
  return pin ? PinLayout::fromPin(*pin) : PinLayout{};
}

CanvasDrawingEntity CanvasInteraction::layoutForDrawing(const CanvasDrawingEntity& d) const {
  auto it = drawingLayouts_.find(d.id);
  return it == drawingLayouts_.end() ? d : it->second;
}

// Bottom to top. The sort is stable, so pins with equal zIndex keep their list order and the later
// one counts as being on top in pinAtPosition.
std::vector<const IdeaBoardPinEntity*> CanvasInteraction::pinsInZOrder() const {
  std::vector<const IdeaBoardPinEntity*> order;
  order.reserve(pins_.size());
  for (const auto& p : pins_) order.push_back(&p);
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->zIndex < b->zIndex; });
  return order;
}

// Returns copies carrying the live geometry, bottom to top. Equal zIndex is settled by creation
// time, the newer on top, and then by list order.
std::vector<CanvasDrawingEntity> CanvasInteraction::drawingsInZOrder() const {
  std::vector<CanvasDrawingEntity> sorted;
  sorted.reserve(drawings_.size());
  for (const auto& d : drawings_) sorted.push_back(layoutForDrawing(d));
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    if (a.zIndex != b.zIndex) return a.zIndex < b.zIndex;
    return a.createdAt.microsecondsSinceEpoch() < b.createdAt.microsecondsSinceEpoch();
  });
  return sorted;
}

// Overlays the live layout on a copy of the record, so the widget, and the resize handles that
// press() tests on it, follow an unfinished drag.
CanvasPinWidget CanvasInteraction::pinView(const IdeaBoardPinEntity& pin, bool visible) const {
  const PinLayout l = layoutForPin(pin.id);
  IdeaBoardPinEntity shown = pin;
  shown.canvasX = l.x;
  shown.canvasY = l.y;
  shown.canvasWidth = l.width;
  shown.canvasHeight = l.height;
  return CanvasPinWidget(std::move(shown), selectedPinId_ == pin.id, scale_, isLowDetail(), visible);
}

void CanvasInteraction::setPinLayout(const std::string& id, const PinLayout& layout) {
  // An identical layout returns early and avoids a needless changed().
  if (auto it = pinLayouts_.find(id); it != pinLayouts_.end() && it->second == layout) return;
  pinLayouts_[id] = layout;
  changed();
}

// --- hit-testing ---

std::optional<std::string> CanvasInteraction::pinAtPosition(QPointF c) const {
  auto order = pinsInZOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const PinLayout l = layoutForPin((*it)->id);
    if (l.x <= c.x() && c.x() < l.x + l.width && l.y <= c.y() && c.y() < l.y + l.height) return (*it)->id;
  }
  return std::nullopt;
}

std::optional<std::string> CanvasInteraction::drawingAtPosition(QPointF c) const {
  const std::vector<CanvasDrawingEntity> sorted = drawingsInZOrder();
  const double t = hitTolerance();
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
    if (isPointNearDrawing(c, *it, t)) return it->id;
  return std::nullopt;
}

std::optional<std::string> CanvasInteraction::gestureAreaAt(QPointF c) const {
  // Each stroke or shape takes presses within its bounds and a margin, topmost first.
  const double grow = std::max(10.0 / scale_, 8.0);
  const std::vector<CanvasDrawingEntity> sorted = drawingsInZOrder();
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
    if (it->type != CanvasDrawingType::text && drawingBounds(*it).adjusted(-grow, -grow, grow, grow).contains(c))
      return it->id;
  return std::nullopt;
}

// Result is in view coordinates, up and to the right of the selected drawing's bounds. There is no
// button while that drawing's text is being edited.
std::optional<QRectF> CanvasInteraction::deleteButtonRect() const {
  if (!selectedDrawingId_ || text().editingId == selectedDrawingId_) return std::nullopt;
  const CanvasDrawingEntity* d = drawingById(*selectedDrawingId_);
  if (!d) return std::nullopt;
  const QRectF bounds = drawingBounds(layoutForDrawing(*d));
  // Clamping the scale makes the button grow more slowly than the canvas: 18 + 12 = 30 pixels at
  // scale 1, (9 + 12) * 2 = 42 at scale 2.
  const double side = (18 / std::clamp(scale_, 0.5, 2.5) + 12) * scale_;
  const QPointF at = transform_.map(QPointF(bounds.right() + 6, bounds.top() - 6));
  return QRectF(at, QSizeF(side, side));
}

// --- gestures ---

CanvasInteraction::Press CanvasInteraction::press(QPointF pos, Qt::MouseButton button) {
  // move() works on differences from lastPointer_, and release() uses pointerMoved_ to tell a tap
  // from a drag, so both are reset at the start.
  lastPointer_ = pos;
  pointerMoved_ = false;
  if (button == Qt::MiddleButton) {
    gesture_ = Gesture::middlePan;
    return Press::middlePan;
  }
  if (button != Qt::LeftButton) return Press::passed;
  const QPointF c = toCanvasCoords(pos);
  if (tool_ != CanvasTool::select) {
    if (gesture_ == Gesture::none) gesture_ = Gesture::drawing;
    return gesture_ == Gesture::drawing ? Press::drawing : Press::taken;
  }
  if (gesture_ != Gesture::none) return Press::taken;
  // Tested with pos rather than c because the button rectangle is in view coordinates. It comes
  // first since it sits outside its drawing and may overlap other items.
  if (auto button = deleteButtonRect(); button && button->contains(pos)) {
    deleteSelected();
    return Press::taken;
  }
  // Handles of the selected pin come before the general pin test, so a corner lying over another
  // pin still resizes the selected one.
  if (selectedPinId_) {
    if (const IdeaBoardPinEntity* pin = pinById(*selectedPinId_)) {
      if (auto corner = pinView(*pin, true).handleAt(c)) {
        gesture_ = Gesture::pinResize;
        gesturePin_ = pin->id;
        gestureCorner_ = *corner;
        startPinInteraction(pin->id);
        return Press::taken;
      }
    }
  }
  if (auto pin = pinAtPosition(c)) {
    selectedDrawingId_.reset();
    gesture_ = Gesture::pinDrag;
    gesturePin_ = *pin;
    startPinInteraction(*pin);
    return Press::taken;
  }
  // A precise hit wins; the wider bounds are tried after that. Either way the id comes from
  // drawings_, and the layout at this moment is kept so that release can tell whether anything
  // moved.
  if (auto drawing = drawingAtPosition(c) ? drawingAtPosition(c) : gestureAreaAt(c)) {
    const CanvasDrawingEntity* d = drawingById(*drawing);
    selectDrawing(*drawing);
    gesture_ = Gesture::drawingMove;
    gestureDrawing_ = *drawing;
    interactingDrawingIds_.insert(*drawing);
    drawingInteractionStart_[*drawing] = layoutForDrawing(*d);
    return Press::taken;
  }
  // Read before clearSelection wipes it. A press on empty canvas with something selected just
  // deselects; panning starts when nothing was selected.
  const bool hadSelection = selectedPinId_ || selectedDrawingId_;
  clearSelection();
  if (host_.focusCanvas) host_.focusCanvas(Qt::MouseFocusReason);
  if (!hadSelection) gesture_ = Gesture::pan;
  return Press::taken;
}

// Returns true when the movement belongs to a drawing gesture, which the caller must carry on; the
// other gestures are handled here.
bool CanvasInteraction::move(QPointF pos) {
  const QPointF delta = pos - lastPointer_;
  lastPointer_ = pos;
  // A repeated position does not count as movement, so it cannot turn a tap into a drag.
  if (delta.isNull()) return false;
  pointerMoved_ = true;
  switch (gesture_) {
    case Gesture::pan:
    case Gesture::middlePan:
      // The content follows the pointer exactly, at any zoom.
      setView(QPointF(transform_.dx(), transform_.dy()) + delta, scale_);
      break;
    case Gesture::pinDrag: {
      PinLayout l = layoutForPin(gesturePin_);
      // Pointer steps are in view pixels and become canvas units by dividing by the scale: 30
      // pixels at scale 2 move the pin by 15.
      l.x += delta.x() / scale_;
      l.y += delta.y() / scale_;
      setPinLayout(gesturePin_, l);
      break;
    }
    case Gesture::pinResize: resizePin(gesturePin_, gestureCorner_, delta / scale_); break;
    case Gesture::drawingMove:
      if (const CanvasDrawingEntity* d = drawingById(gestureDrawing_)) {
        const CanvasDrawingEntity moved = translateDrawing(layoutForDrawing(*d), delta / scale_);
        if (!(moved == layoutForDrawing(*d))) {
          drawingLayouts_[moved.id] = moved;
          if (host_.drawingsMoved) host_.drawingsMoved();
          changed();
        }
      }
      break;
    case Gesture::drawing: return true;
    case Gesture::none: break;
  }
  return false;
}

// Returns true when a left release ends a drawing gesture. A gesture ends with its own button,
// middle for middlePan and left for the others, so releasing a different button leaves it running.
bool CanvasInteraction::release(Qt::MouseButton button) {
  const Gesture ended = gesture_;
  if (ended == Gesture::drawing && button == Qt::LeftButton) {
    gesture_ = Gesture::none;
    return true;
  }
  if (ended == Gesture::drawingMove && button == Qt::LeftButton) {
    gesture_ = Gesture::none;
    finishDrawingInteraction(gestureDrawing_);
    return false;
  }
  if (ended == Gesture::middlePan && button != Qt::MiddleButton) return false;
  if (ended != Gesture::middlePan && button != Qt::LeftButton) return false;
  // Cleared before the finishing callbacks run, so code they trigger finds no gesture in progress.
  gesture_ = Gesture::none;
  if (ended == Gesture::pinDrag || ended == Gesture::pinResize) {
    const std::string id = gesturePin_;
    finishPinInteraction(id);
    // A tap is a pin drag without any movement. Its unchanged layout means finishPinInteraction
    // has reported no position, so onPinTap comes alone.
    if (ended == Gesture::pinDrag && !pointerMoved_ && callbacks_.onPinTap) {
      if (const IdeaBoardPinEntity* pin = pinById(id)) {
        // Copied because the callback may replace the list that pin points into.
        const IdeaBoardPinEntity record = *pin;
        callbacks_.onPinTap(record);
      }
    }
  }
  return false;
}

// Returns a text drawing for the caller to edit, with its live geometry, and nullopt in other
// cases. Pins take priority and go to onEditPin; a drawing that isn't text absorbs the double
// click without zooming.
std::optional<CanvasDrawingEntity> CanvasInteraction::doubleClick(QPointF pos) {
  const QPointF c = toCanvasCoords(pos);
  if (auto pin = pinAtPosition(c)) {
    if (const IdeaBoardPinEntity* record = pinById(*pin); record && callbacks_.onEditPin) {
      const IdeaBoardPinEntity copy = *record;
      callbacks_.onEditPin(copy);
    }
    return std::nullopt;
  }
  if (auto drawing = drawingAtPosition(c)) {
    if (const CanvasDrawingEntity* d = drawingById(*drawing); d && d->type == CanvasDrawingType::text) {
      // Ends a move that a press may have begun, so later pointer movement does not drag the text.
      gesture_ = Gesture::none;
      return layoutForDrawing(*d);
    }
    return std::nullopt;
  }
  // Toggles between two zoom levels around the pointer: scale 1.2 goes to 2, scale 2 goes back to
  // 1.
  setScaleAbout(scale_ < 1.5 ? 2.0 : 1.0, pos);
  return std::nullopt;
}

// Marks the pin as in hand, which stops syncPinLayouts from overwriting its layout, and records
// the starting geometry. finishPinInteraction must follow to lift that protection.
void CanvasInteraction::startPinInteraction(const std::string& id) {
  selectPin(id);
  interactingPinIds_.insert(id);
  pinInteractionStart_[id] = layoutForPin(id);
}

// Reports the geometry once per gesture, and only if it differs from the start. A pin removed
// during the drag has lost its start record in syncPinLayouts, so nothing is sent for it.
void CanvasInteraction::finishPinInteraction(const std::string& id) {
  auto start = pinInteractionStart_.find(id);
  const std::optional<PinLayout> begun =
      start == pinInteractionStart_.end() ? std::nullopt : std::optional<PinLayout>(start->second);
  if (start != pinInteractionStart_.end()) pinInteractionStart_.erase(start);
  // Lifted before the callback, so a setInputs call made from there can already refresh this pin.
  interactingPinIds_.erase(id);
  const PinLayout now = layoutForPin(id);
  if (begun && !(now == *begun) && callbacks_.onPinPositionChanged)
    callbacks_.onPinPositionChanged(id, now.x, now.y, now.width, now.height);
}

void CanvasInteraction::finishDrawingInteraction(const std::string& id) {
  auto start = drawingInteractionStart_.find(id);
  const bool begun = start != drawingInteractionStart_.end();
  const CanvasDrawingEntity before = begun ? start->second : CanvasDrawingEntity{};
  if (begun) drawingInteractionStart_.erase(start);
  interactingDrawingIds_.erase(id);
  const CanvasDrawingEntity* d = drawingById(id);
  if (!begun || !d) return;
  CanvasDrawingEntity now = layoutForDrawing(*d);
  if (now == before) return;
  // Stamped after the comparison, so a press without movement neither changes the time nor sends
  // an update.
  now.updatedAt = DateTime::now();
  drawingLayouts_[id] = now;
  if (callbacks_.onDrawingUpdated) callbacks_.onDrawingUpdated(now);
}

// Moves the two edges that meet at the corner and leaves the opposite corner fixed. step is in
// canvas units.
void CanvasInteraction::resizePin(const std::string& id, ResizeHandlePosition corner, QPointF step) {
  PinLayout l = layoutForPin(id);
  const double dx = step.x();
  const double dy = step.y();
  const bool left = corner == ResizeHandlePosition::topLeft || corner == ResizeHandlePosition::bottomLeft;
  const bool top = corner == ResizeHandlePosition::topLeft || corner == ResizeHandlePosition::topRight;
  if (left) {
    l.x += dx;
    l.width -= dx;
  } else {
    l.width += dx;
  }
  if (top) {
    l.y += dy;
    l.height -= dy;
  } else {
    l.height += dy;
  }
  // When a left or top edge is dragged past the minimum size, the origin is pulled back by the
  // shortfall so the far edge stays still. With x 100, width minimum + 20 and a step of 30, x
  // becomes 130 and the width 10 short; x returns to 120, and the right edge is where it began.
  if (l.width < kMinPinSize) {
    if (left) l.x -= kMinPinSize - l.width;
    l.width = kMinPinSize;
  }
  if (l.height < kMinPinSize) {
    if (top) l.y -= kMinPinSize - l.height;
    l.height = kMinPinSize;
  }
  setPinLayout(id, l);
}

// --- keys ---

std::optional<CanvasShortcut> CanvasInteraction::shortcutFor(int key, Qt::KeyboardModifiers mods) const {
  if (key == Qt::Key_Z && (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)))
    return mods == Qt::ControlModifier ? CanvasShortcut::undo : CanvasShortcut::redo;
  if (key == Qt::Key_Escape && mods == Qt::NoModifier) return CanvasShortcut::clearSelection;
  const CanvasTextState typing = text();
  if (key == Qt::Key_Home && mods == Qt::NoModifier && !typing.editorFocused && !typing.open)
    return CanvasShortcut::fitToPins;
  if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && mods == Qt::NoModifier) {
    // Ours only when there is something to delete and no text is being edited.
    const bool editing = typing.fieldFocused || typing.editorFocused || typing.open;
    if (editing || (!selectedDrawingId_ && !(selectedPinId_ && pinById(*selectedPinId_)))) return std::nullopt;
    return CanvasShortcut::deleteSelection;
  }
  if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) return std::nullopt;
  // Shift and Alt may accompany the arrows; with Control or another modifier the key is passed on.
  if (mods & ~(Qt::ShiftModifier | Qt::AltModifier)) return std::nullopt;
  // Arrows are ours only for a pin that can change; otherwise they stay the
  // window's (Alt+Left goes back to the list).
  if (!selectedPinId_ || !pinById(*selectedPinId_) || keyboardPinManipulationBlocked()) return std::nullopt;
  return (mods & Qt::AltModifier) ? CanvasShortcut::resizePin : CanvasShortcut::movePin;
}

// Needs the same key and modifiers that shortcutFor matched, since arrow direction and step length
// are derived from them here.
void CanvasInteraction::apply(CanvasShortcut shortcut, int key, Qt::KeyboardModifiers mods) {
  switch (shortcut) {
    case CanvasShortcut::undo:
      if (callbacks_.onUndo) callbacks_.onUndo();
      return;
    case CanvasShortcut::redo:
      if (callbacks_.onRedo) callbacks_.onRedo();
      return;
    case CanvasShortcut::clearSelection: return clearSelection();
    case CanvasShortcut::fitToPins: return;
    case CanvasShortcut::deleteSelection: return deleteSelected();
    case CanvasShortcut::movePin:
    case CanvasShortcut::resizePin: break;
  }
  if (!selectedPinId_) return;
  QPointF direction;
  switch (key) {
    case Qt::Key_Left: direction = {-1, 0}; break;
    case Qt::Key_Right: direction = {1, 0}; break;
    case Qt::Key_Up: direction = {0, -1}; break;
    case Qt::Key_Down: direction = {0, 1}; break;
    default: return;
  }
  // In canvas units, whatever the zoom: Right gives (10,0) and Shift+Right (24,0).
  const QPointF delta = direction * ((mods & Qt::ShiftModifier) ? 24.0 : 10.0);
  if (shortcut == CanvasShortcut::resizePin)
    applyKeyboardPinResize(*selectedPinId_, delta);
  else
    applyKeyboardPinMove(*selectedPinId_, delta);
}

// Steps the selection through the pins from bottom to top, or back. With none selected it starts
// at the first or last pin. Running off either end, or having no pins, clears the pin selection
// and returns false so focus can move on.
bool CanvasInteraction::focusStep(bool next) {
  if (tool_ != CanvasTool::select) return false;
  const auto order = pinsInZOrder();
  int at = -1;
  for (int i = 0; i < int(order.size()); ++i)
    if (selectedPinId_ == order[size_t(i)]->id) at = i;
  const int target = at < 0 ? (next ? 0 : int(order.size()) - 1) : at + (next ? 1 : -1);
  if (target >= 0 && target < int(order.size())) {
    selectPin(order[size_t(target)]->id, false);
    return true;
  }
  selectedPinId_.reset();
  changed();
  return false;
}

// Checked both when a key is matched and again when the change is applied, so arrows meant for
// text, or pressed during a middle-button pan, do not shift a pin.
bool CanvasInteraction::keyboardPinManipulationBlocked() const {
  const CanvasTextState typing = text();
  return tool_ != CanvasTool::select || gesture_ == Gesture::middlePan || typing.fieldFocused ||
         typing.editorFocused || typing.open || typing.editingId;
}

void CanvasInteraction::applyKeyboardPinMove(const std::string& pinId, QPointF delta) {
  const IdeaBoardPinEntity* pin = pinById(pinId);
  if (!pin || keyboardPinManipulationBlocked()) return;
  selectPin(pinId, false);
  const PinLayout old = layoutForPin(pinId);
  PinLayout moved = old;
  moved.x += delta.x();
  moved.y += delta.y();
  commitPinKeyboardLayout(*pin, old, moved, false);
}

// The top left corner stays fixed, so Right and Down enlarge while Left and Up shrink. At the
// minimum size a further shrink yields an equal layout, which commitPinKeyboardLayout drops
// without a report or announcement.
void CanvasInteraction::applyKeyboardPinResize(const std::string& pinId, QPointF delta) {
  const IdeaBoardPinEntity* pin = pinById(pinId);
  if (!pin || keyboardPinManipulationBlocked()) return;
  selectPin(pinId, false);
  const PinLayout old = layoutForPin(pinId);
  PinLayout resized = old;
  resized.width = std::max(old.width + delta.x(), kMinPinSize);
  resized.height = std::max(old.height + delta.y(), kMinPinSize);
  commitPinKeyboardLayout(*pin, old, resized, true);
}

// Shared end of keyboard moves and resizes. Unlike a drag, which reports on release, each
// effective key press is reported at once; the live layout is stored first, so the callback sees
// the new geometry.
void CanvasInteraction::commitPinKeyboardLayout(const IdeaBoardPinEntity& pin, const PinLayout& oldLayout,
                                                const PinLayout& newLayout, bool resized) {
  if (oldLayout == newLayout) return;
  const IdeaBoardPinEntity record = pin;  // the callback may replace the list
  setPinLayout(record.id, newLayout);
  if (callbacks_.onPinPositionChanged)
    callbacks_.onPinPositionChanged(record.id, newLayout.x, newLayout.y, newLayout.width, newLayout.height);
  if (host_.announce) host_.announce(pinAdjustmentAnnouncement(record, newLayout, resized));
}

// Only requests the change: pins_ keeps its old zIndex, and the order shown changes once setInputs
// delivers the updated record.
void CanvasInteraction::bringToFront(const std::string& pinId) {
  if (callbacks_.onPinZIndexChanged) callbacks_.onPinZIndexChanged(pinId, frontZIndex(pins_));
}

void CanvasInteraction::sendToBack(const std::string& pinId) {
  if (callbacks_.onPinZIndexChanged) callbacks_.onPinZIndexChanged(pinId, backZIndex(pins_));
}

// Does nothing while text is being edited. The selection is cleared and changed() called before
// the delete callback, so code it runs does not find the deleted item still selected.
void CanvasInteraction::deleteSelected() {
  const CanvasTextState typing = text();
  if (typing.editorFocused || typing.open) return;
  if (selectedDrawingId_) {
    // Copied because the reset on the next line destroys the string it comes from.
    const std::string id = *selectedDrawingId_;
    selectedDrawingId_.reset();
    drawingLayouts_.erase(id);
    changed();
    if (callbacks_.onDrawingDeleted) callbacks_.onDrawingDeleted(id);
    return;
  }
  if (selectedPinId_) {
    // Without an onDeletePin callback nothing could remove the pin, so its selection is kept.
    if (const IdeaBoardPinEntity* pin = pinById(*selectedPinId_); pin && callbacks_.onDeletePin) {
      const IdeaBoardPinEntity record = *pin;
      selectedPinId_.reset();
      changed();
      callbacks_.onDeletePin(record);
    }
  }
}

}  // namespace tellwick::idea_boards
