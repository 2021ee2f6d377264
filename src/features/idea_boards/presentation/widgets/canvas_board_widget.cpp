#include "features/idea_boards/presentation/widgets/canvas_board_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QUuid>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/widgets/horizontal_scroll_hint.h"
#include "core/widgets/icon_button.h"
#include "features/idea_boards/presentation/widgets/drawing/drawing_painters.h"
#include "features/idea_boards/presentation/widgets/drawing/stroke_geometry.h"
#include "features/idea_boards/presentation/widgets/pins/pin_accessible_element.h"
#include "features/idea_boards/presentation/widgets/pins/pin_image_cache.h"
#include "features/projects/presentation/home_style.h"
#include "features/projects/presentation/shell_style.h"

namespace tellwick::idea_boards {

namespace {

constexpr double kZoomStep = 1.25;
constexpr double kWheelStep = 1.1;
constexpr int kPanelRight = 16;
constexpr int kPanelBottom = 80;
constexpr double kFitMargin = 24;

bool overlapsStrictly(const PinLayout& l, const QRectF& r) {
  return l.x + l.width > r.left() && l.x < r.right() && l.y + l.height > r.top() && l.y < r.bottom();
}

// Our modifiers only: the keypad flag says where a key is, not what is held.
Qt::KeyboardModifiers heldModifiers(const QKeyEvent* event) {
  return event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

qint64 roundedHalfAway(double v) { return qint64(std::round(v)); }

// The accessible canvas: one element per pin in view, then its own child
// widgets (the zoom buttons, the zoom label and the status label).
class CanvasBoardAccessible : public QAccessibleWidget {
 public:
  explicit CanvasBoardAccessible(CanvasBoardWidget* canvas) : QAccessibleWidget(canvas, QAccessible::Canvas) {}

  CanvasBoardWidget* canvas() const { return static_cast<CanvasBoardWidget*>(widget()); }
  int childCount() const override { return canvas()->accessiblePinCount() + QAccessibleWidget::childCount(); }
  QAccessibleInterface* child(int index) const override {
    const int pins = canvas()->accessiblePinCount();
    if (index < pins) return index < 0 ? nullptr : canvas()->accessiblePin(index);
    return QAccessibleWidget::child(index - pins);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const int pin = canvas()->indexOfAccessiblePin(child);
    if (pin >= 0) return pin;
    const int own = QAccessibleWidget::indexOfChild(child);
    return own < 0 ? -1 : own + canvas()->accessiblePinCount();
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i) {
      QAccessibleInterface* c = child(i);
      if (c && c->rect().contains(x, y)) return c;
    }
    return nullptr;
  }
};

QAccessibleInterface* canvasBoardAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("tellwick::idea_boards::CanvasBoardWidget") && object && object->isWidgetType())
    return new CanvasBoardAccessible(static_cast<CanvasBoardWidget*>(object));
  return nullptr;
}

}  // namespace

std::vector<IdeaBoardPinEntity> autoPositionPins(const std::vector<IdeaBoardPinEntity>& pins) {
  constexpr std::int64_t kMaxGridSlots = 3 * 15000;
  // The grid's slots are counted over the whole board: a slot a placed pin
  // covers is taken, so a new pin never lands on the one added before it.
  std::vector<QRectF> taken;
  bool anyPlaced = false;
  std::int64_t top = 0;
  for (const IdeaBoardPinEntity& pin : pins) {
    if (!pin.isPlaced()) continue;
    const double w = pin.canvasWidth.value_or(200);
    const double h = pin.canvasHeight.value_or(200);
    if (std::isfinite(*pin.canvasX) && std::isfinite(*pin.canvasY) && std::isfinite(w) && std::isfinite(h))
      taken.emplace_back(*pin.canvasX, *pin.canvasY, std::max(w, 1.0), std::max(h, 1.0));
    top = anyPlaced ? std::max(top, pin.zIndex) : pin.zIndex;
    anyPlaced = true;
  }
  // New pins go above the others.
  const std::int64_t firstZ = !anyPlaced ? 0 : top == std::numeric_limits<std::int64_t>::max() ? top : top + 1;
  std::vector<IdeaBoardPinEntity> placed;
  std::int64_t slot = 0;
  for (const IdeaBoardPinEntity& pin : pins) {
    if (pin.isPlaced()) continue;
    QRectF cell;
    for (;; ++slot) {
      cell = QRectF(double(slot % 3) * 220 + 100, double(slot / 3) * 220 + 100, 200, 200);
      // A pin covering the whole grid does not hold the new one back for ever.
      if (slot >= kMaxGridSlots) break;
      if (std::none_of(taken.begin(), taken.end(), [&](const QRectF& r) { return r.intersects(cell); })) break;
    }
    ++slot;
    IdeaBoardPinEntity copy = pin;
    copy.canvasX = cell.x();
    copy.canvasY = cell.y();
    copy.canvasWidth = 200;
    copy.canvasHeight = 200;
    const auto i = std::int64_t(placed.size());
    copy.zIndex = firstZ > std::numeric_limits<std::int64_t>::max() - i ? firstZ : firstZ + i;
    placed.push_back(std::move(copy));
  }
  return placed;
}

std::string generateDrawingId() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

std::int64_t frontZIndex(const std::vector<IdeaBoardPinEntity>& pins) {
  std::int64_t top = 0;
  for (const auto& p : pins) top = std::max(top, p.zIndex);
  return top == std::numeric_limits<std::int64_t>::max() ? top : top + 1;
}

std::int64_t backZIndex(const std::vector<IdeaBoardPinEntity>& pins) {
  std::int64_t bottom = 999999;
  for (const auto& p : pins) bottom = std::min(bottom, p.zIndex);
  return bottom == std::numeric_limits<std::int64_t>::min() ? bottom : bottom - 1;
}

double distanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF ab = b - a;
  const double lengthSquared = QPointF::dotProduct(ab, ab);
  if (lengthSquared == 0) return std::hypot(p.x() - a.x(), p.y() - a.y());
  const double u = std::clamp(QPointF::dotProduct(p - a, ab) / lengthSquared, 0.0, 1.0);
  const QPointF nearest = a + u * ab;
  return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

namespace {

bool inGrownRect(QPointF p, double x, double y, double w, double h, double t) {
  return p.x() >= x - t && p.x() < x + w + t && p.y() >= y - t && p.y() < y + h + t;
}

}  // namespace

bool isPointNearDrawing(QPointF p, const CanvasDrawingEntity& d, double t) {
  switch (d.type) {
    case CanvasDrawingType::freehand:
      for (const QPointF& point : decodePoints(d.pointsJson))
        if (std::hypot(point.x() - p.x(), point.y() - p.y()) <= t) return true;
      return false;
    case CanvasDrawingType::rectangle:
    case CanvasDrawingType::circle: return inGrownRect(p, d.x, d.y, d.width, d.height, t);
    case CanvasDrawingType::line:
    case CanvasDrawingType::arrow:
      return distanceToSegment(p, QPointF(d.x, d.y), QPointF(d.endX.value_or(d.x), d.endY.value_or(d.y))) <= t;
    case CanvasDrawingType::text:
      return inGrownRect(p, d.x, d.y, std::max(d.width, 100.0), std::max(d.height, 30.0), t);
    case CanvasDrawingType::connector: return false;
  }
  return false;
}

QRectF drawingBounds(const CanvasDrawingEntity& d) {
  switch (d.type) {
    case CanvasDrawingType::freehand: {
      const StrokePoints points = decodePoints(d.pointsJson);
      const double grow = d.strokeWidth + 6;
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
      return QRectF(d.x, d.y, std::max(d.width, 1.0), std::max(d.height, 1.0)).adjusted(-grow, -grow, grow, grow);
    }
    case CanvasDrawingType::line:
    case CanvasDrawingType::arrow:
    case CanvasDrawingType::connector: {
      const double grow = d.strokeWidth + 12;
      return QRectF(QPointF(d.x, d.y), QPointF(d.endX.value_or(d.x), d.endY.value_or(d.y)))
          .normalized()
          .adjusted(-grow, -grow, grow, grow);
    }
  }
  return {};
}

CanvasDrawingEntity translateDrawing(const CanvasDrawingEntity& d, QPointF delta) {
  CanvasDrawingEntity moved = d;
  moved.x += delta.x();
  moved.y += delta.y();
  switch (d.type) {
    case CanvasDrawingType::freehand: {
      StrokePoints points = decodePoints(d.pointsJson);
      if (!points.empty()) {
        for (QPointF& point : points) point += delta;
        moved.pointsJson = encodePoints(points);
      }
      break;
    }
    case CanvasDrawingType::line:
    case CanvasDrawingType::arrow:
    case CanvasDrawingType::connector:
      moved.endX = d.endX.value_or(d.x) + delta.x();
      moved.endY = d.endY.value_or(d.y) + delta.y();
      break;
    default: break;
  }
  return moved;
}

QString pinAdjustmentAnnouncement(const IdeaBoardPinEntity& pin, const PinLayout& layout, bool resized) {
  QString name = QString::fromStdString(pin.caption).trimmed();
  if (name.isEmpty()) name = QStringLiteral("Pin");
  if (resized) {
    return QStringLiteral("%1 resized to %2 by %3.")
        .arg(name)
        .arg(roundedHalfAway(layout.width))
        .arg(roundedHalfAway(layout.height));
  }
  return QStringLiteral("%1 moved to x %2, y %3.").arg(name).arg(roundedHalfAway(layout.x)).arg(roundedHalfAway(layout.y));
}

CanvasBoardWidget::CanvasBoardWidget(IdeaBoardEntity board, std::vector<IdeaBoardPinEntity> pins,
                                     std::vector<CanvasDrawingEntity> drawings, CanvasBoardCallbacks callbacks,
                                     const ThemeData& theme, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), theme_(theme) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(canvasBoardAccessibleFactory);
    return true;
  }();
  (void)factoryInstalled;
  setObjectName(QStringLiteral("canvasBoard"));
  setAccessibleName(QStringLiteral("Idea board canvas"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_AcceptTouchEvents, true);
  grabGesture(Qt::PinchGesture);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  zoomIn_ = new IconButton(QStringLiteral("add"), false, QStringLiteral("Zoom in"), theme_, this);
  zoomOut_ = new IconButton(QStringLiteral("remove"), false, QStringLiteral("Zoom out"), theme_, this);
  resetZoom_ = new IconButton(QStringLiteral("fit_screen"), false, QStringLiteral("Reset zoom"), theme_, this);
  fitToPins_ = new IconButton(QStringLiteral("center_focus_strong"), false, QStringLiteral("Fit to pins"), theme_, this);
  for (IconButton* b : {zoomIn_, zoomOut_, resetZoom_, fitToPins_}) {
    b->setAccessibleName(b->toolTip());
    b->setFocusPolicy(Qt::TabFocus);
  }
  connect(zoomIn_, &QAbstractButton::clicked, this, [this] { zoomIn(); });
  connect(zoomOut_, &QAbstractButton::clicked, this, [this] { zoomOut(); });
  connect(resetZoom_, &QAbstractButton::clicked, this, [this] { resetZoom(); });
  connect(fitToPins_, &QAbstractButton::clicked, this, [this] { fitToPins(); });
  zoomLabel_ = new QLabel(this);
  zoomLabel_->setObjectName(QStringLiteral("canvasZoomLabel"));
  projects::styleLabel(zoomLabel_, theme_.textTheme.labelSmall, projects::schemeOf(theme_).onSurface);
  textEditor_ = new QLineEdit(this);
  textEditor_->setObjectName(QStringLiteral("canvasTextEditor"));
  textEditor_->setPlaceholderText(QStringLiteral("Type text..."));
  textEditor_->setFrame(false);
  textEditor_->hide();
  connect(textEditor_, &QLineEdit::returnPressed, this, [this] { commitTextAnnotation(); });
  connect(textEditor_, &QLineEdit::textChanged, this, [this] { placeTextEditor(); });
  CanvasToolbarCallbacks tools;
  tools.onToolChanged = [this](CanvasTool tool) { setTool(tool); };
  tools.onDrawingColorChanged = [this](QColor c) { setDrawingColor(c); updateToolbar(); };
  tools.onTextColorChanged = [this](QColor c) { setTextColor(c); updateToolbar(); placeTextEditor(); };
  tools.onStrokeWidthChanged = [this](double w) { strokeWidth_ = w; updateToolbar(); };
  tools.onFillColorChanged = [this](std::optional<QColor> c) { fillColor_ = c; updateToolbar(); };
  tools.onUndo = [this] { if (callbacks_.onUndo) callbacks_.onUndo(); };
  tools.onRedo = [this] { if (callbacks_.onRedo) callbacks_.onRedo(); };
  toolbar_ = new CanvasToolbar(std::move(tools), theme_, this);
  drawingColor_ = textColor_ = inkColor();
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("canvasAnnouncements"));
  status_->setGeometry(0, 0, 1, 1);
  connect(&pinImageCache(), &PinImageCache::imageReady, this, [this] { update(); });
  drawingCache_.setWorkerContext(this, [this] { update(); });
  zoomSettle_.setSingleShot(true);
  zoomSettle_.setInterval(kZoomSettleMs);
  connect(&zoomSettle_, &QTimer::timeout, this, [this] {
    zooming_ = false;
    update();
  });

  board_ = std::move(board);
  pins_ = std::move(pins);
  drawings_ = std::move(drawings);
  syncPinLayouts();
  setInputs(board_, pins_, drawings_);
  restoreViewport();
  zoomLabel_->setText(zoomLabelText());
  updateToolbar();
}

CanvasBoardWidget::~CanvasBoardWidget() { dropAccessiblePins(); }

void CanvasBoardWidget::setInputs(IdeaBoardEntity board, std::vector<IdeaBoardPinEntity> pins,
                                  std::vector<CanvasDrawingEntity> drawings) {
  board_ = std::move(board);
  pins_ = std::move(pins);
  drawings_ = std::move(drawings);
  syncPinLayouts();
  std::unordered_set<std::string> ids;
  for (const auto& d : drawings_) ids.insert(d.id);
  std::erase_if(drawingLayouts_, [&](const auto& e) { return !ids.count(e.first); });
  std::erase_if(drawingInteractionStart_, [&](const auto& e) { return !ids.count(e.first); });
  std::erase_if(interactingDrawingIds_, [&](const auto& id) { return !ids.count(id); });
  for (const auto& d : drawings_)
    if (!interactingDrawingIds_.count(d.id)) drawingLayouts_[d.id] = d;
  if (selectedDrawingId_ && !ids.count(*selectedDrawingId_)) selectedDrawingId_.reset();
  refreshDrawingLayer();
  layoutChanged();
}

CanvasDrawingEntity CanvasBoardWidget::layoutForDrawing(const CanvasDrawingEntity& d) const {
  auto it = drawingLayouts_.find(d.id);
  return it == drawingLayouts_.end() ? d : it->second;
}

const CanvasDrawingEntity* CanvasBoardWidget::drawingById(const std::string& id) const {
  auto it = std::find_if(drawings_.begin(), drawings_.end(), [&](const auto& d) { return d.id == id; });
  return it == drawings_.end() ? nullptr : &*it;
}

void CanvasBoardWidget::refreshDrawingLayer() {
  std::vector<CanvasDrawingEntity> sorted;
  sorted.reserve(drawings_.size());
  const QString ink = colorToHex(inkColor());
  for (const auto& d : drawings_) {
    sorted.push_back(layoutForDrawing(d));
    // The painters and the tiles see the default ink as this look's colour.
    if (sorted.back().strokeColorHex == kDefaultInkRole) sorted.back().strokeColorHex = ink.toStdString();
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    if (a.zIndex != b.zIndex) return a.zIndex < b.zIndex;
    return a.createdAt.microsecondsSinceEpoch() < b.createdAt.microsecondsSinceEpoch();
  });
  std::vector<CanvasDrawingEntity> shapes;
  textDrawings_.clear();
  for (auto& d : sorted) (d.type == CanvasDrawingType::text ? textDrawings_ : shapes).push_back(std::move(d));
  drawingCache_.setDrawings(shapes, this, [this] { update(); });
}

std::optional<std::string> CanvasBoardWidget::drawingAtPosition(QPointF c) const {
  std::vector<CanvasDrawingEntity> sorted;
  for (const auto& d : drawings_) sorted.push_back(layoutForDrawing(d));
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    if (a.zIndex != b.zIndex) return a.zIndex < b.zIndex;
    return a.createdAt.microsecondsSinceEpoch() < b.createdAt.microsecondsSinceEpoch();
  });
  const double t = hitTolerance();
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
    if (isPointNearDrawing(c, *it, t)) return it->id;
  return std::nullopt;
}

std::optional<std::string> CanvasBoardWidget::gestureAreaAt(QPointF c) const {
  // Each stroke or shape takes presses within its bounds and a margin, topmost first.
  const double grow = std::max(10.0 / scale_, 8.0);
  std::vector<CanvasDrawingEntity> sorted;
  for (const auto& d : drawings_)
    if (d.type != CanvasDrawingType::text) sorted.push_back(layoutForDrawing(d));
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    if (a.zIndex != b.zIndex) return a.zIndex < b.zIndex;
    return a.createdAt.microsecondsSinceEpoch() < b.createdAt.microsecondsSinceEpoch();
  });
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
    if (drawingBounds(*it).adjusted(-grow, -grow, grow, grow).contains(c)) return it->id;
  return std::nullopt;
}

void CanvasBoardWidget::selectDrawing(const std::optional<std::string>& drawingId) {
  if (drawingId != selectedDrawingId_ || (drawingId && selectedPinId_)) {
    selectedDrawingId_ = drawingId;
    if (drawingId) selectedPinId_.reset();
    layoutChanged();
  }
  if (!hasFocus()) setFocus(Qt::OtherFocusReason);
}

QColor CanvasBoardWidget::inkColor() const { return projects::schemeOf(theme_).onSurface; }

std::string CanvasBoardWidget::storedDrawingColor() const {
  return drawingInk_ ? std::string(kDefaultInkRole) : colorToHex(drawingColor_).toStdString();
}

std::string CanvasBoardWidget::storedTextColor() const {
  return textInk_ ? std::string(kDefaultInkRole) : colorToHex(textColor_).toStdString();
}

CanvasDrawingEntity CanvasBoardWidget::newDrawing(CanvasDrawingType type) const {
  CanvasDrawingEntity d;
  d.id = generateDrawingId();
  d.boardId = board_.id;
  d.type = type;
  d.strokeColorHex = storedDrawingColor();
  d.strokeWidth = strokeWidth_;
  d.createdAt = d.updatedAt = DateTime::now();
  return d;
}

void CanvasBoardWidget::drawPointerDown(int pointer, QPointF c) {
  ++activePointerCount_;
  // A second pointer drops what is being drawn and never starts anything.
  if (activePointerCount_ > 1) {
    cancelActiveDrawing();
    return;
  }
  if (drawingPointer_) return;
  drawingPointer_ = pointer;
  switch (tool_) {
    case CanvasTool::freehand:
      strokeLayer_.reset();
      strokePoints_ = std::make_shared<StrokePoints>(StrokePoints{c});
      return updateStroke();
    case CanvasTool::eraser: tryEraseAtPosition(c); break;
    case CanvasTool::text: handleTextTap(c); break;
    case CanvasTool::rectangle:
    case CanvasTool::circle:
    case CanvasTool::line:
    case CanvasTool::arrow:
      shapeStart_ = c;
      shapeEnd_ = c;
      break;
    case CanvasTool::select: break;
  }
  requestUpdate();
}

void CanvasBoardWidget::drawPointerMove(int pointer, QPointF c) {
  if (drawingPointer_ != pointer) return;
  if (tool_ == CanvasTool::freehand && strokePoints_) {
    strokePoints_->push_back(c);
    updateStroke();
  } else if (shapeStart_) {
    shapeEnd_ = c;
    requestUpdate();
  }
}

void CanvasBoardWidget::drawPointerUp(int pointer, bool cancelled) {
  activePointerCount_ = std::clamp(activePointerCount_ - 1, 0, 99);
  if (drawingPointer_ != pointer) return;
  if (cancelled) return cancelActiveDrawing();
  drawingPointer_.reset();
  if (tool_ == CanvasTool::freehand && strokePoints_)
    finishFreehandStroke();
  else if (shapeStart_)
    finishShapeDrawing();
}

// Only the pieces of the stroke that a point moved are painted again.
void CanvasBoardWidget::updateStroke() {
  ++updateRequests_;
  update(strokeLayer_.update(*strokePoints_, transform_, size(), devicePixelRatioF(), drawingColor_, strokeWidth_));
}

void CanvasBoardWidget::cancelActiveDrawing() {
  drawingPointer_.reset();
  strokePoints_.reset();
  strokeLayer_.reset();
  shapeStart_.reset();
  shapeEnd_.reset();
  requestUpdate();
}

void CanvasBoardWidget::finishFreehandStroke() {
  if (!strokePoints_ || strokePoints_->empty()) return cancelActiveDrawing();
  StrokePoints points = strokePoints_->size() > 500 ? simplifyPoints(*strokePoints_) : *strokePoints_;
  strokePoints_.reset();
  strokeLayer_.reset();
  CanvasDrawingEntity d = newDrawing(CanvasDrawingType::freehand);
  d.x = std::min_element(points.begin(), points.end(), [](auto a, auto b) { return a.x() < b.x(); })->x();
  d.y = std::min_element(points.begin(), points.end(), [](auto a, auto b) { return a.y() < b.y(); })->y();
  d.pointsJson = encodePoints(points);
  requestUpdate();
  if (callbacks_.onDrawingCreated) callbacks_.onDrawingCreated(d);
}

void CanvasBoardWidget::finishShapeDrawing() {
  const auto start = shapeStart_;
  const auto end = shapeEnd_;
  shapeStart_.reset();
  shapeEnd_.reset();
  requestUpdate();
  if (!start || !end) return;
  const double dx = std::abs(end->x() - start->x());
  const double dy = std::abs(end->y() - start->y());
  if (dx < 3 && dy < 3) return;
  CanvasDrawingType type;
  switch (tool_) {
    case CanvasTool::rectangle: type = CanvasDrawingType::rectangle; break;
    case CanvasTool::circle: type = CanvasDrawingType::circle; break;
    case CanvasTool::line: type = CanvasDrawingType::line; break;
    case CanvasTool::arrow: type = CanvasDrawingType::arrow; break;
    default: return;
  }
  CanvasDrawingEntity d = newDrawing(type);
  if (fillColor_) d.fillColorHex = colorToHex(*fillColor_).toStdString();
  if (type == CanvasDrawingType::rectangle || type == CanvasDrawingType::circle) {
    d.x = std::min(start->x(), end->x());
    d.y = std::min(start->y(), end->y());
    d.width = dx;
    d.height = dy;
  } else {
    d.x = start->x();
    d.y = start->y();
    d.endX = end->x();
    d.endY = end->y();
  }
  if (callbacks_.onDrawingCreated) callbacks_.onDrawingCreated(d);
}

void CanvasBoardWidget::tryEraseAtPosition(QPointF c) {
  for (auto it = drawings_.rbegin(); it != drawings_.rend(); ++it) {
    if (!isPointNearDrawing(c, layoutForDrawing(*it), 20)) continue;
    const std::string id = it->id;
    if (selectedDrawingId_ == id) selectedDrawingId_.reset();
    if (callbacks_.onDrawingDeleted) callbacks_.onDrawingDeleted(id);
    return;
  }
}

void CanvasBoardWidget::handleTextTap(QPointF c) {
  if (textEditPosition_ || editingTextId_) commitTextAnnotation();
  for (auto it = drawings_.rbegin(); it != drawings_.rend(); ++it) {
    if (it->type != CanvasDrawingType::text) continue;
    const CanvasDrawingEntity d = layoutForDrawing(*it);
    if (inGrownRect(c, d.x, d.y, std::max(d.width, 100.0), std::max(d.height, 30.0), 0)) {
      startEditingText(d);
      return;
    }
  }
  textEditPosition_ = c;
  editingTextId_.reset();
  selectedDrawingId_.reset();
  textEditor_->clear();
  placeTextEditor();
  textEditor_->show();
  QPointer<QLineEdit> editor(textEditor_);
  QTimer::singleShot(0, this, [editor] {
    if (editor) editor->setFocus(Qt::OtherFocusReason);
  });
}

void CanvasBoardWidget::startEditingText(const CanvasDrawingEntity& d) {
  editingTextId_ = d.id;
  textEditPosition_ = QPointF(d.x, d.y);
  selectedDrawingId_ = d.id;
  selectedPinId_.reset();
  textInk_ = d.strokeColorHex == kDefaultInkRole;
  textColor_ = drawingInkColor(d.strokeColorHex, inkColor());
  textEditor_->setText(QString::fromStdString(d.textContent.value_or(std::string())));
  placeTextEditor();
  textEditor_->show();
  refreshDrawingLayer();
  layoutChanged();
  QPointer<QLineEdit> editor(textEditor_);
  QTimer::singleShot(0, this, [editor] {
    if (editor) editor->setFocus(Qt::OtherFocusReason);
  });
}

void CanvasBoardWidget::placeTextEditor() {
  if (!textEditor_ || !textEditPosition_) return;
  QFont font = textEditor_->font();
  font.setPixelSize(std::max(1, int(std::round(16 * scale_))));
  textEditor_->setFont(font);
  QPalette palette = textEditor_->palette();
  palette.setColor(QPalette::Text, textColor_);
  textEditor_->setPalette(palette);
  const ColorScheme scheme = projects::schemeOf(theme_);
  QColor surface = scheme.surface;
  surface.setAlpha(230);
  // The size is in the style sheet too: the window's own sheet would otherwise set the field's font.
  textEditor_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1.5px solid %2; border-radius: 4px;"
                                            " padding: 2px 4px; font-size: %3px; }")
                                 .arg(surface.name(QColor::HexArgb), scheme.primary.name())
                                 .arg(font.pixelSize()));
  const double textWidth = QFontMetricsF(font).horizontalAdvance(textEditor_->text()) / std::max(scale_, 1e-9) + 12;
  // The padding and border stay pixels at every zoom: without them the typed text scrolls out of sight.
  const double width = std::clamp(textWidth, 100.0, 300.0) * scale_ + 16;
  const QPointF at = transform_.map(*textEditPosition_);
  textEditor_->setGeometry(QRectF(at, QSizeF(width, (16 + 10) * scale_)).toRect());
}

void CanvasBoardWidget::commitTextAnnotation() {
  const QString text = textEditor_->text().trimmed();
  const auto editing = editingTextId_;
  const auto position = textEditPosition_;
  textEditPosition_.reset();
  editingTextId_.reset();
  textEditor_->clear();
  textEditor_->hide();
  if (editing) {
    if (text.isEmpty()) {
      if (selectedDrawingId_ == *editing) selectedDrawingId_.reset();
      if (callbacks_.onDrawingDeleted) callbacks_.onDrawingDeleted(*editing);
    } else if (const CanvasDrawingEntity* d = drawingById(*editing)) {
      CanvasDrawingEntity updated = layoutForDrawing(*d);
      updated.textContent = text.toStdString();
      updated.strokeColorHex = storedTextColor();
      updated.updatedAt = DateTime::now();
      drawingLayouts_[updated.id] = updated;
      if (callbacks_.onDrawingUpdated) callbacks_.onDrawingUpdated(updated);
    }
  } else if (!text.isEmpty() && position) {
    CanvasDrawingEntity d = newDrawing(CanvasDrawingType::text);
    d.x = position->x();
    d.y = position->y();
    d.width = 200;
    d.height = 30;
    d.strokeColorHex = storedTextColor();
    d.textContent = text.toStdString();
    d.fontSize = 16;
    if (callbacks_.onDrawingCreated) callbacks_.onDrawingCreated(d);
  }
  refreshDrawingLayer();
  layoutChanged();
}

void CanvasBoardWidget::deleteSelectedDrawing() {
  if (textEditor_->hasFocus() || textEditPosition_) return;
  if (selectedDrawingId_) {
    const std::string id = *selectedDrawingId_;
    selectedDrawingId_.reset();
    drawingLayouts_.erase(id);
    layoutChanged();
    if (callbacks_.onDrawingDeleted) callbacks_.onDrawingDeleted(id);
    return;
  }
  if (selectedPinId_) {
    if (const IdeaBoardPinEntity* pin = pinById(*selectedPinId_); pin && callbacks_.onDeletePin) {
      const IdeaBoardPinEntity record = *pin;
      selectedPinId_.reset();
      layoutChanged();
      callbacks_.onDeletePin(record);
    }
  }
}

std::optional<QRectF> CanvasBoardWidget::deleteButtonRect() const {
  if (!selectedDrawingId_ || editingTextId_ == selectedDrawingId_) return std::nullopt;
  const CanvasDrawingEntity* d = drawingById(*selectedDrawingId_);
  if (!d) return std::nullopt;
  const QRectF bounds = drawingBounds(layoutForDrawing(*d));
  const double side = (18 / std::clamp(scale_, 0.5, 2.5) + 12) * scale_;
  const QPointF at = transform_.map(QPointF(bounds.right() + 6, bounds.top() - 6));
  return QRectF(at, QSizeF(side, side));
}

void CanvasBoardWidget::finishDrawingInteraction(const std::string& id) {
  auto start = drawingInteractionStart_.find(id);
  const bool begun = start != drawingInteractionStart_.end();
  const CanvasDrawingEntity before = begun ? start->second : CanvasDrawingEntity{};
  if (begun) drawingInteractionStart_.erase(start);
  interactingDrawingIds_.erase(id);
  const CanvasDrawingEntity* d = drawingById(id);
  if (!begun || !d) return;
  CanvasDrawingEntity now = layoutForDrawing(*d);
  if (now == before) return;
  now.updatedAt = DateTime::now();
  drawingLayouts_[id] = now;
  if (callbacks_.onDrawingUpdated) callbacks_.onDrawingUpdated(now);
}

void CanvasBoardWidget::restoreViewport() {
  const auto& x = board_.viewportX;
  const auto& y = board_.viewportY;
  const auto& s = board_.viewportScale;
  // Anything else would make the view singular or unreachable by the zoom.
  const bool usable = x && y && s && std::isfinite(*x) && std::isfinite(*y) && std::isfinite(*s) &&
                      *s >= kMinScale && *s <= kMaxScale;
  transform_ = usable ? QTransform(*s, 0, 0, *s, *x, *y) : QTransform();
  onTransformChanged(false);
}

void CanvasBoardWidget::setView(QPointF translation, double scale) {
  transform_ = QTransform(scale, 0, 0, scale, translation.x(), translation.y());
  onTransformChanged(true);
}

void CanvasBoardWidget::setScaleAbout(double target, QPointF anchor) {
  target = std::clamp(target, kMinScale, kMaxScale);
  const QPointF c = toCanvasCoords(anchor);
  setView(anchor - target * c, target);
}

void CanvasBoardWidget::zoomIn() { setScaleAbout(scale_ * kZoomStep, QRectF(rect()).center()); }
void CanvasBoardWidget::zoomOut() { setScaleAbout(scale_ / kZoomStep, QRectF(rect()).center()); }
void CanvasBoardWidget::resetZoom() { setScaleAbout(1.0, QRectF(rect()).center()); }

void CanvasBoardWidget::fitToPins() {
  // The part of the canvas the toolbar and the zoom panel leave free.
  QRectF area(rect());
  if (toolbarHolder_ && toolbarHolder_->isVisible()) {
    const QRect bar = toolbarHolder_->geometry();
    if (toolbar_->isHorizontal())
      area.setBottom(std::min(area.bottom(), double(bar.top())));
    else
      area.setLeft(std::max(area.left(), double(bar.right() + 1)));
  }
  area.setBottom(std::min(area.bottom(), double(zoomPanelRect_.top())));
  area.adjust(kFitMargin, kFitMargin, -kFitMargin, -kFitMargin);
  if (area.width() < 1 || area.height() < 1) area = QRectF(rect());
  std::optional<QRectF> bounds;
  for (const IdeaBoardPinEntity& pin : pins_) {
    const PinLayout layout = layoutForPin(pin.id);
    const QRectF r(layout.x, layout.y, layout.width, layout.height);
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) || !std::isfinite(r.height()))
      continue;
    bounds = bounds ? bounds->united(r) : r;
  }
  if (!bounds) {
    setView(area.topLeft(), 1.0);
    announce(QStringLiteral("No pins on this board."));
    return;
  }
  const double fit = std::min(area.width() / std::max(bounds->width(), 1.0), area.height() / std::max(bounds->height(), 1.0));
  const double target = std::clamp(fit, kMinScale, 1.0);
  setView(area.center() - target * bounds->center(), target);
  announce(QStringLiteral("Showing all pins at %1.").arg(zoomLabelText()));
}

QString CanvasBoardWidget::zoomLabelText() const { return QStringLiteral("%1%").arg(roundedHalfAway(scale_ * 100)); }

void CanvasBoardWidget::onTransformChanged(bool report) {
  const double s = transform_.m11();
  if (s != scale_) {
    // A zoom under way shows what was painted, stretched, until it settles.
    if (report) {
      zooming_ = true;
      zoomSettle_.start();
    }
    scale_ = s;
    if (zoomLabel_) zoomLabel_->setText(zoomLabelText());
    placeZoomPanel();
  }
  accessibleDirty_ = true;
  placeTextEditor();
  requestUpdate();
  if (report && callbacks_.onViewportChanged) callbacks_.onViewportChanged(transform_.dx(), transform_.dy(), scale_);
}

void CanvasBoardWidget::requestUpdate() {
  ++updateRequests_;
  update();
}

void CanvasBoardWidget::layoutChanged() {
  accessibleDirty_ = true;
  requestUpdate();
}

QPointF CanvasBoardWidget::toCanvasCoords(QPointF p) const { return transform_.inverted().map(p); }

std::optional<QRectF> CanvasBoardWidget::visibleCanvasRect() const {
  const double w = width();
  const double h = height();
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
  return transform_.inverted().mapRect(QRectF(0, 0, w, h));
}

std::optional<QRectF> CanvasBoardWidget::cullRect() const {
  auto visible = visibleCanvasRect();
  if (!visible) return std::nullopt;
  return visible->adjusted(-kCullMargin, -kCullMargin, kCullMargin, kCullMargin);
}

void CanvasBoardWidget::syncPinLayouts() {
  std::unordered_set<std::string> ids;
  for (const auto& p : pins_) ids.insert(p.id);
  std::erase_if(pinLayouts_, [&](const auto& e) { return !ids.count(e.first); });
  std::erase_if(pinInteractionStart_, [&](const auto& e) { return !ids.count(e.first); });
  std::erase_if(interactingPinIds_, [&](const auto& id) { return !ids.count(id); });
  for (const auto& p : pins_)
    if (!interactingPinIds_.count(p.id)) pinLayouts_[p.id] = PinLayout::fromPin(p);
  if (selectedPinId_ && !ids.count(*selectedPinId_)) selectedPinId_.reset();
}

const IdeaBoardPinEntity* CanvasBoardWidget::pinById(const std::string& id) const {
  auto it = std::find_if(pins_.begin(), pins_.end(), [&](const auto& p) { return p.id == id; });
  return it == pins_.end() ? nullptr : &*it;
}

PinLayout CanvasBoardWidget::layoutForPin(const std::string& id) const {
  if (auto it = pinLayouts_.find(id); it != pinLayouts_.end()) return it->second;
  const IdeaBoardPinEntity* pin = pinById(id);
  return pin ? PinLayout::fromPin(*pin) : PinLayout{};
}

std::vector<const IdeaBoardPinEntity*> CanvasBoardWidget::pinsInZOrder() const {
  std::vector<const IdeaBoardPinEntity*> order;
  order.reserve(pins_.size());
  for (const auto& p : pins_) order.push_back(&p);
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->zIndex < b->zIndex; });
  return order;
}

std::vector<std::string> CanvasBoardWidget::paintedPinIds() const {
  const auto cull = cullRect();
  std::vector<std::string> ids;
  for (const IdeaBoardPinEntity* p : pinsInZOrder()) {
    if (selectedPinId_ == p->id || !cull || overlapsStrictly(layoutForPin(p->id), *cull)) ids.push_back(p->id);
  }
  return ids;
}

std::optional<std::string> CanvasBoardWidget::pinAtPosition(QPointF c) const {
  auto order = pinsInZOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const PinLayout l = layoutForPin((*it)->id);
    if (l.x <= c.x() && c.x() < l.x + l.width && l.y <= c.y() && c.y() < l.y + l.height) return (*it)->id;
  }
  return std::nullopt;
}

CanvasPinWidget CanvasBoardWidget::pinView(const IdeaBoardPinEntity& pin) const {
  const PinLayout l = layoutForPin(pin.id);
  IdeaBoardPinEntity shown = pin;
  shown.canvasX = l.x;
  shown.canvasY = l.y;
  shown.canvasWidth = l.width;
  shown.canvasHeight = l.height;
  const auto visible = visibleCanvasRect();
  return CanvasPinWidget(std::move(shown), selectedPinId_ == pin.id, scale_, isLowDetail(),
                         !visible || overlapsStrictly(l, *visible));
}

void CanvasBoardWidget::selectPin(const std::optional<std::string>& pinId, bool requestCanvasFocus) {
  if (pinId != selectedPinId_ || (pinId && selectedDrawingId_)) {
    selectedPinId_ = pinId;
    if (pinId) selectedDrawingId_.reset();
    layoutChanged();
  }
  if (requestCanvasFocus && !hasFocus()) setFocus(Qt::OtherFocusReason);
}

void CanvasBoardWidget::clearSelection() {
  if (!selectedPinId_ && !selectedDrawingId_) return;
  selectedPinId_.reset();
  selectedDrawingId_.reset();
  layoutChanged();
}

void CanvasBoardWidget::setUndoState(bool canUndo, bool canRedo) {
  canUndo_ = canUndo;
  canRedo_ = canRedo;
  updateToolbar();
}

void CanvasBoardWidget::updateToolbar() {
  if (!toolbar_) return;
  toolbar_->setInputs({tool_, drawingColor_, textColor_, strokeWidth_, fillColor_, canUndo_, canRedo_});
  placeToolbar();
}

void CanvasBoardWidget::placeToolbar() {
  if (!toolbar_) return;
  // Beside the canvas on every window but a phone-wide one, where it sits at
  // the bottom; either way it scrolls when the canvas is too small for it.
  const bool narrow = window()->width() < 600;
  if (!toolbarHolder_ || narrow != toolbar_->isHorizontal()) {
    QScrollArea* old = toolbarHolder_;
    if (old) old->takeWidget();
    toolbar_->setHorizontal(narrow);
    if (narrow) {
      const ColorScheme s = projects::schemeOf(theme_);
      toolbarHolder_ = new HorizontalScrollHint(
          toolbar_, 24, false, s.surfaceContainerHigh.isValid() ? s.surfaceContainerHigh : s.surface, this);
    } else {
      toolbarHolder_ = new QScrollArea(this);
      toolbarHolder_->setFrameShape(QFrame::NoFrame);
      toolbarHolder_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      toolbarHolder_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      toolbarHolder_->setWidgetResizable(false);
      toolbarHolder_->setWidget(toolbar_);
    }
    toolbarHolder_->setObjectName(QStringLiteral("canvasToolbarHolder"));
    // The bar's rounded corners show the canvas, not the scroll area.
    toolbarHolder_->setAutoFillBackground(false);
    toolbarHolder_->viewport()->setAutoFillBackground(false);
    toolbar_->setAutoFillBackground(false);
    toolbarHolder_->show();
    if (old) old->deleteLater();
  }
  toolbar_->adjustSize();
  const QSize bar = toolbar_->size();
  if (narrow) {
    const int w = std::min(bar.width(), std::max(0, width() - 32));
    toolbarHolder_->setGeometry((width() - w) / 2, height() - 16 - bar.height(), w, bar.height());
  } else {
    const int h = std::min(bar.height(), std::max(0, height() - 32));
    toolbarHolder_->setGeometry(16, 16, bar.width(), h);
  }
  toolbarHolder_->raise();
}

void CanvasBoardWidget::setTool(CanvasTool tool) {
  if (textEditPosition_ || editingTextId_) commitTextAnnotation();
  tool_ = tool;
  updateToolbar();
  if (tool != CanvasTool::select) {
    selectedPinId_.reset();
    selectedDrawingId_.reset();
    interactingDrawingIds_.clear();
    drawingInteractionStart_.clear();
    layoutChanged();
  }
}

void CanvasBoardWidget::setPinLayout(const std::string& id, const PinLayout& layout) {
  if (auto it = pinLayouts_.find(id); it != pinLayouts_.end() && it->second == layout) return;
  pinLayouts_[id] = layout;
  layoutChanged();
}

void CanvasBoardWidget::startPinInteraction(const std::string& id) {
  selectPin(id);
  interactingPinIds_.insert(id);
  pinInteractionStart_[id] = layoutForPin(id);
}

void CanvasBoardWidget::finishPinInteraction(const std::string& id) {
  auto start = pinInteractionStart_.find(id);
  const std::optional<PinLayout> begun =
      start == pinInteractionStart_.end() ? std::nullopt : std::optional<PinLayout>(start->second);
  if (start != pinInteractionStart_.end()) pinInteractionStart_.erase(start);
  interactingPinIds_.erase(id);
  const PinLayout now = layoutForPin(id);
  if (begun && !(now == *begun) && callbacks_.onPinPositionChanged)
    callbacks_.onPinPositionChanged(id, now.x, now.y, now.width, now.height);
}

void CanvasBoardWidget::resizePin(const std::string& id, ResizeHandlePosition corner, QPointF step) {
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

bool CanvasBoardWidget::keyboardPinManipulationBlocked() const {
  return tool_ != CanvasTool::select || interaction_ == Interaction::middlePan || textEditorFocused_ ||
         (textEditor_ && textEditor_->hasFocus()) || textEditPosition_ || editingTextId_;
}

void CanvasBoardWidget::applyKeyboardPinMove(const std::string& pinId, QPointF delta) {
  const IdeaBoardPinEntity* pin = pinById(pinId);
  if (!pin || keyboardPinManipulationBlocked()) return;
  selectPin(pinId, false);
  const PinLayout old = layoutForPin(pinId);
  PinLayout moved = old;
  moved.x += delta.x();
  moved.y += delta.y();
  commitPinKeyboardLayout(*pin, old, moved, false);
}

void CanvasBoardWidget::applyKeyboardPinResize(const std::string& pinId, QPointF delta) {
  const IdeaBoardPinEntity* pin = pinById(pinId);
  if (!pin || keyboardPinManipulationBlocked()) return;
  selectPin(pinId, false);
  const PinLayout old = layoutForPin(pinId);
  PinLayout resized = old;
  resized.width = std::max(old.width + delta.x(), kMinPinSize);
  resized.height = std::max(old.height + delta.y(), kMinPinSize);
  commitPinKeyboardLayout(*pin, old, resized, true);
}

void CanvasBoardWidget::commitPinKeyboardLayout(const IdeaBoardPinEntity& pin, const PinLayout& oldLayout,
                                                const PinLayout& newLayout, bool resized) {
  if (oldLayout == newLayout) return;
  const IdeaBoardPinEntity record = pin;  // the callback may replace the list
  setPinLayout(record.id, newLayout);
  if (callbacks_.onPinPositionChanged)
    callbacks_.onPinPositionChanged(record.id, newLayout.x, newLayout.y, newLayout.width, newLayout.height);
  announce(pinAdjustmentAnnouncement(record, newLayout, resized));
}

void CanvasBoardWidget::announce(const QString& text) {
  status_->setAccessibleName(text);
  if (QAccessible::isActive()) {
    QAccessibleEvent event(status_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

QString CanvasBoardWidget::lastAnnouncement() const { return status_->accessibleName(); }

void CanvasBoardWidget::bringToFront(const std::string& pinId) {
  if (callbacks_.onPinZIndexChanged) callbacks_.onPinZIndexChanged(pinId, frontZIndex(pins_));
}

void CanvasBoardWidget::sendToBack(const std::string& pinId) {
  if (callbacks_.onPinZIndexChanged) callbacks_.onPinZIndexChanged(pinId, backZIndex(pins_));
}

void CanvasBoardWidget::openPinMenu(const std::string& pinId) {
  const IdeaBoardPinEntity* found = pinById(pinId);
  if (!found) return;
  const IdeaBoardPinEntity pin = *found;
  const QRect box = toScreen(pinView(pin).area());
  if (box.isEmpty()) return;
  QPointer<CanvasBoardWidget> self(this);
  const auto choice = showPinContextMenu(this, box.topLeft(), theme_);
  if (!self || !choice) return;
  switch (*choice) {
    case PinContextAction::editCaption:
      if (callbacks_.onEditPin) callbacks_.onEditPin(pin);
      break;
    case PinContextAction::bringToFront: bringToFront(pin.id); break;
    case PinContextAction::sendToBack: sendToBack(pin.id); break;
    case PinContextAction::remove:
      if (callbacks_.onDeletePin) callbacks_.onDeletePin(pin);
      break;
  }
}

QRect CanvasBoardWidget::toScreen(const QRectF& canvasRect) const {
  const QRect local = transform_.mapRect(canvasRect).toAlignedRect();
  return QRect(mapToGlobal(local.topLeft()), local.size());
}

// --- painting ---

QImage CanvasBoardWidget::pinImage(const CanvasPinWidget& view) {
  if (!view.loadsImage()) return {};
  const IdeaBoardPinEntity& pin = view.pin();
  const QSize size = view.decodeSize(devicePixelRatioF());
  PinImageCache& cache = pinImageCache();
  if (pin.imageBase64 && !pin.imageBase64->empty()) {
    const QString text = QString::fromStdString(*pin.imageBase64);
    return cache.requestBase64(text, size) == PinImageCache::State::ready ? cache.image(text, size) : QImage();
  }
  if (pin.imagePath && !pin.imagePath->empty()) {
    const QString path = QString::fromStdString(*pin.imagePath);
    if (!isPinImagePathReadable(path)) return {};
    return cache.requestFile(path, size) == PinImageCache::State::ready ? cache.image(path, size) : QImage();
  }
  return {};
}

void CanvasBoardWidget::paintPin(QPainter& painter, const CanvasPinWidget& view, const QImage& image) {
  const QRectF area = view.area();
  const double ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
  const QSize pixels = (area.size() * scale_ * ratio).toSize() + QSize(2, 2);
  // Cards larger than this are drawn directly rather than held.
  if (pixels.width() * qint64(pixels.height()) > qint64(kMaxCardCachePixels) || pixels.isEmpty()) {
    view.paint(painter, theme_, image);
    return;
  }
  const IdeaBoardPinEntity& pin = view.pin();
  // While zooming, the card of the last scale is stretched rather than drawn again.
  if (auto held = pinCards_.find(pin.id); zooming_ && held != pinCards_.end() && !held->second.pixels.isNull() &&
                                          held->second.selected == view.isSelected() &&
                                          held->second.size == area.size()) {
    const QTransform saved = painter.transform();
    painter.resetTransform();
    painter.drawImage(transform_.mapRect(area), held->second.pixels);
    painter.setTransform(saved);
    return;
  }
  PinCard key{pin.caption, pin.colorHex.value_or(std::string()), area.size(), view.isSelected(), scale_, ratio,
              image.cacheKey(), {}};
  auto& cached = pinCards_[pin.id];
  if (!(cached.caption == key.caption && cached.colorHex == key.colorHex && cached.size == key.size &&
        cached.selected == key.selected && cached.scale == key.scale && cached.ratio == key.ratio &&
        cached.imageKey == key.imageKey) ||
      cached.pixels.isNull()) {
    QImage card(pixels, QImage::Format_ARGB32_Premultiplied);
    card.setDevicePixelRatio(ratio);
    card.fill(Qt::transparent);
    QPainter cardPainter(&card);
    cardPainter.setRenderHint(QPainter::Antialiasing);
    cardPainter.scale(scale_, scale_);
    cardPainter.translate(-area.topLeft());
    view.paint(cardPainter, theme_, image);
    cardPainter.end();
    key.pixels = std::move(card);
    cached = std::move(key);
  }
  const QTransform saved = painter.transform();
  painter.resetTransform();
  const QPointF at = transform_.map(area.topLeft());
  painter.drawImage(QPointF(std::round(at.x() * ratio) / ratio, std::round(at.y() * ratio) / ratio), cached.pixels);
  painter.setTransform(saved);
}

void CanvasBoardWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const ColorScheme scheme = projects::schemeOf(theme_);
  painter.fillRect(rect(), scheme.surfaceContainer.isValid() ? scheme.surfaceContainer : scheme.surface);
  const auto visible = visibleCanvasRect();
  if (!visible) return;
  // A stroke's move repaints a few pixels: only what lies under them is drawn.
  const bool partial = event->rect() != rect();
  const QRectF area =
      partial ? visible->intersected(transform_.inverted().mapRect(QRectF(event->rect()))) : *visible;
  painter.setRenderHint(QPainter::Antialiasing);

  // 1. The grid, inside the canvas box only.
  painter.setTransform(transform_);
  QColor dots = scheme.outlineVariant.isValid() ? scheme.outlineVariant : scheme.onSurface;
  dots.setAlpha(80);
  const QRectF box(0, 0, kCanvasSize, kCanvasSize);
  const QRectF gridArea = area.intersected(box);
  if (!gridArea.isEmpty()) CanvasGridPainter(scale_, dots).paint(painter, gridArea);

  // 2. The pins, lowest first, blitted from their cached cards.
  std::unordered_set<std::string> painted;
  for (const std::string& id : paintedPinIds()) {
    if (const IdeaBoardPinEntity* pin = pinById(id)) {
      if (partial) {
        const PinLayout l = layoutForPin(id);
        if (!QRectF(l.x, l.y, l.width, l.height).adjusted(-4, -4, 4, 4).intersects(area)) continue;
      }
      const CanvasPinWidget view = pinView(*pin);
      paintPin(painter, view, pinImage(view));
      painted.insert(id);
    }
  }
  // Cards of pins that left the view go; a partial paint cannot tell.
  if (!partial) std::erase_if(pinCards_, [&](const auto& entry) { return !painted.count(entry.first); });

  // 3. Strokes and shapes from their tiles, in view pixels.
  painter.resetTransform();
  if (zooming_)
    drawingCache_.paintScaled(painter, *visible, scale_);
  else
    drawingCache_.paint(painter, *visible, scale_, partial ? std::optional(area) : std::nullopt);

  // 7. Text annotations.
  painter.setTransform(transform_);
  for (const CanvasDrawingEntity& text : textDrawings_) {
    if (!text.textContent || text.textContent->empty() || editingTextId_ == text.id) continue;
    QFont font = painter.font();
    font.setPixelSize(std::max(1, int(std::round(text.fontSize.value_or(16)))));
    painter.setFont(font);
    if (selectedDrawingId_ == text.id) {
      QColor fill = scheme.primary;
      fill.setAlpha(24);
      painter.setBrush(fill);
      painter.setPen(QPen(scheme.primary, 1.5));
      const QFontMetricsF metrics(font);
      const QString content = QString::fromStdString(*text.textContent);
      painter.drawRoundedRect(QRectF(text.x - 4, text.y - 2, std::max(20.0, metrics.horizontalAdvance(content) + 8),
                                     std::max(20.0, metrics.height() + 4)),
                              4, 4);
    }
    painter.setPen(drawingColorFromHex(text.strokeColorHex));
    painter.drawText(QRectF(text.x, text.y, std::max(text.width, 1.0), std::max(text.height, 1.0)),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString::fromStdString(*text.textContent));
  }

  // 4-5. The stroke and the shape in progress.
  if (strokePoints_ && !strokePoints_->empty()) {
    strokeLayer_.update(*strokePoints_, transform_, size(), devicePixelRatioF(), drawingColor_, strokeWidth_);
    strokeLayer_.paint(painter, event->rect());
  }
  if (shapeStart_ && shapeEnd_) {
    CanvasDrawingType type = CanvasDrawingType::rectangle;
    if (tool_ == CanvasTool::circle) type = CanvasDrawingType::circle;
    if (tool_ == CanvasTool::line) type = CanvasDrawingType::line;
    if (tool_ == CanvasTool::arrow) type = CanvasDrawingType::arrow;
    ActiveShapePainter(type, *shapeStart_, *shapeEnd_, drawingColor_, strokeWidth_, fillColor_).paint(painter);
  }
  // 9. The selected drawing's outline and delete button.
  if (auto button = deleteButtonRect()) {
    const CanvasDrawingEntity* d = drawingById(*selectedDrawingId_);
    const double grow = 6 / scale_;
    const QRectF outline = drawingBounds(layoutForDrawing(*d)).adjusted(-grow, -grow, grow, grow);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(scheme.primary, 2 / std::clamp(scale_, 0.25, 4.0)));
    painter.drawRoundedRect(outline, 6, 6);
    painter.resetTransform();
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.errorContainer.isValid() ? scheme.errorContainer : scheme.error);
    painter.drawEllipse(*button);
    const QColor icon = scheme.onErrorContainer.isValid() ? scheme.onErrorContainer : scheme.onError;
    projects::paintHomeIcon(painter, button->adjusted(6 * scale_, 6 * scale_, -6 * scale_, -6 * scale_),
                            QStringLiteral("delete"), icon);
  }

  // The zoom panel's background, under its buttons.
  painter.resetTransform();
  painter.setPen(Qt::NoPen);
  painter.setBrush(scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface);
  painter.drawRoundedRect(QRectF(zoomPanelRect_), 12, 12);
}

void CanvasBoardWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeZoomPanel();
  placeToolbar();
  accessibleDirty_ = true;
}

void CanvasBoardWidget::placeZoomPanel() {
  if (!zoomIn_) return;
  zoomLabel_->adjustSize();
  const QSize button = zoomIn_->sizeHint();
  const int labelWidth = zoomLabel_->sizeHint().width() + 16;
  const int inner = button.width() * 4 + 4 * 2 + 4 + 8 + labelWidth;
  const int height = std::max(button.height(), zoomLabel_->sizeHint().height() + 8);
  const int left = width() - kPanelRight - inner;
  const int top = this->height() - kPanelBottom - height;
  zoomPanelRect_ = QRect(left, top, inner, height);
  int x = left;
  for (IconButton* b : {zoomIn_, zoomOut_, resetZoom_, fitToPins_}) {
    b->setGeometry(x, top + (height - button.height()) / 2, button.width(), button.height());
    x += button.width() + 4;
  }
  x += 4;
  zoomLabel_->setGeometry(x + 8, top, labelWidth - 16, height);
}

// --- input ---

bool CanvasBoardWidget::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (handleShortcut(key, false)) {
      key->accept();
      return true;
    }
  }
  // Fingers and a pen draw like the mouse under a drawing tool; under Select
  // they arrive as the mouse events Qt makes of them.
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
      if (tool_ == CanvasTool::select && event->type() == QEvent::TouchBegin) return QWidget::event(event);
      auto* touch = static_cast<QTouchEvent*>(event);
      for (const QEventPoint& point : touch->points()) {
        const int id = kTouchPointerBase + point.id();
        const QPointF c = toCanvasCoords(point.position());
        if (event->type() == QEvent::TouchCancel) {
          drawPointerUp(id, true);
          continue;
        }
        switch (point.state()) {
          case QEventPoint::Pressed: drawPointerDown(id, c); break;
          case QEventPoint::Updated: drawPointerMove(id, c); break;
          case QEventPoint::Released: drawPointerUp(id, false); break;
          default: break;
        }
      }
      event->accept();
      return true;
    }
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
      if (tool_ == CanvasTool::select) return QWidget::event(event);
      auto* pen = static_cast<QTabletEvent*>(event);
      const QPointF c = toCanvasCoords(pen->position());
      if (event->type() == QEvent::TabletPress) drawPointerDown(kPenPointer, c);
      if (event->type() == QEvent::TabletMove) drawPointerMove(kPenPointer, c);
      if (event->type() == QEvent::TabletRelease) drawPointerUp(kPenPointer, false);
      event->accept();
      return true;
    }
    default: break;
  }
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      setScaleAbout(scale_ * (1.0 + gesture->value()), gesture->position());
      return true;
    }
  }
  return QWidget::event(event);
}

bool CanvasBoardWidget::handleShortcut(QKeyEvent* event, bool apply) {
  const Qt::KeyboardModifiers mods = heldModifiers(event);
  const int key = event->key();
  if (key == Qt::Key_Z && (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))) {
    if (apply) {
      const auto& action = mods == Qt::ControlModifier ? callbacks_.onUndo : callbacks_.onRedo;
      if (action) action();
    }
    return true;
  }
  if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
    if (apply) clearSelection();
    return true;
  }
  if (key == Qt::Key_Home && mods == Qt::NoModifier && !textEditor_->hasFocus() && !textEditPosition_) {
    if (apply) fitToPins();
    return true;
  }
  if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && mods == Qt::NoModifier) {
    // Ours only when there is something to delete and no text is being edited.
    const bool editing = textEditorFocused_ || textEditor_->hasFocus() || textEditPosition_;
    if (editing || (!selectedDrawingId_ && !(selectedPinId_ && pinById(*selectedPinId_)))) return false;
    if (apply) deleteSelectedDrawing();
    return true;
  }
  QPointF direction;
  switch (key) {
    case Qt::Key_Left: direction = {-1, 0}; break;
    case Qt::Key_Right: direction = {1, 0}; break;
    case Qt::Key_Up: direction = {0, -1}; break;
    case Qt::Key_Down: direction = {0, 1}; break;
    default: return false;
  }
  const bool shift = mods & Qt::ShiftModifier;
  const bool alt = mods & Qt::AltModifier;
  if (mods & ~(Qt::ShiftModifier | Qt::AltModifier)) return false;
  // Arrows are ours only for a pin that can change; otherwise they stay the
  // window's (Alt+Left goes back to the list).
  if (!selectedPinId_ || !pinById(*selectedPinId_) || keyboardPinManipulationBlocked()) return false;
  if (apply) {
    const QPointF delta = direction * (shift ? 24.0 : 10.0);
    if (alt)
      applyKeyboardPinResize(*selectedPinId_, delta);
    else
      applyKeyboardPinMove(*selectedPinId_, delta);
  }
  return true;
}

void CanvasBoardWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Menu && selectedPinId_) {
    openPinMenu(*selectedPinId_);
    return;
  }
  if (!handleShortcut(event, true)) QWidget::keyPressEvent(event);
}

bool CanvasBoardWidget::focusNextPrevChild(bool next) {
  // While the canvas has focus, Tab walks its pins in z order, then leaves.
  if (hasFocus() && tool_ == CanvasTool::select) {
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
    layoutChanged();
  }
  return QWidget::focusNextPrevChild(next);
}

void CanvasBoardWidget::mousePressEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  lastPointer_ = pos;
  pointerMoved_ = false;
  if (event->button() == Qt::MiddleButton) {
    cancelActiveDrawing();
    activePointerCount_ = 0;
    interaction_ = Interaction::middlePan;
    return;
  }
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QPointF c = toCanvasCoords(pos);
  if (tool_ != CanvasTool::select) {
    if (interaction_ == Interaction::none) interaction_ = Interaction::drawing;
    if (interaction_ == Interaction::drawing) drawPointerDown(kMousePointer, c);
    return;
  }
  if (interaction_ != Interaction::none) return;
  if (auto button = deleteButtonRect(); button && button->contains(pos)) {
    deleteSelectedDrawing();
    return;
  }
  if (selectedPinId_) {
    if (const IdeaBoardPinEntity* pin = pinById(*selectedPinId_)) {
      if (auto corner = pinView(*pin).handleAt(c)) {
        interaction_ = Interaction::pinResize;
        interactionPin_ = pin->id;
        interactionCorner_ = *corner;
        startPinInteraction(pin->id);
        return;
      }
    }
  }
  if (auto pin = pinAtPosition(c)) {
    selectedDrawingId_.reset();
    interaction_ = Interaction::pinDrag;
    interactionPin_ = *pin;
    startPinInteraction(*pin);
    return;
  }
  if (auto drawing = drawingAtPosition(c) ? drawingAtPosition(c) : gestureAreaAt(c)) {
    const CanvasDrawingEntity* d = drawingById(*drawing);
    selectDrawing(*drawing);
    interaction_ = Interaction::drawingMove;
    interactionDrawing_ = *drawing;
    interactingDrawingIds_.insert(*drawing);
    drawingInteractionStart_[*drawing] = layoutForDrawing(*d);
    return;
  }
  const bool hadSelection = selectedPinId_ || selectedDrawingId_;
  clearSelection();
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  if (!hadSelection) interaction_ = Interaction::pan;
}

void CanvasBoardWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  const QPointF delta = pos - lastPointer_;
  lastPointer_ = pos;
  if (delta.isNull()) return;
  pointerMoved_ = true;
  switch (interaction_) {
    case Interaction::pan:
    case Interaction::middlePan:
      // The content follows the pointer exactly, at any zoom.
      setView(QPointF(transform_.dx(), transform_.dy()) + delta, scale_);
      break;
    case Interaction::pinDrag: {
      PinLayout l = layoutForPin(interactionPin_);
      l.x += delta.x() / scale_;
      l.y += delta.y() / scale_;
      setPinLayout(interactionPin_, l);
      break;
    }
    case Interaction::pinResize: resizePin(interactionPin_, interactionCorner_, delta / scale_); break;
    case Interaction::drawingMove:
      if (const CanvasDrawingEntity* d = drawingById(interactionDrawing_)) {
        const CanvasDrawingEntity moved = translateDrawing(layoutForDrawing(*d), delta / scale_);
        if (!(moved == layoutForDrawing(*d))) {
          drawingLayouts_[moved.id] = moved;
          refreshDrawingLayer();
          layoutChanged();
        }
      }
      break;
    case Interaction::drawing: drawPointerMove(kMousePointer, toCanvasCoords(pos)); break;
    case Interaction::none: break;
  }
}

void CanvasBoardWidget::mouseReleaseEvent(QMouseEvent* event) {
  const Interaction ended = interaction_;
  if (ended == Interaction::drawing && event->button() == Qt::LeftButton) {
    interaction_ = Interaction::none;
    drawPointerUp(kMousePointer, false);
    return;
  }
  if (ended == Interaction::drawingMove && event->button() == Qt::LeftButton) {
    interaction_ = Interaction::none;
    finishDrawingInteraction(interactionDrawing_);
    return;
  }
  if (ended == Interaction::middlePan && event->button() != Qt::MiddleButton) return;
  if (ended != Interaction::middlePan && event->button() != Qt::LeftButton) return;
  interaction_ = Interaction::none;
  if (ended == Interaction::pinDrag || ended == Interaction::pinResize) {
    const std::string id = interactionPin_;
    finishPinInteraction(id);
    if (ended == Interaction::pinDrag && !pointerMoved_ && callbacks_.onPinTap) {
      if (const IdeaBoardPinEntity* pin = pinById(id)) {
        const IdeaBoardPinEntity record = *pin;
        callbacks_.onPinTap(record);
      }
    }
  }
}

void CanvasBoardWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || tool_ != CanvasTool::select) return;
  const QPointF c = toCanvasCoords(event->position());
  if (auto pin = pinAtPosition(c)) {
    if (const IdeaBoardPinEntity* record = pinById(*pin); record && callbacks_.onEditPin) {
      const IdeaBoardPinEntity copy = *record;
      callbacks_.onEditPin(copy);
    }
    return;
  }
  if (auto drawing = drawingAtPosition(c)) {
    if (const CanvasDrawingEntity* d = drawingById(*drawing); d && d->type == CanvasDrawingType::text) {
      interaction_ = Interaction::none;
      startEditingText(layoutForDrawing(*d));
    }
    return;
  }
  setScaleAbout(scale_ < 1.5 ? 2.0 : 1.0, event->position());
}

void CanvasBoardWidget::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  const int steps = delta.y() != 0 ? delta.y() : delta.x();
  if (steps == 0) return;
  setScaleAbout(scale_ * std::pow(kWheelStep, steps / 120.0), event->position());
  event->accept();
}

void CanvasBoardWidget::contextMenuEvent(QContextMenuEvent* event) {
  if (tool_ != CanvasTool::select) return;
  if (auto pin = pinAtPosition(toCanvasCoords(event->pos()))) openPinMenu(*pin);
}

// --- accessibility ---

void CanvasBoardWidget::dropAccessiblePins() {
  for (unsigned id : accessiblePins_) QAccessible::deleteAccessibleInterface(QAccessible::Id(id));
  accessiblePins_.clear();
}

void CanvasBoardWidget::rebuildAccessiblePins() {
  if (!accessibleDirty_) return;
  accessibleDirty_ = false;
  dropAccessiblePins();
  const auto visible = visibleCanvasRect();
  QPointer<CanvasBoardWidget> self(this);
  for (const IdeaBoardPinEntity* pin : pinsInZOrder()) {
    const PinLayout l = layoutForPin(pin->id);
    if (visible && !overlapsStrictly(l, *visible)) continue;
    const std::string id = pin->id;
    PinAccessibleCallbacks callbacks;
    callbacks.onKeyboardMove = [self, id](QPointF d) {
      if (self) self->applyKeyboardPinMove(id, d);
    };
    callbacks.onKeyboardResize = [self, id](QPointF d) {
      if (self) self->applyKeyboardPinResize(id, d);
    };
    callbacks.onTap = [self, id] {
      if (!self) return;
      self->selectPin(id, false);
      if (const IdeaBoardPinEntity* p = self->pinById(id); p && self->callbacks_.onPinTap) {
        const IdeaBoardPinEntity record = *p;
        self->callbacks_.onPinTap(record);
      }
    };
    callbacks.onLongPress = [self, id] {
      if (self) self->openPinMenu(id);
    };
    callbacks.toScreen = [self](QRectF r) { return self ? self->toScreen(r) : QRect(); };
    accessiblePins_.push_back(
        QAccessible::registerAccessibleInterface(new PinAccessibleElement(this, pinView(*pin), std::move(callbacks))));
  }
}

int CanvasBoardWidget::accessiblePinCount() {
  rebuildAccessiblePins();
  return int(accessiblePins_.size());
}

QAccessibleInterface* CanvasBoardWidget::accessiblePin(int index) {
  rebuildAccessiblePins();
  if (index < 0 || index >= int(accessiblePins_.size())) return nullptr;
  return QAccessible::accessibleInterface(QAccessible::Id(accessiblePins_[size_t(index)]));
}

int CanvasBoardWidget::indexOfAccessiblePin(const QAccessibleInterface* element) {
  rebuildAccessiblePins();
  for (int i = 0; i < int(accessiblePins_.size()); ++i)
    if (QAccessible::accessibleInterface(QAccessible::Id(accessiblePins_[size_t(i)])) == element) return i;
  return -1;
}

}  // namespace tellwick::idea_boards
