#pragma once

#include <array>
#include <cstdint>

namespace tellwick::graph_view {

// The kinds in the order the graph lists them and the filters show them.
enum class GraphNodeType : std::uint8_t { document, character, location, organization, tag, plotline, timelineEvent };

inline constexpr std::array<GraphNodeType, 7> kGraphNodeTypes = {
    GraphNodeType::document, GraphNodeType::character, GraphNodeType::location,     GraphNodeType::organization,
    GraphNodeType::tag,      GraphNodeType::plotline,  GraphNodeType::timelineEvent};

// The colour a node of the kind takes when its record names none (a draft
// document, a supporting character, an event off every plotline): what the
// graph paints and what its legend shows.
constexpr std::uint32_t graphNodeKindColor(GraphNodeType type) {
  switch (type) {
    case GraphNodeType::document: return 0xFFFFC107;
    case GraphNodeType::character: return 0xFF4CAF50;
    case GraphNodeType::location: return 0xFF607D8B;
    case GraphNodeType::organization: return 0xFF5C6BC0;
    case GraphNodeType::tag: return 0xFF9C27B0;
    case GraphNodeType::plotline: return 0xFF3F51B5;
    case GraphNodeType::timelineEvent: return 0xFF78909C;
  }
  return 0xFF9E9E9E;
}

// How the graph picks the colours of the kind's nodes when they are not one
// colour for all ("by role"), or none when every node of the kind takes
// graphNodeKindColor: the legend says this instead of showing a colour the
// nodes may not have.
constexpr const char* graphNodeColourSource(GraphNodeType type) {
  switch (type) {
    case GraphNodeType::document: return "by status or label";
    case GraphNodeType::character: return "by role";
    case GraphNodeType::tag: return "their own colours";
    case GraphNodeType::plotline: return "their own colours";
    case GraphNodeType::timelineEvent: return "by plotline";
    case GraphNodeType::location:
    case GraphNodeType::organization: return nullptr;
  }
  return nullptr;
}

// The word the views show for the kind.
const char* displayName(GraphNodeType type);
// The same for several ("Characters").
const char* pluralName(GraphNodeType type);
// The enum's own name ("timelineEvent"), for text forms.
const char* enumName(GraphNodeType type);

}  // namespace tellwick::graph_view
