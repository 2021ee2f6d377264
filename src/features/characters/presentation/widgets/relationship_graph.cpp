/*
 * Draws characters as nodes joined by relationship lines, and turns mouse, wheel and pinch input
 * into drags, taps, pans and zooms. Places are kept in graph coordinates; a node shows at p *
 * scale_ + offset_, the mapping that painting, hit testing and the screen reader interfaces share.
 * Painting goes through render, which draws a full frame, stretches the last one during a zoom, or
 * reuses a layer of everything but the dragged node. The setters drop those pictures through
 * contentChanged. Until ensureLayout has a usable size, nodes have no place and are neither drawn
 * nor hit.
 */
#include "features/characters/presentation/widgets/relationship_graph.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "features/characters/presentation/widgets/character_avatar.h"
#include "platform/image/image_cache.h"

namespace tellwick::characters {

namespace {

// Kept texts beyond this are dropped at once; a map rarely holds more.
constexpr int kMaxLabelLayouts = 8192;
// Factor for one wheel notch, used as a power: two notches up give 1.21, and one down divides by
// 1.1.
constexpr double kWheelStep = 1.1;

double clampScale(double s) { return std::clamp(s, RelationshipGraph::kMinScale, RelationshipGraph::kMaxScale); }

QColor graphWithAlpha(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

// A node for screen readers, found again by the character's id.
class GraphNodeAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  // Keeps the id and not a pointer to the character, because setCharacters replaces the list the
  // pointer would lead into.
  GraphNodeAccessible(RelationshipGraph* graph, std::string id) : graph_(graph), id_(std::move(id)) {}

  bool isValid() const override { return character() != nullptr; }
  // Nodes are painted, not QObjects, so Qt can't find their interfaces by object; GraphAccessible
  // registers them by hand.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return graph_ ? graph_->window()->windowHandle() : nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!graph_) return {};
    const auto p = graph_->screenPoint(id_);
    if (!p) return {};
    const double s = graph_->scale();
    // The box reaches 40 units above the centre and 58 below it, to take in the name. At scale 2 a
    // node at (200, 200) gets a box from (120, 120), 160 wide and 196 high. Screen readers expect
    // screen coordinates, hence mapToGlobal.
    const QRectF box(p->x() - 40 * s, p->y() - 40 * s, 80 * s, 98 * s);
    return QRect(graph_->mapToGlobal(box.topLeft().toPoint()), box.size().toSize());
  }
  QAccessibleInterface* parent() const override { return graph_ ? QAccessible::queryAccessibleInterface(graph_) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    const CharacterEntity* c = character();
    if (!c) return {};
    if (t == QAccessible::Name) return c->name.empty() ? QStringLiteral("Unnamed character") : QString::fromStdString(c->name);
    if (t == QAccessible::Description) return QString::fromStdString(characterRoleLabel(c->role));
    return {};
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!character()) s.invalid = true;
    return s;
  }
  // The action interface is a second base class, so its address differs from that of the object;
  // the cast must be made before the pointer becomes void*.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  // A press by a screen reader emits the same signal as a click. The character() test also covers
  // a graph that is gone.
  void doAction(const QString& name) override {
    if (name == pressAction() && character()) emit graph_->characterTapped(QString::fromStdString(id_));
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Looked up afresh on each call: null once the graph is destroyed, the id has no place or the
  // list no longer holds it. The pointer leads into the graph's list, so it must not be kept
  // across setCharacters.
  const CharacterEntity* character() const {
    if (!graph_ || !graph_->position(id_)) return nullptr;
    for (const CharacterEntity& c : graph_->characters()) {
      if (c.id == id_) return &c;
    }
    return nullptr;
  }

  // Turns null when the widget is destroyed, so an interface still registered with Qt can answer
  // as invalid.
  QPointer<RelationshipGraph> graph_;
  std::string id_;
};

// The map: "Relationship map", whose children are the positioned nodes.
class GraphAccessible : public QAccessibleWidget {
 public:
  explicit GraphAccessible(RelationshipGraph* graph) : QAccessibleWidget(graph, QAccessible::Graphic) {}
  // The node interfaces have no QObject whose end would remove them, so they are deleted here.
  // Those of characters that left the map stay registered until then too.
  ~GraphAccessible() override {
    for (const auto& [id, interfaceId] : known_) QAccessible::deleteAccessibleInterface(interfaceId);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return QStringLiteral("Relationship map");
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return static_cast<int>(shown().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto ids = shown();
    if (index < 0 || index >= static_cast<int>(ids.size())) return nullptr;
    return node(ids[static_cast<std::size_t>(index)]);
  }
  // Comparing pointers works because node() hands out the same interface for an id as long as it
  // stays registered.
  int indexOfChild(const QAccessibleInterface* c) const override {
    for (int i = 0; i < childCount(); ++i) {
      if (child(i) == c) return i;
    }
    return -1;
  }
  // Takes screen coordinates, while nodeAt wants the widget's. A point on no node gives null.
  QAccessibleInterface* childAt(int x, int y) const override {
    const CharacterEntity* c = graph()->nodeAt(graph()->mapFromGlobal(QPoint(x, y)));
    return c ? node(c->id) : nullptr;
  }

 private:
  RelationshipGraph* graph() const { return static_cast<RelationshipGraph*>(widget()); }
  // The ids in list order without the unplaced ones. childCount and child both count by this list,
  // so their indexes agree.
  std::vector<std::string> shown() const {
    std::vector<std::string> ids;
    for (const CharacterEntity& c : graph()->characters()) {
      if (graph()->position(c.id)) ids.push_back(c.id);
    }
    return ids;
  }
  // Looks the interface up by its registration id instead of keeping the pointer, so one that Qt
  // has deleted is made anew and not used after its end. known_ is mutable because the const
  // queries fill it.
  QAccessibleInterface* node(const std::string& id) const {
    auto found = known_.find(id);
    if (found != known_.end()) {
      if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second)) return known;
    }
    auto* made = new GraphNodeAccessible(graph(), id);
    known_[id] = QAccessible::registerAccessibleInterface(made);
    return made;
  }

  mutable std::map<std::string, QAccessible::Id> known_;
};

// The name must match the class name in the meta object, namespaces included. Null lets Qt ask its
// other factories.
QAccessibleInterface* relationshipGraphAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("tellwick::characters::RelationshipGraph") && object && object->isWidgetType()) {
    return new GraphAccessible(static_cast<RelationshipGraph*>(object));
  }
  return nullptr;
}

}  // namespace

// Six hex digits are enough: this QColor constructor ignores the alpha byte and gives an opaque
// colour. With no default case, a compiler can warn of a new type not listed here; the last return
// serves values outside the enum.
QColor relationshipTypeColor(RelationshipType type) {
  switch (type) {
    case RelationshipType::family: return QColor(0x9C27B0);
    case RelationshipType::friend_: return QColor(0x4CAF50);
    case RelationshipType::enemy: return QColor(0xF44336);
    case RelationshipType::romantic: return QColor(0xE91E63);
    case RelationshipType::professional: return QColor(0x2196F3);
    case RelationshipType::rival: return QColor(0xFF9800);
    case RelationshipType::mentor: return QColor(0x009688);
    case RelationshipType::student: return QColor(0x00BCD4);
    case RelationshipType::ally: return QColor(0x8BC34A);
    case RelationshipType::neutral: return QColor(0x9E9E9E);
    case RelationshipType::custom: return QColor(0xFFC107);
  }
  return QColor(0x9E9E9E);
}

// Spreads the characters clockwise from the top, y growing downwards. In an area of 800 by 600 the
// centre is (400, 300) and the radius 225, so four characters land at (400, 75), (625, 300), (400,
// 525) and (175, 300).
void layoutOnCircle(const std::vector<CharacterEntity>& characters, const QSizeF& size, NodePositions& positions) {
  if (characters.empty()) return;
  const QPointF c(size.width() / 2, size.height() / 2);
  const double r = 0.75 * std::min(size.width() / 2, size.height() / 2);
  const double n = static_cast<double>(characters.size());
  for (std::size_t i = 0; i < characters.size(); ++i) {
    // A placed character keeps its place but still counts in n and i, so a newcomer gets the slot
    // its list index has on the full circle, even if a moved node lies there.
    if (positions.count(characters[i].id)) continue;
    const double a = static_cast<double>(i) * 2 * std::numbers::pi / n - std::numbers::pi / 2;
    positions[characters[i].id] = QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
  }
}

RelationshipGraph::RelationshipGraph(const ThemeData& theme, std::shared_ptr<AvatarImages> avatars, QWidget* parent)
    : QWidget(parent), theme_(theme), avatars_(avatars ? std::move(avatars) : std::make_shared<AvatarImages>()) {
  // The static initializer runs once, however many graphs are made.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(relationshipGraphAccessibleFactory);
    return true;
  }();
  (void)factoryInstalled;
  setObjectName(QStringLiteral("relationshipGraph"));
  setAccessibleName(QStringLiteral("Relationship map"));
  // Without tracking, moves arrive only while a button is held, so mouseMoveEvent needn't ask for
  // the buttons.
  setMouseTracking(false);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // A node painted with its initial gets its picture by this repaint when the cache reports a
  // change.
  connect(&avatars_->cache(), &ImageCache::imageChanged, this, [this] { update(); });
  // Each zoom step restarts the timer, so the stretched frame gives way to a sharp one 150 ms
  // after the last step.
  zoomSettle_.setSingleShot(true);
  zoomSettle_.setInterval(150);
  connect(&zoomSettle_, &QTimer::timeout, this, [this] {
    zooming_ = false;
    update();
  });
}

RelationshipGraph::~RelationshipGraph() = default;

void RelationshipGraph::setCharacters(std::vector<CharacterEntity> characters) {
  // Another count lays the whole map out again and forgets places set by dragging. With an equal
  // count, going from A, B, C to A, B, D keeps A and B, and D takes the third of three slots.
  if (characters.size() != characters_.size()) {
    positions_.clear();
    lastSize_.reset();
  } else {
    // Same count: the ones gone lose their places, newcomers get one on the circle.
    NodePositions kept;
    for (const CharacterEntity& c : characters) {
      auto found = positions_.find(c.id);
      if (found != positions_.end()) kept.insert(*found);
    }
    positions_ = std::move(kept);
  }
  characters_ = std::move(characters);
  contentChanged();
  // A drag ends when its node has lost its place; otherwise the next mouse move would create a
  // place for an id no longer on the map. This runs before ensureLayout, so a changed count ends
  // any drag.
  if (!draggedId_.empty() && !positions_.count(draggedId_)) draggedId_.clear();
  ensureLayout();
  update();
}

void RelationshipGraph::setRelationships(std::vector<RelationshipEntity> relationships) {
  relationships_ = std::move(relationships);
  contentChanged();
  update();
}

void RelationshipGraph::setTypeFilter(std::set<RelationshipType> types) {
  typeFilter_ = std::move(types);
  contentChanged();
  update();
}

// Makes the next paint draw afresh: with zooming_ off the last frame isn't stretched, and without
// an owner the drag layer is rebuilt. It schedules no repaint, so callers follow it with update().
void RelationshipGraph::contentChanged() {
  // The kept pictures show what was.
  zooming_ = false;
  zoomSettle_.stop();
  dragLayerFor_.clear();
}

// An empty filter lets all types through. The pointers lead into relationships_ and hold until
// setRelationships replaces it.
std::vector<const RelationshipEntity*> RelationshipGraph::filteredRelationships() const {
  std::vector<const RelationshipEntity*> out;
  out.reserve(relationships_.size());
  for (const RelationshipEntity& r : relationships_) {
    if (typeFilter_.empty() || typeFilter_.count(r.type)) out.push_back(&r);
  }
  return out;
}

// The scale is clamped to the limits; the offset is taken as given, in widget pixels.
void RelationshipGraph::setView(double scale, QPointF offset) {
  scale_ = clampScale(scale);
  offset_ = offset;
  contentChanged();
  update();
}

std::optional<QPointF> RelationshipGraph::position(const std::string& characterId) const {
  auto found = positions_.find(characterId);
  if (found == positions_.end()) return std::nullopt;
  return found->second;
}

// Graph to widget coordinates: at scale 2 and offset (10, 20) the point (100, 50) shows at (210,
// 120).
std::optional<QPointF> RelationshipGraph::screenPoint(const std::string& characterId) const {
  auto p = position(characterId);
  if (!p) return std::nullopt;
  return *p * scale_ + offset_;
}

// Searches from the back of the list, because later nodes are painted over earlier ones and the
// one on top should be hit. The target is a rectangle that includes the name, not just the circle.
const CharacterEntity* RelationshipGraph::nodeAt(QPointF point) const {
  const double half = kNodeDiameter / 2 * scale_;
  for (auto it = characters_.rbegin(); it != characters_.rend(); ++it) {
    auto p = screenPoint(it->id);
    if (!p) continue;
    const QRectF box(p->x() - half, p->y() - half, kNodeDiameter * scale_, kNodeHeight * scale_);
    if (box.contains(point)) return &*it;
  }
  return nullptr;
}

// Harmless to repeat, so setCharacters, resize, show and paint all call it and the first with a
// usable size places the nodes. Once each has a place, a resize moves none of them.
void RelationshipGraph::ensureLayout() {
  if (width() <= 0 || height() <= 0 || characters_.empty()) return;
  // A hidden child has no settled size yet: the circle waits for the real one.
  if (!isVisible() && !isWindow()) return;
  if (!lastSize_) lastSize_ = QSizeF(size());
  // Laid out on the circle of the current area, also for a newcomer that
  // takes the place of a character gone.
  if (positions_.size() < characters_.size()) layoutOnCircle(characters_, QSizeF(size()), positions_);
}

void RelationshipGraph::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ensureLayout();
}

void RelationshipGraph::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ensureLayout();
}

void RelationshipGraph::paintEvent(QPaintEvent*) {
  ensureLayout();
  QPainter painter(this);
  render(painter);
}

void RelationshipGraph::render(QPainter& painter) {
  painter.save();
  painter.setClipRect(rect());
  const qreal dpr = devicePixelRatioF();
  // The kept pictures are in device pixels, so comparing with this size catches both a resize and
  // a move to a screen with another pixel ratio.
  const QSize pixels = size() * dpr;
  if (zooming_ && !frame_.isNull() && frame_.size() == pixels) {
    // A graph point p sat at p * s0 + o0 in the frame and shows at p * s + o now.
    const double k = scale_ / frameScale_;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // After a zoom from 1 to 2 about (100, 100), offset_ is (-100, -100), frameOffset_ is (0, 0)
    // and k is 2. The frame's pixel (100, 100) goes to 200 - 100 and stays under the pointer.
    painter.translate(offset_ - frameOffset_ * k);
    painter.scale(k, k);
    painter.drawImage(QPointF(0, 0), frame_);
  } else if (!draggedId_.empty() && moved_) {
    // Built once per drag, or again after a size change or contentChanged. The further drag steps
    // then draw just the moved node and its lines.
    if (dragLayerFor_ != draggedId_ || dragLayer_.size() != pixels) {
      dragLayer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
      dragLayer_.setDevicePixelRatio(dpr);
      dragLayer_.fill(Qt::transparent);
      QPainter layer(&dragLayer_);
      paintScene(layer, draggedId_, true);
      dragLayerFor_ = draggedId_;
    }
    painter.drawImage(QPointF(0, 0), dragLayer_);
    // Drawn after the layer, so the dragged node lies over the others whatever its place in the
    // list.
    paintScene(painter, draggedId_, false);
  } else {
    // Without this, a second drag of the same node would show a layer from before the first drop
    // or from before a pan.
    dragLayerFor_.clear();
    if (frame_.size() != pixels) {
      frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
      frame_.setDevicePixelRatio(dpr);
    }
    // The image is reused between paints, so what it held must be wiped first.
    frame_.fill(Qt::transparent);
    {
      // The inner scope ends this painter before frame_ is drawn; an image shouldn't be read while
      // a painter is active on it.
      QPainter full(&frame_);
      paintScene(full, {}, true);
    }
    // The view the frame was drawn with, from which a zoom works out its stretch.
    frameScale_ = scale_;
    frameOffset_ = offset_;
    painter.drawImage(QPointF(0, 0), frame_);
  }
  painter.restore();
}

void RelationshipGraph::paintScene(QPainter& painter, const std::string& only, bool without) {
  // `only` empty: everything. Otherwise the lines and node of that character
  // alone, or (`without`) all the rest.
  painter.setRenderHint(QPainter::Antialiasing);
  // With `without` set, what touches the character is left out; with it unset, just that is kept.
  // The two calls of a drag thus share the scene between them with nothing drawn twice.
  const auto wanted = [&](bool touches) { return only.empty() || touches != without; };
  // Straight lines run from centre to centre and go beneath the nodes, which hide their ends.
  // Curves are held back until the nodes are drawn, since their labels had no room between the
  // nodes and must stay readable above others.
  std::vector<std::pair<const RelationshipEntity*, LineRoute>> above;
  const auto shown = [&](const RelationshipEntity& r) {
    return wanted(r.sourceCharacterId == only || r.targetCharacterId == only);
  };
  for (const auto& [r, route] : routes(shown)) {
    // On a map that isn't crowded, routes returns the other lines too, because they decide where
    // labels fit, so the choice is made again here.
    if (!shown(*r)) continue;
    if (route.control)
      above.emplace_back(r, route);
    else
      paintLine(painter, *r, route);
  }
  for (const CharacterEntity& c : characters_) {
    if (!wanted(c.id == only)) continue;
    auto p = screenPoint(c.id);
    if (p) paintNode(painter, c, *p);
  }
  for (const auto& [r, route] : above) paintLine(painter, *r, route);
}

// Measures as labelLayout does, with the same rounding and line breaks turned to spaces, so that
// the box reserved by the routing fits the text painted later. The size is held at 1 or more, as
// QFont rejects a pixel size of zero.
QSizeF RelationshipGraph::labelSize(const QString& text) const {
  QFont font = this->font();
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(10 * scale_))));
  const QFontMetricsF metrics(font);
  QString line = text;
  line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  return {metrics.horizontalAdvance(line), metrics.height()};
}

// The mean of the placed nodes in widget coordinates, or the widget's centre when none has a
// place. Curves bow away from it.
QPointF RelationshipGraph::nodesMiddle() const {
  QPointF sum;
  int count = 0;
  for (const CharacterEntity& c : characters_) {
    if (auto p = screenPoint(c.id)) {
      sum += *p;
      ++count;
    }
  }
  return count ? sum / count : QPointF(width() / 2.0, height() / 2.0);
}

// Matches by address: `r` must be an element of this graph's own list, and an equal copy gets no
// route. A relationship that is filtered out or has an unplaced end gets none either.
std::optional<RelationshipGraph::LineRoute> RelationshipGraph::lineRoute(const RelationshipEntity& r) const {
  for (const auto& [shown, route] : routes([&r](const RelationshipEntity& other) { return &other == &r; })) {
    if (shown == &r) return route;
  }
  return std::nullopt;
}

namespace {

// Whether the segment runs through or ends inside the box.
bool segmentMeetsBox(const QLineF& segment, const QRectF& box) {
  // Needed besides the edge test: a segment lying wholly inside the box crosses no edge.
  if (box.contains(segment.p1()) || box.contains(segment.p2())) return true;
  const QLineF edges[] = {{box.topLeft(), box.topRight()},
                          {box.topRight(), box.bottomRight()},
                          {box.bottomRight(), box.bottomLeft()},
                          {box.bottomLeft(), box.topLeft()}};
  for (const QLineF& edge : edges) {
    if (segment.intersects(edge, nullptr) == QLineF::BoundedIntersection) return true;
  }
  return false;
}

}  // namespace

// One route per filtered relationship whose two ends have a place, in list order. `keep` takes
// effect on a crowded map alone, where lines don't influence each other; below that limit all
// routes come back, because each can push another's label aside.
std::vector<std::pair<const RelationshipEntity*, RelationshipGraph::LineRoute>> RelationshipGraph::routes(
    const std::function<bool(const RelationshipEntity&)>& keep) const {
  // Past this many lines a map is too crowded to read its labels anyway, and
  // the search would cost a drag frame too much: labels stay in the middle.
  constexpr std::size_t kMostPlacedLines = 200;
  const std::vector<const RelationshipEntity*> shown = filteredRelationships();
  const bool crowded = shown.size() > kMostPlacedLines;
  std::vector<std::pair<const RelationshipEntity*, LineRoute>> out;
  const QPointF middle = nodesMiddle();
  for (const RelationshipEntity* r : shown) {
    // On a crowded map a drag step skips the routes it won't draw, and with them the measuring of
    // their labels.
    if (crowded && keep && !keep(*r)) continue;
    auto source = screenPoint(r->sourceCharacterId);
    auto target = screenPoint(r->targetCharacterId);
    if (!source || !target) continue;
    out.emplace_back(r, routeBetween(*source, *target, labelSize(QString::fromStdString(r->label())), middle));
  }
  if (crowded) return out;
  // Each line as segments (a curve by eight of them) within its bounds.
  std::vector<std::vector<QLineF>> lines;
  std::vector<QRectF> bounds;
  lines.reserve(out.size());
  bounds.reserve(out.size());
  for (const auto& [r, route] : out) {
    std::vector<QLineF> pieces;
    if (!route.control) {
      pieces.emplace_back(route.start, route.end);
    } else {
      QPointF last = route.start;
      for (int i = 1; i <= 8; ++i) {
        const double t = i / 8.0;
        // The quadratic Bézier formula: halfway, at i = 4, it is a quarter of each end plus half
        // of the control point.
        const QPointF next = (1 - t) * (1 - t) * route.start + 2 * (1 - t) * t * *route.control + t * t * route.end;
        pieces.emplace_back(last, next);
        last = next;
      }
    }
    QRectF around;
    // A segment running left or up gives a rectangle of negative size, which normalized() turns
    // round before the union.
    for (const QLineF& piece : pieces) around |= QRectF(piece.p1(), piece.p2()).normalized();
    // A level or upright line has bounds without height or width, and such a rectangle intersects
    // nothing; the extra pixel on each side gives it an area.
    bounds.push_back(around.adjusted(-1, -1, 1, 1));
    lines.push_back(std::move(pieces));
  }
  // A straight line's label tries places along it, from the middle out, until one
  // meets no other line and no label placed before it; none free, it stays in the middle.
  const double radius = kNodeDiameter / 2 * scale_;
  for (std::size_t i = 0; i < out.size(); ++i) {
    LineRoute& route = out[i].second;
    // A curve was bent to pass through its label, so moving the label would take it off the line.
    if (route.control) continue;
    const QSizeF size = route.label.size();
    // Each end covers its circle and the name beneath, the same height that nodeAt uses.
    const QRectF ends[] = {QRectF(route.start - QPointF(radius, radius), QSizeF(2 * radius, kNodeHeight * scale_)),
                           QRectF(route.end - QPointF(radius, radius), QSizeF(2 * radius, kNodeHeight * scale_))};
    // The cheap tests come first: the line's own two nodes, then labels, then the bounds of
    // another line, and its pieces just when the bounds are met.
    const auto free = [&](const QRectF& box) {
      if (box.intersects(ends[0]) || box.intersects(ends[1])) return false;
      for (std::size_t j = 0; j < out.size(); ++j) {
        if (j == i) continue;
        // Labels of earlier lines are settled. A later straight line avoids this box in its turn,
        // so testing its provisional label would shift this one for nothing.
        if (j < i && box.intersects(out[j].second.label)) return false;
        if (!box.intersects(bounds[j])) continue;
        for (const QLineF& piece : lines[j]) {
          if (segmentMeetsBox(piece, box)) return false;
        }
      }
      return true;
    };
    // On a line from x = 0 to x = 400 the label tries 200, then 152, 248, 112, 288, 80 and 320.
    // The first free place wins, so the order decides how far labels stray from the middle.
    for (const double t : {0.5, 0.38, 0.62, 0.28, 0.72, 0.2, 0.8}) {
      const QPointF centre = route.start + (route.end - route.start) * t;
      const QRectF box(centre - QPointF(size.width() / 2, size.height() / 2), size);
      if (free(box)) {
        route.label = box;
        break;
      }
    }
  }
  return out;
}

RelationshipGraph::LineRoute RelationshipGraph::routeBetween(QPointF source, QPointF target, QSizeF size,
                                                             QPointF middle) const {
  // A label that fits between the two nodes gives a straight line from centre to centre. Otherwise
  // the result is a curve with `control` set, whose ends lie on the rims; paintScene and paintLine
  // tell the two kinds apart by that.
  const double radius = kNodeDiameter / 2 * scale_;
  const double margin = 4 * scale_;
  // A node covers its circle and the name below it.
  const auto nodeBox = [&](QPointF c) {
    return QRectF(c.x() - radius - margin, c.y() - radius - margin, kNodeDiameter * scale_ + 2 * margin,
                  kNodeHeight * scale_ + 2 * margin);
  };
  const auto labelAt = [&](QPointF c) { return QRectF(c - QPointF(size.width() / 2, size.height() / 2), size); };
  const auto covered = [&](const QRectF& label) {
    return label.intersects(nodeBox(source)) || label.intersects(nodeBox(target));
  };
  const QPointF mid = (source + target) / 2;
  LineRoute route{source, target, std::nullopt, labelAt(mid)};
  const QPointF d = target - source;
  const double length = std::hypot(d.x(), d.y());
  // Two nodes on the same spot have no direction to bow in, and the next step would divide by
  // zero, so they keep the straight route.
  if (!covered(route.label) || length <= 0) return route;
  // Bow away from the middle of the map, as far as the label needs.
  QPointF n(-d.y() / length, d.x() / length);
  // Of the two normals, take the one pointing away from the middle. If the two nodes are the whole
  // map, their midpoint is the middle, the product is 0 and the first normal stays.
  if (QPointF::dotProduct(n, mid - middle) < 0) n = -n;
  double out = radius;
  QPointF labelCentre = mid + n * out;
  // Pushes the label out by 4 units a step until it clears both nodes. The limit of 64 steps ends
  // the loop even if the label never gets free.
  for (int step = 0; step < 64 && covered(labelAt(labelCentre)); ++step) {
    out += 4 * scale_;
    labelCentre = mid + n * out;
  }
  const auto unit = [](QPointF v) {
    const double l = std::hypot(v.x(), v.y());
    return l > 0 ? v / l : QPointF();
  };
  // The curve leaves each circle at its rim and passes through the label.
  QPointF control = 2 * labelCentre - mid;
  // The first control point, taken from the centres, just gives the directions in which the curve
  // leaves the two circles.
  const QPointF start = source + unit(control - source) * radius;
  const QPointF end = target + unit(control - target) * radius;
  // Halfway, a quadratic curve lies midway between its control point and the midpoint of its ends.
  // With that midpoint at (0, 0) and the label at (0, 60), the control is (0, 120). It is worked
  // out again because the ends have moved to the rims.
  control = 2 * labelCentre - (start + end) / 2;
  return LineRoute{start, end, control, labelAt(labelCentre)};
}

// The reference leads into the cache, which a later call may clear or regrow, so use it before
// asking for another text. A `maxWidth` of 0 leaves the text uncut.
const RelationshipGraph::LabelLayout& RelationshipGraph::labelLayout(const QString& text, double pixelSize, int weight,
                                                                     double maxWidth) {
  // The text comes last because it may hold a '|' itself; the numbers before it can't, so two
  // different requests don't run together.
  const QString key = QString::number(pixelSize, 'g', 6) + QLatin1Char('|') + QString::number(weight) +
                      QLatin1Char('|') + QString::number(maxWidth, 'g', 6) + QLatin1Char('|') + text;
  auto found = labels_.find(key);
  if (found != labels_.end()) return *found;
  // Sizes follow the zoom, so each new scale adds entries for the same texts. Clearing the whole
  // cache costs one new layout of what is visible.
  if (labels_.size() >= kMaxLabelLayouts) labels_.clear();
  QFont font = this->font();
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  font.setWeight(static_cast<QFont::Weight>(weight));
  const QFontMetricsF metrics(font);
  // One line whatever the text holds.
  QString line = text;
  line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  if (maxWidth > 0) line = metrics.elidedText(line, Qt::ElideRight, maxWidth);
  LabelLayout layout;
  // Names and labels are free text: left to guess, QStaticText could take one with tags for rich
  // text.
  layout.text.setTextFormat(Qt::PlainText);
  layout.text.setText(line);
  layout.text.setPerformanceHint(QStaticText::AggressiveCaching);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.text.setTextOption(option);
  // Prepared for this font. The callers set the same pixel size on the painter before drawing,
  // because QStaticText lays its text out again for a different font.
  layout.text.prepare(QTransform(), font);
  layout.size = QSizeF(metrics.horizontalAdvance(line), metrics.height());
  return *labels_.insert(key, std::move(layout));
}

void RelationshipGraph::paintLine(QPainter& painter, const RelationshipEntity& r, const LineRoute& route) {
  const ColorScheme& scheme = theme_.colorScheme;
  const double labelPx = 10 * scale_;
  const QColor color = relationshipTypeColor(r.type);
  // Sync may bring any number: drawn within the dialog's 1 to 5.
  const double strength = static_cast<double>(std::clamp<std::int64_t>(r.strength, 1, 5));
  // At scale 1 a strength of 1 gives a width of 1.5 and a strength of 5 gives 3.5.
  QPen pen(color, (strength * 0.5 + 1) * scale_);
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  if (route.control) {
    QPainterPath curve(route.start);
    curve.quadTo(*route.control, route.end);
    painter.drawPath(curve);
  } else {
    painter.drawLine(route.start, route.end);
  }

  // Centred again in the route's box by the size of the cached layout, so a small difference in
  // measuring doesn't shift the text to one side.
  const LabelLayout& label = labelLayout(QString::fromStdString(r.label()), labelPx, QFont::Normal, 0);
  const QPointF topLeft = route.label.center() - QPointF(label.size.width() / 2, label.size.height() / 2);
  // Opaque enough to read over a line or a halo.
  painter.fillRect(QRectF(topLeft, label.size), graphWithAlpha(scheme.surface, route.control ? 0.92 : 0.8));
  QFont labelFont = font();
  labelFont.setPixelSize(std::max(1, static_cast<int>(std::lround(labelPx))));
  painter.setFont(labelFont);
  painter.setPen(scheme.onSurface);
  painter.drawStaticText(topLeft, label.text);

  // A relationship that holds both ways has no direction to show.
  if (r.isBidirectional) return;
  // The arrow meets the target's rim along the line's last direction.
  const QPointF from = route.control ? *route.control : route.start;
  const QPointF d = route.end - from;
  const double length = std::hypot(d.x(), d.y());
  if (length <= 0) return;
  const QPointF u = d / length;
  // A curve already ends on the rim, while a straight line ends at the node's centre and is cut
  // back by 40 units. From (0, 0) to (200, 0) at scale 1 the tip is at (160, 0) and the other
  // corners at (152, 8) and (152, -8).
  const QPointF tip = route.control ? route.end : route.end - u * 40 * scale_;
  const double s = 8 * scale_;
  const QPointF base = tip - u * s;
  const QPointF n(-u.y(), u.x());
  const QPointF triangle[3] = {tip, base + n * s, base - n * s};
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPolygon(triangle, 3);
}

// All nodes share one picture, since it depends on the scale and not on the character; it is drawn
// anew when the scale differs from the one it was made for.
const QImage& RelationshipGraph::shadowImage() {
  if (!shadow_.isNull() && shadowScale_ == scale_) return shadow_;
  // A soft disc: black at 30 %, 4 px of blur round the circle.
  const double radius = kNodeDiameter / 2 * scale_;
  const double blur = 4;
  const int side = static_cast<int>(std::ceil(2 * (radius + blur))) + 2;
  const qreal dpr = devicePixelRatioF();
  shadow_ = QImage(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
  shadow_.setDevicePixelRatio(dpr);
  shadow_.fill(Qt::transparent);
  QPainter p(&shadow_);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(side / 2.0, side / 2.0);
  QRadialGradient gradient(centre, radius + blur);
  gradient.setColorAt(0, QColor(0, 0, 0, 77));
  // With a radius of 40 the shade is even up to 36/44 of the gradient, about 0.82, and fades to
  // nothing at 44. At a small scale the radius can be less than the blur, and max keeps the stop
  // from going negative.
  gradient.setColorAt(std::max(0.0, (radius - blur) / (radius + blur)), QColor(0, 0, 0, 77));
  gradient.setColorAt(1, QColor(0, 0, 0, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(gradient);
  p.drawEllipse(centre, radius + blur, radius + blur);
  shadowScale_ = scale_;
  return shadow_;
}

void RelationshipGraph::paintNode(QPainter& painter, const CharacterEntity& character, QPointF centre) {
  const ColorScheme& scheme = theme_.colorScheme;
  const double s = scale_;
  const double radius = kNodeDiameter / 2 * s;
  const QImage& shadow = shadowImage();
  // Back from device pixels to widget units; centring by the raw size would misplace the shadow on
  // a screen with a pixel ratio above 1.
  const QSizeF shadowSize = QSizeF(shadow.size()) / shadow.devicePixelRatio();
  painter.drawImage(QPointF(centre.x() - shadowSize.width() / 2, centre.y() + 2 - shadowSize.height() / 2), shadow);

  const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  const QString name = QString::fromStdString(character.name);
  QPixmap image;
  if (character.avatarPath && !character.avatarPath->empty()) {
    // Asked for at the size shown, so the picture follows the zoom. A null result leaves the node
    // with its initial.
    image = avatars_->circle(QString::fromStdString(*character.avatarPath), static_cast<int>(std::lround(2 * radius)),
                             devicePixelRatioF());
  }
  // The role's disc is painted under a picture as well, so it shows through where the picture is
  // transparent.
  painter.setPen(Qt::NoPen);
  painter.setBrush(characterRoleColor(character.role));
  painter.drawEllipse(circle);
  if (!image.isNull()) {
    painter.drawPixmap(circle.topLeft(), image);
  } else {
    const LabelLayout& initial = labelLayout(characterInitial(name), 24 * s, QFont::Bold, 0);
    QFont font = this->font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(24 * s))));
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawStaticText(QPointF(centre.x() - initial.size.width() / 2, centre.y() - initial.size.height() / 2),
                           initial.text);
  }
  // A node is highlighted from the press on, before it counts as moved. The border is 2 or 3
  // pixels wide at each zoom, as its width isn't scaled.
  const bool highlighted = draggedId_ == character.id;
  QPen border(highlighted ? scheme.primary : QColor(Qt::white), highlighted ? 3 : 2);
  painter.setPen(border);
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(circle);

  // The name under the circle, centred on the node whatever its width.
  const double padX = 4 * s;
  const double padY = 1 * s;
  // The padding is taken off before the text is cut: at scale 1 the text gets at most 92 units and
  // the box around it 100. `initial` is no longer used here, so this call may replace its entry.
  const LabelLayout& label = labelLayout(name, 10 * s, QFont::Medium, 100 * s - 2 * padX);
  const QSizeF box(label.size.width() + 2 * padX, label.size.height() + 2 * padY);
  const QRectF nameRect(centre.x() - box.width() / 2, circle.bottom(), box.width(), box.height());
  painter.setPen(Qt::NoPen);
  painter.setBrush(graphWithAlpha(scheme.surface, 0.85));
  painter.drawRoundedRect(nameRect, 4 * s, 4 * s);
  QFont nameFont = this->font();
  nameFont.setPixelSize(std::max(1, static_cast<int>(std::lround(10 * s))));
  nameFont.setWeight(QFont::Medium);
  painter.setFont(nameFont);
  painter.setPen(scheme.onSurface);
  painter.drawStaticText(QPointF(nameRect.left() + padX, nameRect.top() + padY), label.text);
}

void RelationshipGraph::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPointF p = event->position();
  // A press decides between node and background; whether it is a tap or a drag shows later, by
  // moved_.
  pressPoint_ = p;
  moved_ = false;
  if (const CharacterEntity* c = nodeAt(p)) {
    draggedId_ = c->id;
    // Where in the node it was grabbed, in widget pixels, so the node doesn't jump to centre
    // itself under the pointer. nodeAt returns placed nodes alone, so screenPoint has a value
    // here.
    grabOffset_ = p - *screenPoint(c->id);
    update();
  } else {
    panning_ = true;
    lastPanPoint_ = p;
  }
  event->accept();
}

void RelationshipGraph::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  // Once past the drag distance the gesture stays a move, even if the pointer comes back to where
  // it began. Less than that counts as an unsteady click and leaves the node in place.
  if (!moved_ && (p - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) moved_ = true;
  if (!draggedId_.empty()) {
    if (!moved_) return;
    // The grabbed point stays under the pointer.
    positions_[draggedId_] = (p - grabOffset_ - offset_) / scale_;
    update();
  } else if (panning_) {
    // Moves by the step since the last event, without waiting for the drag distance; the point
    // must be stored each time or steps would add up twice.
    offset_ += p - lastPanPoint_;
    lastPanPoint_ = p;
    update();
  }
}

void RelationshipGraph::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  if (!draggedId_.empty()) {
    // The id is copied and the drag ended before the signals go out, so a slot that changes the
    // characters or repaints finds no node being dragged.
    const QString id = QString::fromStdString(draggedId_);
    const bool wasMove = moved_;
    draggedId_.clear();
    update();
    if (wasMove) {
      emit nodeMoved(id);
    } else {
      emit characterTapped(id);
    }
  }
  panning_ = false;
  moved_ = false;
}

void RelationshipGraph::zoomAbout(QPointF focal, double newScale) {
  newScale = clampScale(newScale);
  // At a limit, further zooming ends here and doesn't bring back the stretched frame.
  if (newScale == scale_) return;
  // The graph point under the focal point stays there.
  offset_ = focal - (focal - offset_) * (newScale / scale_);
  scale_ = newScale;
  // Lets render stretch the last frame for the steps to come, until the timer or contentChanged
  // ends it.
  zooming_ = true;
  zoomSettle_.start();
  update();
}

void RelationshipGraph::wheelEvent(QWheelEvent* event) {
  // Without Ctrl the base class handles the event, which leaves it to a parent that scrolls.
  if (!(event->modifiers() & Qt::ControlModifier)) return QWidget::wheelEvent(event);
  // Qt counts 120 per notch. Finer wheels and touchpads send less, and the fraction works as a
  // power just as well.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps != 0) zoomAbout(event->position(), scale_ * std::pow(kWheelStep, steps));
  event->accept();
}

bool RelationshipGraph::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
      case Qt::BeginNativeGesture:
        // The start scale and the running factor are kept apart from the clamped scale_. Two steps
        // of 0.1 give 1.21 times the start, and a pinch past a limit has to come back the same way
        // before the map follows again.
        gestureStartScale_ = scale_;
        gestureFactor_ = 1.0;
        return true;
      case Qt::ZoomNativeGesture:
        // The factor since the gesture began, applied to the scale it began from.
        gestureFactor_ *= 1.0 + gesture->value();
        zoomAbout(gesture->position(), gestureStartScale_ * gestureFactor_);
        return true;
      case Qt::EndNativeGesture:
        return true;
      // Other native gestures go on to the base class below.
      default:
        break;
    }
  }
  return QWidget::event(event);
}

}  // namespace tellwick::characters
