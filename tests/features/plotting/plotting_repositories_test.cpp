/*
 * Tests the plot point and plotline repositories directly on database tables, without a bloc above
 * them. Rows are written through a repository or by raw SQL and read back by raw SQL, so the
 * checks reach columns such as beat_template_id and metadata_json that a careless write could
 * reset. The plot point tests tell an update in place from a delete and insert by comparing rowid.
 */
#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "features/plotting/data/repositories/plot_point_repository_impl.h"
#include "features/plotting/data/repositories/plotline_repository_impl.h"
#include "platform/log/debug_log.h"

namespace tellwick::plotting {
namespace {

using testing::DatabaseTest;

class PlottingRepositoriesTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // The first test relies on the tables made this way accepting two plot points for the same
    // document and plotline.
    createSyncedShape(db().plotlinesTable());
    createSyncedShape(db().plotPointsTable());
  }
  void exec(const std::string& statement) { ASSERT_TRUE(connection().execute(statement)) << statement; }
  // Joins all the listed columns into one text, so a single comparison shows whether anything in
  // the row changed. The rowid is included because a row that was replaced could otherwise look
  // the same.
  std::string row(const std::string& id) {
    auto found = connection().selectOne(
        "SELECT rowid, id, project_id, document_id, plotline_id, synopsis, notes, color_override, beat_template_id, "
        "sort_order, is_key_moment, metadata_json, created_at, updated_at FROM plot_points WHERE id = ?",
        {id});
    EXPECT_TRUE(found.ok() && found.value()) << id;
    std::string out;
    if (found.ok() && found.value()) {
      for (const auto& value : found.value()->values()) out += value.toString() + "|";
    }
    return out;
  }

  // Builds a new repository for each call, so what one call stored has to reach the next through
  // the database.
  PlotPointRepositoryImpl points() { return PlotPointRepositoryImpl(db()); }
};

// Sync can leave two plot points in one cell, and the grid writes the first.
TEST_F(PlottingRepositoriesTest, WritingACellKeepsWhatOtherWritersStoredAndTouchesNothingElse) {
  // The row "early" holds a beat template, a sort order and metadata that differ from the table
  // defaults, so losing any of them would show. The row "late" is its twin in the same cell.
  exec(
      "INSERT INTO plot_points (id, project_id, document_id, plotline_id, synopsis, notes, beat_template_id, "
      "sort_order, is_key_moment, metadata_json, created_at, updated_at) VALUES "
      "('early', 'p', 'scene', 'line', 'old', '', 'beat-7', 3, 0, '{\"act\":2}', '2024-01-01T00:00:00Z', "
      "'2024-01-01T00:00:00Z'), "
      "('late', 'p', 'scene', 'line', 'twin', '', NULL, 0, 0, '{}', '2024-02-01T00:00:00Z', '2024-02-01T00:00:00Z')");
  const std::string twinBefore = row("late");
  // SQLite's REPLACE deletes the old row and inserts a new one. With rowids 1 and 2 in use,
  // "early" would come back as 3.
  const std::string rowIdBefore = rawRow("SELECT rowid FROM plot_points WHERE id = 'early'")["rowid"].toString();

  // Must exist before the read below, which logs the warning about the twin.
  LogCapture log;
  auto cell = points().getPlotPoint("scene", "line");
  ASSERT_TRUE(cell.ok() && cell.value()) << (cell.ok() ? "none" : cell.error().message());
  EXPECT_EQ(cell.value()->id, "early");
  EXPECT_TRUE(log.contains(QStringLiteral("more than one plot_points row")));

  // Starts from the entity just read, as an edit does, and changes three fields. The id "early"
  // picks the row to update.
  PlotPointEntity written = *cell.value();
  written.synopsis = "new";
  written.isKeyMoment = true;
  written.updatedAt = DateTime::utc(2024, 3, 1);
  ASSERT_TRUE(points().upsertPlotPoint(written));

  const auto stored = rawRow(
      "SELECT rowid, synopsis, is_key_moment, beat_template_id, sort_order, metadata_json, "
      "created_at FROM plot_points WHERE id = 'early'");
  EXPECT_EQ(stored["rowid"].toString(), rowIdBefore);
  EXPECT_EQ(stored["synopsis"].asText(), "new");
  EXPECT_EQ(stored["is_key_moment"].asInt(), 1);
  EXPECT_EQ(stored["beat_template_id"].asText(), "beat-7");
  EXPECT_EQ(stored["sort_order"].asInt(), 3);
  EXPECT_EQ(stored["metadata_json"].asText(), R"({"act":2})");
  EXPECT_EQ(DateTime::fromSqlText(stored["created_at"].asText()), DateTime::utc(2024, 1, 1));
  EXPECT_EQ(row("late"), twinBefore);
  // Still two rows: the write neither added a third nor removed the twin.
  EXPECT_EQ(rawRow("SELECT COUNT(*) AS n FROM plot_points")["n"].asInt(), 2);
}

TEST_F(PlottingRepositoriesTest, ANewPlotPointTakesTheTableDefaults) {
  // Leaves out the notes and the key moment flag too; the comparison with fresh below shows that
  // they read back as the entity's own defaults.
  const PlotPointEntity fresh{.id = "new",
                              .projectId = "p",
                              .sceneId = "scene",
                              .plotlineId = "line",
                              .synopsis = "s",
                              .createdAt = DateTime::utc(2024, 1, 1),
                              .updatedAt = DateTime::utc(2024, 1, 1)};
  ASSERT_TRUE(points().upsertPlotPoint(fresh));
  const auto stored = rawRow("SELECT beat_template_id, sort_order, metadata_json FROM plot_points WHERE id = 'new'");
  EXPECT_TRUE(stored["beat_template_id"].isNull());
  EXPECT_EQ(stored["sort_order"].asInt(), 0);
  EXPECT_EQ(stored["metadata_json"].asText(), "{}");
  auto all = points().getPlotPointsForProject("p");
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all.value().size(), 1u);
  EXPECT_EQ(all.value()[0], fresh);
  ASSERT_TRUE(points().deletePlotPoint("new"));
  EXPECT_TRUE(points().getPlotPointsForProject("p").value().empty());
}

TEST_F(PlottingRepositoriesTest, PlotlinesRoundTripAndTheTableRulesHold) {
  PlotlineRepositoryImpl lines(db());
  PlotlineEntity line{.id = "a",
                      .projectId = "p",
                      .name = "Quest",
                      .color = "#4CAF50",
                      .type = PlotlineType::romance,
                      .createdAt = DateTime::utc(2024, 1, 1),
                      .updatedAt = DateTime::utc(2024, 1, 1)};
  ASSERT_TRUE(lines.createPlotline(line));
  // The same id a second time must fail, so creating cannot silently overwrite an existing
  // plotline.
  EXPECT_FALSE(lines.createPlotline(line).ok()) << "a plain insert, not a replace";
  EXPECT_EQ(rawRow("SELECT type FROM plotlines")["type"].asText(), "romance");

  // Assigned back to line, so the later comparisons expect the renamed, hidden version.
  line = line.copyWith({.name = "Renamed", .isVisible = false});
  ASSERT_TRUE(lines.updatePlotline(line));
  EXPECT_EQ(lines.getPlotlineById("a").value(), line);
  EXPECT_THAT(lines.getPlotlinesForProject("p").value(), ::testing::ElementsAre(line));

  struct Case {
    const char* name;
    PlotlineEntity plotline;
  };
  // Each case starts from the valid line and spoils one field, so a refusal can come from that
  // field alone. The hash counts towards the length of a colour text: "#FF" has 3 characters.
  const Case refused[] = {
      {"an empty name", line.copyWith({.name = ""})},
      {"a name of 201 characters", line.copyWith({.name = std::string(201, 'n')})},
      {"a colour text of 3 characters", line.copyWith({.color = "#FF"})},
      {"a colour text of 10 characters", line.copyWith({.color = "#FF00FF00F"})},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(lines.updatePlotline(c.plotline).ok());
  }
  // The refused updates must leave the stored row as it was, with nothing written in part.
  EXPECT_EQ(lines.getPlotlineById("a").value(), line);
  ASSERT_TRUE(lines.deletePlotline("a"));
  // An unknown id is a successful read with an empty optional, not an error.
  EXPECT_FALSE(lines.getPlotlineById("a").value().has_value());
}

}  // namespace
}  // namespace tellwick::plotting
