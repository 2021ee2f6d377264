/*
 * Answers the graph screen's events, each by emitting one or more whole new states. LoadGraph
 * assembles the project's graph and starts a fresh GraphLoaded; the other events copy the current
 * GraphLoaded, change what they concern and emit the copy, and do nothing in any other state.
 * Whatever affects visibility goes through applyGraphFilters, which derives the shown graph from
 * the full one and leaves the full one untouched. RefreshGraph assembles again but keeps the
 * filters, focus and selection.
 */
#include "features/graph_view/bloc/graph_bloc.h"

#include <QString>

#include <unordered_set>

#include "core/errors/error_sanitizer.h"
#include "platform/log/debug_log.h"

namespace tellwick::graph_view {

namespace {

constexpr char kLoadFailed[] = "Failed to load graph: ";

}  // namespace

GraphFilters GraphFilters::copyWith(const Changes& c) const {
  GraphFilters copy = *this;
  if (c.showDocuments) copy.showDocuments = *c.showDocuments;
  if (c.showCharacters) copy.showCharacters = *c.showCharacters;
  if (c.showLocations) copy.showLocations = *c.showLocations;
  if (c.showOrganizations) copy.showOrganizations = *c.showOrganizations;
  if (c.showTags) copy.showTags = *c.showTags;
  if (c.showPlotlines) copy.showPlotlines = *c.showPlotlines;
  if (c.showTimelineEvents) copy.showTimelineEvents = *c.showTimelineEvents;
  if (c.showOrphans) copy.showOrphans = *c.showOrphans;
  if (c.searchQuery) copy.searchQuery = *c.searchQuery;
  // The dereference takes off only the outer optional, so a set outer holding none copies that
  // none over the old status.
  if (c.documentStatusFilter) copy.documentStatusFilter = *c.documentStatusFilter;
  return copy;
}

// There is no default case, so compilers that warn about switches can point out a kind added
// later. Without a case, its nodes fall to the final return and stay hidden.
bool GraphFilters::shows(GraphNodeType type) const {
  switch (type) {
    case GraphNodeType::document: return showDocuments;
    case GraphNodeType::character: return showCharacters;
    case GraphNodeType::location: return showLocations;
    case GraphNodeType::organization: return showOrganizations;
    case GraphNodeType::tag: return showTags;
    case GraphNodeType::plotline: return showPlotlines;
    case GraphNodeType::timelineEvent: return showTimelineEvents;
  }
  return false;
}

GraphPtr applyGraphFilters(const ProjectGraph& graph, const GraphFilters& filters,
                           const std::optional<std::string>& focusNodeId, int depth, bool local) {
  // Unset means no restriction, which differs from an empty set that would drop every node. A
  // local view without a focus therefore shows the whole graph.
  std::optional<std::unordered_set<std::string>> neighbourhood;
  if (local && focusNodeId) {
    const auto reached = graph.neighborsOf(*focusNodeId, depth);
    neighbourhood.emplace(reached.begin(), reached.end());
    // Added by hand so that the focus counts as part of its own neighbourhood; it must still pass
    // the kind, status and search tests below.
    neighbourhood->insert(*focusNodeId);
  }
  const QString query = QString::fromStdString(filters.searchQuery).toLower();
  std::vector<const GraphNode*> kept;
  for (const GraphNode& node : graph.nodes()) {
    if (!filters.shows(node.type)) continue;
    // Only documents are held to the status: with "draft" set, a character still passes and a
    // "final" document does not.
    if (filters.documentStatusFilter && node.type == GraphNodeType::document &&
        node.metadata.value(QStringLiteral("status")).toString().toStdString() != *filters.documentStatusFilter)
      continue;
    if (!query.isEmpty() && !QString::fromStdString(node.label).toLower().contains(query)) continue;
    if (neighbourhood && !neighbourhood->contains(node.id)) continue;
    kept.push_back(&node);
  }
  std::unordered_set<std::string> keptIds;
  for (const GraphNode* node : kept) keptIds.insert(node->id);
  std::vector<GraphEdge> edges;
  for (const GraphEdge& edge : graph.edges()) {
    // Both ends must be kept, so the result never holds an edge to a node it lacks.
    if (keptIds.contains(edge.sourceId) && keptIds.contains(edge.targetId)) edges.push_back(edge);
  }
  std::unordered_set<std::string> linked;
  // Links are counted among the surviving edges, not in the full graph. If A is joined only to B
  // and B's kind is hidden, A is an orphan here. Dropping orphans cannot strand an edge, since a
  // node with a surviving edge is in this set.
  if (!filters.showOrphans) {
    for (const GraphEdge& edge : edges) {
      linked.insert(edge.sourceId);
      linked.insert(edge.targetId);
    }
  }
  std::vector<GraphNode> nodes;
  nodes.reserve(kept.size());
  for (const GraphNode* node : kept) {
    if (filters.showOrphans || linked.contains(node->id)) nodes.push_back(*node);
  }
  return std::make_shared<const ProjectGraph>(std::move(nodes), std::move(edges));
}

GraphBloc::GraphBloc(std::shared_ptr<GraphAssembler> assembler)
    : Bloc(GraphInitial{}), assembler_(std::move(assembler)) {
  on<LoadGraph>([this](const LoadGraph& e, Emit& emitter) {
    // Replaces any GraphLoaded, so a load starts over with default filters and no selection or
    // focus.
    emitter(GraphLoading{});
    auto graph = assembler_->assemble(e.projectId);
    if (!graph) {
      // The log gets the error's log text, while the writer sees only the sanitized message.
      logDebug(QStringLiteral("GraphBloc LoadGraph error: %1").arg(QString::fromStdString(graph.error().logText())));
      const QString reason = sanitizeErrorForDisplay(ErrorInfo(QString::fromStdString(graph.error().message())));
      emitter(GraphError{kLoadFailed + reason.toStdString()});
      return;
    }
    GraphLoaded loaded;
    loaded.projectId = e.projectId;
    loaded.fullGraph = graph.value();
    // The default filters hide no node, so both pointers share one graph until a filter or focus
    // event builds a filtered copy.
    loaded.filteredGraph = graph.value();
    emitter(std::move(loaded));
  });
  on<SelectNode>([this](const SelectNode& e, Emit& emitter) {
    const auto* loaded = std::get_if<GraphLoaded>(&state());
    if (!loaded) return;
    GraphLoaded next = *loaded;
    next.selectedNodeId = e.nodeId;
    emitter(std::move(next));
  });
  on<ClearSelection>([this](const ClearSelection&, Emit& emitter) {
    const auto* loaded = std::get_if<GraphLoaded>(&state());
    if (!loaded) return;
    GraphLoaded next = *loaded;
    next.selectedNodeId.reset();
    emitter(std::move(next));
  });
  on<UpdateFilters>([this](const UpdateFilters& e, Emit& emitter) {
    const auto* loaded = std::get_if<GraphLoaded>(&state());
    if (!loaded) return;
    GraphLoaded next = *loaded;
    next.filters = e.filters;
    // Filtering starts from the full graph each time, so loosening a filter brings nodes back.
    next.filteredGraph =
        applyGraphFilters(*next.fullGraph, next.filters, next.focusNodeId, next.focusDepth, next.isLocalGraph);
    emitter(std::move(next));
  });
  on<FocusNode>([this](const FocusNode& e, Emit& emitter) {
    const auto* loaded = std::get_if<GraphLoaded>(&state());
    if (!loaded) return;
    GraphLoaded next = *loaded;
    next.filteredGraph = applyGraphFilters(*next.fullGraph, next.filters, e.nodeId, e.depth, true);
    next.focusNodeId = e.nodeId;
    next.focusDepth = e.depth;
    next.isLocalGraph = true;
    emitter(std::move(next));
  });
  on<ClearFocus>([this](const ClearFocus&, Emit& emitter) {
    const auto* loaded = std::get_if<GraphLoaded>(&state());
    if (!loaded) return;
    GraphLoaded next = *loaded;
    // The depth is kept but has no effect while the view is not local; the next FocusNode brings
    // its own.
    next.filteredGraph = applyGraphFilters(*next.fullGraph, next.filters, std::nullopt, next.focusDepth, false);
    next.focusNodeId.reset();
    next.isLocalGraph = false;
    emitter(std::move(next));
  });
  on<RefreshGraph>([this](const RefreshGraph&, Emit& emitter) {
    const auto* loaded = std::get_if<GraphLoaded>(&state());
    if (!loaded) return;
    // No GraphLoading is emitted first, as that would throw away the loaded state this handler
    // builds on.
    auto graph = assembler_->assemble(loaded->projectId);
    // A failed refresh keeps the graph on screen.
    if (!graph) {
      logDebug(QStringLiteral("GraphBloc RefreshGraph error: %1").arg(QString::fromStdString(graph.error().logText())));
      return;
    }
    GraphLoaded next = *loaded;
    next.fullGraph = graph.value();
    next.filteredGraph =
        applyGraphFilters(*next.fullGraph, next.filters, next.focusNodeId, next.focusDepth, next.isLocalGraph);
    emitter(std::move(next));
  });
}

}  // namespace tellwick::graph_view
