/*
 * Tests a review that compares the current text with a baseline snapshot and lets the writer
 * accept or reject each difference. A stub repository supplies the snapshots, startReview picks
 * the baseline and leaves the cubit in an active or error state, and the decision methods then
 * rewrite the list of changes from which buildResolvedText assembles the result. The fixture
 * shares one cubit and one snapshot list within a test, so later steps see what earlier ones
 * stored.
 */
#include "features/editor/bloc/solo_review_cubit.h"

#include <gtest/gtest.h>

#include "brava_editor/core/document.h"
#include "brava_editor/core/paragraph_node.h"
#include "core/database/table_test_support.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"

namespace tellwick::editing {
namespace {

using binder::SnapshotRepository;

// Hands out `newestFirst`, or fails while `failReads` is set.
class ReviewSnapshots : public SnapshotRepository {
 public:
  using SnapshotRepository::SnapshotRepository;
  // The document id is ignored and the list is returned in the order it was filled, so a test must
  // add the newest entry first.
  binder::DbResult<std::vector<binder::SnapshotEntity>> getSnapshots(const std::string&) override {
    if (failReads) return fail(database::DatabaseError(database::ArgumentError{"locked"}));
    return newestFirst;
  }
  std::vector<binder::SnapshotEntity> newestFirst;
  bool failReads = false;
};

std::string reviewDocument(const QStringList& lines) {
  std::vector<editor::NodePtr> nodes;
  int n = 0;
  // Ids count up from 1 for every document, so equal lines give equal JSON and the tests can
  // compare contents as strings.
  for (const QString& line : lines) nodes.push_back(editor::ParagraphNode::make(QString::number(++n), SpannedText(line)));
  return editor::DocumentSerializer::toJson(editor::MutableDocument(std::move(nodes)));
}

class SoloReviewCubitTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, because the repository is built on db().
    DatabaseTest::SetUp();
    snapshots = std::make_shared<ReviewSnapshots>(db());
    cubit = std::make_unique<SoloReviewCubit>(snapshots);
  }
  // Each call is older than the ones before.
  void snapshot(const std::string& content, bool isAuto) {
    snapshots->newestFirst.push_back(binder::SnapshotEntity::create(content, "d1", "s", isAuto));
  }
  // Returns a reference into the cubit's state, so copy what must outlast the next call. In any
  // other state the expectation fails and a blank review is returned, which avoids reading through
  // a null pointer.
  const SoloReviewActive& active() {
    const auto* review = std::get_if<SoloReviewActive>(&cubit->state());
    EXPECT_TRUE(review);
    static const SoloReviewActive none;
    return review ? *review : none;
  }
  // The marker text makes a comparison fail with a readable message when the cubit is not in the
  // error state.
  QString errorMessage() {
    const auto* error = std::get_if<SoloReviewError>(&cubit->state());
    return error ? error->message : QStringLiteral("<no error>");
  }

  std::shared_ptr<ReviewSnapshots> snapshots;
  std::unique_ptr<SoloReviewCubit> cubit;
};

TEST(SoloReviewTokenizeTest, RunsCoverTheTextAndSplitOnUnicodeSpace) {
  struct Case {
    QString text;
    QStringList runs;
  };
  // Runs alternate between white space and everything else, and neighbouring spaces stay in one
  // run. No character is dropped, so joining the runs gives the text back; the emoji, two UTF-16
  // units long, stays attached to its word.
  const std::vector<Case> cases = {
      {"", {}},
      {"one", {"one"}},
      {"  a  b\n", {"  ", "a", "  ", "b", "\n"}},
      {"x\u00A0y\u2003\u2003z", {"x", "\u00A0", "y", "\u2003\u2003", "z"}},
      {"smile\U0001F600 ok", {"smile\U0001F600", " ", "ok"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SoloReviewCubit::tokenize(c.text), c.runs) << c.text.toStdString();
    EXPECT_EQ(SoloReviewCubit::tokenize(c.text).join(QString()), c.text);
  }
  // Plain stored text is compared as it stands; document JSON by its text.
  EXPECT_EQ(SoloReviewCubit::contentToWords("{not json"), (QStringList{"{not", " ", "json"}));
  // Paragraphs are joined by a line feed, which becomes a run of its own.
  EXPECT_EQ(SoloReviewCubit::contentToWords(reviewDocument({"A b", "c"})), (QStringList{"A", " ", "b", "\n", "c"}));
}

TEST_F(SoloReviewCubitTest, StartingEndsInTheRightErrorOrReview) {
  cubit->startReview("now", "d1");
  EXPECT_EQ(errorMessage(), kSoloReviewNoAutoSnapshots);

  // A manual snapshot does not count as a baseline, so the message is the same as with an empty
  // list.
  snapshot("manual text", false);
  cubit->startReview("now", "d1");
  EXPECT_EQ(errorMessage(), kSoloReviewNoAutoSnapshots);

  // The newest automatic snapshot is the baseline, even when an older one differs.
  snapshot(reviewDocument({"same words"}), true);
  snapshot(reviewDocument({"older words"}), true);
  cubit->startReview(reviewDocument({"same words"}), "d1");
  EXPECT_EQ(errorMessage(), kSoloReviewNoChanges);

  // A second space is enough to start a review, because white space runs are compared like words.
  cubit->startReview(reviewDocument({"same  words"}), "d1");
  ASSERT_TRUE(std::holds_alternative<SoloReviewActive>(cubit->state())) << errorMessage().toStdString();
  EXPECT_EQ(active().snapshot.content, reviewDocument({"same words"}));

  snapshots->failReads = true;
  cubit->startReview("now", "d1");
  EXPECT_EQ(errorMessage(), kSoloReviewFailed);

  cubit->exitReview();
  EXPECT_TRUE(std::holds_alternative<SoloReviewIdle>(cubit->state()));

  // A null repository must end in the same error as a failed read.
  SoloReviewCubit withoutStore(nullptr);
  withoutStore.startReview("now", "d1");
  const auto* error = std::get_if<SoloReviewError>(&withoutStore.state());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, kSoloReviewFailed);
}

// The session's base, kept in memory, is the baseline unless an automatic
// snapshot was stored after it was taken.
TEST_F(SoloReviewCubitTest, TheSessionBaseInMemoryIsTheBaselineUntilANewerSnapshot) {
  const DateTime opened = DateTime::local(2024, 1, 5, 15, 7);
  const binder::SnapshotEntity base = {
      .documentId = "d1", .name = "Auto-save", .content = reviewDocument({"base words"}), .createdAt = opened,
      .isAuto = true};
  struct Case {
    const char* name;
    std::optional<DateTime> storedAt;  // an automatic snapshot of "stored words", when there is one
    std::string baseline;
  };
  const Case cases[] = {
      {"nothing stored", std::nullopt, reviewDocument({"base words"})},
      {"one stored before the session", opened.addSeconds(-60), reviewDocument({"base words"})},
      {"a compile's stored after it", opened.addSeconds(60), reviewDocument({"stored words"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    snapshots->newestFirst.clear();
    if (c.storedAt) {
      snapshots->newestFirst.push_back(
          binder::SnapshotEntity::create(reviewDocument({"stored words"}), "d1", "s", true, *c.storedAt));
    }
    // The base comes from a callback asked by document id, which may answer with nothing. The
    // test's answer for d1 was taken at 15:07, so a snapshot stored at 15:08 replaces it and one
    // from 15:06 does not.
    SoloReviewCubit withBase(snapshots, [&](const std::string& id) {
      return id == "d1" ? std::optional(base) : std::nullopt;
    });
    withBase.startReview(reviewDocument({"new words"}), "d1");
    const auto* review = std::get_if<SoloReviewActive>(&withBase.state());
    ASSERT_TRUE(review);
    EXPECT_EQ(review->snapshot.content, c.baseline);
  }
}

TEST_F(SoloReviewCubitTest, ReplacingTheLastWordGivesOneDeletionAndOneInsertion) {
  snapshot("The cat sat", true);
  cubit->startReview("The cat ran", "d1");
  // Neighbouring runs with the same outcome are merged, so "The", " ", "cat" and " " form one
  // entry. The removal comes before the insertion, and the last field tells whether the change has
  // been decided.
  const std::vector<DiffChange> expected = {
      {DiffChangeType::unchanged, "The cat ", false},
      {DiffChangeType::remove, "sat", false},
      {DiffChangeType::insert, "ran", false},
  };
  EXPECT_EQ(active().changes, expected);
  EXPECT_EQ(active().insertionCount(), 1);
  EXPECT_EQ(active().deletionCount(), 1);
  EXPECT_FALSE(active().allResolved());
}

TEST_F(SoloReviewCubitTest, DecisionsShapeTheResolvedText) {
  const std::string baseline = reviewDocument({"Old opening line.", "Kept middle."});
  const std::string current = reviewDocument({"New opening line.", "Kept middle.", "Added end."});
  snapshot(baseline, true);

  cubit->startReview(current, "d1");
  // Before any decision the result equals the current text: insertions are kept and removals left
  // out.
  EXPECT_EQ(cubit->buildResolvedText(), editor::DocumentSerializer::extractPlainText(current));
  cubit->rejectAll();
  EXPECT_EQ(cubit->buildResolvedText(), editor::DocumentSerializer::extractPlainText(baseline));
  EXPECT_TRUE(active().allResolved());

  cubit->startReview(current, "d1");
  cubit->acceptAll();
  EXPECT_EQ(cubit->buildResolvedText(), editor::DocumentSerializer::extractPlainText(current));
  EXPECT_TRUE(active().allResolved());
  EXPECT_EQ(active().insertionCount() + active().deletionCount(), 0);
  // Earlier decisions survive a bulk one.
  snapshot("Old opening line.", true);
  // snapshot() appends at the old end of the list, so the others are dropped to make this one the
  // baseline.
  snapshots->newestFirst = {snapshots->newestFirst.back()};
  cubit->startReview("New opening line. Added", "d1");
  // A copy keeps the iterator and its index valid while the decisions below replace the cubit's
  // state.
  const auto changes = active().changes;
  const auto added = std::find_if(changes.begin(), changes.end(), [](const DiffChange& c) { return c.text == " Added"; });
  ASSERT_NE(added, changes.end());
  cubit->acceptChange(static_cast<int>(added - changes.begin()));
  cubit->rejectAll();
  // The accepted " Added" stays, while the undecided swap of "Old" for "New" is turned back.
  EXPECT_EQ(cubit->buildResolvedText(), "Old opening line. Added");

  cubit->exitReview();
  EXPECT_EQ(cubit->buildResolvedText(), QString());
}

TEST_F(SoloReviewCubitTest, SingleDecisionsAndIndexesThatDoNothing) {
  snapshot("a b", true);
  cubit->startReview("a b c", "d1");
  // "a b" unchanged, then " c" inserted.
  ASSERT_EQ(active().changes.size(), 2u);
  const SoloReviewState before = cubit->state();
  // -1 and 2 lie outside the two changes, and 0 is unchanged text with nothing to decide.
  for (int index : {-1, 2, 0}) {
    cubit->acceptChange(index);
    cubit->rejectChange(index);
  }
  EXPECT_EQ(cubit->state(), before);

  // Rejecting flips the type and marks the change decided: the insertion becomes a removal, which
  // the resolved text leaves out. A second reject flips it back, so " c" returns but stays
  // decided.
  cubit->rejectChange(1);
  EXPECT_EQ(active().changes[1], (DiffChange{DiffChangeType::remove, " c", true}));
  cubit->rejectChange(1);
  EXPECT_EQ(active().changes[1], (DiffChange{DiffChangeType::insert, " c", true}));
  EXPECT_EQ(cubit->buildResolvedText(), "a b c");

  cubit->exitReview();
  // Decisions made after the review has ended must not bring it back.
  cubit->acceptChange(1);
  cubit->rejectAll();
  EXPECT_TRUE(std::holds_alternative<SoloReviewIdle>(cubit->state()));
}

}  // namespace
}  // namespace tellwick::editing
