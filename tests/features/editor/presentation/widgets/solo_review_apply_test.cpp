/*
 * Checks that a finished solo review goes back into the document in a way that keeps untouched
 * nodes, ids and styles. The first tests call applyReviewedText with plain text; the fixture tests
 * go the whole way, from a stored baseline through the cubit's decisions and resolved text to
 * applySoloReview. Both refuse when the document no longer matches what the review began from.
 * Comparing whole JSON before and after also catches a changed id or style.
 */
#include "features/editor/presentation/widgets/solo_review_apply.h"

#include <gtest/gtest.h>

#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/text_commands.h"
#include "core/database/table_test_support.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/editor/bloc/solo_review_cubit.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/presentation/widgets/editor_commands.h"

namespace tellwick::editing {
namespace {

using editor::DocumentSerializer;

// Bundles a document, its composer and an editor. The clock captures this, so an instance must not
// be moved; the factories return temporaries directly, which C++17 builds in place in the caller's
// variable.
struct ReviewedEditor {
  explicit ReviewedEditor(std::shared_ptr<editor::MutableDocument> doc)
      : document(std::move(doc)),
        composer(std::make_shared<editor::MutableDocumentComposer>()),
        editor(editor::createTellwickDocumentEditor(document, composer)) {
    // Starts from 0 and adds 1,000,000 on each reading, so no two readings are equal and runs
    // repeat exactly.
    editor->setClock([this] { return now += 1000000; });
  }
  static ReviewedEditor ofLines(const QStringList& lines) {
    std::vector<editor::NodePtr> nodes;
    int n = 0;
    for (const QString& line : lines) nodes.push_back(editor::ParagraphNode::make(QString::number(++n), SpannedText(line)));
    return ReviewedEditor(std::make_shared<editor::MutableDocument>(std::move(nodes)));
  }
  static ReviewedEditor ofJson(const std::string& json) {
    return ReviewedEditor(DocumentSerializer::fromJsonFlexible(json).value());
  }
  std::string json() const { return DocumentSerializer::toJson(*document); }
  QString plainText() const { return DocumentSerializer::documentToPlainText(*document); }

  qint64 now = 0;
  // Declared before editor, because members are built in this order and the editor is made from
  // the document and the composer.
  std::shared_ptr<editor::MutableDocument> document;
  std::shared_ptr<editor::MutableDocumentComposer> composer;
  std::unique_ptr<editor::Editor> editor;
};

QStringList reviewedNodeIds(const editor::MutableDocument& document) {
  QStringList ids;
  for (const editor::NodePtr& node : document) ids << node->id();
  return ids;
}

TEST(ApplyReviewedText, OnlyDifferingRunsChangeInOneUndoableStep) {
  struct Case {
    QStringList lines;
    QString resolved;
    QStringList ids;  // after the apply
  };
  // In the second case two goes from node 2 and four is added, while node 1 is left alone. In the
  // case that begins with mid, node 1 becomes start mid end, and two new paragraphs follow it, one
  // empty and one reading new.
  const std::vector<Case> cases = {
      {{"one two three"}, "one 2 three", {"1"}},
      {{"start", "one two three"}, "start\none three four", {"1", "2"}},
      {{"ab", "cd"}, "ab cd", {"1"}},                             // a removed break joins
      {{"one two", "three four"}, "one four", {"1"}},             // a removal across paragraphs
      {{"ab cd", "ef"}, "ab\ncd\nef", {"1", "*", "2"}},           // an added break splits
      {{"mid"}, "start mid end\n\nnew", {"1", "*", "*"}},         // inserted at both ends
      {{"", "x y"}, "x z", {"1", "2"}},                           // trimmed leading paragraph
      {{"a  b"}, "a b", {"1"}},                                   // spacing only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.join("|").toStdString() + " -> " + c.resolved.toStdString());
    ReviewedEditor e = ReviewedEditor::ofLines(c.lines);
    const std::string before = e.json();
    // Plain text leaves out a leading empty paragraph: an empty line followed by x y gives just x
    // y, so offsets in it can differ from places in the document.
    const QString start = e.plainText();
    const std::size_t steps = e.editor->history().size();

    EXPECT_EQ(applyReviewedText(*e.editor, start, c.resolved), ReviewApplyOutcome::applied);
    EXPECT_EQ(e.plainText(), c.resolved);
    const QStringList ids = reviewedNodeIds(*e.document);
    ASSERT_EQ(ids.size(), c.ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
      // A star stands for a paragraph the apply created, whose id is not known in advance.
      if (c.ids[i] != "*") {
        EXPECT_EQ(ids[i], c.ids[i]);
      }
    }
    EXPECT_EQ(e.editor->history().size(), steps + 1);
    e.editor->undo();
    EXPECT_EQ(e.json(), before);
  }
}

TEST(ApplyReviewedText, AReplacedWordKeepsItsStyleAndAStaleStartChangesNothing) {
  ReviewedEditor e = ReviewedEditor::ofJson(
      R"({"version":1,"nodes":[{"type":"paragraph","id":"p","text":{"text":"A bold word","spans":[{"start":2,"end":5,"attribution":{"type":"bold"}}]}}]})");
  ASSERT_EQ(applyReviewedText(*e.editor, "A bold word", "A brave word"), ReviewApplyOutcome::applied);
  const auto* node = dynamic_cast<const editor::TextNode*>(e.document->getNodeAt(0).get());
  ASSERT_TRUE(node);
  EXPECT_EQ(node->text().textWithPlaceholders(), "A brave word");
  const AttributionSet bold = node->text().getAllAttributionsAt(2);
  EXPECT_FALSE(bold.isEmpty());
  // Bold covered characters 2 to 5, and brave is one letter longer, so bold must now reach 6.
  // Character 8 is the w of word, which stays plain.
  EXPECT_EQ(node->text().getAllAttributionsAt(6), bold);
  EXPECT_TRUE(node->text().getAllAttributionsAt(8).isEmpty());

  const std::string now = e.json();
  // The document now reads A brave word, so a start text from before that edit is refused. Equal
  // start and result is a separate outcome, and neither call touches the document.
  EXPECT_EQ(applyReviewedText(*e.editor, "A bold word", "A word"), ReviewApplyOutcome::documentChanged);
  EXPECT_EQ(applyReviewedText(*e.editor, "A brave word", "A brave word"), ReviewApplyOutcome::nothingToChange);
  EXPECT_EQ(e.json(), now);
}

// Keeps snapshots in memory, newest first, and ignores the document id when reading. With
// failWrites set, a create returns an error and leaves stored as it was.
class ApplySnapshots : public binder::SnapshotRepository {
 public:
  using SnapshotRepository::SnapshotRepository;
  binder::DbResult<std::vector<binder::SnapshotEntity>> getSnapshots(const std::string&) override { return stored; }
  binder::DbResult<binder::SnapshotEntity> createSnapshot(const std::string& content, const std::string& documentId,
                                                          const std::string& name, bool isAuto) override {
    if (failWrites) return fail(database::DatabaseError(database::ArgumentError{"disk full"}));
    stored.insert(stored.begin(), binder::SnapshotEntity::create(content, documentId, name, isAuto));
    return stored.front();
  }
  std::vector<binder::SnapshotEntity> stored;
  bool failWrites = false;
};

// A heading, a bold word, a scene heading and a stat block around the one
// paragraph the review changes.
std::string reviewFixture(const QString& lastLine) {
  // The last line goes into the JSON unescaped, so it must hold no quotes or backslashes.
  return QStringLiteral(
             R"({"version":1,"nodes":[)"
             R"({"type":"header1","id":"h","text":"Chapter One"},)"
             R"({"type":"paragraph","id":"b","text":{"text":"A bold word","spans":[{"start":2,"end":5,"attribution":{"type":"bold"}}]}},)"
             R"({"type":"paragraph","id":"s","text":"INT. HOUSE - DAY","exportBlockType":"sceneHeading"},)"
             R"({"type":"stat_block","id":"w","fields":{"name":"Wolf","ac":12},"isCollapsed":false},)"
             R"({"type":"paragraph","id":"p","text":"%1"}]})")
      .arg(lastLine)
      .toStdString();
}

class ApplySoloReviewTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    snapshots = std::make_shared<ApplySnapshots>(db());
    cubit = std::make_unique<SoloReviewCubit>(snapshots);
  }
  // std::get throws unless a review is active, so startReview must have found a difference first.
  const SoloReviewActive& review() { return std::get<SoloReviewActive>(cubit->state()); }

  std::shared_ptr<ApplySnapshots> snapshots;
  std::unique_ptr<SoloReviewCubit> cubit;
};

TEST_F(ApplySoloReviewTest, KeepsEveryOtherNodeStoresASnapshotAndUndoesWhole) {
  const std::string baseline = reviewFixture("The old dog slept.");
  snapshots->stored = {binder::SnapshotEntity::create(baseline, "d1", "auto", true)};
  ReviewedEditor e = ReviewedEditor::ofJson(reviewFixture("The young dog slept."));
  const std::string before = e.json();
  cubit->startReview(before, "d1");
  // Rejecting everything makes the resolved text the baseline again: young turns back into old.
  cubit->rejectAll();

  const SoloReviewApplyResult result = applySoloReview(*e.editor, snapshots.get(), "d1", review(), cubit->buildResolvedText());
  EXPECT_TRUE(result.applied);
  // The document is the baseline again, node for node, ids, kinds and styles.
  EXPECT_EQ(e.json(), DocumentSerializer::toJson(*DocumentSerializer::fromJsonFlexible(baseline).value()));
  // The added snapshot is a manual one, placed in front of the baseline, and holds the document as
  // it was before the apply.
  ASSERT_EQ(snapshots->stored.size(), 2u);
  EXPECT_EQ(snapshots->stored.front().name, kSoloReviewSnapshotName.toStdString());
  EXPECT_FALSE(snapshots->stored.front().isAuto);
  EXPECT_EQ(snapshots->stored.front().content, before);

  e.editor->undo();
  EXPECT_EQ(e.json(), before);
}

TEST_F(ApplySoloReviewTest, AChangedDocumentOrAFailedSnapshotChangesNothing) {
  snapshots->stored = {binder::SnapshotEntity::create(reviewFixture("one two"), "d1", "auto", true)};
  ReviewedEditor e = ReviewedEditor::ofJson(reviewFixture("one three"));
  cubit->startReview(e.json(), "d1");
  cubit->rejectAll();

  snapshots->failWrites = true;
  const std::string before = e.json();
  // A failed snapshot write stops the apply and leaves the document as it was, but does not mark
  // the review stale.
  SoloReviewApplyResult result = applySoloReview(*e.editor, snapshots.get(), "d1", review(), cubit->buildResolvedText());
  EXPECT_FALSE(result.applied);
  EXPECT_FALSE(result.reviewStale);
  EXPECT_EQ(e.json(), before);

  snapshots->failWrites = false;
  // Typing after startReview makes the paragraph read xone three, while the review still rests on
  // one three.
  e.editor->execute(std::make_shared<editor::InsertTextRequest>(editor::DocumentPosition::text("p", 0), "x"));
  const std::string typed = e.json();
  result = applySoloReview(*e.editor, snapshots.get(), "d1", review(), cubit->buildResolvedText());
  EXPECT_FALSE(result.applied);
  EXPECT_TRUE(result.reviewStale);
  EXPECT_EQ(result.message, "The document changed during the review. Start it again.");
  EXPECT_EQ(e.json(), typed);
  // Still the baseline alone: a stale review is refused without leaving a new snapshot.
  EXPECT_EQ(snapshots->stored.size(), 1u);
}

}  // namespace
}  // namespace tellwick::editing
