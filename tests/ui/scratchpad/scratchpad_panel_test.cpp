/*
 * Tests the scratchpad panel with a real test database, a repository whose loads and saves can be
 * made to fail, and a fake clock. A typical test opens the panel in the fixture's window, enters
 * text, advances the clock or clicks a button, and then compares the editor, the stored content
 * and the rows made in the binder. Typed text waits for a delayed save, so the clock and the count
 * of saves belong together. Conversions go through a binder that a test must make first; dialogs
 * are looked up by object name below the same window.
 */
#include "features/scratchpad/presentation/widgets/scratchpad_panel.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "core/database/table_test_support.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/enter_key_activation.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/binder_history.h"
#include "features/documents/domain/folder_type.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/side_panels/scratchpad_binder_conversion.h"
#include "features/scratchpad/data/repositories/scratchpad_repository.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/scratchpad/presentation/screens/scratchpad_screen.h"
#include "features/scratchpad/presentation/widgets/scratchpad_dialogs.h"
#include "features/scratchpad/presentation/widgets/scratchpad_editor.h"
#include "features/tags/bloc/tags_bloc.h"
#include "features/tags/data/tag_repository.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"

namespace tellwick::scratchpad {
namespace {

using tellwick::testing::waitUntil;

constexpr char kProject[] = "0b6f8c5e-3d2a-4c1b-9e7f-1a2b3c4d5e6f";
constexpr char kOther[] = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";

// Three blocks parted by blank lines: a character, a location and a scene. The automate tests
// depend on this order, in which index 1 is the location. Tags is a field that the character's
// profile takes, while Region is one that the location's does not take, so both outcomes can be
// seen.
const QString kHelpExample = QStringLiteral(
    "Character: Elena Vasquez\nRetired detective, mid-50s\nTags: protagonist, detective\n\nLocation: Harborview "
    "Cottage\nA weathered cottage on the cliffs\nRegion: Cliffside District\n\nScene: The Discovery\nElena finds a "
    "locked box washed\nashore during a morning walk.");

// Saves can be made to fail, as a busy or full database would.
class CountingRepository : public ScratchpadRepository {
 public:
  using ScratchpadRepository::ScratchpadRepository;
  bool failSaves = false;
  bool failLoads = false;
  int saves = 0;
  // stored() reads through this method too, so it gives "<failed>" as long as failLoads is set.
  Result<std::string, database::DatabaseError> getContent(const std::string& projectId) override {
    if (failLoads) return fail(database::DatabaseError(database::InvalidDataError{"unreadable"}));
    return ScratchpadRepository::getContent(projectId);
  }
  Result<void, database::DatabaseError> saveContent(const std::string& projectId, const std::string& content) override {
    // Counted before the failure check, so a refused attempt counts as well; the retry test
    // follows the attempts by this number.
    ++saves;
    if (failSaves) return fail(database::DatabaseError(database::InvalidDataError{"disk full"}));
    return ScratchpadRepository::saveContent(projectId, content);
  }
};

class ScratchpadPanelTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // The scratchpad's rows have the synced table's id beside the typed columns.
    for (const database::TableBase* table : db().allTables()) {
      // The scratchpad's table is left out here because createSyncedShape below gives it a
      // different shape from the plain one.
      if (table != &db().scratchpadTable()) createTable(*table);
    }
    createSyncedShape(db().scratchpadTable());
    // The tip was seen: no snack bar unless a test asks for one.
    ASSERT_TRUE(preferences.setBool(std::string("scratchpad_tip_seen_") + kProject, true));
    ASSERT_TRUE(preferences.setBool(std::string("scratchpad_tip_seen_") + kOther, true));
    repository = std::make_shared<CountingRepository>(db(), preferences);
    timers = std::make_shared<editing::FakeEditorTimers>();
    window = std::make_unique<QWidget>();
    window->resize(1000, 700);
    // A layout built with a parent installs itself there and belongs to it, so the pointer need
    // not be kept.
    new QVBoxLayout(window.get());
  }
  void TearDown() override {
    // The order matters. Deleting the window deletes its panel, and a panel with unsaved text
    // writes it while being destroyed, so the repository and the database must still exist. The
    // binder also works on the database and is closed before that goes.
    window.reset();
    if (binder) binder->close();
    binder.reset();
    repository.reset();
    DatabaseTest::TearDown();
  }

  // Builds a panel with kProject's text loaded and the keyboard focus in its editor. The window
  // owns the panel, but a test may delete it sooner to see what closing does. What the store
  // should hold, and whether loads fail, has to be set up before the call.
  ScratchpadPanel* open(bool fullScreen = false, ScratchpadConvert convert = {}) {
    ScratchpadPanelArgs args;
    args.projectId = kProject;
    args.fullScreen = fullScreen;
    args.onClose = [this] { ++closes; };
    args.onConvert = std::move(convert);
    ScratchpadPanelServices services;
    services.repository = repository;
    services.timers = timers;
    services.theme = AppTheme::lightTheme();
    services.clock = [] { return DateTime::local(2025, 3, 7, 9, 5); };
    auto* panel = new ScratchpadPanel(std::move(args), std::move(services), window.get());
    window->layout()->addWidget(panel);
    window->show();
    // hasFocus() stays false while the window is inactive, so the window is activated first. Focus
    // may arrive with a later event, hence the wait.
    QApplication::setActiveWindow(window.get());
    panel->editor()->setFocus();
    EXPECT_TRUE(waitUntil([&] { return panel->editor()->hasFocus(); }));
    return panel;
  }
  // Reads through the repository and not from the editor, so text still waiting for its save does
  // not show here.
  std::string stored(const char* project = kProject) {
    auto content = repository->getContent(project);
    return content.ok() ? content.value() : "<failed>";
  }
  QAbstractButton* button(ScratchpadPanel* panel, const char* name) {
    return panel->findChild<QAbstractButton*>(QString::fromLatin1(name));
  }
  // Waits until a child of the window with this name is visible. Null means that there was none by
  // that name when the wait ended, which is why callers assert the result before using it.
  template <class T = QDialog>
  T* dialog(const char* name) {
    T* found = nullptr;
    waitUntil([&] {
      found = window->findChild<T*>(QString::fromLatin1(name));
      return found && found->isVisible();
    });
    return found;
  }
  // Passes a null dialog on as a null button, so a failed lookup can be caught at the button as
  // well.
  QPushButton* dialogButton(QDialog* d, const QString& name) { return d ? d->findChild<QPushButton*>(name) : nullptr; }
  // Compares a label's full text and does not wait, so the clock has to be advanced past a delay
  // before this is called.
  bool snackBarShows(const QString& text) {
    for (auto* bar : window->findChildren<AppSnackBar*>()) {
      for (auto* label : bar->findChildren<QLabel*>()) {
        if (label->text() == text) return true;
      }
    }
    return false;
  }
  // Line breaks as Return presses.
  void type(ScratchpadPanel* panel, const QString& text) {
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
      // Return goes between lines, so none follows the last one. An open suggestion list would
      // take the key for itself, so a line in the text must not end with the list showing.
      if (i > 0) QTest::keyClick(panel->editor(), Qt::Key_Return);
      QTest::keyClicks(panel->editor(), lines[i]);
    }
  }

  // A binder over the test database whose folders take the created items.
  void makeBinder() {
    // Conversion files an item in the folder for its kind, so the folders come first: characters
    // go to Characters, locations to Locations and scenes to Manuscript.
    folder("manuscript", "Manuscript", binder::FolderType::manuscript);
    folder("characters", "Characters", binder::FolderType::characters);
    folder("locations", "Locations", binder::FolderType::locations);
    folder("notes", "Notes", binder::FolderType::notes);
    binder = std::make_shared<binder::BinderBloc>(std::make_shared<binder::BinderDocumentQueries>(db()),
                                                  std::make_shared<binder::BinderHistory>(),
                                                  std::make_shared<WorldbuildingSyncService>(db()));
  }
  void folder(const std::string& id, const std::string& title, binder::FolderType type) {
    auto row = database::DocumentsTableCompanion::insert(id, kProject, title);
    // A folder is a row in the documents table like the items inside it. Its kind is stored as the
    // name that folderTypeName gives.
    row.isFolder = true;
    row.documentType = std::string("folder");
    row.folderType = binder::folderTypeName(type);
    ASSERT_TRUE(db().documentsTable().insert(row).ok());
  }
  ScratchpadConvert throughBinder() {
    // The binder is read when an item is converted, not when this function is made, so
    // makeBinder() has to have run by then.
    return [this](const ConversionPreparation& item) { return editor::convertThroughBinder(binder.get(), kProject, item); };
  }
  std::string parentTitleOf(const std::string& title) {
    // The table is joined to itself through parent_id, which shows the title of the folder an item
    // landed in. The search is by title alone, so a test must not give two documents the same one.
    return rawRow("SELECT p.title AS parent FROM documents d JOIN documents p ON p.id = d.parent_id WHERE d.title = ?",
                  {sql::Value(title)})["parent"]
        .asText();
  }

  InMemoryPreferenceStore preferences;
  std::shared_ptr<CountingRepository> repository;
  // The panel's delayed save, its retries and the first-run tip run on this clock and stand still
  // until a test calls advance().
  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<binder::BinderBloc> binder;
  std::unique_ptr<QWidget> window;
  int closes = 0;
};

TEST_F(ScratchpadPanelTest, SavesOnceHalfASecondAfterTheLastKey) {
  ScratchpadPanel* panel = open();
  // The keys fall at 0, 200 and 400 ms and the loop ends at 600. A wait counted from the first key
  // would have run out at 500, so zero saves here shows that a later key starts the wait again.
  // Another 299 ms makes 499 since the last key, and 1 more completes the 500.
  for (const char* key : {"a", "b", "c"}) {
    type(panel, QString::fromLatin1(key));
    timers->advance(200);
  }
  EXPECT_EQ(repository->saves, 0);
  timers->advance(299);
  EXPECT_EQ(repository->saves, 0);
  timers->advance(1);
  EXPECT_EQ(repository->saves, 1);
  EXPECT_EQ(stored(), "abc");
  // Closing right after a completed save writes nothing more.
  delete panel;
  EXPECT_EQ(repository->saves, 1);
}

TEST_F(ScratchpadPanelTest, ClosingOrSwitchingRightAfterTypingStoresTheText) {
  ScratchpadPanel* panel = open();
  type(panel, QStringLiteral("first"));
  // 200 of the 500 ms have passed, so the text is still unsaved. The switch itself has to write
  // it, and under the project it was typed for, before the other project's text replaces it.
  timers->advance(200);
  ASSERT_TRUE(repository->saveContent(kOther, "the other project's"));
  panel->setProjectId(kOther);
  EXPECT_EQ(stored(kProject), "first");
  EXPECT_EQ(panel->editor()->toPlainText(), "the other project's");
  // Puts the caret behind the loaded text, so that the new character is added at its end.
  panel->editor()->moveCursor(QTextCursor::End);
  type(panel, QStringLiteral("!"));
  timers->advance(200);
  // Again before the save is due: destroying the panel must write the pending text.
  delete panel;
  EXPECT_EQ(stored(kOther), "the other project's!");
}

TEST_F(ScratchpadPanelTest, AFailedSaveKeepsTheTextAndRetriesUntilItIsStored) {
  ScratchpadPanel* panel = open();
  repository->failSaves = true;
  type(panel, QStringLiteral("keep me"));
  timers->advance(500);
  EXPECT_EQ(repository->saves, 1);
  EXPECT_EQ(panel->editor()->toPlainText(), "keep me");
  EXPECT_TRUE(snackBarShows(QStringLiteral("Failed to save. Please try again.")));
  // The error view is for a failed load. After a failed save the text stays in the editor and a
  // snack bar tells of the failure.
  EXPECT_FALSE(panel->findChild<QWidget*>(QStringLiteral("scratchpadError"))->isVisible());
  // The first retry has come 1500 ms after the failure. The next is due 3000 ms after that one:
  // nothing happens at 2999, and the last 1 ms brings the third attempt, which succeeds because
  // failSaves has been switched off.
  timers->advance(1500);
  EXPECT_EQ(repository->saves, 2);
  // The wait doubles.
  timers->advance(2999);
  EXPECT_EQ(repository->saves, 2);
  repository->failSaves = false;
  timers->advance(1);
  EXPECT_EQ(repository->saves, 3);
  EXPECT_EQ(stored(), "keep me");
  // A stored text ends the retries, so a long idle time adds no save.
  timers->advance(60000);
  EXPECT_EQ(repository->saves, 3);
}

TEST_F(ScratchpadPanelTest, SuggestionKeys) {
  ScratchpadPanel* panel = open();
  ScratchpadEditor* editor = panel->editor();
  // "/c" leaves one command in the list. Return takes it and replaces the two typed characters
  // with "Character: ", keeping the two spaces before them and the line above. The caret ends
  // behind the inserted text, where the name goes.
  type(panel, QStringLiteral("Intro\n  /c"));
  ASSERT_EQ(panel->suggestions().size(), 1u);
  QWidget* box = panel->findChild<QWidget*>(QStringLiteral("scratchpad_autocomplete_container"));
  ASSERT_TRUE(box && box->isVisible());
  EXPECT_LE(box->height(), 240);
  EXPECT_TRUE(box->findChild<QWidget*>(QStringLiteral("scratchpad_autocomplete_item_0")));
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(editor->toPlainText(), "Intro\n  Character: ");
  EXPECT_EQ(editor->textCursor().position(), editor->toPlainText().size());

  // Escape hides the list; a second one reaches the editor.
  editor->clear();
  type(panel, QStringLiteral("/"));
  ASSERT_EQ(panel->suggestions().size(), 9u);
  // Down selects row 1 and the first Up goes back to row 0. The second Up must stay there and not
  // wrap round to the last of the nine rows.
  QTest::keyClick(editor, Qt::Key_Down);
  QTest::keyClick(editor, Qt::Key_Up);
  QTest::keyClick(editor, Qt::Key_Up);
  EXPECT_EQ(panel->selectedSuggestion(), 0) << "up on the first row changes nothing";
  int escapesSeen = 0;
  // Counts Escape presses sent to the editor. Releases are not counted, as keyClick sends both,
  // and returning false lets the event go on to its usual handling.
  struct Spy : QObject {
    int* seen;
    explicit Spy(int* s) : seen(s) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) ++*seen;
      return false;
    }
  } spy(&escapesSeen);
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_TRUE(panel->suggestions().empty());
  EXPECT_FALSE(box->isVisible());
  // Installed after the first Escape, so the press that closed the list is not in the count.
  editor->installEventFilter(&spy);
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(escapesSeen, 1);
  editor->removeEventFilter(&spy);

  // Enter with no list is a line break.
  editor->clear();
  type(panel, QStringLiteral("plain"));
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(editor->toPlainText(), "plain\n");

  // A held arrow's repeats move the caret.
  editor->clear();
  type(panel, QStringLiteral("Character: E\n/"));
  ASSERT_FALSE(panel->suggestions().empty());
  const int caret = editor->textCursor().position();
  // keyClick sends a press without the auto-repeat flag, so this event is built by hand with its
  // last argument true. The list is open and the caret is at 14: twelve characters, a line break
  // and the slash. The repeat must still move it to 13.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(editor, &repeat);
  EXPECT_EQ(editor->textCursor().position(), caret - 1);
}

TEST_F(ScratchpadPanelTest, TheHandleResizesWithinItsBounds) {
  ScratchpadPanel* panel = open();
  EXPECT_EQ(panel->panelWidth(), 300);
  QWidget* handle = panel->resizeHandle();
  ASSERT_TRUE(handle);
  // Dragging left widens the panel. From 300, -400 asks for 700 and stops at 500; two drags of 100
  // come back to 300; 150 more asks for 150 and stops at 200. The move event names the left button
  // as held, since a move without it would not be a drag.
  const auto drag = [&](int dx) {
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(2 + dx, 10), handle->mapToGlobal(QPointF(2 + dx, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(2 + dx, 10));
  };
  drag(-400);
  EXPECT_EQ(panel->panelWidth(), 500);
  drag(100);
  drag(100);
  EXPECT_EQ(panel->panelWidth(), 300);
  drag(150);
  EXPECT_EQ(panel->panelWidth(), 200);
  // The widget is 4 wider than panelWidth(), which leaves out the space beside the body.
  EXPECT_EQ(panel->width(), 204);
  button(panel, "scratchpad_close_button")->click();
  EXPECT_EQ(closes, 1);
}

TEST_F(ScratchpadPanelTest, AnEmptyTextDisablesItsCommandsAndTheFullScreenFormHasNoSideControls) {
  ScratchpadPanel* panel = open(true);
  for (const char* name : {"scratchpad_automate_button", "scratchpad_convert_button", "scratchpad_clear_button"}) {
    EXPECT_FALSE(button(panel, name)->isEnabled()) << name;
  }
  EXPECT_TRUE(button(panel, "scratchpad_help_button")->isEnabled());
  EXPECT_EQ(panel->editor()->placeholderText(), "Jot down quick notes, ideas, or reminders...");
  // A null result means that the button was not made at all, which is a stronger check than being
  // hidden.
  EXPECT_FALSE(button(panel, "scratchpad_close_button"));
  EXPECT_FALSE(panel->resizeHandle());
  EXPECT_LE(panel->findChild<QWidget*>(QStringLiteral("scratchpadBody"))->width(), 720);
  type(panel, QStringLiteral("x"));
  EXPECT_TRUE(button(panel, "scratchpad_convert_button")->isEnabled());
}

TEST_F(ScratchpadPanelTest, ClearRemovesEveryRowOfTheProject) {
  // Two rows for one project, of which the panel loads the one updated last. Clear has to delete
  // both: with the older row left behind, the next load could bring its text back.
  ASSERT_TRUE(connection().execute("INSERT INTO scratchpad_entries (id, project_id, content, updated_at) VALUES "
                                   "('a', ?, 'older', '2025-01-01T00:00:00.000Z'), "
                                   "('b', ?, 'newer', '2025-02-01T00:00:00.000Z')",
                                   {sql::Value(kProject), sql::Value(kProject)}));
  ScratchpadPanel* panel = open();
  EXPECT_EQ(panel->editor()->toPlainText(), "newer");
  button(panel, "scratchpad_clear_button")->click();
  QDialog* ask = dialog("scratchpadClearDialog");
  ASSERT_TRUE(ask);
  dialogButton(ask, QStringLiteral("Clear"))->click();
  EXPECT_EQ(panel->editor()->toPlainText(), "");
  EXPECT_EQ(rawRow("SELECT COUNT(*) AS n FROM scratchpad_entries")["n"].asInt(), 0);
  // Twice the save delay. A save started by emptying the editor would have written a new row by
  // now.
  timers->advance(1000);
  EXPECT_EQ(repository->saves, 0) << "clearing is not an edit";
}

TEST_F(ScratchpadPanelTest, TheFirstRunTipShowsOnceAfterAPause) {
  // SetUp marked the tip as seen, so the mark has to go before the panel opens.
  ASSERT_TRUE(preferences.remove(std::string("scratchpad_tip_seen_") + kProject));
  ScratchpadPanel* panel = open();
  // The tip is marked as seen on opening, before it is on the screen, so closing the panel during
  // the pause does not bring it back next time.
  EXPECT_TRUE(repository->hasTipBeenShown(kProject));
  const QString tip = QStringLiteral(
      "Tip: Type / to start a structured block (/character, /location, etc.). A blank line ends the block. Click Help "
      "for more.");
  EXPECT_FALSE(snackBarShows(tip));
  timers->advance(600);
  EXPECT_TRUE(snackBarShows(tip));
  delete panel;
}

TEST_F(ScratchpadPanelTest, AutomateCreatesEachBlockInTheBinder) {
  makeBinder();
  ScratchpadPanel* panel = open(false, throughBinder());
  panel->editor()->setPlainText(kHelpExample);
  button(panel, "scratchpad_automate_button")->click();
  QDialog* preview = dialog("scratchpadAutomatePreview");
  ASSERT_TRUE(preview);
  // The text is compared in full, so the label also proves that three blocks were found.
  bool listed = false;
  for (auto* label : preview->findChildren<QLabel*>()) listed |= label->text() == "3 items detected. Review and confirm:";
  EXPECT_TRUE(listed);
  // Rows are numbered from zero, so this is the third.
  EXPECT_TRUE(preview->findChild<QWidget*>(QStringLiteral("automate_preview_2")));
  QPushButton* confirm = dialogButton(preview, QStringLiteral("automate_confirm_button"));
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->text(), "Create 3 items");
  confirm->click();
  QDialog* results = dialog("scratchpadAutomateResults");
  ASSERT_TRUE(results);
  EXPECT_EQ(results->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "All items created");
  EXPECT_EQ(results->findChild<QLabel*>(QStringLiteral("automate_summary"))->text(), "3 created");
  // Removing the created text takes the blank lines between the blocks too, so the editor ends up
  // quite empty.
  dialogButton(results, QStringLiteral("automate_remove_text_button"))->click();
  EXPECT_EQ(panel->editor()->toPlainText(), "");
  EXPECT_EQ(parentTitleOf("Elena Vasquez"), "Characters");
  EXPECT_EQ(parentTitleOf("Harborview Cottage"), "Locations");
  EXPECT_EQ(parentTitleOf("The Discovery"), "Manuscript");
  // The tags line fills the character's tags; a region has no field of a location's and stays.
  EXPECT_EQ(rawRow("SELECT content FROM documents WHERE title = 'Elena Vasquez'")["content"].asText(),
            "Retired detective, mid-50s");
  EXPECT_EQ(rawRow("SELECT tags_json AS tags FROM characters WHERE name = 'Elena Vasquez'")["tags"].asText(),
            R"(["protagonist","detective"])");
  EXPECT_EQ(rawRow("SELECT content FROM documents WHERE title = 'Harborview Cottage'")["content"].asText(),
            "A weathered cottage on the cliffs\nRegion: Cliffside District");
}

TEST_F(ScratchpadPanelTest, TheAutomatePreviewOpensOnItsCreateButtonSoEnterCreatesTheItems) {
  // Lives on the stack and so covers the whole test, the preview as well as the results.
  EnterKeyActivation enterKeys;  // as the application has it
  makeBinder();
  ScratchpadPanel* panel = open(false, throughBinder());
  panel->editor()->setPlainText(kHelpExample);
  button(panel, "scratchpad_automate_button")->click();
  QDialog* preview = dialog("scratchpadAutomatePreview");
  ASSERT_TRUE(preview);
  QPushButton* confirm = dialogButton(preview, QStringLiteral("automate_confirm_button"));
  // The focus is waited for because the key below goes to whichever widget has it; sent too soon,
  // it would miss the button.
  ASSERT_TRUE(waitUntil([&] { return confirm->hasFocus(); }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QDialog* results = dialog("scratchpadAutomateResults");
  ASSERT_TRUE(results);
  EXPECT_EQ(results->findChild<QLabel*>(QStringLiteral("automate_summary"))->text(), "3 created");
  // The results open on "Keep text"; Tab and Enter take "Remove created".
  ASSERT_TRUE(waitUntil([&] {
    return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "Keep text";
  }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] { return panel->editor()->toPlainText().isEmpty(); }));
}

TEST_F(ScratchpadPanelTest, AFailedInsertKeepsItsBlockInTheText) {
  makeBinder();
  // The trigger refuses one title inside the database, so the failure comes from a real insert,
  // while the blocks before and after it are stored as usual.
  ASSERT_TRUE(connection().execute("CREATE TRIGGER refuse BEFORE INSERT ON documents WHEN NEW.title = "
                                   "'Harborview Cottage' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  ScratchpadPanel* panel = open(false, throughBinder());
  panel->editor()->setPlainText(kHelpExample);
  button(panel, "scratchpad_automate_button")->click();
  dialogButton(dialog("scratchpadAutomatePreview"), QStringLiteral("automate_confirm_button"))->click();
  QDialog* results = dialog("scratchpadAutomateResults");
  ASSERT_TRUE(results);
  EXPECT_EQ(results->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Automate results");
  EXPECT_EQ(results->findChild<QLabel*>(QStringLiteral("automate_summary"))->text(), "2 created, 1 failed");
  // Index 1 is the second block of the text, the refused location.
  EXPECT_TRUE(results->findChild<QWidget*>(QStringLiteral("automate_result_1")));
  // Takes out just the blocks that were created. The failed one stays with its field line and
  // without the blank lines that stood around it, so the writer can try again.
  dialogButton(results, QStringLiteral("automate_remove_text_button"))->click();
  EXPECT_EQ(panel->editor()->toPlainText(),
            "Location: Harborview Cottage\nA weathered cottage on the cliffs\nRegion: Cliffside District");
}

TEST_F(ScratchpadPanelTest, ConvertAsksBeforeRemovingTheSelection) {
  makeBinder();
  ScratchpadPanel* panel = open(false, throughBinder());
  const QString elena = QStringLiteral(
      "Elena Vasquez\nA retired detective who moved to a\nsmall coastal town to escape the city.");
  panel->editor()->setPlainText(QStringLiteral("Keep this line\n") + elena);
  QTextCursor cursor = panel->editor()->textCursor();
  // "Keep this line" has 14 characters and the line break is the 15th, so position 15 is the start
  // of the name. The selection runs from there to the end.
  cursor.setPosition(15);
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  panel->editor()->setTextCursor(cursor);
  button(panel, "scratchpad_convert_button")->click();
  QDialog* menu = dialog("scratchpadConvertDialog");
  ASSERT_TRUE(menu);
  EXPECT_FALSE(menu->findChild<QWidget*>(QStringLiteral("convert_beat"))) << "no project type: no beats";
  dialogButton(menu, QStringLiteral("convert_character"))->click();
  QDialog* created = dialog("scratchpadCreatedDialog");
  ASSERT_TRUE(created);
  EXPECT_EQ(created->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Created Character");
  EXPECT_EQ(created->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(),
            "\"Elena Vasquez\" has been added to Characters.\n\nRemove the converted text from the scratchpad?");
  dialogButton(created, QStringLiteral("Remove"))->click();
  // The line break before the selection was not selected, yet it goes too, so no empty line is
  // left at the end.
  EXPECT_EQ(panel->editor()->toPlainText(), "Keep this line");
  EXPECT_EQ(parentTitleOf("Elena Vasquez"), "Characters");
}

// A field line the new item's profile accepts fills its field and leaves the body; any other
// line stays in the body as the writer wrote it.
TEST_F(ScratchpadPanelTest, ConvertFillsTheFieldsItsFieldLinesName) {
  makeBinder();
  struct Case {
    const char* name;
    const char* option;
    const char* text;
    const char* content;  // the new document's
    const char* role;     // a character's; a location's type
    const char* tags;
  };
  // The first line of a text is the title; content, role and tags show what became of the rest. In
  // the repeated case "Role: protagonist" wins over the earlier "minor", and "Pilot" adds nothing
  // to "pilot", so the first spelling stays. A character without an accepted role gets
  // "supporting", and no tags are stored as "[]". A line that is refused or has a blank value
  // remains in the body. A location's type is open, so "floating market" is stored as written,
  // while the known "City" becomes "city".
  const Case cases[] = {
      {"accepted, in any letter case", "convert_character", "Mara Quell\nA smuggler.\nrole: Antagonist\nTAGS: rival, pilot",
       "A smuggler.", "antagonist", R"(["rival","pilot"])"},
      {"a role the profile has not", "convert_character", "Ilse Brand\nRole: mentor\nShe teaches.", "Role: mentor\nShe teaches.",
       "supporting", "[]"},
      {"repeated: the later role, every tag once", "convert_character",
       "Oren Vale\nRole: minor\nTags: pilot\nRole: protagonist\nTags: Pilot, rival", "", "protagonist",
       R"(["pilot","rival"])"},
      {"blank values", "convert_character", "Tam Okoro\nRole:\nTags: , \nA cook.", "Role:\nTags: , \nA cook.",
       "supporting", "[]"},
      {"prose that only looks like a field", "convert_character",
       "Ada Finch\nShe said: leave.\nHer role: unclear\nType: brooding\nStatus: alive",
       "She said: leave.\nHer role: unclear\nType: brooding\nStatus: alive", "supporting", "[]"},
      {"a location's known type and tags", "convert_location", "Saltmarsh\nType: City\nRegion: North Coast\nTags: port",
       "Region: North Coast", "city", R"(["port"])"},
      {"a new type as written, a role kept", "convert_location",
       "Drift Bazaar\nType: floating market\nRole: protagonist", "Role: protagonist", "floating market", "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchpadPanel* panel = open(false, throughBinder());
    // Replaces whatever the new panel has loaded, so the text of an earlier case does not mix with
    // this one.
    panel->editor()->setPlainText(QString::fromUtf8(c.text));
    button(panel, "scratchpad_convert_button")->click();
    dialogButton(dialog("scratchpadConvertDialog"), QString::fromLatin1(c.option))->click();
    QDialog* created = dialog("scratchpadCreatedDialog");
    ASSERT_TRUE(created);
    dialogButton(created, QStringLiteral("Keep"))->click();
    const std::string title = QString::fromUtf8(c.text).section(u'\n', 0, 0).toStdString();
    const bool character = std::string_view(c.option) == "convert_character";
    // Both queries call their column "field", so a character's role and a location's type can be
    // compared by the same line below.
    const std::string record = character ? "SELECT e.role AS field, e.tags_json AS tags FROM characters e"
                                         : "SELECT e.type AS field, e.tags_json AS tags FROM locations e";
    const std::string query = record + " JOIN documents d ON d.id = e.document_id WHERE d.title = ?";
    // The character or location row may come later than its document, so it is waited for before
    // it is read.
    ASSERT_TRUE(waitUntil([&] { return connection().selectOne(query, {sql::Value(title)}).value().has_value(); }));
    sql::Row row = rawRow(query, {sql::Value(title)});
    EXPECT_EQ(row["field"].asText(), c.role);
    EXPECT_EQ(row["tags"].asText(), c.tags);
    EXPECT_EQ(rawRow("SELECT content FROM documents WHERE title = ?", {sql::Value(title)})["content"].asText(), c.content);
    delete panel;
    // Runs deletions queued with deleteLater. A closed dialog still waiting for its deletion has
    // the same object name as the next case's and could be found in its place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Text written while the question showed is never taken with the converted text.
TEST_F(ScratchpadPanelTest, RemoveTakesOnlyTheConvertedTextWhenTheScratchpadChangedMeanwhile) {
  makeBinder();
  struct Case {
    const char* name;
    int selectFrom;  // -1: nothing selected, the whole text converts
    const char* before;
    const char* after;
    const char* kept;
  };
  // In the first case "Keep this" and its line break make 10 characters, so the selection starts
  // at 10. The line added above has 9 more and moves the converted text to 19, so the old position
  // would cut in the wrong place; the text has to be found again. In the last case the converted
  // words are no longer there, and nothing is removed.
  const Case cases[] = {
      {"a line written above the selection", 10, "Keep this\nMira Holt\nA cartographer.", "New idea\nKeep this\nMira Holt\nA cartographer.",
       "New idea\nKeep this"},
      {"a line written after the whole text", -1, "Mira Holt\nA cartographer.", "Mira Holt\nA cartographer.\nLater thought",
       "Later thought"},
      {"the converted words edited away", -1, "Mira Holt\nA cartographer.", "Mira Holt\nA surveyor.",
       "Mira Holt\nA surveyor."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchpadPanel* panel = open(false, throughBinder());
    panel->editor()->setPlainText(QString::fromUtf8(c.before));
    if (c.selectFrom >= 0) {
      QTextCursor cursor = panel->editor()->textCursor();
      cursor.setPosition(c.selectFrom);
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      panel->editor()->setTextCursor(cursor);
    }
    button(panel, "scratchpad_convert_button")->click();
    dialogButton(dialog("scratchpadConvertDialog"), QStringLiteral("convert_character"))->click();
    QDialog* created = dialog("scratchpadCreatedDialog");
    ASSERT_TRUE(created);
    // The question does not block its caller, so the scratchpad can change while it is open, as it
    // could by the writer's hand or by a reload.
    panel->editor()->setPlainText(QString::fromUtf8(c.after));
    dialogButton(created, QStringLiteral("Remove"))->click();
    EXPECT_EQ(panel->editor()->toPlainText(), QString::fromUtf8(c.kept));
    delete panel;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ScratchpadPanelTest, AFailedLoadShowsTheErrorViewAndRetryReadsAgain) {
  // This direct call is the one save counted at the end. It has to come before failLoads is set
  // and the panel opens, so that the retry has something to read.
  ASSERT_TRUE(repository->saveContent(kProject, "stored notes"));
  repository->failLoads = true;
  ScratchpadPanel* panel = open();
  QWidget* error = panel->findChild<QWidget*>(QStringLiteral("scratchpadError"));
  ASSERT_TRUE(error && error->isVisible());
  EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("scratchpadErrorMessage"))->text(), "Failed to load scratchpad");
  EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("scratchpadStatus"))->accessibleName(),
            "Error: Failed to load scratchpad");
  // Convert has nothing to work on while the text could not be read.
  EXPECT_FALSE(button(panel, "scratchpad_convert_button")->isEnabled());
  repository->failLoads = false;
  panel->findChild<QPushButton*>(QStringLiteral("scratchpadRetry"))->click();
  EXPECT_FALSE(error->isVisible());
  EXPECT_EQ(panel->editor()->toPlainText(), "stored notes");
  // Past the save delay: the count is still 1, so putting the loaded text into the editor started
  // no save.
  timers->advance(1000);
  EXPECT_EQ(repository->saves, 1) << "loading is not an edit";
}

TEST_F(ScratchpadPanelTest, HelpOpensFromTheHeader) {
  ScratchpadPanel* panel = open();
  button(panel, "scratchpad_help_button")->click();
  QDialog* help = nullptr;
  // Found by its class and not by an object name, so the fixture's dialog() is not used; the wait
  // is the same.
  ASSERT_TRUE(waitUntil([&] {
    help = window->findChild<ScratchpadHelpDialog*>();
    return help && help->isVisible();
  }));
  QStringList texts;
  for (auto* label : help->findChildren<QLabel*>()) texts.append(label->text());
  EXPECT_TRUE(texts.contains("Scratchpad Help"));
  EXPECT_TRUE(texts.contains("If nothing is selected, Convert uses the entire scratchpad text.") ||
              texts.contains(QStringLiteral("  •  If nothing is selected, Convert uses the entire scratchpad text.")));
  // Closing may delete the dialog, and a plain pointer would then dangle. QPointer turns null
  // instead, and the wait takes either outcome as closed.
  QPointer<QDialog> shown(help);
  dialogButton(help, QStringLiteral("Got it"))->click();
  EXPECT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }));
}

// The page: the project's type chooses the targets, the shell's tags feed the suggestions.
TEST_F(ScratchpadPanelTest, ThePageTakesTheProjectsTypeAndTags) {
  auto projects = std::make_shared<projects::ProjectRepository>(db());
  auto novel = projects->createProject("Book", std::nullopt, projects::ProjectType::novel);
  ASSERT_TRUE(novel.ok());
  const std::string projectId = novel.value().id;
  // The project's id is new, so SetUp's marks do not cover it; without this one the first-run tip
  // would be due.
  ASSERT_TRUE(preferences.setBool("scratchpad_tip_seen_" + projectId, true));
  auto tagRepository = std::make_shared<tags::TagRepository>(db());
  for (const char* name : {"villain", "Detective"}) ASSERT_TRUE(tagRepository->createTag(name, std::nullopt, projectId));
  auto tagsBloc = std::make_shared<tags::TagsBloc>(tagRepository);

  ScratchpadScreenServices services;
  services.panel.repository = repository;
  services.panel.timers = timers;
  services.panel.theme = AppTheme::lightTheme();
  services.projects = projects;
  int tutorials = 0;
  services.showTutorialIfNeeded = [&](QWidget*) { ++tutorials; };
  auto* screen = new ScratchpadScreen(projectId, std::move(services), window.get());
  window->layout()->addWidget(screen);
  screen->setTags(tagsBloc);
  window->show();
  QApplication::setActiveWindow(window.get());
  // The tags arrive asynchronously. Typing before they are loaded would find no suggestions, and
  // the count checks that the tutorial hook ran once.
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<tags::TagsLoaded>(tagsBloc->state()) && tutorials == 1; }));
  ScratchpadPanel* panel = screen->panel();
  EXPECT_FALSE(button(panel, "scratchpad_close_button"));
  panel->editor()->setFocus();
  ASSERT_TRUE(waitUntil([&] { return panel->editor()->hasFocus(); }));
  // The lower-case "d" finds "Detective", so the match ignores letter case, and "villain" is left
  // out. The suggestion keeps the tag's own spelling.
  type(panel, QStringLiteral("Character: Elena\nTags: d"));
  ASSERT_EQ(panel->suggestions().size(), 1u);
  EXPECT_EQ(panel->suggestions()[0].label, "Detective");

  button(panel, "scratchpad_convert_button")->click();
  QDialog* menu = dialog("scratchpadConvertDialog");
  ASSERT_TRUE(menu);
  QStringList offered;
  for (auto* option : menu->findChildren<QPushButton*>()) {
    if (option->objectName().startsWith(QLatin1String("convert_"))) offered.append(option->objectName());
  }
  // The comparison covers the order as well as the names. convert_beat is here because the page
  // passes on the novel's type; the panel opened without a project type does not offer it.
  EXPECT_EQ(offered, (QStringList{"convert_note", "convert_beat", "convert_character", "convert_location"}));
  // Closes the menu without converting, so no item is made and the test needs no binder.
  menu->reject();
  tagsBloc->close();
}

}  // namespace
}  // namespace tellwick::scratchpad
