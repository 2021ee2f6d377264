#pragma once

#include <QVariantMap>

#include <cstdint>
#include <string>

#include "features/graph_view/domain/models/graph_node_type.h"

namespace tellwick::graph_view {

// One row of the project as a node: its id, kind, name or title, display
// colour (ARGB) and the few row values the panels show ("role", "type",
// "status", "wordCount", "documentType", "plotlineId").
struct GraphNode {
  std::string id;
  GraphNodeType type = GraphNodeType::document;
  std::string label;
  std::uint32_t color = 0;
  QVariantMap metadata;

  // "GraphNode(<type>:<label>)"
  std::string toString() const;
  friend bool operator==(const GraphNode&, const GraphNode&) = default;
};

}  // namespace tellwick::graph_view
