#pragma once

#include <optional>
#include <string>

#include "features/graph_view/domain/models/graph_edge_type.h"

namespace tellwick::graph_view {

// A link the project's data records between two nodes. Both ends are nodes of
// the graph; consumers treat the direction as undirected.
struct GraphEdge {
  std::string sourceId;
  std::string targetId;
  GraphEdgeType type = GraphEdgeType::characterRelationship;
  std::optional<std::string> label;
  double weight = 0.5;

  // "GraphEdge(<sourceId> --[<type>]--> <targetId>)"
  std::string toString() const;
  friend bool operator==(const GraphEdge&, const GraphEdge&) = default;
};

}  // namespace tellwick::graph_view
