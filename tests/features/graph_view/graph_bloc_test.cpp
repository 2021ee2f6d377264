/*
 * Drives the graph bloc through its events and checks the state it holds after each one. A fake
 * assembler hands out a six-node sample graph, or an error, so no tables are needed behind it. The
 * tests read the state straight after adding an event, so they rely on the event being handled
 * before add returns. Filter changes build on the loaded state, which means LoadGraph has to come
 * first.
 */
#include "features/graph_view/bloc/graph_bloc.h"

#include <gmock/gmock.h>

#include "core/database/app_database.h"
#include "core/database/table_test_support.h"

namespace tellwick::graph_view {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

GraphNode node(const std::string& id, GraphNodeType type, const std::string& label, const char* status = nullptr) {
  GraphNode made{id, type, label, 0, {}};
  // The key is left out altogether when no status is given, so nodes other than the sample's
  // documents carry none.
  if (status) made.metadata.insert("status", QString::fromLatin1(status));
  return made;
}
GraphEdge edge(const std::string& a, const std::string& b) {
  return GraphEdge{a, b, GraphEdgeType::characterRelationship, std::nullopt, 0.5};
}

// Hands out prepared graphs, or fails, without a database.
class FakeAssembler : public GraphAssembler {
 public:
  explicit FakeAssembler(database::AppDatabase& db) : GraphAssembler(db) {}
  Result<std::shared_ptr<const ProjectGraph>, database::DatabaseError> assemble(const std::string&) const override {
    // Counted before the failure check, so a failed attempt counts as a call too.
    ++calls;
    if (failing) return fail(database::DatabaseError(database::FormatError{"disk I/O error at /home/x"}));
    // Each call makes a new object, so two successful loads of the same graph differ by pointer.
    // The refresh test tells a reloaded graph from a kept one that way.
    return std::make_shared<const ProjectGraph>(graph);
  }
  ProjectGraph graph;
  bool failing = false;
  mutable int calls = 0;
};

// Ann (character) – ch1 (final document) – Harbor (location); ch2 (draft
// document) – Ann; tag "Blue" alone; Bob linked to the tag only.
ProjectGraph sample() {
  // The node order matters: the filter tests compare ids with ElementsAre and expect the survivors
  // in this order.
  return ProjectGraph({node("ann", GraphNodeType::character, "Ann"), node("ch1", GraphNodeType::document, "Opening", "final"),
                       node("harbor", GraphNodeType::location, "Harbor"),
                       node("ch2", GraphNodeType::document, "Second", "draft"), node("blue", GraphNodeType::tag, "Blue"),
                       node("bob", GraphNodeType::character, "Bob")},
                      {edge("ann", "ch1"), edge("ch1", "harbor"), edge("ch2", "ann"), edge("bob", "blue")});
}

std::vector<std::string> ids(const ProjectGraph& graph) {
  std::vector<std::string> out;
  for (const GraphNode& n : graph.nodes()) out.push_back(n.id);
  return out;
}

class GraphBlocTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    assembler = std::make_shared<FakeAssembler>(db());
    assembler->graph = sample();
    bloc = std::make_unique<GraphBloc>(assembler);
  }
  const GraphLoaded& loaded() const {
    const auto* state = std::get_if<GraphLoaded>(&bloc->state());
    EXPECT_NE(state, nullptr);
    // Stands in when the state is another one, so the failed expectation is reported without
    // dereferencing null.
    static const GraphLoaded none;
    return state ? *state : none;
  }
  void TearDown() override {
    // The bloc and the fixture each hold the assembler, which was built over the database; both
    // let go before the base class tears down.
    bloc.reset();
    assembler.reset();
    DatabaseTest::TearDown();
  }
  // Starts from the filters in force, so changes add up across calls and a test has to reset a
  // filter it no longer wants.
  void filters(GraphFilters::Changes changes) { bloc->add(UpdateFilters(loaded().filters.copyWith(changes))); }

  std::shared_ptr<FakeAssembler> assembler;
  std::unique_ptr<GraphBloc> bloc;
};

TEST_F(GraphBlocTest, ALoadShowsTheWholeGraphAtDepthTwo) {
  std::vector<std::size_t> seen;
  auto subscription = bloc->stream().listen([&](const GraphState& s) { seen.push_back(s.index()); });
  bloc->add(LoadGraph("p"));
  EXPECT_THAT(seen, ElementsAre(1u, 2u));  // loading, then loaded
  // A comparison of pointers: with the default filters and no focus, the filtered graph is the
  // full graph itself, not a copy.
  EXPECT_EQ(loaded().filteredGraph, loaded().fullGraph);
  EXPECT_EQ(loaded().focusDepth, 2);
  EXPECT_FALSE(loaded().isLocalGraph);
}

TEST_F(GraphBlocTest, FiltersNarrowByKindStatusSearchAndOrphans) {
  bloc->add(LoadGraph("p"));
  filters({.documentStatusFilter = std::optional<std::string>("final")});
  // Of the two documents only ch2, a draft, goes; nodes without a status pass the filter.
  EXPECT_THAT(ids(*loaded().filteredGraph), ElementsAre("ann", "ch1", "harbor", "blue", "bob"));
  // An empty optional inside a set field means "no status filter", whereas leaving the field out
  // would keep "final".
  filters({.documentStatusFilter = std::optional<std::string>()});  // cleared again
  filters({.searchQuery = std::string("AR")});
  // The search ignores case and matches inside a word: "AR" is found in Harbor.
  EXPECT_THAT(ids(*loaded().filteredGraph), ElementsAre("harbor"));
  filters({.searchQuery = std::string()});
  // Bob's only edge leads to a hidden tag: without orphans he goes too.
  filters({.showTags = false, .showOrphans = false});
  EXPECT_THAT(ids(*loaded().filteredGraph), ElementsAre("ann", "ch1", "harbor", "ch2"));
  EXPECT_EQ(loaded().filteredGraph->edges().size(), 3u);
}

TEST_F(GraphBlocTest, FocusShowsTheVisibleNeighbourhoodThroughHiddenNodes) {
  bloc->add(LoadGraph("p"));
  bloc->add(SelectNode("bob"));
  filters({.showDocuments = false});
  // Harbor is two steps from Ann through a hidden document.
  bloc->add(FocusNode("ann", 2));
  EXPECT_THAT(ids(*loaded().filteredGraph), ElementsAre("ann", "harbor"));
  // The edges of Ann and Harbor lead to hidden documents, so none has both ends in view.
  EXPECT_TRUE(loaded().filteredGraph->edges().empty());
  EXPECT_EQ(loaded().selectedNodeId, "bob");
  // Focus on a hidden node: its neighbourhood without it.
  bloc->add(FocusNode("ch1", 1));
  EXPECT_THAT(ids(*loaded().filteredGraph), ElementsAre("ann", "harbor"));
  bloc->add(ClearFocus());
  // Clearing drops the focused node but keeps the last depth, 1, and does not go back to the
  // initial 2.
  EXPECT_EQ(loaded().focusDepth, 1);
  EXPECT_FALSE(loaded().focusNodeId);
  EXPECT_THAT(ids(*loaded().filteredGraph), ElementsAre("ann", "harbor", "blue", "bob"));
}

TEST_F(GraphBlocTest, RefreshKeepsTheViewAndAFailureKeepsTheGraph) {
  bloc->add(RefreshGraph());  // before a load: nothing
  EXPECT_TRUE(std::holds_alternative<GraphInitial>(bloc->state()));
  EXPECT_EQ(assembler->calls, 0);
  bloc->add(LoadGraph("p"));
  bloc->add(FocusNode("ann", 1));
  // Holding the old graph keeps it alive, so the reloaded one cannot land at the same address and
  // look unchanged.
  const GraphPtr before = loaded().fullGraph;
  assembler->failing = true;
  bloc->add(RefreshGraph());
  EXPECT_EQ(loaded().fullGraph, before);
  assembler->failing = false;
  bloc->add(RefreshGraph());
  EXPECT_NE(loaded().fullGraph, before);
  EXPECT_EQ(loaded().focusNodeId, "ann");
  EXPECT_THAT(ids(*loaded().filteredGraph), UnorderedElementsAre("ann", "ch1", "ch2"));
}

TEST_F(GraphBlocTest, AFailedLoadSaysSoInTheWritersWordsOnly) {
  assembler->failing = true;
  bloc->add(LoadGraph("p"));
  const auto* error = std::get_if<GraphError>(&bloc->state());
  ASSERT_NE(error, nullptr);
  // The path in the fake's error text must not show up here.
  EXPECT_EQ(error->message, "Failed to load graph: Something went wrong. Please try again.");
  bloc->add(RefreshGraph());  // in the error state: nothing
  EXPECT_EQ(assembler->calls, 1);
}

}  // namespace
}  // namespace tellwick::graph_view
