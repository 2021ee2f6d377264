/*
 * Draws one frame of the graph into an opaque picture and copies that to the widget in a single
 * call. paint() picks the edges and nodes near the visible area, then collects lines, dots and
 * small pictures in a RasterStrokes list, which rasterize() turns into pixels. Node shapes and
 * label texts are drawn once into sprites held by GraphPaintCache and reused while their key and
 * the scale stay the same. Positions stay in canvas units until a device transform maps them to
 * pixels. Label places are claimed in node order, so earlier nodes choose first.
 */
#include "features/graph_view/presentation/widgets/graph_painter.h"

#include "features/graph_view/presentation/widgets/edge_raster.h"

#include <QPaintDevice>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tellwick::graph_view {

// The switch has no default, so a compiler can warn when a new edge type lacks a style; a value
// outside the enum falls through to the plain grey solid line at the end. The second colour of
// each pair is a grey for e-ink, where only shade and line pattern can tell types apart. Some
// types share both colours and the pattern, such as characterLocation and sceneLocation.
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

// Lengths count UTF-16 units. A label of 20 is kept whole, while one of 21 becomes 17 plus three
// dots, so the result never exceeds 20. The width limit in pixels is applied later, by the cache.
QString nodeLabelText(const std::string& label) {
  const QString text = QString::fromStdString(label);
  return text.size() > 20 ? text.left(17) + QStringLiteral("...") : text;
}

// The cut is tighter than for nodes: 12 units stay whole, and 13 become 10 plus a one-character
// ellipsis, 11 in all.
QString edgeLabelText(const std::string& label) {
  const QString text = QString::fromStdString(label);
  return text.size() > 12 ? text.left(10) + QChar(0x2026) : text;
}

// The key holds the kind and the full source text but not the font, so the entries are right for
// one font only and useNodeFont() has to run before a frame asks for labels. The kind letter keeps
// a node and an edge with the same text apart, since they are shortened differently.
const QStaticText& GraphPaintCache::label(const std::string& source, bool edge, const QFont& font,
                                          const QFontMetricsF& metrics) {
  const std::string key = (edge ? "e" : "n") + source;
  auto found = texts_.find(key);
  if (found != texts_.end()) return found->second;
  const QString text = edge ? metrics.elidedText(edgeLabelText(source), Qt::ElideRight, 120)
                            : metrics.elidedText(nodeLabelText(source), Qt::ElideRight, 100);
  QStaticText made(text);
  made.setTextFormat(Qt::PlainText);
  // Lays the text out now for this font, so that later draws with the same font can skip that
  // work.
  made.prepare(QTransform(), font);
  return texts_.emplace(key, std::move(made)).first->second;
}

// `draw` runs only when the key is not held. The key must therefore name everything that changes
// the picture except the scale, which is checked separately for the whole cache.
const QImage& GraphPaintCache::sprite(const std::string& key, double scale, const std::function<QImage()>& draw) {
  // Sprites are made at exact device size, so any change of scale makes all of them useless.
  // Comparing for exact equality means each zoom step starts a fresh set, while panning keeps it.
  if (scale != spriteScale_) {
    sprites_.clear();
    spriteBytes_ = 0;
    spriteScale_ = scale;
  }
  auto found = sprites_.find(key);
  if (found != sprites_.end()) return found->second;
  // A full cache keeps what it holds and draws the rest each time, so a
  // view of more labels than fit is slower but never starts over each frame.
  if (sprites_.size() >= kMaxSprites || spriteBytes_ >= kMaxSpriteBytes) {
    // The one spare slot is overwritten by the next picture that does not fit, so a caller must
    // finish with the returned reference before it asks for another sprite.
    overflow_ = draw();
    return overflow_;
  }
  const QImage& made = sprites_.emplace(key, draw()).first->second;
  // The size is added after the limit was tested, so the last picture let in may carry the total
  // past kMaxSpriteBytes by its own size.
  spriteBytes_ += made.sizeInBytes();
  return made;
}

// Called each frame before any label is looked up. An unchanged font costs one key comparison, and
// a changed one drops the laid-out texts and pictures made with the old one.
void GraphPaintCache::useNodeFont(const QFont& font) {
  const QString key = font.key();
  if (key == nodeFontKey_) return;
  clear();
  nodeFontKey_ = key;
}

// The size is in device pixels, and QImage::size() ignores the pixel ratio that paint() sets on
// the layer, so the comparison holds from frame to frame. The picture comes back with the last
// frame's pixels, or uninitialised when new, so the caller has to overwrite all of it.
QImage& GraphPaintCache::edgeLayer(QSize size) {
  if (edgeLayer_.size() != size) edgeLayer_ = QImage(size, QImage::Format_RGB32);
  return edgeLayer_;
}

namespace {

// Half the square a node covers, outline and selection included.
constexpr double kNodeExtent = 24;

// Cache keys: a kind letter and the raw bytes of what tells pictures apart.
template <typename... Parts>
std::string spriteKey(char kind, const Parts&... parts) {
  // Each part adds a fixed number of bytes for a given kind, so label text appended afterwards
  // cannot be mistaken for a colour. Parts must be plain values without padding, because padding
  // bytes could differ between equal values and miss the cache.
  std::string key(1, kind);
  (key.append(reinterpret_cast<const char*>(&parts), sizeof(parts)), ...);
  return key;
}

// Draws a picture `scale` times its canvas size, with its centre at (0, 0)
// in canvas units, on a transparent box of `extent` canvas units.
QImage drawSprite(QSizeF extent, double scale, const std::function<void(QPainter&)>& draw) {
  // The two extra pixels leave room for antialiased edges. A node of extent 43.5 at scale 2 gives
  // 87 + 2 = 89 pixels.
  const int width = std::max(2, static_cast<int>(std::ceil(extent.width() * scale)) + 2);
  const int height = std::max(2, static_cast<int>(std::ceil(extent.height() * scale)) + 2);
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(width / 2.0, height / 2.0);
  p.scale(scale, scale);
  draw(p);
  return image;
}

// Lays `sprite` centred on the canvas point `at`, on whole device pixels.
void placeCentred(RasterStrokes& strokes, const QTransform& device, QPointF at, const QImage& sprite) {
  // The sprite is already at device size, so only its corner is moved, by at most half a pixel
  // each way. An 89 pixel sprite centred on x = 100 would start at 55.5 and is put at 56, which
  // avoids resampling and blur.
  const QPointF corner = device.map(at) - QPointF(sprite.width() / 2.0, sprite.height() / 2.0);
  strokes.picture(sprite, QPoint(qRound(corner.x()), qRound(corner.y())));
}

}  // namespace

// Font sizes are in canvas units and grow with the zoom, so the metrics are measured once here.
// The neighbours of the hovered node are also gathered once, which spares a walk over the edges
// for every node drawn. Edges with an unplaced end are skipped, as paint() skips them.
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

// With nothing hovered every node counts as highlighted, so the dimmed look appears only during a
// hover.
bool GraphPainter::isNodeHighlighted(const std::string& id) const {
  if (!input_.hoveredNodeId) return true;
  return id == *input_.hoveredNodeId || hoverNeighbours_.contains(id);
}

// Only edges that touch the hovered node are lit. An edge between two of its neighbours stays dim
// although both its ends are lit.
bool GraphPainter::isEdgeHighlighted(const GraphEdge& edge) const {
  if (!input_.hoveredNodeId) return true;
  return edge.sourceId == *input_.hoveredNodeId || edge.targetId == *input_.hoveredNodeId;
}

// Mixes with the background instead of using alpha, so the result is opaque and can go straight
// into the RGB layer. The colour's own alpha is ignored. With opacity 0.6, a channel of 200 over
// 100 becomes 160.
QColor GraphPainter::blended(const QColor& color, double opacity) const {
  const QColor& b = input_.background;
  auto mix = [opacity](int c, int back) { return static_cast<int>(std::lround(c * opacity + back * (1 - opacity))); };
  return QColor(mix(color.red(), b.red()), mix(color.green(), b.green()), mix(color.blue(), b.blue()));
}

// The counters, claimed places and label boxes are reset before the early returns, so a frame that
// draws nothing leaves no boxes from the one before.
void GraphPainter::paint(QPainter& painter) const {
  nodeLabels_ = 0;
  edgeLabels_ = 0;
  placedLabels_.clear();
  labelBoxes_.clear();
  if (!input_.graph) return;
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QPaintDevice* device = painter.device();
  if (!device) return;
  // The painter's window is the widget's own rectangle even when a parent
  // grabs it into a larger picture.
  const QRect window = painter.window();
  const double ratio = device->devicePixelRatioF();
  const QSize pixels(qRound(window.width() * ratio), qRound(window.height() * ratio));
  // What lies outside the device is skipped: drawing it costs as much as what shows.
  const QRectF visible = painter.worldTransform().inverted().mapRect(QRectF(window));
  // Node labels take the font the painter makes of theirs, as when they were
  // drawn on the widget; a picture's own painter would make another.
  painter.save();
  painter.setFont(nodeFont_);
  nodeLabelFont_ = painter.font();
  painter.restore();
  cache().useNodeFont(nodeLabelFont_);
  // Room for a node's label, an edge's label and the widest stroke.
  const QRectF nodeArea = visible.adjusted(-60, -30, 60, 60);
  const QRectF edgeArea = visible.adjusted(-70, -20, 70, 20);
  // Keeps the edges that pass the area test, so that strokes and labels work from the same list
  // without a second lookup. The pointers refer into the graph, which does not change during the
  // call.
  struct Shown {
    const GraphEdge* edge;
    QPointF from;
    QPointF to;
  };
  std::vector<Shown> shown;
  for (const GraphEdge& edge : input_.graph->edges()) {
    const auto from = input_.positions.find(edge.sourceId);
    const auto to = input_.positions.find(edge.targetId);
    if (from == input_.positions.end() || to == input_.positions.end()) continue;
    const QRectF box = QRectF(from->second, to->second).normalized();
    // A horizontal or vertical edge has a box of zero height or width, which QRectF::intersects()
    // never reports as a hit, so the box is grown by one unit on each side. A diagonal edge can
    // pass the test and still miss the window, which costs only time.
    if (!edgeArea.intersects(box.adjusted(-1, -1, 1, 1))) continue;
    shown.push_back({&edge, from->second, to->second});
  }
  // Edges go into an opaque picture of the background, copied in at once.
  QImage& layer = cache().edgeLayer(pixels);
  // The canvas transform applies first and the pixel ratio after it, so a zoom of 1.5 on a display
  // of ratio 2 gives a scale of 3.
  const QTransform toDevice = painter.worldTransform() * QTransform::fromScale(ratio, ratio);
  RasterStrokes strokes;
  for (const Shown& s : shown) paintEdge(strokes, toDevice, *s.edge, s.from, s.to);
  // Labels and nodes are pictures laid into the same layer, band by band on
  // the pool with the edges: one by one through the painter they cost more
  // than the edges.
  if (input_.showEdgeLabels && drawsEdgeLabels(input_.zoomScale)) {
    for (const Shown& s : shown) paintEdgeLabel(strokes, toDevice, *s.edge, s.from, s.to);
  }
  // The nodes' own places first, so no label covers a node drawn after it.
  std::vector<std::pair<const GraphNode*, QPointF>> nodes;
  for (const GraphNode& node : input_.graph->nodes()) {
    const auto at = input_.positions.find(node.id);
    if (at != input_.positions.end() && nodeArea.contains(at->second)) nodes.emplace_back(&node, at->second);
  }
  if (drawsNodeLabels(input_.zoomScale)) {
    for (const auto& [node, at] : nodes) {
      reserve(QRectF(at - QPointF(kNodeExtent, kNodeExtent), QSizeF(2 * kNodeExtent, 2 * kNodeExtent)));
    }
  }
  for (const auto& [node, at] : nodes) paintNode(strokes, toDevice, *node, at);
  rasterize(layer, strokes, input_.background.rgb());
  // Set only after the strokes, which work in raw pixels, are drawn. It makes drawImage() lay the
  // layer over the window at its logical size.
  layer.setDevicePixelRatio(ratio);
  painter.save();
  // Pan and zoom are already in the layer's pixels, so leaving the transform on would apply them
  // twice. The save and restore around it give the caller its transform back.
  painter.resetTransform();
  painter.drawImage(QPointF(window.topLeft()), layer);
  painter.restore();
}

void GraphPainter::paintEdge(RasterStrokes& strokes, const QTransform& device, const GraphEdge& edge, QPointF from,
                             QPointF to) const {
  const bool lit = isEdgeHighlighted(edge);
  const double opacity = input_.isEink ? (lit ? 1.0 : 0.4) : (lit ? 0.6 : 0.15);
  const EdgeStyle style = edgeStyle(edge.type);
  const QRgb color = blended(input_.isEink ? style.einkColor : style.color, opacity).rgb();
  // Canvas units to device pixels: the canvas only pans and zooms.
  const double scale = std::sqrt(std::abs(device.determinant()));
  // A weight of 0.5 gives 2 canvas units. Weights of 1.5 and above stop at 4, and zero or negative
  // ones at 1.
  const double width = std::clamp(edge.weight * 2 + 1, 1.0, 4.0) * scale;
  const double dx = to.x() - from.x();
  const double dy = to.y() - from.y();
  const double length = std::hypot(dx, dy);
  if (style.line == EdgeLine::solid) {
    strokes.line(device.map(from), device.map(to), width, color);
    return;
  }
  // Protects the division below from a zero length. Solid edges have returned by now, so they are
  // sent on even when both ends coincide.
  if (length < 1) return;
  const double ux = dx / length;
  const double uy = dy / length;
  // Our own dashes of 8 every 12 and dots of radius 2 every 6: a pen
  // pattern would scale with the width.
  if (style.line == EdgeLine::dashed && 4 * scale >= 1) {
    // One walk along the edge: a stroke per dash costs its set-up each time.
    strokes.line(device.map(from), device.map(to), width, color, LineDash{8 * scale, 12 * scale});
  } else if (style.line == EdgeLine::dashed) {
    // Taken when the gap of 4 units is under one device pixel. The last dash is cut at the end
    // point: a length of 30 gives 0 to 8, 12 to 20 and 24 to 30.
    for (double s = 0; s < length; s += 12) {
      const double e = std::min(s + 8, length);
      strokes.line(device.map(QPointF(from.x() + ux * s, from.y() + uy * s)),
                   device.map(QPointF(from.x() + ux * e, from.y() + uy * e)), width, color);
    }
  } else {
    // Both ends can carry a dot, so a length of 30 gives six. The edge's weight has no effect
    // here, as the radius is fixed in canvas units.
    for (double s = 0; s <= length; s += 6) {
      strokes.dot(device.map(QPointF(from.x() + ux * s, from.y() + uy * s)), 2 * scale, color);
    }
  }
}

// Edge labels neither claim nor check places, so they may overlap each other and node labels may
// cover them. Opacity follows the edge, so both dim together.
void GraphPainter::paintEdgeLabel(RasterStrokes& strokes, const QTransform& device, const GraphEdge& edge,
                                  QPointF from, QPointF to) const {
  if (!edge.label || edge.label->empty()) return;
  const bool lit = isEdgeHighlighted(edge);
  const double opacity = input_.isEink ? (lit ? 1.0 : 0.4) : (lit ? 0.6 : 0.15);
  const double dx = to.x() - from.x();
  const double dy = to.y() - from.y();
  const double length = std::hypot(dx, dy);
  QPointF normal(0, -1);
  // A unit vector at right angles to the edge, which moves the label 10 units off the line. From
  // (0, 0) to (100, 0) the centre lands at (50, 10), and swapping the ends puts it on the other
  // side. An edge too short for a direction keeps the default, straight up.
  if (length > 1) normal = QPointF(-dy / length, dx / length);
  const QPointF centre = QPointF((from.x() + to.x()) / 2, (from.y() + to.y()) / 2) + normal * 10;
  // The label's plate and text as one picture: filling a rounded plate per
  // label per frame costs more than the line under it.
  const QColor plate = blended(input_.isEink ? QColor(Qt::white) : QColor(0xFF1E1E1E), opacity * 0.85);
  const QColor ink = blended(input_.isEink ? QColor(Qt::black) : QColor(Qt::white), opacity);
  const QRgb plateRgb = plate.rgb();
  const QRgb inkRgb = ink.rgb();
  const double scale = device.m11();
  const QImage& sprite = cache().sprite(spriteKey('e', plateRgb, inkRgb) + *edge.label, scale, [&] {
    const QFontMetricsF& metrics = *edgeMetrics_;
    const QString text = metrics.elidedText(edgeLabelText(*edge.label), Qt::ElideRight, 120);
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    // The plate reaches 4 units beyond the text at each side and 2 above and below. The box adds
    // 10 and 6 in total, leaving one more unit all round for its soft edge.
    return drawSprite(size + QSizeF(10, 6), scale, [&](QPainter& p) {
      const QRectF textRect(-size.width() / 2, -size.height() / 2, size.width(), size.height());
      p.setPen(Qt::NoPen);
      p.setBrush(plate);
      p.drawRoundedRect(textRect.adjusted(-4, -2, 4, 2), 6, 6);
      p.setFont(edgeFont_);
      p.setPen(ink);
      p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text);
    });
  });
  placeCentred(strokes, device, centre, sprite);
  ++edgeLabels_;
}

namespace {

// The y axis points down, so angles run clockwise and -90 is straight up. Five corners from -90
// put one at the top, and six from -30 put one at the top and one at the bottom.
QPolygonF regularPolygon(QPointF c, double r, int corners, double startDegrees) {
  QPolygonF polygon;
  for (int i = 0; i < corners; ++i) {
    const double a = (startDegrees + i * 360.0 / corners) * std::numbers::pi / 180;
    polygon << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
  }
  return polygon;
}

}  // namespace

// Each shape stays within `r` of the centre along both axes, which paintNode() relies on when it
// sizes the sprite. Polygons are closed explicitly, or the outline would lack its last side. A
// type outside the enum gives an empty path.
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

// Adds the node's picture, then its label if the zoom allows labels and a place is found. While
// another node is hovered, the fill and the usual outline fade, but a selected node's outline and
// the label text keep full strength.
void GraphPainter::paintNode(RasterStrokes& strokes, const QTransform& device, const GraphNode& node, QPointF at) const {
  const bool selected = input_.selectedNodeId && *input_.selectedNodeId == node.id;
  const bool hovered = input_.hoveredNodeId && *input_.hoveredNodeId == node.id;
  const bool lit = isNodeHighlighted(node.id);
  const double r = selected ? 24 : 20;
  const QColor color = QColor::fromRgba(node.color);
  const double fill = input_.isEink ? (lit ? 1.0 : 0.4) : (lit ? (hovered ? 0.9 : 0.8) : 0.2);
  const QColor fillColor = blended(color, fill);
  const double outline = input_.isEink ? (lit ? 1.0 : 0.4) : (lit ? 0.6 : 0.15);
  const QColor penColor = selected ? (input_.isEink ? QColor(Qt::black) : input_.foreground) : blended(color, outline);
  const double penWidth = selected ? 3 : 1.5;
  // One picture per kind, colours and selection, filled and outlined once.
  const QRgb fillRgb = fillColor.rgb();
  const QRgb penRgb = penColor.rgb();
  const auto kind = static_cast<std::uint8_t>(node.type);
  const double scale = device.m11();
  const QImage& sprite = cache().sprite(spriteKey('n', kind, selected, fillRgb, penRgb), scale, [&] {
    // Half the outline lies outside the shape on each side, so its width is added once, plus one
    // unit of margin per side. A selected node needs 48 + 3 + 2 = 53.
    const double extent = 2 * r + penWidth + 2;
    return drawSprite(QSizeF(extent, extent), scale, [&](QPainter& p) {
      p.setBrush(fillColor);
      p.setPen(QPen(penColor, penWidth));
      p.drawPath(graphNodeShape(node.type, QPointF(0, 0), r));
    });
  });
  placeCentred(strokes, device, at, sprite);
  if (!drawsNodeLabels(input_.zoomScale)) return;
  const QStaticText& text = cache().label(node.label, false, nodeLabelFont_, *nodeMetrics_);
  const QColor ink = input_.isEink ? QColor(Qt::black) : input_.foreground;
  const QRgb inkRgb = ink.rgba();
  // Laid-out text drawn glyph by glyph costs several times its picture's copy.
  const QSizeF size = text.size();
  // The key uses the full label, not the shortened text, so two long labels with the same
  // beginning get separate pictures. The text colour keeps its alpha here, as it is not blended
  // with the background.
  const QImage& label = cache().sprite(spriteKey('l', inkRgb) + node.label, scale, [&] {
    return drawSprite(size, scale, [&](QPainter& p) {
      p.setFont(nodeLabelFont_);
      p.setPen(ink);
      p.drawStaticText(QPointF(-size.width() / 2, -size.height() / 2), text);
    });
  });
  // A selected or hovered node gets its label even where there is no room; others go without. The
  // box is recorded in canvas units, and only for labels that are drawn.
  const std::optional<QPointF> centre = labelCentre(at, r, size, selected || hovered);
  if (!centre) return;
  placeCentred(strokes, device, *centre, label);
  labelBoxes_[node.id] = QRectF(*centre - QPointF(size.width() / 2, size.height() / 2), size);
  ++nodeLabels_;
}

namespace {

constexpr double kLabelCell = 160;
// The column fills the high 32 bits and the row the low ones. The row goes through an unsigned
// type because a negative one, such as -1, would otherwise spread its sign over the column's bits.
qint64 labelCellKey(int x, int y) { return (qint64(x) << 32) ^ qint64(std::uint32_t(y)); }

}  // namespace

// Files the box under every grid cell it touches, so a search needs to look only at the cells
// under its own box. A box from x = 150 to 250 goes into columns 0 and 1. Infinite or NaN edges
// are turned away because converting them to int is undefined.
void GraphPainter::reserve(const QRectF& box) const {
  if (!std::isfinite(box.left()) || !std::isfinite(box.top()) || !std::isfinite(box.right()) ||
      !std::isfinite(box.bottom())) {
    return;
  }
  for (int x = int(std::floor(box.left() / kLabelCell)); x <= int(std::floor(box.right() / kLabelCell)); ++x)
    for (int y = int(std::floor(box.top() / kLabelCell)); y <= int(std::floor(box.bottom() / kLabelCell)); ++y)
      placedLabels_[labelCellKey(x, y)].push_back(box);
}

// Tries eight places in order, takes the first that meets no claimed box and claims it for the
// nodes that follow. `always` forces a result when all eight are taken.
std::optional<QPointF> GraphPainter::labelCentre(QPointF at, double r, QSizeF size, bool always) const {
  const auto boxAt = [&](QPointF c) { return QRectF(c - QPointF(size.width() / 2, size.height() / 2), size); };
  const auto free = [&](const QRectF& box) {
    const int x0 = int(std::floor(box.left() / kLabelCell)), x1 = int(std::floor(box.right() / kLabelCell));
    const int y0 = int(std::floor(box.top() / kLabelCell)), y1 = int(std::floor(box.bottom() / kLabelCell));
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y) {
        const auto found = placedLabels_.constFind(labelCellKey(x, y));
        if (found == placedLabels_.cend()) continue;
        // Boxes that merely touch do not count as intersecting. That lets the label of a 20 unit
        // node sit directly under it: the label starts at 20 + 4 = 24 units, where the node's own
        // claimed square ends.
        for (const QRectF& other : *found)
          if (other.intersects(box)) return false;
      }
    return true;
  };
  // Below the node first, as always; then above, right, left and the four
  // corners beside them.
  const double w = size.width() / 2, h = size.height() / 2;
  // For a node at (100, 100) with r = 20 and a label of 60 by 12, the centre below is y = 130 and
  // the one to the right is x = 156. The corner places line the label up with the node's side: x =
  // 110 puts its left edge at 80, the node's own left edge.
  const double under = at.y() + r + 4 + h, over = at.y() - r - 4 - h;
  const double right = at.x() + r + 6 + w, left = at.x() - r - 6 - w;
  const QPointF below(at.x(), under);
  const QPointF candidates[] = {below,
                                QPointF(at.x(), over),
                                QPointF(right, at.y()),
                                QPointF(left, at.y()),
                                QPointF(at.x() + w - r, under),
                                QPointF(at.x() - w + r, under),
                                QPointF(at.x() + w - r, over),
                                QPointF(at.x() - w + r, over)};
  std::optional<QPointF> chosen;
  for (const QPointF& c : candidates) {
    if (free(boxAt(c))) {
      chosen = c;
      break;
    }
  }
  if (!chosen && !always) return std::nullopt;
  // Falls back to the place below despite the overlap. It is still claimed, so labels placed later
  // keep away from it.
  if (!chosen) chosen = below;
  reserve(boxAt(*chosen));
  return chosen;
}

}  // namespace tellwick::graph_view
