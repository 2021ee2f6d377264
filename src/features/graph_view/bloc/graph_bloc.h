#pragma once

// The state of one open graph screen: the project's full graph as assembled,
// the filtered copy it shows, the writer's filters, the selected node and
// the local view around a focused node. Reads happen on load and refresh
// only; the project's tables are not watched. One per screen (a factory
// registration).

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "features/graph_view/data/graph_assembler.h"
#include "features/graph_view/domain/models/project_graph.h"
#include "platform/state/bloc.h"

namespace tellwick::graph_view {

struct GraphFilters {
  bool showDocuments = true;
  bool showCharacters = true;
  bool showLocations = true;
  bool showOrganizations = true;
  bool showTags = true;
  bool showPlotlines = true;
  bool showTimelineEvents = true;
  bool showOrphans = true;
  std::string searchQuery;
  // "draft", "revised" or "final": only document nodes of that status.
  std::optional<std::string> documentStatusFilter;

  struct Changes {
    std::optional<bool> showDocuments{}, showCharacters{}, showLocations{}, showOrganizations{}, showTags{},
        showPlotlines{}, showTimelineEvents{}, showOrphans{};
    std::optional<std::string> searchQuery{};
    // Set to a none to clear the status filter; left unset it stays.
    std::optional<std::optional<std::string>> documentStatusFilter{};
  };
  GraphFilters copyWith(const Changes& changes) const;
  bool shows(GraphNodeType type) const;
  friend bool operator==(const GraphFilters&, const GraphFilters&) = default;
};

using GraphPtr = std::shared_ptr<const ProjectGraph>;

struct GraphInitial {
  friend bool operator==(const GraphInitial&, const GraphInitial&) = default;
};
struct GraphLoading {
  friend bool operator==(const GraphLoading&, const GraphLoading&) = default;
};
// The graphs compare by identity (shared pointers), everything else by value.
struct GraphLoaded {
  std::string projectId;
  GraphPtr fullGraph;
  GraphPtr filteredGraph;
  std::optional<std::string> selectedNodeId;
  std::optional<std::string> focusNodeId;
  int focusDepth = 2;
  GraphFilters filters;
  bool isLocalGraph = false;
  friend bool operator==(const GraphLoaded&, const GraphLoaded&) = default;
};
struct GraphError {
  std::string message;  // shown to the writer
  friend bool operator==(const GraphError&, const GraphError&) = default;
};

using GraphState = std::variant<GraphInitial, GraphLoading, GraphLoaded, GraphError>;

struct GraphEvent {
  virtual ~GraphEvent() = default;
};
struct LoadGraph : GraphEvent {
  explicit LoadGraph(std::string id) : projectId(std::move(id)) {}
  std::string projectId;
};
struct SelectNode : GraphEvent {
  explicit SelectNode(std::string id) : nodeId(std::move(id)) {}
  std::string nodeId;
};
struct ClearSelection : GraphEvent {};
struct UpdateFilters : GraphEvent {
  explicit UpdateFilters(GraphFilters f) : filters(std::move(f)) {}
  GraphFilters filters;
};
struct FocusNode : GraphEvent {
  FocusNode(std::string id, int d) : nodeId(std::move(id)), depth(d) {}
  std::string nodeId;
  int depth;
};
struct ClearFocus : GraphEvent {};
struct RefreshGraph : GraphEvent {};

// The graph the view shows: kinds, status, search, the neighbourhood of the
// focus (over the unfiltered graph, so paths through hidden nodes count),
// the edges among what is left, then the orphans.
GraphPtr applyGraphFilters(const ProjectGraph& graph, const GraphFilters& filters,
                           const std::optional<std::string>& focusNodeId, int depth, bool local);

class GraphBloc : public Bloc<GraphEvent, GraphState> {
 public:
  explicit GraphBloc(std::shared_ptr<GraphAssembler> assembler);

 private:
  using Emit = Emitter<GraphState>;
  std::shared_ptr<GraphAssembler> assembler_;
};

}  // namespace tellwick::graph_view
