#pragma once

// Draws the graph on the canvas: the background, edges, their labels, then
// nodes, in canvas units (a layout position p sits at p + (2000, 2000)). Dimmed and highlighted
// colours are blended with the background beforehand and drawn opaque:
// the raster engine strokes translucent antialiased lines many times
// slower than opaque ones.

#include <QColor>
#include <QHash>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPointF>
#include <QStaticText>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "features/graph_view/domain/models/project_graph.h"

class QPainter;
class QPainterPath;

namespace tellwick::graph_view {

struct RasterStrokes;

inline constexpr double kGraphCanvasSize = 4000;
inline constexpr double kGraphCanvasOrigin = 2000;

enum class EdgeLine : std::uint8_t { solid, dashed, dotted };
struct EdgeStyle {
  QColor color;
  QColor einkColor;
  EdgeLine line = EdgeLine::solid;
};
EdgeStyle edgeStyle(GraphEdgeType type);

// Node labels longer than 20 characters become their first 17 and "...";
// edge labels longer than 12 their first 10 and "…".
QString nodeLabelText(const std::string& label);
QString edgeLabelText(const std::string& label);

// Laid-out labels and small pictures kept between frames: laying text out
// again for every label at every step, or filling every node's antialiased
// outline anew, costs more than copying the pixels drawn once.
class GraphPaintCache {
 public:
  const QStaticText& label(const std::string& source, bool edge, const QFont& font, const QFontMetricsF& metrics);
  // A picture drawn by `draw` at device scale `scale`; pictures of another
  // scale are dropped first, so a zoom never keeps a stale size. Valid until
  // the next call.
  const QImage& sprite(const std::string& key, double scale, const std::function<QImage()>& draw);
  // Drops what was laid out or drawn in another node label font.
  void useNodeFont(const QFont& font);
  // The opaque picture the edges are drawn into, `size` device pixels.
  QImage& edgeLayer(QSize size);
  void clear() {
    texts_.clear();
    sprites_.clear();
    spriteBytes_ = 0;
  }

 private:
  static constexpr std::size_t kMaxSprites = 8192;
  static constexpr qsizetype kMaxSpriteBytes = qsizetype{64} << 20;
  QImage edgeLayer_;
  std::unordered_map<std::string, QStaticText> texts_;
  std::unordered_map<std::string, QImage> sprites_;
  qsizetype spriteBytes_ = 0;
  QImage overflow_;
  QString nodeFontKey_;
  double spriteScale_ = 0;
};

struct GraphPaintInput {
  const ProjectGraph* graph = nullptr;
  // Node id to canvas point.
  std::unordered_map<std::string, QPointF> positions;
  std::optional<std::string> selectedNodeId;
  std::optional<std::string> hoveredNodeId;
  double zoomScale = 1;
  bool isEink = false;
  bool showEdgeLabels = false;
  QColor background = Qt::black;
  // Node labels and the selected node's outline outside the e-ink look.
  QColor foreground = Qt::white;
  // Optional: labels and pictures made once and reused.
  GraphPaintCache* cache = nullptr;
};

// The outline of a node of `type` centred at `c` with radius `r`.
QPainterPath graphNodeShape(GraphNodeType type, QPointF c, double r);

class GraphPainter {
 public:
  explicit GraphPainter(GraphPaintInput input);

  // The painter's transform maps canvas units to the screen.
  void paint(QPainter& painter) const;

  bool isNodeHighlighted(const std::string& id) const;
  bool isEdgeHighlighted(const GraphEdge& edge) const;
  static bool drawsNodeLabels(double zoom) { return zoom > 0.4; }
  static bool drawsEdgeLabels(double zoom) { return zoom > 0.6; }
  // What the painter drew last (for checks).
  int nodeLabelsDrawn() const { return nodeLabels_; }
  // Where each label was drawn this frame (its box in layout units), by node
  // id; a label with no free place is not drawn until its node is hovered.
  const std::unordered_map<std::string, QRectF>& nodeLabelBoxes() const { return labelBoxes_; }
  int edgeLabelsDrawn() const { return edgeLabels_; }

 private:
  QColor blended(const QColor& color, double opacity) const;
  GraphPaintCache& cache() const { return input_.cache ? *input_.cache : ownCache_; }
  void paintEdge(RasterStrokes& strokes, const QTransform& device, const GraphEdge& edge, QPointF from,
                 QPointF to) const;
  // `device` maps canvas units to the layer's pixels.
  void paintEdgeLabel(RasterStrokes& strokes, const QTransform& device, const GraphEdge& edge, QPointF from,
                      QPointF to) const;
  void paintNode(RasterStrokes& strokes, const QTransform& device, const GraphNode& node, QPointF at) const;

  GraphPaintInput input_;
  std::unordered_map<std::string, bool> hoverNeighbours_;
  QFont nodeFont_;
  mutable QFont nodeLabelFont_;
  std::optional<QFontMetricsF> nodeMetrics_;
  QFont edgeFont_;
  std::optional<QFontMetricsF> edgeMetrics_;
  mutable GraphPaintCache ownCache_;
  mutable int nodeLabels_ = 0;
  // The nodes shown and the node labels placed this frame, in layout units,
  // bucketed on a grid: a label that would cover one tries other places
  // around its node, and is left out when none is free (unless its node is
  // hovered or selected).
  mutable QHash<qint64, std::vector<QRectF>> placedLabels_;
  void reserve(const QRectF& box) const;
  std::optional<QPointF> labelCentre(QPointF at, double radius, QSizeF size, bool always) const;
  mutable int edgeLabels_ = 0;
  mutable std::unordered_map<std::string, QRectF> labelBoxes_;
};

}  // namespace tellwick::graph_view
