/*
 * Drives the track changes toolbar with real clicks and checks what it shows against the state of
 * its bloc, then covers the pass colours and the accept and reject chip on their own. The fixture
 * stacks an in-memory repository, a bloc that reads it and a toolbar over that bloc. Events go in
 * through bloc->add or through the buttons, and the tests read the outcome straight afterwards
 * without running the event loop, so they rely on the bloc and toolbar updating synchronously.
 */
#include <gmock/gmock.h>

#include <QMenu>
#include <QTest>

#include "core/widgets/icon_button.h"
#include "features/collaboration/bloc/track_changes_bloc.h"
#include "features/collaboration/data/repositories/track_changes_repository.h"
#include "features/collaboration/presentation/widgets/track_change_action_buttons.h"
#include "features/collaboration/presentation/widgets/track_changes_toolbar.h"
#include <QLabel>

namespace tellwick::collaboration {
namespace {

// The changes of every document, in memory.
class MemoryRepository final : public TrackChangesRepository {
 public:
  // Ignores the document id and returns a copy of the whole list, so a test must fill `changes`
  // before it adds the load event.
  Result<std::vector<TrackedChangeEntity>, database::DatabaseError> getChangesForDocument(const std::string&) override {
    return changes;
  }
  Stream<std::vector<TrackedChangeEntity>> watchChangesForDocument(const std::string&) override {
    return controller.stream();
  }
  // The three updates report success but leave `changes` untouched. A pending count that drops
  // after a decision therefore comes from the bloc's own state, not from reading the repository
  // again.
  Result<void, database::DatabaseError> updateChangeStatus(const std::string&, ChangeStatus) override { return {}; }
  Result<void, database::DatabaseError> acceptAllForDocument(const std::string&) override { return {}; }
  Result<void, database::DatabaseError> rejectAllForDocument(const std::string&) override { return {}; }

  std::vector<TrackedChangeEntity> changes;
  StreamController<std::vector<TrackedChangeEntity>> controller;
};

// Sets neither status nor pass; the tests count on the default status being pending.
TrackedChangeEntity pendingChange(const std::string& id) {
  TrackedChangeEntity change;
  change.id = id;
  change.documentId = "d1";
  change.authorName = "Ada";
  return change;
}

class TrackChangesToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    repository = std::make_shared<MemoryRepository>();
    bloc = std::make_shared<TrackChangesBloc>(repository);
    toolbar = std::make_unique<TrackChangesToolbar>(bloc);
    // isVisible() is false for children of a hidden parent, so without this show() the list from
    // shown() would be empty in every state.
    toolbar->show();
  }
  void TearDown() override {
    // The toolbar goes before the bloc is closed, so no widget is left listening while the bloc
    // shuts down.
    toolbar.reset();
    bloc->close();
  }
  // Names the visible optional parts in a fixed order, which lets the tests compare with
  // ElementsAre. The toggle button is left out because it is checked separately.
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    if (toolbar->passSelector()->isVisible()) out.push_back("selector");
    if (toolbar->pendingBadge()->isVisible()) out.push_back("badge");
    if (toolbar->acceptAllButton()->isVisible()) out.push_back("accept all");
    if (toolbar->rejectAllButton()->isVisible()) out.push_back("reject all");
    return out;
  }

  std::shared_ptr<MemoryRepository> repository;
  std::shared_ptr<TrackChangesBloc> bloc;
  std::unique_ptr<TrackChangesToolbar> toolbar;
};

TEST_F(TrackChangesToolbarTest, WhatShowsFollowsTheModeAndThePendingCount) {
  repository->changes = {pendingChange("c1"), pendingChange("c2")};
  bloc->add(LoadChangesForDocument("d1"));
  // Off: only the divider and the outlined toggle, whatever is pending.
  EXPECT_THAT(shown(), ::testing::IsEmpty());
  EXPECT_TRUE(toolbar->toggleButton()->isOutlined());
  EXPECT_EQ(toolbar->toggleButton()->toolTip(), "Enable Track Changes");

  QTest::mouseClick(toolbar->toggleButton(), Qt::LeftButton);
  EXPECT_TRUE(bloc->state().isEnabled);
  EXPECT_FALSE(toolbar->toggleButton()->isOutlined());
  EXPECT_EQ(toolbar->toggleButton()->toolTip(), "Disable Track Changes");
  EXPECT_THAT(shown(), ::testing::ElementsAre("selector", "badge", "accept all", "reject all"));
  EXPECT_EQ(toolbar->pendingBadge()->badgeCount(), 2);
  // The toolbar as the writer sees it, only when asked for (./dev shots).
  if (const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR"); !dir.isEmpty()) {
    toolbar->adjustSize();
    EXPECT_TRUE(toolbar->grab().save(dir + QStringLiteral("/track-changes-toolbar.png")));
  }

  // Accepting everything takes the count from 2 to 0, and the badge and both bulk buttons
  // disappear with it.
  QTest::mouseClick(toolbar->acceptAllButton(), Qt::LeftButton);
  EXPECT_EQ(bloc->state().pendingCount(), 0u);
  // On with nothing pending: the toggle and the selector alone.
  EXPECT_THAT(shown(), ::testing::ElementsAre("selector"));
}

TEST_F(TrackChangesToolbarTest, TheSelectorOffersExactlyFivePasses) {
  bloc->add(ToggleTrackChanges());
  RevisionPassSelector* selector = toolbar->passSelector();
  EXPECT_EQ(selector->toolTip(), "Revision Pass 1");
  QStringList items;
  for (QAction* action : selector->menu()->actions()) items << action->text();
  EXPECT_EQ(items, (QStringList{"Pass 1", "Pass 2", "Pass 3", "Pass 4", "Pass 5"}));
  // Triggers the action without opening the menu. Index 2 is "Pass 3", since passes count from 1
  // while the actions count from 0.
  selector->menu()->actions().at(2)->trigger();
  EXPECT_EQ(bloc->state().revisionPass, 3);
  EXPECT_EQ(selector->toolTip(), "Revision Pass 3");
}

TEST(RevisionPassColorTest, PassesGoRoundTheFiveColours) {
  // The colour index is (pass - 1) modulo 5, wrapped to stay non-negative. Pass 7 gives 6 mod 5 =
  // 1, the second colour; pass 0 gives -1, which wraps to 4, the fifth; pass -1 gives -2, which
  // wraps to 3, the fourth. A bare C++ % would leave those last two negative.
  const struct {
    std::int64_t pass;
    QRgb colour;
  } cases[] = {{1, 0xFFE53935}, {2, 0xFF1E88E5}, {3, 0xFF43A047}, {4, 0xFFFB8C00}, {5, 0xFF8E24AA},
               {6, 0xFFE53935}, {7, 0xFF1E88E5}, {0, 0xFF8E24AA}, {-1, 0xFFFB8C00}};
  for (const auto& c : cases) EXPECT_EQ(revisionPassColor(c.pass).rgba(), c.colour) << c.pass;
}

TEST(TrackChangeActionButtonsTest, TheChipNamesTheAuthorInThePassColourAndRunsEachDecision) {
  TrackedChangeEntity change = pendingChange("c1");
  // Set before the chip is built, so that the chip is made with the third colour rather than the
  // default pass's.
  change.revisionPass = 3;
  std::vector<std::string> decisions;
  TrackChangeActionButtons chip(change, [&] { decisions.push_back("accept"); }, [&] { decisions.push_back("reject"); });
  chip.show();
  EXPECT_EQ(chip.authorLabel()->text(), "Ada");
  if (const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR"); !dir.isEmpty()) {
    EXPECT_TRUE(chip.grab().save(dir + QStringLiteral("/track-change-chip.png")));
  }
  // The match is case-sensitive, so the style sheet must write the colour in lower-case hex, as
  // QColor::name() does.
  EXPECT_THAT(chip.authorLabel()->styleSheet().toStdString(), ::testing::HasSubstr("#43a047"));
  QTest::mouseClick(chip.acceptButton(), Qt::LeftButton);
  QTest::mouseClick(chip.rejectButton(), Qt::LeftButton);
  EXPECT_THAT(decisions, ::testing::ElementsAre("accept", "reject"));
}

}  // namespace
}  // namespace tellwick::collaboration
