/*
 * Turns changes to the graph view's settings into new states: each setter copies the current state
 * with one field replaced, so the other settings are kept.
 */
#include "features/graph_view/bloc/graph_layout_cubit.h"

namespace tellwick::graph_view {

GraphLayoutState GraphLayoutState::copyWith(const Changes& c) const {
  GraphLayoutState copy = *this;
  if (c.hoveredNodeId) copy.hoveredNodeId = *c.hoveredNodeId;
  if (c.forceParams) copy.forceParams = *c.forceParams;
  if (c.simulationRunning) copy.simulationRunning = *c.simulationRunning;
  if (c.showEdgeLabels) copy.showEdgeLabels = *c.showEdgeLabels;
  return copy;
}

void GraphLayoutCubit::setForceParam(ForceParamType type, double value) {
  const ForceParams& p = state().forceParams;
  ForceParams next = p;
  switch (type) {
    case ForceParamType::repelStrength: next = p.copyWith(value); break;
    // Values go in by position, so each nullopt stands for an earlier parameter left as it is;
    // centerForce is third and needs two.
    case ForceParamType::linkStrength: next = p.copyWith(std::nullopt, value); break;
    case ForceParamType::centerForce: next = p.copyWith(std::nullopt, std::nullopt, value); break;
    case ForceParamType::linkDistance: next = p.copyWith(std::nullopt, std::nullopt, std::nullopt, value); break;
  }
  emitState(state().copyWith({.forceParams = next}));
}

void GraphLayoutCubit::toggleSimulation() {
  emitState(state().copyWith({.simulationRunning = !state().simulationRunning}));
}

void GraphLayoutCubit::setHoveredNode(std::optional<std::string> nodeId) {
  // Repeated reports of the same node emit nothing.
  if (nodeId == state().hoveredNodeId) return;
  // The outer optional is set even when nodeId is none, so copyWith sees a change and clears the
  // hover.
  emitState(state().copyWith({.hoveredNodeId = std::optional<std::optional<std::string>>(std::move(nodeId))}));
}

void GraphLayoutCubit::toggleEdgeLabels() { emitState(state().copyWith({.showEdgeLabels = !state().showEdgeLabels})); }

}  // namespace tellwick::graph_view
