/*
 * Runs a real EditorScreen with its split view over a test database and checks which pane receives
 * keys, formatting, saves and the assistant's edits. A test opens the screen, puts a second
 * document in the right pane or in a quick reference panel, acts on it and then reads the stored
 * rows back. The autosave clock is a fake one that moves when a test advances it, so text that is
 * stored without an advance must have come from an explicit save, a close or a switch. One
 * AiEditCoordinator is shared by the screen, its split controller and the tests, which lets a test
 * ask which editor is registered for a document id. Work is queued on the event loop, so actions
 * are followed by settle() or by a polling wait before their results are read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "brava_editor/core/document_selection.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/text_commands.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/binder_history.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/quick_reference_cubit.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/panels/smart_type_overlay.h"
#include "features/editor/presentation/panels/split_editor_manager.h"
#include "features/editor/presentation/screens/controllers/split_view_controller.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"
#include "features/editor/presentation/screens/controllers/keyboard_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/widgets/quick_reference_overlay.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

// The seeded project "p1" has four documents whose types matter to the right pane: the scene "d2"
// opens there as editable and the research document "notes" as read-only. The screen itself starts
// on "d1", so that id is the one refused in the right pane until the screen's route changes.
class EditorScreenSplitTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // The whole schema is created, not just the documents table, because the binder, the snapshot
    // repository and the assistant's tool executor all run against this database in the tests
    // below.
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    add("d1", "Ch 1", "chapter", editing::storedParagraphDocument("one two"), 0);
    add("d2", "Ch 2", "scene", editing::storedParagraphDocument("other"), 1);
    add("sheet", "Kara", "character", editing::storedParagraphDocument("sheet"), 2);
    add("notes", "Harbour notes", "research", editing::storedParagraphDocument("tides"), 3);
    timers = std::make_shared<editing::FakeEditorTimers>();
    prefs = std::make_shared<InMemoryPreferenceStore>();
    aiEdits = std::make_shared<ai::AiEditCoordinator>();
  }
  // The order matters. openInWindow() makes the screen a child of the window while a unique_ptr
  // owns it too, so the screen goes first and detaches itself; destroying the window first would
  // delete the screen and leave that pointer to delete it again. Widgets queued with deleteLater()
  // are then flushed while the database still exists, and the database goes last.
  void TearDown() override {
    screen.reset();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (binderBloc) binderBloc->close();
    DatabaseTest::TearDown();
  }
  void add(const std::string& id, const std::string& title, const std::string& type, const std::string& content,
           int sortOrder = 0) {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = "p1";
    c.title = title;
    c.content = content;
    c.documentType = type;
    c.sortOrder = sortOrder;
    // A failed insert marks the test as failed but returns from this helper alone, so the caller
    // carries on with the row absent.
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  std::string stored(const std::string& id) { return editing::storedDocumentContent(db(), id); }
  // Without a parent the screen is a top-level window of its own. The binder pointer handed over
  // is null unless openInWindow() has filled binderBloc first, so tests that need the binder's
  // documents go through that method.
  void open(QWidget* parent = nullptr) {
    EditorScreenServices services;
    // The factory captures the fixture, which is sound because TearDown() destroys the screen
    // before the fixture's members go. The bloc gets the same fake timers as the screen, so one
    // advance() moves the clock for both.
    services.createEditorBloc = [this] {
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers));
    };
    services.go = [](const QString&) {};
    services.timers = timers;
    services.binderBloc = binderBloc.get();
    services.aiEdits = aiEdits;
    screen = std::make_unique<EditorScreen>("p1", QStringLiteral("d1"), std::nullopt, std::move(services), parent);
    // The split controller gets the same coordinator as the screen, so both panes register in one
    // place and editorFor() can find either. This has to come before a document is opened beside,
    // since the right pane reads its document from the database given here.
    screen->split().setServices({.database = &db(), .aiEdits = aiEdits, .researchFiles = nullptr});
    screen->resize(1400, 800);
    screen->show();
    settle();
  }
  // The screen inside a window of its own, with the project's binder, as the application shows it.
  void openInWindow() {
    binderBloc = std::make_shared<binder::BinderBloc>(std::make_shared<binder::BinderDocumentQueries>(db()),
                                                      std::make_shared<binder::BinderHistory>(),
                                                      std::make_shared<WorldbuildingSyncService>(db()));
    // add() queues the load and returns at once. Waiting for BinderLoaded means the screen starts
    // with a finished binder and the picker has documents to list.
    binderBloc->add(binder::LoadBinderEvent("p1"));
    ASSERT_TRUE(tellwick::testing::waitUntil(
        [&] { return std::holds_alternative<binder::BinderLoaded>(binderBloc->state()); }));
    window = std::make_unique<QWidget>();
    window->resize(1400, 800);
    auto* fill = new QVBoxLayout(window.get());
    fill->setContentsMargins(0, 0, 0, 0);
    open(window.get());
    fill->addWidget(screen.get());
    window->show();
    // QApplication::focusWidget() reports the focus inside the active window, so without an active
    // window the focus checks and the key events sent to that widget would have no target.
    QApplication::setActiveWindow(window.get());
    settle();
  }
  // Switches the split view on from the menu and picks the document in the right pane's picker.
  void pickInRightPane(const QString& documentId) {
    // The menu action is a toggle, so this helper expects the split view to be off when it is
    // called. Called with it on, the action would close the right pane and the manager check below
    // would stop the helper.
    screen->menu().handleMenuAction("split_view");
    settle();
    SplitEditorManager* split = screen->split().manager();
    ASSERT_TRUE(split);
    ASSERT_EQ(split->contentKind(), "empty");
    auto* choose = split->contentView()->findChild<QPushButton*>("chooseSecondaryDocument");
    ASSERT_TRUE(choose);
    choose->click();
    ASSERT_TRUE(split->picker());
    auto* list = split->picker()->findChild<QListWidget*>("secondaryDocumentList");
    ASSERT_TRUE(list);
    QListWidgetItem* row = nullptr;
    for (int i = 0; i < list->count(); ++i) {
      const QString id = list->item(i)->data(Qt::UserRole).toString();
      EXPECT_NE(id, "d1") << "the screen's own document is not offered";
      if (id == documentId) row = list->item(i);
    }
    ASSERT_TRUE(row);
    // Item views receive mouse events on their viewport, and visualItemRect() is given in viewport
    // coordinates, so the click goes there and not to the list widget itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
    // The document loads after the click has returned. Whichever of the three loaded kinds appears
    // ends the wait; the caller then asserts the one it expects, such as "readOnly" for "notes".
    ASSERT_TRUE(tellwick::testing::waitUntil([&] {
      const QString kind = split->contentKind();
      return kind == "editable" || kind == "readOnly" || kind == "research";
    }));
    settle();
  }
  // Usable while the split view is on: manager() is null once it is closed, and it is dereferenced
  // here without a check.
  BravaEditorWidget* rightEditor() const { return screen->split().manager()->secondaryController().state(); }
  // The keyboard focus into an editor view, as a click would put it there.
  QWidget* focusInto(BravaEditorWidget* view) {
    if (window) QApplication::setActiveWindow(window.get());
    // Key events are handled by the inner editor view when there is one, so the focus goes there;
    // the outer widget is the fallback.
    QWidget* target = view->editorView() ? static_cast<QWidget*>(view->editorView()) : view;
    target->setFocus(Qt::MouseFocusReason);
    settle();
    return QApplication::focusWidget();
  }
  // The offset is the length of the first paragraph's text, so for "one two" the caret lands at 7
  // and typed text is appended. The seeded documents have one paragraph, which makes node 0 the
  // whole text.
  static void caretAtEnd(BravaEditorWidget* view) {
    const auto* paragraph = dynamic_cast<const ParagraphNode*>(view->document().getNodeAt(0).get());
    ASSERT_TRUE(paragraph);
    view->composer().setSelectionWithReason(
        DocumentSelection::collapsed(
            DocumentPosition::text(paragraph->id(), int(paragraph->text().plainText().size()))),
        QStringLiteral("test"));
  }
  // Selects from offset 0 to the text's length, for "one two" 0 to 7, so a formatting command has
  // a range to act on and its effect shows in getFormattingState().
  static void selectFirstParagraph(BravaEditorWidget* view) {
    const auto* paragraph = dynamic_cast<const ParagraphNode*>(view->document().getNodeAt(0).get());
    ASSERT_TRUE(paragraph);
    view->composer().setSelectionWithReason(
        DocumentSelection(DocumentPosition::text(paragraph->id(), 0),
                          DocumentPosition::text(paragraph->id(), int(paragraph->text().plainText().size()))),
        QStringLiteral("test"));
  }
  // Types into the view through real key events, the keyboard focus in it.
  void typeInto(BravaEditorWidget* view, const QString& text) {
    caretAtEnd(view);
    QWidget* focused = focusInto(view);
    ASSERT_TRUE(focused && view->isAncestorOf(focused));
    QTest::keyClicks(focused, text);
    settle();
  }
  // Polls because a save may finish after the key press has returned; false means that the text
  // did not arrive before the wait ran out. To check that text is absent, tests settle and read
  // stored() directly, since waiting for an absence would just use up the timeout.
  bool storedHas(const std::string& id, const std::string& text) {
    return tellwick::testing::waitUntil([&] { return stored(id).find(text) != std::string::npos; });
  }
  // One handled event can post another, so several rounds are run; the fixed count keeps a source
  // that reposts itself from looping forever. processEvents() leaves deferred deletions alone,
  // which is why TearDown() sends those separately.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::shared_ptr<ai::AiEditCoordinator> aiEdits;
  std::shared_ptr<binder::BinderBloc> binderBloc;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<EditorScreen> screen;
};

TEST_F(EditorScreenSplitTest, EachPaneIsRegisteredForTheAssistantUnderItsOwnDocumentOnly) {
  add("d3", "Ch 3", "chapter", editing::storedParagraphDocument("third"), 4);
  openInWindow();
  // Kept as a raw pointer to compare identity later: after the route change the same bloc must be
  // registered under "d3" and no longer under "d1".
  const editing::EditorBloc* primary = &screen->editorBloc();
  EXPECT_EQ(aiEdits->editorFor("d1").get(), primary);
  pickInRightPane("d2");
  const auto secondary = aiEdits->editorFor("d2");
  ASSERT_TRUE(secondary);

  screen->changeRoute("p1", QStringLiteral("d3"), std::nullopt);
  settle();
  EXPECT_FALSE(aiEdits->isDocumentOpen("d1"));
  EXPECT_EQ(aiEdits->editorFor("d3").get(), primary);
  EXPECT_EQ(aiEdits->editorFor("d2"), secondary);  // the split view's entry stays

  // An edit of the document the pane left writes it and leaves the pane on its new one.
  ai::AiToolExecutorServices services;
  services.database = &db();
  services.coordinator = aiEdits;
  services.snapshots = std::make_shared<binder::SnapshotRepository>(db());
  ai::AiToolExecutor executor(std::move(services));
  // No pane shows "d1" by now, so this call must change the stored row and leave the left pane on
  // "d3". The checks that follow look at both ends: the pane's loaded id and the row's new text.
  QFuture<ai::AiToolResult> done = executor.execute(
      ai::AiToolCall{.id = "c", .name = "update_document_content",
                     .arguments = Json{{"documentId", "d1"}, {"content", "Rewritten"}}},
      false, std::string("p1"));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return done.isFinished(); }));
  EXPECT_TRUE(done.result().success) << done.result().content;
  settle();
  ASSERT_TRUE(screen->editorBloc().loaded());
  EXPECT_EQ(screen->editorBloc().loaded()->document.id, "d3");
  EXPECT_NE(stored("d1").find("Rewritten"), std::string::npos);

  screen->changeRoute("p1", std::nullopt, std::nullopt);
  EXPECT_FALSE(aiEdits->isDocumentOpen("d3"));
  EXPECT_EQ(aiEdits->editorFor("d2"), secondary);
}

TEST_F(EditorScreenSplitTest, SplitViewOpensBesideAndSavesOnClose) {
  open();
  // Remembered to show that the split view takes over this very widget and gives it back on
  // closing, instead of building a second view for the same document.
  QWidget* primaryView = screen->editorView();
  ASSERT_TRUE(primaryView);
  screen->split().openBeside("d2");
  ASSERT_TRUE(screen->split().isSplitView());
  settle();
  SplitEditorManager* split = screen->split().manager();
  EXPECT_TRUE(split->view()->primaryPane()->isAncestorOf(primaryView));
  EXPECT_EQ(split->state().secondaryDocumentId, "d2");
  ASSERT_EQ(split->contentKind(), "editable");
  EXPECT_EQ(aiEdits->editorFor("d2"), split->secondaryEditor());

  BravaEditorWidget* secondary = split->secondaryController().state();
  ASSERT_TRUE(secondary);
  // Offset 5 is the end of "other", so the text becomes "other side". The clock is not advanced
  // before the row is read, which leaves closing the pane as the cause of the write.
  secondary->editor().execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p0", 5), " side"));
  // The close button, as the writer would.
  split->view()->closeButton()->click();
  settle();
  EXPECT_FALSE(screen->split().isSplitView());
  EXPECT_NE(stored("d2").find("other side"), std::string::npos);
  EXPECT_FALSE(aiEdits->editorFor("d2"));
  // The screen's own view is back where it was.
  EXPECT_TRUE(screen->editorView() == primaryView && primaryView->isVisibleTo(screen.get()));

  // After a switch of the screen's document, that one is the refused one.
  screen->split().toggle();
  screen->changeRoute("p1", QStringLiteral("d2"), std::nullopt);
  settle();
  // The refusal follows the screen's current document: "d2" was accepted earlier while the screen
  // showed "d1", and now the two have changed roles.
  EXPECT_FALSE(screen->split().manager()->loadSecondaryDocument("d2"));
  EXPECT_TRUE(screen->split().manager()->loadSecondaryDocument("d1"));
  settle();

  // The second pane's document opened in the first: its words are kept and the second pane lets it go.
  BravaEditorWidget* right = screen->split().manager()->secondaryController().state();
  ASSERT_TRUE(right);
  right->editor().execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p0", 0), "Kept "));
  // The left pane is about to open the document that the right pane holds with an unsaved edit.
  // The right pane has to write "Kept " before it lets go, otherwise the edit would be lost.
  screen->changeRoute("p1", QStringLiteral("d1"), std::nullopt);
  settle();
  EXPECT_FALSE(screen->split().manager()->state().secondaryDocumentId);
  EXPECT_NE(stored("d1").find("Kept "), std::string::npos);
}

TEST_F(EditorScreenSplitTest, BothPanesTypedInAreSavedByTheirOwnKeysAndOnMinimising) {
  openInWindow();
  pickInRightPane("d2");
  SplitEditorManager* split = screen->split().manager();
  ASSERT_EQ(split->contentKind(), "editable");
  BravaEditorWidget* right = rightEditor();
  BravaEditorWidget* left = screen->editorView();
  ASSERT_TRUE(right && left && right != left);

  // The screen's own document is refused and the right pane keeps its document.
  screen->split().openBeside("d1");
  settle();
  EXPECT_EQ(screen->lastNotice(), "Document already open in the primary pane");
  EXPECT_EQ(split->state().secondaryDocumentId, "d2");

  // Both panes typed in: the autosave writes both rows.
  typeInto(right, " alpha");
  // The active pane follows the keyboard focus that typeInto() moved, without a call to the split
  // controller.
  EXPECT_EQ(screen->split().activePane(), editing::ActivePane::secondary);
  typeInto(left, " beta");
  EXPECT_EQ(screen->split().activePane(), editing::ActivePane::primary);
  timers->advance(1500);
  EXPECT_TRUE(storedHas("d2", "other alpha"));
  EXPECT_TRUE(storedHas("d1", "one two beta"));

  // Ctrl+S saves the pane that has the focus, and only that one.
  typeInto(left, " gamma");
  typeInto(right, " delta");
  // The focus is in the right pane because it was typed in last, while the left one still holds an
  // unsaved " gamma". The clock has stood still since, so this shortcut is what can write either
  // row.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(storedHas("d2", "delta"));
  // Gives a mistaken save of the left pane time to land before its absence from the row is
  // checked.
  settle();
  EXPECT_EQ(stored("d1").find("gamma"), std::string::npos);
  focusInto(left);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(storedHas("d1", "gamma"));

  // Minimising the window writes both panes' last keystrokes.
  typeInto(left, " east");
  typeInto(right, " west");
  // Both panes hold unsaved text and the clock is not advanced, so the change of window state has
  // to trigger both writes, whichever pane has the focus.
  window->setWindowState(Qt::WindowMinimized);
  EXPECT_TRUE(storedHas("d1", "east"));
  EXPECT_TRUE(storedHas("d2", "west"));
}

TEST_F(EditorScreenSplitTest, CtrlBFormatsTheFocusedPaneAndTheToolbarTheScreensOwn) {
  openInWindow();
  pickInRightPane("d2");
  BravaEditorWidget* right = rightEditor();
  BravaEditorWidget* left = screen->editorView();
  ASSERT_TRUE(right && left);
  // Both paragraphs are selected beforehand, so a shortcut that reached the wrong pane would turn
  // that text bold and be noticed.
  selectFirstParagraph(right);
  selectFirstParagraph(left);
  QWidget* focused = focusInto(right);
  ASSERT_TRUE(focused && right->isAncestorOf(focused));
  QTest::keyClick(focused, Qt::Key_B, Qt::ControlModifier);
  settle();
  EXPECT_TRUE(right->getFormattingState().isBold);
  EXPECT_FALSE(left->getFormattingState().isBold);

  // The right pane stays the active one; the toolbar still formats the left.
  ASSERT_EQ(screen->split().activePane(), editing::ActivePane::secondary);
  QToolButton* bold = screen->toolbar()->button(QStringLiteral("Bold"));
  ASSERT_TRUE(bold);
  QTest::mouseClick(bold, Qt::LeftButton);
  settle();
  EXPECT_TRUE(left->getFormattingState().isBold);
  // Bold is a toggle, so a toolbar click that also reached the right pane would have switched its
  // bold off again.
  EXPECT_TRUE(right->getFormattingState().isBold);
}

TEST_F(EditorScreenSplitTest, AResearchDocumentIsOnlyReadAndTheKeysActOnTheScreensOwn) {
  openInWindow();
  pickInRightPane("notes");
  SplitEditorManager* split = screen->split().manager();
  ASSERT_EQ(split->contentKind(), "readOnly");
  EXPECT_EQ(split->headerBadge()->text(), "Read-only");
  auto* reader = split->contentView()->findChild<BravaEditorWidget*>();
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->inputs().readOnly);

  BravaEditorWidget* left = screen->editorView();
  typeInto(left, " main");
  // The focus in the research pane: Ctrl+S saves the screen's document, Ctrl+B formats it.
  QWidget* focused = focusInto(reader);
  ASSERT_TRUE(focused && reader->isAncestorOf(focused));
  EXPECT_EQ(screen->split().activePane(), editing::ActivePane::secondary);
  // Two notions of "active" part here: the split view reports the right pane because it has the
  // focus, while the keyboard handler resolves to the screen's controller because the right pane
  // can't be edited.
  EXPECT_EQ(screen->keyboard().handler().activeController(), &screen->controller());
  QTest::keyClick(focused, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(storedHas("d1", "one two main"));
  // The whole stored content is compared, not a fragment, so any write that changed the research
  // document's text or form would show.
  EXPECT_EQ(stored("notes"), editing::storedParagraphDocument("tides"));
  selectFirstParagraph(left);
  // The focus is put back into the reader after the left text was selected, so the next shortcut
  // again starts from the read-only pane.
  focused = focusInto(reader);
  QTest::keyClick(focused, Qt::Key_B, Qt::ControlModifier);
  settle();
  EXPECT_TRUE(left->getFormattingState().isBold);
  EXPECT_FALSE(reader->getFormattingState().isBold);

  // Switching off with the right pane active makes the left one active, also when switched on again.
  screen->menu().handleMenuAction("split_view");
  settle();
  EXPECT_FALSE(screen->split().isSplitView());
  EXPECT_EQ(screen->split().activePane(), editing::ActivePane::primary);
  screen->menu().handleMenuAction("split_view");
  settle();
  ASSERT_TRUE(screen->split().isSplitView() && screen->split().manager());
  EXPECT_EQ(screen->split().activePane(), editing::ActivePane::primary);

  // Closing gives the keyboard focus back to the screen's editor.
  auto* elsewhere = new QLineEdit(screen->appBar());
  elsewhere->show();
  elsewhere->setFocus();
  settle();
  // The focus must first sit outside both panes. Had it stayed in the left editor, the last check
  // would pass without closing having moved it.
  ASSERT_TRUE(elsewhere->hasFocus());
  screen->split().manager()->view()->closeButton()->click();
  settle();
  EXPECT_FALSE(screen->split().isSplitView());
  EXPECT_FALSE(screen->split().manager());
  ASSERT_TRUE(QApplication::focusWidget());
  EXPECT_TRUE(screen->editorView()->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(EditorScreenSplitTest, TheSuggestionCardTakesKeysOnlyFromTheScreensOwnEditor) {
  database::DocumentsTableCompanion cue;
  cue.id = "script";
  cue.projectId = "p1";
  cue.title = "Script";
  cue.documentType = "scene";
  cue.metadata = R"({"layoutPresetId":"screenplay"})";
  // The single paragraph is a character cue with the text "ka" in a document with the screenplay
  // preset, the combination for which names are suggested. Both names loaded below start with
  // those letters, so the card has a second row for Down to reach.
  cue.content = R"({"version":1,"nodes":[{"type":"paragraph","id":"c","text":{"text":"ka","spans":[]},)"
                R"("customBlockType":"paragraph","exportBlockType":"characterName"}]})";
  ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(cue).ok());
  open();
  screen->changeRoute("p1", QStringLiteral("script"), std::nullopt);
  settle();
  screen->formatting().smartTypeService().loadNames({"Kara Voss", "Kai"}, {});
  screen->split().openBeside("d2");
  settle();
  QApplication::setActiveWindow(screen.get());
  MutableDocumentComposer* composer = screen->controller().composer();
  ASSERT_TRUE(composer);
  composer->setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text("c", 1)), "test");
  settle();
  // The caret goes to 1 and then to 2, so the last call is a real change of selection with the
  // caret at the end of "ka".
  composer->setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text("c", 2)), "test");
  settle();
  ASSERT_TRUE(screen->formatting().smartTypeOverlay());
  ASSERT_TRUE(screen->formatting().smartTypeOverlay()->isVisible());
  // Down in the second editor is that editor's own.
  BravaEditorWidget* secondary = screen->split().manager()->secondaryController().state();
  ASSERT_TRUE(secondary && secondary->editorView());
  secondary->editorView()->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  // The highlight stays on the first row, 0, because the key belonged to the other pane. The same
  // key in the screen's own editor then moves it to 1, which shows that the card was still able to
  // react.
  EXPECT_EQ(screen->formatting().smartTypeOverlay()->highlighted(), 0);
  screen->editorView()->editorView()->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(screen->formatting().smartTypeOverlay()->highlighted(), 1);
}

TEST_F(EditorScreenSplitTest, QuickReferenceOverTheEditorWritesToTheRow) {
  open();
  screen->split().openQuickReference("sheet");
  screen->split().openQuickReference("d2");
  screen->split().openQuickReference("d1");
  editing::QuickReferenceOverlay* overlay = screen->split().quickReferenceOverlay();
  ASSERT_TRUE(overlay);
  // Three ids were opened, the screen's own document among them. Unlike the split view, this
  // overlay accepts that one, but for reading.
  EXPECT_EQ(overlay->panelCount(), 3);
  EXPECT_TRUE(overlay->isVisible());
  // The primary document and a character sheet are only read here.
  EXPECT_FALSE(overlay->canEdit("d1"));
  EXPECT_FALSE(overlay->canEdit("sheet"));
  ASSERT_TRUE(overlay->canEdit("d2"));

  // The panel starts as a reader; the click makes its body an editor, so the body is fetched after
  // the click and not before.
  overlay->panel("d2")->editButton()->click();
  auto* view = qobject_cast<BravaEditorWidget*>(overlay->panel("d2")->body());
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->inputs().readOnly);
  view->editor().execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p0", 5), " notes"));
  // Hands the edited text, "other notes", over at once. The clock is not advanced, so the row is
  // written when the document moves to the split view.
  view->flushContent();
  // Opening it in the split view writes the change and takes editing away.
  screen->split().openBeside("d2");
  settle();
  EXPECT_NE(stored("d2").find("other notes"), std::string::npos);
  EXPECT_FALSE(overlay->panel("d2")->isEditable());
  EXPECT_FALSE(overlay->canEdit("d2"));
}

}  // namespace
}  // namespace tellwick::editor
