#pragma once

#include <array>
#include <cstdint>

namespace tellwick::graph_view {

// The kinds in the order the graph lists them and the filters show them.
enum class GraphNodeType : std::uint8_t { document, character, location, organization, tag, plotline, timelineEvent };

inline constexpr std::array<GraphNodeType, 7> kGraphNodeTypes = {
    GraphNodeType::document, GraphNodeType::character, GraphNodeType::location,     GraphNodeType::organization,
    GraphNodeType::tag,      GraphNodeType::plotline,  GraphNodeType::timelineEvent};

// The word the views show for the kind.
const char* displayName(GraphNodeType type);
// The enum's own name ("timelineEvent"), for text forms.
const char* enumName(GraphNodeType type);

}  // namespace tellwick::graph_view
