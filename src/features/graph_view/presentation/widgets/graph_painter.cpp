#include "features/graph_view/presentation/widgets/graph_painter.h"

#include <QPaintDevice>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tellwick::graph_view {

EdgeStyle edgeStyle(GraphEdgeType type) {
  auto style = [](QRgb color, QRgb eink, EdgeLine line) { return EdgeStyle{QColor::fromRgba(color), QColor::fromRgba(eink), line}; };
  switch (type) {
    case GraphEdgeType::characterRelationship: return style(0xFF9E9E9E, 0xFF606060, EdgeLine::solid);
    case GraphEdgeType::documentBookmark: return style(0xFF607D8B, 0xFF909090, EdgeLine::solid);
    case GraphEdgeType::documentHierarchy: return style(0xFF78909C, 0xFF909090, EdgeLine::dotted);
    case GraphEdgeType::documentTag: return style(0xFF26A69A, 0xFF404040, EdgeLine::dashed);
    case GraphEdgeType::plotPointScene: return style(0xFF7E57C2, 0xFF303030, EdgeLine::solid);
    case GraphEdgeType::characterLocation: return style(0xFF26C6DA, 0xFF707070, EdgeLine::dashed);
    case GraphEdgeType::sceneLocation: return style(0xFF26C6DA, 0xFF707070, EdgeLine::dashed);
    case GraphEdgeType::locationLocation: return style(0xFF29B6F6, 0xFF808080, EdgeLine::dotted);
    case GraphEdgeType::organizationLeader: return style(0xFF5C6BC0, 0xFF585858, EdgeLine::solid);
    case GraphEdgeType::organizationMember: return style(0xFF5C6BC0, 0xFF585858, EdgeLine::solid);
    case GraphEdgeType::organizationHeadquarters: return style(0xFF7986CB, 0xFF686868, EdgeLine::dashed);
    case GraphEdgeType::organizationTerritory: return style(0xFF7986CB, 0xFF686868, EdgeLine::dashed);
    case GraphEdgeType::organizationAlliance: return style(0xFF66BB6A, 0xFF484848, EdgeLine::solid);
    case GraphEdgeType::organizationRivalry: return style(0xFFEF5350, 0xFF383838, EdgeLine::solid);
    case GraphEdgeType::organizationHierarchy: return style(0xFF9FA8DA, 0xFF787878, EdgeLine::dotted);
    case GraphEdgeType::timelineDocument: return style(0xFFFF7043, 0xFF505050, EdgeLine::solid);
    case GraphEdgeType::timelineCharacter: return style(0xFFFF7043, 0xFF505050, EdgeLine::dashed);
    case GraphEdgeType::timelineLocation: return style(0xFFFF7043, 0xFF505050, EdgeLine::dashed);
    case GraphEdgeType::timelineConnection: return style(0xFFFF7043, 0xFF505050, EdgeLine::solid);
  }
  return style(0xFF9E9E9E, 0xFF606060, EdgeLine::solid);
}

QString nodeLabelText(const std::string& label) {
  const QString text = QString::fromStdString(label);
  return text.size() > 20 ? text.left(17) + QStringLiteral("...") : text;
}

QString edgeLabelText(const std::string& label) {
  const QString text = QString::fromStdString(label);
  return text.size() > 12 ? text.left(10) + QChar(0x2026) : text;
}

const QStaticText& GraphLabelCache::label(const std::string& source, bool edge, const QFont& font,
                                          const QFontMetricsF& metrics) {
  const std::string key = (edge ? "e" : "n") + source;
  auto found = texts_.find(key);
  if (found != texts_.end()) return found->second;
  const QString text = edge ? metrics.elidedText(edgeLabelText(source), Qt::ElideRight, 120)
                            : metrics.elidedText(nodeLabelText(source), Qt::ElideRight, 100);
  QStaticText made(text);
  made.setTextFormat(Qt::PlainText);
  made.prepare(QTransform(), font);
  return texts_.emplace(key, std::move(made)).first->second;
}

GraphPainter::GraphPainter(GraphPaintInput input) : input_(std::move(input)) {
  nodeFont_.setPixelSize(10);
  nodeFont_.setWeight(QFont::Medium);
  nodeMetrics_.emplace(nodeFont_);
  edgeFont_.setPixelSize(9);
  edgeFont_.setWeight(QFont::Medium);
  edgeMetrics_.emplace(edgeFont_);
  if (!input_.graph || !input_.hoveredNodeId) return;
  const std::string& hovered = *input_.hoveredNodeId;
  for (const GraphEdge& edge : input_.graph->edges()) {
    if (!input_.positions.contains(edge.sourceId) || !input_.positions.contains(edge.targetId)) continue;
    if (edge.sourceId == hovered) hoverNeighbours_[edge.targetId] = true;
    if (edge.targetId == hovered) hoverNeighbours_[edge.sourceId] = true;
  }
}

bool GraphPainter::isNodeHighlighted(const std::string& id) const {
  if (!input_.hoveredNodeId) return true;
  return id == *input_.hoveredNodeId || hoverNeighbours_.contains(id);
}

bool GraphPainter::isEdgeHighlighted(const GraphEdge& edge) const {
  if (!input_.hoveredNodeId) return true;
  return edge.sourceId == *input_.hoveredNodeId || edge.targetId == *input_.hoveredNodeId;
}

const QImage& GraphPainter::dotSprite(const QColor& color, double scale) const {
  const QRgb key = color.rgb();
  auto found = dots_.find(key);
  if (found != dots_.end()) return found->second;
  const double radius = 2 * scale;
  const int size = std::max(2, static_cast<int>(std::ceil(radius * 2)) + 2);
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(QPointF(size / 2.0, size / 2.0), radius, radius);
  return dots_.emplace(key, std::move(image)).first->second;
}

QColor GraphPainter::blended(const QColor& color, double opacity) const {
  const QColor& b = input_.background;
  auto mix = [opacity](int c, int back) { return static_cast<int>(std::lround(c * opacity + back * (1 - opacity))); };
  return QColor(mix(color.red(), b.red()), mix(color.green(), b.green()), mix(color.blue(), b.blue()));
}

void GraphPainter::paint(QPainter& painter) const {
  nodeLabels_ = 0;
  edgeLabels_ = 0;
  if (!input_.graph) return;
  painter.setRenderHint(QPainter::Antialiasing, true);
  // What lies outside the device is skipped: stroking it costs as much as what shows.
  QRectF visible(-1e9, -1e9, 2e9, 2e9);
  if (painter.device()) {
    visible = painter.worldTransform().inverted().mapRect(QRectF(QPointF(0, 0), QSizeF(painter.device()->width(), painter.device()->height())));
  }
  // Room for a node's label, an edge's label and the widest stroke.
  const QRectF nodeArea = visible.adjusted(-60, -30, 60, 60);
  const QRectF edgeArea = visible.adjusted(-70, -20, 70, 20);
  for (const GraphEdge& edge : input_.graph->edges()) {
    const auto from = input_.positions.find(edge.sourceId);
    const auto to = input_.positions.find(edge.targetId);
    if (from == input_.positions.end() || to == input_.positions.end()) continue;
    const QRectF box = QRectF(from->second, to->second).normalized();
    if (!edgeArea.intersects(box.adjusted(-1, -1, 1, 1))) continue;
    paintEdge(painter, edge, from->second, to->second);
  }
  for (const GraphNode& node : input_.graph->nodes()) {
    const auto at = input_.positions.find(node.id);
    if (at != input_.positions.end() && nodeArea.contains(at->second)) paintNode(painter, node, at->second);
  }
}

void GraphPainter::paintEdge(QPainter& painter, const GraphEdge& edge, QPointF from, QPointF to) const {
  const bool lit = isEdgeHighlighted(edge);
  const double opacity = input_.isEink ? (lit ? 1.0 : 0.4) : (lit ? 0.6 : 0.15);
  const EdgeStyle style = edgeStyle(edge.type);
  const QColor color = blended(input_.isEink ? style.einkColor : style.color, opacity);
  const double width = std::clamp(edge.weight * 2 + 1, 1.0, 4.0);
  const double dx = to.x() - from.x();
  const double dy = to.y() - from.y();
  const double length = std::hypot(dx, dy);
  if (style.line == EdgeLine::solid) {
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(from, to);
  } else if (length >= 1) {
    const double ux = dx / length;
    const double uy = dy / length;
    // Our own dashes and dots, each kind in one call: a pen pattern would
    // scale with the width.
    if (style.line == EdgeLine::dashed) {
      QPainterPath dashes;
      for (double s = 0; s < length; s += 12) {
        const double e = std::min(s + 8, length);
        dashes.moveTo(from.x() + ux * s, from.y() + uy * s);
        dashes.lineTo(from.x() + ux * e, from.y() + uy * e);
      }
      painter.strokePath(dashes, QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    } else {
      // Dots as one small picture blitted at each place, in device pixels:
      // filling tens of thousands of tiny antialiased circles is far slower.
      const QTransform world = painter.worldTransform();
      const QImage& dot = dotSprite(color, world.m11());
      const QPointF half(dot.width() / 2.0, dot.height() / 2.0);
      painter.save();
      painter.resetTransform();
      for (double s = 0; s <= length; s += 6) {
        painter.drawImage(world.map(QPointF(from.x() + ux * s, from.y() + uy * s)) - half, dot);
      }
      painter.restore();
    }
  }
  if (!input_.showEdgeLabels || !drawsEdgeLabels(input_.zoomScale) || !edge.label || edge.label->empty()) return;
  QPointF normal(0, -1);
  if (length > 1) normal = QPointF(-dy / length, dx / length);
  const QPointF centre = QPointF((from.x() + to.x()) / 2, (from.y() + to.y()) / 2) + normal * 10;
  painter.setFont(edgeFont_);
  const QFontMetricsF& metrics = *edgeMetrics_;
  std::optional<QStaticText> own;
  if (!input_.labels) own.emplace(metrics.elidedText(edgeLabelText(*edge.label), Qt::ElideRight, 120));
  const QStaticText& text = input_.labels ? input_.labels->label(*edge.label, true, edgeFont_, metrics) : *own;
  const QSizeF size(text.size().width(), metrics.height());
  const QRectF textRect(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
  painter.setPen(Qt::NoPen);
  painter.setBrush(blended(input_.isEink ? QColor(Qt::white) : QColor(0xFF1E1E1E), opacity * 0.85));
  painter.drawRoundedRect(textRect.adjusted(-4, -2, 4, 2), 6, 6);
  painter.setPen(blended(input_.isEink ? QColor(Qt::black) : QColor(Qt::white), opacity));
  painter.drawStaticText(QPointF(textRect.left(), textRect.top() + (size.height() - text.size().height()) / 2), text);
  ++edgeLabels_;
}

namespace {

QPolygonF regularPolygon(QPointF c, double r, int corners, double startDegrees) {
  QPolygonF polygon;
  for (int i = 0; i < corners; ++i) {
    const double a = (startDegrees + i * 360.0 / corners) * std::numbers::pi / 180;
    polygon << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
  }
  return polygon;
}

}  // namespace

QPainterPath graphNodeShape(GraphNodeType type, QPointF c, double r) {
  QPainterPath path;
  switch (type) {
    case GraphNodeType::document: path.addEllipse(c, r, r); break;
    case GraphNodeType::character: path.addRect(QRectF(c.x() - 0.8 * r, c.y() - 0.8 * r, 1.6 * r, 1.6 * r)); break;
    case GraphNodeType::location:
      path.addPolygon(QPolygonF({QPointF(c.x(), c.y() - r), QPointF(c.x() + r, c.y()), QPointF(c.x(), c.y() + r),
                                 QPointF(c.x() - r, c.y())}));
      path.closeSubpath();
      break;
    case GraphNodeType::organization:
      path.addPolygon(regularPolygon(c, r, 5, -90));
      path.closeSubpath();
      break;
    case GraphNodeType::tag: path.addEllipse(c, 0.7 * r, 0.7 * r); break;
    case GraphNodeType::plotline:
      path.addPolygon(regularPolygon(c, r, 6, -30));
      path.closeSubpath();
      break;
    case GraphNodeType::timelineEvent:
      path.addPolygon(QPolygonF({QPointF(c.x(), c.y() - r), QPointF(c.x() + r, c.y() + 0.6 * r),
                                 QPointF(c.x() - r, c.y() + 0.6 * r)}));
      path.closeSubpath();
      break;
  }
  return path;
}

void GraphPainter::paintNode(QPainter& painter, const GraphNode& node, QPointF at) const {
  const bool selected = input_.selectedNodeId && *input_.selectedNodeId == node.id;
  const bool hovered = input_.hoveredNodeId && *input_.hoveredNodeId == node.id;
  const bool lit = isNodeHighlighted(node.id);
  const double r = selected ? 24 : 20;
  const QColor color = QColor::fromRgba(node.color);
  const double fill = input_.isEink ? (lit ? 1.0 : 0.4) : (lit ? (hovered ? 0.9 : 0.8) : 0.2);
  const QPainterPath shape = graphNodeShape(node.type, at, r);
  // Filled and outlined in one call.
  painter.setBrush(blended(color, fill));
  if (selected) {
    painter.setPen(QPen(input_.isEink ? QColor(Qt::black) : input_.foreground, 3));
  } else {
    const double outline = input_.isEink ? (lit ? 1.0 : 0.4) : (lit ? 0.6 : 0.15);
    painter.setPen(QPen(blended(color, outline), 1.5));
  }
  painter.drawPath(shape);
  if (!drawsNodeLabels(input_.zoomScale)) return;
  painter.setFont(nodeFont_);
  const QFontMetricsF& metrics = *nodeMetrics_;
  std::optional<QStaticText> own;
  if (!input_.labels) own.emplace(metrics.elidedText(nodeLabelText(node.label), Qt::ElideRight, 100));
  const QStaticText& text = input_.labels ? input_.labels->label(node.label, false, nodeFont_, metrics) : *own;
  painter.setPen(input_.isEink ? QColor(Qt::black) : input_.foreground);
  painter.drawStaticText(QPointF(at.x() - text.size().width() / 2, at.y() + r + 4), text);
  ++nodeLabels_;
}

}  // namespace tellwick::graph_view
