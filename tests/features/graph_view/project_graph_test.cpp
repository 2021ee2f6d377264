/*
 * Checks how the project graph answers neighbourhood and edge queries, first on small graphs with
 * known answers, then on random ones against networkx. The random test gathers its queries in C++,
 * sends them to one Python run as JSON and matches the answers to the queries by position. Both
 * lists therefore have to grow together and stay in the same order.
 */
#include "features/graph_view/domain/models/project_graph.h"

#include <gmock/gmock.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <random>
#include <set>

#include "support/outside_programs.h"

namespace tellwick::graph_view {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

GraphNode plainNode(const std::string& id) { return GraphNode{id, GraphNodeType::character, id, 0, {}}; }
GraphEdge plainEdge(const std::string& a, const std::string& b) {
  return GraphEdge{a, b, GraphEdgeType::characterRelationship, std::nullopt, 0.5};
}

TEST(ProjectGraphTest, NeighboursAreReachedStepByStepInEitherDirection) {
  // Both edges start at y, so reaching y from x means walking an edge backwards.
  const ProjectGraph chain({plainNode("x"), plainNode("y"), plainNode("z"), plainNode("alone")}, {plainEdge("y", "x"), plainEdge("y", "z")});
  EXPECT_THAT(chain.neighborsOf("x", 1), ElementsAre("y"));
  // The depth is an upper limit, not an exact distance: at 2 the one-step neighbour y is still
  // listed beside z.
  EXPECT_THAT(chain.neighborsOf("x", 2), ElementsAre("y", "z"));
  EXPECT_THAT(chain.neighborsOf("x", 0), IsEmpty());
  EXPECT_THAT(chain.neighborsOf("alone", 3), IsEmpty());
  // A cycle back to the start never lists it.
  const ProjectGraph cycle({plainNode("a"), plainNode("b"), plainNode("c")}, {plainEdge("a", "b"), plainEdge("b", "c"), plainEdge("c", "a"), plainEdge("a", "a")});
  // A depth beyond the size of the graph simply runs out of new nodes.
  EXPECT_THAT(cycle.neighborsOf("a", 5), ElementsAre("b", "c"));
  // A self-link is one of the node's edges, once; edges come in graph order.
  std::vector<std::string> shown;
  for (const GraphEdge& e : cycle.edgesOf("a")) shown.push_back(e.toString());
  // The edge from c counts because a is its target; b to c does not touch a and is left out.
  EXPECT_THAT(shown, ElementsAre("GraphEdge(a --[characterRelationship]--> b)", "GraphEdge(c --[characterRelationship]--> a)",
                                 "GraphEdge(a --[characterRelationship]--> a)"));
  EXPECT_EQ(plainNode("a").toString(), "GraphNode(character:a)");
}

// The neighbourhoods of random graphs beside networkx's shortest-path
// lengths within the same cut-off.
TEST(ProjectGraphTest, NeighbourhoodsMatchNetworkx) {
  // The fixed seed, used with plain remainders and no library distribution, gives the same graphs
  // on each run, so a failure can be repeated.
  std::mt19937 random(7);
  QJsonArray cases;
  std::vector<ProjectGraph> graphs;
  std::vector<std::tuple<std::size_t, std::string, int>> queries;
  for (int g = 0; g < 12; ++g) {
    const int nodes = 5 + static_cast<int>(random() % 40);
    // From none up to one less than twice the node count, for example 0 to 9 edges for 5 nodes, so
    // isolated nodes can occur as well as dense graphs.
    const int edges = static_cast<int>(random() % (nodes * 2));
    std::vector<GraphNode> nodeList;
    for (int i = 0; i < nodes; ++i) nodeList.push_back(plainNode("n" + std::to_string(i)));
    std::vector<GraphEdge> edgeList;
    QJsonArray pairs;
    for (int i = 0; i < edges; ++i) {
      // Both ends are drawn independently, so self-links and repeated pairs can occur; nx.Graph
      // merges the repeats, and ours must reach the same nodes in spite of them.
      const std::string a = "n" + std::to_string(random() % nodes);
      const std::string b = "n" + std::to_string(random() % nodes);
      edgeList.push_back(plainEdge(a, b));
      pairs.append(QJsonArray{QString::fromStdString(a), QString::fromStdString(b)});
    }
    graphs.emplace_back(nodeList, edgeList);
    for (int q = 0; q < 4; ++q) {
      const std::string start = "n" + std::to_string(random() % nodes);
      const int depth = 1 + static_cast<int>(random() % 5);
      // Stores the graph's index, since the vector may move its graphs as it grows.
      queries.emplace_back(graphs.size() - 1, start, depth);
      cases.append(QJsonObject{{"nodes", nodes},
                               {"edges", pairs},
                               {"start", QString::fromStdString(start)},
                               {"depth", depth}});
    }
  }
  // The start is at distance 0 in networkx's answer and is taken out there, because neighborsOf
  // does not list it.
  const QString script = QStringLiteral(
      "import json, sys\n"
      "import networkx as nx\n"
      "out = []\n"
      "for c in json.loads(sys.argv[1]):\n"
      "    G = nx.Graph()\n"
      "    G.add_nodes_from('n%d' % i for i in range(c['nodes']))\n"
      "    G.add_edges_from(c['edges'])\n"
      "    reached = nx.single_source_shortest_path_length(G, c['start'], cutoff=c['depth'])\n"
      "    out.append(sorted(n for n in reached if n != c['start']))\n"
      "print(json.dumps(out))\n");
  const auto run = testing::runOutsideProgram(
      "/usr/bin/python3", {"-c", script, QString::fromUtf8(QJsonDocument(cases).toJson(QJsonDocument::Compact))},
      "python3-networkx");
  ASSERT_TRUE(run.has_value());
  ASSERT_EQ(run->exitCode, 0) << run->errors.toStdString();
  const QJsonArray answers = QJsonDocument::fromJson(run->output).array();
  // Output that is not valid JSON parses to an empty array, which stops here before any answer is
  // indexed.
  ASSERT_EQ(answers.size(), static_cast<qsizetype>(queries.size()));
  for (std::size_t i = 0; i < queries.size(); ++i) {
    const auto& [graph, start, depth] = queries[i];
    const auto ours = graphs[graph].neighborsOf(start, depth);
    std::set<std::string> oursSorted(ours.begin(), ours.end());
    // Compared before the sets are, because a set would hide a node listed twice.
    EXPECT_EQ(oursSorted.size(), ours.size()) << "a node reached twice";
    std::set<std::string> theirs;
    for (const auto& id : answers[static_cast<qsizetype>(i)].toArray()) theirs.insert(id.toString().toStdString());
    EXPECT_EQ(oursSorted, theirs) << "graph " << graph << " from " << start << " depth " << depth;
  }
}

}  // namespace
}  // namespace tellwick::graph_view
