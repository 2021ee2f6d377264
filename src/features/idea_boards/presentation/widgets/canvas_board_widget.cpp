/*
 * Shows one idea board and turns mouse, touch, pen, wheel, key and screen reader actions into view
 * changes, pin actions and drawings. input_ holds the pins, drawings, selection, tool and view
 * transform, and calls back through the host lambdas when layout or view change; the widget keeps
 * the stroke, shape or text under way, the look and the cached pin cards. Records come in through
 * setInputs(), and finished work goes out through callbacks_. Painting reads both sides and goes
 * from the grid up through pins, drawings and text to the work in progress, the selection and the
 * zoom panel.
 */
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
#include "core/widgets/home_style.h"
#include "core/widgets/shell_style.h"

namespace tellwick::idea_boards {

namespace {

// The zoom buttons multiply or divide the scale by this, so from 1.0 one click asks for 1.25 or
// for 0.8.
constexpr double kZoomStep = 1.25;
// Factor for one wheel notch; wheelEvent() raises it to the number of notches, which may be a
// fraction.
constexpr double kWheelStep = 1.1;
// Gaps in view pixels from the zoom panel to the right and bottom edges of the canvas.
constexpr int kPanelRight = 16;
constexpr int kPanelBottom = 80;
// View pixels that fitToPins() keeps free on each side of the pins.
constexpr double kFitMargin = 24;

// Edges that merely touch do not count: a pin at x 0 with width 200 does not overlap a rect whose
// left is 200. A NaN coordinate fails its comparison, so such a pin counts as outside.
bool overlapsStrictly(const PinLayout& l, const QRectF& r) {
  return l.x + l.width > r.left() && l.x < r.right() && l.y + l.height > r.top() && l.y < r.bottom();
}

// Our modifiers only: the keypad flag says where a key is, not what is held.
Qt::KeyboardModifiers heldModifiers(const QKeyEvent* event) {
  return event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// Used for the zoom label, where a half goes up: a scale of 1.125 is 112.5 and reads as 113%.
qint64 roundedHalfAway(double v) { return qint64(std::round(v)); }

// The accessible canvas: one element per pin in view, then its own child
// widgets (the zoom buttons, the zoom label and the status label).
class CanvasBoardAccessible : public QAccessibleWidget {
 public:
  explicit CanvasBoardAccessible(CanvasBoardWidget* canvas) : QAccessibleWidget(canvas, QAccessible::Canvas) {}

  // The cast holds because the constructor accepts nothing but a CanvasBoardWidget.
  CanvasBoardWidget* canvas() const { return static_cast<CanvasBoardWidget*>(widget()); }
  // Asking for the pin count rebuilds the pin elements when they are stale, so a call here can
  // replace elements handed out earlier.
  int childCount() const override { return canvas()->accessiblePinCount() + QAccessibleWidget::childCount(); }
  QAccessibleInterface* child(int index) const override {
    const int pins = canvas()->accessiblePinCount();
    // Pins come first, so with 3 pins index 4 is the base class's child 1. A negative index also
    // lands in this branch and gives null.
    if (index < pins) return index < 0 ? nullptr : canvas()->accessiblePin(index);
    return QAccessibleWidget::child(index - pins);
  }
  // The reverse of child(). An unknown child has to stay -1; adding the pin count to it would turn
  // it into a valid index.
  int indexOfChild(const QAccessibleInterface* child) const override {
    const int pin = canvas()->indexOfAccessiblePin(child);
    if (pin >= 0) return pin;
    const int own = QAccessibleWidget::indexOfChild(child);
    return own < 0 ? -1 : own + canvas()->accessiblePinCount();
  }
  // The point and each child's rect() are in screen coordinates, which is why the pin elements are
  // given a toScreen callback. Null means that no child lies there.
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i) {
      QAccessibleInterface* c = child(i);
      if (c && c->rect().contains(x, y)) return c;
    }
    return nullptr;
  }
};

// Qt passes the class name from the meta-object, so this string must follow any rename of the
// class or its namespaces, or the canvas falls back to the plain widget interface. Null leaves the
// object to other factories.
QAccessibleInterface* canvasBoardAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("tellwick::idea_boards::CanvasBoardWidget") && object && object->isWidgetType())
    return new CanvasBoardAccessible(static_cast<CanvasBoardWidget*>(object));
  return nullptr;
}

}  // namespace

// Returns copies of just the pins that had no place yet, now with a position, size and z index;
// the input and the pins already placed are left as they are. On a board without placed pins the
// first four land at (100, 100), (320, 100), (540, 100) and (100, 320).
std::vector<IdeaBoardPinEntity> autoPositionPins(const std::vector<IdeaBoardPinEntity>& pins) {
  // Three columns of 15000 rows. It bounds the search below, which would otherwise not end when a
  // placed pin covers the grid.
  constexpr std::int64_t kMaxGridSlots = 3 * 15000;
  // The grid's slots are counted over the whole board: a slot a placed pin
  // covers is taken, so a new pin never lands on the one added before it.
  std::vector<QRectF> taken;
  bool anyPlaced = false;
  std::int64_t top = 0;
  for (const IdeaBoardPinEntity& pin : pins) {
    if (!pin.isPlaced()) continue;
    // A pin without a stored size counts as 200 by 200, the size given to new pins below.
    const double w = pin.canvasWidth.value_or(200);
    const double h = pin.canvasHeight.value_or(200);
    // Sizes are raised to at least 1 because an empty QRectF intersects nothing, which would leave
    // the pin's slot looking free.
    if (std::isfinite(*pin.canvasX) && std::isfinite(*pin.canvasY) && std::isfinite(w) && std::isfinite(h))
      taken.emplace_back(*pin.canvasX, *pin.canvasY, std::max(w, 1.0), std::max(h, 1.0));
    // The first placed pin sets the top outright rather than being compared with 0, so z indexes
    // of -5 and -3 give -3 and new pins start at -2.
    top = anyPlaced ? std::max(top, pin.zIndex) : pin.zIndex;
    anyPlaced = true;
  }
  // New pins go above the others.
  const std::int64_t firstZ = !anyPlaced ? 0 : top == std::numeric_limits<std::int64_t>::max() ? top : top + 1;
  std::vector<IdeaBoardPinEntity> placed;
  // Shared by the new pins, so each search goes on where the last one stopped and does not try
  // earlier slots again.
  std::int64_t slot = 0;
  for (const IdeaBoardPinEntity& pin : pins) {
    if (pin.isPlaced()) continue;
    QRectF cell;
    for (;; ++slot) {
      // Slots run left to right, then down: slot 4 is column 1 of row 1, at (320, 320). The pitch
      // of 220 leaves 20 between cards of 200.
      cell = QRectF(double(slot % 3) * 220 + 100, double(slot / 3) * 220 + 100, 200, 200);
      // A pin covering the whole grid does not hold the new one back for ever.
      if (slot >= kMaxGridSlots) break;
      // A placed 200 by 200 pin at (90, 90) reaches to 290 and so blocks slot 0, while slot 1
      // starts at 320 and is free.
      if (std::none_of(taken.begin(), taken.end(), [&](const QRectF& r) { return r.intersects(cell); })) break;
    }
    // New cells are not added to `taken`, so stepping past the used slot is what keeps two new
    // pins from sharing it.
    ++slot;
    IdeaBoardPinEntity copy = pin;
    copy.canvasX = cell.x();
    copy.canvasY = cell.y();
    copy.canvasWidth = 200;
    copy.canvasHeight = 200;
    const auto i = std::int64_t(placed.size());
    // New pins stack in input order: above a top of 7 they get 8, 9, 10. The test subtracts
    // instead of adding so that it cannot overflow itself; past the limit the pins share firstZ.
    copy.zIndex = firstZ > std::numeric_limits<std::int64_t>::max() - i ? firstZ : firstZ + i;
    placed.push_back(std::move(copy));
  }
  return placed;
}

// A random UUID in lower case with hyphens and no braces, 36 characters long.
std::string generateDrawingId() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

// input_ is built from callbacks_, and members are initialised in the order of their declaration,
// so callbacks_ must stay declared before input_. The host lambdas capture `this` and reach child
// widgets that the body creates later.
CanvasBoardWidget::CanvasBoardWidget(IdeaBoardEntity board, std::vector<IdeaBoardPinEntity> pins,
                                     std::vector<CanvasDrawingEntity> drawings, CanvasBoardCallbacks callbacks,
                                     const ThemeData& theme, QWidget* parent)
    : QWidget(parent),
      callbacks_(std::move(callbacks)),
      theme_(theme),
      input_(callbacks_, CanvasInteractionHost{
                             .layoutChanged = [this] { layoutChanged(); },
                             .viewChanged = [this](bool scaleChanged, bool report) { onTransformChanged(scaleChanged, report); },
                             .drawingsMoved = [this] { refreshDrawingLayer(); },
                             .focusCanvas =
                                 [this](Qt::FocusReason reason) {
                                   if (!hasFocus()) setFocus(reason);
                                 },
                             .textState =
                                 [this] {
                                   return CanvasTextState{textEditorFocused_, textEditor_ && textEditor_->hasFocus(),
                                                          textEditPosition_.has_value(), editingTextId_};
                                 },
                             .announce = [this](const QString& text) { announce(text); },
                         }) {
  // Qt keeps its accessibility factories for the whole process, so a static installs this one once
  // however many canvases are made.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(canvasBoardAccessibleFactory);
    return true;
  }();
  (void)factoryInstalled;
  setObjectName(QStringLiteral("canvasBoard"));
  setAccessibleName(QStringLiteral("Idea board canvas"));
  // Focus comes by Tab and by click; the key handling below depends on the canvas having it.
  setFocusPolicy(Qt::StrongFocus);
  // Without this attribute Qt does not deliver touch events to the widget, and event() could not
  // draw with fingers.
  setAttribute(Qt::WA_AcceptTouchEvents, true);
  grabGesture(Qt::PinchGesture);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  zoomIn_ = new IconButton(QStringLiteral("add"), false, QStringLiteral("Zoom in"), theme_, this);
  zoomOut_ = new IconButton(QStringLiteral("remove"), false, QStringLiteral("Zoom out"), theme_, this);
  resetZoom_ = new IconButton(QStringLiteral("fit_screen"), false, QStringLiteral("Reset zoom"), theme_, this);
  fitToPins_ = new IconButton(QStringLiteral("center_focus_strong"), false, QStringLiteral("Fit to pins"), theme_, this);
  for (IconButton* b : {zoomIn_, zoomOut_, resetZoom_, fitToPins_}) {
    b->setAccessibleName(b->toolTip());
    // Reached by Tab but not focused by a click, so after clicking a zoom button the keyboard
    // still belongs to whatever had it, usually the canvas.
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
  // The field grows with its text, so each change lays it out again.
  connect(textEditor_, &QLineEdit::textChanged, this, [this] { placeTextEditor(); });
  CanvasToolbarCallbacks tools;
  tools.onToolChanged = [this](CanvasTool tool) { setTool(tool); };
  tools.onDrawingColorChanged = [this](QColor c) { setDrawingColor(c); updateToolbar(); };
  // An open text field takes its colour from placeTextEditor(), so a new text colour has to pass
  // through there as well.
  tools.onTextColorChanged = [this](QColor c) { setTextColor(c); updateToolbar(); placeTextEditor(); };
  tools.onStrokeWidthChanged = [this](double w) { strokeWidth_ = w; updateToolbar(); };
  tools.onFillColorChanged = [this](std::optional<QColor> c) { fillColor_ = c; updateToolbar(); };
  tools.onUndo = [this] { if (callbacks_.onUndo) callbacks_.onUndo(); };
  tools.onRedo = [this] { if (callbacks_.onRedo) callbacks_.onRedo(); };
  toolbar_ = new CanvasToolbar(std::move(tools), theme_, this);
  // Both colours start as the look's ink, which is also what setTheme() compares against.
  drawingColor_ = textColor_ = inkColor();
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("canvasAnnouncements"));
  // The label shows no text; announce() puts the message in its accessible name. One pixel is
  // enough for it to remain a visible widget.
  status_->setGeometry(0, 0, 1, 1);
  // pinImage() returns nothing until a picture is decoded, so a repaint is needed once it is
  // there.
  connect(&pinImageCache(), &PinImageCache::imageReady, this, [this] { update(); });
  drawingCache_.setWorkerContext(this, [this] { update(); });
  // onTransformChanged() restarts this single shot on each reported scale change, so it fires
  // kZoomSettleMs after the last one and the repaint is then drawn at the final scale.
  zoomSettle_.setSingleShot(true);
  zoomSettle_.setInterval(kZoomSettleMs);
  connect(&zoomSettle_, &QTimer::timeout, this, [this] {
    zooming_ = false;
    update();
  });

  // The `board` argument is moved away here, so the viewport has to be restored from board_, and
  // after this call. The child widgets must exist by now, because both calls can lead back into
  // code that uses them.
  setInputs(std::move(board), std::move(pins), std::move(drawings));
  input_.restoreViewport(board_);
  zoomLabel_->setText(zoomLabelText());
  updateToolbar();
}

// Qt holds the registered pin elements until they are deleted by id, so they must go along with
// the canvas they describe.
CanvasBoardWidget::~CanvasBoardWidget() { dropAccessiblePins(); }

// input_ has to take the new records before the layer is refreshed, since the refresh reads the
// drawings back from it. Work in progress is not touched, so a stroke survives records arriving
// meanwhile.
void CanvasBoardWidget::setInputs(IdeaBoardEntity board, std::vector<IdeaBoardPinEntity> pins,
                                  std::vector<CanvasDrawingEntity> drawings) {
  board_ = std::move(board);
  input_.setInputs(std::move(pins), std::move(drawings));
  refreshDrawingLayer();
  layoutChanged();
}

// Splits the drawings in two: shapes and strokes go to the tile cache, while texts stay here for
// paintEvent(). Each list keeps its z order, but texts are painted after the tiles and so appear
// above the shapes whatever their z index.
void CanvasBoardWidget::refreshDrawingLayer() {
  // A copy, because the colours are replaced below; input_ must keep the ink role in its records,
  // or a later save would fix them to one look's colour.
  std::vector<CanvasDrawingEntity> sorted = input_.drawingsInZOrder();
  const QString ink = colorToHex(inkColor());
  std::vector<CanvasDrawingEntity> shapes;
  textDrawings_.clear();
  for (auto& d : sorted) {
    // The painters and the tiles see the default ink as this look's colour.
    if (d.strokeColorHex == kDefaultInkRole) d.strokeColorHex = ink.toStdString();
    (d.type == CanvasDrawingType::text ? textDrawings_ : shapes).push_back(std::move(d));
  }
  drawingCache_.setDrawings(shapes, this, [this] { update(); });
}

void CanvasBoardWidget::setTheme(const ThemeData& theme) {
  // Has to be read before theme_ changes, as inkColor() works from theme_.
  const QColor oldInk = inkColor();
  theme_ = theme;
  // Colours the writer never picked are the look's ink, and follow it.
  if (drawingColor_ == oldInk) drawingColor_ = inkColor();
  if (textColor_ == oldInk) textColor_ = inkColor();
  // The theme is not part of a card's key, so cards painted in the old look would still match and
  // must be thrown away.
  pinCards_.clear();
  for (IconButton* b : {zoomIn_, zoomOut_, resetZoom_, fitToPins_}) b->setTheme(theme_);
  projects::styleLabel(zoomLabel_, theme_.textTheme.labelSmall, projects::schemeOf(theme_).onSurface);
  toolbar_->setTheme(theme_);
  updateToolbar();
  placeTextEditor();
  update();
}

QColor CanvasBoardWidget::inkColor() const { return projects::schemeOf(theme_).onSurface; }

// Ink the writer did not pick is stored as a role instead of a hex value, so the record can be
// drawn in the ink of whichever look shows it.
std::string CanvasBoardWidget::storedDrawingColor() const {
  return drawingInk_ ? std::string(kDefaultInkRole) : colorToHex(drawingColor_).toStdString();
}

std::string CanvasBoardWidget::storedTextColor() const {
  return textInk_ ? std::string(kDefaultInkRole) : colorToHex(textColor_).toStdString();
}

// Fills in what the drawing types share. The caller adds the geometry, and a text replaces the
// stroke colour with its own.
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

// Common entry for mouse, touch and pen; `c` is in canvas coordinates. It counts the pointers that
// are down and remembers which one draws, so the move and up handlers can ignore the others.
void CanvasBoardWidget::drawPointerDown(int pointer, QPointF c) {
  ++activePointerCount_;
  // A second pointer drops what is being drawn and never starts anything.
  if (activePointerCount_ > 1) {
    cancelActiveDrawing();
    return;
  }
  if (drawingPointer_) return;
  drawingPointer_ = pointer;
  switch (input_.tool()) {
    case CanvasTool::freehand:
      // The layer may still hold pieces of the last stroke, so it is emptied before the new one
      // starts.
      strokeLayer_.reset();
      // The press itself is the first point, so a tap without a move still leaves a drawing of one
      // point.
      strokePoints_ = std::make_shared<StrokePoints>(StrokePoints{c});
      return updateStroke();
    // Eraser and text act on the press alone; later moves find neither a stroke nor a shape start
    // and do nothing.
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
  // After a cancel drawingPointer_ is empty and equals no id, so a finger that is still down
  // cannot go on drawing.
  if (drawingPointer_ != pointer) return;
  if (input_.tool() == CanvasTool::freehand && strokePoints_) {
    strokePoints_->push_back(c);
    updateStroke();
  } else if (shapeStart_) {
    shapeEnd_ = c;
    requestUpdate();
  }
}

void CanvasBoardWidget::drawPointerUp(int pointer, bool cancelled) {
  // Counted down for each pointer, drawing or not. The floor of 0 matters after a middle-button
  // pan, which sets the count to 0 while another button may still be waiting for its release.
  activePointerCount_ = std::clamp(activePointerCount_ - 1, 0, 99);
  if (drawingPointer_ != pointer) return;
  // A cancelled pointer drops its work without reporting a drawing.
  if (cancelled) return cancelActiveDrawing();
  drawingPointer_.reset();
  if (input_.tool() == CanvasTool::freehand && strokePoints_)
    finishFreehandStroke();
  else if (shapeStart_)
    finishShapeDrawing();
}

// Only the pieces of the stroke that a point moved are painted again.
void CanvasBoardWidget::updateStroke() {
  // Counted by hand, because requestUpdate() would repaint the whole canvas instead of the part
  // the layer returns.
  ++updateRequests_;
  update(strokeLayer_.update(*strokePoints_, input_.transform(), size(), devicePixelRatioF(), drawingColor_, strokeWidth_));
}

// Drops the stroke or shape without a callback. The pointer count stays as it is, since the
// fingers are still down and will each report their release.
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
  // A stroke of up to 500 points is kept whole; from 501 on it is simplified before it is encoded.
  StrokePoints points = strokePoints_->size() > 500 ? simplifyPoints(*strokePoints_) : *strokePoints_;
  // Cleared before the callback below, so a callback that brings in new records finds no stroke in
  // progress beside the finished one.
  strokePoints_.reset();
  strokeLayer_.reset();
  CanvasDrawingEntity d = newDrawing(CanvasDrawingType::freehand);
  // x and y are the smallest coordinates of the stroke: points (30, 50) and (10, 80) give x 10 and
  // y 50. The points themselves are encoded unshifted, in canvas coordinates.
  d.x = std::min_element(points.begin(), points.end(), [](auto a, auto b) { return a.x() < b.x(); })->x();
  d.y = std::min_element(points.begin(), points.end(), [](auto a, auto b) { return a.y() < b.y(); })->y();
  d.pointsJson = encodePoints(points);
  requestUpdate();
  if (callbacks_.onDrawingCreated) callbacks_.onDrawingCreated(d);
}

void CanvasBoardWidget::finishShapeDrawing() {
  // Copied out first, so that each return below leaves no shape in progress behind.
  const auto start = shapeStart_;
  const auto end = shapeEnd_;
  shapeStart_.reset();
  shapeEnd_.reset();
  requestUpdate();
  if (!start || !end) return;
  const double dx = std::abs(end->x() - start->x());
  const double dy = std::abs(end->y() - start->y());
  // Dropped only when both sides are under 3 canvas units: a tap that slips by 2 by 2 draws
  // nothing, while a level line of 40 by 0 is kept.
  if (dx < 3 && dy < 3) return;
  CanvasDrawingType type;
  // The type follows the tool at release, not at press; with a tool that draws no shape the drag
  // is dropped.
  switch (input_.tool()) {
    case CanvasTool::rectangle: type = CanvasDrawingType::rectangle; break;
    case CanvasTool::circle: type = CanvasDrawingType::circle; break;
    case CanvasTool::line: type = CanvasDrawingType::line; break;
    case CanvasTool::arrow: type = CanvasDrawingType::arrow; break;
    default: return;
  }
  CanvasDrawingEntity d = newDrawing(type);
  if (fillColor_) d.fillColorHex = colorToHex(*fillColor_).toStdString();
  // Boxes are stored from their top left corner whichever way they were dragged: (50, 80) to (20,
  // 30) becomes x 20, y 30, width 30, height 50.
  if (type == CanvasDrawingType::rectangle || type == CanvasDrawingType::circle) {
    d.x = std::min(start->x(), end->x());
    d.y = std::min(start->y(), end->y());
    d.width = dx;
    d.height = dy;
  } else {
    // Lines and arrows keep their start and end as dragged, since sorting the corners would lose
    // the direction.
    d.x = start->x();
    d.y = start->y();
    d.endX = end->x();
    d.endY = end->y();
  }
  if (callbacks_.onDrawingCreated) callbacks_.onDrawingCreated(d);
}

// Removes at most one drawing per press: the first hit, searching from the end of the list.
void CanvasBoardWidget::tryEraseAtPosition(QPointF c) {
  const std::vector<CanvasDrawingEntity>& drawings = input_.drawings();
  for (auto it = drawings.rbegin(); it != drawings.rend(); ++it) {
    // The reach of 20 is in canvas units, so on screen it grows with the zoom. The layout is
    // tested rather than the record, so that a drawing is hit where input_ currently has it.
    if (!isPointNearDrawing(c, input_.layoutForDrawing(*it), 20)) continue;
    // A copy, because the callback may replace the list that the iterator points into.
    const std::string id = it->id;
    input_.dropDrawingFromSelection(id);
    if (callbacks_.onDrawingDeleted) callbacks_.onDrawingDeleted(id);
    return;
  }
}

// A tap on an existing text edits it, and a tap elsewhere opens an empty field there. No record is
// made until commitTextAnnotation() runs.
void CanvasBoardWidget::handleTextTap(QPointF c) {
  // Must come before the list is read: the commit runs callbacks that may bring in new drawings.
  if (textEditPosition_ || editingTextId_) commitTextAnnotation();
  const std::vector<CanvasDrawingEntity>& drawings = input_.drawings();
  for (auto it = drawings.rbegin(); it != drawings.rend(); ++it) {
    if (it->type != CanvasDrawingType::text) continue;
    const CanvasDrawingEntity d = input_.layoutForDrawing(*it);
    // No extra reach here, unlike the eraser, so a new text can be started close beside an old
    // one.
    if (isPointNearDrawing(c, d, 0)) {
      startEditingText(d);
      return;
    }
  }
  // A position without an editing id marks a new text; the commit uses this to choose between
  // creating and updating.
  textEditPosition_ = c;
  editingTextId_.reset();
  if (const std::optional<std::string> selected = input_.selectedDrawingId()) input_.dropDrawingFromSelection(*selected);
  textEditor_->clear();
  placeTextEditor();
  textEditor_->show();
  QPointer<QLineEdit> editor(textEditor_);
  // Focus is set once control is back in the event loop, so the press being handled cannot take it
  // away again. The QPointer covers a field deleted in between.
  QTimer::singleShot(0, this, [editor] {
    if (editor) editor->setFocus(Qt::OtherFocusReason);
  });
}

void CanvasBoardWidget::startEditingText(const CanvasDrawingEntity& d) {
  editingTextId_ = d.id;
  // Opens the field at the text's own corner, not at the tap, so that it covers the text it
  // replaces.
  textEditPosition_ = QPointF(d.x, d.y);
  input_.selectEditedText(d.id);
  // Remembered together with the colour: a text in default ink is then saved as the role again
  // instead of as this look's hex value.
  textInk_ = d.strokeColorHex == kDefaultInkRole;
  textColor_ = drawingInkColor(d.strokeColorHex, inkColor());
  // This already places the field through textChanged, but not when the text is the same as
  // before, hence the explicit call that follows.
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

// Lays the field over its canvas position and matches its font, colours and size to the view. It
// runs again on changes of text, view, colour or look, and does nothing while no text is being
// edited.
void CanvasBoardWidget::placeTextEditor() {
  if (!textEditor_ || !textEditPosition_) return;
  QFont font = textEditor_->font();
  // 16 canvas units, the font size a new text is saved with, so at scale 1.5 the field uses 24
  // pixels. At least 1, because Qt rejects a pixel size of 0.
  font.setPixelSize(std::max(1, int(std::round(16 * input_.scale()))));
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
  // The measured width is brought back to canvas units so that the limits of 100 and 300 hold at
  // each zoom. At scale 2, text 150 pixels wide gives 150 / 2 + 12 = 87, is raised to 100, and
  // makes the field 100 * 2 + 16 = 216 pixels wide.
  const double textWidth = QFontMetricsF(font).horizontalAdvance(textEditor_->text()) / std::max(input_.scale(), 1e-9) + 12;
  // The padding and border stay pixels at every zoom: without them the typed text scrolls out of sight.
  const double width = std::clamp(textWidth, 100.0, 300.0) * input_.scale() + 16;
  const QPointF at = input_.transform().map(*textEditPosition_);
  textEditor_->setGeometry(QRectF(at, QSizeF(width, (16 + 10) * input_.scale())).toRect());
}

// Ends the edit in one of four ways: delete an emptied text, update a changed one, create a new
// one, or drop an empty new one. Text of blanks alone counts as empty.
void CanvasBoardWidget::commitTextAnnotation() {
  const QString text = textEditor_->text().trimmed();
  const auto editing = editingTextId_;
  const auto position = textEditPosition_;
  // The state is cleared before any callback, so a nested commit finds nothing to save twice. It
  // also goes before clear(), whose textChanged signal would otherwise lay the field out again.
  textEditPosition_.reset();
  editingTextId_.reset();
  textEditor_->clear();
  textEditor_->hide();
  if (editing) {
    if (text.isEmpty()) {
      input_.dropDrawingFromSelection(*editing);
      if (callbacks_.onDrawingDeleted) callbacks_.onDrawingDeleted(*editing);
    } else if (const CanvasDrawingEntity* d = input_.drawingById(*editing)) {
      // Starts from the current layout, so a move that the record does not have yet is kept. If
      // the drawing has gone meanwhile, the edit ends without a callback.
      CanvasDrawingEntity updated = input_.layoutForDrawing(*d);
      updated.textContent = text.toStdString();
      updated.strokeColorHex = storedTextColor();
      updated.updatedAt = DateTime::now();
      input_.setDrawingLayout(updated);
      if (callbacks_.onDrawingUpdated) callbacks_.onDrawingUpdated(updated);
    }
  } else if (!text.isEmpty() && position) {
    CanvasDrawingEntity d = newDrawing(CanvasDrawingType::text);
    d.x = position->x();
    d.y = position->y();
    // A starting box only: paintEvent() draws texts without clipping, so longer text still shows
    // in full.
    d.width = 200;
    d.height = 30;
    // Replaces the drawing colour that newDrawing() put in.
    d.strokeColorHex = storedTextColor();
    d.textContent = text.toStdString();
    d.fontSize = 16;
    if (callbacks_.onDrawingCreated) callbacks_.onDrawingCreated(d);
  }
  refreshDrawingLayer();
  layoutChanged();
}

void CanvasBoardWidget::setView(QPointF translation, double scale) { input_.setView(translation, scale); }

void CanvasBoardWidget::setScaleAbout(double target, QPointF anchor) { input_.setScaleAbout(target, anchor); }

// The buttons zoom about the centre of the view, while the wheel and the pinch pass the pointer's
// position.
void CanvasBoardWidget::zoomIn() { setScaleAbout(input_.scale() * kZoomStep, QRectF(rect()).center()); }
void CanvasBoardWidget::zoomOut() { setScaleAbout(input_.scale() / kZoomStep, QRectF(rect()).center()); }
void CanvasBoardWidget::resetZoom() { setScaleAbout(1.0, QRectF(rect()).center()); }

// Picks the scale and position that show the pins in the free part of the view, at 100% at most.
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
  // On a very small canvas the bars and margins leave no room, so the whole view is used instead.
  if (area.width() < 1 || area.height() < 1) area = QRectF(rect());
  std::optional<QRectF> bounds;
  for (const IdeaBoardPinEntity& pin : input_.pins()) {
    const PinLayout layout = input_.layoutForPin(pin.id);
    const QRectF r(layout.x, layout.y, layout.width, layout.height);
    // One pin with a non-finite coordinate or size would spoil the union for the others, so it is
    // left out.
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) || !std::isfinite(r.height()))
      continue;
    bounds = bounds ? bounds->united(r) : r;
  }
  if (!bounds) {
    // With nothing to fit, the canvas origin goes to the corner of the free area at 100%.
    setView(area.topLeft(), 1.0);
    announce(QStringLiteral("No pins on this board."));
    return;
  }
  // The tighter side decides, and a side under 1 counts as 1 to avoid dividing by zero. For a free
  // area of 800 by 600 and pins spanning 1600 by 900 the ratios are 0.5 and 0.67, so 0.5 is used,
  // if kMinScale allows it.
  const double fit = std::min(area.width() / std::max(bounds->width(), 1.0), area.height() / std::max(bounds->height(), 1.0));
  const double target = std::clamp(fit, kMinScale, 1.0);
  // The translation puts the centre of the pins on the centre of the area: with centres (400, 300)
  // and (800, 450) at scale 0.5 it is (0, 75).
  setView(area.center() - target * bounds->center(), target);
  // Said after the view is set, so the percentage is the new one.
  announce(QStringLiteral("Showing all pins at %1.").arg(zoomLabelText()));
}

QString CanvasBoardWidget::zoomLabelText() const { return QStringLiteral("%1%").arg(roundedHalfAway(input_.scale() * 100)); }

// input_ calls this after a change of view. With `report` false a scale change does not start the
// stretched zoom painting, so the next paint is drawn in full.
void CanvasBoardWidget::onTransformChanged(bool scaleChanged, bool report) {
  if (scaleChanged) {
    // A zoom under way shows what was painted, stretched, until it settles.
    if (report) {
      zooming_ = true;
      zoomSettle_.start();
    }
    // The label may not exist yet, as input_ is built before the child widgets. Its text changes
    // width, so the panel is laid out again.
    if (zoomLabel_) zoomLabel_->setText(zoomLabelText());
    placeZoomPanel();
  }
  // Which pins are in view has changed, and with it the list of accessible elements.
  accessibleDirty_ = true;
  placeTextEditor();
  requestUpdate();
}

void CanvasBoardWidget::requestUpdate() {
  ++updateRequests_;
  update();
}

// The accessible elements are only marked stale here and are rebuilt when next asked for, so a
// drag does not rebuild them at each step.
void CanvasBoardWidget::layoutChanged() {
  accessibleDirty_ = true;
  requestUpdate();
}

// The view's rectangle in canvas coordinates, or nothing while the widget has no area. At scale 2
// with a translation of (100, 0), a view of 800 by 600 covers x from -50 to 350 and y from 0 to
// 300.
std::optional<QRectF> CanvasBoardWidget::visibleCanvasRect() const {
  const double w = width();
  const double h = height();
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
  return input_.transform().inverted().mapRect(QRectF(0, 0, w, h));
}

// The margin is in canvas units and lets pins just outside the view be painted ahead of scrolling
// in.
std::optional<QRectF> CanvasBoardWidget::cullRect() const {
  auto visible = visibleCanvasRect();
  if (!visible) return std::nullopt;
  return visible->adjusted(-kCullMargin, -kCullMargin, kCullMargin, kCullMargin);
}

std::vector<std::string> CanvasBoardWidget::paintedPinIds() const {
  const auto cull = cullRect();
  std::vector<std::string> ids;
  for (const IdeaBoardPinEntity* p : input_.pinsInZOrder()) {
    // The selected pin stays in the list even far outside the view, and without a view area no pin
    // is culled.
    if (input_.selectedPinId() == p->id || !cull || overlapsStrictly(layoutForPin(p->id), *cull)) ids.push_back(p->id);
  }
  return ids;
}

CanvasPinWidget CanvasBoardWidget::pinView(const IdeaBoardPinEntity& pin) const {
  const auto visible = visibleCanvasRect();
  // Tested against the view itself, not the wider cull rect, so a pin in the margin is painted but
  // marked as out of view.
  return input_.pinView(pin, !visible || overlapsStrictly(input_.layoutForPin(pin.id), *visible));
}

void CanvasBoardWidget::setUndoState(bool canUndo, bool canRedo) {
  canUndo_ = canUndo;
  canRedo_ = canRedo;
  updateToolbar();
}

// Hands the toolbar its whole state at once, then places it again, as its size may have changed
// with the state.
void CanvasBoardWidget::updateToolbar() {
  if (!toolbar_) return;
  toolbar_->setInputs({input_.tool(), drawingColor_, textColor_, strokeWidth_, fillColor_, canUndo_, canRedo_});
  placeToolbar();
}

void CanvasBoardWidget::placeToolbar() {
  if (!toolbar_) return;
  // Beside the canvas on every window but a phone-wide one, where it sits at
  // the bottom; either way it scrolls when the canvas is too small for it.
  const bool narrow = window()->width() < 600;
  // The holder is rebuilt only the first time or when the bar changes direction. The window's
  // width decides, not the canvas's: 599 is narrow, 600 is not.
  if (!toolbarHolder_ || narrow != toolbar_->isHorizontal()) {
    QScrollArea* old = toolbarHolder_;
    // A scroll area owns its widget, so the toolbar has to be taken out first or it would be
    // deleted with the old holder.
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
    // Deleted later because this can run inside an event that the old holder is still involved in.
    if (old) old->deleteLater();
  }
  toolbar_->adjustSize();
  const QSize bar = toolbar_->size();
  if (narrow) {
    // Leaves 16 pixels on each side: on a canvas 360 wide the holder is at most 328, and a wider
    // bar scrolls inside it. The inner maximum keeps a tiny canvas from giving a negative width.
    const int w = std::min(bar.width(), std::max(0, width() - 32));
    toolbarHolder_->setGeometry((width() - w) / 2, height() - 16 - bar.height(), w, bar.height());
  } else {
    const int h = std::min(bar.height(), std::max(0, height() - 32));
    toolbarHolder_->setGeometry(16, 16, bar.width(), h);
  }
  // Keeps the bar above the sibling widgets it may overlap, such as the text field.
  toolbarHolder_->raise();
}

void CanvasBoardWidget::setTool(CanvasTool tool) {
  // An open text is saved before the tool changes, so switching tools does not lose it.
  if (textEditPosition_ || editingTextId_) commitTextAnnotation();
  input_.setTool(tool);
  updateToolbar();
}

void CanvasBoardWidget::announce(const QString& text) {
  // The name is kept even with no assistive tool running, so that lastAnnouncement() can read it;
  // the event is sent only when one is active.
  status_->setAccessibleName(text);
  if (QAccessible::isActive()) {
    QAccessibleEvent event(status_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

QString CanvasBoardWidget::lastAnnouncement() const { return status_->accessibleName(); }

void CanvasBoardWidget::openPinMenu(const std::string& pinId) {
  const IdeaBoardPinEntity* found = input_.pinById(pinId);
  if (!found) return;
  // Copied, because records may be replaced while the menu is open and `found` would then dangle.
  const IdeaBoardPinEntity pin = *found;
  const QRect box = toScreen(pinView(pin).area());
  if (box.isEmpty()) return;
  QPointer<CanvasBoardWidget> self(this);
  const auto choice = showPinContextMenu(this, box.topLeft(), theme_);
  // The canvas may be destroyed while the menu is open, so no member may be touched before this
  // check.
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
  // Rounded outward to whole pixels, so the screen rect covers the canvas rect fully.
  const QRect local = input_.transform().mapRect(canvasRect).toAlignedRect();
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

// Draws a pin from an image of its finished card, so that panning copies pixels instead of laying
// out text again. The card is rendered anew when something in its key changes.
void CanvasBoardWidget::paintPin(QPainter& painter, const CanvasPinWidget& view, const QImage& image) {
  const QRectF area = view.area();
  const double ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
  // Device pixels, with 2 to spare for rounding: a pin of 200 by 200 at scale 1.5 and ratio 2
  // needs 600 and gets 602 each way.
  const QSize pixels = (area.size() * input_.scale() * ratio).toSize() + QSize(2, 2);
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
    // The target rect is already in view pixels, so the painter's canvas transform is lifted for
    // the copy and put back after it.
    const QTransform saved = painter.transform();
    painter.resetTransform();
    painter.drawImage(input_.transform().mapRect(area), held->second.pixels);
    painter.setTransform(saved);
    return;
  }
  // The image's cache key is included, so a card painted before its picture arrived no longer
  // matches once the picture is there.
  PinCard key{pin.caption, pin.notes, pin.colorHex.value_or(std::string()), area.size(), view.isSelected(), input_.scale(), ratio,
              image.cacheKey(), {}};
  // For a pin seen for the first time this inserts an empty entry, and its null pixels make the
  // test below render the card.
  auto& cached = pinCards_[pin.id];
  if (!(cached.caption == key.caption && cached.notes == key.notes && cached.colorHex == key.colorHex && cached.size == key.size &&
        cached.selected == key.selected && cached.scale == key.scale && cached.ratio == key.ratio &&
        cached.imageKey == key.imageKey) ||
      cached.pixels.isNull()) {
    QImage card(pixels, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the card's painter works in view pixels while the image keeps its full
    // device resolution.
    card.setDevicePixelRatio(ratio);
    card.fill(Qt::transparent);
    QPainter cardPainter(&card);
    cardPainter.setRenderHint(QPainter::Antialiasing);
    // Scale first, then shift, so that the pin's top left corner lands on the card's origin.
    cardPainter.scale(input_.scale(), input_.scale());
    cardPainter.translate(-area.topLeft());
    view.paint(cardPainter, theme_, image);
    cardPainter.end();
    key.pixels = std::move(card);
    cached = std::move(key);
  }
  const QTransform saved = painter.transform();
  painter.resetTransform();
  const QPointF at = input_.transform().map(area.topLeft());
  // Snapped to a whole device pixel, or the copy would be resampled and look blurred: at ratio 2,
  // 10.3 becomes 21 / 2 = 10.5.
  painter.drawImage(QPointF(std::round(at.x() * ratio) / ratio, std::round(at.y() * ratio) / ratio), cached.pixels);
  painter.setTransform(saved);
}

void CanvasBoardWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const ColorScheme scheme = projects::schemeOf(theme_);
  painter.fillRect(rect(), boardCanvasColor(theme_));
  const auto visible = visibleCanvasRect();
  if (!visible) return;
  // A stroke's move repaints a few pixels: only what lies under them is drawn.
  const bool partial = event->rect() != rect();
  // The part to draw, in canvas coordinates: the view, cut down to the event's rect for a partial
  // paint.
  const QRectF area =
      partial ? visible->intersected(input_.transform().inverted().mapRect(QRectF(event->rect()))) : *visible;
  painter.setRenderHint(QPainter::Antialiasing);

  // 1. The grid, inside the canvas box only.
  painter.setTransform(input_.transform());
  QColor dots = scheme.outlineVariant.isValid() ? scheme.outlineVariant : scheme.onSurface;
  dots.setAlpha(80);
  const QRectF box(0, 0, kCanvasSize, kCanvasSize);
  const QRectF gridArea = area.intersected(box);
  if (!gridArea.isEmpty()) CanvasGridPainter(input_.scale(), dots).paint(painter, gridArea);

  // 2. The pins, lowest first, blitted from their cached cards.
  std::unordered_set<std::string> painted;
  // These ids come in z order, so higher pins cover lower ones.
  for (const std::string& id : paintedPinIds()) {
    if (const IdeaBoardPinEntity* pin = input_.pinById(id)) {
      if (partial) {
        const PinLayout l = layoutForPin(id);
        // Widened by 4 canvas units, so a pin whose edge lies just outside the repainted part is
        // still drawn.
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
  // Tiles follow the same rule as the cards: stretched while zooming, drawn at the true scale once
  // it settles.
  if (zooming_)
    drawingCache_.paintScaled(painter, *visible, input_.scale());
  else
    drawingCache_.paint(painter, *visible, input_.scale(), partial ? std::optional(area) : std::nullopt);

  // 7. Text annotations.
  painter.setTransform(input_.transform());
  for (const CanvasDrawingEntity& text : textDrawings_) {
    // The text being edited is skipped, since the field shows it in the same place.
    if (!text.textContent || text.textContent->empty() || editingTextId_ == text.id) continue;
    QFont font = painter.font();
    // In canvas units, because the painter's transform already applies the zoom.
    font.setPixelSize(std::max(1, int(std::round(text.fontSize.value_or(16)))));
    painter.setFont(font);
    if (input_.selectedDrawingId() == text.id) {
      QColor fill = scheme.primary;
      fill.setAlpha(24);
      painter.setBrush(fill);
      painter.setPen(QPen(scheme.primary, 1.5));
      const QFontMetricsF metrics(font);
      const QString content = QString::fromStdString(*text.textContent);
      // The highlight is measured from the text, not from its stored box: a text 100 wide gets
      // 108, starting 4 to its left. Short texts get at least 20.
      painter.drawRoundedRect(QRectF(text.x - 4, text.y - 2, std::max(20.0, metrics.horizontalAdvance(content) + 8),
                                     std::max(20.0, metrics.height() + 4)),
                              4, 4);
    }
    painter.setPen(drawingColorFromHex(text.strokeColorHex));
    // The text may run past its box, which gives the position and is kept at 1 or more each way.
    painter.drawText(QRectF(text.x, text.y, std::max(text.width, 1.0), std::max(text.height, 1.0)),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString::fromStdString(*text.textContent));
  }

  // 4-5. The stroke and the shape in progress.
  if (strokePoints_ && !strokePoints_->empty()) {
    // Updated once more before painting, because the view, the size or the screen's ratio may have
    // changed since the last point was added.
    strokeLayer_.update(*strokePoints_, input_.transform(), size(), devicePixelRatioF(), drawingColor_, strokeWidth_);
    strokeLayer_.paint(painter, event->rect());
  }
  if (shapeStart_ && shapeEnd_) {
    CanvasDrawingType type = CanvasDrawingType::rectangle;
    if (input_.tool() == CanvasTool::circle) type = CanvasDrawingType::circle;
    if (input_.tool() == CanvasTool::line) type = CanvasDrawingType::line;
    if (input_.tool() == CanvasTool::arrow) type = CanvasDrawingType::arrow;
    ActiveShapePainter(type, *shapeStart_, *shapeEnd_, drawingColor_, strokeWidth_, fillColor_).paint(painter);
  }
  // 9. The selected drawing's outline and delete button.
  if (auto button = deleteButtonRect()) {
    // Relies on deleteButtonRect() giving a rect only while a selected drawing exists.
    const CanvasDrawingEntity* d = input_.drawingById(*input_.selectedDrawingId());
    // 6 view pixels at each zoom: at scale 0.5 that is 12 canvas units.
    const double grow = 6 / input_.scale();
    const QRectF outline = drawingBounds(input_.layoutForDrawing(*d)).adjusted(-grow, -grow, grow, grow);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(scheme.primary, 2 / std::clamp(input_.scale(), 0.25, 4.0)));
    painter.drawRoundedRect(outline, 6, 6);
    // The button's rect is in view pixels, unlike the outline above.
    painter.resetTransform();
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.errorContainer.isValid() ? scheme.errorContainer : scheme.error);
    painter.drawEllipse(*button);
    const QColor icon = scheme.onErrorContainer.isValid() ? scheme.onErrorContainer : scheme.onError;
    projects::paintHomeIcon(painter, button->adjusted(6 * input_.scale(), 6 * input_.scale(), -6 * input_.scale(), -6 * input_.scale()),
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
  // A new size brings other pins into view, so the accessible elements must be rebuilt.
  accessibleDirty_ = true;
}

void CanvasBoardWidget::placeZoomPanel() {
  if (!zoomIn_) return;
  zoomLabel_->adjustSize();
  const QSize button = zoomIn_->sizeHint();
  const int labelWidth = zoomLabel_->sizeHint().width() + 16;
  // Four buttons, the gaps and the label, whose width includes 8 on each side. With buttons 40
  // wide and a label of 34 this is 160 + 12 + 8 + 50 = 230; the label then starts at 188 and ends
  // 8 before the panel does.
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
  // Accepting the override makes Qt send the key here as a normal press instead of triggering a
  // window shortcut. It only asks, with apply false, or the action would run twice.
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
      // Leaving the touch begin unaccepted is what makes Qt turn it into mouse events, which
      // Select works with.
      if (input_.tool() == CanvasTool::select && event->type() == QEvent::TouchBegin) return QWidget::event(event);
      auto* touch = static_cast<QTouchEvent*>(event);
      for (const QEventPoint& point : touch->points()) {
        // The offset keeps touch ids apart from the ids of the mouse and the pen, which share the
        // same handlers.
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
      // Accepting keeps the updates coming and stops Qt from also making mouse events of the
      // touch, which would draw twice.
      event->accept();
      return true;
    }
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
      if (input_.tool() == CanvasTool::select) return QWidget::event(event);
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
      // The gesture reports a relative change: 0.05 multiplies the scale by 1.05.
      setScaleAbout(input_.scale() * (1.0 + gesture->value()), gesture->position());
      return true;
    }
  }
  return QWidget::event(event);
}

// Returns whether the key is a shortcut and runs it only when `apply` is set. Fitting is done here
// rather than in input_, because it needs the places of the toolbar and the zoom panel.
bool CanvasBoardWidget::handleShortcut(QKeyEvent* event, bool apply) {
  const Qt::KeyboardModifiers mods = heldModifiers(event);
  const std::optional<CanvasShortcut> shortcut = input_.shortcutFor(event->key(), mods);
  if (!shortcut) return false;
  if (apply && *shortcut == CanvasShortcut::fitToPins) fitToPins();
  if (apply && *shortcut != CanvasShortcut::fitToPins) input_.apply(*shortcut, event->key(), mods);
  return true;
}

void CanvasBoardWidget::keyPressEvent(QKeyEvent* event) {
  // The Menu key opens the selected pin's menu; with no pin selected it goes on as an ordinary
  // key.
  if (event->key() == Qt::Key_Menu && input_.selectedPinId()) {
    openPinMenu(*input_.selectedPinId());
    return;
  }
  if (!handleShortcut(event, true)) QWidget::keyPressEvent(event);
}

bool CanvasBoardWidget::focusNextPrevChild(bool next) {
  // While the canvas has focus, Tab walks its pins in z order, then leaves.
  if (hasFocus() && input_.focusStep(next)) return true;
  return QWidget::focusNextPrevChild(next);
}

void CanvasBoardWidget::mousePressEvent(QMouseEvent* event) {
  // input_ decides whom the press belongs to. A middle-button pan drops the drawing in progress
  // and clears the pointer count, so the next press can draw again.
  switch (input_.press(event->position(), event->button())) {
    case CanvasInteraction::Press::passed: QWidget::mousePressEvent(event); return;
    case CanvasInteraction::Press::middlePan:
      cancelActiveDrawing();
      activePointerCount_ = 0;
      return;
    case CanvasInteraction::Press::drawing: drawPointerDown(kMousePointer, toCanvasCoords(event->position())); return;
    case CanvasInteraction::Press::taken: return;
  }
}

void CanvasBoardWidget::mouseMoveEvent(QMouseEvent* event) {
  // A true result means the move was not used up by a pan or a drag and belongs to the drawing
  // tool.
  if (input_.move(event->position())) drawPointerMove(kMousePointer, toCanvasCoords(event->position()));
}

void CanvasBoardWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (input_.release(event->button())) drawPointerUp(kMousePointer, false);
}

void CanvasBoardWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || input_.tool() != CanvasTool::select) return;
  if (auto text = input_.doubleClick(event->position())) startEditingText(*text);
}

void CanvasBoardWidget::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  // Horizontal movement counts when there is no vertical one.
  const int steps = delta.y() != 0 ? delta.y() : delta.x();
  if (steps == 0) return;
  // 120 units are one notch: 240 gives 1.1 squared, 1.21, and a fine step of 60 gives about 1.05.
  setScaleAbout(input_.scale() * std::pow(kWheelStep, steps / 120.0), event->position());
  event->accept();
}

void CanvasBoardWidget::contextMenuEvent(QContextMenuEvent* event) {
  if (input_.tool() != CanvasTool::select) return;
  if (auto pin = pinAtPosition(toCanvasCoords(event->pos()))) openPinMenu(*pin);
}

// --- accessibility ---

void CanvasBoardWidget::dropAccessiblePins() {
  // Qt owns registered interfaces, so they are deleted through their ids and not directly.
  for (unsigned id : accessiblePins_) QAccessible::deleteAccessibleInterface(QAccessible::Id(id));
  accessiblePins_.clear();
}

// Replaces the pin elements with one for each pin in view, in z order, but only if something
// marked them stale. Without a view area no pin is left out.
void CanvasBoardWidget::rebuildAccessiblePins() {
  if (!accessibleDirty_) return;
  accessibleDirty_ = false;
  dropAccessiblePins();
  const auto visible = visibleCanvasRect();
  QPointer<CanvasBoardWidget> self(this);
  for (const IdeaBoardPinEntity* pin : input_.pinsInZOrder()) {
    const PinLayout l = layoutForPin(pin->id);
    if (visible && !overlapsStrictly(l, *visible)) continue;
    // The callbacks keep the id, not the pin pointer, because the records may be replaced while an
    // element lives on.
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
      if (const IdeaBoardPinEntity* p = self->input_.pinById(id); p && self->callbacks_.onPinTap) {
        // A copy, as the callback may replace the pins that `p` points into.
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
  // Rebuilt first, so the index is checked against the current list and not a stale one.
  rebuildAccessiblePins();
  if (index < 0 || index >= int(accessiblePins_.size())) return nullptr;
  return QAccessible::accessibleInterface(QAccessible::Id(accessiblePins_[size_t(index)]));
}

// Gives -1 for an interface that is not one of the current pins, which sends indexOfChild() on to
// the child widgets.
int CanvasBoardWidget::indexOfAccessiblePin(const QAccessibleInterface* element) {
  rebuildAccessiblePins();
  for (int i = 0; i < int(accessiblePins_.size()); ++i)
    if (QAccessible::accessibleInterface(QAccessible::Id(accessiblePins_[size_t(i)])) == element) return i;
  return -1;
}

}  // namespace tellwick::idea_boards
