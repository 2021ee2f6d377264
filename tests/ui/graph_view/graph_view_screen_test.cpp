/*
 * Tests the graph view from its painter and legend up to the whole screen. The painter tests build
 * a GraphPaintInput by hand, paint into an image and read back counts, label boxes or pixels. The
 * screen tests put a real GraphViewScreen in a window over a fake assembler, drive it with clicks,
 * keys and bloc events, and read the bloc state, the simulation and the widgets. What the
 * assembler should return has to be set before the screen is opened, and posted events have to be
 * run before visibility is checked.
 */
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/shell_style.h"
#include "features/graph_view/presentation/screens/graph_view_screen.h"
#include "features/graph_view/presentation/widgets/graph_canvas.h"
#include "features/graph_view/presentation/widgets/graph_controls.h"
#include "features/graph_view/presentation/widgets/graph_detail_panel.h"
#include "features/graph_view/presentation/widgets/graph_filter_panel.h"
#include "features/graph_view/presentation/widgets/graph_painter.h"
#include "features/tutorials/presentation/tutorial_dialog.h"
#include "platform/fonts/font_registry.h"

namespace tellwick::graph_view {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every node made here gets the same blue, whatever its kind; tests that care about colours build
// their GraphNode directly.
GraphNode node(const std::string& id, GraphNodeType type, const std::string& label, QVariantMap metadata = {}) {
  return GraphNode{id, type, label, 0xFF42A5F5, std::move(metadata)};
}
GraphEdge edge(const std::string& a, const std::string& b, GraphEdgeType type = GraphEdgeType::characterRelationship) {
  return GraphEdge{a, b, type, std::nullopt, 0.5};
}

// Stands in for the database-backed assembler: it ignores the project id and hands out a fresh
// copy of graph on each call. A change to graph or failing therefore shows only at the next load,
// and graphs already handed out stay as they were.
class FakeAssembler : public GraphAssembler {
 public:
  explicit FakeAssembler(database::AppDatabase& db) : GraphAssembler(db) {}
  Result<std::shared_ptr<const ProjectGraph>, database::DatabaseError> assemble(const std::string&) const override {
    if (failing) return fail(database::DatabaseError(database::FormatError{"disk I/O error"}));
    return std::make_shared<const ProjectGraph>(graph);
  }
  ProjectGraph graph;
  bool failing = false;
};

// Ann (character) knows Bob and is in chapter one, set in the Harbor; the
// tag Blue marks chapter one; the Guild (organization) has Bob as a member.
ProjectGraph sample() {
  // The order of the edges matters: the hover test picks them by index, 0 for Ann and Bob and 2
  // for chapter one and the Harbor.
  return ProjectGraph(
      {node("ann", GraphNodeType::character, "Ann", {{"role", "protagonist"}}),
       node("bob", GraphNodeType::character, "Bob"),
       node("ch1", GraphNodeType::document, "Chapter One", {{"status", "draft"}, {"wordCount", 1200}}),
       node("harbor", GraphNodeType::location, "Harbor"), node("blue", GraphNodeType::tag, "Blue"),
       node("guild", GraphNodeType::organization, "Guild")},
      {edge("ann", "bob"), edge("ann", "ch1", GraphEdgeType::timelineCharacter),
       edge("ch1", "harbor", GraphEdgeType::sceneLocation), edge("ch1", "blue", GraphEdgeType::documentTag),
       edge("guild", "bob", GraphEdgeType::organizationMember)});
}

// Holds one window with one screen in it. The window owns the screen, so the screen pointer is
// good only until the window is reset. Tests fill in the assembler, call open(), act, and call
// settle() before they look at what the widgets show.
class GraphViewScreenTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // Static, so the fonts are registered once per run and stay registered for later tests.
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    assembler = std::make_shared<FakeAssembler>(db());
    assembler->graph = sample();
    window = std::make_unique<QWidget>();
    window->resize(1280, 800);
  }
  void TearDown() override {
    // The screen goes with its window, and objects waiting on deleteLater are destroyed here too,
    // all while the database of the base fixture is still up.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DatabaseTest::TearDown();
  }
  // Builds the screen and runs events until the first load has come through, so failing and graph
  // have to be set beforehand. It is meant for an empty window: a second call without a new window
  // would lay another screen over the first.
  GraphViewScreen& open(QSize size = {1280, 800}, const ThemeData& theme = AppTheme::darkTheme()) {
    window->resize(size);
    GraphViewScreenServices services;
    services.createBloc = [this] { return std::make_shared<GraphBloc>(assembler); };
    // The theme is captured by value, because the argument may be a temporary that ends with the
    // call while the screen keeps the callback.
    services.theme = [theme] { return theme; };
    // Nothing is really opened; each request is noted as kind and id, for example "character:ann",
    // and the middle argument is dropped.
    services.openEntity = [this](GraphNodeType type, const QString&, const QString& id) {
      opened.push_back(std::string(enumName(type)) + ":" + id.toStdString());
    };
    screen = new GraphViewScreen(QStringLiteral("p1"), std::move(services), window.get());
    // The window has no layout that would size the screen, so it gets its geometry by hand.
    screen->setGeometry(0, 0, size.width(), size.height());
    window->show();
    // Key input and focus need an active window.
    QApplication::setActiveWindow(window.get());
    settle();
    return *screen;
  }
  // One handled event may post another, such as a state change that leads to a relayout, so
  // several rounds are run. Deferred deletes are sent separately because processEvents does not
  // run them when no event loop is active.
  void settle() {
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Throws std::bad_variant_access while the bloc is loading or in error, so use it only after a
  // successful load. Call it again after each event instead of keeping the reference, which
  // belongs to the old state.
  const GraphLoaded& loaded() const { return std::get<GraphLoaded>(screen->bloc().state()); }
  GraphCanvas& canvas() { return *screen->canvas(); }
  // Moves the layout away from its seeded start, then holds it still.
  void settleLayoutAndPause() {
    // Thirty ticks of 1/60 are half a second of layout time. The toggle stops the simulation only
    // because it runs after open(); a second call to this helper would start it again.
    for (int i = 0; i < 30; ++i) screen->simulation().tick(1.0 / 60);
    screen->toggleSimulation();
    settle();
  }
  // Returns a copy, so a test can keep it as a snapshot and compare after further changes.
  std::vector<std::pair<std::string, QPointF>> places() { return screen->simulation().positions(); }
  // Sends the event straight to the canvas, which has handled it by the time this returns. The
  // first button is the one that changed, the second set those still held: a move names no button
  // but keeps the left one held during a drag, and a release leaves the set empty.
  void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, canvas().mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&canvas(), &event);
  }
  // Bars that are hidden but not yet destroyed are passed over. The QPointer turns null if the bar
  // is deleted later.
  QPointer<AppSnackBar> snackBar() {
    for (AppSnackBar* bar : window->findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) return bar;
    }
    return nullptr;
  }
  // Looks through the widgets of the whole application, so a dialog is counted even if it is not a
  // child of the test window.
  int visibleTutorials() {
    int n = 0;
    for (QWidget* w : QApplication::allWidgets()) n += w->isVisible() && qobject_cast<tutorials::TutorialDialog*>(w);
    return n;
  }
  // Gives the entries in menu order, or an empty list when no menu exists.
  QStringList menuItems() {
    QStringList items;
    if (QMenu* menu = canvas().contextMenu()) {
      for (QAction* a : menu->actions()) items << a->text();
    }
    return items;
  }

  std::shared_ptr<FakeAssembler> assembler;
  std::unique_ptr<QWidget> window;
  GraphViewScreen* screen = nullptr;
  std::vector<std::string> opened;
};

TEST(GraphPainterTest, LabelsAreCutAndShownOnlyAboveTheirZoom) {
  // A node label keeps up to 20 characters; 21 become 17 and three dots, again 20. An edge label
  // keeps up to 12; 13 become 10 and a single ellipsis character, 11 in all.
  EXPECT_EQ(nodeLabelText(std::string(20, 'a')), QString(20, 'a'));
  EXPECT_EQ(nodeLabelText(std::string(21, 'a')), QString(17, 'a') + "...");
  EXPECT_EQ(edgeLabelText(std::string(12, 'b')), QString(12, 'b'));
  EXPECT_EQ(edgeLabelText(std::string(13, 'b')), QString(10, 'b') + QChar(0x2026));

  ProjectGraph graph({node("a", GraphNodeType::document, "A"), node("b", GraphNodeType::tag, "B")},
                     {GraphEdge{"a", "b", GraphEdgeType::documentTag, std::string("tagged"), 0.5}});
  struct Case {
    double zoom;
    bool edgeLabelsOn;
    int nodeLabels;
    int edgeLabels;
  };
  // The cases sit on both sides of the limits: at 0.4 no label shows, at 0.6 only the two node
  // labels, and edge labels need a zoom strictly above 0.6. The last case turns them off at a zoom
  // that would allow them.
  for (const Case& c : {Case{0.4, true, 0, 0}, Case{0.6, true, 2, 0}, Case{0.61, true, 2, 1}, Case{1, false, 2, 0}}) {
    GraphPaintInput input;
    // The input only points at the graph, so the graph has to outlive the painter.
    input.graph = &graph;
    input.positions = {{"a", QPointF(100, 100)}, {"b", QPointF(300, 100)}};
    input.zoomScale = c.zoom;
    input.showEdgeLabels = c.edgeLabelsOn;
    GraphPainter painter(std::move(input));
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    painter.paint(p);
    EXPECT_EQ(painter.nodeLabelsDrawn(), c.nodeLabels) << c.zoom;
    EXPECT_EQ(painter.edgeLabelsDrawn(), c.edgeLabels) << c.zoom;
  }
}

TEST(GraphPainterTest, ALabelThatWouldCoverAnotherMovesAroundItsNode) {
  // Three nodes in a tight row, and one alone.
  ProjectGraph graph({node("a", GraphNodeType::document, "Lamplighters' Guild"),
                      node("b", GraphNodeType::character, "Captain Vex"),
                      node("c", GraphNodeType::location, "Greyhaven Harbor"), node("d", GraphNodeType::tag, "Alone")},
                     {});
  GraphPaintInput input;
  input.graph = &graph;
  // The first three nodes stand 60 apart, too close for their long names to sit side by side; the
  // fourth is far from the rest.
  input.positions = {{"a", QPointF(100, 100)}, {"b", QPointF(160, 100)}, {"c", QPointF(220, 100)},
                     {"d", QPointF(330, 300)}};
  GraphPainter painter(std::move(input));
  QImage image(500, 400, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  painter.paint(p);
  const auto& boxes = painter.nodeLabelBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  for (const auto& [id, box] : boxes)
    for (const auto& [other, otherBox] : boxes)
      if (id < other) {
        EXPECT_FALSE(box.intersects(otherBox)) << id << " and " << other;
      }
  EXPECT_GT(boxes.at("d").top(), 300);  // alone: below its node, as always
}

TEST(GraphLegendTest, AKindColouredByAPropertyNamesItAndOnlyAOneColourKindShowsItsColour) {
  const ThemeData theme = AppTheme::lightTheme();
  const GraphLegend legend(theme);
  const QStringList names = legend.rowNames();
  for (const GraphNodeType type : kGraphNodeTypes) {
    SCOPED_TRACE(displayName(type));
    const QString plural = QString::fromUtf8(pluralName(type));
    // A row is found by how it starts, because a kind with a colour source has more text after its
    // name, as in "Characters: by role".
    const auto row = std::find_if(names.begin(), names.end(), [&](const QString& n) { return n.startsWith(plural); });
    ASSERT_NE(row, names.end());
    // A null source marks a kind with one fixed colour. The other kinds vary from node to node, so
    // their row gets the theme's neutral colour.
    if (const char* source = graphNodeColourSource(type)) {
      EXPECT_EQ(*row, plural + ": " + source);
      EXPECT_EQ(legend.rowColor(type), projects::schemeOf(theme).onSurfaceVariant);
    } else {
      EXPECT_EQ(*row, plural);
      EXPECT_EQ(legend.rowColor(type), QColor::fromRgba(graphNodeKindColor(type)));
    }
  }
}

TEST(GraphPainterTest, HoverDimsWhatDoesNotTouchTheHoveredNodeAndDrawsOpaque) {
  const ProjectGraph graph = sample();
  GraphPaintInput input;
  input.graph = &graph;
  // All nodes may share one place here: highlighting depends on the links, not on where the nodes
  // are.
  for (const GraphNode& n : graph.nodes()) input.positions.emplace(n.id, QPointF(0, 0));
  input.hoveredNodeId = "ann";
  GraphPainter painter(input);
  EXPECT_TRUE(painter.isNodeHighlighted("ann"));
  EXPECT_TRUE(painter.isNodeHighlighted("bob"));
  EXPECT_TRUE(painter.isNodeHighlighted("ch1"));
  EXPECT_FALSE(painter.isNodeHighlighted("harbor"));
  // Chapter one is lit as Ann's neighbour, yet its edge to the Harbor is not, since neither end of
  // that edge is the hovered node.
  EXPECT_FALSE(painter.isEdgeHighlighted(graph.edges()[2]));
  EXPECT_TRUE(painter.isEdgeHighlighted(graph.edges()[0]));
  // With no node hovered, nothing is dimmed. A new painter is built because the first one was made
  // with the hover still set.
  input.hoveredNodeId.reset();
  EXPECT_TRUE(GraphPainter(input).isNodeHighlighted("harbor"));

  // A dimmed edge on the dark background is its colour blended, not translucent.
  ProjectGraph line({node("a", GraphNodeType::document, "A"), node("b", GraphNodeType::document, "B"),
                     node("c", GraphNodeType::document, "C")},
                    {edge("a", "b")});
  GraphPaintInput dim;
  dim.graph = &line;
  dim.positions = {{"a", QPointF(0, 50)}, {"b", QPointF(400, 50)}, {"c", QPointF(200, 150)}};
  // C has no edges, so hovering it dims the line between A and B. It lies 100 below the line,
  // clear of the pixel that is read.
  dim.hoveredNodeId = "c";
  // Too small a zoom for labels, so no text can cover the line.
  dim.zoomScale = 0.3;
  dim.background = Qt::black;
  QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter p(&image);
  GraphPainter(dim).paint(p);
  p.end();
  const QColor mid = image.pixelColor(200, 50);
  EXPECT_EQ(mid.alpha(), 255);
  // The line's red 0x9E is 158; at 15 percent over black that leaves 23.7, rounded to 24, with 2
  // either way allowed.
  EXPECT_NEAR(mid.red(), qRound(0x9E * 0.15), 2);
}

// Sizes are checked for a radius of 20: a width of 40 is twice the radius, 32 is 1.6 times and 28
// is 1.4 times. The element counts fit closed polygons, which hold one element more than they have
// corners: 5 for four corners, 6 for five, 7 for six and 4 for three.
TEST(GraphPainterTest, EachKindHasItsShape) {
  const QPointF c(0, 0);
  EXPECT_NEAR(graphNodeShape(GraphNodeType::document, c, 20).boundingRect().width(), 40, 0.01);
  EXPECT_NEAR(graphNodeShape(GraphNodeType::character, c, 20).boundingRect().width(), 32, 0.01);
  EXPECT_NEAR(graphNodeShape(GraphNodeType::tag, c, 20).boundingRect().width(), 28, 0.01);
  EXPECT_EQ(graphNodeShape(GraphNodeType::location, c, 20).elementCount(), 5);
  EXPECT_EQ(graphNodeShape(GraphNodeType::organization, c, 20).elementCount(), 6);
  EXPECT_EQ(graphNodeShape(GraphNodeType::plotline, c, 20).elementCount(), 7);
  EXPECT_EQ(graphNodeShape(GraphNodeType::timelineEvent, c, 20).elementCount(), 4);
  EXPECT_NEAR(graphNodeShape(GraphNodeType::timelineEvent, c, 20).boundingRect().bottom(), 12, 0.01);
}

TEST_F(GraphViewScreenTest, LoadsIntoTheDesktopRowWithLegendAndRetriesAfterAnError) {
  // Set before open(), which runs the first load; the retry below loads again with the error gone.
  assembler->failing = true;
  open();
  EXPECT_EQ(screen->currentView(), screen->errorView());
  ASSERT_TRUE(snackBar());
  assembler->failing = false;
  QTest::mouseClick(screen->retryButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(screen->currentView(), screen->loadedView());
  EXPECT_FALSE(screen->isMobileLayout());
  EXPECT_FALSE(screen->filtersButton()->isVisible());
  EXPECT_TRUE(screen->filterPanel()->isVisible());
  EXPECT_EQ(screen->filterPanel()->width(), 280);
  EXPECT_FALSE(screen->detailArea()->isVisible());
  EXPECT_THAT(screen->legend()->rowNames(),
              ElementsAre("Documents: by status or label", "Characters: by role", "Locations", "Tags: their own colours",
                          "Plotlines: their own colours", "Events: by plotline", "Organizations"));
  // Fitted once: the mean node place sits at the canvas's centre, at scale 1.
  QPointF mean;
  for (const auto& [id, p] : places()) mean += p;
  mean /= static_cast<double>(places().size());
  EXPECT_DOUBLE_EQ(canvas().scale(), 1);
  // The simulation counts from its own origin, which lies at (2000, 2000) on the canvas, so a
  // place is shifted by that before the view transform maps it to the widget. The simulation is
  // still running, so the mean may have moved a little since the fit, and 40 pixels of play are
  // allowed.
  const QPointF shown = canvas().viewTransform().map(mean + QPointF(2000, 2000));
  EXPECT_NEAR(shown.x(), canvas().width() / 2.0, 40);
  EXPECT_NEAR(shown.y(), canvas().height() / 2.0, 40);
}

TEST_F(GraphViewScreenTest, SelectingSearchingAndRefreshingKeepTheLayoutAndPins) {
  open();
  settleLayoutAndPause();
  screen->simulation().pinNode("bob", QPointF(333, 44));
  // Taken after the pin, so Bob's new place is part of what has to survive. With the simulation
  // paused, the places can be compared exactly.
  const auto before = places();
  screen->bloc().add(SelectNode("ann"));
  QTest::keyClicks(screen->filterPanel()->searchField(), QString());
  screen->bloc().add(UpdateFilters(loaded().filters.copyWith({.searchQuery = std::string("")})));
  QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(places(), before);
  EXPECT_TRUE(screen->simulation().isNodePinned("bob"));
  // A search that hides nodes keeps the others' places.
  screen->filterPanel()->searchField()->setFocus();
  // Case does not matter: "b" is in Bob, Harbor and Blue, but not in Ann, Chapter One or Guild.
  QTest::keyClicks(screen->filterPanel()->searchField(), QStringLiteral("b"));
  settle();
  const auto after = places();
  ASSERT_EQ(after.size(), 3u);  // Bob, Harbor and Blue
  for (const auto& [id, p] : after) {
    // The search only removes nodes, so each id left is also in the snapshot and the result can be
    // dereferenced. The lambda names id again with an initializer because it comes from a
    // structured binding.
    const auto was = std::find_if(before.begin(), before.end(), [&id = id](const auto& e) { return e.first == id; });
    EXPECT_EQ(p, was->second) << id;
  }
  EXPECT_TRUE(screen->simulation().isNodePinned("bob"));
}

TEST_F(GraphViewScreenTest, DraggingAtZoomTwoFollowsAtHalfTheMovementAndClicksHitMovingNodes) {
  open();
  settleLayoutAndPause();
  QTransform t;
  // Puts the simulation's origin in the middle of the canvas at scale 2: a point is scaled first
  // and then shifted, so 2000 becomes 4000 + width / 2 - 4000, which is width / 2.
  t.translate(canvas().width() / 2.0 - 2 * 2000, canvas().height() / 2.0 - 2 * 2000);
  t.scale(2, 2);
  canvas().setViewTransform(t);
  const QPointF start = *screen->simulation().positionOf("harbor");
  const QPointF at = canvas().widgetPointOf("harbor");
  mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, at + QPointF(20, 0), Qt::NoButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, at + QPointF(40, 10), Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(screen->simulation().isNodePinned("harbor"));
  // The pointer went 40 right and 10 down in the widget; at scale 2 that is 20 and 5 in the
  // layout. The node is pinned while it is held, so the simulation cannot pull it away, and the
  // release below frees it.
  const QPointF moved = *screen->simulation().positionOf("harbor") - start;
  EXPECT_NEAR(moved.x(), 20, 0.01);
  EXPECT_NEAR(moved.y(), 5, 0.01);
  mouse(QEvent::MouseButtonRelease, at + QPointF(40, 10), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(screen->simulation().isNodePinned("harbor"));
  EXPECT_FALSE(loaded().selectedNodeId.has_value()) << "a drag is no click";

  // Running again, the node moves between frames; the hit follows it.
  screen->toggleSimulation();
  // Ticks by direct calls, so the test does not wait for a timer. The node's point is read after
  // the last tick, because an earlier one would be out of date.
  for (int i = 0; i < 20; ++i) canvas().onTick();
  const QPointF now = canvas().widgetPointOf("ann");
  mouse(QEvent::MouseButtonPress, now, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, now, Qt::LeftButton, Qt::NoButton);
  // Read before any event is processed: the click has to reach the bloc's state at once. The
  // detail area is checked only after settle().
  EXPECT_EQ(loaded().selectedNodeId, "ann");
  settle();
  EXPECT_TRUE(screen->detailArea()->isVisible());

  // Hovering tells the layout state; moving off clears it.
  mouse(QEvent::MouseMove, canvas().widgetPointOf("bob"), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(screen->layoutCubit().state().hoveredNodeId, "bob");
  // The corner of the canvas, away from the nodes.
  mouse(QEvent::MouseMove, QPointF(2, 2), Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(screen->layoutCubit().state().hoveredNodeId.has_value());
}

TEST_F(GraphViewScreenTest, ControlsZoomAboutTheCentreWithinLimitsAndPausePhysics) {
  open();
  GraphControls* controls = screen->controls();
  // The tooltip names what a click will do, so it says "Pause" while the simulation runs.
  EXPECT_EQ(controls->physicsButton()->toolTip(), "Pause physics");
  QTest::mouseClick(controls->physicsButton(), Qt::LeftButton);
  EXPECT_EQ(controls->physicsButton()->toolTip(), "Resume physics");
  EXPECT_FALSE(screen->simulation().isRunning());
  QTest::mouseClick(controls->physicsButton(), Qt::LeftButton);
  EXPECT_EQ(controls->physicsButton()->toolTip(), "Pause physics");
  EXPECT_TRUE(screen->simulation().isRunning());
  EXPECT_TRUE(canvas().isTicking());

  const QPointF centre(canvas().width() / 2.0, canvas().height() / 2.0);
  // The inverted transform gives the canvas point under the middle of the widget. Zooming about
  // the centre has to leave that same point there.
  const QPointF under = canvas().viewTransform().inverted().map(centre);
  QTest::mouseClick(controls->zoomInButton(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(canvas().scale(), 1.25);
  const QPointF still = canvas().viewTransform().inverted().map(centre);
  EXPECT_NEAR(still.x(), under.x(), 1e-6);
  EXPECT_NEAR(still.y(), under.y(), 1e-6);

  canvas().setViewTransform(QTransform::fromScale(5, 5));
  // The whole transform is compared, not only the scale: at the upper limit a click must not shift
  // the view either.
  const QTransform atMax = canvas().viewTransform();
  QTest::mouseClick(controls->zoomInButton(), Qt::LeftButton);
  EXPECT_EQ(canvas().viewTransform(), atMax);
  // Just above the lower limit, so one step down is cut off at 0.1 and the next click changes
  // nothing.
  canvas().setViewTransform(QTransform::fromScale(0.11, 0.11));
  QTest::mouseClick(controls->zoomOutButton(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(canvas().scale(), 0.1);
  QTest::mouseClick(controls->zoomOutButton(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(canvas().scale(), 0.1);
}

TEST_F(GraphViewScreenTest, NavigationAndTheContextMenuFollowTheNodesKind) {
  open();
  // The layout has to be still, or a node could leave the point worked out for the double click.
  settleLayoutAndPause();
  QMouseEvent twice(QEvent::MouseButtonDblClick, canvas().widgetPointOf("ann"), canvas().mapToGlobal(QPointF()),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&canvas(), &twice);
  screen->navigateTo(GraphNodeType::document, "ch1");
  EXPECT_THAT(opened, ElementsAre("character:ann", "document:ch1"));

  // Tags have no screen to open, so the user gets a message instead.
  screen->navigateTo(GraphNodeType::tag, "blue");
  ASSERT_TRUE(snackBar());
  EXPECT_THAT(snackBar()->findChild<QLabel*>()->text().toStdString(), HasSubstr("No dedicated screen for tag yet."));

  canvas().showNodeContextMenu("blue", QPoint(10, 10));
  EXPECT_THAT(menuItems(), ElementsAre("Focus here", "Pin"));
  // Positions in the menu depend on the kind: a tag has no Open entry, so index 1 is Pin here,
  // while for the organization below it is Focus here.
  canvas().contextMenu()->actions().at(1)->trigger();
  EXPECT_TRUE(screen->simulation().isNodePinned("blue"));
  canvas().showNodeContextMenu("blue", QPoint(10, 10));
  EXPECT_THAT(menuItems(), ElementsAre("Focus here", "Unpin"));
  canvas().contextMenu()->close();
  canvas().showNodeContextMenu("guild", QPoint(10, 10));
  EXPECT_THAT(menuItems(), ElementsAre("Open Organization", "Focus here", "Pin"));

  // Focus here: the banner, the depth slider to its end, Show all; the view stays.
  const QTransform view = canvas().viewTransform();
  canvas().contextMenu()->actions().at(1)->trigger();
  settle();
  ASSERT_TRUE(screen->banner()->isVisible());
  EXPECT_EQ(screen->bannerText()->text(), "Local view: Guild (depth 2)");
  QSlider* depth = screen->filterPanel()->depthSlider()->slider();
  ASSERT_TRUE(depth->isVisible());
  // Goes from the starting depth of 2 to the slider's maximum, which the banner shows as 5.
  depth->triggerAction(QAbstractSlider::SliderToMaximum);
  settle();
  EXPECT_EQ(screen->bannerText()->text(), "Local view: Guild (depth 5)");
  QTest::mouseClick(screen->showAllButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(screen->banner()->isVisible());
  EXPECT_FALSE(screen->filterPanel()->depthSection()->isVisible());
  EXPECT_EQ(canvas().viewTransform(), view);
}

TEST_F(GraphViewScreenTest, FiltersThatHideEveryKindAreSaidOnTheCanvasWithAWayBack) {
  open();
  GraphFilterPanel* panel = screen->filterPanel();
  for (const GraphNodeType type : kGraphNodeTypes) {
    // Checked before each click, so the notice has to stay away until the last switch is off. The
    // sample has no plotline or event nodes, and the notice must not depend on that.
    EXPECT_FALSE(screen->allHiddenNotice()->isVisible());
    QTest::mouseClick(panel->typeToggle(type), Qt::LeftButton);
    settle();
  }
  EXPECT_TRUE(screen->allHiddenNotice()->isVisible());
  EXPECT_TRUE(loaded().filteredGraph->nodes().empty());
  QTest::mouseClick(screen->showAllKindsButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(screen->allHiddenNotice()->isVisible());
  // One click brings back every kind: all nodes return, and the switches follow the filters.
  EXPECT_EQ(loaded().filteredGraph->nodes().size(), sample().nodes().size());
  for (const GraphNodeType type : kGraphNodeTypes) EXPECT_TRUE(panel->typeToggle(type)->isChecked());
}

TEST_F(GraphViewScreenTest, PanelsShowStatusFiltersAndTheSelectedNodesConnections) {
  open();
  GraphFilterPanel* panel = screen->filterPanel();
  EXPECT_TRUE(panel->statusSection()->isVisible());
  // Segment 1 filters by draft, and segment 0, used further down, clears the filter.
  QTest::mouseClick(panel->statusSelector()->segment(1), Qt::LeftButton);
  EXPECT_EQ(loaded().filters.documentStatusFilter, "draft");
  QTest::mouseClick(panel->typeToggle(GraphNodeType::document), Qt::LeftButton);
  EXPECT_FALSE(loaded().filters.showDocuments);
  EXPECT_FALSE(panel->statusSection()->isVisible());
  QTest::mouseClick(panel->typeToggle(GraphNodeType::document), Qt::LeftButton);
  EXPECT_TRUE(panel->statusSection()->isVisible());
  // The status section is gone while documents are hidden, but the choice made in it is kept and
  // shows again when it returns.
  EXPECT_EQ(panel->statusSelector()->selectedIndex(), 1);
  QTest::mouseClick(panel->statusSelector()->segment(0), Qt::LeftButton);
  EXPECT_FALSE(loaded().filters.documentStatusFilter.has_value());

  // Documents and tags hidden: chapter one still shows among Ann's connections.
  QTest::mouseClick(panel->typeToggle(GraphNodeType::document), Qt::LeftButton);
  screen->bloc().add(SelectNode("ann"));
  settle();
  // Ann has two links in sample(), to Bob and to chapter one. Both are counted while documents are
  // switched off, so the panel does not go by the filtered graph.
  const QStringList texts = screen->detailPanel()->texts();
  EXPECT_TRUE(texts.contains("Connections (2)"));
  EXPECT_TRUE(texts.contains("Relationships"));
  EXPECT_TRUE(texts.contains("Characters"));
  EXPECT_THAT(screen->detailPanel()->chips(), ElementsAre("protagonist"));
  ASSERT_TRUE(screen->detailPanel()->openButton());
  EXPECT_EQ(screen->detailPanel()->openButton()->text(), "Open Character");
  QTest::mouseClick(screen->detailPanel()->openButton(), Qt::LeftButton);
  EXPECT_THAT(opened, ElementsAre("character:ann"));

  // A tag offers Focus but no Open button, in line with its context menu, and this one has no
  // metadata to show as chips.
  screen->bloc().add(SelectNode("blue"));
  settle();
  EXPECT_TRUE(screen->detailPanel()->focusButton());
  EXPECT_FALSE(screen->detailPanel()->openButton());
  EXPECT_TRUE(screen->detailPanel()->chips().isEmpty());
  QTest::mouseClick(screen->detailPanel()->focusButton(), Qt::LeftButton);
  EXPECT_EQ(loaded().focusNodeId, "blue");
  // Focusing from the panel starts at depth 2, the same as from the context menu.
  EXPECT_EQ(loaded().focusDepth, 2);
}

// The panel's width holds every kind's name beside its icon and switch.
TEST_F(GraphViewScreenTest, EveryKindsNameFitsTheFilterPanel) {
  open();
  GraphFilterPanel* panel = screen->filterPanel();
  for (const GraphNodeType type : {GraphNodeType::document, GraphNodeType::character, GraphNodeType::location,
                                   GraphNodeType::tag, GraphNodeType::plotline, GraphNodeType::timelineEvent,
                                   GraphNodeType::organization}) {
    SwitchRow* row = panel->typeToggle(type);
    ASSERT_NE(row, nullptr);
    const QLabel* title = nullptr;
    for (const QLabel* label : row->findChildren<QLabel*>()) {
      // A row can hold more labels than its title, so the title is found by its text.
      if (label->text() == row->title()) title = label;
    }
    ASSERT_NE(title, nullptr) << row->title().toStdString();
    // A label narrower than its size hint would have its text cut off. The next check keeps the
    // row itself inside its parent.
    EXPECT_GE(title->width(), title->sizeHint().width()) << row->title().toStdString();
    EXPECT_LE(row->geometry().right(), row->parentWidget()->width()) << row->title().toStdString();
  }
}

TEST_F(GraphViewScreenTest, HelpShowsTheTutorialOnEveryPress) {
  open();
  // Goes round twice, because having closed the tutorial once must not keep the next press from
  // showing it.
  for (int i = 0; i < 2; ++i) {
    QTest::mouseClick(screen->helpButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(visibleTutorials(), 1) << i;
    for (QWidget* w : QApplication::allWidgets()) {
      if (auto* dialog = qobject_cast<tutorials::TutorialDialog*>(w); dialog && dialog->isVisible()) {
        QTest::mouseClick(dialog->gotItButton(), Qt::LeftButton);
      }
    }
    settle();
    EXPECT_EQ(visibleTutorials(), 0);
  }
}

TEST_F(GraphViewScreenTest, ANarrowWindowOpensFiltersInASheetAndShowsDetailsBelow) {
  // 420 wide is narrow enough for the mobile layout, where the side panel is hidden and the
  // filters open in a sheet.
  open(QSize(420, 800));
  EXPECT_TRUE(screen->isMobileLayout());
  EXPECT_TRUE(screen->filtersButton()->isVisible());
  EXPECT_FALSE(screen->filterPanel()->isVisible());
  QTest::mouseClick(screen->filtersButton(), Qt::LeftButton);
  settle();
  ModalLayer* sheet = ModalLayer::openOver(screen);
  ASSERT_TRUE(sheet);
  // The sheet has a filter panel of its own, apart from the hidden one that screen->filterPanel()
  // returns.
  auto* sheetPanel = qobject_cast<GraphFilterPanel*>(sheet->content());
  ASSERT_TRUE(sheetPanel);
  sheetPanel->searchField()->setFocus();
  QTest::keyClicks(sheetPanel->searchField(), QStringLiteral("an"));
  EXPECT_EQ(loaded().filters.searchQuery, "an");
  sheet->finish();
  settle();
  QTest::mouseClick(screen->filtersButton(), Qt::LeftButton);
  settle();
  sheet = ModalLayer::openOver(screen);
  ASSERT_TRUE(sheet);
  // The first sheet is finished, so the text in the new one has to come from the filters held in
  // the bloc.
  EXPECT_EQ(qobject_cast<GraphFilterPanel*>(sheet->content())->searchField()->text(), "an");
  sheet->finish();
  settle();

  screen->bloc().add(SelectNode("ann"));
  settle();
  ASSERT_TRUE(screen->detailArea()->isVisible());
  // Both are mapped to the screen's coordinates: the details start where the canvas ends, with one
  // pixel of play. Their height stays between 200 and 45 percent of the 800 pixel window, which is
  // 360.
  EXPECT_GE(screen->detailArea()->mapTo(screen, QPoint(0, 0)).y(), canvas().mapTo(screen, QPoint(0, canvas().height())).y() - 1);
  EXPECT_GE(screen->detailArea()->height(), 200);
  EXPECT_LE(screen->detailArea()->height(), 800 * 0.45 + 1);
}

// A small story world: every kind and several link kinds.
ProjectGraph storyWorld() {
  std::vector<GraphNode> nodes = {
      GraphNode{"ch1", GraphNodeType::document, "The Lighthouse", 0xFF42A5F5, {{"status", "draft"}, {"wordCount", 3120}}},
      GraphNode{"ch2", GraphNodeType::document, "Low Tide", 0xFF42A5F5, {{"status", "revised"}}},
      GraphNode{"ch3", GraphNodeType::document, "The Storm Wall", 0xFF42A5F5, {}},
      GraphNode{"mara", GraphNodeType::character, "Mara Quell", 0xFFEF5350, {{"role", "protagonist"}}},
      GraphNode{"tobin", GraphNodeType::character, "Tobin Reyes", 0xFFFFA726, {{"role", "supporting"}}},
      GraphNode{"vex", GraphNodeType::character, "Captain Vex", 0xFF7B1FA2, {{"role", "antagonist"}}},
      GraphNode{"harbor", GraphNodeType::location, "Greyhaven Harbor", 0xFF26C6DA, {{"type", "city"}}},
      GraphNode{"isle", GraphNodeType::location, "Gull Isle", 0xFF26C6DA, {}},
      GraphNode{"guild", GraphNodeType::organization, "Lamplighters' Guild", 0xFF5C6BC0, {{"type", "guild"}}},
      GraphNode{"fleet", GraphNodeType::organization, "Black Fleet", 0xFF5C6BC0, {}},
      GraphNode{"tag", GraphNodeType::tag, "Foreshadowing", 0xFF26A69A, {}},
      GraphNode{"plot", GraphNodeType::plotline, "Main Plot", 0xFF7E57C2, {}},
      GraphNode{"ev", GraphNodeType::timelineEvent, "The Great Flood", 0xFFFF7043, {}}};
  auto link = [](const char* a, const char* b, GraphEdgeType type, const char* label = nullptr) {
    // A missing label has to become nullopt explicitly, since a std::string must not be built from
    // a null pointer.
    return GraphEdge{a, b, type, label ? std::optional<std::string>(label) : std::nullopt, 0.5};
  };
  std::vector<GraphEdge> edges = {
      link("mara", "tobin", GraphEdgeType::characterRelationship, "sister"),
      link("mara", "vex", GraphEdgeType::characterRelationship, "rival"),
      link("mara", "harbor", GraphEdgeType::characterLocation),
      link("ch1", "harbor", GraphEdgeType::sceneLocation),
      link("ch2", "isle", GraphEdgeType::sceneLocation),
      link("harbor", "isle", GraphEdgeType::locationLocation),
      link("ch1", "ch2", GraphEdgeType::documentHierarchy),
      link("ch1", "tag", GraphEdgeType::documentTag),
      link("ch3", "tag", GraphEdgeType::documentTag),
      link("plot", "ch1", GraphEdgeType::plotPointScene),
      link("plot", "ch3", GraphEdgeType::plotPointScene),
      link("guild", "tobin", GraphEdgeType::organizationMember),
      link("guild", "harbor", GraphEdgeType::organizationHeadquarters),
      link("fleet", "vex", GraphEdgeType::organizationLeader),
      link("guild", "fleet", GraphEdgeType::organizationRivalry),
      link("ev", "ch3", GraphEdgeType::timelineDocument),
      link("ev", "isle", GraphEdgeType::timelineLocation)};
  return ProjectGraph(std::move(nodes), std::move(edges));
}

// A module-sized graph: 90 nodes of every kind with labels of the lengths a
// module's titles have, linked by a fixed pseudo-random draw.
ProjectGraph ninetyNodes() {
  static const char* const words[] = {"Crown", "Spider", "Vault", "Thornhaven", "Night", "Watch", "Captain",
                                      "Brynn", "Poultice", "Sealed", "Cult", "Shadow", "Forge", "Emerald",
                                      "Pendant", "Chapter", "Appendix", "Mayor", "Rumors", "Giant"};
  // The counts add up to 90, which the test relies on: 46 + 14 + 12 + 8 + 5 + 5.
  const std::pair<GraphNodeType, int> kinds[] = {{GraphNodeType::document, 46}, {GraphNodeType::character, 14},
                                                 {GraphNodeType::location, 12}, {GraphNodeType::timelineEvent, 8},
                                                 {GraphNodeType::plotline, 5},   {GraphNodeType::organization, 5}};
  std::vector<GraphNode> nodes;
  std::uint32_t draw = 12345;
  const auto next = [&draw] {
    // Unsigned arithmetic wraps around by definition, so the sequence is the same on every
    // platform. The low bits of such a generator repeat quickly, and the shift drops them.
    draw = draw * 1664525u + 1013904223u;
    return draw >> 8;
  };
  for (const auto& [type, count] : kinds) {
    for (int i = 0; i < count; ++i) {
      // The 20 has to match the length of words. The remainder by 3 below adds none, one or two
      // more words, for labels of one to three.
      std::string label = words[next() % 20];
      for (int w = static_cast<int>(next() % 3); w > 0; --w) label += std::string(" ") + words[next() % 20];
      // The id comes from the size before the push, so ids run from n0 to n89 and none repeats.
      nodes.push_back(node("n" + std::to_string(nodes.size()), type, label));
    }
  }
  std::vector<GraphEdge> edges;
  for (int i = 0; i < 110; ++i) {
    const std::size_t a = next() % nodes.size(), b = next() % nodes.size();
    // A draw that hits the same node twice is skipped, so the graph has at most 110 edges.
    if (a != b) edges.push_back(edge(nodes[a].id, nodes[b].id));
  }
  return ProjectGraph(std::move(nodes), std::move(edges));
}

// At rest the layout uses the canvas: nodes apart, the view filled, and the
// labels drawn over nothing (the ones with no free place wait for a hover).
TEST_F(GraphViewScreenTest, NinetyNodesSettleSpreadOverTheViewWithLabelsApart) {
  assembler->graph = ninetyNodes();
  open({1280, 800}, AppTheme::lightTheme());
  // Ticks by hand until the simulation stops on its own. The cap, about 333 seconds of layout
  // time, keeps a layout that never rests from hanging the test; the assertion after it then
  // fails.
  for (int i = 0; i < 20000 && screen->simulation().isRunning(); ++i) screen->simulation().tick(1.0 / 60);
  ASSERT_FALSE(screen->simulation().isRunning());
  settle();
  const auto at = places();
  ASSERT_EQ(at.size(), 90u);
  double closest = 1e9;
  for (std::size_t i = 0; i < at.size(); ++i)
    for (std::size_t j = i + 1; j < at.size(); ++j)
      closest = std::min(closest, std::hypot(at[i].second.x() - at[j].second.x(), at[i].second.y() - at[j].second.y()));
  // The closest of all 4005 pairs decides, measured between node centres in layout units and not
  // in pixels on the screen.
  EXPECT_GE(closest, 79.9);

  // The nodes' box as the canvas shows it.
  const QTransform view = canvas().viewTransform();
  QRectF box;
  for (const auto& [id, p] : at) {
    const QPointF w = view.map(p + QPointF(kGraphCanvasOrigin, kGraphCanvasOrigin));
    // A rectangle of zero size is null, and united() ignores null rectangles, so each point gets a
    // tiny size to be counted.
    box = box.isNull() ? QRectF(w, QSizeF(0.001, 0.001)) : box.united(QRectF(w, QSizeF(0.001, 0.001)));
  }
  const QRectF shown(canvas().rect());
  EXPECT_TRUE(shown.adjusted(-1, -1, 1, 1).contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x"
                                                          << box.height();
  // The box has to lie inside the canvas and yet take up at least 35 percent of its area, so a
  // layout shrunk into the middle fails.
  EXPECT_GE(box.width() * box.height(), 0.35 * shown.width() * shown.height());
  // Above 0.6, the zoom at which the painter test already finds node labels.
  EXPECT_GE(canvas().scale(), 0.65);

  GraphPaintInput input;
  input.graph = &assembler->graph;
  // The view transform expects canvas coordinates, so the origin is added here as well.
  for (const auto& [id, p] : at) input.positions.emplace(id, p + QPointF(kGraphCanvasOrigin, kGraphCanvasOrigin));
  input.zoomScale = canvas().scale();
  GraphPainter painter(input);
  QImage image(canvas().size(), QImage::Format_ARGB32_Premultiplied);
  {
    // The inner block ends this painter before another is opened on the same image further down;
    // an image takes only one active painter at a time.
    QPainter p(&image);
    p.setTransform(view);
    painter.paint(p);
  }
  const auto& labels = painter.nodeLabelBoxes();
  int overlaps = 0;
  for (const auto& [id, label] : labels) {
    for (const auto& [other, otherLabel] : labels) overlaps += id < other && label.intersects(otherLabel);
    for (const auto& [other, p] : input.positions) {
      // Each node counts as a 40 by 40 square around its centre, and a label may touch only the
      // square of its own node.
      overlaps += other != id && label.intersects(QRectF(p - QPointF(20, 20), QSizeF(40, 40)));
    }
  }
  EXPECT_EQ(overlaps, 0);
  // Labels may be left out for lack of room, but at least two thirds of the 90 have to be drawn.
  EXPECT_GE(labels.size(), 60u) << canvas().scale();

  // A label left out shows while its node is hovered.
  std::string hidden;
  for (const auto& [id, p] : at)
    if (!labels.contains(id)) hidden = id;
  // If every label found a place there is nothing to hover, and this part is skipped.
  if (!hidden.empty()) {
    input.hoveredNodeId = hidden;
    GraphPainter hovering(input);
    QPainter p(&image);
    p.setTransform(view);
    hovering.paint(p);
    EXPECT_TRUE(hovering.nodeLabelBoxes().contains(hidden));
  }
}

// The screen in the light, dark and e-ink looks and a narrow window with a
// node's details below, laid out to rest; written as pictures when
// TELLWICK_SCREENSHOT_DIR names a folder.
TEST_F(GraphViewScreenTest, PicturesInEveryLook) {
  assembler->graph = storyWorld();
  const struct {
    const char* name;
    ThemeData theme;
    QSize size;
    bool select;
  } looks[] = {{"graph-light.png", AppTheme::lightTheme(), {1280, 800}, true},
               {"graph-dark.png", AppTheme::darkTheme(), {1280, 800}, true},
               {"graph-eink.png", AppTheme::einkLightTheme(), {1280, 800}, false},
               {"graph-narrow-light.png", AppTheme::lightTheme(), {420, 820}, true}};
  for (const auto& look : looks) {
    SCOPED_TRACE(look.name);
    // The old window and its screen go before the application's theme changes, and each look gets
    // a new window, because open() adds a screen to whatever window is there.
    window.reset();
    window = std::make_unique<QWidget>();
    applyTheme(*qApp, look.theme);
    open(look.size, look.theme);
    EXPECT_EQ(canvas().isTicking(), true);
    // Runs the layout to rest or for 2000 ticks, whichever comes first; the picture does not need
    // complete rest.
    for (int i = 0; i < 2000 && screen->simulation().isRunning(); ++i) screen->simulation().tick(1.0 / 60);
    if (look.select) screen->bloc().add(SelectNode("mara"));
    screen->layoutCubit().toggleEdgeLabels();
    settle();
    // Fitted again on the rested layout, for the picture.
    QPointF mean;
    for (const auto& [id, p] : places()) mean += p;
    // centreOn takes a place as the simulation gives it, without the canvas origin added.
    canvas().centreOn(mean / static_cast<double>(places().size()));
    settle();
    const QImage picture = window->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The canvas lies on the look's own surface.
    EXPECT_EQ(canvas().grab().toImage().pixelColor(2, 2), look.theme.colorScheme.surface);
    const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
    // With the variable unset the string is empty and nothing is written, but the checks above
    // still run.
    if (!dir.isEmpty()) {
      EXPECT_TRUE(picture.save(QDir(dir).filePath(QString::fromLatin1(look.name))));
    }
  }
  // The theme belongs to the whole application, so the light one is put back before other tests
  // run.
  applyTheme(*qApp, AppTheme::lightTheme());
}

}  // namespace
}  // namespace tellwick::graph_view
