/*
 * Exercises one EditorScreen at a time against a test database: opening, switching and closing
 * documents, saving and failing to save, layout, headings, screenplay features, notices and the AI
 * chat. A test may first set the fixture's binder, notifications or adjustServices; open() then
 * builds the screen from them, and the test acts through widgets, controllers or blocs and
 * compares the screen's state with the stored row. The fake clock, the preferences and the pending
 * saves belong to the fixture and outlive a screen, so a test can destroy one screen and see what
 * the next one picks up. The navigation callback records the location without following it, so
 * tests change the route themselves. The chat tests add a fixture on top that also records the
 * events sent to the chat.
 */
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"
#include "features/editor/presentation/screens/controllers/binder_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/document_ime/composition_text.h"
#include "brava_editor/default_editor/document_ime/document_ime_serializer.h"
#include "brava_editor/default_editor/document_ime/qt_input_method_deltas.h"
#include "brava_editor/default_editor/document_ime/text_deltas_document_editor.h"
#include "brava_editor/default_editor/text_commands.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/router/navigation_memory.h"
#include "core/sync/sync_audit_log.h"
#include "core/sync/sync_notification_cubit.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/modal_layer.h"
#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/presentation/editor_ai_views.h"
#include "features/ai/presentation/widgets/ai_chat_panel.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/binder_history.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/binder/presentation/binder_tree_list.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/editor_test_support.h"
#include "core/widgets/icon_button.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/panels/focus_mode_overlay.h"
#include "features/editor/presentation/panels/save_indicator.h"
#include "features/editor/presentation/panels/smart_type_overlay.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

using editing::EditorLoaded;

// A paragraph in the form the editor view writes, so a document that is only
// opened reports no change.
Json editorParagraph(const std::string& id, const std::string& text, const char* blockType = nullptr,
                     const char* exportType = nullptr) {
  // The block type is written even for an ordinary paragraph, while the export type is left out
  // when null. Leaving out "customBlockType" would differ from what the view writes, and a
  // document that was merely opened could then count as changed.
  Json node{{"type", "paragraph"}, {"id", id}, {"text", Json{{"text", text}, {"spans", Json::array()}}}};
  node["customBlockType"] = blockType ? blockType : "paragraph";
  if (exportType) node["exportBlockType"] = exportType;
  return node;
}

std::string editorDocument(std::vector<Json> nodes) {
  return dumpJson(Json{{"version", 1}, {"nodes", Json(std::move(nodes))}});
}

// Values that open() reads, namely binder, syncNotifications and adjustServices, must be set
// before it is called; changing them later does not reach a screen that already exists.
class EditorScreenTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().documentSnapshotsTable());
    addDocument("d1", "Ch 1", editorDocument({editorParagraph("p0", "one two three")}));
    addDocument("d2", "Ch 2", editorDocument({editorParagraph("q0", "other")}));
    timers = std::make_shared<editing::FakeEditorTimers>();
    prefs = std::make_shared<InMemoryPreferenceStore>();
    // Kept by the fixture and handed to each new bloc, so an edit whose write failed survives the
    // switch to another document and the end of the screen.
    pending = std::make_shared<editing::PendingSaves>(editing::documentContentWriter(db()), timers);
  }
  void TearDown() override {
    // Destroying the screen stores unsaved edits, so it has to happen while the binder and the
    // database are still there.
    screen.reset();
    if (binder) binder->close();
    DatabaseTest::TearDown();
  }
  void addDocument(const std::string& id, const std::string& title, const std::string& content,
                   std::optional<std::string> metadata = std::nullopt) {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = "p1";
    c.title = title;
    c.content = content;
    if (metadata) c.metadata = *metadata;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  std::string storedContent(const std::string& id) { return editing::storedDocumentContent(db(), id); }

  // Can be called again for a second screen. The new one is built before the assignment destroys
  // the old one, so tests that reopen a document call screen.reset() first to let the old screen
  // finish its saving.
  EditorScreen& open(std::optional<QString> documentId, std::optional<QString> scrollTo = std::nullopt, int width = 1280) {
    EditorScreenServices services;
    services.createEditorBloc = [this] {
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers, pending, true));
    };
    // The location is noted and nothing else happens, so a test that expects navigation compares
    // "visited" and calls changeRoute() itself where the screen should follow.
    services.go = [this](const QString& location) { visited << location; };
    services.timers = timers;
    services.binderBloc = binder.get();
    services.syncNotifications = syncNotifications;
    // Runs after the defaults are filled in, so a test can add to them or replace them.
    if (adjustServices) adjustServices(services);
    screen = std::make_unique<EditorScreen>("p1", std::move(documentId), std::move(scrollTo), std::move(services));
    screen->resize(width, 800);
    screen->show();
    settle();
    return *screen;
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  const EditorLoaded* loaded() const { return screen->editorBloc().loaded(); }
  // Types at the end of the caret's paragraph (the first one when there is no caret).
  void type(const QString& text) {
    BravaEditorWidget* view = screen->editorView();
    ASSERT_TRUE(view);
    // The node pointer is held in a local so that the paragraph stays alive while its id and
    // length are read for the insertion.
    const NodePtr node = view->document().getNodeAt(0);
    const auto* paragraph = dynamic_cast<const ParagraphNode*>(node.get());
    ASSERT_TRUE(paragraph);
    view->editor().execute(std::make_shared<InsertTextRequest>(
        DocumentPosition::text(paragraph->id(), int(paragraph->text().plainText().size())), text));
    // Passes the text on to the bloc without waiting for its timer. After type() the state has
    // unsaved changes, but the row is still the old one until a save runs.
    view->flushContent();
    settle();
  }

  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::shared_ptr<editing::PendingSaves> pending;
  std::shared_ptr<binder::BinderBloc> binder;  // the screen's binder when set before open()
  std::unique_ptr<EditorScreen> screen;
  QStringList visited;
  std::shared_ptr<sync::SyncNotificationCubit> syncNotifications;  // handed to the screen when set before open()
  std::function<void(EditorScreenServices&)> adjustServices;        // run on the services before open() makes the screen
};

// The caret comes back where it was when the document opens again in a new
// screen (back from another page of the project, or after a restart); a
// paragraph gone since or text shortened since leave it in the document.
TEST_F(EditorScreenTest, TheCaretComesBackWhereItWas) {
  // Both screens of a round share this store, which outlives them and so can carry the caret's
  // place from one to the next.
  adjustServices = [this](EditorScreenServices& s) { s.preferences = prefs; };
  struct Case {
    const char* name;
    std::function<void()> between;  // what happens while the screen is away
    std::optional<int> offset;      // where the caret comes back in "p0"; none: not in p0
  };
  // Offset 8 is the start of "three" in "one two three". With the text cut to "one" the caret
  // can't go past the end and lands at 3; with "p0" replaced by "n0" there is no paragraph to
  // return to, which the empty offset stands for.
  const std::vector<Case> cases{
      {"unchanged", [] {}, 8},
      {"text shortened", [this] {
         ASSERT_TRUE(database::DocumentOperations(db()).updateDocumentContent(
             "d1", editorDocument({editorParagraph("p0", "one")})).ok());
       }, 3},
      {"paragraph gone", [this] {
         ASSERT_TRUE(database::DocumentOperations(db()).updateDocumentContent(
             "d1", editorDocument({editorParagraph("n0", "new text")})).ok());
       }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the original text back, because the previous round may have shortened it or replaced
    // the paragraph.
    ASSERT_TRUE(database::DocumentOperations(db()).updateDocumentContent(
        "d1", editorDocument({editorParagraph("p0", "one two three")})).ok());
    open(QStringLiteral("d1"));
    ASSERT_TRUE(loaded());
    BravaEditorWidget* view = screen->editorView();
    ASSERT_TRUE(view);
    view->composer().setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text("p0", 8)),
                                            QStringLiteral("test"));
    // Another document and back again keeps it too.
    screen->changeRoute("p1", QStringLiteral("d2"), std::nullopt);
    settle();
    screen->changeRoute("p1", QStringLiteral("d1"), std::nullopt);
    settle();
    ASSERT_TRUE(screen->editorView()->composer().selection());
    EXPECT_EQ(screen->editorView()->composer().selection()->extent(), DocumentPosition::text("p0", 8));
    // The first screen is gone before the row changes, so the change is met by the next screen as
    // it opens and not by an open editor.
    screen.reset();
    c.between();
    open(QStringLiteral("d1"));
    ASSERT_TRUE(loaded());
    const auto& selection = screen->editorView()->composer().selection();
    if (c.offset) {
      ASSERT_TRUE(selection);
      EXPECT_EQ(selection->extent(), DocumentPosition::text("p0", *c.offset));
    } else {
      // Either outcome is accepted here, no caret at all or one in another paragraph; what must
      // not happen is a selection that points at the vanished node.
      EXPECT_TRUE(!selection || selection->extent().nodeId() != QStringLiteral("p0"));
    }
    screen.reset();
  }
}

// A project opened without a document goes back to the one last open in it,
// unless that one is gone.
TEST_F(EditorScreenTest, AProjectOpenedWithoutADocumentReopensTheLastOne) {
  adjustServices = [this](EditorScreenServices& s) {
    s.preferences = prefs;
    s.readDocument = [this](const std::string& id) {
      EditorDocumentRead read;
      auto row = database::DocumentOperations(db()).getDocumentById(id);
      // A failed read and an absent document are kept apart: "failed" is set when the query itself
      // fails, while a row that is gone or marked as deleted gives an empty document without a
      // failure.
      read.failed = !row.ok();
      if (row.ok() && row.value() && !row.value()->isDeleted) read.document = binder::DocumentEntity::fromEntry(*row.value());
      return read;
    };
  };
  open(std::nullopt);
  EXPECT_EQ(screen->editorAreaView(), "noDocument") << "nothing was open before";
  screen->changeRoute("p1", QStringLiteral("d2"), std::nullopt);
  settle();
  screen.reset();

  visited.clear();
  open(std::nullopt);
  ASSERT_TRUE(loaded());
  EXPECT_EQ(loaded()->document.id, "d2");
  // The screen reports the reopened document's location as well as loading it, so the address and
  // the shown document agree.
  EXPECT_EQ(visited, QStringList{"/app/project/p1/editor/document/d2"});

  // Removes the row outright instead of marking it deleted, so the lookup for the remembered id
  // succeeds but finds nothing. The screen must then stay empty and must not navigate.
  ASSERT_TRUE(connection().execute("DELETE FROM documents WHERE id = 'd2'"));
  screen.reset();
  visited.clear();
  open(std::nullopt);
  EXPECT_EQ(screen->editorAreaView(), "noDocument");
  EXPECT_TRUE(visited.isEmpty());
}

TEST_F(EditorScreenTest, NoDocumentAndErrorViews) {
  open(std::nullopt);
  EXPECT_TRUE(std::holds_alternative<editing::EditorInitial>(screen->editorBloc().state()));
  EXPECT_EQ(screen->editorAreaView(), "noDocument");
  QStringList texts;
  for (QLabel* label : screen->noDocumentView()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("Select a document from the binder"));
  EXPECT_TRUE(texts.contains("Or create a new document to get started"));
  EXPECT_TRUE(screen->noDocumentView()->findChild<QPushButton*>("editorOpenBinder"));

  screen->changeRoute("p1", QStringLiteral("missing"), std::nullopt);
  settle();
  ASSERT_TRUE(std::holds_alternative<editing::EditorError>(screen->editorBloc().state()));
  // The bloc keeps the precise cause, while the label shows the writer a general sentence. Both
  // are checked, since a change to one does not show in the other.
  EXPECT_EQ(std::get<editing::EditorError>(screen->editorBloc().state()).message, "Document not found");
  EXPECT_EQ(screen->editorAreaView(), "error");
  EXPECT_EQ(screen->errorLabel()->text(), "Something went wrong. Please try again.");
  EXPECT_EQ(screen->errorView()->accessibleName(), "Error loading document. Retry button available.");
  EXPECT_EQ(screen->errorView()->findChild<QPushButton*>("editorRetry")->text(), "Try Again");

  // Back to no document: the holder is cleared.
  screen->changeRoute("p1", std::nullopt, std::nullopt);
  settle();
  EXPECT_EQ(screen->editorAreaView(), "noDocument");
}

// The open document moved to the trash leaves the editor: the screen shows no
// document, what was typed is stored with it, and it opens again once restored.
TEST_F(EditorScreenTest, TheOpenDocumentMovedToTheTrashLeavesTheEditor) {
  // The memory is reached through static functions, so it is filled here beforehand; otherwise the
  // check that it was cleared would pass with nothing in it.
  NavigationMemory::save("p1", QString::fromLatin1(NavigationMemory::editor), "d1");
  open(QStringLiteral("d1"));
  ASSERT_TRUE(loaded());
  type(" four");
  // The row is changed through the database operations and the screen is not told. It has to
  // notice by itself that its document is gone.
  ASSERT_TRUE(database::DocumentOperations(db()).softDeleteDocument("d1").ok());
  settle();
  EXPECT_EQ(screen->editorAreaView(), "noDocument");
  EXPECT_TRUE(std::holds_alternative<editing::EditorInitial>(screen->editorBloc().state()));
  EXPECT_EQ(visited, QStringList{"/app/project/p1/editor"});
  EXPECT_FALSE(NavigationMemory::get("p1", QString::fromLatin1(NavigationMemory::editor)))
      << "the project's editor route does not reopen it";
  // The clock was not advanced and " four" was still unsaved when the document was trashed, so
  // leaving the editor must have written it. Restoring the document brings those words back.
  EXPECT_NE(storedContent("d1").find("one two three four"), std::string::npos);

  ASSERT_TRUE(database::DocumentOperations(db()).restoreDocument("d1").ok());
  screen->changeRoute("p1", QStringLiteral("d1"), std::nullopt);
  settle();
  ASSERT_TRUE(loaded());
  EXPECT_EQ(screen->editorView()->getPlainText(), "one two three four");
}

TEST_F(EditorScreenTest, SwitchingDocumentsWritesTheFirstBeforeTheSecondOpens) {
  open(QStringLiteral("d1"));
  ASSERT_TRUE(loaded());
  EXPECT_EQ(screen->editorAreaView(), "editor");
  BravaEditorWidget* view = screen->editorView();
  type(" four");
  ASSERT_TRUE(loaded()->hasUnsavedChanges);
  EXPECT_EQ(screen->appBar()->saveIndicator()->text(), "Unsaved");
  // Establishes that the edit is in memory alone, so finding it in the row after the switch proves
  // that the switch wrote it.
  EXPECT_EQ(storedContent("d1").find("four"), std::string::npos);

  screen->changeRoute("p1", QStringLiteral("d2"), std::nullopt);
  settle();
  EXPECT_NE(storedContent("d1").find("one two three four"), std::string::npos);
  ASSERT_TRUE(loaded());
  EXPECT_EQ(loaded()->document.id, "d2");
  EXPECT_EQ(screen->editorView(), view) << "the one view stays and takes the new document";
  EXPECT_EQ(view->getPlainText(), "other");
  EXPECT_EQ(screen->appBar()->titleLabel()->text(), "Ch 2");
}

// While an input-method composition is open nothing but the view sees its
// preedit: the autosave takes the document without it (after the readers'
// wait), co-editing hears of nothing, and the commit reaches all of them.
TEST_F(EditorScreenTest, AnOpenCompositionIsNeverStoredOrSentAndItsCommitIs) {
  int coEditingChanges = 0;
  adjustServices = [&](EditorScreenServices& s) { s.coEditingContentChanged = [&] { ++coEditingChanges; }; };
  open(QStringLiteral("d1"));
  BravaEditorWidget* view = screen->editorView();
  ASSERT_TRUE(view);
  type(" four");
  const int changesBefore = coEditingChanges;
  // A separate editor for text deltas works on the view's own document and composer, so a
  // composition can be played through without an input method of the platform.
  TextDeltasDocumentEditor ime(view->editor(), view->document(), view->composer());
  // A preedit with an empty commit keeps the composition open and replaces the previous preedit;
  // an empty preedit with a commit ends it.
  const auto send = [&](const QString& preedit, const QString& commit) {
    InputMethodEventData e;
    e.preeditString = preedit;
    e.commitString = commit;
    ASSERT_TRUE(ime.applyInputMethodEvent(e));
    settle();
  };
  send("ni", "");
  ASSERT_TRUE(view->isComposing());
  // The view itself includes the preedit in its plain text, which is what makes the checks on the
  // stored row meaningful.
  EXPECT_EQ(view->getPlainText(), "one two three fourni");
  // The edit before the composition is stored on time, the preedit never.
  timers->advance(editing::kEditorAutosaveMs);
  EXPECT_NE(storedContent("d1").find("one two three four"), std::string::npos);
  EXPECT_EQ(storedContent("d1").find("fourni"), std::string::npos);
  send("nih", "");
  // Goes past the longest wait for the composition and a further autosave, then flushes by hand
  // and waits once more, so that a timed write and a requested one both get the chance to leak the
  // preedit.
  timers->advance(kCompositionReaderWaitMs + editing::kEditorAutosaveMs);
  view->flushContent();
  timers->advance(editing::kEditorAutosaveMs);
  // The stored text has no "ni" of its own, so a hit would come from the preedit.
  EXPECT_EQ(storedContent("d1").find("ni"), std::string::npos);
  EXPECT_EQ(coEditingChanges, changesBefore);
  EXPECT_EQ(loaded()->wordCount, 4);

  send("", QStringLiteral("你好"));
  EXPECT_FALSE(view->isComposing());
  // The baseline was taken before the composition began, so the increase belongs to the commit.
  EXPECT_GT(coEditingChanges, changesBefore);
  timers->advance(editing::kEditorAutosaveMs);
  EXPECT_NE(storedContent("d1").find("one two three four你好"), std::string::npos);
  // One undo takes the whole composition back.
  view->editor().undo();
  EXPECT_EQ(view->getPlainText(), "one two three four");
}

// The settings' text-input choice reaches an open editor: the view is rebuilt
// with the other source and keeps the document, the selection and the history.
TEST_F(EditorScreenTest, TheTextInputChoiceRebuildsTheViewAndKeepsTheWork) {
  adjustServices = [&](EditorScreenServices& s) { s.preferences = prefs; };
  open(QStringLiteral("d1"));
  BravaEditorWidget* view = screen->editorView();
  ASSERT_TRUE(view && view->editorView());
  // With no choice stored, the view uses the source that "automatic" resolves to. It is computed
  // here rather than written out, as the result may differ between platforms.
  EXPECT_EQ(view->editorView()->inputSource(), textInputSourceFor(QStringLiteral("automatic")));
  type(" four");
  const auto selection = view->composer().selection();
  const std::size_t history = view->editor().history().size();

  // The screen was given this same store, and writing to it is the whole trigger: no method of the
  // screen is called.
  ASSERT_TRUE(prefs->setString("editor_text_input", "ime").ok());
  settle();
  ASSERT_TRUE(view->editorView());
  EXPECT_EQ(view->editorView()->inputSource(), TextInputSource::ime);
  ASSERT_TRUE(view->editorView()->imeInteractor());
  // The commit is sent straight to the inner view as a Qt event, which shows that the rebuilt view
  // is connected to the input-method path and to the same document.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral(" 五"));
  QCoreApplication::sendEvent(view->editorView(), &commit);
  EXPECT_EQ(view->getPlainText(), QStringLiteral("one two three four 五"));

  ASSERT_TRUE(prefs->setString("editor_text_input", "keyboard").ok());
  settle();
  EXPECT_EQ(view->editorView()->inputSource(), TextInputSource::keyboard);
  // The interactor exists for the input-method source and has to be gone after switching to the
  // keyboard source; one left behind could still handle input for the view.
  EXPECT_FALSE(view->editorView()->imeInteractor());
  EXPECT_EQ(view->getPlainText(), QStringLiteral("one two three four 五"));
  EXPECT_GE(view->editor().history().size(), history);
  EXPECT_NE(view->composer().selection(), selection) << "the caret followed the typed text";
  // The same history, across both rebuilds: the typing undoes.
  view->editor().undo();
  EXPECT_FALSE(view->getPlainText().contains(QStringLiteral("五")));
}

TEST_F(EditorScreenTest, TheAppBarGoesThroughUnsavedSavingAndSavedAsTheAutosaveRuns) {
  open(QStringLiteral("d1"));
  SaveIndicator* indicator = screen->appBar()->saveIndicator();
  ASSERT_TRUE(indicator);
  // Listening after the screen: each state is seen once the bar shows it.
  QStringList shown;
  // Repeated texts in a row are dropped, so the list holds the changes of the indicator and not
  // the number of states emitted.
  const auto watch = screen->editorBloc().stream().listen([&](const editing::EditorState&) {
    if (shown.isEmpty() || shown.last() != indicator->text()) shown << indicator->text();
  });
  type(" four");
  // One millisecond short of the autosave nothing may be stored; the single step afterwards runs
  // it. Testing both sides of the limit catches a timer that fires early as well as one that fires
  // late.
  timers->advance(editing::kEditorAutosaveMs - 1);
  EXPECT_EQ(indicator->text(), "Unsaved");
  EXPECT_EQ(storedContent("d1").find("four"), std::string::npos);
  timers->advance(1);
  EXPECT_EQ(shown, QStringList({"Unsaved", "Saving...", "Saved"}));
  EXPECT_NE(storedContent("d1").find("one two three four"), std::string::npos);
  auto row = database::DocumentOperations(db()).getDocumentById("d1");
  ASSERT_TRUE(row.ok() && row.value());
  EXPECT_EQ(row.value()->contentVersion, 1);
  // "Saved" is a passing mark that clears by its own timer, leaving the indicator empty.
  timers->advance(SaveIndicator::kSavedMarkMs);
  EXPECT_EQ(indicator->text(), "");
}

TEST_F(EditorScreenTest, AFailedSaveBeforeASwitchKeepsTheEditsPending) {
  open(QStringLiteral("d1"));
  type(" four");
  // The trigger refuses updates but leaves reads alone, so the save fails while the second
  // document can still be opened.
  ASSERT_TRUE(connection()
                  .execute("CREATE TRIGGER refuse BEFORE UPDATE ON documents BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                  .ok());
  screen->saveOnLifecycleChange();
  settle();
  ASSERT_TRUE(loaded());
  EXPECT_TRUE(loaded()->saveError);
  EXPECT_EQ(screen->appBar()->saveIndicator()->text(), "Save failed");
  EXPECT_EQ(screen->editorView()->getPlainText(), "one two three four");

  screen->changeRoute("p1", QStringLiteral("d2"), std::nullopt);
  settle();
  // The edit has left the editor with the switch, and its row can't be written, so the pending
  // saves are the one place that still holds it.
  EXPECT_TRUE(pending->hasPending());
  EXPECT_EQ(screen->lastNotice(), "Couldn't save \"Ch 1\". Your changes are kept and saved as soon as possible.");
  ASSERT_TRUE(loaded());
  EXPECT_EQ(loaded()->document.id, "d2") << "the switch goes ahead";
  screen->changeRoute("p1", QStringLiteral("d1"), std::nullopt);
  settle();
  ASSERT_TRUE(loaded());
  EXPECT_TRUE(loaded()->hasUnsavedChanges);
  // The text comes from the pending save and not from the row, which still says "one two three";
  // reading the row would have thrown the edit away.
  EXPECT_EQ(screen->editorView()->getPlainText(), "one two three four");
  ASSERT_TRUE(connection().execute("DROP TRIGGER refuse").ok());
  // Advancing by the longest retry interval covers whichever step of the retry delay has been
  // reached, now that the write can succeed.
  timers->advance(editing::kEditorLongestRetryMs);
  settle();
  EXPECT_NE(storedContent("d1").find("one two three four"), std::string::npos);
}

// The write of the first document fails as the writer opens the second: the
// warning names the first, and says when the disk is full.
TEST_F(EditorScreenTest, AWriteThatFailsAtASwitchIsNamedByItsOwnDocument) {
  // Three ways for a write to fail, each with its own wording: a refused statement, a database
  // that can't grow and one that can't be written at all.
  enum Fault { refused, diskFull, readOnly };
  struct Case {
    const char* name;
    Fault fault;
    const char* notice;
    QString tooltip;
  };
  const Case cases[] = {
      {"refused", refused, "Couldn't save \"Ch 1\". Your changes are kept and saved as soon as possible.",
       editing::kEditorSaveFailedMessage},
      {"disk full", diskFull,
       "Couldn't save \"Ch 1\": the disk is full. Free some space on it; your changes are kept and saved as soon as "
       "there is room.",
       editing::kEditorDiskFullMessage},
      {"the library can no longer be written", readOnly,
       "Couldn't save \"Ch 1\": the library folder can no longer be written (it may have become read-only). Your "
       "changes are kept and saved as soon as it can be written again.",
       editing::kEditorReadOnlyMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(QStringLiteral("d1"));
    // Long enough that the full database has no page for it.
    type(QStringLiteral(" ") + QString(16 * 1024, QLatin1Char('x')));
    ASSERT_TRUE(loaded()->hasUnsavedChanges);
    if (c.fault == diskFull) {
      // Setting the page limit to the present page count means that SQLite can't add a page, so
      // the long text fails as a full disk would.
      auto pages = connection().selectOne("PRAGMA page_count");
      ASSERT_TRUE(pages.ok() && pages.value());
      ASSERT_TRUE(connection().execute("PRAGMA max_page_count = " + std::to_string(pages.value()->at(0).asInt())).ok());
    } else if (c.fault == readOnly) {
      // SQLite then rejects writes on this connection while reads go on, so the second document
      // still opens.
      ASSERT_TRUE(connection().execute("PRAGMA query_only = ON").ok());
    } else {
      // The condition limits the refusal to "d1", so an update of another document would still
      // succeed.
      ASSERT_TRUE(connection()
                      .execute("CREATE TRIGGER refuse BEFORE UPDATE ON documents WHEN OLD.id = 'd1' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                      .ok());
    }
    screen->changeRoute("p1", QStringLiteral("d2"), std::nullopt);
    settle();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(loaded()->document.id, "d2");
    EXPECT_EQ(screen->appBar()->titleLabel()->text(), "Ch 2");
    // The notice appears when "d2" is already on screen, so its title has to come from the failed
    // save and not from the document now loaded.
    EXPECT_EQ(screen->lastNotice(), c.notice);
    EXPECT_TRUE(pending->hasPending());

    // Back at the first, its autosave fails in the same words.
    screen->changeRoute("p1", QStringLiteral("d1"), std::nullopt);
    settle();
    ASSERT_TRUE(loaded() && loaded()->hasUnsavedChanges);
    // Reopening "d1" brought its pending text back as unsaved. The fault still stands, so the
    // autosave fails again, and this time the indicator's tooltip gives the reason.
    timers->advance(editing::kEditorAutosaveMs);
    settle();
    EXPECT_EQ(screen->appBar()->saveIndicator()->text(), "Save failed");
    EXPECT_EQ(screen->appBar()->saveIndicator()->toolTip(), c.tooltip);

    // The screen goes while the fault is still in place, so its closing save can't reach the row.
    // The pending text is then taken out and the fault lifted last; in another order the long text
    // could be stored and the next case would not start from the seeded document.
    screen.reset();
    (void)pending->take("d1");
    ASSERT_TRUE(connection()
                    .execute(c.fault == diskFull   ? "PRAGMA max_page_count = 1073741823"
                             : c.fault == readOnly ? "PRAGMA query_only = OFF"
                                                   : "DROP TRIGGER refuse")
                    .ok());
  }
}

TEST_F(EditorScreenTest, LifecycleSavesOnlyUnsavedEditsAndTheScreenSavesWhenItGoes) {
  open(QStringLiteral("d1"));
  // The complete stored string is kept, so even a write that merely reformatted the content would
  // be seen.
  const std::string before = storedContent("d1");
  screen->saveOnLifecycleChange();
  settle();
  EXPECT_EQ(storedContent("d1"), before) << "nothing to write";
  type(" four");
  screen->saveOnLifecycleChange();
  settle();
  EXPECT_NE(storedContent("d1").find("four"), std::string::npos);
  // The screen is its own window here: minimising it saves too.
  type(" five");
  // No timer is advanced, so the change of window state alone has to store the text.
  screen->setWindowState(Qt::WindowMinimized);
  settle();
  EXPECT_NE(storedContent("d1").find("four five"), std::string::npos);
  screen->setWindowState(Qt::WindowNoState);
  type(" six");
  // The last way out: the edit is unsaved when the screen is destroyed, and the destructor has to
  // finish the write before it returns, since the row is read right after.
  screen.reset();
  EXPECT_NE(storedContent("d1").find("four five six"), std::string::npos);
}

// Typing only tells the holder that the text changed, with its counts: the
// book is written out once per autosave, and every way of leaving the text
// (the lifecycle save, a switch, a reader of the text, closing) stores the
// last keystroke without waiting for the autosave.
TEST_F(EditorScreenTest, ABurstOfKeystrokesIsWrittenOutOnceAndEveryFlushStoresTheLastOne) {
  open(QStringLiteral("d1"));
  BravaEditorWidget* view = screen->editorView();
  ASSERT_TRUE(view && view->editorView());
  // Unlike type(), this sends real key events and does not flush, so the view may put off writing
  // out its content. The caret is set to the end first, because the events insert wherever it
  // stands.
  const auto typeKeys = [&](const char* keys) {
    const auto node = std::dynamic_pointer_cast<const TextNode>(view->document().getNodeAt(0));
    view->editor().execute(std::make_shared<ChangeSelectionRequest>(
        DocumentSelection::collapsed(DocumentPosition::text(node->id(), node->text().length())),
        SelectionChangeType::placeCaret, QStringLiteral("test")));
    QTest::keyClicks(view->editorView(), keys);
    settle();
  };
  // Counts how often the view turned the document into its stored form, the costly step for a long
  // text; the test compares against this starting value.
  const int writes = view->contentWrites();
  typeKeys(" four five");
  EXPECT_EQ(view->contentWrites(), writes) << "no keystroke writes the book out";
  ASSERT_TRUE(loaded()->hasUnsavedChanges);
  // The word count is current although nothing was written out, so it must come from the document
  // in memory.
  EXPECT_EQ(loaded()->wordCount, 5);
  // The last letters added characters alone: their count shows on a short timer.
  timers->advance(editing::kEditorCharacterCountMs);
  // "one two three four five" has 19 letters and 4 spaces, which makes 23. The session count is 2
  // because three of the five words were there on opening.
  EXPECT_EQ(loaded()->characterCount, 23);
  EXPECT_EQ(loaded()->sessionWordCount, 2);
  EXPECT_EQ(storedContent("d1").find("four"), std::string::npos);
  timers->advance(editing::kEditorAutosaveMs);
  EXPECT_EQ(view->contentWrites(), writes + 1);
  EXPECT_NE(storedContent("d1").find("one two three four five"), std::string::npos);
  EXPECT_FALSE(loaded()->hasUnsavedChanges);
  EXPECT_EQ(loaded()->wordCount, 5);
  timers->advance(editing::kEditorAutosaveMs);
  EXPECT_EQ(view->contentWrites(), writes + 1) << "nothing new: no second write";

  typeKeys(" six");
  screen->saveOnLifecycleChange();
  // Read without settling in between: the lifecycle save has to be complete when the call returns,
  // as the application may be suspended or closed right after it.
  EXPECT_NE(storedContent("d1").find("five six"), std::string::npos);
  EXPECT_FALSE(loaded()->hasUnsavedChanges);

  // A reader of the text gets the last keystroke.
  std::string reviewed;
  // The hook stands in for a reader of the text and keeps what it was given. The action must flush
  // the view first, or " seven" would be absent from that content.
  screen->hooks().startSoloReview = [&](const std::string& content, const std::string&) { reviewed = content; };
  typeKeys(" seven");
  screen->menu().handleMenuAction(QStringLiteral("solo_review"));
  EXPECT_NE(reviewed.find("six seven"), std::string::npos);

  typeKeys(" eight");
  screen->changeRoute("p1", QStringLiteral("d2"), std::nullopt);
  settle();
  EXPECT_NE(storedContent("d1").find("seven eight"), std::string::npos);
  screen->changeRoute("p1", QStringLiteral("d1"), std::nullopt);
  settle();
  ASSERT_EQ(loaded()->document.id, "d1");
  typeKeys(" nine");
  screen.reset();
  EXPECT_NE(storedContent("d1").find("eight nine"), std::string::npos);
}

// Content of an older stored form (version 0: plain text, Markdown) is read
// into the current form in memory; opening and leaving such a chapter writes
// nothing (on a full disk that write would fail in the writer's name), and the
// first edit stores the current form.
TEST_F(EditorScreenTest, AChapterOfAnOlderFormIsWrittenOnlyWithItsFirstEdit) {
  const std::string older[] = {"Once upon a time.\n\nThe second paragraph.", "# A heading\n\nSome *text*."};
  for (const std::string& content : older) {
    SCOPED_TRACE(content);
    // Both rounds use the id "old", so the earlier row has to go before the next one is inserted.
    ASSERT_TRUE(db().connection().execute("DELETE FROM documents WHERE id = 'old'"));
    addDocument("old", "Old", content);
    // Set by plain SQL to give the row the old form's version and a date far in the past. A write
    // that left the text equal would still show as a changed version or time.
    ASSERT_TRUE(db().connection().execute(
        "UPDATE documents SET content_version = 0, updated_at = '2020-01-01T00:00:00.000Z' WHERE id = 'old'"));
    // Reads the row afresh at each call and returns an empty row when the read fails or finds
    // nothing.
    const auto row = [this] {
      auto read = db().connection().selectOne("SELECT content, content_version, updated_at FROM documents WHERE id = 'old'");
      return read.ok() && read.value() ? *read.value() : sql::Row{};
    };
    const sql::Row before = row();

    open(QStringLiteral("old"));
    ASSERT_TRUE(loaded());
    screen->saveOnLifecycleChange();
    settle();
    screen.reset();
    settle();
    // Content, version and time are compared together. The lifecycle save and the closing of the
    // screen both ran before this, and neither may treat the conversion in memory as an edit.
    EXPECT_EQ(row().values(), before.values()) << "opened and closed: nothing written";
    EXPECT_FALSE(pending->hasPending());

    open(QStringLiteral("old"));
    type(" Edited");
    screen.reset();
    const sql::Row after = row();
    EXPECT_EQ(after["content_version"].asInt(), 1);
    EXPECT_NE(after["content"].asText().find("Edited"), std::string::npos);
    // Neither older text is valid JSON, so parsing successfully shows that the row was rewritten
    // in the current form and not merely extended.
    EXPECT_TRUE(parseJson(after["content"].asText()).ok()) << "the current form";
  }
}

TEST_F(EditorScreenTest, ANewerVersionOverUnsavedEditsIsAnnouncedOnce) {
  open(QStringLiteral("d1"));
  type(" four");
  database::DocumentsTableCompanion c;
  c.content = editorDocument({editorParagraph("p0", "from elsewhere")});
  // The hour ahead makes this version newer than the edit in the open editor, whatever the clock
  // says when the test runs.
  c.updatedAt = DateTime::nowUtc().addSeconds(3600);
  ASSERT_TRUE(database::DocumentOperations(db()).updateDocument("d1", c).ok());
  settle();
  EXPECT_EQ(screen->lastNotice(), "Newer changes from another device replaced your unsaved edits in \"Ch 1\".");
  // The incoming text replaces what was typed, so the notice is the writer's sign that " four" is
  // gone.
  EXPECT_EQ(screen->editorView()->getPlainText(), "from elsewhere");
}

TEST_F(EditorScreenTest, TypingRebuildsNeitherTheAreaNorTheViewButTheOptionsDo) {
  open(QStringLiteral("d1"));
  const int areaBuilds = screen->editorAreaBuilds();
  type(" four");
  type(" five");
  // Typing may update the bar and the counts, but rebuilding the area for each edit would make
  // typing slow in long documents.
  EXPECT_EQ(screen->editorAreaBuilds(), areaBuilds);
  EXPECT_EQ(screen->editorViewBuilds(), 1);
  struct Case {
    const char* name;
    std::function<void(editing::EditorBloc&)> change;
  };
  // Each option must cause exactly one rebuild: none would leave the change unseen, and more would
  // mean that several states rebuild the area for one change.
  const std::vector<Case> cases = {
      {"text size", [](editing::EditorBloc& b) { b.add(editing::ChangeFontSizeEvent(20)); }},
      {"typewriter mode", [](editing::EditorBloc& b) { b.add(editing::ToggleTypewriterModeEvent()); }},
      {"sound", [](editing::EditorBloc& b) { b.add(editing::ToggleTypewriterSoundEvent()); }},
      {"entity highlights", [](editing::EditorBloc& b) { b.add(editing::ToggleEntityHighlightEvent()); }},
  };
  int builds = screen->editorAreaBuilds();
  for (const Case& c : cases) {
    c.change(screen->editorBloc());
    settle();
    EXPECT_EQ(screen->editorAreaBuilds(), builds + 1) << c.name;
    // Read again after each case, so one wrong count does not make the following cases fail too.
    builds = screen->editorAreaBuilds();
  }
  EXPECT_EQ(screen->editorViewBuilds(), 1);
}

TEST_F(EditorScreenTest, FocusModeMovesTheOneViewAndBack) {
  open(QStringLiteral("d1"));
  type(" four");
  BravaEditorWidget* view = screen->editorView();
  const int undoable = 1;
  screen->editorBloc().add(editing::ToggleFocusModeEvent());
  settle();
  ASSERT_TRUE(screen->isFocusModeShown());
  // Focus mode takes the existing view instead of making another, which keeps the caret, the text
  // and the undo history without copying them.
  EXPECT_EQ(screen->focusModeOverlay()->content(), view);
  EXPECT_FALSE(screen->appBar()->isVisible());
  // The document had three words on opening and one was typed, hence 4 in total and +1.
  EXPECT_EQ(screen->focusModeOverlay()->statusText(), "4 words • +1 this session");
  QTest::keyClick(view, Qt::Key_Escape);
  settle();
  EXPECT_FALSE(screen->isFocusModeShown());
  EXPECT_TRUE(screen->appBar()->isVisible());
  EXPECT_EQ(screen->editorView(), view);
  EXPECT_EQ(view->getPlainText(), "one two three four");
  // A single undo removes " four", which shows that moving the view into the overlay and back
  // neither cleared the history nor added a step to it.
  view->undo();
  EXPECT_EQ(view->getPlainText(), "one two three") << undoable;
}

TEST_F(EditorScreenTest, NarrowWindowsPutTheBinderInADrawer) {
  open(std::nullopt, std::nullopt, 1280);
  // An unusual width, so the test can tell the drawer's own width of 280 from the pane's and can
  // see that the pane's width returns afterwards.
  screen->binder().setWidth(320);
  EXPECT_FALSE(screen->isBinderInDrawer());
  // The limit lies at 900: a window of 899 puts the binder in the drawer and one of 900 shows it
  // as a pane.
  screen->resize(899, 800);
  settle();
  EXPECT_TRUE(screen->isBinderInDrawer());
  EXPECT_FALSE(screen->binderPane()->isVisible());
  screen->noDocumentView()->findChild<QPushButton*>("editorOpenBinder")->click();
  settle();
  EXPECT_TRUE(screen->isDrawerOpen());
  EXPECT_TRUE(screen->binderPane()->isVisible());
  EXPECT_EQ(screen->binderPane()->width(), 280);
  EXPECT_EQ(screen->appBar()->binderButton()->toolTip(), "Open Binder");
  screen->resize(900, 800);
  settle();
  EXPECT_FALSE(screen->isBinderInDrawer());
  EXPECT_TRUE(screen->binderPane()->isVisible());
  EXPECT_EQ(screen->binderPane()->width(), 320);

  // Wide: the app bar hides the pane; "Open Binder" shows it again.
  screen->appBar()->binderButton()->click();
  settle();
  EXPECT_FALSE(screen->binderPane()->isVisible());
  EXPECT_FALSE(screen->resizeHandle()->isVisible());
  EXPECT_EQ(screen->appBar()->binderButton()->toolTip(), "Show Binder");
  // The same button has two effects: in a narrow window it opened the drawer, here it brings the
  // hidden pane back and leaves the drawer shut.
  screen->noDocumentView()->findChild<QPushButton*>("editorOpenBinder")->click();
  settle();
  EXPECT_TRUE(screen->binderPane()->isVisible());
  EXPECT_FALSE(screen->isDrawerOpen());
}

TEST_F(EditorScreenTest, ResizeHandleKeysDragAndSlider) {
  open(std::nullopt);
  BinderResizeHandle* handle = screen->resizeHandle();
  struct Case {
    double from;
    int key;
    double to;
  };
  // An arrow key moves the width by 24 and the result is held between 200 and 400: 280 goes to
  // 256, but 392 + 24 = 416 stops at 400 and 210 - 24 = 186 stops at 200. Home and End go to the
  // limits, and an unrelated key changes nothing.
  for (const Case& c : {Case{392, Qt::Key_Right, 400}, Case{280, Qt::Key_Left, 256}, Case{280, Qt::Key_Home, 200},
                        Case{280, Qt::Key_End, 400}, Case{210, Qt::Key_Left, 200}, Case{280, Qt::Key_A, 280}}) {
    screen->binder().setWidth(c.from);
    QTest::keyClick(handle, Qt::Key(c.key));
    EXPECT_EQ(screen->binder().width(), c.to) << c.from << " key " << c.key;
  }
  screen->binder().setWidth(280);
  // The drag starts from 280, and 500 to the right would give 780, so it stops at 400. The second
  // drag starts from there and 900 to the left stops it at 200.
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(12, 100));
  QTest::mouseMove(handle, QPoint(12 + 500, 100));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(12 + 500, 100));
  EXPECT_EQ(screen->binder().width(), 400);
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(12, 100));
  QTest::mouseMove(handle, QPoint(12 - 900, 100));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(12 - 900, 100));
  EXPECT_EQ(screen->binder().width(), 200);

  screen->binder().setWidth(280);
  QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(handle);
  ASSERT_TRUE(slider);
  EXPECT_EQ(slider->role(), QAccessible::Slider);
  EXPECT_EQ(slider->text(QAccessible::Value), "280 pixels wide");
  // The description announces the widths that one step up or down would give, 280 + 24 and 280 -
  // 24, so it has to follow the current width.
  EXPECT_TRUE(slider->text(QAccessible::Description).contains("304 pixels wide"));
  EXPECT_TRUE(slider->text(QAccessible::Description).contains("256 pixels wide"));
  ASSERT_TRUE(slider->valueInterface());
  EXPECT_EQ(slider->valueInterface()->currentValue().toDouble(), 280);
  // The accessible action takes the same step as an arrow key.
  slider->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(screen->binder().width(), 304);
  EXPECT_EQ(BinderResizeHandle::widthText(280.5), "281 pixels wide");
}

TEST_F(EditorScreenTest, RouteScrollGoesToTheHeadingAheadOfAnOrdinaryParagraph) {
  // "Act Two" occurs first as an ordinary paragraph and later as a heading. A search that took the
  // first match would stop at "a"; the expected place is "h".
  addDocument("d3", "Ch 3",
              editorDocument({editorParagraph("a", "Act Two"), editorParagraph("b", "text"),
                              editorParagraph("h", "Act Two", "header2"), editorParagraph("c", "more"),
                              editorParagraph("h2", "Act Three", "header2")}));
  open(QStringLiteral("d3"), QStringLiteral("Act Two"));
  settle();
  MutableDocumentComposer* composer = screen->controller().composer();
  ASSERT_TRUE(composer && composer->selection());
  EXPECT_EQ(composer->selection()->extent(), DocumentPosition::text("h", 0));

  // The same route again does nothing; another heading scrolls there.
  composer->setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text("c", 2)), "test");
  // The caret was moved to "c" beforehand. A repeated route must not pull the writer back to the
  // heading, so nothing may change here.
  screen->changeRoute("p1", QStringLiteral("d3"), QStringLiteral("Act Two"));
  settle();
  EXPECT_EQ(composer->selection()->extent(), DocumentPosition::text("c", 2));
  screen->changeRoute("p1", QStringLiteral("d3"), QStringLiteral("Act Three"));
  settle();
  ASSERT_TRUE(screen->controller().composer()->selection());
  EXPECT_EQ(screen->controller().composer()->selection()->extent(), DocumentPosition::text("h2", 0));

  // A heading of another document opens it at that heading.
  screen->binder().onHeadingTapped("d1", "Part One");
  // The heading belongs to a document that is not open, so the screen asks for navigation and puts
  // the heading's text into the address, with the space encoded as %20.
  EXPECT_EQ(visited, QStringList{"/app/project/p1/editor/document/d1?scrollToNodeId=Part%20One"});
  // Only an ordinary paragraph matches: the caret goes there.
  screen->binder().onHeadingTapped("d3", "text");
  EXPECT_EQ(screen->controller().composer()->selection()->extent(), DocumentPosition::text("b", 0));
}

// Lists the nodes in document order, with a heading's level in front, as in "header2:A", so one
// comparison covers both the order and a changed level. Nodes that are not paragraphs appear as
// "?".
std::vector<QString> nodeTexts(const MutableDocument& document) {
  std::vector<QString> out;
  for (const NodePtr& node : document.nodes()) {
    const auto* p = dynamic_cast<const ParagraphNode*>(node.get());
    QString kind;
    if (p) {
      if (const auto* named = dynamic_cast<const NamedTextAttribution*>(p->getMetadataValue("blockType").asAttribution())) {
        kind = named->name();
      }
    }
    out.push_back(p ? (kind.startsWith("header") ? kind + ":" : QString()) + p->text().plainText() : QString("?"));
  }
  return out;
}

TEST_F(EditorScreenTest, HeadingSectionsMoveAsOneEdit) {
  using V = std::vector<QString>;
  // Two headings carry the same text "B", so the text alone does not identify a section. The
  // occurrence number tells them apart: 0 is node "b" and 1 is node "c".
  const std::vector<Json> prose = {editorParagraph("t", "Title", "header1"), editorParagraph("a", "A", "header2"),
                                   editorParagraph("a1", "a text"),          editorParagraph("s", "Sub", "header3"),
                                   editorParagraph("s1", "s text"),          editorParagraph("b", "B", "header2"),
                                   editorParagraph("b1", "b text"),          editorParagraph("c", "B", "header2"),
                                   editorParagraph("c1", "second b")};
  struct Case {
    const char* name;
    QString source;
    int sourceOccurrence;
    QString target;
    int targetOccurrence;
    bool after;
    V expected;
  };
  // A section reaches from its heading to the next one of the same or a higher level. Moving "A"
  // therefore takes "Sub" along, and dropping "A" on "Sub" would put it inside itself, so nothing
  // happens. "Sub" dropped after the first "B" lands behind "b text" and rises from level 3 to
  // level 2.
  const std::vector<Case> cases = {
      {"a sub-heading dropped on a heading becomes one", "Sub", 0, "B", 0, true,
       {"header1:Title", "header2:A", "a text", "header2:B", "b text", "header2:Sub", "s text", "header2:B", "second b"}},
      {"a heading on its own sub-heading does nothing", "A", 0, "Sub", 0, true,
       {"header1:Title", "header2:A", "a text", "header3:Sub", "s text", "header2:B", "b text", "header2:B", "second b"}},
      {"the first section after the last ends the document", "A", 0, "B", 1, true,
       {"header1:Title", "header2:B", "b text", "header2:B", "second b", "header2:A", "a text", "header3:Sub", "s text"}},
      {"the last before the first takes its place", "B", 1, "A", 0, false,
       {"header1:Title", "header2:B", "second b", "header2:A", "a text", "header3:Sub", "s text", "header2:B", "b text"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    addDocument("m", "Moves", editorDocument(prose));
    open(QStringLiteral("m"));
    MutableDocument& document = screen->editorView()->document();
    const V before = nodeTexts(document);
    screen->binder().reorderHeadingSection(c.source, c.sourceOccurrence, c.target, c.targetOccurrence, c.after);
    settle();
    EXPECT_EQ(nodeTexts(document), c.expected);
    if (c.expected != before) {
      EXPECT_NE(document.getNodeById("a") == nullptr && document.getNodeById("s") == nullptr &&
                    document.getNodeById("c") == nullptr,
                true);
      // The clock was not advanced, so the move saves by itself.
      EXPECT_FALSE(loaded()->hasUnsavedChanges) << "saved after the move";
      // A move takes nodes out and puts them in elsewhere, perhaps at another level. These steps
      // must form one entry in the history, or a single undo would leave the document half moved.
      screen->editorView()->undo();
      EXPECT_EQ(nodeTexts(document), before) << "one undo restores the order";
    }
    // The screen closes before its row is deleted, so the next round can insert "m" again without
    // an open editor on the old one.
    screen.reset();
    ASSERT_TRUE(connection().execute("DELETE FROM documents WHERE id = 'm'").ok());
  }
}

// The binder panel inside the screen: a heading row goes to its heading,
// follows the caret, and a drag moves the section in the open document.
TEST_F(EditorScreenTest, TheBindersHeadingRowsNavigateFollowTheCaretAndMoveSections) {
  addDocument("m", "Moves",
              editorDocument({editorParagraph("a", "Act One", "header2"), editorParagraph("a1", "a text"),
                              editorParagraph("b", "Act Two", "header2"), editorParagraph("b1", "b text")}));
  binder = std::make_shared<binder::BinderBloc>(std::make_shared<binder::BinderDocumentQueries>(db()),
                                                std::make_shared<binder::BinderHistory>(),
                                                std::make_shared<WorldbuildingSyncService>(db()));
  open(QStringLiteral("m"));
  binder::BinderTree* tree = screen->binderTree();
  ASSERT_TRUE(tree);
  binder::BinderTreeList* list = tree->list();
  // The binder loads in the background, so its rows appear some time after the screen is shown.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !list->rows().empty(); }));
  int row = -1;
  for (std::size_t i = 0; i < list->rows().size(); ++i) {
    // The row is found by the document's id, because the seeded documents are in the list too and
    // their order is not assumed.
    if (list->rows()[i].document().id == "m") row = static_cast<int>(i);
  }
  ASSERT_GE(row, 0);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->expanderRect(row).center());
  // Looks the line up anew at each call, since expanding, moving a section or adding a document
  // shifts the line numbers. It returns -1 for an absent heading, so callers check before they use
  // the number.
  const auto headingLine = [&](const QString& text) {
    for (int i = 0; i < static_cast<int>(list->lines().size()); ++i) {
      const auto& line = list->lines()[static_cast<std::size_t>(i)];
      if (line.kind == binder::BinderTreeList::LineKind::heading && line.heading.heading.text == text) return i;
    }
    return -1;
  };
  ASSERT_GE(headingLine("Act Two"), 0) << "the outline reads the document's stored content";
  ASSERT_TRUE(list->lines()[static_cast<std::size_t>(headingLine("Act Two"))].heading.canReorder);

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->lineRect(headingLine("Act Two")).center());
  settle();
  MutableDocumentComposer* composer = screen->controller().composer();
  ASSERT_TRUE(composer && composer->selection());
  EXPECT_EQ(composer->selection()->extent(), DocumentPosition::text("b", 0));
  // The mark is derived from the caret, so it confirms that the click moved the caret and that the
  // binder heard of it.
  EXPECT_TRUE(list->isActiveHeadingLine(headingLine("Act Two"))) << "the caret's heading is marked";
  EXPECT_FALSE(list->isActiveHeadingLine(headingLine("Act One")));

  // Act Two dragged onto the top half of Act One goes before it.
  QWidget* viewport = list->viewport();
  const int from = list->lineRect(headingLine("Act Two")).top();
  // Two pixels below the top edge is in the upper half of the line, which means "before"; this
  // corresponds to the "after" flag being false in a direct call.
  const int to = list->lineRect(headingLine("Act One")).top() + 2;
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(60, from));
  // The move event is built by hand so that it reports the left button as held, which is what
  // makes it part of a drag and not a mere hover.
  QMouseEvent move(QEvent::MouseMove, QPointF(60, to), viewport->mapToGlobal(QPointF(60, to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(60, to));
  settle();
  EXPECT_EQ(nodeTexts(screen->editorView()->document()),
            (std::vector<QString>{"header2:Act Two", "b text", "header2:Act One", "a text"}));

  // A heading of another document opens that document at it.
  addDocument("n", "Other", editorDocument({editorParagraph("h", "Elsewhere", "header2")}));
  settle();
  // Expanded through the tree and not by a click, because the row's position after the insertion
  // is not known here.
  tree->toggleHeadingExpansion("n");
  ASSERT_GE(headingLine("Elsewhere"), 0);
  visited.clear();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->lineRect(headingLine("Elsewhere")).center());
  EXPECT_EQ(visited, QStringList{"/app/project/p1/editor/document/n?scrollToNodeId=Elsewhere"});
}

TEST_F(EditorScreenTest, ScreenplayScenesMoveWithEverythingUpToTheNextScene) {
  // In a script a section starts at a paragraph with the export type "sceneHeading"; the block
  // type stays "paragraph". That is why nodeTexts() shows these lines without a level in front.
  addDocument("s", "Script",
              editorDocument({editorParagraph("h1", "INT. ROOM", nullptr, "sceneHeading"),
                              editorParagraph("x1", "Kara waits.", nullptr, "action"),
                              editorParagraph("h2", "EXT. ROAD", nullptr, "sceneHeading"),
                              editorParagraph("x2", "Rain.", nullptr, "action")}),
              R"({"layoutPresetId":"screenplay"})");
  open(QStringLiteral("s"));
  // The move relies on the layout taken from the metadata: under prose these paragraphs would not
  // count as headings.
  ASSERT_EQ(screen->formatting().layoutType(), exporting::WritingLayoutType::screenplay);
  // "Kara waits." follows its scene heading to the end, and "Rain." stays with the other scene
  // although the drop was on that heading alone.
  screen->binder().reorderHeadingSection("INT. ROOM", 0, "EXT. ROAD", 0, true);
  settle();
  EXPECT_EQ(nodeTexts(screen->editorView()->document()),
            (std::vector<QString>{"EXT. ROAD", "Rain.", "INT. ROOM", "Kara waits."}));
}

TEST_F(EditorScreenTest, SceneNumbersFollowTheScriptAndLeaveWithProse) {
  addDocument("s", "Script",
              editorDocument({editorParagraph("h1", "INT. ROOM", nullptr, "sceneHeading"),
                              editorParagraph("x1", "Kara waits.", nullptr, "action"),
                              editorParagraph("h2", "EXT. ROAD", nullptr, "sceneHeading")}),
              R"({"layoutPresetId":"screenplay"})");
  open(QStringLiteral("s"));
  screen->toggleSceneNumbers();
  EXPECT_TRUE(screen->formatting().sceneNumberData().enabled());
  // Two of the three paragraphs are scene headings; the action line gets no number.
  EXPECT_EQ(screen->formatting().sceneNumberData().entries()->size(), 2u);
  screen->setWritingLayoutType(exporting::WritingLayoutType::prose);
  settle();
  EXPECT_FALSE(screen->formatting().showsSceneNumbers());
  EXPECT_FALSE(screen->formatting().sceneNumberData().enabled());
  ASSERT_TRUE(loaded());
  // Either form is accepted: no metadata left at all, or metadata without the preset's key.
  EXPECT_FALSE(loaded()->document.metadata && loaded()->document.metadata->contains("layoutPresetId"));
  // Back to a screenplay: the margin stays off.
  screen->setWritingLayoutType(exporting::WritingLayoutType::screenplay);
  settle();
  EXPECT_FALSE(screen->formatting().showsSceneNumbers());
  EXPECT_EQ(loaded()->document.metadata->value("layoutPresetId", ""), "screenplay");
}

TEST_F(EditorScreenTest, LayoutTypeFromThePresetId) {
  using L = exporting::WritingLayoutType;
  EXPECT_EQ(EditorScreen::layoutTypeForPreset(std::nullopt), L::prose);
  // The longer teleplay id counts as a screenplay too, while an absent or unknown id falls back to
  // prose, so a document with an unfamiliar preset still opens.
  EXPECT_EQ(EditorScreen::layoutTypeForPreset(QStringLiteral("teleplay_multi_cam_us")), L::screenplay);
  EXPECT_EQ(EditorScreen::layoutTypeForPreset(QStringLiteral("stage_play")), L::stagePlay);
  EXPECT_EQ(EditorScreen::layoutTypeForPreset(QStringLiteral("screenplay")), L::screenplay);
  EXPECT_EQ(EditorScreen::layoutTypeForPreset(QStringLiteral("something_else")), L::prose);
}

TEST_F(EditorScreenTest, ScreenplayNamesAreOfferedAndAcceptedAsPlainText) {
  addDocument("s", "Script", editorDocument({editorParagraph("c", "ka", nullptr, "characterName")}),
              R"({"layoutPresetId":"screenplay"})");
  open(QStringLiteral("s"));
  screen->formatting().smartTypeService().loadNames({"Kara Voss"}, {});
  MutableDocumentComposer* composer = screen->controller().composer();
  ASSERT_TRUE(composer);
  // The caret is moved twice, so that the second call is a change of selection that ends behind
  // the typed "ka", where a name can be completed.
  composer->setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text("c", 1)), "test");
  settle();
  composer->setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text("c", 2)), "test");
  settle();
  ASSERT_TRUE(screen->formatting().smartTypeContext());
  // The name was loaded as "Kara Voss" and is offered in capitals, so accepting it replaces the
  // typed letters instead of adding to them.
  EXPECT_EQ(screen->formatting().smartTypeContext()->suggestions.value(0), "KARA VOSS");
  ASSERT_TRUE(screen->formatting().smartTypeOverlay());
  screen->formatting().acceptSmartTypeSuggestion("KARA VOSS");
  settle();
  EXPECT_EQ(screen->editorView()->getPlainText(), "KARA VOSS");
  // "KARA VOSS" has 9 characters, so the caret stands right behind the name and the writer can go
  // on from there.
  EXPECT_EQ(composer->selection()->extent(), DocumentPosition::text("c", 9));
  EXPECT_FALSE(screen->formatting().smartTypeContext());
}

TEST_F(EditorScreenTest, EachSkippedUploadShowsAnErrorBarWhoseDismissRemovesItsNotification) {
  // The log is one instance for the whole process, so it is cleared before and after; entries of
  // another test would otherwise change the counts, and these would reach later tests.
  sync::SyncAuditLog& audit = sync::SyncAuditLog::instance();
  audit.clearForTesting();
  syncNotifications = std::make_shared<sync::SyncNotificationCubit>();
  const auto skip = [&](int n) { audit.recordSkip("id-" + std::to_string(n), "put", "why", "documents"); };
  // Searches from the window down, as a bar need not be a child of the screen, and leaves out bars
  // that exist but are hidden.
  const auto bars = [&] {
    QList<AppSnackBar*> visible;
    for (AppSnackBar* bar : screen->window()->findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) visible << bar;
    }
    return visible;
  };
  skip(0);  // before the screen: the root's, not shown here
  open(std::nullopt);
  EXPECT_TRUE(bars().isEmpty());
  for (int n = 1; n <= 12; ++n) skip(n);
  settle();
  // Thirteen uploads were skipped, counting the one before the screen, and the list keeps the
  // latest ten, sequences 4 to 13. A screen that watched the length of the list would miss the
  // last skips, since it stays at 10.
  ASSERT_EQ(syncNotifications->state().notifications.size(), 10u);
  // The list was full from the 10th on, and the 11th and 12th still showed.
  const QList<AppSnackBar*> shown = bars();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0]->text(), "Changes to documents could not be synced. Your local data is preserved but may not "
                              "appear on other devices.");
  EXPECT_EQ(shown[0]->level(), SnackBarLevel::error);
  ASSERT_TRUE(shown[0]->actionButton());
  EXPECT_EQ(shown[0]->actionButton()->text(), "Dismiss");
  QTest::mouseClick(shown[0]->actionButton(), Qt::LeftButton);
  settle();
  std::vector<std::uint64_t> left;
  for (const auto& n : syncNotifications->state().notifications) left.push_back(n.sequence);
  // The bar on show belonged to the last skip, sequence 13. Dismissing it removes that entry alone
  // and leaves 4 to 12.
  EXPECT_EQ(left, (std::vector<std::uint64_t>{4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_TRUE(bars().isEmpty());
  syncNotifications->close();
  audit.clearForTesting();
}


// The screen with a chat holder of its own; the chat's events are recorded where the screen hands them on.
class EditorScreenAiChatTest : public EditorScreenTest {
 protected:
  // Fills adjustServices and then opens "d1", so a test that needs a configuration sets aiConfig
  // before calling this; otherwise the screen is given a null one.
  EditorScreen& openWithChat(int width = 1280) {
    adjustServices = [this](EditorScreenServices& services) {
      services.isAiConfigured = [] { return QtFuture::makeReadyFuture(true); };
      services.aiConfig = aiConfig;
      // The bloc is kept in the fixture as well as returned, so a test can call its hooks and can
      // still ask whether it was closed after the screen has gone.
      services.createAiChatBloc = [this] {
        chat = std::make_shared<ai::AiChatBloc>(ai::AiChatBlocServices{.executor = std::make_shared<ai::AiToolExecutor>()});
        return chat;
      };
      services.aiChatPanels = ai::makeEditorChatPanels();
      services.aiBudget = budget;
      services.aiChatEvents = [this](std::shared_ptr<const ai::AiChatEvent> event) { events.push_back(std::move(event)); };
    };
    return open(QStringLiteral("d1"), std::nullopt, width);
  }
  // Picks the recorded events of one type, in the order in which they were sent, and returns
  // copies, so later events don't change a result already taken.
  template <class E>
  std::vector<E> sent() const {
    std::vector<E> found;
    for (const auto& event : events) {
      if (const auto* typed = dynamic_cast<const E*>(event.get())) found.push_back(*typed);
    }
    return found;
  }

  std::shared_ptr<ai::AiChatBloc> chat;
  std::shared_ptr<ai::AiConfigRepository> aiConfig;
  std::shared_ptr<ai::AiBudgetCubit> budget = std::make_shared<ai::AiBudgetCubit>();
  std::vector<std::shared_ptr<const ai::AiChatEvent>> events;
};

TEST_F(EditorScreenAiChatTest, OpeningADocumentLoadsTheHistoryAndContextAndASwitchTheHistoryAgain) {
  openWithChat();
  const auto histories = [this] {
    std::vector<std::string> ids;
    for (const auto& e : sent<ai::LoadChatHistory>()) ids.push_back(e.projectId);
    return ids;
  };
  EXPECT_EQ(histories(), std::vector<std::string>{"p1"});
  const auto contexts = sent<ai::LoadProjectContext>();
  ASSERT_EQ(contexts.size(), 1u);
  EXPECT_EQ(contexts[0].projectId, "p1");
  EXPECT_EQ(contexts[0].documentId, std::optional<std::string>("d1"));
  screen->changeRoute(QStringLiteral("p1"), QStringLiteral("d2"), std::nullopt);
  settle();
  // Both documents belong to "p1", so the switch loads the same project's history a second time,
  // while the project context is not requested again.
  EXPECT_EQ(histories(), (std::vector<std::string>{"p1", "p1"}));
  EXPECT_EQ(sent<ai::LoadProjectContext>().size(), 1u);
}

TEST_F(EditorScreenAiChatTest, ThePlainTextGoesToTheChatThreeSecondsAfterTheLastKeystroke) {
  openWithChat();
  ASSERT_TRUE(screen->editorBloc().loaded());
  type(QStringLiteral(" And"));
  timers->advance(2000);
  type(QStringLiteral(" then"));
  // The second edit came at 2000, so the wait ends at 5000; this stops at 4999. A wait that still
  // ran from the first edit would have ended at 3000 and been caught here.
  timers->advance(2999);
  EXPECT_TRUE(sent<ai::UpdateDocumentContext>().empty()) << "the second keystroke did not restart the wait";
  timers->advance(1);
  const auto updates = sent<ai::UpdateDocumentContext>();
  // Two edits give one update with the final text, so the chat is not sent the stages in between.
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].documentText, "one two three And then");
  EXPECT_EQ(updates[0].projectTitle, "Ch 1");
  EXPECT_EQ(updates[0].documentText.find("\"type\""), std::string::npos) << "the stored JSON went out";
}

TEST_F(EditorScreenAiChatTest, ToolsThatRanReloadTheBinder) {
  binder = std::make_shared<binder::BinderBloc>(std::make_shared<binder::BinderDocumentQueries>(db()),
                                                std::make_shared<binder::BinderHistory>(),
                                                std::make_shared<WorldbuildingSyncService>(db()));
  openWithChat();
  ASSERT_TRUE(chat && chat->onToolsExecuted);
  // Gives false while the binder is still loading or in another state, so the polling waits cover
  // the loading as well as the search.
  const auto listed = [this](const std::string& id) {
    const auto* loaded = std::get_if<binder::BinderLoaded>(&binder->state());
    if (!loaded) return false;
    for (const auto& document : *loaded->documentList) {
      if (document.id == id) return true;
    }
    return false;
  };
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return listed("d1"); }));
  addDocument("d3", "Made by the assistant", editorDocument({editorParagraph("r0", "new")}));
  // Called by hand in place of a finished tool run. The new row was written straight to the
  // database, as a tool would do it, without an event to the binder.
  chat->onToolsExecuted();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return listed("d3"); }));
}

TEST_F(EditorScreenAiChatTest, TheChatSitsBesideThePageOnWideWindowsAndClosesWithItsOwnClose) {
  EditorScreen& s = openWithChat();
  ASSERT_TRUE(s.project().isAiConfigured());
  s.menu().handleMenuAction("ai_chat");
  settle();
  auto* panel = qobject_cast<ai::AiChatPanel*>(s.panelsLayout()->shownWidget(EditorPanel::aiChat));
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->resizeHandle()->isVisible());
  // The guarded pointer turns null when the panel is deleted, which tells a deleted panel from one
  // that is merely hidden.
  QPointer<ai::AiChatPanel> guard(panel);
  panel->closeButton()->click();
  settle();
  // Event processing in settle() leaves deleteLater() requests waiting, so they are sent here
  // before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(s.menu().isPanelOpen(EditorPanel::aiChat));
  EXPECT_FALSE(guard) << "a closed chat keeps its panel";
  s.menu().handleMenuAction("ai_chat");
  settle();
  EXPECT_TRUE(qobject_cast<ai::AiChatPanel*>(s.panelsLayout()->shownWidget(EditorPanel::aiChat)));
  // The same menu action closes the panel when it is open, the second way out beside the panel's
  // own button.
  s.menu().handleMenuAction("ai_chat");
  settle();
  EXPECT_FALSE(s.panelsLayout()->shownWidget(EditorPanel::aiChat));
}

TEST_F(EditorScreenAiChatTest, AChatNarrowedBesideTheTextKeepsItsWholeContentInsideAndWidensAgain) {
  // 1040 wide beside the binder leaves the chat less than its own width: the
  // panel narrows, and its content with it, also once a stored width arrives;
  // with room again it takes its own width back.
  const std::optional<double> storedWidths[] = {std::nullopt, 500.0};
  for (const std::optional<double>& stored : storedWidths) {
    SCOPED_TRACE(stored ? *stored : 0.0);
    // A store for this round alone, so the first round has no stored width and the second has
    // exactly the one written here.
    auto prefs = std::make_shared<InMemoryPreferenceStore>();
    EXPECT_TRUE(prefs->setBool(ai::kAiContextHintSeenKey, true).ok());
    if (stored) {
      EXPECT_TRUE(prefs->setDouble(ai::kAiChatPanelWidthKey, *stored).ok());
    }
    aiConfig = std::make_shared<ai::AiConfigRepository>(std::make_shared<InMemorySecureStore>(), prefs);
    screen.reset();
    EditorScreen& s = openWithChat(1040);
    ASSERT_FALSE(s.isCompactLayout());
    s.menu().handleMenuAction("ai_chat");
    settle();
    auto* panel = qobject_cast<ai::AiChatPanel*>(s.panelsLayout()->shownWidget(EditorPanel::aiChat));
    ASSERT_TRUE(panel);
    // The panel's own width is the stored one, or 350 without one, plus the handle it is resized
    // by.
    const int own = int(stored.value_or(350)) + ai::kAiChatResizeHandleWidth;
    EXPECT_LT(panel->width(), 350);
    const QWidget* close = panel->closeButton();
    // The close button sits at the end of the header, so its right edge mapped into the screen
    // shows whether the header is cut off. The next check maps it into the panel, which catches
    // content that kept its old width inside a narrowed panel.
    EXPECT_LE(close->mapTo(&s, QPoint(close->width(), 0)).x(), s.width()) << "the header runs out of the window";
    EXPECT_LE(close->mapTo(panel, QPoint(close->width(), 0)).x(), panel->width()) << "the content is wider than the panel";
    EXPECT_GE(s.panelsLayout()->content()->width(), EditorPanelsLayout::kReadableTextWidth);
    s.resize(1280, s.height());
    settle();
    // The text keeps its readable width first and the panel gets the rest at most. A stored width
    // of 500 may thus still be cut, while a smaller one returns in full once it fits.
    const int room = s.panelsLayout()->width() - EditorPanelsLayout::kReadableTextWidth;
    EXPECT_EQ(panel->width(), std::min(own, room)) << "not its own width, or more than there is room for";
    EXPECT_LE(close->mapTo(panel, QPoint(close->width(), 0)).x(), panel->width());
  }
}

TEST_F(EditorScreenAiChatTest, TheCompactBreakpointOpensThePanelInTheSheet) {
  EditorScreen& s = openWithChat(560);
  ASSERT_TRUE(s.isCompactLayout());
  s.menu().handleMenuAction("ai_chat");
  settle();
  // In the compact layout the panel lives in a modal layer over the screen and not in the panels
  // layout, so it is looked up through that layer; the lookup gives null once the sheet is closed.
  ModalLayer* sheet = ModalLayer::openOver(&s);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->placement(), ModalLayer::Placement::bottom);
  auto* panel = sheet->findChild<ai::AiChatPanel*>();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isNarrow());
  EXPECT_FALSE(panel->resizeHandle()->isVisible());
  panel->closeButton()->click();
  settle();
  EXPECT_FALSE(ModalLayer::openOver(&s));
}

TEST_F(EditorScreenAiChatTest, ClosingTheScreenClosesItsChatAndAnOpenSheetWithIt) {
  EditorScreen& s = openWithChat(560);
  s.menu().handleMenuAction("ai_chat");
  settle();
  ASSERT_TRUE(ModalLayer::openOver(&s));
  // Watches the panel while its sheet is still open. Destroying the screen must take the sheet's
  // content with it, or a panel would remain that refers to a closed chat.
  QPointer<ai::AiChatPanel> panel = ModalLayer::openOver(&s)->findChild<ai::AiChatPanel*>();
  ASSERT_TRUE(panel);
  screen.reset();
  settle();
  EXPECT_FALSE(panel);
  // The fixture's own reference keeps the bloc alive here, so this checks that the screen closed
  // it explicitly and did not just drop its reference.
  EXPECT_TRUE(chat->isClosed());
}

}  // namespace
}  // namespace tellwick::editor
