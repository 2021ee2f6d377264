/*
 * Checks how a project's stored rows become the nodes and edges of its graph. The fixture creates
 * the tables, seedProject fills them with good, trashed, broken and foreign rows, and assemble
 * returns the finished graph. One test compares the full edge list and others the nodes with their
 * colours and metadata, so the seed and those expectations must change together. The last test
 * calls the small readers for colours and JSON lists directly, with texts that a table could hold.
 */
#include "features/graph_view/data/graph_assembler.h"

#include <gmock/gmock.h>

#include <map>
#include <set>
#include <tuple>

#include "core/database/app_database.h"
#include "core/database/table_test_support.h"
#include "core/database/tables/bookmarks_table.h"
#include "core/database/tables/characters_table.h"
#include "core/database/tables/document_tags_table.h"
#include "core/database/tables/documents_table.h"
#include "core/database/tables/locations_table.h"
#include "core/database/tables/organizations_table.h"
#include "core/database/tables/plot_points_table.h"
#include "core/database/tables/plotlines_table.h"
#include "core/database/tables/relationships_table.h"
#include "core/database/tables/tags_table.h"
#include "core/database/tables/timeline_events_table.h"
#include "platform/sql/database.h"

namespace tellwick::graph_view {
namespace {

using Columns = std::vector<std::pair<std::string, sql::Value>>;
using E = GraphEdgeType;

// One project ("p") with a row for every edge type, trashed rows, lists that
// are not JSON or hold numbers, a self-link and ids of another project ("q").
class GraphAssemblerTest : public tellwick::testing::DatabaseTest {
 protected:
  // Assembly fails as a whole when a table it reads is missing, as the test that drops plot_points
  // shows. A table that the assembler starts to read therefore has to be created here too.
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().characters());
    createTable(db().locations());
    createTable(db().tags());
    createTable(db().plotlinesTable());
    createTable(db().documentsTable());
    createTable(db().timelineEventsTable());
    createTable(db().relationships());
    createTable(db().bookmarksTable());
    createTable(db().documentTags());
    createTable(db().plotPointsTable());
    createTable(db().organizations());
  }

  // The row, with now as its times where the table keeps them.
  void insert(const std::string& table, Columns columns) {
    // Asks SQLite for the table's columns; field 1 of each row is the column name. The table name
    // is joined into the text because SQL has no placeholder for it.
    auto info = connection().select("PRAGMA table_info(" + table + ")");
    ASSERT_TRUE(info.ok()) << info.error().describe();
    for (const auto& row : info.value()) {
      const std::string column = row.at(1).asText();
      // Adds a time only to a table that has the column, and only when the caller gave none, so a
      // test can still set its own.
      if ((column == "created_at" || column == "updated_at") &&
          std::none_of(columns.begin(), columns.end(), [&](const auto& c) { return c.first == column; }))
        columns.emplace_back(column, std::string("2026-01-01T00:00:00.000Z"));
    }
    // The three lists grow together, so the n-th mark stands for the n-th name and value. Columns
    // id and name give "(id, name) VALUES (?, ?)", with the values bound apart from the text.
    std::string names;
    std::string marks;
    std::vector<sql::Value> values;
    for (const auto& [name, value] : columns) {
      names += (names.empty() ? "" : ", ") + name;
      marks += marks.empty() ? "?" : ", ?";
      values.push_back(value);
    }
    const std::string statement = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    auto done = connection().execute(statement, values);
    ASSERT_TRUE(done.ok()) << statement << ": " << done.error().describe();
  }
  void character(const std::string& id, const std::string& name, const std::string& role, const std::string& project = "p") {
    insert("characters", {{"id", id}, {"project_id", project}, {"name", name}, {"role", role}});
  }
  // Files the document under project p and adds the extra columns after the three fixed ones. A
  // document of another project has to go through insert, as "dq" does below.
  void document(const std::string& id, const std::string& title, Columns more = {}) {
    Columns columns{{"id", id}, {"project_id", std::string("p")}, {"title", title}};
    for (auto& column : more) columns.push_back(std::move(column));
    insert("documents", columns);
  }

  // The edge and node tests list the full result of these rows in order. A row added here can
  // therefore mean a new entry in both lists, and a new kind of link an entry at its place in the
  // assembly order.
  void seedProject() {
    character("c1", "Ann", "protagonist");
    character("c2", "Ben", "antagonist");
    character("c3", "Cat", "hero");
    // A character of project q. Rows of p refer to it below, and those references must give
    // neither a node nor an edge.
    character("cq", "Other", "minor", "q");
    // Of the character list only "c1" gives an edge: 5 is no text, "zz-stale" has no row and "cq"
    // is in another project. Of the scenes only "d2" does, as the other one is in the trash.
    insert("locations", {{"id", std::string("l1")}, {"project_id", std::string("p")}, {"name", std::string("Harbor")},
                         {"type", std::string("city")},
                         {"character_ids_json", std::string(R"(["c1", 5, "zz-stale", "cq"])")},
                         {"scenes_set_here_json", std::string(R"(["d2", "dTrash"])")},
                         {"connected_location_ids", std::string(R"(["l2"])")}});
    // A character list that cannot be parsed counts as empty and does not fail the assembly. The
    // link back to l1 repeats the one that l1 already lists, so the pair gets a single edge.
    insert("locations", {{"id", std::string("l2")}, {"project_id", std::string("p")}, {"name", std::string("Keep")},
                         {"character_ids_json", std::string("not json")},
                         {"connected_location_ids", std::string(R"(["l1"])")}});
    insert("tags", {{"id", std::string("t1")}, {"project_id", std::string("p")}, {"name", std::string("Draft")},
                    {"color", std::string("#abc")}});
    insert("tags", {{"id", std::string("t2")}, {"project_id", std::string("p")}, {"name", std::string("Five")},
                    {"color", std::string("#12345")}});
    insert("plotlines", {{"id", std::string("pl1")}, {"project_id", std::string("p")}, {"name", std::string("Main")},
                         {"color", std::string("#FF0000")}});
    insert("plotlines", {{"id", std::string("pl2")}, {"project_id", std::string("p")}, {"name", std::string("Odd")},
                         {"color", std::string("#ZZZZZZ")}});
    document("d1", "Part One", {{"is_folder", std::int64_t{1}}, {"status", std::string("draft")}});
    document("d2", "Chapter 1", {{"parent_id", std::string("d1")}, {"status", std::string("final")},
                                 {"word_count", std::int64_t{1200}}, {"content", std::string("words")}});
    // Carries both a status and a colour label, and the label wins: the node is expected in
    // 0x80FF0000, not in the colour for revised.
    document("d3", "Chapter 2", {{"parent_id", std::string("d1")}, {"status", std::string("revised")},
                                 {"label", std::string("#80FF0000")}});
    // In the trash, yet named by a parent link, a bookmark, a tag, a location's scenes and a
    // timeline event. None of the five may bring it into the graph.
    document("dTrash", "Old", {{"parent_id", std::string("d1")}, {"is_deleted", std::int64_t{1}}});
    insert("documents", {{"id", std::string("dq")}, {"project_id", std::string("q")}, {"title", std::string("Theirs")}});
    // Only the first of the four connections shows up as an edge. The others have a number as
    // target, a number as label, or no target at all.
    insert("timeline_events",
           {{"id", std::string("e1")}, {"project_id", std::string("p")}, {"title", std::string("Storm")},
            {"plotline_id", std::string("pl1")}, {"linked_document_id", std::string("d2")},
            {"character_ids", std::string(R"(["c1"])")}, {"location_ids", std::string(R"(["l1"])")},
            {"connections_json",
             std::string(R"([{"targetId":"e2","label":"causes"},{"targetId":5},{"targetId":"e2","label":3},{"label":"x"}])")}});
    // This colour is a number with its alpha included, while tags and plotlines store text. The
    // null label still gives an edge, one without a label.
    insert("timeline_events", {{"id", std::string("e2")}, {"project_id", std::string("p")}, {"title", std::string("Calm")},
                               {"plotline_id", std::string("pl1")}, {"color", std::int64_t{0xFF112233}},
                               {"connections_json", std::string(R"([{"targetId":"e1","label":null}])")}});
    insert("timeline_events", {{"id", std::string("e3")}, {"project_id", std::string("p")}, {"title", std::string("Lost")},
                               {"plotline_id", std::string("missing")}});
    // Its only link leads to a trashed document, so the event becomes a node without edges.
    insert("timeline_events", {{"id", std::string("e4")}, {"project_id", std::string("p")}, {"title", std::string("Gone")},
                               {"linked_document_id", std::string("dTrash")}});
    // The weights expected below fit (intensity - 1) / 4: 3 gives 0.5 here, 5 gives 1.0 for r2 and
    // 1 gives 0.0 for r3.
    insert("relationships", {{"id", std::string("r1")}, {"project_id", std::string("p")},
                             {"character_a_id", std::string("c1")}, {"character_b_id", std::string("c2")},
                             {"type", std::string("rival")}, {"intensity", std::int64_t{3}}});
    // The custom label is present but empty, and it still takes the place of the type, so the edge
    // reads "" and not "friend".
    insert("relationships", {{"id", std::string("r2")}, {"project_id", std::string("p")},
                             {"character_a_id", std::string("c2")}, {"character_b_id", std::string("c3")},
                             {"type", std::string("friend")}, {"custom_type_label", std::string("")},
                             {"intensity", std::int64_t{5}}});
    // Both ends are the same character; such a loop is kept as an edge.
    insert("relationships", {{"id", std::string("r3")}, {"project_id", std::string("p")},
                             {"character_a_id", std::string("c3")}, {"character_b_id", std::string("c3")},
                             {"type", std::string("self")}, {"intensity", std::int64_t{1}}});
    insert("relationships", {{"id", std::string("r4")}, {"project_id", std::string("p")},
                             {"character_a_id", std::string("c1")}, {"character_b_id", std::string("cq")},
                             {"type", std::string("stale")}, {"intensity", std::int64_t{2}}});
    insert("bookmarks", {{"id", std::string("b1")}, {"source_doc_id", std::string("d2")},
                         {"target_doc_id", std::string("d3")}, {"project_id", std::string("p")},
                         {"label", std::string("see")}});
    insert("bookmarks", {{"id", std::string("b2")}, {"source_doc_id", std::string("d3")},
                         {"target_doc_id", std::string("dTrash")}, {"project_id", std::string("p")}});
    // A second bookmark between the same documents keeps its own edge. Its empty label reads as no
    // label, unlike the empty custom label of a relationship.
    insert("bookmarks", {{"id", std::string("b3")}, {"source_doc_id", std::string("d2")},
                         {"target_doc_id", std::string("d3")}, {"project_id", std::string("p")},
                         {"label", std::string("")}});
    // One tag on three documents gives one edge: dTrash is in the trash and dq belongs to project
    // q.
    insert("document_tags", {{"id", std::string("dt1")}, {"document_id", std::string("d2")}, {"tag_id", std::string("t1")}});
    insert("document_tags", {{"id", std::string("dt2")}, {"document_id", std::string("dTrash")}, {"tag_id", std::string("t1")}});
    insert("document_tags", {{"id", std::string("dt3")}, {"document_id", std::string("dq")}, {"tag_id", std::string("t1")}});
    insert("plot_points", {{"id", std::string("pp1")}, {"project_id", std::string("p")},
                           {"document_id", std::string("d2")}, {"plotline_id", std::string("pl1")}});
    // Same document and plotline as pp1, so the two plot points share one edge.
    insert("plot_points", {{"id", std::string("pp2")}, {"project_id", std::string("p")},
                           {"document_id", std::string("d2")}, {"plotline_id", std::string("pl1")}});
    insert("plot_points", {{"id", std::string("pp3")}, {"project_id", std::string("p")},
                           {"document_id", std::string("d3")}, {"plotline_id", std::string("pl2")}});
    // Each list holds one id, so each kind of organization link shows up exactly once from this
    // side. The other organization is both ally and rival, which must give two edges.
    insert("organizations", {{"id", std::string("o1")}, {"project_id", std::string("p")}, {"name", std::string("Guild")},
                             {"type", std::string("guild")}, {"leader_ids_json", std::string(R"(["c1"])")},
                             {"member_ids_json", std::string(R"(["c2"])")}, {"headquarter_ids_json", std::string(R"(["l1"])")},
                             {"territory_ids_json", std::string(R"(["l2"])")},
                             {"allied_organization_ids_json", std::string(R"(["o2"])")},
                             {"rival_organization_ids_json", std::string(R"(["o2"])")}});
    // Repeats the alliance and the rivalry from the other side, which adds no edges. The parent is
    // stored on the child, but the edge runs from parent to child, o1 to o2, as it does for
    // documents.
    insert("organizations", {{"id", std::string("o2")}, {"project_id", std::string("p")}, {"name", std::string("Crown")},
                             {"parent_organization_id", std::string("o1")},
                             {"allied_organization_ids_json", std::string(R"(["o1"])")},
                             {"rival_organization_ids_json", std::string(R"(["o1"])")}});
  }

  // A failed assembly is recorded and answered with an empty graph, so callers can use the pointer
  // without a check. The error text is read only after a failure, since a good result holds no
  // error.
  std::shared_ptr<const ProjectGraph> assemble(const std::string& project = "p") {
    auto graph = GraphAssembler(db()).assemble(project);
    EXPECT_TRUE(graph.ok()) << (graph.ok() ? "" : graph.error().logText());
    return graph.ok() ? graph.value() : std::make_shared<const ProjectGraph>();
  }
  // Returns null for an id that has no node. The pointer leads into the graph, so the caller must
  // keep the graph alive while using it.
  static const GraphNode* nodeOf(const ProjectGraph& graph, const std::string& id) {
    for (const GraphNode& node : graph.nodes())
      if (node.id == id) return &node;
    return nullptr;
  }
};

using EdgeTuple = std::tuple<std::string, std::string, GraphEdgeType, std::optional<std::string>, double>;

TEST_F(GraphAssemblerTest, EveryLinkBecomesAnEdgeInTheAssemblyOrder) {
  seedProject();
  const auto graph = assemble();
  // Plain tuples let one comparison cover ends, type, label, weight and order, and an edge too
  // many fails just like a missing one.
  std::vector<EdgeTuple> edges;
  for (const GraphEdge& e : graph->edges()) edges.emplace_back(e.sourceId, e.targetId, e.type, e.label, e.weight);
  // No label at all, which the comparison keeps apart from the empty text in the second row.
  const std::optional<std::string> none;
  // The order follows the kinds of source: relationships, bookmarks, document hierarchy, tags,
  // plot points, locations, timeline events, then organizations. Outside the relationships an edge
  // weighs 0.5, or 0.8 when it joins a parent and its child.
  const std::vector<EdgeTuple> expected = {
      {"c1", "c2", E::characterRelationship, "rival", 0.5},
      {"c2", "c3", E::characterRelationship, "", 1.0},  // an empty custom label is kept
      {"c3", "c3", E::characterRelationship, "self", 0.0},
      {"d2", "d3", E::documentBookmark, "see", 0.5},
      {"d2", "d3", E::documentBookmark, none, 0.5},
      {"d1", "d2", E::documentHierarchy, none, 0.8},
      {"d1", "d3", E::documentHierarchy, none, 0.8},
      {"d2", "t1", E::documentTag, none, 0.5},
      {"d2", "pl1", E::plotPointScene, none, 0.5},  // two plot points in one cell: one edge
      {"d3", "pl2", E::plotPointScene, none, 0.5},
      {"l1", "c1", E::characterLocation, none, 0.5},
      {"l1", "d2", E::sceneLocation, none, 0.5},
      {"l1", "l2", E::locationLocation, none, 0.5},  // l2 listing l1 gives no second edge
      {"e1", "d2", E::timelineDocument, none, 0.5},
      {"e1", "c1", E::timelineCharacter, none, 0.5},
      {"e1", "l1", E::timelineLocation, none, 0.5},
      {"e1", "e2", E::timelineConnection, "causes", 0.5},
      {"e2", "e1", E::timelineConnection, none, 0.5},  // connections both ways are both kept
      {"o1", "c1", E::organizationLeader, "leader", 0.5},
      {"o1", "c2", E::organizationMember, "member", 0.5},
      {"o1", "l1", E::organizationHeadquarters, "HQ", 0.5},
      {"o1", "l2", E::organizationTerritory, none, 0.5},
      {"o1", "o2", E::organizationAlliance, "allied", 0.5},
      {"o1", "o2", E::organizationRivalry, "rival", 0.5},  // an alliance and a rivalry of one pair
      {"o1", "o2", E::organizationHierarchy, none, 0.8},
  };
  EXPECT_EQ(edges, expected);
}

// What the legend says of each kind's colours holds for a project's nodes.
TEST_F(GraphAssemblerTest, OnlyAKindWithoutAColourSourceIsPaintedInOneColour) {
  seedProject();
  const auto graph = assemble();
  // Collects the different colours seen for each kind. A kind without a node in the seed has no
  // entry and so goes unchecked; a new kind needs rows in seedProject, at least two in different
  // colours if it has a colour source.
  std::map<GraphNodeType, std::set<std::uint32_t>> colours;
  for (const GraphNode& node : graph->nodes()) colours[node.type].insert(node.color);
  for (const auto& [type, seen] : colours) {
    SCOPED_TRACE(displayName(type));
    if (graphNodeColourSource(type)) {
      EXPECT_GT(seen.size(), 1u);  // the seed gives each such kind several colours
    } else {
      EXPECT_EQ(seen, std::set<std::uint32_t>{graphNodeKindColor(type)});
    }
  }
}

TEST_F(GraphAssemblerTest, NodesComeInKindOrderWithTheirColoursAndWithoutTheTrash) {
  seedProject();
  const auto graph = assemble();
  std::vector<std::string> ids;
  for (const GraphNode& node : graph->nodes()) ids.push_back(node.id);
  // Characters, locations, tags, plotlines, documents, timeline events, then organizations.
  // Missing are "cq" and "dq" from project q and the trashed "dTrash"; "e4" stays although its
  // link led nowhere.
  EXPECT_THAT(ids, ::testing::ElementsAre("c1", "c2", "c3", "l1", "l2", "t1", "t2", "pl1", "pl2", "d1", "d2", "d3",
                                          "e1", "e2", "e3", "e4", "o1", "o2"));
  // Colours are written as alpha, red, green, blue. Text with three or six digits has no alpha and
  // gets FF, so "#FF0000" becomes 0xFFFF0000.
  const struct {
    const char* id;
    std::uint32_t color;
  } colours[] = {
      {"c1", 0xFF2196F3}, {"c2", 0xFFF44336}, {"c3", 0xFF9E9E9E}, {"l1", 0xFF607D8B},
      {"t1", 0xFFAABBCC},  // "#abc", each digit doubled
      {"t2", 0xFF9C27B0},  // five digits: the tag fallback
      {"pl1", 0xFFFF0000}, {"pl2", 0xFF3F51B5},  // six letters that are no hex digits
      {"d1", 0xFFFFC107}, {"d2", 0xFF4CAF50},  // final, no label
      {"d3", 0x80FF0000},  // an eight-digit label keeps its alpha
      {"e1", 0xFFFF0000},  // its plotline's colour
      {"e2", 0xFF112233},  // its own colour over its plotline's
      {"e3", 0xFF78909C},  // a plotline not in the project
      {"o1", 0xFF5C6BC0},
  };
  for (const auto& [id, color] : colours) {
    const GraphNode* node = nodeOf(*graph, id);
    // Stops the test here, before the next line would read through a null pointer.
    ASSERT_NE(node, nullptr) << id;
    EXPECT_EQ(node->color, color) << id;
  }
  // A record that names no colour takes its kind's, the colour the legend shows.
  for (const auto& [id, kind] : {std::pair{"d1", GraphNodeType::document}, std::pair{"l1", GraphNodeType::location},
                                 std::pair{"t2", GraphNodeType::tag}, std::pair{"pl2", GraphNodeType::plotline},
                                 std::pair{"e3", GraphNodeType::timelineEvent},
                                 std::pair{"o1", GraphNodeType::organization}})
    EXPECT_EQ(nodeOf(*graph, id)->color, graphNodeKindColor(kind)) << id;
  const GraphNode* chapter = nodeOf(*graph, "d2");
  EXPECT_EQ(chapter->metadata.value("status").toString(), "final");
  EXPECT_EQ(chapter->metadata.value("wordCount").toLongLong(), 1200);
  EXPECT_EQ(nodeOf(*graph, "c1")->metadata.value("role").toString(), "protagonist");
  EXPECT_EQ(nodeOf(*graph, "e1")->metadata.value("plotlineId").toString(), "pl1");
  // A tag has nothing to show beyond its name and colour, so its metadata stays empty.
  EXPECT_TRUE(nodeOf(*graph, "t1")->metadata.isEmpty());
  EXPECT_EQ(nodeOf(*graph, "dTrash"), nullptr);
  // Looks at both ends, since "dTrash" is the target of some stored links and the source of
  // others.
  for (const GraphEdge& edge : graph->edges()) {
    EXPECT_NE(edge.sourceId, "dTrash");
    EXPECT_NE(edge.targetId, "dTrash");
  }
}

TEST_F(GraphAssemblerTest, AnEmptyProjectGivesAnEmptyGraphAndAMissingTableFails) {
  // The tables are filled first, so an empty graph for "nobody" shows that rows are picked by
  // project.
  seedProject();
  const auto empty = assemble("nobody");
  EXPECT_TRUE(empty->nodes().empty());
  EXPECT_TRUE(empty->edges().empty());
  // Losing one source must fail the whole assembly instead of giving a graph that quietly lacks
  // its plot point edges.
  ASSERT_TRUE(connection().execute("DROP TABLE plot_points"));
  EXPECT_FALSE(GraphAssembler(db()).assemble("p").ok());
}

TEST(GraphAssemblyReaders, ReadStoredTextsLeniently) {
  using assembly::parseHexColor;
  const struct {
    std::optional<std::string> text;
    std::uint32_t expected;
  } colours[] = {{std::nullopt, 1}, {"", 1}, {"#abc", 0xFFAABBCC}, {"abc", 0xFFAABBCC}, {"#12345", 1},
                 {"#3F51B5", 0xFF3F51B5}, {"#GGGGGG", 1}, {"#FF00FF00", 1}};
  // The fallback 1 has no alpha and so cannot be mistaken for a parsed colour. The hash is
  // optional, and only three or six hex digits are read here. Eight digits give the fallback,
  // although a document's label with eight is accepted, as "d3" shows.
  for (const auto& [text, expected] : colours) EXPECT_EQ(parseHexColor(text, 1), expected) << text.value_or("<none>");

  // A label that can be read wins over the status. One that is no colour, or is empty, leaves the
  // choice to the status, as the next two lines show.
  EXPECT_EQ(assembly::documentColor("draft", std::string("#112233")), 0xFF112233u);
  EXPECT_EQ(assembly::documentColor("revised", std::string("not hex")), 0xFF2196F3u);
  EXPECT_EQ(assembly::documentColor("final", std::string("")), 0xFF4CAF50u);

  // Entries that are not text are skipped, and the rest keep their order.
  EXPECT_THAT(assembly::parseJsonArray(R"(["a", 1, null, "b"])"), ::testing::ElementsAre("a", "b"));
  EXPECT_TRUE(assembly::parseJsonArray(R"({"a": 1})").empty());
  EXPECT_TRUE(assembly::parseJsonArray("[").empty());
  // Plain lists and the cases next to them read as a full JSON reader reads them.
  const struct {
    const char* text;
    std::vector<std::string> ids;
  } lists[] = {
      {"[]", {}},
      {" [ \"x\" ,\n\"\" , \"y\" ] ", {"x", "", "y"}},
      {R"(["a\"b", "c\\d"])", {"a\"b", "c\\d"}},
      {"[\"caf\u00e9\"]", {"caf\u00e9"}},
      {R"(["a"] x)", {}},
      {R"(["a")", {}},
      {R"(["a" "b"])", {}},
      {R"(["a",])", {}},
      {R"([,"a"])", {}},
  };
  // Spaces, line breaks, escapes and empty texts are read as JSON has them. Each of the last five
  // is broken, by trailing text, a missing bracket or a wrong comma, and gives an empty list even
  // where "a" could already be read.
  for (const auto& c : lists) EXPECT_EQ(assembly::parseJsonArray(c.text), c.ids) << c.text;
  // Of the three entries only the first is an object with a target; a missing label does not
  // matter.
  EXPECT_EQ(assembly::parseConnectionsJson(R"([{"targetId":"x"}, 3, {"label":"y"}])").size(), 1u);
  EXPECT_TRUE(assembly::parseConnectionsJson("nope").empty());
}

}  // namespace
}  // namespace tellwick::graph_view
