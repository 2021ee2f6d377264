#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "brava_editor/core/document_selection.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/text_commands.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/quick_reference_cubit.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/panels/smart_type_overlay.h"
#include "features/editor/presentation/panels/split_editor_manager.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/widgets/quick_reference_overlay.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editor {
namespace {

std::string splitScreenDocument(const std::string& text) {
  return R"({"version":1,"nodes":[{"type":"paragraph","id":"p0","text":{"text":")" + text +
         R"(","spans":[]},"customBlockType":"paragraph"}]})";
}

class EditorScreenSplitTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().documentSnapshotsTable());
    add("d1", "Ch 1", "chapter", splitScreenDocument("one two"));
    add("d2", "Ch 2", "scene", splitScreenDocument("other"));
    add("sheet", "Kara", "character", splitScreenDocument("sheet"));
    timers = std::make_shared<editing::FakeEditorTimers>();
    prefs = std::make_shared<InMemoryPreferenceStore>();
    aiEdits = std::make_shared<ai::AiEditCoordinator>();
  }
  void TearDown() override {
    screen.reset();
    DatabaseTest::TearDown();
  }
  void add(const std::string& id, const std::string& title, const std::string& type, const std::string& content) {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = "p1";
    c.title = title;
    c.content = content;
    c.documentType = type;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  std::string stored(const std::string& id) {
    auto row = database::DocumentOperations(db()).getDocumentById(id);
    return row.ok() && row.value() ? row.value()->content : "";
  }
  void open() {
    EditorScreenServices services;
    services.createEditorBloc = [this] {
      editing::EditorBlocServices s;
      s.database = &db();
      s.preferences = prefs;
      s.timers = timers;
      return std::make_shared<editing::EditorBloc>(std::move(s));
    };
    services.go = [](const QString&) {};
    services.timers = timers;
    screen = std::make_unique<EditorScreen>("p1", QStringLiteral("d1"), std::nullopt, std::move(services));
    screen->setSplitScreenServices({.database = &db(), .aiEdits = aiEdits, .researchFiles = nullptr});
    screen->resize(1400, 800);
    screen->show();
    settle();
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::shared_ptr<ai::AiEditCoordinator> aiEdits;
  std::unique_ptr<EditorScreen> screen;
};

TEST_F(EditorScreenSplitTest, SplitViewOpensBesideAndSavesOnClose) {
  open();
  EXPECT_FALSE(screen->handleSplitMenuAction("focus_mode"));
  QWidget* primaryView = screen->editorView();
  ASSERT_TRUE(primaryView);
  screen->openInSplitView("d2");
  ASSERT_TRUE(screen->isSplitViewOn());
  settle();
  SplitEditorManager* split = screen->splitEditor();
  EXPECT_TRUE(split->view()->primaryPane()->isAncestorOf(primaryView));
  EXPECT_EQ(split->state().secondaryDocumentId, "d2");
  ASSERT_EQ(split->contentKind(), "editable");
  EXPECT_EQ(aiEdits->editorFor("d2"), split->secondaryEditor());

  BravaEditorWidget* secondary = split->secondaryController().state();
  ASSERT_TRUE(secondary);
  secondary->editor().execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p0", 5), " side"));
  // The close button, as the writer would.
  split->view()->closeButton()->click();
  settle();
  EXPECT_FALSE(screen->isSplitViewOn());
  EXPECT_NE(stored("d2").find("other side"), std::string::npos);
  EXPECT_FALSE(aiEdits->editorFor("d2"));
  // The screen's own view is back where it was.
  EXPECT_TRUE(screen->editorView() == primaryView && primaryView->isVisibleTo(screen.get()));

  // After a switch of the screen's document, that one is the refused one.
  screen->toggleSplitView();
  screen->changeRoute("p1", QStringLiteral("d2"), std::nullopt);
  settle();
  EXPECT_FALSE(screen->splitEditor()->loadSecondaryDocument("d2"));
  EXPECT_TRUE(screen->splitEditor()->loadSecondaryDocument("d1"));
}

TEST_F(EditorScreenSplitTest, TheSuggestionCardTakesKeysOnlyFromTheScreensOwnEditor) {
  database::DocumentsTableCompanion cue;
  cue.id = "script";
  cue.projectId = "p1";
  cue.title = "Script";
  cue.documentType = "scene";
  cue.metadata = R"({"layoutPresetId":"screenplay"})";
  cue.content = R"({"version":1,"nodes":[{"type":"paragraph","id":"c","text":{"text":"ka","spans":[]},)"
                R"("customBlockType":"paragraph","exportBlockType":"characterName"}]})";
  ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(cue).ok());
  open();
  screen->changeRoute("p1", QStringLiteral("script"), std::nullopt);
  settle();
  screen->smartTypeService().loadNames({"Kara Voss", "Kai"}, {});
  screen->openInSplitView("d2");
  settle();
  QApplication::setActiveWindow(screen.get());
  MutableDocumentComposer* composer = screen->controller().composer();
  ASSERT_TRUE(composer);
  composer->setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text("c", 1)), "test");
  settle();
  composer->setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text("c", 2)), "test");
  settle();
  ASSERT_TRUE(screen->smartTypeOverlay());
  ASSERT_TRUE(screen->smartTypeOverlay()->isVisible());
  // Down in the second editor is that editor's own.
  BravaEditorWidget* secondary = screen->splitEditor()->secondaryController().state();
  ASSERT_TRUE(secondary && secondary->editorView());
  secondary->editorView()->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(screen->smartTypeOverlay()->highlighted(), 0);
  screen->editorView()->editorView()->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(screen->smartTypeOverlay()->highlighted(), 1);
}

TEST_F(EditorScreenSplitTest, QuickReferenceOverTheEditorWritesToTheRow) {
  open();
  screen->openQuickReference("sheet");
  screen->openQuickReference("d2");
  screen->openQuickReference("d1");
  editing::QuickReferenceOverlay* overlay = screen->quickReferenceOverlay();
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->panelCount(), 3);
  EXPECT_TRUE(overlay->isVisible());
  // The primary document and a character sheet are only read here.
  EXPECT_FALSE(overlay->canEdit("d1"));
  EXPECT_FALSE(overlay->canEdit("sheet"));
  ASSERT_TRUE(overlay->canEdit("d2"));

  overlay->panel("d2")->editButton()->click();
  auto* view = qobject_cast<BravaEditorWidget*>(overlay->panel("d2")->body());
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->inputs().readOnly);
  view->editor().execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p0", 5), " notes"));
  view->flushContent();
  // Opening it in the split view writes the change and takes editing away.
  screen->openInSplitView("d2");
  settle();
  EXPECT_NE(stored("d2").find("other notes"), std::string::npos);
  EXPECT_FALSE(overlay->panel("d2")->isEditable());
  EXPECT_FALSE(overlay->canEdit("d2"));
}

}  // namespace
}  // namespace tellwick::editor
