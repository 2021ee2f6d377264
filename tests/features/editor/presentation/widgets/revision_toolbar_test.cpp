/*
 * Drives a revision toolbar through its buttons and chosen indexes, then checks both its widgets
 * and the cubit it was given. A change on the cubit shows in the toolbar, and a click on the
 * toolbar shows in the cubit's state. The steps of the first test build on each other, so their
 * order matters.
 */
#include "features/editor/presentation/widgets/revision_toolbar.h"

#include <QLabel>
#include <QMenu>
#include <QWidgetAction>
#include <gtest/gtest.h>

namespace tellwick::editing {
namespace {

struct HistoryItem {
  int index;
  QString name;
  bool bold;
  bool open;
  friend bool operator==(const HistoryItem&, const HistoryItem&) = default;
};

// Refreshes the menu before reading it, so the rows match the current state. Every action must be
// a QWidgetAction whose widget has a revisionName label, since neither is checked here.
std::vector<HistoryItem> historyItems(RevisionToolbar& toolbar) {
  toolbar.refreshHistoryMenu();
  std::vector<HistoryItem> items;
  for (QAction* action : toolbar.historyMenu()->actions()) {
    auto* widget = static_cast<QWidgetAction*>(action)->defaultWidget();
    auto* name = widget->findChild<QLabel*>("revisionName");
    items.push_back({action->data().toInt(), name->text(), name->font().bold(),
                     widget->findChild<QLabel*>("lockOpen") != nullptr});
  }
  return items;
}

TEST(RevisionToolbarTest, FollowsTheModeAndTheHistoryUnlocksOrPicks) {
  auto cubit = std::make_shared<RevisionModeCubit>();
  int helps = 0;
  RevisionToolbar toolbar(cubit, [&] { ++helps; });
  EXPECT_TRUE(toolbar.isHidden());

  cubit->toggleRevisionMode();
  EXPECT_FALSE(toolbar.isHidden());
  EXPECT_EQ(toolbar.titleLabel()->text(), "Blue Revision");
  EXPECT_EQ(toolbar.dotColor(), QColor(0xAE, 0xCB, 0xFA));
  EXPECT_TRUE(toolbar.historyButton()->isHidden());

  toolbar.newRevisionButton()->click();
  EXPECT_EQ(toolbar.titleLabel()->text(), "Pink Revision");
  EXPECT_FALSE(toolbar.historyButton()->isHidden());
  // Newest set first. Starting Pink locked Blue, so Blue has no lockOpen label, and bold marks the
  // active set.
  EXPECT_EQ(historyItems(toolbar), (std::vector<HistoryItem>{{2, "Pink", true, true}, {1, "Blue", false, false}}));

  // A locked set is unlocked and stays inactive; chosen again it is made active.
  toolbar.chooseRevision(1);
  EXPECT_FALSE(cubit->state().revisionSets[0].isLocked);
  EXPECT_EQ(cubit->state().activeRevisionIndex, 2);
  toolbar.chooseRevision(1);
  EXPECT_EQ(toolbar.titleLabel()->text(), "Blue Revision");
  // No set has index 9, so Blue stays active.
  toolbar.chooseRevision(9);
  EXPECT_EQ(cubit->state().activeRevisionIndex, 1);

  toolbar.helpButton()->click();
  EXPECT_EQ(helps, 1);
  toolbar.closeButton()->click();
  EXPECT_FALSE(cubit->state().isActive);
  EXPECT_TRUE(toolbar.isHidden());
}

TEST(RevisionToolbarTest, ColourTextsReadWithOrWithoutHashInEitherCase) {
  const QColor grey(0xCC, 0xCC, 0xCC);
  // Leading hashes are dropped, even two. What remains must be six hex digits, so FFF and GGGGGG
  // both fall back to grey.
  const std::vector<std::pair<QString, QColor>> cases = {
      {"#AECBFA", QColor(0xAE, 0xCB, 0xFA)}, {"aecbfa", QColor(0xAE, 0xCB, 0xFA)}, {"##fdcfe8", QColor(0xFD, 0xCF, 0xE8)},
      {"#FFF", grey},                        {"#GGGGGG", grey},                    {"", grey},
  };
  for (const auto& [text, colour] : cases) EXPECT_EQ(revisionColor(text), colour) << text.toStdString();
}

}  // namespace
}  // namespace tellwick::editing
