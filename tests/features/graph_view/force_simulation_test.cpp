/*
 * Checks the force layout of the graph one frame at a time, against positions worked out by hand
 * or by a plain double loop, and then the cubit that holds the view's layout settings. A
 * simulation is first given ids and links, then stepped with tick, which moves the free nodes and
 * leaves pinned ones in place. To set a free node at an exact spot, the tests pin it there and
 * unpin it at once. Most forces can be switched off through the parameters, which lets a test look
 * at one alone.
 */
#include "features/graph_view/data/force_simulation.h"

#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "features/graph_view/bloc/graph_layout_cubit.h"

namespace tellwick::graph_view {
namespace {

constexpr double kFrame = 1.0 / 60.0;

TEST(ForceSimulationTest, OneFreeNodeIsPulledToTheCentreAndComesToRest) {
  ForceSimulation simulation;
  int told = 0;
  simulation.addListener([&] { ++told; });
  EXPECT_FALSE(simulation.tick(kFrame));  // no nodes: nobody told
  EXPECT_EQ(told, 0);
  simulation.initialize({}, {"a"});
  simulation.pinNode("a", {100, 0});
  simulation.unpinNode("a");
  simulation.start();
  // The step takes the node from 100 to about 99.99953, slow enough to count as rest. The tick
  // returns false and clears the running state, but still tells the listener about the move.
  EXPECT_FALSE(simulation.tick(kFrame));
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(simulation.isRunning());
  // Force (-2, 0), velocity -2/60 * 0.85, then one frame of it.
  EXPECT_NEAR(simulation.positionOf("a")->x(), 99.9995278, 1e-7);
  EXPECT_DOUBLE_EQ(simulation.positionOf("a")->y(), 0);
}

TEST(ForceSimulationTest, SpringsRepulsionAndPins) {
  ForceSimulation simulation;
  // With repulsion and the pull to the centre at zero, only the spring is left to move b.
  simulation.setParams(ForceParams{.repelStrength = 0, .centerForce = 0});
  simulation.initialize({{"a", "b"}}, {"a", "b"});
  simulation.pinNode("a", {-150, 0});
  simulation.pinNode("b", {150, 0});
  simulation.unpinNode("b");
  // The nodes are 300 apart and the spring's rest length is 150, so the force on b is 15. One
  // frame moves it by 15 * 0.85 / 3600, about 0.0035.
  simulation.tick(kFrame);
  // 0.1 * (300 - 150) towards a, integrated once.
  EXPECT_NEAR(simulation.positionOf("b")->x(), 150 - 15 * kFrame * 0.85 * kFrame, 1e-9);
  EXPECT_DOUBLE_EQ(simulation.positionOf("a")->x(), -150);

  // Closer than one unit: no push. A pinned node still pushes the others.
  ForceSimulation close;
  close.setParams(ForceParams{.centerForce = 0});
  close.initialize({}, {"a", "b", "c"});
  // These two are about 0.42 apart, below the limit of 1, so they do not push each other. The only
  // push on a comes from c, 49.7 away, with a force of 300 / 49.7², about 0.12, to the left.
  close.pinNode("a", {0.3, 0});
  close.pinNode("b", {0, 0.3});
  close.pinNode("c", {50, 0});
  close.unpinNode("a");
  close.unpinNode("c");
  close.tick(kFrame);
  EXPECT_GT(close.positionOf("c")->x(), 50);
  EXPECT_NEAR(close.positionOf("a")->x(), 0.3 - 300.0 / (49.7 * 49.7) * kFrame * 0.85 * kFrame, 1e-9);
  EXPECT_TRUE(close.isNodePinned("b"));
  EXPECT_DOUBLE_EQ(close.positionOf("b")->y(), 0.3);
}

// Enough nodes for the four-at-a-time pair loop and its tail, with a few
// pairs closer than 1 among them: one step against every pair summed here.
TEST(ForceSimulationTest, RepulsionSumsEveryPairOnce) {
  ForceSimulation simulation;
  simulation.setParams(ForceParams{.centerForce = 0});
  std::vector<std::string> ids;
  for (int i = 0; i < 23; ++i) ids.push_back("n" + std::to_string(i));
  simulation.initialize({}, ids);
  for (int i = 0; i < 23; ++i) {
    // Every fifth node goes on a short line, x from 0 to 0.8 at y 0.1, so those five are all
    // closer than 1 to each other. The others are spread out by the cosine and sine.
    const double x = i % 5 == 0 ? 0.2 * i / 5 : 37.0 * std::cos(i * 1.3) + i;
    simulation.pinNode(ids[i], {x, i % 5 == 0 ? 0.1 : 29.0 * std::sin(i * 0.7)});
    simulation.unpinNode(ids[i]);
  }
  // Forces come from the positions before the step, so these must be copied before the tick moves
  // anything.
  const auto before = simulation.positions();
  simulation.tick(kFrame);
  const auto after = simulation.positions();
  for (int i = 0; i < 23; ++i) {
    QPointF force;
    for (int j = 0; j < 23; ++j) {
      const QPointF d = before[j].second - before[i].second;
      const double s = QPointF::dotProduct(d, d);
      if (j == i || s < 1) continue;
      // The vector d points to the other node and has length sqrt(s). Dividing by s * sqrt(s)
      // leaves a push of 300 / s, and subtracting turns it away from that node.
      force -= d * (300 / (s * std::sqrt(s)));
    }
    const QPointF expected = before[i].second + force * kFrame * 0.85 * kFrame;
    SCOPED_TRACE(i);
    EXPECT_NEAR(after[i].second.x(), expected.x(), 1e-12);
    EXPECT_NEAR(after[i].second.y(), expected.y(), 1e-12);
  }
}

TEST(ForceSimulationTest, TheStartLayoutIsSeededAndSyncKeepsWhatItHolds) {
  ForceSimulation first;
  ForceSimulation second;
  first.initialize({}, {"a", "b", "c"});
  second.initialize({}, {"a", "b", "c"});
  // Two simulations given the same ids start in the same places, so a graph opens with the same
  // layout each time.
  EXPECT_EQ(first.positions(), second.positions());
  for (const auto& [id, p] : first.positions()) {
    EXPECT_LE(std::abs(p.x()), 200);
    EXPECT_LE(std::abs(p.y()), 200);
  }
  first.pinNode("a", {7, 7});
  // Some ticks move "b" off its starting place, so that a sync which laid it out afresh would show
  // up below.
  for (int i = 0; i < 5; ++i) first.tick(kFrame);
  const auto moved = first.positions();
  // Drops "c" and adds "d" in one call; the pin on "a" and the places of "a" and "b" have to
  // survive it.
  first.syncNodes({{"a", "d"}}, {"a", "b", "d"});
  EXPECT_TRUE(first.isNodePinned("a"));
  EXPECT_EQ(first.positionOf("a"), moved[0].second);
  EXPECT_EQ(first.positionOf("b"), moved[1].second);
  EXPECT_FALSE(first.positionOf("c"));
  // "d" starts where initialize puts the third id.
  ForceSimulation fresh;
  fresh.initialize({}, {"a", "b", "d"});
  EXPECT_EQ(first.positionOf("d"), fresh.positionOf("d"));
  EXPECT_DOUBLE_EQ(first.alpha(), 1.0);
}

TEST(ForceSimulationTest, PerturbJigglesFreeNodesAndRestarts) {
  ForceSimulation simulation;
  simulation.initialize({}, {"a", "b"});
  simulation.pinNode("b", {5, 5});
  const auto before = simulation.positions();
  simulation.perturb();
  // Nothing called start here, so perturb itself sets the simulation running.
  EXPECT_TRUE(simulation.isRunning());
  const auto after = simulation.positions();
  EXPECT_LE(std::abs(after[0].second.x() - before[0].second.x()), 10);
  EXPECT_LE(std::abs(after[0].second.y() - before[0].second.y()), 10);
  EXPECT_EQ(after[1].second, QPointF(5, 5));
}

TEST(ForceSimulationTest, TheLayoutOfARingComesToRest) {
  ForceSimulation simulation;
  std::vector<std::string> ids;
  std::vector<SimulationLink> links;
  for (int i = 0; i < 30; ++i) ids.push_back("n" + std::to_string(i));
  // The remainder links n29 back to n0 and closes the ring.
  for (int i = 0; i < 30; ++i) links.push_back({ids[i], ids[(i + 1) % 30]});
  simulation.initialize(links, ids);
  simulation.start();
  int steps = 0;
  while (simulation.tick(kFrame) && steps < 5000) ++steps;
  // The cap on steps turns a layout that does not settle into a failure instead of an endless
  // loop.
  EXPECT_LT(steps, 5000);
  EXPECT_FALSE(simulation.isRunning());
}

TEST(ForceSimulationTest, SeparatePushesCloseNodesApartAndLeavesPinsAndFarNodes) {
  struct Case {
    const char* name;
    std::vector<QPointF> places;
    std::vector<bool> pinned;
  };
  // Twelve nodes on one spot give no direction to push in, so they must be split some other way.
  // The node at (3, 4) is 5 from the pin and has to make the whole way to 64 alone, since the pin
  // stays put.
  const Case cases[] = {
      {"all on one spot", std::vector<QPointF>(12, QPointF(5, 5)), std::vector<bool>(12, false)},
      {"a clump in a row", {{0, 0}, {10, 0}, {20, 0}, {30, 1}, {40, 0}}, {false, false, false, false, false}},
      {"a free node on a pin", {{0, 0}, {3, 4}}, {true, false}},
      {"already apart", {{0, 0}, {100, 0}, {0, 100}}, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForceSimulation sim;
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < c.places.size(); ++i) ids.push_back("n" + std::to_string(i));
    sim.initialize({}, ids);
    for (std::size_t i = 0; i < c.places.size(); ++i) {
      sim.pinNode(ids[i], c.places[i]);
      if (!c.pinned[i]) sim.unpinNode(ids[i]);
    }
    // Also true for nodes that were already apart, so the result does not say that something
    // moved.
    EXPECT_TRUE(sim.separate(64));
    const auto after = sim.positions();
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (c.pinned[i]) { EXPECT_EQ(after[i].second, c.places[i]) << i; }
      for (std::size_t j = i + 1; j < after.size(); ++j) {
        // Asks for 63.9 rather than 64, which leaves 0.1 for what remains after the last
        // correction.
        EXPECT_GE(std::hypot(after[i].second.x() - after[j].second.x(), after[i].second.y() - after[j].second.y()), 63.9)
            << i << " and " << j;
      }
    }
    if (std::string(c.name) == "already apart") {
      for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].second, c.places[i]);
    }
  }
}

TEST(GraphLayoutCubitTest, ChangesOneSettingAtATime) {
  GraphLayoutCubit cubit;
  int emitted = 0;
  auto subscription = cubit.stream().listen([&](const GraphLayoutState&) { ++emitted; });
  // The expected value names only linkDistance, so the comparison also shows that the other
  // parameters kept their defaults.
  cubit.setForceParam(ForceParamType::linkDistance, 200);
  EXPECT_EQ(cubit.state().forceParams, (ForceParams{.linkDistance = 200}));
  cubit.setHoveredNode("a");
  cubit.setHoveredNode("a");  // the same: nothing
  // One for the link distance and one for the first hover; setting the same node again emits
  // nothing.
  EXPECT_EQ(emitted, 2);
  cubit.setHoveredNode(std::nullopt);
  EXPECT_FALSE(cubit.state().hoveredNodeId);
  cubit.toggleSimulation();
  cubit.toggleEdgeLabels();
  EXPECT_FALSE(cubit.state().simulationRunning);
  EXPECT_TRUE(cubit.state().showEdgeLabels);
}

}  // namespace
}  // namespace tellwick::graph_view
