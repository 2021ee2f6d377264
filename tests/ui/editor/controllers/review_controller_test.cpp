// Review and revisions without the screen: which review states take the
// editor area's place, when the keys go back, and the strip's one tutorial.

#include <gtest/gtest.h>

#include <QStackedWidget>
#include <QVBoxLayout>

#include "features/editor/bloc/revision_mode_cubit.h"
#include "features/editor/bloc/solo_review_cubit.h"
#include "features/editor/presentation/screens/controllers/review_controller.h"
#include "features/editor/presentation/widgets/revision_toolbar.h"
#include "features/editor/presentation/widgets/solo_review_overlay.h"

namespace tellwick::editor {
namespace {

// Gives the controller a small copy of the editor area: a stacked widget whose one page is a
// column with a collapsed toolbar slot. Building adds the review overlay to the stack and the
// revision toolbar to the slot. From then on the controller follows its two cubits, so the tests
// change those and read the current page, the focus count and the tutorials asked for. No view is
// supplied, which is why the review is started on the cubit itself where a test needs it shown.
class ReviewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    column = new QWidget(&area);
    auto* layout = new QVBoxLayout(column);
    slot = new QWidget(column);
    // The slot is not passed to build, so this name is what it can be found by.
    slot->setObjectName(QStringLiteral("revisionToolbarSlot"));
    // Keeps the empty slot from taking up room; build lifts the limit once the toolbar is inside.
    slot->setMaximumHeight(0);
    layout->addWidget(slot);
    area.addWidget(column);
    area.setCurrentWidget(column);
  }

  ReviewController::Inputs inputs() {
    return ReviewController::Inputs{
        .documentId = [] { return std::optional<QString>(QStringLiteral("doc")); },
        .canStart = [] { return true; },
        .showTutorialIfNeeded = [this](const QString& id) { tutorials.push_back(id); },
        .returnFocus = [this] { ++focusReturns; },
        .owner = &area,
    };
  }

  // Owns the column and, through it, the slot, so the two raw pointers below need no delete.
  QStackedWidget area;
  QWidget* column = nullptr;
  QWidget* slot = nullptr;
  std::vector<QString> tutorials;
  int focusReturns = 0;
};

TEST_F(ReviewControllerTest, EveryStateButIdleShowsTheReviewAndIdleGivesTheEditorBack) {
  ReviewController review(inputs());
  review.build(&area, column);
  ASSERT_NE(review.soloReviewOverlay(), nullptr);
  EXPECT_EQ(area.currentWidget(), column);
  EXPECT_EQ(review.revisionToolbar()->parentWidget(), slot);
  EXPECT_EQ(slot->maximumHeight(), QWIDGETSIZE_MAX);

  editing::SoloReviewCubit& cubit = review.soloReviewCubit();
  struct Step {
    const char* name;
    std::function<void()> act;
    bool reviewShown;
    int focusReturns;
  };
  // The steps build on one another and the focus counts are running totals. Only the change from
  // review to idle adds one, so the second exit leaves the total at 1.
  const Step steps[] = {
      // Idle while the editor shows: nothing to give back.
      {"idle over the editor", [&] { cubit.exitReview(); }, false, 0},
      // No snapshot store: loading, then the failure, both in the review's place.
      {"start without snapshots", [&] { cubit.startReview("{}", "doc"); }, true, 0},
      {"exit", [&] { cubit.exitReview(); }, false, 1},
      {"exit again", [&] { cubit.exitReview(); }, false, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    // Checked right after the step with no event processing, so the page must change within the
    // cubit call.
    EXPECT_EQ(area.currentWidget() == review.soloReviewOverlay(), s.reviewShown);
    EXPECT_EQ(focusReturns, s.focusReturns);
  }
  EXPECT_EQ(review.soloReviewOverlay()->view(), QStringLiteral("idle"));
}

TEST_F(ReviewControllerTest, StartNeedsTheViewAndTheRevisionTutorialIsAskedOnce) {
  ReviewController review(inputs());
  review.build(&area, column);
  // No view: the review does not start.
  review.start();
  // canStart returns true here, so it is the absent view that keeps the review idle.
  EXPECT_TRUE(std::holds_alternative<editing::SoloReviewIdle>(review.soloReviewCubit().state()));
  EXPECT_EQ(area.currentWidget(), column);

  EXPECT_TRUE(tutorials.empty());
  review.toggleRevisionMode();
  EXPECT_TRUE(review.revisionModeCubit().state().isActive);
  // Goes off, on again and then to a new revision; the tutorial list must still hold the single
  // entry from the first time on.
  review.toggleRevisionMode();
  review.toggleRevisionMode();
  review.revisionModeCubit().createNewRevision();
  EXPECT_EQ(tutorials, std::vector<QString>{QStringLiteral("revisionMode")});
  // No view: nothing to stamp, and nothing breaks.
  review.stampCaretParagraph();
}

TEST_F(ReviewControllerTest, CloseStopsFollowingTheHolders) {
  ReviewController review(inputs());
  review.build(&area, column);
  review.close();
  // A second close must do no harm, and both cubits end up closed.
  review.close();
  EXPECT_TRUE(review.soloReviewCubit().isClosed());
  EXPECT_TRUE(review.revisionModeCubit().isClosed());
}

}  // namespace
}  // namespace tellwick::editor
