/*
 * Checks how status and label colours are resolved, first on a bare state object and then on a
 * cubit fed from the database. A project's own entries take precedence over the built-in colours,
 * which apply again once the entry is gone. The cubit loads one project and then follows changes
 * made to the table behind its back.
 */
#include "features/binder/bloc/status_label_cubit.h"

#include <gtest/gtest.h>

#include "core/database/operations/project_label_operations.h"
#include "core/database/operations/project_status_operations.h"
#include "core/database/table_test_support.h"

namespace tellwick::binder {
namespace {

TEST(StatusLabelStateTest, ColourTextsAndBuiltInColours) {
  struct Case {
    const char* text;
    std::uint32_t expected;
  };
  // Leading hash signs are dropped, six digits get full opacity, and eight digits bring their own
  // alpha first. Anything else turns grey: "#336" is too short, and "-12345" has six characters
  // but a sign is no hex digit.
  const Case cases[] = {
      {"#3366CC", 0xFF3366CC}, {"3366CC", 0xFF3366CC}, {"##3366CC", 0xFF3366CC}, {"#803366CC", 0x803366CC},
      {"#336", kStatusGrey},   {"#GG66CC", kStatusGrey}, {"-12345", kStatusGrey}, {"", kStatusGrey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StatusLabelState::parseColor(c.text), c.expected);
  }

  StatusLabelState state;
  EXPECT_EQ(state.resolveStatusColor(""), kStatusOrange);
  EXPECT_EQ(state.resolveStatusColor("draft"), kStatusOrange);
  EXPECT_EQ(state.resolveStatusColor("revised"), kStatusBlue);
  EXPECT_EQ(state.resolveStatusColor("final"), kStatusGreen);
  // An unknown status falls back to grey, whereas an unknown label has no colour at all.
  EXPECT_EQ(state.resolveStatusColor("custom"), kStatusGrey);
  EXPECT_EQ(state.resolveLabelColor(std::string("Yellow")), 0xFFFFC107u);
  EXPECT_EQ(state.resolveLabelColor(std::string("teal")), std::nullopt);
  EXPECT_EQ(state.resolveLabelColor(std::string("")), std::nullopt);
  database::ProjectLabelEntry label;
  label.id = "Hero";
  label.color = "#112233";
  state.labels.push_back(label);
  EXPECT_EQ(state.resolveLabelColor(std::string("Hero")), 0xFF112233u);
  // Label ids match by exact case.
  EXPECT_EQ(state.resolveLabelColor(std::string("hero")), std::nullopt);
}

class StatusLabelCubitTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().projectStatusesTable());
    createTable(db().projectLabelsTable());
  }
};

TEST_F(StatusLabelCubitTest, CustomStatusesFollowTheTable) {
  const std::string now = DateTime::nowUtc().toSqlText().value();
  // The first id is also a built-in status, so its green must win over the built-in blue. The
  // second belongs to another project and must not be loaded.
  for (const auto& [id, project] : {std::pair{"revised", "p1"}, std::pair{"elsewhere", "p2"}}) {
    ASSERT_TRUE(connection().execute("INSERT INTO project_statuses (id, project_id, name, color, sort_order, "
                                     "is_default, created_at) VALUES (?, ?, 'Revised', '#00FF00', 0, 0, ?)",
                                     {id, project, now}));
  }

  StatusLabelCubit cubit(std::make_shared<database::ProjectStatusOperations>(db()),
                         std::make_shared<database::ProjectLabelOperations>(db()));
  cubit.loadForProject("p1");
  EXPECT_FALSE(cubit.state().isLoading);
  EXPECT_EQ(cubit.state().statuses.size(), 1u);
  EXPECT_EQ(cubit.state().resolveStatusColor("revised"), 0xFF00FF00u);
  ASSERT_TRUE(connection().execute("DELETE FROM project_statuses WHERE id = 'revised'"));
  // The row was deleted by plain SQL, so the cubit learns of it through its watch, some time
  // later; hence the wait. The status then falls back to blue.
  EXPECT_TRUE(testing::waitUntil([&] { return cubit.state().resolveStatusColor("revised") == kStatusBlue; }));
}

}  // namespace
}  // namespace tellwick::binder
