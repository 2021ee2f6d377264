/*
 * Checks a widget that draws characters as nodes and their relationships as lines: where nodes are
 * placed, which pixels are painted, and how mouse, wheel and accessibility input act on it. Tests
 * build the widget through the fixture, then paint it into an image and probe pixels, or ask it
 * for positions and line routes. The image has the widget's size, so pixel coordinates are widget
 * coordinates. Expected numbers follow from the circle layout: the first character sits at the
 * top, the rest go clockwise, and the radius is 0.375 of the area's shorter side. Changing an area
 * or a number of characters therefore means recomputing the probed points.
 */
#include "features/characters/presentation/widgets/relationship_graph.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "platform/fonts/font_registry.h"
#include "support/test_support.h"

namespace tellwick::characters {
namespace {

// The name equals the id, so a test can expect "a" wherever the widget reports a character's name.
CharacterEntity graphCharacter(const std::string& id, CharacterRole role = CharacterRole::supporting) {
  CharacterEntity c;
  c.id = id;
  c.projectId = "p";
  c.name = id;
  c.role = role;
  return c;
}

// Strength is passed on unchecked, so tests can hand the widget values such as 10000 or -3 and
// observe its own clamping.
RelationshipEntity graphRelationship(const std::string& id, const std::string& from, const std::string& to,
                                     RelationshipType type, std::int64_t strength, bool bidirectional) {
  RelationshipEntity r;
  r.id = id;
  r.projectId = "p";
  r.sourceCharacterId = from;
  r.targetCharacterId = to;
  r.type = type;
  r.strength = strength;
  r.isBidirectional = bidirectional;
  return r;
}

// Each channel may be off by up to 39, which leaves room for antialiasing yet keeps line colours
// apart from the white background: the red 0xF44336 has a blue of 54 against 255. Alpha is not
// compared.
bool isColor(QRgb pixel, QColor want) {
  const QColor got(pixel);
  return std::abs(got.red() - want.red()) < 40 && std::abs(got.green() - want.green()) < 40 &&
         std::abs(got.blue() - want.blue()) < 40;
}

// Holds one graph at a time. graph() has to run first, because the other helpers dereference
// graph_ without checking it.
class RelationshipGraphTest : public ::testing::Test {
 protected:
  // The registry is a function static: it is built once, before the suite's first test, and lives
  // until the process ends.
  static void SetUpTestSuite() { static fonts::FontRegistry registry(fonts::defaultFontsDir()); }

  // The size is set before the characters, so the first layout works on w by h. Calling this again
  // destroys the previous widget, and references returned earlier then dangle.
  RelationshipGraph& graph(int w, int h, std::vector<CharacterEntity> characters) {
    graph_ = std::make_unique<RelationshipGraph>(AppTheme::lightTheme(), nullptr);
    graph_->resize(w, h);
    graph_->setCharacters(std::move(characters));
    return *graph_;
  }
  // Paints straight into an image without needing the widget on screen. The white fill matters:
  // tests read white as "nothing drawn here".
  QImage rendered() {
    QImage image(graph_->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    graph_->render(painter);
    return image;
  }
  // Qt separates the button that caused an event from the buttons held during it. A move is caused
  // by none, hence NoButton there, while `buttons` carries the held state; for a release the
  // caller passes NoButton. Delivery is synchronous, so results can be checked on return.
  void send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, graph_->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(graph_.get(), &event);
  }
  // Moves in ten equal steps, so a handler that reacts to each move is called ten times before the
  // release.
  void drag(QPointF from, QPointF to) {
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 10; ++i) send(QEvent::MouseMove, from + (to - from) * (i / 10.0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
  }
  // Qt reports a wheel notch as an angle delta of 120, so `steps` counts notches and its sign
  // gives the direction. Ctrl is held by default because the plain wheel must not zoom.
  void wheel(QPointF at, int steps, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QWheelEvent event(at, graph_->mapToGlobal(at), {}, QPoint(0, 120 * steps), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(graph_.get(), &event);
  }

  std::unique_ptr<RelationshipGraph> graph_;
};

// The tolerance absorbs rounding from the layout's trigonometry and the view's scaling. Both
// checks are non-fatal, so a wrong x does not hide a wrong y.
void expectNear(QPointF got, QPointF want) {
  EXPECT_NEAR(got.x(), want.x(), 0.01);
  EXPECT_NEAR(got.y(), want.y(), 0.01);
}

TEST_F(RelationshipGraphTest, TheCircleLayoutPlacesNewcomersAndLaysAllOutAgainWhenTheCountChanges) {
  const std::vector<CharacterEntity> four = {graphCharacter("a"), graphCharacter("b"), graphCharacter("c"),
                                             graphCharacter("d")};
  NodePositions placed;
  // The middle is (200, 200) and the radius 0.375 * 400 = 150, so four characters land at the top,
  // right, bottom and left.
  layoutOnCircle(four, {400, 400}, placed);
  expectNear(placed.at("a"), {200, 50});
  expectNear(placed.at("b"), {350, 200});
  expectNear(placed.at("c"), {200, 350});
  expectNear(placed.at("d"), {50, 200});
  NodePositions wide;
  // The shorter side decides: 0.375 * 600 = 225 around (400, 300), which puts the two at y = 75
  // and y = 525.
  layoutOnCircle({graphCharacter("a"), graphCharacter("b")}, {800, 600}, wide);
  expectNear(wide.at("a"), {400, 75});
  expectNear(wide.at("b"), {400, 525});

  RelationshipGraph& g = graph(400, 400, four);
  expectNear(*g.position("b"), {350, 200});
  // Resizing alone must leave placed nodes where they are, so b keeps its place from the 400 by
  // 400 area.
  g.resize(800, 600);
  expectNear(*g.position("b"), {350, 200});
  // One replaced by another: the newcomer is on the circle of the current area.
  g.setCharacters({graphCharacter("a"), graphCharacter("b"), graphCharacter("c"), graphCharacter("e")});
  ASSERT_TRUE(g.position("e"));
  // Fourth of four means the left end of the circle: 400 - 225 = 175 at y = 300. The characters
  // that stay keep their old places.
  expectNear(*g.position("e"), {175, 300});
  EXPECT_FALSE(g.position("d"));
  expectNear(*g.position("b"), {350, 200});
  // One more: all afresh.
  g.setCharacters({graphCharacter("a"), graphCharacter("b")});
  // Four characters became two, so the kept positions are dropped and both are placed on the 800
  // by 600 circle.
  expectNear(*g.position("a"), {400, 75});
  expectNear(*g.position("b"), {400, 525});
}

TEST_F(RelationshipGraphTest, LinesTakeTheTypesColourAndStrengthAndOneWayOnesAnArrowheadAtTheRim) {
  // a at (200, 250), b at (200, 550): a vertical line down x = 200.
  RelationshipGraph& g = graph(400, 800, {graphCharacter("a"), graphCharacter("b")});
  const QColor red(0xF44336);
  g.setRelationships({graphRelationship("r", "a", "b", RelationshipType::enemy, 5, false)});
  QImage image = rendered();
  EXPECT_TRUE(isColor(image.pixel(200, 350), red));
  EXPECT_FALSE(isColor(image.pixel(203, 350), red));  // 3.5 wide
  // The arrowhead: tip 40 before b's centre, 8 long, as wide as long on each side.
  EXPECT_TRUE(isColor(image.pixel(203, 505), red));
  // At y = 505 the head is 5 from its tip at 510, so it reaches 5 to each side and covers x = 203.
  // y = 498 lies behind the base at 502, where the line is too thin to reach x = 205.
  EXPECT_FALSE(isColor(image.pixel(205, 498), red));
  // The label on the middle, on the surface colour.
  EXPECT_FALSE(isColor(image.pixel(200, 400), red));

  // Same line, now in both directions: the pixel that showed the arrowhead before must be free of
  // red.
  g.setRelationships({graphRelationship("r", "a", "b", RelationshipType::enemy, 5, true)});
  image = rendered();
  EXPECT_FALSE(isColor(image.pixel(203, 505), red));

  // Scale 2 about the top: a at (200, 100), b at (200, 700).
  g.setRelationships({graphRelationship("r", "a", "b", RelationshipType::enemy, 5, false)});
  // A screen point is the graph point times the scale plus the offset: b at (200, 550) becomes
  // (400 - 200, 1100 - 400) = (200, 700). Line width and arrowhead grow with the scale too.
  g.setView(2, {-200, -400});
  image = rendered();
  EXPECT_TRUE(isColor(image.pixel(202, 300), red));  // 7 wide
  EXPECT_FALSE(isColor(image.pixel(205, 300), red));
  EXPECT_TRUE(isColor(image.pixel(206, 612), red));  // tip at 620, base at 604
  EXPECT_FALSE(isColor(image.pixel(207, 600), red));

  // Out-of-range strength from sync is drawn clamped; a type filter draws only its types.
  g.setView(1, {});
  g.setRelationships({graphRelationship("r", "a", "b", RelationshipType::enemy, 10000, true)});
  image = rendered();
  EXPECT_FALSE(isColor(image.pixel(203, 350), red));
  g.setRelationships({graphRelationship("f", "a", "b", RelationshipType::family, 5, true)});
  // Family is not among the chosen types, so its line disappears. The empty filter further down
  // stands for no filtering and brings it back.
  g.setTypeFilter({RelationshipType::friend_, RelationshipType::enemy});
  EXPECT_FALSE(isColor(rendered().pixel(200, 350), QColor(0x9C27B0)));
  g.setTypeFilter({});
  EXPECT_TRUE(isColor(rendered().pixel(200, 350), QColor(0x9C27B0)));
}

// Twelve nodes on a radius of 195 leave neighbours about 101 apart, too close for a label on a
// straight line between them. Such a line gets a control point and curves; c0 to c6 runs straight
// through the middle.
TEST_F(RelationshipGraphTest, ALineBetweenNeighboursBowsOutAboveTheNodesWithItsLabelClear) {
  std::vector<CharacterEntity> cast;
  for (int i = 0; i < 12; ++i) cast.push_back(graphCharacter("c" + std::to_string(i)));
  RelationshipGraph& g = graph(520, 520, cast);
  // Neighbours on the circle, and two across it.
  g.setRelationships({graphRelationship("near", "c0", "c1", RelationshipType::mentor, 3, false),
                      graphRelationship("far", "c0", "c6", RelationshipType::enemy, 3, true)});
  rendered();  // lays the circle out
  // The box starts one radius above the node's centre but is kNodeHeight tall, so it also covers
  // the part of the node below its circle.
  const auto nodeBox = [&](const std::string& id) {
    const QPointF c = *g.screenPoint(id);
    const double r = RelationshipGraph::kNodeDiameter / 2;
    return QRectF(c.x() - r, c.y() - r, RelationshipGraph::kNodeDiameter, RelationshipGraph::kNodeHeight);
  };
  const auto near = g.lineRoute(*g.filteredRelationships()[0]);
  const auto far = g.lineRoute(*g.filteredRelationships()[1]);
  ASSERT_TRUE(near && far);
  EXPECT_TRUE(near->control.has_value());
  EXPECT_FALSE(far->control.has_value());
  for (const auto& c : cast) EXPECT_FALSE(near->label.intersects(nodeBox(c.id))) << c.id;
  // Outward: farther from the middle than the two nodes' midpoint.
  const QPointF middle(260, 260);
  const QPointF chordMid = (*g.screenPoint("c0") + *g.screenPoint("c1")) / 2;
  EXPECT_GT(QLineF(middle, near->label.center()).length(), QLineF(middle, chordMid).length());
  // Painted above the halos: the label's box shows its surface, and the curve's colour reaches it.
  const QImage image = rendered();
  const QColor mentor = relationshipTypeColor(RelationshipType::mentor);
  const QColor surface = AppTheme::lightTheme().colorScheme.surface;
  const QRect box = near->label.toAlignedRect();
  int surfacePixels = 0;
  // QRect's right and bottom are inclusive, hence the <= in both loops. A third of the box has to
  // show the surface colour; the rest is left for text and edges.
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) surfacePixels += isColor(image.pixel(x, y), surface);
  EXPECT_GT(surfacePixels, box.width() * box.height() / 3);
  // The point at t = 0.5 of a quadratic Bézier curve. The label may cover it, so the search below
  // accepts one pixel of the line's colour within 30 across and 12 up or down.
  const QPointF onCurve = 0.25 * near->start + 0.5 * *near->control + 0.25 * near->end;
  bool inked = false;
  for (int dy = -12; dy <= 12 && !inked; ++dy)
    for (int dx = -30; dx <= 30 && !inked; ++dx)
      inked = isColor(image.pixel((onCurve + QPointF(dx, dy)).toPoint()), mentor);
  EXPECT_TRUE(inked);
}

// Four on the circle, joined across it: both lines cross at the middle, where both labels would sit.
TEST_F(RelationshipGraphTest, LabelsOfCrossingLinesSlideOffTheCrossingAndEachOther) {
  std::vector<CharacterEntity> cast;
  for (int i = 0; i < 4; ++i) cast.push_back(graphCharacter("c" + std::to_string(i)));
  RelationshipGraph& g = graph(520, 520, cast);
  g.setRelationships({graphRelationship("one", "c0", "c2", RelationshipType::mentor, 3, false),
                      graphRelationship("two", "c1", "c3", RelationshipType::enemy, 3, false)});
  rendered();  // lays the circle out
  const auto one = g.lineRoute(*g.filteredRelationships()[0]);
  const auto two = g.lineRoute(*g.filteredRelationships()[1]);
  ASSERT_TRUE(one && two);
  // Both lines must be straight, since the checks below treat each as the segment from start to
  // end.
  ASSERT_FALSE(one->control || two->control);
  EXPECT_FALSE(one->label.intersects(two->label));
  // Neither label lies on the other's line.
  const auto onLine = [](const RelationshipGraph::LineRoute& line, const QRectF& box) {
    const QLineF l(line.start, line.end);
    // Samples lie half a pixel apart whatever the line's length, so a label box cannot slip
    // between two of them.
    for (double t = 0; t <= 1; t += 0.5 / l.length()) {
      if (box.contains(l.pointAt(t))) return true;
    }
    return false;
  };
  EXPECT_FALSE(onLine(*two, one->label));
  EXPECT_FALSE(onLine(*one, two->label));
  // Each label still sits on its own line.
  for (const auto& route : {*one, *two}) {
    const QLineF line(route.start, route.end);
    const QPointF c = route.label.center();
    // The cross product divided by the line's length is the distance of the label's centre from
    // the line, so sliding along the line is allowed and leaving it is not.
    const double across = std::abs((line.dx() * (c.y() - line.y1()) - line.dy() * (c.x() - line.x1())) / line.length());
    EXPECT_LT(across, 1.0);
  }
  // A line that crosses no other keeps its label in the middle.
  g.setRelationships({graphRelationship("one", "c0", "c2", RelationshipType::mentor, 3, false)});
  const auto alone = g.lineRoute(*g.filteredRelationships()[0]);
  ASSERT_TRUE(alone);
  EXPECT_LT(QLineF(alone->label.center(), (alone->start + alone->end) / 2).length(), 0.5);
}

TEST_F(RelationshipGraphTest, ABrokenRelationshipIsSkippedOrDrawnWithoutAnArrowhead) {
  RelationshipGraph& g = graph(400, 800, {graphCharacter("a"), graphCharacter("b")});
  // Combines a strength below the range with a label of 2000 characters, to show that neither
  // disturbs the drawing.
  RelationshipEntity custom = graphRelationship("c", "a", "b", RelationshipType::custom, -3, false);
  custom.customLabel = std::string(2000, 'x');
  g.setRelationships({graphRelationship("m", "a", "gone", RelationshipType::enemy, 5, false),
                      graphRelationship("s", "a", "a", RelationshipType::enemy, 5, false), custom});
  const QImage image = rendered();
  // Nothing towards a missing character; the custom line is drawn amber at strength 1.
  EXPECT_NE(QColor(image.pixel(200, 350)), QColor(Qt::white));
  // Compared exactly with white rather than through isColor, so even a faint antialiased edge
  // counts. White at x = 202 proves that the line stays thin.
  EXPECT_EQ(QColor(image.pixel(202, 350)), QColor(Qt::white));
  EXPECT_EQ(QColor(image.pixel(300, 350)), QColor(Qt::white));
}

TEST_F(RelationshipGraphTest, DragsMoveTheGrabbedPointPanTheAreaAndCtrlWheelZoomsWithinItsRange) {
  RelationshipGraph& g = graph(600, 600, {graphCharacter("a"), graphCharacter("b")});
  g.setRelationships({graphRelationship("r", "a", "b", RelationshipType::enemy, 5, true)});
  g.show();
  g.setView(1.5, {10, 20});
  // Grabs the node 10 to the right of its centre, so the checks can tell keeping the grabbed point
  // under the pointer from snapping the centre to it.
  const QPointF start = *g.screenPoint("a") + QPointF(10, 0);
  QSignalSpy moved(&g, &RelationshipGraph::nodeMoved);
  QSignalSpy tapped(&g, &RelationshipGraph::characterTapped);
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  send(QEvent::MouseMove, {60, 300}, Qt::LeftButton);
  // Mid-drag the line already ends at the node's new centre.
  const QPointF midway = *g.screenPoint("a") + (*g.screenPoint("b") - *g.screenPoint("a")) * 0.2;
  EXPECT_TRUE(isColor(rendered().pixel(midway.toPoint()), QColor(0xF44336)));
  send(QEvent::MouseButtonRelease, {60, 300}, Qt::NoButton);
  drag(*g.screenPoint("a") + QPointF(10, 0), {120, 420});
  expectNear(*g.screenPoint("a") + QPointF(10, 0), {120, 420});
  // Two drags give two signals although the second one sent ten moves: nodeMoved comes once per
  // drag, and a drag never counts as a tap.
  EXPECT_EQ(moved.count(), 2);
  EXPECT_EQ(tapped.count(), 0);
  EXPECT_TRUE(g.draggedId().empty());
  // The line follows: it ends at the new centre.
  const QPointF along = *g.screenPoint("a") + (*g.screenPoint("b") - *g.screenPoint("a")) * 0.2;
  EXPECT_TRUE(isColor(rendered().pixel(along.toPoint()), QColor(0xF44336)));

  const QPointF before = g.offset();
  // The press in the corner hits no node, so the area is panned by the pointer's travel of (-50,
  // 20).
  drag({590, 5}, {540, 25});
  expectNear(g.offset(), before + QPointF(-50, 20));

  const QPointF pointer(300, 300);
  // The graph point under the pointer must stay there while zooming. With the offset at (-40, 40)
  // it is (340 / 1.5, 260 / 1.5); at scale 1.65 the offset has to become (-74, 14).
  const QPointF graphPoint = (pointer - g.offset()) / g.scale();
  wheel(pointer, 1);
  EXPECT_NEAR(g.scale(), 1.65, 1e-9);
  // The full frame follows once the steps pause.
  EXPECT_TRUE(g.isZooming());
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return !g.isZooming(); }));
  expectNear(graphPoint * g.scale() + g.offset(), pointer);
  // Many single notches and one big jump must both stop at the limits, 2.0 and 0.5. Without Ctrl
  // the scale does not change.
  for (int i = 0; i < 30; ++i) wheel(pointer, 1);
  EXPECT_DOUBLE_EQ(g.scale(), 2.0);
  wheel(pointer, -60);
  EXPECT_DOUBLE_EQ(g.scale(), 0.5);
  wheel(pointer, 3, Qt::NoModifier);
  EXPECT_DOUBLE_EQ(g.scale(), 0.5);

  const QPointF centre = *g.screenPoint("b");
  // Press and release with no move between them make a tap, reported with the character's id.
  send(QEvent::MouseButtonPress, centre, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, centre, Qt::NoButton);
  ASSERT_EQ(tapped.count(), 1);
  EXPECT_EQ(tapped.front().front().toString(), "b");
}

TEST_F(RelationshipGraphTest, EachNodeIsAnAccessibleButtonWhosePressOpensItsCharacter) {
  RelationshipGraph& g = graph(400, 400, {graphCharacter("a", CharacterRole::antagonist), graphCharacter("b")});
  g.show();
  QAccessibleInterface* map = QAccessible::queryAccessibleInterface(&g);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->text(QAccessible::Name), "Relationship map");
  ASSERT_EQ(map->childCount(), 2);
  QAccessibleInterface* node = map->child(0);
  EXPECT_EQ(node->role(), QAccessible::Button);
  EXPECT_EQ(node->text(QAccessible::Name), "a");
  EXPECT_EQ(node->text(QAccessible::Description), "Antagonist");
  // childAt takes screen coordinates, hence mapToGlobal. (200, 50) is a's centre in a 400 by 400
  // area.
  EXPECT_EQ(map->childAt(g.mapToGlobal(QPoint(200, 50)).x(), g.mapToGlobal(QPoint(200, 50)).y()), node);
  QSignalSpy tapped(&g, &RelationshipGraph::characterTapped);
  // The accessible press must end in the same signal as a mouse tap, so listeners need no second
  // path.
  node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_EQ(tapped.count(), 1);
  EXPECT_EQ(tapped.front().front().toString(), "a");
}

}  // namespace
}  // namespace tellwick::characters
