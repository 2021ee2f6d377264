/*
 * Drives the bookmarks panel and its document picker with clicks and keys over a real database.
 * The fixture fills a documents table, and the tests write links through the same repository the
 * panel uses, then compare the panel's headers and tiles with the stored rows. A link from one
 * document to another counts as a bookmark at its source and as a backlink at its target, so
 * several tests look at one row from both ends. Documents opened from a tile are recorded through
 * a callback instead of being shown.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icon_button.h"
#include "features/bookmarks/bloc/bookmarks_bloc.h"
#include "features/bookmarks/data/repositories/bookmark_repository.h"
#include "features/bookmarks/presentation/bookmark_document_picker.h"
#include "features/bookmarks/presentation/bookmarks_panel.h"
#include "platform/fonts/font_registry.h"

namespace tellwick::bookmarks {
namespace {

using ::testing::ElementsAre;
using tellwick::testing::waitUntil;

// The panel over a real database, in a window of its own.
class BookmarksPanelTest : public tellwick::testing::DatabaseTest {
 protected:
  // The base set-up has to run first, because the tables and documents below go into db().
  void SetUp() override {
    DatabaseTest::SetUp();
    // Static, so the registry is built once and stays alive for every later test in the process.
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    createSyncedShape(db().bookmarksTable());
    createTable(db().documentsTable());
    document("open", "The Open Chapter");
    document("c1", "Chapter One");
    document("c2", "Second chapter");
    document("s1", "Storm", "scene");
    // A folder, present so that the picker test can show that folders are not offered.
    document("f1", "Part One", "folder", true);
    repository = std::make_shared<BookmarkRepository>(db());
    window = std::make_unique<QWidget>();
    window->resize(900, 700);
    window->show();
    QApplication::setActiveWindow(window.get());
  }
  // The window goes first because the panels are its children and work on the database. Widgets
  // waiting on deleteLater are then destroyed by hand, since no event loop will run to do it, and
  // the base class tears down last.
  void TearDown() override {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DatabaseTest::TearDown();
  }

  // Adds one document to project "p". A failed ASSERT returns from this helper but does not stop
  // the calling test.
  void document(const std::string& id, const std::string& title, const std::string& type = "chapter",
                bool folder = false) {
    auto row = database::DocumentsTableCompanion::insert(id, "p", title);
    row.documentType = type;
    row.isFolder = folder;
    ASSERT_TRUE(db().documentsTable().insert(row).ok());
  }
  // The window owns the returned panel, so callers must not delete it. The callback appends to
  // opened, which the tests read as the order of openings.
  BookmarksPanel* makePanel(const std::string& documentId = "open") {
    auto* made = new BookmarksPanel(
        "p", documentId, [this](const std::string& id) { opened.push_back(id); }, repository,
        pickerDocumentsFrom(db()), AppTheme::lightTheme(), window.get());
    made->setGeometry(0, 0, 320, 700);
    made->show();
    // The tiles' titles come a turn later.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return made;
  }
  // The label comes last here but first in createBookmark, so it can be left out for a link
  // without one.
  void link(const std::string& source, const std::string& target, const std::string& label = "") {
    ASSERT_TRUE(repository->createBookmark(label, source, target, "p").ok());
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The wait guards
  // against a null picker, and lasts until the documents have loaded, so callers can read the rows
  // at once.
  BookmarkDocumentPickerDialog* openPicker(BookmarksPanel* panel) {
    QTest::mouseClick(panel->addButton(), Qt::LeftButton);
    BookmarkDocumentPickerDialog* picker = panel->picker();
    EXPECT_TRUE(picker);
    EXPECT_TRUE(waitUntil([&] { return picker && !picker->isLoading(); }));
    return picker;
  }
  static std::vector<std::string> listed(const BookmarkDocumentPickerDialog* picker) {
    std::vector<std::string> out;
    for (const auto* row : picker->rows()) out.push_back(row->documentId());
    return out;
  }
  // Counts the rows of the whole table, so a bookmark stored under a wrong source would be noticed
  // too.
  int rows() { return int(db().bookmarksTable().select().value().size()); }

  std::shared_ptr<BookmarkRepository> repository;
  std::unique_ptr<QWidget> window;
  std::vector<std::string> opened;
};

TEST_F(BookmarksPanelTest, ADocumentWithoutLinksShowsBothEmptySections) {
  BookmarksPanel* panel = makePanel();
  EXPECT_THAT(panel->headerTexts(), ElementsAre("Bookmarks (0)", "Backlinks (0)"));
  EXPECT_THAT(panel->emptyTexts(),
              ElementsAre("No bookmarks yet. Link to other documents.", "No documents link to this one yet."));
  EXPECT_EQ(panel->addButton()->toolTip(), "Add Bookmark");
}

// Covers a link without a label, a label equal to the title, a label that differs, a target
// without a document row, and a backlink.
TEST_F(BookmarksPanelTest, TilesShowTheLabelOrTheTitleAndASubtitleOnlyWhenTheyDiffer) {
  link("open", "c1");
  link("open", "c2", "Second chapter");
  link("open", "s1", "  The storm scene");
  // A document marked as deleted still lends its title: the third tile keeps "Storm" as its
  // subtitle.
  ASSERT_TRUE(connection().execute("UPDATE documents SET is_deleted = 1 WHERE id = 's1'").ok());
  // The target "vanished" has no document row, which gives "Unknown document". The date in 2099
  // places this row after the three links made above, where the expected list has it.
  ASSERT_TRUE(connection()
                  .execute("INSERT INTO bookmarks (id, source_doc_id, target_doc_id, project_id, label, created_at) "
                           "VALUES ('gone', 'open', 'vanished', 'p', '', '2099-01-01T00:00:00.000000Z')")
                  .ok());
  link("c1", "open");
  BookmarksPanel* panel = makePanel();
  EXPECT_THAT(panel->headerTexts(), ElementsAre("Bookmarks (4)", "Backlinks (1)"));
  struct Expected {
    const char* title;
    const char* subtitle;
  };
  // Bookmarks come first and backlinks after them, so the fifth entry is the link from c1, titled
  // by its source document.
  const Expected expected[] = {{"Chapter One", ""},
                               {"Second chapter", ""},
                               {"  The storm scene", "Storm"},
                               {"Unknown document", ""},
                               {"Chapter One", ""}};
  const auto tiles = panel->tiles();
  ASSERT_EQ(tiles.size(), 5U);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tiles[i]->titleText(), expected[i].title);
    EXPECT_EQ(tiles[i]->subtitleText(), expected[i].subtitle);
  }
  EXPECT_TRUE(tiles[4]->isBacklink());
}

TEST_F(BookmarksPanelTest, TilesOpenTheirDocumentAndRemoveFromEitherEnd) {
  link("open", "c1");
  link("c2", "open");
  BookmarksPanel* panel = makePanel();
  auto tiles = panel->tiles();
  ASSERT_EQ(tiles.size(), 2U);
  QTest::mouseClick(tiles[0], Qt::LeftButton);
  // The backlink tile opens the source of the link, c2, and not its target, which is the document
  // already open.
  QTest::mouseClick(tiles[1], Qt::LeftButton);
  EXPECT_THAT(opened, ElementsAre("c1", "c2"));
  // By the keys: a tile is a Tab stop that Enter opens.
  EXPECT_TRUE(tiles[0]->focusPolicy() & Qt::TabFocus);
  QTest::keyClick(tiles[0], Qt::Key_Return);
  EXPECT_THAT(opened, ElementsAre("c1", "c2", "c1"));
  // Put back to two entries, so the last check can show that a click on the remove button does not
  // also open the tile.
  opened = {"c1", "c2"};

  // Removing the backlink deletes the other document's bookmark.
  QTest::mouseClick(tiles[1]->removeButton(), Qt::LeftButton);
  EXPECT_THAT(panel->headerTexts(), ElementsAre("Bookmarks (1)", "Backlinks (0)"));
  EXPECT_TRUE(repository->getBookmarks("c2").value().empty());
  EXPECT_THAT(opened, ElementsAre("c1", "c2"));
}

TEST_F(BookmarksPanelTest, ALinkWrittenElsewhereAppearsAndAnotherDocumentReloads) {
  BookmarksPanel* panel = makePanel();
  link("c1", "open");
  // The panel is not told of the new link and has to notice the write itself, hence the wait.
  // value(1) gives an empty text while the list is shorter.
  ASSERT_TRUE(waitUntil([&] { return panel->headerTexts().value(1) == "Backlinks (1)"; }));
  // The same row seen from its other end: a backlink of "open" is a bookmark of "c1".
  panel->setDocumentId("c1");
  ASSERT_TRUE(waitUntil([&] { return panel->headerTexts().value(0) == "Bookmarks (1)"; }));
  // Setting the document already shown must leave the state as it was, with no return to loading.
  const BookmarksState before = panel->bloc().state();
  panel->setDocumentId("c1");
  EXPECT_EQ(panel->bloc().state(), before);
}

TEST_F(BookmarksPanelTest, ThePickerOffersOtherDocumentsAndKeepsAHiddenSelection) {
  BookmarksPanel* panel = makePanel();
  BookmarkDocumentPickerDialog* picker = openPicker(panel);
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->titleLabel()->text(), "Add Bookmark");
  // Missing are "open", the document being linked from, and the folder "f1". The scene "s1" is
  // offered like a chapter.
  EXPECT_THAT(listed(picker), ElementsAre("c1", "c2", "s1"));
  EXPECT_FALSE(picker->addButton()->isEnabled());
  // "chap" matches "Chapter One" and "Second chapter", so case does not count and the match may
  // lie inside the title.
  QTest::keyClicks(picker->searchField(), "chap");
  EXPECT_THAT(listed(picker), ElementsAre("c1", "c2"));
  QTest::mouseClick(picker->rows()[1], Qt::LeftButton);
  EXPECT_TRUE(picker->addButton()->isEnabled());
  // The search now hides the selected c2, yet the selection holds and the add button stays
  // enabled.
  picker->searchField()->setText("zzz");
  EXPECT_TRUE(listed(picker).empty());
  EXPECT_FALSE(picker->emptyLabel()->isHidden());
  EXPECT_EQ(picker->emptyLabel()->text(), "No documents found");
  EXPECT_TRUE(picker->addButton()->isEnabled());
  // A label of blanks is stored as an empty one.
  QTest::keyClicks(picker->labelField(), "   ");
  QTest::mouseClick(picker->addButton(), Qt::LeftButton);
  const auto stored = repository->getBookmarks("open").value();
  ASSERT_EQ(stored.size(), 1U);
  EXPECT_EQ(stored.front().targetDocId, "c2");
  EXPECT_EQ(stored.front().label, "");
  EXPECT_EQ(rawRow("SELECT label FROM bookmarks")["label"].asText(), "");
}

TEST_F(BookmarksPanelTest, PickingALinkedDocumentAgainChangesNothingAndCancelAddsNothing) {
  link("open", "c1", "kept");
  BookmarksPanel* panel = makePanel();
  BookmarkDocumentPickerDialog* picker = openPicker(panel);
  picker->select("c1");
  QTest::keyClicks(picker->labelField(), "another");
  QTest::mouseClick(picker->addButton(), Qt::LeftButton);
  // A second link between the same two documents adds no row, and the typed label does not replace
  // "kept".
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(repository->getBookmarks("open").value().front().label, "kept");
  picker = openPicker(panel);
  picker->select("c2");
  QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(rows(), 1);
}

}  // namespace
}  // namespace tellwick::bookmarks
