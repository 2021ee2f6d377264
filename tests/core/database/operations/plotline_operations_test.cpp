/*
 * Checks how plotlines and plot points are ordered, reordered, deleted, looked up and watched.
 * Rows are written with raw SQL, so each test picks its own ids, sort orders and creation times,
 * and the results are read through the operations or with raw queries. The watch test relies on
 * those raw writes reaching the listeners too.
 */
#include "core/database/operations/plotline_operations.h"

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "platform/log/debug_log.h"

namespace tellwick::database {
namespace {

using testing::DatabaseTest;
using ::testing::ElementsAre;

class PlotlineOperationsTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createSyncedShape(db().plotlinesTable());
    createSyncedShape(db().plotPointsTable());
  }
  PlotlineOperations ops() { return PlotlineOperations(db()); }
  void exec(const std::string& statement, const std::vector<sql::Value>& args = {}) {
    ASSERT_TRUE(connection().execute(statement, args)) << statement;
  }
  // The creation time is stored as the update time as well.
  void plotline(const std::string& id, std::int64_t sortOrder, const std::string& created = "2024-01-01T00:00:00Z") {
    exec(
        "INSERT INTO plotlines (id, project_id, name, description, color, type, sort_order, is_visible, created_at, "
        "updated_at) VALUES (?, 'p', 'Line', '', '#4CAF50', 'main', ?, 1, ?, ?)",
        {id, sortOrder, created, created});
  }
  // The document is fixed to 'scene', so two points with the same plotline share one cell.
  void point(const std::string& id, const std::string& plotlineId, const std::string& created) {
    exec(
        "INSERT INTO plot_points (id, project_id, document_id, plotline_id, synopsis, notes, sort_order, "
        "is_key_moment, metadata_json, created_at, updated_at) VALUES (?, 'p', 'scene', ?, 's', '', 0, 0, '{}', ?, ?)",
        {id, plotlineId, created, created});
  }
  std::vector<std::string> plotlineIds() {
    auto rows = ops().getPlotlinesForProject("p");
    EXPECT_TRUE(rows.ok());
    std::vector<std::string> ids;
    // The conditional yields a temporary vector, which the range-for keeps alive for the whole
    // loop. After a failed read the loop runs over an empty one.
    for (const auto& row : rows.ok() ? rows.value() : std::vector<PlotlineEntry>{}) ids.push_back(row.id);
    return ids;
  }
};

TEST_F(PlotlineOperationsTest, PlotlinesComeBySortOrderThenCreationAndReorderWritesPositions) {
  plotline("a", 1, "2024-01-02T00:00:00Z");
  plotline("b", 1, "2024-01-01T00:00:00Z");
  plotline("c", 0);
  // c leads with sort order 0. a and b tie at 1, and b comes first because it was created a day
  // earlier.
  EXPECT_THAT(plotlineIds(), ElementsAre("c", "b", "a"));
  EXPECT_THAT(ops().getPlotlinesForProject("empty").value(), ::testing::IsEmpty());

  const std::string updatedBefore = rawRow("SELECT updated_at FROM plotlines WHERE id = 'a'")["updated_at"].asText();
  // Each id gets its index in the list: c=0, a=1, b=2. An id without a row is no error.
  ASSERT_TRUE(ops().reorderPlotlines({"c", "a", "b", "missing"}));
  // The inner ORDER BY fixes the order of the joined text, so one string comparison covers all the
  // rows.
  EXPECT_EQ(rawRow("SELECT group_concat(id || '=' || sort_order) AS o FROM (SELECT * FROM plotlines ORDER BY id)")["o"]
                .asText(),
            "a=1,b=2,c=0");
  EXPECT_EQ(rawRow("SELECT updated_at FROM plotlines WHERE id = 'a'")["updated_at"].asText(), updatedBefore);
  // An empty list succeeds and leaves the stored positions alone.
  ASSERT_TRUE(ops().reorderPlotlines({}));
  EXPECT_THAT(plotlineIds(), ElementsAre("c", "a", "b"));
}

TEST_F(PlotlineOperationsTest, DeletingAPlotlineLeavesItsPlotPoints) {
  plotline("a", 0);
  point("pp", "a", "2024-01-01T00:00:00Z");
  ASSERT_EQ(ops().deletePlotline("a").value(), 1);
  EXPECT_FALSE(ops().getPlotlineById("a").value().has_value());
  // The point still names plotline a, which is gone. It goes only with the explicit call below.
  EXPECT_EQ(ops().getPlotPointsForProject("p").value().size(), 1u);
  EXPECT_EQ(ops().deletePlotPointsForPlotline("a").value(), 1);
}

TEST_F(PlotlineOperationsTest, TwoPointsInOneCellGiveTheEarlierAndALogLine) {
  // The ids sort against the creation times, so a lookup that chose by id would return a-later.
  point("z-first", "a", "2024-01-01T00:00:00Z");
  point("a-later", "a", "2024-02-01T00:00:00Z");
  LogCapture log;
  auto found = ops().getPlotPoint("scene", "a");
  ASSERT_TRUE(found.ok()) << found.error().message();
  ASSERT_TRUE(found.value().has_value());
  EXPECT_EQ(found.value()->id, "z-first");
  EXPECT_TRUE(log.contains(QStringLiteral("more than one plot_points row"))) << log.lines().join('\n').toStdString();
  // The lookup reports the duplicate but removes neither row.
  EXPECT_EQ(rawRow("SELECT COUNT(*) AS n FROM plot_points")["n"].asInt(), 2);

  EXPECT_FALSE(ops().getPlotPoint("scene", "other").value().has_value());
}

TEST_F(PlotlineOperationsTest, UpdatesNeedAnId) {
  PlotlinesTableCompanion noId;
  noId.name = "x";
  EXPECT_FALSE(ops().updatePlotline(noId).ok());
  PlotPointsTableCompanion noPointId;
  EXPECT_FALSE(ops().upsertPlotPoint(noPointId).ok());
}

TEST_F(PlotlineOperationsTest, WatchesEmitAfterEachCommittedChangeRawWritesIncluded) {
  // Declared before the subscriptions, so the vectors are destroyed after them and a callback has
  // no dead vector to write to.
  std::vector<std::size_t> plotlines;
  std::vector<std::size_t> points;
  auto lines = ops().watchPlotlinesForProject("p").listen([&](const auto& rows) { plotlines.push_back(rows.size()); });
  auto cells = ops().watchPlotPointsForProject("p").listen([&](const auto& rows) { points.push_back(rows.size()); });
  // Both first emissions must arrive before the first write. Otherwise a listener could start with
  // the new row already there, and the expected 0 would never come.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !plotlines.empty() && !points.empty(); }));
  plotline("a", 0);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return plotlines.size() == 2; }));
  point("pp", "a", "2024-01-01T00:00:00Z");
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return points.size() == 2; }));
  // Still two entries after the plot point was inserted: that write had not made the plotline
  // watch emit again.
  EXPECT_THAT(plotlines, ElementsAre(0u, 1u));
  EXPECT_THAT(points, ElementsAre(0u, 1u));
}

}  // namespace
}  // namespace tellwick::database
