#pragma once

// The floating zoom and physics buttons over the canvas's bottom-left
// corner, and the legend of node shapes over its bottom-right corner.

#include <QFrame>

#include <functional>

#include "core/theme/theme_data.h"
#include "features/graph_view/domain/models/graph_node_type.h"

namespace tellwick {
class IconButton;
}

namespace tellwick::graph_view {

struct GraphControlActions {
  std::function<void()> onZoomIn;
  std::function<void()> onZoomOut;
  std::function<void()> onResetLayout;
  std::function<void()> onToggleSimulation;
};

class GraphControls : public QFrame {
  Q_OBJECT

 public:
  GraphControls(GraphControlActions actions, const ThemeData& theme, QWidget* parent = nullptr);

  void setRunning(bool running);
  IconButton* zoomInButton() const { return zoomIn_; }
  IconButton* zoomOutButton() const { return zoomOut_; }
  IconButton* resetButton() const { return reset_; }
  IconButton* physicsButton() const { return physics_; }

 private:
  ThemeData theme_;
  IconButton* zoomIn_;
  IconButton* zoomOut_;
  IconButton* reset_;
  IconButton* physics_;
};

class GraphLegend : public QFrame {
  Q_OBJECT

 public:
  explicit GraphLegend(const ThemeData& theme, QWidget* parent = nullptr);
  // The rows' names, top to bottom.
  QStringList rowNames() const;
  // The colour its row shows for the kind.
  QColor rowColor(GraphNodeType type) const;
};

}  // namespace tellwick::graph_view
