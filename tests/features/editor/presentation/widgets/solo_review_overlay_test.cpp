#include "features/editor/presentation/widgets/solo_review_overlay.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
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

class SoloReviewOverlayTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    snapshots = std::make_shared<OverlaySnapshots>(db());
    cubit = std::make_shared<SoloReviewCubit>(snapshots);
    overlay = std::make_unique<SoloReviewOverlay>(
        cubit, [this](const QString& text) { applied.push_back(text); },
        [this](const QString& message) { notices.push_back(message); });
  }
  std::shared_ptr<OverlaySnapshots> snapshots;
  std::shared_ptr<SoloReviewCubit> cubit;
  std::unique_ptr<SoloReviewOverlay> overlay;
  std::vector<QString> applied;
  std::vector<QString> notices;
};

TEST_F(SoloReviewOverlayTest, ErrorsShowTheirMessage) {
  cubit->startReview("now", "d1");
  EXPECT_EQ(overlay->messageLabel()->text(), kSoloReviewNoAutoSnapshots);
  EXPECT_FALSE(overlay->applyButton()->isVisibleTo(overlay.get()));
}

TEST_F(SoloReviewOverlayTest, DecisionsSteppingApplyAndDiscard) {
  snapshots->newestFirst = {binder::SnapshotEntity::create("one two three", "d1", "auto", true)};
  cubit->startReview("one 2 three four", "d1");
  QCoreApplication::processEvents();
  // "one ", -"two", +"2", " three", +" four"
  ASSERT_EQ(overlay->changeRows().size(), 5u);
  EXPECT_EQ(overlay->acceptButton(0), nullptr);
  EXPECT_EQ(overlay->summaryLabel()->text(), "2 insertions, 1 deletions pending");

  overlay->nextPending();
  EXPECT_EQ(overlay->currentIndex(), 1);
  overlay->nextPending();
  overlay->nextPending();
  EXPECT_EQ(overlay->currentIndex(), 4);
  overlay->nextPending();
  EXPECT_EQ(overlay->currentIndex(), 4);
  overlay->previousPending();
  EXPECT_EQ(overlay->currentIndex(), 2);

  overlay->rejectButton(4)->click();
  QCoreApplication::processEvents();
  overlay->rejectButton(1)->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(cubit->buildResolvedText(), "one two2 three");
  overlay->acceptAllButton()->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(overlay->summaryLabel()->text(), "0 insertions, 0 deletions pending");

  overlay->applyButton()->click();
  EXPECT_EQ(applied, std::vector<QString>{"one two2 three"});
  EXPECT_EQ(notices, std::vector<QString>{"Changes applied"});
  EXPECT_TRUE(std::holds_alternative<SoloReviewIdle>(cubit->state()));

  cubit->startReview("one 2 three four", "d1");
  overlay->discardButton()->click();
  EXPECT_TRUE(std::holds_alternative<SoloReviewIdle>(cubit->state()));
  EXPECT_EQ(applied.size(), 1u);
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace tellwick::editing
