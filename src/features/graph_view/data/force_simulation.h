#pragma once

// The graph's force-directed layout: every pair of nodes repels (inverse
// square), every link is a spring with a rest length, every node is pulled
// weakly to the origin. One tick per frame while it runs; it stops itself
// once every free node is slower than the rest threshold. Pinned nodes stay
// put but still push and pull the others.

#include <QPointF>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tellwick::graph_view {

struct ForceParams {
  double repelStrength = 300;
  double linkStrength = 0.1;
  double centerForce = 0.02;
  double linkDistance = 150;

  ForceParams copyWith(std::optional<double> repelStrength = std::nullopt,
                       std::optional<double> linkStrength = std::nullopt,
                       std::optional<double> centerForce = std::nullopt,
                       std::optional<double> linkDistance = std::nullopt) const;
  friend bool operator==(const ForceParams&, const ForceParams&) = default;
};

enum class ForceParamType : std::uint8_t { repelStrength, linkStrength, centerForce, linkDistance };

struct SimulationLink {
  std::string sourceId;
  std::string targetId;
  friend bool operator==(const SimulationLink&, const SimulationLink&) = default;
};

class ForceSimulation {
 public:
  static constexpr double kVelocityDamping = 0.85;
  static constexpr double kAlphaDecay = 0.995;
  static constexpr double kRestThreshold = 0.5;

  // Every node anew at its seeded start place (the same ids, the same
  // layout), alpha 1; the running flag stays as it is.
  void initialize(std::vector<SimulationLink> links, const std::vector<std::string>& nodeIds);
  // Like initialize, but the nodes already held keep their position,
  // velocity and pin; new ids start where initialize would put them at their
  // place in the list, and ids not given are dropped. Alpha returns to 1.
  void syncNodes(std::vector<SimulationLink> links, const std::vector<std::string>& nodeIds);

  // One step of `dt` seconds: whether the layout still moves. False (and
  // stopped) once at rest; false at once, telling no one, without nodes.
  bool tick(double dt);
  void start() { running_ = true; }
  void stop() { running_ = false; }
  bool isRunning() const { return running_; }
  double alpha() const { return alpha_; }
  // Free nodes moved by at most 10 units per axis; alpha 1, running.
  void perturb();
  // Free nodes moved away from (or towards) `centre` by `factor`; the
  // running flag and alpha stay as they are.
  void spread(QPointF centre, double factor);
  // Pushes apart free nodes closer than `minDistance` (a pinned one stays and
  // its neighbour moves the whole way), a few rounds at most: whether every
  // pair with a free node is then that far apart.
  bool separate(double minDistance, int maxRounds = 200);

  void pinNode(const std::string& id, QPointF position);
  void unpinNode(const std::string& id);
  bool isNodePinned(const std::string& id) const;

  // Positions in node order.
  std::vector<std::pair<std::string, QPointF>> positions() const;
  std::optional<QPointF> positionOf(const std::string& id) const;
  std::size_t nodeCount() const { return ids_.size(); }

  void setParams(const ForceParams& params) { params_ = params; }
  const ForceParams& params() const { return params_; }

  // Told after every step; the handle removes the listener.
  int addListener(std::function<void()> listener);
  void removeListener(int handle);

 private:
  void resolveLinks();

  ForceParams params_;
  bool running_ = false;
  double alpha_ = 1.0;
  std::vector<std::string> ids_;
  std::unordered_map<std::string, std::size_t> indexOf_;
  // Flat per-node arrays: the pair loop touches nothing else.
  std::vector<double> x_, y_, vx_, vy_, fx_, fy_;
  std::vector<char> pinned_;
  std::vector<SimulationLink> links_;
  std::vector<std::pair<std::size_t, std::size_t>> resolvedLinks_;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int nextListener_ = 0;
};

}  // namespace tellwick::graph_view
