#include "brava_editor/views/document_scrollable.h"

#include "brava_editor/views/overlay_scrollbar.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <utility>

namespace tellwick::editor {

ScrollBarPosition::ScrollBarPosition(QScrollBar* bar, std::function<double()> viewportDimension)
    : bar_(bar), viewport_(std::move(viewportDimension)), pixels_(bar ? bar->value() : 0) {
  connection_ = QObject::connect(bar, &QScrollBar::valueChanged, [this](int value) {
    // Moved from outside (the bar dragged, the wheel): take its value.
    if (std::lround(pixels_) != value) pixels_ = value;
    changed();
  });
  rangeConnection_ = QObject::connect(bar, &QScrollBar::rangeChanged, [this] { changed(); });
}

ScrollBarPosition::~ScrollBarPosition() {
  QObject::disconnect(connection_);
  QObject::disconnect(rangeConnection_);
}

double ScrollBarPosition::pixels() const {
  if (!bar_) return 0;
  return std::lround(pixels_) == bar_->value() ? pixels_ : bar_->value();
}

void ScrollBarPosition::jumpTo(double offset) {
  if (!bar_) return;
  pixels_ = std::clamp(offset, 0.0, static_cast<double>(bar_->maximum()));
  const int value = static_cast<int>(std::lround(pixels_));
  if (value == bar_->value()) {
    changed();
  } else {
    bar_->setValue(value);
  }
}

QAbstractScrollArea* ScrollableFinder::findAncestorScrollableWithVerticalScroll(const QWidget* widget) {
  for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(up);
    if (!area) continue;
    // A horizontal-only area hides any vertical one above it.
    return area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? nullptr : area;
  }
  return nullptr;
}

QWidget* ScrollableFinder::findViewportBox(const QWidget* widget) {
  for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) return area->viewport();
  }
  return nullptr;
}

QRectF hybridGestureArea(bool fillViewport, double scrollOffset, const QSizeF& viewport, double documentHeight) {
  if (fillViewport && scrollOffset == 0) return QRectF(QPointF(0, 0), viewport);
  return QRectF(0, -scrollOffset, viewport.width(), documentHeight);
}

DocumentScrollable::DocumentScrollable(SingleColumnDocumentLayout& layout, ContentLayers& layers,
                                       ScrollController* scrollController, AutoScrollController* autoScroll,
                                       DocumentScroller* scroller, QWidget* parent)
    : QAbstractScrollArea(parent),
      layout_(layout),
      layers_(layers),
      scrollController_(scrollController),
      autoScroll_(autoScroll),
      scroller_(scroller) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The overlay bar shows the offset; Qt's own bar stays as its model.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  verticalScrollBar()->setSingleStep(40);
  // The two handler slots, empty until the editor's views fill them.
  textInputHandler_ = new QWidget(viewport());
  textInputHandler_->setObjectName(QStringLiteral("textInputHandler"));
  textInputHandler_->setAttribute(Qt::WA_TransparentForMouseEvents);
  gestureHandler_ = new QWidget(textInputHandler_);
  gestureHandler_->setObjectName(QStringLiteral("gestureHandler"));
  gestureHandler_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Hidden until filled: a shown child that moves repaints what lies under it.
  textInputHandler_->hide();

  layout_.onRepaint = [this](const QRectF& area) { onDocumentRepaint(area); };
  // Caught up after the events now queued (the rest of a keystroke), so the
  // repaint is what the changed components report.
  // A zero timer, not a posted call: it wakes nothing up on every letter.
  catchUpTimer_.setSingleShot(true);
  catchUpTimer_.setInterval(0);
  connect(&catchUpTimer_, &QTimer::timeout, this, [this] { layout_.catchUp(); });
  layout_.onChangePending = [this] {
    if (!catchUpTimer_.isActive()) catchUpTimer_.start();
  };
  layout_.onGeometryChanged = [this] {
    layersStale_ = true;
    updateRange();
    // A keystroke changes the geometry: with nothing hosted there is nothing
    // to place (a pass that lays out a hosted component queues it itself).
    if (layout_.hasHostedComponents()) queueHostedPlacement();
  };
  layout_.onHeightChangedAboveViewport = [this](double delta, double top) {
    // The content moved with the offset: repaint instead of moving pixels.
    if (!position_) return;
    correcting_ = true;
    position_->followContent(delta, top < position_->destinationPixels());
    correcting_ = false;
    viewport()->update();
  };
  layers_.onRepaint = [this](const QRectF& area) { onDocumentRepaint(area); };
  layout_.toGlobal = [this](const QPointF& p) { return QPointF(viewport()->mapToGlobal(viewportPointFromDocument(p).toPoint())); };
  layout_.fromGlobal = [this](const QPointF& p) {
    return documentPointFromViewport(QPointF(viewport()->mapFromGlobal(p.toPoint())));
  };
  position_ = std::make_unique<ScrollBarPosition>(verticalScrollBar(), [this] { return viewport()->height(); });
  overlay_ = new OverlayScrollbar(viewport(), [this] { return outer_ ? nullptr : static_cast<ScrollPosition*>(position_.get()); },
                                  scrollbarLookFor(currentPlatform()));
  overlay_->wheelLineStep = verticalScrollBar()->singleStep();
  attachAids();
}

void DocumentScrollable::setGround(std::optional<QBrush> ground) {
  ground_ = std::move(ground);
  viewport()->update();
}

DocumentScrollable::~DocumentScrollable() {
  if (overlay_) overlay_->detachPosition();
  if (autoScroll_) autoScroll_->detachScrollable();
  if (scroller_) scroller_->detach();
  if (scrollController_) scrollController_->detach();
  layout_.onRepaint = nullptr;
  layout_.onChangePending = nullptr;
  layout_.onGeometryChanged = nullptr;
  layout_.onHeightChangedAboveViewport = nullptr;
  layout_.toGlobal = nullptr;
  layout_.fromGlobal = nullptr;
  layers_.onRepaint = nullptr;
}

void DocumentScrollable::attachAids() {
  ScrollPosition* position = position_.get();
  if (scrollController_) scrollController_->attach(position);
  if (scroller_) scroller_->attach(position);
  if (autoScroll_) {
    autoScroll_->attachScrollable(
        [this] {
          QWidget* box = outer_ ? outer_->viewport() : viewport();
          return ViewportBox{QPointF(box->mapToGlobal(QPoint(0, 0))), QSizeF(box->size())};
        },
        [this] { return static_cast<ScrollPosition*>(position_.get()); });
  }
}

void DocumentScrollable::findScrollParent() {
  QAbstractScrollArea* outer = ScrollableFinder::findAncestorScrollableWithVerticalScroll(this);
  if (outer == outer_) return;
  outer_ = outer;
  // The overlay lets go of the position that is about to go.
  if (overlay_) overlay_->detachPosition();
  if (autoScroll_) autoScroll_->detachScrollable();
  if (scroller_) scroller_->detach();
  if (scrollController_) scrollController_->detach();
  QScrollBar* bar = outer_ ? outer_->verticalScrollBar() : verticalScrollBar();
  QWidget* box = outer_ ? outer_->viewport() : viewport();
  position_ = std::make_unique<ScrollBarPosition>(bar, [box] { return box->height(); });
  if (outer_) {
    // The outer area scrolls: the layout's visible band follows it.
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      const QPoint top = mapFrom(outer_->viewport(), QPoint(0, 0));
      layout_.setViewport(std::max(0, top.y()), outer_->viewport()->height());
    });
  }
  attachAids();
  updateRange();
  if (overlay_) {
    overlay_->setVisible(!outer_);
    overlay_->sync();
  }
}

void DocumentScrollable::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  findScrollParent();
  // The first frame comes first: the rest is laid out after it.
  if (passes_ > 0) {
    layout_.startIdleLayout();
  } else {
    idleLayoutAfterPaint_ = true;
  }
}

void DocumentScrollable::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::ParentChange) findScrollParent();
}

double DocumentScrollable::scrollOffset() const { return outer_ ? 0 : verticalScrollBar()->value(); }

QPointF DocumentScrollable::viewportPointFromDocument(const QPointF& layoutOffset) const {
  return layoutOffset - QPointF(0, scrollOffset());
}

QPointF DocumentScrollable::documentPointFromViewport(const QPointF& viewportPoint) const {
  return viewportPoint + QPointF(0, scrollOffset());
}

void DocumentScrollable::updateRange() {
  if (!layout_.hasLayout()) return;
  const int documentHeight = static_cast<int>(std::ceil(layout_.height()));
  if (outer_) {
    setMinimumHeight(documentHeight);
    setMaximumHeight(documentHeight);
    verticalScrollBar()->setRange(0, 0);
  } else {
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, documentHeight - viewport()->height()));
  }
  const QSizeF viewportSize(viewport()->size());
  const QRectF area = hybridGestureArea(fillViewport, scrollOffset(), viewportSize, layout_.height());
  textInputHandler_->setGeometry(area.toAlignedRect());
  gestureHandler_->setGeometry(QRect(QPoint(0, 0), area.toAlignedRect().size()));
}

void DocumentScrollable::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (!outer_) layout_.setViewport(verticalScrollBar()->value(), viewport()->height());
  layout_.setWidth(viewport()->width());
  layersStale_ = true;
  updateRange();
  placeHostedWidgets();
}

void DocumentScrollable::setBottomInset(int pixels) {
  pixels = std::max(0, pixels);
  if (pixels == bottomInset_) return;
  bottomInset_ = pixels;
  setViewportMargins(0, 0, 0, pixels);
  // The area kept its size: the viewport's new one reaches the layout here.
  if (!outer_) layout_.setViewport(verticalScrollBar()->value(), viewport()->height());
  layout_.setWidth(viewport()->width());
  layersStale_ = true;
  updateRange();
  placeHostedWidgets();
}

void DocumentScrollable::queueHostedPlacement() {
  if (placementQueued_) return;
  placementQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    placementQueued_ = false;
    placeHostedWidgets();
  });
}

void DocumentScrollable::placeHostedWidgets() {
  if (!layout_.hasLayout()) return;
  const double offset = scrollOffset();
  QWidget* host = viewport();
  layout_.forEachHostedComponent([&](LayoutComponent& component, const QRectF& bounds) {
    QWidget* widget = component.hostedWidget(host);
    if (!widget) return;
    if (widget->parentWidget() != host) {
      widget->setParent(host);
      // Above the handler slots, so presses on its controls reach them.
      widget->raise();
    }
    const QRect place = bounds.translated(0, -offset).toRect();
    if (widget->geometry() != place) widget->setGeometry(place);
    if (widget->isHidden()) widget->show();
  });
}

void DocumentScrollable::scrollContentsBy(int dx, int dy) {
  (void)dx;
  // The pending areas move with the pixels.
  pendingUpdates_.clear();
  layout_.setViewport(verticalScrollBar()->value(), viewport()->height());
  if (correcting_) return;
  // The painted pixels move, the handlers with them; only the exposed strip
  // is painted. The handlers' cover changes only at the top.
  if (overlay_ && viewport()->isVisible() && onlyOverlayShown()) {
    // The bar stays where it is and repaints only its thumb; moved with the
    // pixels and back, it would repaint its whole strip and what lies under
    // it at every frame. The hidden children move as a scroll moves them.
    const QRect moved = scrolledRect();
    viewport()->scroll(0, dy, moved);
    for (QObject* child : viewport()->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (widget && widget != overlay_) widget->move(widget->x(), widget->y() + dy);
    }
    // The bar's pixels moved only when the scrolled rect held them.
    if (moved.intersects(overlay_->geometry())) overlay_->contentScrolled(dy);
  } else {
    viewport()->scroll(0, dy);
  }
  // The overlay bar stays at the viewport's edge.
  if (overlay_) overlay_->sync();
  const int offset = verticalScrollBar()->value();
  if (offset == 0 || offset + dy == 0) updateRange();
}

QRect DocumentScrollable::layersArea() const {
  const QRect all = viewport()->rect();
  if (!layout_.hasLayout() || !layers_.paintsOnlyInColumn()) return all;
  // The slack covers glyphs that overhang their box (an italic's last
  // letter, a caret at the edge).
  constexpr int kOverhang = 32;
  const auto [left, right] = layout_.columnSpan();
  return QRect(QPoint(static_cast<int>(std::floor(left)) - kOverhang, all.top()),
               QPoint(static_cast<int>(std::ceil(right)) + kOverhang, all.bottom()));
}

QRect DocumentScrollable::scrolledRect() const {
  const QRect all = viewport()->rect();
  const QRect column = layersArea();
  if (column == all) return all;
  // A tiled ground moves with the text, so its margins change too.
  const QBrush ground = ground_ ? *ground_ : palette().brush(QPalette::Base);
  if (ground.style() != Qt::SolidPattern) return all;
  // Beside the column there is only the ground, the same before and after
  // the scroll: only the column's pixels are moved.
  // The overlay bar's pixels move with all of the viewport or not at all.
  if (overlay_ && overlay_->isVisible() && column.intersects(overlay_->geometry())) return all;
  return column.intersected(all);
}

bool DocumentScrollable::onlyOverlayShown() const {
  for (QObject* child : viewport()->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && widget != overlay_ && widget->isVisible()) return false;
  }
  return true;
}

void DocumentScrollable::onDocumentRepaint(const QRectF& area) {
  if (area.isEmpty()) {
    viewport()->update();
    return;
  }
  const QRectF shown = area.translated(0, -scrollOffset()).intersected(QRectF(viewport()->rect()));
  if (shown.isEmpty()) return;
  const QRect rect = shown.toAlignedRect().adjusted(-1, -1, 1, 1);
  // A keystroke asks for its line and then for the caret's old and new
  // boxes inside it: what an update still pending covers is not asked again.
  for (const QRect& pending : pendingUpdates_) {
    if (pending.contains(rect)) return;
  }
  if (pendingUpdates_.size() < 4) pendingUpdates_.push_back(rect);
  viewport()->update(rect);
}

bool DocumentScrollable::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Paint) {
    paintViewport(static_cast<QPaintEvent*>(event)->region());
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void DocumentScrollable::paintViewport(const QRegion& exposed) {
  pendingUpdates_.clear();
  if (!layout_.hasLayout()) return;
  Scheduler::instance().beginPass();
  ++passes_;
  // Layers compute after a change of the document's layout, not per scroll.
  layout_.catchUp();
  if (layersStale_) {
    layersStale_ = false;
    layers_.layoutPass();
    layersLaidOut.notifyListeners();
  }
  lastExposedRegion_ = exposed;
  lastExposed_ = exposed.boundingRect();
  QPainter painter(viewport());
  const double offset = scrollOffset();
  // The ground may be a tiled page (a design's texture): anchored to the
  // content, so the strips a scroll exposes meet the part it moved.
  painter.setBrushOrigin(QPointF(0, -offset));
  const QBrush ground = ground_ ? *ground_ : palette().brush(QPalette::Base);
  // The event's region is the painter's clip already. Rectangles that lie
  // together (a caret box that sticks out of its line's box cuts the line's
  // band in three) are painted in one pass over their bounds; far apart (a
  // scroll's strip and the overlay bar's) each gets a pass under its own
  // clip, so nothing between them is drawn, and no pass draws over another.
  const QRect bounds = exposed.boundingRect();
  qint64 area = 0;
  // Rows between the rectangles (a scroll's strip below the two half-lines a
  // drag's selection changed) part them: one pass over their bounds would
  // draw whole lines under a clip of many rectangles, each pass its own few
  // glyphs under one.
  bool together = true;
  int reached = bounds.top();
  for (const QRect& rect : exposed) {
    area += qint64(rect.width()) * rect.height();
    together = together && rect.top() <= reached;
    reached = std::max(reached, rect.bottom() + 1);
  }
  if (together && 2 * area >= qint64(bounds.width()) * bounds.height()) {
    for (const QRect& rect : exposed) painter.fillRect(rect, ground);
    painter.translate(0, -offset);
    layers_.paint(painter, QRectF(bounds).translated(0, offset));
  } else {
    // Beside the column (the overlay bar's thumb moving over the margin)
    // there is only the ground.
    const QRect column = layersArea();
    for (const QRect& rect : exposed) {
      painter.fillRect(rect, ground);
      if (!rect.intersects(column)) continue;
      painter.save();
      painter.setClipRect(rect);
      painter.translate(0, -offset);
      layers_.paint(painter, QRectF(rect).translated(0, offset));
      painter.restore();
    }
  }
  painter.end();
  Scheduler::instance().endPass();
  if (std::exchange(idleLayoutAfterPaint_, false)) layout_.startIdleLayout();
  // Components laid out by this pass get their widgets after it.
  if (layout_.hasHostedComponents()) queueHostedPlacement();
}

void DocumentScrollable::paintContent(QPainter& painter, const QRectF& viewportRect) const {
  if (!layout_.hasLayout()) return;
  const double offset = scrollOffset();
  painter.save();
  painter.setBrushOrigin(QPointF(0, -offset));
  painter.fillRect(viewportRect, ground_ ? *ground_ : palette().brush(QPalette::Base));
  painter.translate(0, -offset);
  layers_.paint(painter, viewportRect.translated(0, offset));
  painter.restore();
}

void DocumentScrollable::mousePressEvent(QMouseEvent* event) {
  if (layers_.press(documentPointFromViewport(event->position()))) {
    event->accept();
    return;
  }
  QAbstractScrollArea::mousePressEvent(event);
}

}  // namespace tellwick::editor
