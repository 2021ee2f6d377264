/*
 * Drives the snapshot list and the comparison opened from it, over a single document with the id
 * "d1". Snapshots are written through the repository first, then open() shows the list beside a
 * given current text, and compare() takes the index of a card. Restored content comes back through
 * a callback into restored, and listClosed counts closed lists; both keep adding up when a test
 * calls open() twice. Most comparisons use linesDocument(), where one paragraph is one compared
 * line.
 */
#include "features/binder/presentation/snapshot_dialogs.h"

#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "brava_editor/core/document.h"
#include "brava_editor/core/paragraph_node.h"
#include "core/database/table_test_support.h"
#include "core/database/tables/document_snapshots_table.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "core/widgets/modal_overlay.h"
#include "platform/fonts/font_registry.h"
#include "support/field_look.h"

namespace tellwick::binder {
namespace {

// Node ids are simply 1, 2, 3 by position, so equal lines give equal JSON and tests can compare
// whole documents as strings. A line inserted at the front shifts the ids after it, so the same
// text may carry another id in the two versions.
std::string linesDocument(const QStringList& lines) {
  std::vector<editor::NodePtr> nodes;
  int n = 0;
  for (const QString& line : lines) nodes.push_back(editor::ParagraphNode::make(QString::number(++n), SpannedText(line)));
  return editor::DocumentSerializer::toJson(editor::MutableDocument(std::move(nodes)));
}

class SnapshotDialogsTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentSnapshotsTable());
    repository = std::make_shared<SnapshotRepository>(db());
    window = std::make_unique<QWidget>();
    window->resize(1000, 800);
    window->show();
  }
  // The dialogs live inside the window and share the repository, so they go before the database
  // does.
  void TearDown() override {
    window.reset();
    DatabaseTest::TearDown();
  }
  // A second call opens another list on the same window without closing the first, and overlay
  // then points to the newer one. The result is null if the overlay's content is not a
  // SnapshotDialog.
  SnapshotDialog* open(const std::string& content, const QString& title = QStringLiteral("Chapter 1")) {
    overlay = showSnapshotDialog(window.get(), AppTheme::sepiaTheme(), repository, "d1", title, content,
                                 [this](const std::string& c) { restored.push_back(c); });
    QObject::connect(overlay, &projects::ModalOverlay::finished, [this] { ++listClosed; });
    return qobject_cast<SnapshotDialog*>(overlay->content());
  }
  // Gives the first visible bar among the window's children, skipping hidden ones, or an empty
  // string when there is none.
  QString snackText() const {
    for (AppSnackBar* bar : window->findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) return bar->text();
    }
    return {};
  }
  std::shared_ptr<SnapshotRepository> repository;
  std::unique_ptr<QWidget> window;
  // Becomes null by itself when the overlay is deleted, for example after a restore closes it.
  QPointer<projects::ModalOverlay> overlay;
  std::vector<std::string> restored;
  int listClosed = 0;
};

TEST_F(SnapshotDialogsTest, CreatingAndTheCards) {
  // The last argument marks the snapshot as automatic, which is what puts the badge on its card;
  // the one made by hand below has none.
  ASSERT_TRUE(repository->createSnapshot("x", "d1", "Auto-save one", true).ok());
  SnapshotDialog* dialog = open("now");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->savedTitle()->text(), "Saved Snapshots (1)");
  ASSERT_EQ(dialog->cards().size(), 1);
  EXPECT_NE(dialog->cards()[0]->findChild<QLabel*>("autoBadge"), nullptr);

  // A name of spaces alone counts as no name: the writer is told so, and the repository still
  // holds one snapshot.
  dialog->nameField()->setText("   ");
  dialog->createButton()->click();
  EXPECT_EQ(snackText(), "Please enter a snapshot name");
  EXPECT_EQ(repository->getSnapshots("d1").value().size(), 1u);

  dialog->nameField()->setText("Draft");
  dialog->createButton()->click();
  EXPECT_EQ(dialog->savedTitle()->text(), "Saved Snapshots (2)");
  ASSERT_EQ(dialog->cards().size(), 2);
  // The new snapshot takes index 0, ahead of the one stored before it.
  EXPECT_EQ(dialog->cards()[0]->accessibleName(), "Draft");
  EXPECT_EQ(dialog->cards()[0]->findChild<QLabel*>("autoBadge"), nullptr);
  EXPECT_TRUE(dialog->nameField()->text().isEmpty());
  EXPECT_EQ(snackText(), "Snapshot \"Draft\" created");
}

TEST_F(SnapshotDialogsTest, ComparingAndNavigatingChanges) {
  const std::string content = linesDocument({"1", "2"});
  ASSERT_TRUE(repository->createSnapshot(content, "d1", "Same", false).ok());
  SnapshotDialog* dialog = open(content);
  QPointer<SnapshotDiffDialog> same = dialog->compare(0);
  ASSERT_TRUE(same);
  EXPECT_TRUE(same->bodyText().contains("Documents are identical"));
  EXPECT_TRUE(same->bodyText().contains("\"Current Version\""));
  // isVisibleTo asks whether the button itself is hidden within the dialog, so the answer does not
  // depend on the dialog being on screen.
  EXPECT_FALSE(same->previousButton()->isVisibleTo(same));

  // The snapshot holds 1 and 2; the current text adds x before, y between and z after. The kept
  // lines separate the additions, which makes three changes and not one.
  SnapshotDialog* changed = open(linesDocument({"x", "1", "y", "2", "z"}));
  QPointer<SnapshotDiffDialog> diff = changed->compare(0);
  ASSERT_TRUE(diff);
  EXPECT_EQ(diff->counter()->text(), "1/3");
  // Going back from the first change wraps round to the last, from 1/3 to 3/3.
  diff->previousButton()->click();
  EXPECT_EQ(diff->counter()->text(), "3/3");
  // A plus marks a line found only in the current text, and a space marks a line found in both.
  EXPECT_EQ(diff->shownRows(), (QStringList{"+x", " 1", "+y", " 2", "+z"}));
}

TEST_F(SnapshotDialogsTest, RestoringFromTheComparisonClosesBothOnce) {
  ASSERT_TRUE(repository->createSnapshot(linesDocument({"old"}), "d1", "Old", false).ok());
  SnapshotDialog* dialog = open(linesDocument({"new"}));
  QPointer<SnapshotDiffDialog> diff = dialog->compare(0);
  ASSERT_TRUE(diff);
  int diffClosed = 0;
  // The list and the comparison each sit in an overlay, so the right one is found by asking which
  // contains the diff. The connection is made before the click, because restoring closes both.
  for (auto* layer : window->findChildren<projects::ModalOverlay*>()) {
    if (layer->isAncestorOf(diff)) QObject::connect(layer, &projects::ModalOverlay::finished, [&] { ++diffClosed; });
  }
  diff->restoreButton()->click();
  // Equality with a list of one shows both that the old content was handed back and that the
  // callback ran only once.
  EXPECT_EQ(restored, std::vector<std::string>{linesDocument({"old"})});
  EXPECT_EQ(diffClosed, 1);
  EXPECT_EQ(listClosed, 1);
  // Restoring first stores an automatic snapshot named "Before restore ...". The loop looks
  // through all of them, so the check does not depend on their order.
  bool kept = false;
  const auto stored = repository->getSnapshots("d1").value();
  for (const SnapshotEntity& s : stored) {
    kept = kept || (s.isAuto && QString::fromStdString(s.name).startsWith("Before restore "));
  }
  EXPECT_TRUE(kept);
  EXPECT_EQ(snackText(), "Restored snapshot \"Old\"");
}

// A snapshot or document name of hundreds of characters is cut on its line; the buttons stay where the writer can reach them.
TEST_F(SnapshotDialogsTest, ALongNameLeavesTheButtonsBesideItInView) {
  // The phrase has 33 characters, so the loop stops after 16 rounds at 528. The same text serves
  // as snapshot name and document title.
  QString longName;
  while (longName.size() < 500) longName += QStringLiteral("Before the storm chapter rewrite ");
  ASSERT_TRUE(repository->createSnapshot(linesDocument({"a"}), "d1", longName.toStdString(), false).ok());
  SnapshotDialog* dialog = open(linesDocument({"b"}), longName);
  ASSERT_NE(dialog, nullptr);
  // Sends only the waiting layout requests. One layout can ask its parent for another, hence
  // several passes before positions are measured.
  const auto laidOut = [] {
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  };
  laidOut();
  // The child must lie wholly within the area, so a button cut off at the edge fails. mapTo needs
  // the area to be an ancestor of the child.
  const auto inside = [](const QWidget* area, const QWidget* child) {
    return area->rect().contains(QRect(child->mapTo(area, QPoint(0, 0)), child->size()));
  };
  auto* scroll = dialog->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  ASSERT_EQ(dialog->cards().size(), 1);
  // Measured against the viewport and not the card: a card stretched by its name would still
  // contain its buttons while they were out of sight.
  for (QToolButton* button : dialog->cards()[0]->findChildren<QToolButton*>()) {
    EXPECT_TRUE(inside(scroll->viewport(), button)) << button->accessibleName().toStdString();
  }
  EXPECT_TRUE(inside(window.get(), dialog)) << "the dialog keeps to the window";

  QPointer<SnapshotDiffDialog> diff = dialog->compare(0);
  ASSERT_TRUE(diff);
  laidOut();
  for (QWidget* control : std::initializer_list<QWidget*>{diff->targetChoice(), diff->nextButton(), diff->restoreButton()}) {
    EXPECT_TRUE(inside(diff, control)) << control->accessibleName().toStdString();
  }
  EXPECT_TRUE(tellwick::testing::combosTakeTheFieldLook(diff));
}

// A paragraph is one line of the comparison: a long one wraps in the dialog, whole, with no sideways scrolling.
TEST_F(SnapshotDialogsTest, ALongParagraphWrapsInTheComparison) {
  // The sentence and its space take 63 characters, so 15 rounds give 945, and trimming leaves 944.
  // Without the trailing space the text can be matched exactly as a row.
  QString paragraph;
  while (paragraph.size() < 900) paragraph += QStringLiteral("The tide came in over the salt flats and the gulls went quiet. ");
  paragraph = paragraph.trimmed();
  ASSERT_TRUE(repository->createSnapshot(linesDocument({"short", paragraph}), "d1", "Before", false).ok());
  SnapshotDialog* dialog = open(linesDocument({"short"}));
  ASSERT_NE(dialog, nullptr);
  QPointer<SnapshotDiffDialog> diff = dialog->compare(0);
  ASSERT_TRUE(diff);
  for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // The paragraph is only in the snapshot, so its row is marked with a minus. It must stay one row
  // however many lines it takes on screen.
  EXPECT_EQ(diff->shownRows(), (QStringList{" short", "-" + paragraph}));
  auto* scroll = diff->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "nothing to scroll sideways for";
  for (QLabel* label : scroll->widget()->findChildren<QLabel*>()) {
    // The unchanged row "short" fits on one line and would fail the height check, so only removed
    // rows are measured.
    if (!label->property("diffRow").toString().startsWith('-')) continue;
    EXPECT_LE(QRect(label->mapTo(scroll->viewport(), QPoint(0, 0)), label->size()).right(), scroll->viewport()->width());
    EXPECT_GT(label->height(), 3 * label->fontMetrics().height()) << "the paragraph takes several lines";
  }
}

TEST_F(SnapshotDialogsTest, ADeletedTargetIsNotFound) {
  const SnapshotEntity a = repository->createSnapshot(linesDocument({"a"}), "d1", "A", false).value();
  const SnapshotEntity b = repository->createSnapshot(linesDocument({"b"}), "d1", "B", false).value();
  // Built directly, without the list, so the test decides which snapshots are known. Viewing A
  // leaves two targets: the current version and B.
  SnapshotDiffDialog diff(repository, a, {b, a}, linesDocument({"a"}), nullptr, AppTheme::sepiaTheme());
  ASSERT_EQ(diff.targetChoice()->count(), 2);  // the viewed snapshot is not offered
  // B is deleted after the dialog has filled its choices, so index 1 still offers it. Choosing it
  // has to end in a message and not in a stale comparison.
  ASSERT_TRUE(repository->deleteSnapshot(b.id).ok());
  diff.targetChoice()->setCurrentIndex(1);
  EXPECT_TRUE(diff.bodyText().contains("Snapshot not found."));
}

// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='*SnapshotScreenshots*'.
// Writes docs/screenshots/snapshots-list.png and snapshots-compare.png.
TEST_F(SnapshotDialogsTest, DISABLED_SnapshotScreenshots) {
  applyTheme(*qApp, AppTheme::sepiaTheme());
  const QStringList draft{"The storm reached the harbour at dusk.", "Mara tied the last line and ran.",
                          "Behind her the lighthouse went dark.", "Nobody on the quay looked up.",
                          "She counted the boats twice.", "One was missing.", "Her brother's.",
                          "The bell began to ring."};
  QStringList revised = draft;
  // The edits show each kind of change: one line reworded, "She counted the boats twice." taken
  // out, and a new line put in just before the bell. Index 6 is counted after the removal, which
  // has already moved the later lines up by one.
  revised[1] = "Mara tied the last line, slipped, and ran.";
  revised.removeAt(4);
  revised.insert(6, "She did not need to count again.");
  ASSERT_TRUE(repository->createSnapshot(linesDocument(draft), "d1", "First draft", false).ok());
  ASSERT_TRUE(repository->createSnapshot(linesDocument(draft), "d1", "Auto-save Jan 5, 2024 at 3:07 PM", true).ok());
  ASSERT_TRUE(repository->createSnapshot(linesDocument(draft), "d1", "Before restructuring", false).ok());
  const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
  ASSERT_TRUE(QDir().mkpath(docs));
  QCursor::setPos(3000, 3000);
  SnapshotDialog* dialog = open(linesDocument(revised));
  QTest::qWait(400);
  EXPECT_TRUE(window->grab().save(QDir(docs).filePath(QStringLiteral("snapshots-list.png"))));
  // With the newest first, index 2 is "First draft". All three snapshots hold the same text, so
  // the choice affects the name shown and not the changes.
  dialog->compare(2);
  QTest::qWait(400);
  EXPECT_TRUE(window->grab().save(QDir(docs).filePath(QStringLiteral("snapshots-compare.png"))));
}

}  // namespace
}  // namespace tellwick::binder
