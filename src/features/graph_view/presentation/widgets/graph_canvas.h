#pragma once

// The graph's pannable, zoomable canvas: a 4000 × 4000 area whose centre is
// the layout's origin, mapped to the screen by a transform of scale 0.1 to
// 5. It steps the simulation once per frame while it runs (at most twice a
// second in the e-ink look) and repaints after each step. Nodes are hit
// within 28 units of their current place on either axis.

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "features/graph_view/bloc/graph_bloc.h"
#include "features/graph_view/data/force_simulation.h"
#include "features/graph_view/presentation/widgets/graph_painter.h"

#include <QMenu>
class QTimer;

namespace tellwick::graph_view {

struct GraphCanvasActions {
  std::function<void(const std::string&)> onNodeTap;
  std::function<void(const std::string&)> onNodeOpen;
  std::function<void(const std::optional<std::string>&)> onNodeHover;
  std::function<void(const std::string&)> onFocusHere;
};

class GraphCanvas : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kMinScale = 0.1;
  static constexpr double kMaxScale = 5;

  GraphCanvas(ForceSimulation* simulation, GraphCanvasActions actions, QWidget* parent = nullptr);
  ~GraphCanvas() override;

  void setGraph(GraphPtr graph);
  const GraphPtr& graph() const { return graph_; }
  void setSelectedNodeId(std::optional<std::string> id);
  void setHoveredNodeId(std::optional<std::string> id);
  void setShowEdgeLabels(bool show);
  void setEink(bool eink);
  void setColors(const QColor& background, const QColor& foreground);

  // Canvas units to the widget's pixels.
  const QTransform& viewTransform() const { return transform_; }
  void setViewTransform(const QTransform& transform);
  double scale() const { return transform_.m11(); }
  // Scales by `factor` about the view's centre, within 0.1 … 5.
  void zoomBy(double factor);
  // Scale 1, the canvas centre at the view's centre.
  void centre();
  // Scale 1, the given layout point at the view's centre.
  void centreOn(QPointF layoutPoint);

  // Starts the frame timer if the simulation runs.
  void wake();
  bool isTicking() const;
  // The node under a widget point, by current positions.
  std::optional<std::string> nodeAt(QPointF widgetPoint) const;
  QPointF widgetPointOf(const std::string& nodeId) const;
  QMenu* contextMenu() const { return menu_; }
  void showNodeContextMenu(const std::string& nodeId, QPoint globalPos);
  // One frame of the timer (for tests that step by hand).
  void onTick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void hover(const std::optional<std::string>& id);

  ForceSimulation* simulation_;
  GraphCanvasActions actions_;
  GraphPtr graph_;
  std::optional<std::string> selected_;
  std::optional<std::string> hovered_;
  std::optional<std::string> reportedHover_;
  bool showEdgeLabels_ = false;
  bool eink_ = false;
  QColor background_ = QColor(0x12, 0x12, 0x12);
  QColor foreground_ = Qt::white;
  QTransform transform_;
  std::unique_ptr<GraphPaintCache> cache_;
  QTimer* frames_ = nullptr;
  QTimer* longPress_ = nullptr;
  QElapsedTimer clock_;
  qint64 lastTickTime_ = -1;
  int listener_ = -1;
  // The press in progress: on a node (drag or tap) or the background (pan).
  std::optional<std::string> pressedNode_;
  QPointF pressPoint_;
  QPointF lastPoint_;
  bool dragging_ = false;
  bool panning_ = false;
  QPointer<QMenu> menu_;
};

}  // namespace tellwick::graph_view
