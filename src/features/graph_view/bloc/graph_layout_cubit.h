#pragma once

// The graph view's layout settings: the four force parameters, the hovered
// node, the pause switch and whether edge labels are drawn. The view copies
// the parameters into its simulation. Made by the graph screen, one each.

#include <optional>
#include <string>

#include "features/graph_view/data/force_simulation.h"
#include "platform/state/cubit.h"

namespace tellwick::graph_view {

struct GraphLayoutState {
  std::optional<std::string> hoveredNodeId;
  ForceParams forceParams;
  // The writer's pause switch; it stays on while the simulation rests.
  bool simulationRunning = true;
  bool showEdgeLabels = false;

  struct Changes {
    // Set to a none to clear the hover; left unset it stays.
    std::optional<std::optional<std::string>> hoveredNodeId{};
    std::optional<ForceParams> forceParams{};
    std::optional<bool> simulationRunning{};
    std::optional<bool> showEdgeLabels{};
  };
  GraphLayoutState copyWith(const Changes& changes) const;
  friend bool operator==(const GraphLayoutState&, const GraphLayoutState&) = default;
};

class GraphLayoutCubit : public Cubit<GraphLayoutState> {
 public:
  GraphLayoutCubit() : Cubit(GraphLayoutState{}) {}

  void setForceParam(ForceParamType type, double value);
  void toggleSimulation();
  void setHoveredNode(std::optional<std::string> nodeId);
  void toggleEdgeLabels();
};

}  // namespace tellwick::graph_view
