#pragma once

#include <cstdint>

namespace tellwick::graph_view {

enum class GraphEdgeType : std::uint8_t {
  characterRelationship,
  documentBookmark,
  documentHierarchy,
  documentTag,
  plotPointScene,
  characterLocation,
  sceneLocation,
  locationLocation,
  organizationLeader,
  organizationMember,
  organizationHeadquarters,
  organizationTerritory,
  organizationAlliance,
  organizationRivalry,
  organizationHierarchy,
  timelineDocument,
  timelineCharacter,
  timelineLocation,
  timelineConnection,
};

// The enum's own name ("documentTag"), for text forms and the side panels' groups.
const char* enumName(GraphEdgeType type);

}  // namespace tellwick::graph_view
