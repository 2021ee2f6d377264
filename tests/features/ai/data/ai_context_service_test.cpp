#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "features/ai/data/services/ai_context_service.h"
#include "features/plotting/data/repositories/plot_point_repository_impl.h"
#include "features/plotting/data/repositories/plotline_repository_impl.h"

namespace tellwick::ai {
namespace {

class AiContextServiceTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().plotlinesTable());
    createTable(db().plotPointsTable());
    plotlines = std::make_shared<plotting::PlotlineRepositoryImpl>(db());
    points = std::make_shared<plotting::PlotPointRepositoryImpl>(db());
    service.emplace(&db(), nullptr, nullptr, plotlines, points);
  }

  void addPlotline(const std::string& id, const std::string& name, const std::string& description,
                   plotting::PlotlineType type = plotting::PlotlineType::main) {
    plotting::PlotlineEntity p{
        .id = id, .projectId = "p", .name = name, .description = description, .color = "#4CAF50", .type = type};
    p.sortOrder = sortOrder_++;
    p.createdAt = p.updatedAt = DateTime::local(2024, 1, 1, 9, 0);
    auto created = plotlines->createPlotline(p);
    ASSERT_TRUE(created.ok()) << created.error().message();
  }
  void addPoint(const std::string& id, const std::string& plotlineId, const std::string& synopsis, bool key) {
    plotting::PlotPointEntity point{.id = id, .projectId = "p", .sceneId = "scene-" + id, .plotlineId = plotlineId,
                                    .synopsis = synopsis, .isKeyMoment = key};
    point.createdAt = point.updatedAt = DateTime::local(2024, 1, 1, 9, 0);
    ASSERT_TRUE(points->upsertPlotPoint(point).ok());
  }

  std::shared_ptr<plotting::PlotlineRepositoryImpl> plotlines;
  std::shared_ptr<plotting::PlotPointRepositoryImpl> points;
  std::optional<AiContextService> service;

 private:
  int sortOrder_ = 0;
};

TEST_F(AiContextServiceTest, PlotPointsWithoutPlotlinesGiveNothing) {
  addPoint("x", "gone", "A beat", true);
  EXPECT_EQ(service->fetchPlotContext("p"), "");
}

TEST_F(AiContextServiceTest, EachPlotlineGivesItsHeadingDescriptionAndKeyBeats) {
  addPlotline("l1", "Quest", "Find the map", plotting::PlotlineType::main);
  addPlotline("l2", "Rivals", "", plotting::PlotlineType::romance);
  addPoint("a", "l1", "The map burns", true);
  addPoint("b", "l1", "A quiet supper", false);
  addPoint("c", "l2", "", false);
  EXPECT_EQ(service->fetchPlotContext("p"),
            "- **Quest** (main)\n  Find the map\n  Key beat: The map burns\n- **Rivals** (romance)\n");
}

TEST_F(AiContextServiceTest, LongTextsAreCutAtTheirLimits) {
  struct Case {
    const char* name;
    std::string description;
    std::string beat;
    std::string expected;
  };
  const std::string d120(120, 'd');
  const std::string b100(100, 'b');
  const std::vector<Case> cases = {
      {"at the limits", d120, b100, "- **L** (main)\n  " + d120 + "\n  Key beat: " + b100 + "\n"},
      {"one over", d120 + "e", b100 + "c", "- **L** (main)\n  " + d120 + "...\n  Key beat: " + b100 + "...\n"},
      {"counted in characters", std::string(60, 'x') + std::string(30, 'y') + "\xc3\xa9", "",
       "- **L** (main)\n  " + std::string(60, 'x') + std::string(30, 'y') + "\xc3\xa9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(connection().execute("DELETE FROM plotlines"));
    ASSERT_TRUE(connection().execute("DELETE FROM plot_points"));
    addPlotline("l", "L", c.description);
    if (!c.beat.empty()) addPoint("k", "l", c.beat, true);
    EXPECT_EQ(service->fetchPlotContext("p"), c.expected);
  }
}

TEST_F(AiContextServiceTest, ManyLongPlotlinesAreCutToExactlyTheBudget) {
  for (int i = 0; i < 30; ++i) {
    addPlotline("l" + std::to_string(i), "Plotline " + std::to_string(i), std::string(200, 'w'));
    addPoint("k" + std::to_string(i), "l" + std::to_string(i), std::string(150, 's'), true);
  }
  const std::string text = service->fetchPlotContext("p");
  EXPECT_EQ(text.size(), kPlotContextBudget);
  EXPECT_NE(text.back(), '\n');  // cut in the middle of a line
}

TEST_F(AiContextServiceTest, AFailingReadGivesNothing) {
  addPlotline("l", "L", "");
  ASSERT_TRUE(connection().execute("DROP TABLE plot_points"));
  EXPECT_EQ(service->fetchPlotContext("p"), "");
}

}  // namespace
}  // namespace tellwick::ai
