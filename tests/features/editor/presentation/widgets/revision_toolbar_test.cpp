#include "features/editor/presentation/widgets/revision_toolbar.h"

#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

namespace tellwick::editing {
namespace {

TEST(RevisionToolbarTest, ControlsDriveTheModeAndTheHistoryMenuPicksOrUnlocks) {
  auto cubit = std::make_shared<RevisionModeCubit>();
  RevisionToolbar toolbar(cubit);
  EXPECT_FALSE(toolbar.historyButton()->isEnabled());

  toolbar.toggleButton()->click();
  EXPECT_TRUE(cubit->state().isActive);
  EXPECT_TRUE(toolbar.toggleButton()->isChecked());
  EXPECT_EQ(toolbar.activeLabel()->text(), "Blue");
  EXPECT_TRUE(toolbar.activeLabel()->styleSheet().contains("#AECBFA"));

  toolbar.newRevisionButton()->click();
  EXPECT_EQ(toolbar.activeLabel()->text(), "Pink");
  toolbar.refreshHistoryMenu();
  const auto actions = toolbar.historyMenu()->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_TRUE(actions[0]->text().contains("locked"));
  EXPECT_TRUE(actions[1]->isChecked());

  // A locked set is unlocked first, then it can be chosen.
  actions[0]->trigger();
  EXPECT_FALSE(cubit->state().revisionSets[0].isLocked);
  EXPECT_EQ(cubit->state().activeRevisionIndex, 2);
  toolbar.refreshHistoryMenu();
  toolbar.historyMenu()->actions()[0]->trigger();
  EXPECT_EQ(cubit->state().activeRevisionIndex, 1);
  EXPECT_EQ(toolbar.activeLabel()->text(), "Blue");

  toolbar.toggleButton()->click();
  EXPECT_FALSE(toolbar.toggleButton()->isChecked());
  EXPECT_TRUE(toolbar.activeLabel()->isHidden());
}

}  // namespace
}  // namespace tellwick::editing
