#include "support/focus_marks.h"
#include "ui/projects/home_test_support.h"

namespace tellwick::projects::testing {
namespace {

// Every stop Tab reaches on the home, with projects and a series on it,
// draws a mark while it has the keyboard focus, in every look.
TEST_F(HomeTest, EveryTabStopShowsAFocusMarkInEveryLook) {
  addProject("Salt Road", 0);
  addProject("The Lantern Keeper", 1, ProjectType::screenplay);
  for (const auto& [name, theme] : tellwick::testing::everyLook()) {
    SCOPED_TRACE(name);
    ProjectsScreen& screen = openScreen(theme);
    EXPECT_EQ(tellwick::testing::tabStopsWithoutAFocusMark(&screen).join(" | ").toStdString(), "");
  }
  applyTheme(*qApp, AppTheme::sepiaTheme());
}

}  // namespace
}  // namespace tellwick::projects::testing
