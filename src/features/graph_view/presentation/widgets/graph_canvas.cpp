/*
 * Draws a graph over a live force layout and turns pointer input into panning, zooming, node
 * drags, taps and menus. The simulation owns the node positions; painting shifts them by
 * kGraphCanvasOrigin and maps them through transform_, and hit testing runs the same path
 * backwards. A frame timer steps the simulation only while it runs, so whoever restarts it must
 * call wake() afterwards. Press, move, release and the long-press timer share pressedNode_,
 * dragging_ and panning_ to tell one gesture from another. Taps and hovers are only reported
 * through actions_; the highlighted nodes change when the owner calls the setters.
 */
#include "features/graph_view/presentation/widgets/graph_canvas.h"

#include <QApplication>
#include <QStyleHints>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "features/graph_view/presentation/widgets/graph_painter.h"

namespace tellwick::graph_view {

namespace {

// Half the side of a node's square hit area, in layout units, so it scales with the zoom: at scale
// 0.5 the 56-unit square covers 28 widget pixels.
constexpr double kHitHalf = 28;
constexpr int kEinkStepMs = 500;

bool hasOwnScreen(GraphNodeType type) {
  return type == GraphNodeType::document || type == GraphNodeType::character || type == GraphNodeType::location ||
         type == GraphNodeType::organization;
}

}  // namespace

GraphCanvas::GraphCanvas(ForceSimulation* simulation, GraphCanvasActions actions, QWidget* parent)
    : QWidget(parent), simulation_(simulation), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("graphCanvas"));
  setMouseTracking(true);
  setMinimumSize(120, 120);
  frames_ = new QTimer(this);
  frames_->setInterval(16);
  frames_->setTimerType(Qt::PreciseTimer);
  connect(frames_, &QTimer::timeout, this, &GraphCanvas::onTick);
  longPress_ = new QTimer(this);
  longPress_->setSingleShot(true);
  longPress_->setInterval(QApplication::styleHints()->mousePressAndHoldInterval());
  connect(longPress_, &QTimer::timeout, this, [this] {
    if (!pressedNode_ || dragging_) return;
    const std::string id = *pressedNode_;
    // Forgotten before the menu opens, so the release that follows is not also a tap and further
    // movement starts no drag. The id is copied first because this reset destroys the original.
    pressedNode_.reset();
    showNodeContextMenu(id, mapToGlobal(pressPoint_.toPoint()));
  });
  clock_.start();
  cache_ = std::make_unique<GraphPaintCache>();
  // The callback captures this, so the destructor has to remove it; the simulation must still
  // exist then.
  listener_ = simulation_->addListener([this] { update(); });
  centre();
}

GraphCanvas::~GraphCanvas() { simulation_->removeListener(listener_); }

void GraphCanvas::setGraph(GraphPtr graph) {
  // Compared before the move below overwrites graph_. This compares pointers, so setting the same
  // graph again keeps the cached paint data.
  if (graph != graph_) cache_->clear();
  graph_ = std::move(graph);
  update();
}

void GraphCanvas::setSelectedNodeId(std::optional<std::string> id) {
  selected_ = std::move(id);
  update();
}

void GraphCanvas::setHoveredNodeId(std::optional<std::string> id) {
  hovered_ = std::move(id);
  update();
}

void GraphCanvas::setShowEdgeLabels(bool show) {
  showEdgeLabels_ = show;
  update();
}

void GraphCanvas::setEink(bool eink) {
  eink_ = eink;
  update();
}

void GraphCanvas::setColors(const QColor& background, const QColor& foreground) {
  background_ = background;
  foreground_ = foreground;
  update();
}

void GraphCanvas::setViewTransform(const QTransform& transform) {
  transform_ = transform;
  update();
}

void GraphCanvas::zoomBy(double factor) {
  const double s = scale();
  const double next = std::clamp(s * factor, kMinScale, kMaxScale);
  // At either zoom limit the clamp returns the current scale, and the view is left untouched.
  if (std::abs(next - s) < 0.001) return;
  // About the view's centre, so the graph stays where the writer looks.
  const QPointF centreWidget(width() / 2.0, height() / 2.0);
  const QPointF centreCanvas = transform_.inverted().map(centreWidget);
  QTransform t;
  // Points are scaled first and then shifted. With a centre at 400, canvas point 300 beneath it
  // and a new scale of 2, the shift is 400 - 600 = -200, and 300 * 2 - 200 is 400 again.
  t.translate(centreWidget.x() - centreCanvas.x() * next, centreWidget.y() - centreCanvas.y() * next);
  t.scale(next, next);
  setViewTransform(t);
}

void GraphCanvas::centre() { centreOn(QPointF(0, 0)); }

// Builds a fresh transform from a translation alone, so the zoom also returns to 1.
void GraphCanvas::centreOn(QPointF layoutPoint) {
  setViewTransform(QTransform::fromTranslate(width() / 2.0 - (layoutPoint.x() + kGraphCanvasOrigin),
                                             height() / 2.0 - (layoutPoint.y() + kGraphCanvasOrigin)));
}

// Does nothing while the simulation is at rest, so start() has to come first.
void GraphCanvas::wake() {
  if (simulation_->isRunning() && !frames_->isActive()) frames_->start();
}

bool GraphCanvas::isTicking() const { return frames_->isActive(); }

void GraphCanvas::onTick() {
  if (!simulation_->isRunning()) {
    frames_->stop();
    return;
  }
  if (eink_) {
    const qint64 now = clock_.elapsed();
    // Frames keep arriving every 16 ms but are dropped until 500 ms have passed since the last
    // step. A negative lastTickTime_ lets a step through at once.
    if (lastTickTime_ >= 0 && now - lastTickTime_ < kEinkStepMs) return;
    lastTickTime_ = now;
  }
  simulation_->tick(1.0 / 60);
  // This step may have brought the layout to rest; stopping here saves an idle frame.
  if (!simulation_->isRunning()) frames_->stop();
}

std::optional<std::string> GraphCanvas::nodeAt(QPointF widgetPoint) const {
  if (!graph_) return std::nullopt;
  const QPointF p = transform_.inverted().map(widgetPoint) - QPointF(kGraphCanvasOrigin, kGraphCanvasOrigin);
  std::optional<std::string> best;
  double bestDistance = 0;
  // Later nodes are drawn on top; among overlapping areas the nearest wins.
  for (const GraphNode& node : graph_->nodes()) {
    const auto at = simulation_->positionOf(node.id);
    if (!at) continue;
    const double dx = std::abs(at->x() - p.x());
    const double dy = std::abs(at->y() - p.y());
    if (dx > kHitHalf || dy > kHitHalf) continue;
    const double d = dx * dx + dy * dy;
    // Squared distances order the same as real ones, so no root is needed. The <= gives a tie to
    // the later node, the one drawn on top.
    if (!best || d <= bestDistance) {
      best = node.id;
      bestDistance = d;
    }
  }
  return best;
}

// A node without a position yields the widget point of the layout's origin.
QPointF GraphCanvas::widgetPointOf(const std::string& nodeId) const {
  const QPointF p = simulation_->positionOf(nodeId).value_or(QPointF());
  return transform_.map(p + QPointF(kGraphCanvasOrigin, kGraphCanvasOrigin));
}

void GraphCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Filled before the view transform is set, so it covers the whole widget at any pan or zoom.
  painter.fillRect(rect(), background_);
  if (!graph_) return;
  GraphPaintInput input;
  input.graph = graph_.get();
  for (const auto& [id, p] : simulation_->positions()) input.positions.emplace(id, p + QPointF(kGraphCanvasOrigin, kGraphCanvasOrigin));
  input.selectedNodeId = selected_;
  input.hoveredNodeId = hovered_;
  input.zoomScale = scale();
  input.isEink = eink_;
  input.showEdgeLabels = showEdgeLabels_;
  input.background = background_;
  input.foreground = foreground_;
  input.cache = cache_.get();
  painter.setTransform(transform_);
  GraphPainter(std::move(input)).paint(painter);
}

void GraphCanvas::wheelEvent(QWheelEvent* event) {
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  const double s = scale();
  // One wheel notch is 120 angle units and multiplies the scale by 1.1, so three notches give
  // about 1.33; finer devices send fractions of a step.
  const double next = std::clamp(s * std::pow(1.1, steps), kMinScale, kMaxScale);
  const QPointF cursor = event->position();
  const QPointF under = transform_.inverted().map(cursor);
  QTransform t;
  // Same arithmetic as zoomBy, but the fixed point is the one under the cursor.
  t.translate(cursor.x() - under.x() * next, cursor.y() - under.y() * next);
  t.scale(next, next);
  setViewTransform(t);
  event->accept();
}

void GraphCanvas::mousePressEvent(QMouseEvent* event) {
  pressPoint_ = lastPoint_ = event->position();
  dragging_ = false;
  panning_ = false;
  pressedNode_ = nodeAt(event->position());
  if (event->button() == Qt::RightButton) {
    if (pressedNode_) showNodeContextMenu(*pressedNode_, event->globalPosition().toPoint());
    pressedNode_.reset();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (pressedNode_) {
    longPress_->start();
  } else {
    panning_ = true;
  }
}

void GraphCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPointF point = event->position();
  if (!(event->buttons() & Qt::LeftButton)) {
    // Hover is tracked only while the left button is up, so a drag or pan does not change it.
    hover(nodeAt(point));
    return;
  }
  const QPointF delta = point - lastPoint_;
  if (panning_) {
    QTransform t = transform_;
    // Multiplied on the right, the shift applies after the scale, so the view moves by exactly the
    // pointer's widget pixels at any zoom.
    t *= QTransform::fromTranslate(delta.x(), delta.y());
    setViewTransform(t);
    lastPoint_ = point;
    return;
  }
  if (!pressedNode_) return;
  if (!dragging_) {
    // lastPoint_ is not advanced here; the first drag step measures from pressPoint_, so movement
    // below the threshold is not lost.
    if ((point - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
    longPress_->stop();
    // Held where it is; the pointer's whole movement so far follows.
    const QPointF start = simulation_->positionOf(*pressedNode_).value_or(QPointF());
    // Dividing by the scale turns widget pixels into layout units: 30 pixels at scale 2 move the
    // node by 15.
    simulation_->pinNode(*pressedNode_, start + (point - pressPoint_) / scale());
  } else {
    const QPointF current = simulation_->positionOf(*pressedNode_).value_or(QPointF());
    simulation_->pinNode(*pressedNode_, current + delta / scale());
  }
  lastPoint_ = point;
  update();
}

void GraphCanvas::mouseReleaseEvent(QMouseEvent* event) {
  longPress_->stop();
  if (event->button() == Qt::LeftButton && pressedNode_) {
    if (dragging_) {
      simulation_->unpinNode(*pressedNode_);
      // The drag's pin is released, then the layout restarts so the nodes can settle around the
      // drop. wake() comes last because it ignores a resting simulation.
      simulation_->start();
      wake();
    } else if (actions_.onNodeTap) {
      actions_.onNodeTap(*pressedNode_);
    }
  }
  pressedNode_.reset();
  dragging_ = false;
  panning_ = false;
}

// Qt sends the second press here instead of to mousePressEvent, so pressedNode_ stays empty and
// the second release is no tap. The first click has already been reported as one.
void GraphCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (const auto id = nodeAt(event->position()); id && actions_.onNodeOpen) actions_.onNodeOpen(*id);
}

void GraphCanvas::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hover(std::nullopt);
}

void GraphCanvas::hover(const std::optional<std::string>& id) {
  // Mouse moves arrive far more often than the node under them changes; only changes are passed
  // on.
  if (id == reportedHover_) return;
  reportedHover_ = id;
  if (actions_.onNodeHover) actions_.onNodeHover(id);
}

void GraphCanvas::showNodeContextMenu(const std::string& nodeId, QPoint globalPos) {
  if (!graph_) return;
  const auto node = std::find_if(graph_->nodes().begin(), graph_->nodes().end(),
                                 [&](const GraphNode& n) { return n.id == nodeId; });
  if (node == graph_->nodes().end()) return;
  if (menu_) menu_->close();
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("graphNodeMenu"));
  const QPointer<GraphCanvas> alive(this);
  if (hasOwnScreen(node->type)) {
    menu->addAction(QStringLiteral("Open ") + QString::fromUtf8(displayName(node->type)), this, [this, alive, nodeId] {
      if (alive && actions_.onNodeOpen) actions_.onNodeOpen(nodeId);
    });
  }
  menu->addAction(QStringLiteral("Focus here"), this, [this, alive, nodeId] {
    if (alive && actions_.onFocusHere) actions_.onFocusHere(nodeId);
  });
  // Decided when the menu is built, so the entry reflects the pin state at that moment.
  if (simulation_->isNodePinned(nodeId)) {
    menu->addAction(QStringLiteral("Unpin"), this, [this, nodeId] {
      simulation_->unpinNode(nodeId);
      simulation_->start();
      wake();
    });
  } else {
    menu->addAction(QStringLiteral("Pin"), this, [this, nodeId] {
      // The position is read when the entry is chosen, since popup() does not block and the layout
      // can move while the menu is open.
      if (const auto at = simulation_->positionOf(nodeId)) simulation_->pinNode(nodeId, *at);
    });
  }
  menu_ = menu;
  menu->popup(globalPos);
}

}  // namespace tellwick::graph_view
