/*
 * Drives the state objects behind the snapshot list and the snapshot comparison against a real
 * test table, reached through a repository whose creation can be made to fail. The list tests go
 * through `listFor`, which fixes the document id and the clock and collects restored content in
 * `restored`, so a test can tell whether a restore reached its callback. The comparison tests
 * build their state directly from stored snapshots and inspect hunks, counters and messages.
 * Snapshots written straight to the repository reach a list only after its next `load()`.
 */
#include "features/binder/bloc/snapshot_dialog_state.h"

#include <gtest/gtest.h>

#include "brava_editor/core/document.h"
#include "brava_editor/core/paragraph_node.h"
#include "core/database/table_test_support.h"
#include "core/database/tables/document_snapshots_table.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"

namespace tellwick::binder {
namespace {

// Fails its writes while `failWrites` is set.
class SwitchableRepository : public SnapshotRepository {
 public:
  using SnapshotRepository::SnapshotRepository;
  DbResult<SnapshotEntity> createSnapshot(const std::string& content, const std::string& documentId,
                                          const std::string& name, bool isAuto) override {
    // Returns before the base class runs, so a failed call leaves no row behind.
    if (failWrites) return fail(database::DatabaseError(database::ArgumentError{"disk full"}));
    return SnapshotRepository::createSnapshot(content, documentId, name, isAuto);
  }
  // Only `createSnapshot` looks at this flag. Reads and deletions still work while it is set,
  // which is why the first test can remove a snapshot after its failed create.
  bool failWrites = false;
};

// Node ids are the line numbers from 1 and start again on each call, so two calls with the same
// lines give nodes with the same ids.
std::string documentOfLines(const QStringList& lines) {
  std::vector<editor::NodePtr> nodes;
  int n = 0;
  for (const QString& line : lines) nodes.push_back(editor::ParagraphNode::make(QString::number(++n), SpannedText(line)));
  return editor::DocumentSerializer::toJson(editor::MutableDocument(std::move(nodes)));
}

class SnapshotDialogStateTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentSnapshotsTable());
    repository = std::make_shared<SwitchableRepository>(db());
  }
  // The restore callback captures the fixture, so the returned state must not outlive the test.
  // The clock is fixed at 15:07 to make the name of a restore's safety copy predictable.
  SnapshotListState listFor(const std::string& content) {
    return SnapshotListState(repository, "d1", content, [this](const std::string& c) { restored.push_back(c); },
                             [] { return DateTime::local(2024, 1, 5, 15, 7); });
  }
  std::shared_ptr<SwitchableRepository> repository;
  std::vector<std::string> restored;
};

TEST_F(SnapshotDialogStateTest, CreatingListsNewestFirstAndBlankNamesWarn) {
  SnapshotListState list = listFor("now");
  EXPECT_TRUE(list.loading());
  list.load();
  EXPECT_FALSE(list.loading());
  EXPECT_EQ(list.savedTitle(), "Saved Snapshots (0)");
  // A name of spaces counts as blank: it gives a warning, and the next check makes sure no row was
  // written.
  EXPECT_EQ(list.create("   "), (SnapshotNotice{SnapshotNotice::Kind::warning, "Please enter a snapshot name"}));
  EXPECT_TRUE(repository->getSnapshots("d1").value().empty());

  ASSERT_TRUE(repository->createSnapshot("old", "d1", "Auto-save", true).ok());
  list.load();
  EXPECT_TRUE(list.snapshots().front().isAuto);
  // The name is trimmed before it is stored and quoted. No `load()` follows, so `create` has to
  // refresh the list itself for the title to count 2.
  EXPECT_EQ(list.create(" Draft two "), (SnapshotNotice{SnapshotNotice::Kind::success, "Snapshot \"Draft two\" created"}));
  EXPECT_EQ(list.savedTitle(), "Saved Snapshots (2)");
  EXPECT_EQ(list.snapshots().front().name, "Draft two");
  EXPECT_FALSE(list.snapshots().front().isAuto);

  repository->failWrites = true;
  EXPECT_EQ(list.create("Third"), (SnapshotNotice{SnapshotNotice::Kind::error, "Failed to create snapshot"}));
  // The busy flag must drop after a failure too, not just after a success.
  EXPECT_FALSE(list.creating());

  EXPECT_EQ(list.remove(list.snapshots().front()),
            (SnapshotNotice{SnapshotNotice::Kind::info, "Deleted snapshot \"Draft two\""}));
  EXPECT_EQ(list.savedTitle(), "Saved Snapshots (1)");
}

TEST_F(SnapshotDialogStateTest, RestoringKeepsTheCurrentContentFirst) {
  SnapshotListState list = listFor("current text");
  const SnapshotEntity saved = repository->createSnapshot("saved text", "d1", "Saved", false).value();
  EXPECT_EQ(list.restore(saved), (SnapshotNotice{SnapshotNotice::Kind::success, "Restored snapshot \"Saved\""}));
  EXPECT_EQ(restored, std::vector<std::string>{"saved text"});
  const auto all = repository->getSnapshots("d1").value();
  ASSERT_EQ(all.size(), 2u);
  // The saved snapshot was created as a manual one, so the automatic one found here has to be the
  // copy made by `restore`.
  const auto kept = std::find_if(all.begin(), all.end(), [](const SnapshotEntity& s) { return s.isAuto; });
  ASSERT_NE(kept, all.end());
  EXPECT_EQ(kept->name, "Before restore Jan 5, 2024 at 3:07 PM");
  EXPECT_EQ(kept->content, "current text");

  // If the safety copy can't be written, the restore stops: the callback isn't called and
  // `restored` keeps its single entry.
  repository->failWrites = true;
  EXPECT_EQ(list.restore(saved), (SnapshotNotice{SnapshotNotice::Kind::error, "Failed to create snapshot"}));
  EXPECT_EQ(restored.size(), 1u);
}

TEST_F(SnapshotDialogStateTest, ComparisonAgainstCurrentAndOtherSnapshots) {
  const std::string content = documentOfLines({"a", "b"});
  const SnapshotEntity first = repository->createSnapshot(content, "d1", "First", false).value();
  const SnapshotEntity second = repository->createSnapshot(documentOfLines({"a", "x", "b", "y"}), "d1", "Second", false).value();
  SnapshotCompareState compare(repository, first, {second, first}, content);
  compare.compute();
  EXPECT_TRUE(compare.isIdentical());
  EXPECT_EQ(compare.targetLabel(), "Current Version");
  EXPECT_EQ(compare.identicalText(), "No differences found between \"First\" and \"Current Version\".");
  ASSERT_EQ(compare.targetChoices().size(), 2u);
  EXPECT_EQ(compare.targetChoices()[1].second, "Second");

  compare.setTarget(second.id);
  ASSERT_FALSE(compare.error().has_value());
  // Going from a, b to a, x, b, y adds x and y. They are separated by the unchanged b, so they
  // count as two changes and the counter reads 1/2. `setTarget` recomputes without a call to
  // `compute`.
  EXPECT_EQ(DiffEngine::countAdditions(*compare.hunks()), 2);
  EXPECT_EQ(compare.changeCounter(), "1/2");

  // The compare state still holds the deleted snapshot in the list it was given. Choosing it again
  // must report an error instead of showing the earlier hunks.
  ASSERT_TRUE(repository->deleteSnapshot(second.id).ok());
  compare.setTarget(kCompareWithCurrent);
  compare.setTarget(second.id);
  EXPECT_EQ(compare.error(), std::optional<QString>("Snapshot not found."));
}

TEST_F(SnapshotDialogStateTest, ChangesWrapAroundAndLongEqualRunsFold) {
  const std::string oldContent = documentOfLines({"1", "2"});
  const SnapshotEntity snapshot = repository->createSnapshot(oldContent, "d1", "S", false).value();
  SnapshotCompareState compare(repository, snapshot, {snapshot}, documentOfLines({"x", "1", "y", "2", "z"}));
  compare.compute();
  // x, y and z are each cut off from the next by an unchanged line, which makes three changes.
  ASSERT_EQ(compare.changePositions().size(), 3u);
  EXPECT_EQ(compare.changeCounter(), "1/3");
  // Stepping back from the first change wraps to the last and returns its position; stepping
  // forward from there wraps to the first.
  EXPECT_EQ(compare.previousChange(), compare.changePositions()[2]);
  EXPECT_EQ(compare.changeCounter(), "3/3");
  compare.nextChange();
  EXPECT_EQ(compare.changeCounter(), "1/3");

  auto texts = [](const std::vector<DiffRow>& rows) {
    QStringList out;
    for (const DiffRow& r : rows) out << (r.isHiddenNote ? r.text : r.prefix() + r.text);
    return out;
  };
  const QStringList seven{"1", "2", "3", "4", "5", "6", "7"};
  // Three lines stay visible at each end of an equal run, so of seven lines only the fourth is
  // hidden.
  EXPECT_EQ(texts(buildDiffRows({DiffHunk(DiffHunkType::equal, seven, 0, 0)})),
            (QStringList{" 1", " 2", " 3", "1 unchanged lines hidden", " 5", " 6", " 7"}));
  // Six equal lines are exactly three plus three, so nothing folds. The added empty line must
  // still produce a row.
  EXPECT_EQ(texts(buildDiffRows({DiffHunk(DiffHunkType::equal, seven.mid(0, 6), 0, 0),
                                 DiffHunk(DiffHunkType::added, {""}, -1, 6)})),
            (QStringList{" 1", " 2", " 3", " 4", " 5", " 6", "+ "}));
}

}  // namespace
}  // namespace tellwick::binder
