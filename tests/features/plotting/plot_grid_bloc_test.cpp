/*
 * Runs PlotGridBloc against a real test database and checks both the states it emits and the rows
 * it leaves behind. Tests put documents and plotlines in through the database operations, load
 * project p1, send events to the bloc, and call settle() so that table watches and the reloads
 * they cause can finish. All emitted states collect in one list, which load() empties, so a test
 * can count what a single action costs. The reorder tests at the end add two folders of scenes
 * and, for moves between folders, a binder that carries out the move.
 */
#include <QCoreApplication>

#include <gmock/gmock.h>

#include <map>

#include "core/database/operations/document_operations.h"
#include "core/database/operations/plotline_operations.h"
#include "core/database/table_test_support.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/bloc/binder_event.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "features/binder/bloc/binder_editor_memory.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/binder_history.h"
#include "features/plotting/bloc/plot_grid_bloc.h"
#include "features/plotting/data/models/plotline_model.h"

namespace tellwick::plotting {
namespace {

using database::DocumentsTableCompanion;
using ::testing::ElementsAre;

// The defaults describe a live scene at the root, so a test spells out just what differs.
struct Doc {
  std::string id;
  std::optional<std::string> parent = std::nullopt;
  std::int64_t sortOrder = 0;
  std::string type = "scene";
  bool folder = false;
  bool deleted = false;
};

// Remembers no document; it is there because BinderBloc takes an editor memory.
class NoEditorMemory : public binder::BinderEditorMemory {
 public:
  std::optional<std::string> rememberedDocument(const std::string&) const override { return std::nullopt; }
  void forget(const std::string&) override {}
};

class PlotGridBlocTest : public testing::DatabaseTest {
 protected:
  // The base class comes first because it provides db(), and the tables must exist before the bloc
  // that works on them.
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().plotlinesTable());
    createTable(db().plotPointsTable());
    bloc = std::make_unique<PlotGridBloc>(db());
    subscription = bloc->stream().listen([this](const PlotGridState& s) { states.push_back(s); });
  }
  // Goes in the reverse order of SetUp: the listener, which captures this fixture, is cancelled
  // first, and the bloc goes before its database.
  void TearDown() override {
    subscription.cancel();
    bloc.reset();
    DatabaseTest::TearDown();
  }

  // Writes past the bloc, which can learn of the row through its watches or its next load. A
  // folder is stored with the type "folder", whatever d.type says.
  void add(const Doc& d) {
    auto c = DocumentsTableCompanion::insert(d.id, "p1", d.id);
    c.parentId = d.parent;
    c.sortOrder = d.sortOrder;
    c.isFolder = d.folder;
    c.documentType = d.folder ? std::string("folder") : d.type;
    c.isDeleted = d.deleted;
    auto done = database::DocumentOperations(db()).insertDocument(c);
    ASSERT_TRUE(done.ok()) << done.error().message();
  }
  PlotlineEntity plotline(const std::string& id, std::int64_t sortOrder = 0, std::string name = "Main") {
    return PlotlineEntity{.id = id, .projectId = "p1", .name = std::move(name), .color = "#4CAF50",
                          .sortOrder = sortOrder, .createdAt = DateTime::utc(2024, 1, 1),
                          .updatedAt = DateTime::utc(2024, 1, 1)};
  }
  void addPlotline(const std::string& id, std::int64_t sortOrder = 0) {
    ASSERT_TRUE(database::PlotlineOperations(db()).insertPlotline(toCompanion(plotline(id, sortOrder))));
  }
  void exec(const std::string& statement) { ASSERT_TRUE(connection().execute(statement)) << statement; }

  // Several rounds, because one step can queue the next: a write wakes a watch, and the watch
  // causes a reload.
  void settle() {
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
  }
  // Drops the states of the load itself, so that states.size() afterwards counts the effects of
  // the test's own events.
  void load() {
    bloc->add(LoadPlotGridEvent("p1"));
    settle();
    states.clear();
  }
  // Refers into the bloc's current state, so copy what must outlast the next event. In any other
  // state the test fails and gets an empty grid, which avoids a null dereference.
  const PlotGridLoaded& loaded() {
    static const PlotGridLoaded none;
    const auto* l = std::get_if<PlotGridLoaded>(&bloc->state());
    EXPECT_NE(l, nullptr);
    return l ? *l : none;
  }
  std::vector<std::string> sceneIds() {
    std::vector<std::string> ids;
    for (const auto& s : loaded().scenes) ids.push_back(s.id);
    return ids;
  }
  // A missing row fails the test and gives -1, which no document here uses as its order.
  std::int64_t sortOrderOf(const std::string& id) {
    auto row = database::DocumentOperations(db()).getDocumentById(id);
    EXPECT_TRUE(row.ok() && row.value()) << id;
    return row.ok() && row.value() ? row.value()->sortOrder : -1;
  }
  // Gives nullopt both for a root document and for a missing row, without failing the test.
  std::optional<std::string> parentOf(const std::string& id) {
    auto row = database::DocumentOperations(db()).getDocumentById(id);
    return row.ok() && row.value() ? row.value()->parentId : std::nullopt;
  }
  // The query must name its result column n.
  int count(const std::string& sql) { return static_cast<int>(rawRow(sql)["n"].asInt()); }
  sql::Row rawRow(const std::string& sql) {
    auto row = connection().selectOne(sql, {});
    EXPECT_TRUE(row.ok() && row.value()) << sql;
    return row.ok() && row.value() ? *row.value() : sql::Row{};
  }

  std::unique_ptr<PlotGridBloc> bloc;
  Subscription subscription;
  std::vector<PlotGridState> states;
};

TEST_F(PlotGridBlocTest, AnEmptyProjectLoadsWithEmptyLists) {
  bloc->add(LoadPlotGridEvent("p1"));
  // No settle() is needed: add() has emitted both states by the time it returns.
  ASSERT_EQ(states.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<PlotGridLoading>(states[0]));
  EXPECT_EQ(states[1], PlotGridState(PlotGridLoaded{.projectId = "p1"}));
}

// Only live chapters, scenes and beats, in binder reading order; a scene of a
// deleted folder comes after the rooted tree.
TEST_F(PlotGridBlocTest, ScenesAreTheManuscriptItemsInReadingOrder) {
  add({.id = "F", .sortOrder = 0, .folder = true});
  // Stored as a folder despite its chapter type, so it is missing from the expected list while its
  // child C is there.
  add({.id = "chapterFolder", .sortOrder = 1, .type = "chapter", .folder = true});
  add({.id = "gone", .sortOrder = 2, .folder = true, .deleted = true});
  add({.id = "B", .parent = "F", .sortOrder = 1, .type = "beat"});
  add({.id = "A", .parent = "F", .sortOrder = 0, .type = "chapter"});
  add({.id = "note", .parent = "F", .sortOrder = 2, .type = "note"});
  add({.id = "hero", .parent = "F", .sortOrder = 3, .type = "character"});
  // Live itself, but its parent is deleted, so no path from the root reaches it.
  add({.id = "orphan", .parent = "gone", .sortOrder = 0});
  add({.id = "C", .parent = "chapterFolder", .sortOrder = 0});
  add({.id = "trashed", .parent = "F", .sortOrder = 4, .deleted = true});
  load();
  EXPECT_THAT(sceneIds(), ElementsAre("A", "B", "C", "orphan"));
  EXPECT_FALSE(loaded().scenes.front().metadata.has_value());
}

TEST_F(PlotGridBlocTest, WritesBeforeALoadOrOutsideALoadedGridDoNothing) {
  add({.id = "A"});
  add({.id = "B", .sortOrder = 1});
  addPlotline("main");
  // No project is loaded yet, so the grid has nothing to attach the write to.
  bloc->add(UpsertPlotPointEvent("A", "main", "text", std::nullopt, false));
  bloc->add(ReorderScenesEvent(0, 2));
  settle();
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM plot_points"), 0);
  EXPECT_EQ(sortOrderOf("A"), 0);

  // An error state: the plot points cannot be read.
  exec("DROP TABLE plot_points");
  bloc->add(LoadPlotGridEvent("p1"));
  ASSERT_TRUE(std::holds_alternative<PlotGridError>(bloc->state()));
  EXPECT_EQ(std::get<PlotGridError>(bloc->state()).message, "Failed to load plot grid");
  // The rows of A and B still exist, but an error state holds no scene list for the indexes to
  // refer to.
  bloc->add(ReorderScenesEvent(0, 2));
  settle();
  EXPECT_EQ(sortOrderOf("A"), 0);
  EXPECT_EQ(sortOrderOf("B"), 1);
}

// One write, one reload, straight to the new picture; the cell keeps its row.
TEST_F(PlotGridBlocTest, WritingACellKeepsItsIdAndCreationAndCostsOneReload) {
  add({.id = "A"});
  addPlotline("main");
  load();
  bloc->add(UpsertPlotPointEvent("A", "main", "First", std::string("note"), true));
  settle();
  // A single state means the reload did not pass through PlotGridLoading.
  ASSERT_EQ(states.size(), 1u);
  ASSERT_EQ(loaded().plotPoints.size(), 1u);
  // A copy, since the next write replaces the state that loaded() refers to.
  const PlotPointEntity first = loaded().plotPoints.front();
  EXPECT_EQ(first.synopsis, "First");
  EXPECT_EQ(first.notes, "note");
  EXPECT_TRUE(first.isKeyMoment);
  EXPECT_FALSE(first.id.empty());

  states.clear();
  // An empty synopsis does not delete the cell, and missing notes clear the stored "note" instead
  // of keeping it.
  bloc->add(UpsertPlotPointEvent("A", "main", "", std::nullopt, false));
  settle();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<PlotGridLoaded>(states.front()));
  ASSERT_EQ(loaded().plotPoints.size(), 1u);
  const PlotPointEntity second = loaded().plotPoints.front();
  EXPECT_EQ(second.id, first.id);
  EXPECT_EQ(second.createdAt.toUtc(), first.createdAt.toUtc());
  EXPECT_EQ(second.synopsis, "");
  EXPECT_EQ(second.notes, "");
  EXPECT_FALSE(second.isKeyMoment);
}

// A change written by anything else reaches the grid through the watches.
TEST_F(PlotGridBlocTest, ChangesFromElsewhereReloadInPlace) {
  add({.id = "A"});
  load();
  addPlotline("other");
  settle();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(loaded().plotlines.size(), 1u);

  // Another project's grid stays as it is when this one's plotlines change,
  // and a closed holder hears nothing.
  bloc->add(LoadPlotGridEvent("p2"));
  // Loading p2 has already emitted its states inside add(), so this clears them and leaves the
  // list empty for the p1 write.
  states.clear();
  addPlotline("more");
  settle();
  EXPECT_EQ(states.size(), 0u);
  bloc->close();
  add({.id = "B", .sortOrder = 1});
  settle();
  EXPECT_EQ(states.size(), 0u);
}

TEST_F(PlotGridBlocTest, DeletingAPlotlineTakesItsPointsInOneTransaction) {
  add({.id = "A"});
  add({.id = "B", .sortOrder = 1});
  addPlotline("main");
  addPlotline("keep", 1);
  load();
  bloc->add(UpsertPlotPointEvent("A", "main", "one", std::nullopt, false));
  bloc->add(UpsertPlotPointEvent("B", "main", "two", std::nullopt, false));
  bloc->add(UpsertPlotPointEvent("A", "keep", "three", std::nullopt, false));
  settle();

  // Makes the database refuse to delete the plotline's row. Both points must then still be there,
  // since losing them while the plotline stays would leave it stripped.
  exec("CREATE TRIGGER refuse BEFORE DELETE ON plotlines BEGIN SELECT RAISE(ABORT, 'refused'); END");
  bloc->add(DeletePlotlineEvent("main"));
  ASSERT_TRUE(std::holds_alternative<PlotGridError>(bloc->state()));
  EXPECT_EQ(std::get<PlotGridError>(bloc->state()).message, "Failed to delete plotline");
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM plot_points WHERE plotline_id = 'main'"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM plotlines"), 2);

  exec("DROP TRIGGER refuse");
  // Accepted although the state is still PlotGridError, unlike a reorder, and the grid is loaded
  // again afterwards.
  bloc->add(DeletePlotlineEvent("main"));
  settle();
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM plot_points WHERE plotline_id = 'main'"), 0);
  // The one point left is "three", which belongs to the plotline "keep".
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM plot_points"), 1);
  ASSERT_EQ(loaded().plotlines.size(), 1u);
  EXPECT_EQ(loaded().plotlines.front().id, "keep");
}

TEST_F(PlotGridBlocTest, FailedWritesNameTheirOwnFailure) {
  load();
  PlotlineEntity tooLong = plotline("long");
  // One of the name lengths the plotline table rules refuse, so the insert fails.
  tooLong.name = std::string(201, 'x');
  bloc->add(CreatePlotlineEvent(tooLong));
  ASSERT_TRUE(std::holds_alternative<PlotGridError>(bloc->state()));
  EXPECT_EQ(std::get<PlotGridError>(bloc->state()).message, "Failed to create plotline");
  // An error is not final: loading the project again brings the grid back.
  bloc->add(LoadPlotGridEvent("p1"));
  EXPECT_TRUE(std::holds_alternative<PlotGridLoaded>(bloc->state()));
}

TEST_F(PlotGridBlocTest, PlotlinesAreReorderedAndDeletedPointsByIdGo) {
  add({.id = "A"});
  for (int i = 0; i < 3; ++i) addPlotline("l" + std::to_string(i), i);
  load();
  // The event lists the ids in their new order, and each position becomes the sortOrder: l0 goes
  // from 0 to 2.
  bloc->add(ReorderPlotlinesEvent({"l1", "l2", "l0"}));
  bloc->add(UpsertPlotPointEvent("A", "l0", "x", std::nullopt, false));
  settle();
  std::vector<std::string> order;
  for (const auto& p : loaded().plotlines) order.push_back(p.id + ":" + std::to_string(p.sortOrder));
  EXPECT_THAT(order, ElementsAre("l1:0", "l2:1", "l0:2"));
  ASSERT_EQ(loaded().plotPoints.size(), 1u);
  bloc->add(DeletePlotPointEvent(loaded().plotPoints.front().id));
  settle();
  EXPECT_TRUE(loaded().plotPoints.empty());
}

// Scenes A, B, C under folder F with a note N between B and C; folder G
// holds X and Y.
class SceneReorderTest : public PlotGridBlocTest {
 protected:
  void SetUp() override {
    PlotGridBlocTest::SetUp();
    createTable(db().characters());
    createTable(db().locations());
    createTable(db().organizations());
    add({.id = "F", .sortOrder = 0, .folder = true});
    add({.id = "G", .sortOrder = 1, .folder = true});
    add({.id = "A", .parent = "F", .sortOrder = 0});
    add({.id = "B", .parent = "F", .sortOrder = 1});
    add({.id = "N", .parent = "F", .sortOrder = 2, .type = "note"});
    add({.id = "C", .parent = "F", .sortOrder = 3});
    // Orders 5 and 6 leave a gap on purpose for the checks: if folder G were renumbered, they
    // would turn into 0 and 1.
    add({.id = "X", .parent = "G", .sortOrder = 5});
    add({.id = "Y", .parent = "G", .sortOrder = 6});
  }
};

TEST_F(SceneReorderTest, WithinItsFolderOnlyThatFolderIsRenumbered) {
  load();
  ASSERT_THAT(sceneIds(), ElementsAre("A", "B", "C", "X", "Y"));
  // The second index is a gap counted before the scene is taken out. Gap 3 lies between C and X,
  // so A lands after C, at index 2 once it has left index 0.
  bloc->add(ReorderScenesEvent(0, 3));
  settle();
  EXPECT_THAT(sceneIds(), ElementsAre("B", "C", "A", "X", "Y"));
  EXPECT_EQ(sortOrderOf("B"), 0);
  // The note is not in the grid but takes part in the renumbering: A, B, N, C becomes B, N, C, A,
  // numbered 0 to 3.
  EXPECT_EQ(sortOrderOf("N"), 1);
  EXPECT_EQ(sortOrderOf("C"), 2);
  EXPECT_EQ(sortOrderOf("A"), 3);
  EXPECT_EQ(sortOrderOf("X"), 5);
  EXPECT_EQ(sortOrderOf("Y"), 6);

  // The last above the first.
  bloc->add(ReorderScenesEvent(2, 0));
  settle();
  EXPECT_THAT(sceneIds(), ElementsAre("A", "B", "C", "X", "Y"));
}

TEST_F(SceneReorderTest, AmongAnotherFoldersScenesTheBinderMovesItUndoably) {
  auto history = std::make_shared<binder::BinderHistory>();
  binder::BinderBloc binder(std::make_shared<binder::BinderDocumentQueries>(db()), history,
                            std::make_shared<WorldbuildingSyncService>(db()),
                            std::make_shared<NoEditorMemory>());
  // A move into another folder is handed to this callback, and the binder records it in its
  // history. The callback refers to the local binder, so it must not be called once this test has
  // ended.
  bloc->setSceneMover([&binder](const std::string& id, const std::optional<std::string>& parent, std::int64_t order) {
    binder.add(binder::MoveDocumentEvent(id, parent, order));
  });
  load();
  // A dropped between X and Y: before Y, in G.
  bloc->add(ReorderScenesEvent(0, 4));
  settle();
  EXPECT_EQ(parentOf("A"), std::optional<std::string>("G"));
  // Gap 4 of A, B, C, X, Y lies between X and Y. The folder comes from the neighbours there, so A
  // gets the parent G.
  EXPECT_THAT(sceneIds(), ElementsAre("B", "C", "X", "A", "Y"));

  // Below the last scene of G: after it.
  bloc->add(ReorderScenesEvent(0, 5));
  settle();
  EXPECT_EQ(parentOf("B"), std::optional<std::string>("G"));
  // Gap 5 is the end of the five scenes, with no scene below it, so B joins the folder of Y, the
  // scene above.
  EXPECT_THAT(sceneIds(), ElementsAre("C", "X", "A", "Y", "B"));

  // Takes back the move of B, then that of A. The grid is not told directly and follows through
  // its watches.
  binder.add(binder::UndoBinderEvent());
  binder.add(binder::UndoBinderEvent());
  settle();
  EXPECT_EQ(parentOf("A"), std::optional<std::string>("F"));
  EXPECT_EQ(parentOf("B"), std::optional<std::string>("F"));
  EXPECT_THAT(sceneIds(), ElementsAre("A", "B", "C", "X", "Y"));
}

}  // namespace
}  // namespace tellwick::plotting
