#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/graph_view/domain/models/graph_edge.h"
#include "features/graph_view/domain/models/graph_node.h"

namespace tellwick::graph_view {

// A project's nodes and edges in assembly order, never changed once built.
// Graphs compare by identity (callers hold them by shared pointer); filtering
// builds new graphs from copies of the same values.
class ProjectGraph {
 public:
  ProjectGraph() = default;
  ProjectGraph(std::vector<GraphNode> nodes, std::vector<GraphEdge> edges);

  const std::vector<GraphNode>& nodes() const { return nodes_; }
  const std::vector<GraphEdge>& edges() const { return edges_; }

  // The edges with `nodeId` at either end, in edge order.
  std::vector<GraphEdge> edgesOf(const std::string& nodeId) const;
  // The ids reachable from `nodeId` in at most `depth` steps either way, in
  // the order they were reached, never `nodeId` itself; empty for depth <= 0.
  std::vector<std::string> neighborsOf(const std::string& nodeId, int depth) const;

 private:
  std::vector<GraphNode> nodes_;
  std::vector<GraphEdge> edges_;
  // The indices of a node's edges, in edge order, are
  // edgeIndex_[starts_[slot] .. starts_[slot + 1]) for the slot of its id:
  // built once, so a neighbourhood costs its edges, not the graph's per
  // frontier node, and building costs no list per node.
  const std::uint32_t* edgesAt(const std::string& nodeId, std::size_t& count) const;
  std::unordered_map<std::string, std::uint32_t> slotOf_;
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> edgeIndex_;
};

}  // namespace tellwick::graph_view
