// The project search screen and panel driven with real keys and clicks,
// over the engine on an encrypted test database.

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/database/search/search_index.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/find_replace/bloc/project_search_bloc.h"
#include "features/find_replace/data/repositories/document_search_repository_impl.h"
#include "features/find_replace/presentation/project_search_panel.h"
#include "features/find_replace/presentation/project_search_screen.h"
#include "find_replace_test_support.h"
#include "platform/time/timer_source.h"

namespace tellwick::find_replace {
namespace {

using testing::hitsOf;
using testing::SteppingClock;
using testing::extractForIndex;
using tellwick::testing::waitUntil;


// Holds the screen and hears the keys the panel leaves to it.
class Host final : public QWidget {
 public:
  // Qt hands a key that a child ignores to its parent, so an Escape the panel uses up is not
  // counted here.
  int escapesReached = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) ++escapesReached;
  }
};

class ProjectSearchPanelTest : public testing::SearchDatabaseTest {
 protected:
  void SetUp() override {
    SearchDatabaseTest::SetUp();
    applyTheme(*qApp, AppTheme::lightTheme());
  }
  void TearDown() override {
    // The screen works on the fixture's database, so it goes before the database does.
    host.reset();
    SearchDatabaseTest::TearDown();
  }

  // May be called again in one test: assigning the new host destroys the old one with its screen
  // before the next screen is made. Without an index the screen and the engine both get null.
  void open(std::shared_ptr<database::SearchIndex> index = nullptr) {
    ProjectSearchScreenServices services;
    services.theme = [] { return AppTheme::lightTheme(); };
    services.index = index;
    // The engine searches through the same index object that the screen brings up to date.
    services.repository = std::make_shared<DocumentSearchRepositoryImpl>(db(), std::make_shared<binder::SnapshotRepository>(db()), index);
    // Notes the document id instead of opening anything, so a test can check what a click asked
    // for.
    services.openDocument = [this](const QString&, const QString& documentId) { opened << documentId; };
    host = std::make_unique<Host>();
    host->resize(900, 700);
    // The host owns the screen as its child, so this pointer is good while the host lives.
    screen = new ProjectSearchScreen(QStringLiteral("p1"), std::move(services), host.get());
    screen->resize(900, 700);
    host->show();
    // escape() sends its key to the application's focus widget, which needs an active window.
    QApplication::setActiveWindow(host.get());
    settle();
  }
  ProjectSearchPanel* panel() const { return screen->panel(); }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    // Typing replaces the selection. An empty text types nothing and so leaves the field as it
    // was.
    field->selectAll();
    QTest::keyClicks(field, text);
  }
  void searchFor(const QString& query) {
    type(panel()->queryField(), query);
    QTest::keyClick(panel()->queryField(), Qt::Key_Return);
    // Waits for any end of the search, done or error, then lets the panel show the new state.
    ASSERT_TRUE(waitUntil([&] { return screen->bloc().state().status != ProjectSearchStatus::searching; }));
    settle();
  }
  void escape() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
  }
  QDialog* dialog(const char* name) const { return host->findChild<QDialog*>(QString::fromLatin1(name)); }
  // Every highlighted stretch of the dialog's lines, as "text|#aarrggbb".
  static QStringList highlightsIn(QDialog* d) {
    QStringList all;
    // A label without the property adds nothing, because its missing value turns into an empty
    // list.
    for (QLabel* label : d->findChildren<QLabel*>()) all << label->property("highlights").toStringList();
    return all;
  }
  int snackBars(const QString& text) const {
    int shown = 0;
    // Counts by exact text, and leaves out bars that still exist but are hidden.
    for (AppSnackBar* bar : host->findChildren<AppSnackBar*>()) shown += bar->isVisible() && bar->text() == text ? 1 : 0;
    return shown;
  }

  std::unique_ptr<Host> host;
  ProjectSearchScreen* screen = nullptr;
  QStringList opened;
};

TEST_F(ProjectSearchPanelTest, AnOptionChangesNothingOnScreenUntilTheNextSearch) {
  addText("d1", {"Cat and cat"});
  open();
  searchFor(QStringLiteral("cat"));
  ASSERT_EQ(panel()->resultsHeader()->text(), QStringLiteral("2 matches in 1 document"));
  // Turns on case matching, which would drop "Cat"; the header and the bloc keep the earlier
  // answer until the search button is pressed.
  QTest::mouseClick(panel()->caseChip(), Qt::LeftButton);
  settle();
  EXPECT_EQ(panel()->resultsHeader()->text(), QStringLiteral("2 matches in 1 document"));
  EXPECT_EQ(screen->bloc().state().caseSensitive, false);
  QTest::mouseClick(panel()->searchButton(), Qt::LeftButton);
  // Now just the lower-case "cat" matches, so the count falls from 2 to 1.
  ASSERT_TRUE(waitUntil([&] { return panel()->resultsHeader()->text() == QStringLiteral("1 match in 1 document"); }));
  auto* group = panel()->findChild<QAbstractButton*>(QStringLiteral("documentResultGroupHeader"));
  ASSERT_TRUE(group);
  EXPECT_EQ(group->accessibleName(), QStringLiteral("Title d1, 1 matches")) << "a group always says matches";
  EXPECT_EQ(panel()->resultsHeader()->accessibleName(), QStringLiteral("1 match in 1 document"));

  auto* row = panel()->findChild<QAbstractButton*>(QStringLiteral("searchResultRow"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->accessibleName(), QStringLiteral("Search match: Cat and cat"));
  QTest::mouseClick(row, Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{QStringLiteral("d1")}) << "a click opens the match's document";
}

TEST_F(ProjectSearchPanelTest, MatchingTitlesAreListedInTheirOwnGroupAndOpenTheirDocument) {
  createTable(db().characters());  // no record opener: the character's row is shown, not pressable
  // The word is in this document's title through its id but not in its text, and the other way
  // round in d2, so title rows and text results can be told apart.
  addText("tobias", {"not his name"});
  addText("d2", {"Tobias went home"});
  ASSERT_TRUE(connection()
                  .execute("INSERT INTO characters (id, project_id, name, created_at, updated_at) VALUES "
                           "('c1', 'p1', 'Tobias', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')")
                  .ok());
  open();
  EXPECT_FALSE(panel()->titlesGroup()->isVisible());
  searchFor(QStringLiteral("tobias"));
  ASSERT_TRUE(panel()->titlesGroup()->isVisible());
  const auto rows = panel()->titleButtons();
  // The document and the character whose names hold the word; d2 matches in its text alone and has
  // no row here.
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0]->accessibleName(), QStringLiteral("Title tobias, Document"));
  EXPECT_EQ(rows[1]->accessibleName(), QStringLiteral("Tobias, Character"));
  EXPECT_FALSE(rows[1]->isEnabled());
  EXPECT_EQ(panel()->resultsHeader()->text(), QStringLiteral("1 match in 1 document"));  // the text's own results
  QTest::mouseClick(rows[0], Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{QStringLiteral("tobias")});
  // A search no title matches hides the group.
  searchFor(QStringLiteral("home"));
  EXPECT_FALSE(panel()->titlesGroup()->isVisible());
}

TEST_F(ProjectSearchPanelTest, ReplaceAllIsOnlyForTheResultsShown) {
  addText("d1", {"cat and cat"});
  open();
  // Opens the replace controls, which hold the button under test.
  QTest::mouseClick(panel()->replaceChip(), Qt::LeftButton);
  const QString disabledTip = QStringLiteral("Run a search first to enable replace all");
  EXPECT_FALSE(panel()->replaceAllButton()->isEnabled()) << "empty field";
  EXPECT_EQ(panel()->replaceAllButton()->toolTip(), disabledTip);

  type(panel()->queryField(), QStringLiteral("cat"));
  QTest::keyClick(panel()->queryField(), Qt::Key_Return);
  // The search may already be over when the key click returns, so this is checked only if it is
  // still running.
  if (screen->bloc().state().status == ProjectSearchStatus::searching) {
    EXPECT_FALSE(panel()->replaceAllButton()->isEnabled()) << "while the search runs";
  }
  ASSERT_TRUE(waitUntil([&] { return screen->bloc().state().status == ProjectSearchStatus::done; }));
  settle();
  EXPECT_TRUE(panel()->replaceAllButton()->isEnabled());
  EXPECT_EQ(panel()->replaceAllButton()->toolTip(), QStringLiteral("Replace all occurrences across the entire project"));

  // The field now says "cats" while the results on screen are for "cat".
  QTest::keyClicks(panel()->queryField(), QStringLiteral("s"));
  EXPECT_FALSE(panel()->replaceAllButton()->isEnabled()) << "after the query is edited";
  EXPECT_EQ(panel()->replaceAllButton()->toolTip(), disabledTip);
  QTest::keyClick(panel()->queryField(), Qt::Key_Backspace);
  // Putting the searched text back is enough: the button follows a comparison with the last
  // search, not a mark that something was typed.
  EXPECT_TRUE(panel()->replaceAllButton()->isEnabled());
  QTest::mouseClick(panel()->wholeWordChip(), Qt::LeftButton);
  EXPECT_FALSE(panel()->replaceAllButton()->isEnabled()) << "after an option changed";
}

TEST_F(ProjectSearchPanelTest, WithAnEmptyReplacementTheDialogsShowDeleteAndEmptyQuotes) {
  addText("d1", {"cat and cat"});
  open();
  QTest::mouseClick(panel()->replaceChip(), Qt::LeftButton);
  searchFor(QStringLiteral("cat"));
  auto* row = panel()->findChild<QAbstractButton*>(QStringLiteral("searchResultRow"));
  ASSERT_TRUE(row);
  // Looked up inside the row, so it is this match's own replace button.
  auto* replaceThis = row->findChild<QAbstractButton*>();
  ASSERT_TRUE(replaceThis);
  EXPECT_EQ(replaceThis->toolTip(), QStringLiteral("Replace this match"));
  // The click returns while the dialog is still open, so the test can look at it after settling.
  QTest::mouseClick(replaceThis, Qt::LeftButton);
  settle();
  QDialog* single = dialog("confirmReplaceDialog");
  ASSERT_TRUE(single);
  // A single replacement shows the empty text as a pair of quotes.
  EXPECT_EQ(highlightsIn(single), (QStringList{QStringLiteral("\"cat\"|#40ffeb3b"), QStringLiteral("\"\"|#4081c784")}));
  // Rejected, so the match stays and the replace-all dialog has the same results to work on.
  single->reject();
  settle();

  QTest::mouseClick(panel()->replaceAllButton(), Qt::LeftButton);
  settle();
  QDialog* all = dialog("replaceAllDialog");
  ASSERT_TRUE(all);
  // The replace-all dialog names the deletion instead and gives it another colour than a
  // replacement has.
  EXPECT_EQ(highlightsIn(all), (QStringList{QStringLiteral("\"cat\"|#40ffeb3b"), QStringLiteral("(delete)|#40ef5350")}));
  all->reject();
}

TEST_F(ProjectSearchPanelTest, EscapeTakesItsFourSteps) {
  addText("d1", {"cat and cat"});
  open();
  QTest::mouseClick(panel()->replaceChip(), Qt::LeftButton);
  searchFor(QStringLiteral("cat"));
  // Leaves the focus in the replace field with text in it, the state from which all four steps can
  // be seen.
  type(panel()->replaceField(), QStringLiteral("dog"));

  // First step: the field with the focus is emptied and keeps the focus, and the query is
  // untouched.
  escape();
  EXPECT_TRUE(panel()->replaceField()->text().isEmpty());
  EXPECT_EQ(QApplication::focusWidget(), panel()->replaceField());
  EXPECT_EQ(panel()->queryField()->text(), QStringLiteral("cat"));

  // Second step: with the replacement already empty, the query is cleared, the focus moves to it
  // and the bloc returns to its initial state.
  escape();
  EXPECT_TRUE(panel()->queryField()->text().isEmpty());
  EXPECT_EQ(QApplication::focusWidget(), panel()->queryField());
  EXPECT_EQ(screen->bloc().state(), ProjectSearchState{});
  auto* idle = panel()->currentView()->findChild<QLabel*>();
  bool idleShown = false;
  // The idle view can hold other labels too, so each one is compared with the text.
  for (QLabel* label : panel()->currentView()->findChildren<QLabel*>()) {
    idleShown = idleShown || label->text() == QStringLiteral("Search across all documents");
  }
  EXPECT_TRUE(idle && idleShown);

  // Third step: with both fields empty, the replace controls are closed.
  escape();
  EXPECT_FALSE(panel()->replaceControlsShown());
  EXPECT_FALSE(panel()->replaceControls()->isVisible());
  // The panel used up all three keys so far.
  EXPECT_EQ(host->escapesReached, 0);

  escape();
  EXPECT_EQ(host->escapesReached, 1) << "the last step leaves the key to the views around";
}

TEST_F(ProjectSearchPanelTest, ReplaceAllEndsInReplaceCompleteWithOneSnackBar) {
  addText("d1", {"cat and cat"});
  addText("d2", {"a cat"});
  open();
  QTest::mouseClick(panel()->replaceChip(), Qt::LeftButton);
  searchFor(QStringLiteral("cat"));
  // Typed after the search: editing the replacement does not make the results stale, so the button
  // stays usable.
  type(panel()->replaceField(), QStringLiteral("dog"));
  QTest::mouseClick(panel()->replaceAllButton(), Qt::LeftButton);
  settle();
  QDialog* confirm = dialog("replaceAllDialog");
  ASSERT_TRUE(confirm);
  QPushButton* go = nullptr;
  // The button is found by its caption among those in the dialog.
  for (QPushButton* b : confirm->findChildren<QPushButton*>()) {
    if (b->text() == QStringLiteral("Replace All")) go = b;
  }
  ASSERT_TRUE(go);
  QTest::mouseClick(go, Qt::LeftButton);
  // The replacement runs after the dialog is confirmed, so its result is awaited before the view
  // is read.
  ASSERT_TRUE(waitUntil([&] { return screen->bloc().state().replaceAllResult != nullptr; }));
  settle();
  QStringList texts;
  for (QLabel* label : panel()->currentView()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Replace complete")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Replaced 3 occurrences in 2 documents")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Snapshots were created for each affected document")));
  // Two in d1 and one in d2 make the 3 occurrences.
  EXPECT_EQ(snackBars(QStringLiteral("Replaced 3 occurrences in 2 documents")), 1);
  // One backup for each document, not for each occurrence. LIKE is used because the name goes on
  // after this prefix.
  EXPECT_EQ(countOf("SELECT COUNT(*) FROM document_snapshots WHERE name LIKE 'Pre-replace backup %'"), 2);

  // Another state with the same result object shows no second bar.
  QTest::mouseClick(panel()->caseChip(), Qt::LeftButton);
  settle();
  EXPECT_EQ(snackBars(QStringLiteral("Replaced 3 occurrences in 2 documents")), 1);

  // A new search takes the panel from the summary back to a result list, and finds the replaced
  // words in the stored text.
  searchFor(QStringLiteral("dog"));
  EXPECT_EQ(panel()->resultsHeader()->text(), QStringLiteral("3 matches in 2 documents"));
  EXPECT_EQ(panel()->currentView()->objectName(), QStringLiteral("projectSearchResults"));
}

TEST_F(ProjectSearchPanelTest, TheIndexLineShowsWhileManyDocumentsWaitAndStopEndsIt) {
  // Every seventh document from 0 to 497 holds the word, which makes 72 of the 500.
  for (int i = 0; i < 500; ++i) addText("d" + std::to_string(i), {i % 7 == 0 ? "a lantern here" : "plain words"});
  // With the stepping clock each slice writes a single entry, so the run lasts long enough to be
  // seen and stopped.
  auto index = std::make_shared<database::SearchIndex>(db(), &extractForIndex, std::make_shared<SteppingClock>());
  ASSERT_TRUE(index->ensureReady());
  // Puts every document on the waiting list; OR IGNORE passes over ids that are already there.
  ASSERT_TRUE(db().connection().execute("INSERT OR IGNORE INTO search_index_stale (document_id) SELECT id FROM documents"));

  open(index);
  ASSERT_TRUE(waitUntil([&] { return panel()->indexLine()->isVisible(); }));
  QLabel* line = panel()->indexLine()->findChild<QLabel*>();
  ASSERT_TRUE(line);
  // The count of finished documents depends on how far the run has come, so only the text around
  // it is checked.
  EXPECT_TRUE(line->text().startsWith(QStringLiteral("Indexing documents") + QChar(0x2026) + QLatin1Char(' ')))
      << line->text().toStdString();
  EXPECT_TRUE(line->text().endsWith(QStringLiteral(" of 500")));
  QTest::mouseClick(panel()->indexStopButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(panel()->indexLine()->isVisible());
  const std::int64_t stale = countOf("SELECT COUNT(*) FROM search_index_stale");
  // Enough must still be waiting, or an unchanged count would not show that the run had stopped.
  EXPECT_GT(stale, 20);
  // Gives a run that had not stopped many chances to write another entry and lower the count.
  for (int i = 0; i < 20; ++i) settle();
  EXPECT_EQ(countOf("SELECT COUNT(*) FROM search_index_stale"), stale) << "stopped between slices";

  // Opened again, the catch-up goes on; a search meanwhile finds what it finds afterwards.
  open(index);
  ASSERT_TRUE(waitUntil([&] { return panel()->indexLine()->isVisible(); }));
  searchFor(QStringLiteral("lantern"));
  // A copy, because the screen and its bloc are gone before it is compared.
  const auto during = hitsOf(screen->bloc().state().resultsByDocument);
  // All 72 are found although part of the index is still out of date, so waiting documents are not
  // missed.
  EXPECT_EQ(during.size(), 72u);
  host.reset();  // leaving the screen stops its catch-up
  // Runs the catch-up to its end without a screen, which leaves nothing on the waiting list.
  ASSERT_TRUE(testing::awaitResult(index->refresh("p1")).ok());
  EXPECT_EQ(countOf("SELECT COUNT(*) FROM search_index_stale"), 0);
  open(index);
  EXPECT_FALSE(panel()->indexLine()->isVisible()) << "nothing waits";
  searchFor(QStringLiteral("lantern"));
  // Compares ids, offsets and order, so the finished index must give exactly what the search gave
  // during the catch-up.
  EXPECT_EQ(hitsOf(screen->bloc().state().resultsByDocument), during);
}

}  // namespace
}  // namespace tellwick::find_replace
