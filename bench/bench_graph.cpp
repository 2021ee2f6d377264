// The project graph on an encrypted library (synced schema): assembling a
// project of 10,000 documents, 500 characters, 300 locations, 100
// organizations, 1,000 relationships, 2,000 timeline events and 20,000 tag
// links (goal 200 ms); one force step at 500 nodes and 1,000 edges (0.5 ms)
// and at 3,000 nodes and 6,000 edges (20 ms); the 500-node layout from its
// seeded start to rest, steps back to back (300 ms, steps printed); and a
// neighbourhood of depth 5 over 10,000 edges (5 ms); offscreen at 1280 × 800,
// one frame of 500 nodes and 1,000 edges with labels on, a step and the
// paint (16 ms), and the paint of 5,000 edges, half dashed or dotted (40 ms).
// Medians.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/tables/all_tables.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/graph_view/data/force_simulation.h"
#include "features/graph_view/data/graph_assembler.h"
#include "features/graph_view/presentation/widgets/graph_painter.h"
#include "median_reporter.h"
#include "platform/sql/database.h"

namespace {

namespace database = tellwick::database;
namespace graph = tellwick::graph_view;
namespace sql = tellwick::sql;

constexpr const char* kBenchKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ";
constexpr const char* kProject = "bench-project";
// An odd number, so the median is the middle run itself, the fourth of seven in order.
constexpr int kRepetitions = 7;

// Makes ids such as "doc-7". Rows and the references to them both use it, so a link finds its
// target as long as the number is within the rows created.
std::string id(const char* kind, int i) { return std::string(kind) + "-" + std::to_string(i); }
// Builds a JSON array of ids: char with 3 and 21 gives ["char-3","char-21"], and no numbers give
// []. A length above 1 means an id already follows the bracket, so a comma is due. Nothing is
// escaped, so the kind must be plain text.
std::string idList(const char* kind, std::initializer_list<int> numbers) {
  std::string out = "[";
  for (int n : numbers) out += (out.size() > 1 ? ",\"" : "\"") + id(kind, n) + "\"";
  return out + "]";
}

// A row with the given columns; every other column its default, NULL where
// it may be, else the empty value of its kind (as an older row from another
// device can read).
tellwick::Result<void, database::DatabaseError> insertRow(database::AppDatabase& db, const database::TableBase& table,
                                                          const std::map<std::string, sql::Value>& given) {
  // Names, marks and values grow together, one entry per column used, so the nth mark is bound to
  // the nth value.
  std::string names;
  std::string marks;
  std::vector<sql::Value> values;
  for (const database::GeneratedColumn* column : table.columns()) {
    const std::string name(column->name());
    const auto& fallback = column->info().defaultValue;
    sql::Value value;
    // A given value wins over the column's default. The loop walks the table's columns, so a key
    // in the map that matches no column is passed over without an error; check the spelling when
    // adding one.
    if (const auto found = given.find(name); found != given.end()) {
      value = found->second;
    } else if (fallback.kind == database::ColumnDefault::Kind::Constant) {
      switch (column->kind()) {
        case database::ColumnKind::Text: value = std::string(fallback.text); break;
        case database::ColumnKind::Integer: value = fallback.integer; break;
        case database::ColumnKind::Boolean: value = std::int64_t{fallback.boolean ? 1 : 0}; break;
        case database::ColumnKind::Real: value = fallback.real; break;
        case database::ColumnKind::DateTime: value = std::string("2026-01-01T00:00:00.000Z"); break;
      }
    } else if (column->nullable()) {
      // Left out of the statement altogether, which leaves the column NULL.
      continue;
    } else {
      // Reached by columns that may not be NULL and have no constant default; without a value here
      // the insert could be refused.
      switch (column->kind()) {
        case database::ColumnKind::Text: value = std::string(); break;
        case database::ColumnKind::Integer:
        case database::ColumnKind::Boolean: value = std::int64_t{0}; break;
        case database::ColumnKind::Real: value = 0.0; break;
        case database::ColumnKind::DateTime: value = std::string("2026-01-01T00:00:00.000Z"); break;
      }
    }
    names += (names.empty() ? "\"" : ", \"") + name + "\"";
    marks += marks.empty() ? "?" : ", ?";
    values.push_back(std::move(value));
  }
  auto done = db.connection().execute(
      "INSERT INTO \"" + std::string(table.entityName()) + "\" (" + names + ") VALUES (" + marks + ")", values);
  if (!done) return tellwick::fail(database::DatabaseError(done.error()));
  return {};
}

// The members are destroyed in reverse order: first the database object, then the handle whose
// connection it uses, then the directory with the file.
struct Library {
  QTemporaryDir dir;
  std::unique_ptr<tellwick::sync::SyncDatabase> handle;
  std::unique_ptr<database::AppDatabase> db;
  std::string error;

  // A constructor returns no result, so the first failure is kept as text in error and ends the
  // setup. An empty error means that the library opened and was filled.
  Library() {
    handle = tellwick::sync::sqlCipherDatabaseFactory(tellwick::sync::powerSyncSchema(), dir.filePath("library.db"),
                                                     kBenchKey);
    if (auto opened = handle->initialize(); !opened) {
      error = opened.error().describe();
      return;
    }
    db = database::AppDatabase::powersync(handle->connection(), handle.get());
    if (auto ready = db->ensureOpen(); !ready) {
      error = ready.error().message();
      return;
    }
    // One transaction around all 33,940 rows, so that they do not each pay for a commit of their
    // own.
    auto filled = database::runInTransaction(*db, [&]() { return fill(); });
    if (!filled) error = filled.error().message();
    (void)handle->connection().execute("DELETE FROM ps_crud");  // the fill is not what is measured
  }

  // Stops at the first insert that fails and returns its error. Tables are filled with fixed
  // patterns and no random numbers, so each run assembles the same project.
  tellwick::Result<void, database::DatabaseError> fill() {
    database::AppDatabase& d = *db;
    const std::string p = kProject;
    // Takes the columns by value because it adds the project id before inserting.
    const auto row = [&](const database::TableBase& table, std::map<std::string, sql::Value> columns) {
      columns["project_id"] = p;
      return insertRow(d, table, columns);
    };
    // Twenty tags and twenty plotlines, the number that the i % 20 references further down rely
    // on.
    for (int i = 0; i < 20; ++i) {
      if (auto r = row(d.tags(), {{"id", id("tag", i)}, {"name", "Tag " + std::to_string(i)}, {"color", std::string("#3366CC")}}); !r)
        return r;
      if (auto r = row(d.plotlinesTable(), {{"id", id("plotline", i)}, {"name", "Plotline " + std::to_string(i)},
                                            {"color", std::string("#AA3355")}});
          !r)
        return r;
    }
    for (int i = 0; i < 10000; ++i) {
      // Every third document is final: 3,334 of them, against 6,666 drafts.
      std::map<std::string, sql::Value> columns{{"id", id("doc", i)}, {"title", "Chapter " + std::to_string(i)},
                                                {"status", std::string(i % 3 ? "draft" : "final")},
                                                {"word_count", std::int64_t{2500}},
                                                {"content", std::string(2000, 'x')}};
      // 100 folders of 99 documents each.
      if (i % 100 == 0) columns["is_folder"] = std::int64_t{1};
      else columns["parent_id"] = id("doc", i - i % 100);
      // Folders are the multiples of 100 and come before their children: doc-257 lies in doc-200,
      // since 257 - 57 is 200.
      if (auto r = row(d.documentsTable(), columns); !r) return r;
    }
    // Link i joins document i % 10,000 to tag i % 20, so each document has two links and each tag
    // 1,000.
    for (int i = 0; i < 20000; ++i) {
      if (auto r = insertRow(d, d.documentTags(), {{"id", id("dt", i)}, {"document_id", id("doc", i % 10000)},
                                                   {"tag_id", id("tag", i % 20)}, {"project_id", p}});
          !r)
        return r;
    }
    for (int i = 0; i < 500; ++i) {
      if (auto r = row(d.characters(), {{"id", id("char", i)}, {"name", "Character " + std::to_string(i)},
                                        {"role", std::string(i % 2 ? "supporting" : "minor")}});
          !r)
        return r;
    }
    // The remainders keep the references within the 500 characters and 300 locations. Location 100
    // names char-100 and char-200, scenes doc-301 and doc-302, and loc-101. The connections form a
    // ring, with loc-299 leading back to loc-0.
    for (int i = 0; i < 300; ++i) {
      if (auto r = row(d.locations(), {{"id", id("loc", i)}, {"name", "Location " + std::to_string(i)},
                                       {"character_ids_json", idList("char", {i % 500, (i * 7) % 500})},
                                       {"scenes_set_here_json", idList("doc", {i * 3 + 1, i * 3 + 2})},
                                       {"connected_location_ids", idList("loc", {(i + 1) % 300})}});
          !r)
        return r;
    }
    // Allies form a ring, while rivals sit half way round it and so name each other: org-10 has
    // org-60, and org-60 has org-10. Members reach at most char-399, within the 500 characters.
    for (int i = 0; i < 100; ++i) {
      if (auto r = row(d.organizations(), {{"id", id("org", i)}, {"name", "Organization " + std::to_string(i)},
                                           {"leader_ids_json", idList("char", {i})},
                                           {"member_ids_json", idList("char", {i + 100, i + 200, i + 300})},
                                           {"headquarter_ids_json", idList("loc", {i})},
                                           {"allied_organization_ids_json", idList("org", {(i + 1) % 100})},
                                           {"rival_organization_ids_json", idList("org", {(i + 50) % 100})}});
          !r)
        return r;
    }
    // Row 10 joins char-10 and char-131. No character is related to itself: that would need 12i +
    // 1 to be a multiple of 500, but it is odd. Intensity runs from 1 to 5.
    for (int i = 0; i < 1000; ++i) {
      if (auto r = row(d.relationships(), {{"id", id("rel", i)}, {"character_a_id", id("char", i % 500)},
                                           {"character_b_id", id("char", (i * 13 + 1) % 500)},
                                           {"type", std::string("friend")}, {"intensity", std::int64_t{1 + i % 5}}});
          !r)
        return r;
    }
    for (int i = 0; i < 2000; ++i) {
      // Each event points to the next, and event-1999 back to event-0. For i = 0 the text is
      // [{"targetId":"event-1","label":"then"}].
      const std::string connections = R"([{"targetId":")" + id("event", (i + 1) % 2000) + R"(","label":"then"}])";
      // The linked document is at most doc-9996. Its number ends in 1 or 6, so it is never one of
      // the folders.
      if (auto r = row(d.timelineEventsTable(),
                       {{"id", id("event", i)}, {"title", "Event " + std::to_string(i)},
                        {"plotline_id", id("plotline", i % 20)}, {"linked_document_id", id("doc", i * 5 + 1)},
                        {"character_ids", idList("char", {i % 500})}, {"location_ids", idList("loc", {i % 300})},
                        {"connections_json", connections}});
          !r)
        return r;
    }
    return {};
  }
};

// Built on first use and kept for the whole process, so the slow fill happens once, before the
// timed loop, and not at all when the assembly benchmark is filtered out.
Library& library() {
  static Library lib;
  return lib;
}

void BM_AssembleGraph(benchmark::State& state) {
  // Has to come before db is dereferenced, because a failed open leaves it null.
  if (!library().error.empty()) {
    state.SkipWithError(library().error.c_str());
    return;
  }
  graph::GraphAssembler assembler(*library().db);
  for (auto _ : state) {
    // Each pass reads the project from the database again; the node and edge counters keep the
    // values of the last pass.
    auto made = assembler.assemble(kProject);
    if (!made) {
      state.SkipWithError(made.error().message().c_str());
      return;
    }
    state.counters["nodes"] = static_cast<double>(made.value()->nodes().size());
    state.counters["edges"] = static_cast<double>(made.value()->edges().size());
  }
}
BENCHMARK(BM_AssembleGraph)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// n nodes, 2n random links, the seeded start.
graph::ForceSimulation randomLayout(int nodes) {
  // A fixed seed gives the same links in each run, so times and step counts can be compared
  // between runs.
  std::mt19937 random(11);
  std::vector<std::string> ids;
  for (int i = 0; i < nodes; ++i) ids.push_back(id("n", i));
  std::vector<graph::SimulationLink> links;
  // The braces fix the order of the two draws, source first. Draws are independent, so a link may
  // repeat or join a node to itself.
  for (int i = 0; i < nodes * 2; ++i) links.push_back({ids[random() % nodes], ids[random() % nodes]});
  graph::ForceSimulation simulation;
  simulation.initialize(links, ids);
  simulation.start();
  return simulation;
}

void simulationSteps(benchmark::State& state, int nodes) {
  // Made outside the loop, so the setup is not part of the step time. A perturb is timed, but it
  // happens only when the layout has come to rest.
  graph::ForceSimulation simulation = randomLayout(nodes);
  for (auto _ : state) {
    simulation.tick(1.0 / 60.0);
    // Each step from the same kind of state: a hot layout, not one at rest.
    if (!simulation.isRunning()) simulation.perturb();
  }
}
void BM_SimulationStep500(benchmark::State& state) { simulationSteps(state, 500); }
void BM_SimulationStep3000(benchmark::State& state) { simulationSteps(state, 3000); }
BENCHMARK(BM_SimulationStep500)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_SimulationStep3000)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_LayoutToRest(benchmark::State& state) {
  for (auto _ : state) {
    // Here the setup is inside the loop and counts towards the time, since each pass needs a fresh
    // layout. The seed is fixed, so each pass starts from the same links.
    graph::ForceSimulation simulation = randomLayout(500);
    // Starts at 1 because the tick that returns false ends the loop without being counted: rest on
    // the third tick gives two passes of the loop and 3 steps.
    int steps = 1;
    while (simulation.tick(1.0 / 60.0)) ++steps;
    state.counters["steps"] = steps;
  }
}
BENCHMARK(BM_LayoutToRest)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_NeighborsDepth5(benchmark::State& state) {
  // 10,000 edges over 5,000 nodes give four edge ends per node on average, so five levels out from
  // one node can reach a large part of the graph.
  std::mt19937 random(5);
  std::vector<graph::GraphNode> nodes;
  for (int i = 0; i < 5000; ++i) nodes.push_back({id("n", i), graph::GraphNodeType::document, "", 0, {}});
  std::vector<graph::GraphEdge> edges;
  for (int i = 0; i < 10000; ++i)
    edges.push_back({nodes[random() % 5000].id, nodes[random() % 5000].id, graph::GraphEdgeType::documentTag, {}, 0.5});
  const graph::ProjectGraph projectGraph(nodes, edges);
  // The graph is built before the loop, so only the lookup is timed, and its result is kept from
  // being optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(projectGraph.neighborsOf("n-0", 5));
}
BENCHMARK(BM_NeighborsDepth5)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// n nodes of every kind on a frame of 1280 × 800 at zoom 1, e edges of
// which every other is dashed or dotted.
struct PaintScene {
  // The cache lives as long as the scene, so what the painter keeps in it during one frame is
  // there for the next.
  graph::ProjectGraph projectGraph;
  graph::GraphPaintCache cache;
  graph::ForceSimulation simulation;
};
std::unique_ptr<PaintScene> paintScene(int nodes, int edges) {
  std::mt19937 random(7);
  std::vector<graph::GraphNode> made;
  std::vector<std::string> ids;
  for (int i = 0; i < nodes; ++i) {
    // Kinds are taken in turn by i % 7, so kGraphNodeTypes must hold at least seven entries.
    made.push_back({id("n", i), graph::kGraphNodeTypes[i % 7], "Node label " + std::to_string(i), 0xFF42A5F5, {}});
    ids.push_back(made.back().id);
  }
  const graph::GraphEdgeType kinds[] = {graph::GraphEdgeType::characterRelationship, graph::GraphEdgeType::documentTag,
                                        graph::GraphEdgeType::plotPointScene, graph::GraphEdgeType::locationLocation};
  std::vector<graph::GraphEdge> linked;
  std::vector<graph::SimulationLink> links;
  // Edge kinds are taken in turn as well: 5,000 edges make 1,250 of each.
  for (int i = 0; i < edges; ++i) {
    linked.push_back({ids[random() % nodes], ids[random() % nodes], kinds[i % 4], std::string("label"), 0.5});
    // The simulation gets the same pairs as the graph, so the edges that are drawn are the ones
    // that pull the nodes together.
    links.push_back({linked.back().sourceId, linked.back().targetId});
  }
  auto scene = std::make_unique<PaintScene>();
  scene->projectGraph = graph::ProjectGraph(made, linked);
  scene->simulation.initialize(links, ids);
  scene->simulation.start();
  // Sixty steps of a sixtieth are one second of simulated time, so the nodes have moved away from
  // their start before the first paint.
  for (int i = 0; i < 60; ++i) scene->simulation.tick(1.0 / 60.0);
  return scene;
}
void paintFrame(PaintScene& scene, QImage& frame, bool labels) {
  graph::GraphPaintInput input;
  // The graph and the cache are passed as pointers into the scene, which must outlive the painter
  // made below.
  input.graph = &scene.projectGraph;
  // Positions move by 2000 here and the painter by -1360 and -1600 below, so the layout's origin
  // lands at (640, 400), the middle of the frame. A node at (100, -50) is drawn at (740, 350).
  for (const auto& [nodeId, p] : scene.simulation.positions()) input.positions.emplace(nodeId, p + QPointF(2000, 2000));
  input.zoomScale = 1;
  input.showEdgeLabels = labels;
  input.cache = &scene.cache;
  input.background = QColor(0x12, 0x12, 0x12);
  QPainter painter(&frame);
  // Must come before the translation: moved by it, this rectangle would end at -80 and -800,
  // wholly outside the image, and the previous frame would stay visible.
  painter.fillRect(frame.rect(), input.background);
  painter.translate(640 - 2000, 400 - 2000);
  graph::GraphPainter(std::move(input)).paint(painter);
}
void BM_GraphFrame500(benchmark::State& state) {
  auto scene = paintScene(500, 1000);
  QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // The step belongs to the measured frame. A layout at rest is stirred again, so later frames
    // still have moving nodes.
    scene->simulation.tick(1.0 / 60.0);
    if (!scene->simulation.isRunning()) scene->simulation.perturb();
    paintFrame(*scene, frame, true);
  }
}
BENCHMARK(BM_GraphFrame500)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
void BM_PaintEdges5000(benchmark::State& state) {
  auto scene = paintScene(500, 5000);
  QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
  // No step here, so each pass paints the same positions and the time is that of painting alone.
  for (auto _ : state) paintFrame(*scene, frame, false);
}
BENCHMARK(BM_PaintEdges5000)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Set only when the caller has chosen no platform, and before the application object, which
  // reads it when it is constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Passed to the run so that it collects the results which the table below asks for by name.
  tellwick::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-28s %10s %10s\n", "graph", "median", "goal");
  // The names must equal those of the registered functions, since the medians are looked up by
  // them. The goals are only printed beside the medians; a missed one does not change the exit
  // code.
  const struct {
    const char* name;
    double goalMs;
  } rows[] = {{"BM_AssembleGraph", 200},   {"BM_SimulationStep500", 0.5}, {"BM_SimulationStep3000", 20},
              {"BM_LayoutToRest", 300},    {"BM_NeighborsDepth5", 5},
              {"BM_GraphFrame500", 16},    {"BM_PaintEdges5000", 40}};
  // Medians are in seconds, so 0.016 is printed as 16.000ms.
  for (const auto& row : rows) std::printf("%-28s %8.3fms %8.1fms\n", row.name, reporter.median(row.name) * 1e3, row.goalMs);
  benchmark::Shutdown();
  return 0;
}
