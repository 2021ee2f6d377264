#include "features/graph_view/domain/models/project_graph.h"

#include <unordered_set>

namespace tellwick::graph_view {

const char* displayName(GraphNodeType type) {
  switch (type) {
    case GraphNodeType::document: return "Document";
    case GraphNodeType::character: return "Character";
    case GraphNodeType::location: return "Location";
    case GraphNodeType::organization: return "Organization";
    case GraphNodeType::tag: return "Tag";
    case GraphNodeType::plotline: return "Plotline";
    case GraphNodeType::timelineEvent: return "Event";
  }
  return "";
}

const char* enumName(GraphNodeType type) {
  switch (type) {
    case GraphNodeType::document: return "document";
    case GraphNodeType::character: return "character";
    case GraphNodeType::location: return "location";
    case GraphNodeType::organization: return "organization";
    case GraphNodeType::tag: return "tag";
    case GraphNodeType::plotline: return "plotline";
    case GraphNodeType::timelineEvent: return "timelineEvent";
  }
  return "";
}

const char* enumName(GraphEdgeType type) {
  switch (type) {
    case GraphEdgeType::characterRelationship: return "characterRelationship";
    case GraphEdgeType::documentBookmark: return "documentBookmark";
    case GraphEdgeType::documentHierarchy: return "documentHierarchy";
    case GraphEdgeType::documentTag: return "documentTag";
    case GraphEdgeType::plotPointScene: return "plotPointScene";
    case GraphEdgeType::characterLocation: return "characterLocation";
    case GraphEdgeType::sceneLocation: return "sceneLocation";
    case GraphEdgeType::locationLocation: return "locationLocation";
    case GraphEdgeType::organizationLeader: return "organizationLeader";
    case GraphEdgeType::organizationMember: return "organizationMember";
    case GraphEdgeType::organizationHeadquarters: return "organizationHeadquarters";
    case GraphEdgeType::organizationTerritory: return "organizationTerritory";
    case GraphEdgeType::organizationAlliance: return "organizationAlliance";
    case GraphEdgeType::organizationRivalry: return "organizationRivalry";
    case GraphEdgeType::organizationHierarchy: return "organizationHierarchy";
    case GraphEdgeType::timelineDocument: return "timelineDocument";
    case GraphEdgeType::timelineCharacter: return "timelineCharacter";
    case GraphEdgeType::timelineLocation: return "timelineLocation";
    case GraphEdgeType::timelineConnection: return "timelineConnection";
  }
  return "";
}

std::string GraphNode::toString() const {
  return "GraphNode(" + std::string(enumName(type)) + ":" + label + ")";
}

std::string GraphEdge::toString() const {
  return "GraphEdge(" + sourceId + " --[" + enumName(type) + "]--> " + targetId + ")";
}

ProjectGraph::ProjectGraph(std::vector<GraphNode> nodes, std::vector<GraphEdge> edges)
    : nodes_(std::move(nodes)), edges_(std::move(edges)) {
  edgesByNode_.reserve(nodes_.size());
  for (std::size_t i = 0; i < edges_.size(); ++i) {
    edgesByNode_[edges_[i].sourceId].push_back(i);
    // A self-link is listed once.
    if (edges_[i].targetId != edges_[i].sourceId) edgesByNode_[edges_[i].targetId].push_back(i);
  }
}

std::vector<GraphEdge> ProjectGraph::edgesOf(const std::string& nodeId) const {
  std::vector<GraphEdge> out;
  const auto found = edgesByNode_.find(nodeId);
  if (found == edgesByNode_.end()) return out;
  out.reserve(found->second.size());
  for (std::size_t index : found->second) out.push_back(edges_[index]);
  return out;
}

std::vector<std::string> ProjectGraph::neighborsOf(const std::string& nodeId, int depth) const {
  std::vector<std::string> reached;
  if (depth <= 0) return reached;
  std::unordered_set<std::string> visited{nodeId};
  std::vector<const std::string*> frontier{&nodeId};
  for (int step = 0; step < depth && !frontier.empty(); ++step) {
    std::vector<const std::string*> next;
    for (const std::string* id : frontier) {
      const auto found = edgesByNode_.find(*id);
      if (found == edgesByNode_.end()) continue;
      for (std::size_t index : found->second) {
        const GraphEdge& edge = edges_[index];
        const std::string& other = edge.sourceId == *id ? edge.targetId : edge.sourceId;
        if (visited.insert(other).second) {
          reached.push_back(other);
          next.push_back(&other);
        }
      }
    }
    frontier = std::move(next);
  }
  return reached;
}

}  // namespace tellwick::graph_view
