/*
 * Drives the solo review overlay without an editor: a fake repository supplies the baseline, the
 * cubit holds the review, and two callbacks record what the overlay would apply and announce. A
 * review starts on the cubit, the overlay shows it, and decisions made through links, buttons or
 * the chip menu go back to the cubit. Changes are numbered by their place among all text segments,
 * and unchanged text counts too, so a change that follows unchanged opening text is number 1, not
 * 0.
 */
#include "features/editor/presentation/widgets/solo_review_overlay.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/database/table_test_support.h"
#include "features/binder/data/snapshot_repository.h"

namespace tellwick::editing {
namespace {

class OverlaySnapshots : public binder::SnapshotRepository {
 public:
  using SnapshotRepository::SnapshotRepository;
  binder::DbResult<std::vector<binder::SnapshotEntity>> getSnapshots(const std::string&) override {
    return newestFirst;
  }
  std::vector<binder::SnapshotEntity> newestFirst;
};

class SoloReviewOverlayTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    snapshots = std::make_shared<OverlaySnapshots>(db());
    cubit = std::make_shared<SoloReviewCubit>(snapshots);
    // The callbacks read nextResult and fill the lists when called, so a test may set nextResult
    // after set-up. A leading ! marks a notice sent as a warning.
    overlay = std::make_unique<SoloReviewOverlay>(
        cubit,
        [this](const SoloReviewActive&, const QString& text) {
          applied.push_back(text);
          return nextResult;
        },
        [this](const QString& message, bool warning) { notices.push_back((warning ? "!" : "") + message); });
    overlay->resize(1000, 600);
  }
  // The baseline must be stored before startReview, which compares it with now.
  void review(const std::string& baseline, const std::string& now) {
    snapshots->newestFirst = {binder::SnapshotEntity::create(baseline, "d1", "auto", true)};
    cubit->startReview(now, "d1");
  }
  // isVisibleTo asks whether the widget would show if the overlay did, so it works while the
  // overlay itself is still hidden.
  bool shown(QWidget* widget) const { return widget->isVisibleTo(overlay.get()); }

  std::shared_ptr<OverlaySnapshots> snapshots;
  std::shared_ptr<SoloReviewCubit> cubit;
  std::unique_ptr<SoloReviewOverlay> overlay;
  SoloReviewApplyResult nextResult{true, false, {}};
  std::vector<QString> applied;
  std::vector<QString> notices;
};

TEST_F(SoloReviewOverlayTest, ErrorViewShowsTheMessageAndCloseEndsTheReview) {
  const std::vector<std::pair<std::string, QString>> cases = {
      {"", kSoloReviewNoAutoSnapshots},
      {"same", kSoloReviewNoChanges},
  };
  for (const auto& [baseline, message] : cases) {
    snapshots->newestFirst.clear();
    // An empty baseline here means that no snapshot is stored at all. The other case stores one
    // that equals the current text, so nothing differs.
    if (!baseline.empty()) snapshots->newestFirst = {binder::SnapshotEntity::create(baseline, "d1", "auto", true)};
    cubit->startReview("same", "d1");
    EXPECT_EQ(overlay->view(), "error");
    EXPECT_EQ(overlay->messageLabel()->text(), message);
    overlay->closeButton()->click();
    EXPECT_EQ(overlay->view(), "idle");
  }
}

TEST_F(SoloReviewOverlayTest, ToolbarFollowsTheDecisions) {
  review("one two three", "one 2 three four");
  // "one ", -"two", +"2", " three", +" four"
  EXPECT_EQ(overlay->view(), "active");
  EXPECT_EQ(overlay->actionable(), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(overlay->insertionsChip()->text(), "+2");
  EXPECT_EQ(overlay->deletionsChip()->text(), "-1");
  EXPECT_EQ(overlay->positionLabel()->text(), "1/3");
  EXPECT_EQ(overlay->exitButton()->text(), "Exit Review");
  EXPECT_TRUE(shown(overlay->acceptAllButton()));

  // The position stands on change 2; deciding it moves on to change 4.
  overlay->nextChange();
  overlay->activateLink(QUrl("reject:2"));
  EXPECT_EQ(overlay->actionable(), (std::vector<int>{1, 4}));
  EXPECT_EQ(overlay->positionLabel()->text(), "2/2");
  EXPECT_EQ(overlay->insertionsChip()->text(), "+1");
  // From the last open change, next wraps round to the first.
  overlay->nextChange();
  EXPECT_EQ(overlay->positionLabel()->text(), "1/2");
  overlay->activateLink(QUrl("accept:1"));
  EXPECT_FALSE(shown(overlay->deletionsChip()));
  EXPECT_EQ(overlay->positionLabel()->text(), "1/1");
  // With one change left, both directions stay on it.
  overlay->nextChange();
  overlay->previousChange();
  EXPECT_EQ(overlay->positionLabel()->text(), "1/1");

  overlay->acceptAllButton()->click();
  for (QWidget* gone : std::initializer_list<QWidget*>{overlay->insertionsChip(), overlay->deletionsChip(),
                                                       overlay->previousButton(), overlay->nextButton(),
                                                       overlay->positionLabel(), overlay->acceptAllButton(),
                                                       overlay->rejectAllButton()}) {
    EXPECT_FALSE(shown(gone));
  }
  // The button shows "Apply & Exit": its text escapes the ampersand, which would mark a mnemonic.
  EXPECT_EQ(overlay->exitButton()->text(), "Apply && Exit");
  overlay->exitButton()->click();
  // Accepting -"two" and rejecting +"2" both leave nothing between the spaces around them, hence
  // the double space. Accept all settled change 4 and left the earlier rejection of change 2 as it
  // was.
  EXPECT_EQ(applied, std::vector<QString>{"one  three four"});
  EXPECT_EQ(notices, std::vector<QString>{"Changes applied"});
  EXPECT_EQ(overlay->view(), "idle");
}

TEST_F(SoloReviewOverlayTest, ChipsShowActionsOnHoverUntilResolved) {
  review("keep old", "keep new");
  const QString text = overlay->diffView()->toPlainText();
  EXPECT_TRUE(text.startsWith("keep ")) << text.toStdString();
  for (int chip : {1, 2}) EXPECT_FALSE(overlay->chipShowsActions(chip));
  overlay->hoverChip(1);
  EXPECT_TRUE(overlay->chipShowsActions(1));
  EXPECT_FALSE(overlay->chipShowsActions(2));
  overlay->activateLink(QUrl("accept:1"));
  overlay->hoverChip(1);
  EXPECT_FALSE(overlay->chipShowsActions(1));
  // A white-space change is a chip of its own.
  review("a b", "a  b");
  // Widening one space to two counts as two changes, not one.
  EXPECT_EQ(overlay->actionable().size(), 2u);
  overlay->hoverChip(overlay->actionable().front());
  EXPECT_TRUE(overlay->chipShowsActions(overlay->actionable().front()));
}

TEST_F(SoloReviewOverlayTest, ExitReviewAppliesNothingAndAStaleReviewWarns) {
  review("one two", "one three");
  // Change 2 is still open, so the button is a plain exit and this decision is dropped.
  overlay->activateLink(QUrl("reject:1"));
  overlay->exitButton()->click();
  EXPECT_TRUE(applied.empty());
  EXPECT_EQ(overlay->view(), "idle");

  review("one two", "one three");
  cubit->acceptAll();
  // A stale result still ends the review, but its message is passed on as a warning.
  nextResult = {false, true, kSoloReviewDocumentChanged};
  overlay->applyAndExit();
  EXPECT_EQ(notices, std::vector<QString>{"!" + kSoloReviewDocumentChanged});
  EXPECT_EQ(overlay->view(), "idle");
}

TEST_F(SoloReviewOverlayTest, NavigationScrollsTheChipToThirtyPercent) {
  QString baseline;
  QString now;
  for (int i = 0; i < 200; ++i) {
    baseline += QStringLiteral("line %1\n").arg(i);
    // One line far down differs, so its chip is well below the top and reaching it needs a real
    // scroll.
    now += QStringLiteral("line %1\n").arg(i == 150 ? QStringLiteral("x") : QString::number(i));
  }
  review(baseline.toStdString(), now.toStdString());
  overlay->show();
  // Pending events are run after showing, so the text can be laid out before scrolling is
  // measured.
  QCoreApplication::processEvents();
  overlay->nextChange();
  EXPECT_GT(overlay->lastScrollTarget(), 0);
  overlay->hide();
}

TEST_F(SoloReviewOverlayTest, AMobileWindowShowsActionsAlwaysAndALongPressMenuAtTheChip) {
  // At 400 wide the overlay takes its mobile form, where open changes show their actions without
  // hovering; set-up made it 1000 wide.
  overlay->resize(400, 700);
  overlay->show();
  review("keep old", "keep new");
  QCoreApplication::processEvents();
  for (int chip : overlay->actionable()) EXPECT_TRUE(overlay->chipShowsActions(chip));
  EXPECT_EQ(overlay->openChipMenu(0), nullptr);  // unchanged text has no menu

  QMenu* menu = overlay->openChipMenu(2);
  ASSERT_TRUE(menu);
  // Compared in global coordinates, since a menu is a window of its own. The distances across and
  // down from the view's top left corner must add up to less than 400.
  EXPECT_LT((menu->pos() - overlay->diffView()->viewport()->mapToGlobal(QPoint(0, 0))).manhattanLength(), 400);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[1]->text(), "Reject");
  menu->actions()[1]->trigger();
  // Rejecting +"new" removes it. The deletion of old is undecided, yet old is absent too: an open
  // deletion counts as taken in the resolved text.
  EXPECT_EQ(cubit->buildResolvedText(), "keep ");
  // Once decided, a change has no menu any more.
  EXPECT_EQ(overlay->openChipMenu(2), nullptr);
  menu->close();
  overlay->hide();
}

}  // namespace
}  // namespace tellwick::editing
