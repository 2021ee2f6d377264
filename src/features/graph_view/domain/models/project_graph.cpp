/*
 * Gives the graph its text forms and its lookup of edges by node. The name functions turn a kind
 * into a fixed string, and toString builds on them for nodes and edges. The ProjectGraph
 * constructor turns the edge list into one flat index grouped by node id; edgesAt reads a node's
 * share of it, and edgesOf and neighborsOf both go through edgesAt. The index holds positions in
 * edges_, so it is right only while edges_ stays as it was at construction.
 */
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

const char* pluralName(GraphNodeType type) {
  switch (type) {
    case GraphNodeType::document: return "Documents";
    case GraphNodeType::character: return "Characters";
    case GraphNodeType::location: return "Locations";
    case GraphNodeType::organization: return "Organizations";
    case GraphNodeType::tag: return "Tags";
    case GraphNodeType::plotline: return "Plotlines";
    case GraphNodeType::timelineEvent: return "Events";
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

// Counts the edges at each id, turns the counts into start offsets, then puts each edge's index in
// its place. For the edges A-B, B-C and C-C the slots are A 0, B 1, C 2, the counts 1, 2, 2,
// starts_ is 0, 1, 3, 5 and edgeIndex_ is 0 | 0, 1 | 1, 2.
ProjectGraph::ProjectGraph(std::vector<GraphNode> nodes, std::vector<GraphEdge> edges)
    : nodes_(std::move(nodes)), edges_(std::move(edges)) {
  constexpr std::uint32_t kNone = UINT32_MAX;
  slotOf_.reserve(nodes_.size());
  std::vector<std::uint32_t> counts;
  // Slots are numbered as ids first turn up in the edges, not in nodes_, so a node without edges
  // gets none.
  const auto slot = [&](const std::string& id) {
    const auto [at, added] = slotOf_.try_emplace(id, static_cast<std::uint32_t>(counts.size()));
    if (added) counts.push_back(0);
    ++counts[at->second];
    return at->second;
  };
  // Entries 2i and 2i + 1 are the two ends of edge i, so i / 2 below leads back to the edge.
  std::vector<std::uint32_t> ends(2 * edges_.size());
  for (std::size_t i = 0; i < edges_.size(); ++i) {
    ends[2 * i] = slot(edges_[i].sourceId);
    // A self-link is listed once.
    ends[2 * i + 1] = edges_[i].targetId != edges_[i].sourceId ? slot(edges_[i].targetId) : kNone;
  }
  // One entry more than there are slots, so the last slot has an end as well. Without edges this
  // is a single 0 and edgeIndex_ stays empty.
  starts_.assign(counts.size() + 1, 0);
  for (std::size_t s = 0; s < counts.size(); ++s) starts_[s + 1] = starts_[s] + counts[s];
  // The next free place of each slot; starts_ itself must stay unchanged for edgesAt. Walking ends
  // from front to back is what keeps a node's edges in edge order.
  std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
  edgeIndex_.resize(starts_.back());
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (ends[i] != kNone) edgeIndex_[next[ends[i]]++] = static_cast<std::uint32_t>(i / 2);
  }
}

// An id that no edge names gives null and a count of 0. A default-built graph takes that path too,
// before its empty starts_ could be read.
const std::uint32_t* ProjectGraph::edgesAt(const std::string& nodeId, std::size_t& count) const {
  const auto found = slotOf_.find(nodeId);
  if (found == slotOf_.end()) {
    count = 0;
    return nullptr;
  }
  count = starts_[found->second + 1] - starts_[found->second];
  return edgeIndex_.data() + starts_[found->second];
}

std::vector<GraphEdge> ProjectGraph::edgesOf(const std::string& nodeId) const {
  std::vector<GraphEdge> out;
  std::size_t count = 0;
  const std::uint32_t* indices = edgesAt(nodeId, count);
  out.reserve(count);
  for (std::size_t k = 0; k < count; ++k) out.push_back(edges_[indices[k]]);
  return out;
}

// Breadth first, one round per step: with A-B, B-C and C-D, depth 2 from A gives B, then C. Cycles
// end because an id enters the frontier only once.
std::vector<std::string> ProjectGraph::neighborsOf(const std::string& nodeId, int depth) const {
  std::vector<std::string> reached;
  if (depth <= 0) return reached;
  std::unordered_set<std::string> visited{nodeId};
  // Points at strings in edges_ or at the caller's nodeId, which stay put. Pointers into reached
  // would dangle when push_back moves its strings.
  std::vector<const std::string*> frontier{&nodeId};
  for (int step = 0; step < depth && !frontier.empty(); ++step) {
    std::vector<const std::string*> next;
    for (const std::string* id : frontier) {
      std::size_t count = 0;
      const std::uint32_t* indices = edgesAt(*id, count);
      for (std::size_t k = 0; k < count; ++k) {
        const GraphEdge& edge = edges_[indices[k]];
        const std::string& other = edge.sourceId == *id ? edge.targetId : edge.sourceId;
        // Having nodeId in visited from the start keeps it out of the result, and two edges
        // between the same nodes add the neighbour once.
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
