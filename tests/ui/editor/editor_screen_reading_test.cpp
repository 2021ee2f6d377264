/*
 * Drives a real editor screen through read-through, the reading guide and focus mode over a small
 * stored binder. The fixture fills the database and loads the binder for each test; open() then
 * builds a screen for one document on top of them, and a test may call it repeatedly. Preferences,
 * guide settings and design themes belong to the fixture and outlive those screens, so a test can
 * set a look before opening and read the state afterwards. Navigation is only recorded, in a list
 * the tests read. Loading and entering or leaving focus mode are waited for by condition, not
 * assumed done.
 */
#include <QApplication>
#include <QTest>

#include "brava_editor/core/composer_commands.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/binder_history.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/data/repositories/editor_design_preferences.h"
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/presentation/panels/focus_mode_overlay.h"
#include "features/editor/presentation/panels/read_through_view.h"
#include "features/editor/presentation/panels/reading_guide_overlay.h"
#include "features/editor/presentation/screens/controllers/reading_guide_controller.h"
#include "features/editor/presentation/screens/controllers/focus_mode_controller.h"
#include "features/editor/presentation/screens/controllers/read_through_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"
#include "features/editor/presentation/panels/editor_app_bar.h"

namespace tellwick::editor {
namespace {

using settings::ReadingGuideMode;

// The binder:  f (folder: a, g (folder: g1), b)  then d1, d2 at the top level, d2 first by order.
class EditorScreenReadingTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    // Parents are added before their children. d1 is added before d2 but has the higher sort
    // order, so a list in insertion order would be told apart from a sorted one.
    add("f", std::nullopt, 0, true);
    add("a", "f", 0, false);
    add("g", "f", 1, true);
    add("g1", "g", 0, false);
    add("b", "f", 2, false);
    add("d1", std::nullopt, 2, false);
    add("d2", std::nullopt, 1, false);
    prefs = std::make_shared<InMemoryPreferenceStore>();
    timers = std::make_shared<editing::FakeEditorTimers>();
    guide = std::make_shared<settings::ReadingGuideSettingsCubit>(prefs);
    designThemes = std::make_shared<workspace::DesignThemeRepository>(*prefs);
    binder = std::make_shared<binder::BinderBloc>(std::make_shared<binder::BinderDocumentQueries>(db()),
                                                  std::make_shared<binder::BinderHistory>(),
                                                  std::make_shared<WorldbuildingSyncService>(db()));
    // The binder is loaded after the rows exist and awaited here, so each screen starts with a
    // complete tree.
    binder->add(binder::LoadBinderEvent("p1"));
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return std::holds_alternative<binder::BinderLoaded>(binder->state()); }));
  }
  void TearDown() override {
    // The screen holds the binder as a raw pointer, so it goes before the binder closes, and both
    // go before the database.
    screen.reset();
    binder->close();
    DatabaseTest::TearDown();
  }
  // The title follows from the id, so folder "f" is labelled "Title f". Each document's one
  // paragraph has the node id "n1", which makes the same text position valid in all of them;
  // folders get no content.
  void add(const std::string& id, std::optional<std::string> parent, std::int64_t order, bool folder) {
    auto c = database::DocumentsTableCompanion::insert(id, "p1", "Title " + id);
    c.parentId = parent;
    c.sortOrder = order;
    c.isFolder = folder;
    if (!folder) c.content = editing::storedParagraphDocument("Text of " + id + ".", "n1");
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  // Builds a screen for the document and returns once it has loaded and has its editor view. An
  // earlier screen is destroyed only when the new one is assigned, so pointers into it are dead
  // afterwards.
  EditorScreen& open(const QString& documentId) {
    EditorScreenServices services;
    services.createEditorBloc = [this] {
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers));
    };
    services.binderBloc = binder.get();
    // Both callbacks write to the same list: go() leaves the plain location, goNamed() the route
    // name and the document id, as in "projectEditorDoc:g1".
    services.go = [this](const QString& location) { visited << location; };
    services.goNamed = [this](const QString& name, const QMap<QString, QString>& parameters) {
      visited << name + QLatin1Char(':') + parameters.value(QStringLiteral("documentId"));
    };
    services.timers = timers;
    services.readingGuide = guide;
    services.designPreferences = std::make_shared<editing::EditorDesignPreferences>(prefs);
    services.designThemes = designThemes;
    screen = std::make_unique<EditorScreen>("p1", documentId, std::nullopt, std::move(services));
    screen->resize(1280, 800);
    screen->show();
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in
    // a function that returns one.
    EXPECT_TRUE(tellwick::testing::waitUntil([&] { return screen->editorBloc().loaded() && screen->editorView(); }));
    return *screen;
  }
  // Gives the ids in the order the view shows them, so comparing checks the order as well as the
  // choice.
  static std::vector<std::string> ids(const ReadThroughView& view) {
    std::vector<std::string> out;
    for (const auto& d : view.inputs().documents) out.push_back(d.id);
    return out;
  }

  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<settings::ReadingGuideSettingsCubit> guide;
  std::shared_ptr<binder::BinderBloc> binder;
  std::shared_ptr<workspace::DesignThemeRepository> designThemes;
  std::unique_ptr<EditorScreen> screen;
  QStringList visited;
};

TEST_F(EditorScreenReadingTest, ReadThroughTakesTheFolderOrTheTopLevelAndAHeadingLeavesForItsDocument) {
  struct Case {
    const char* name;
    QString document;
    std::vector<std::string> shown;
    QString label;
  };
  // For "a" the parent is f, whose children are a, g, b by order; g gives way to its leaf g1, so
  // a, g1, b remain. For "d1" the top level is f, d2, d1; the folder drops out together with its
  // leaves, leaving d2, d1.
  const std::vector<Case> cases = {
      {"a document in a folder: its leaves, depth first", "a", {"a", "g1", "b"}, "Title f"},
      {"a top-level document: the top level by sort order, no folders", "d1", {"d2", "d1"}, "Root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.document);
    screen->menu().handleMenuAction(QStringLiteral("read_through"));
    ASSERT_TRUE(screen->readThroughMode().isActive());
    ASSERT_TRUE(screen->readThroughMode().view());
    EXPECT_TRUE(screen->readThroughMode().view()->isVisible());
    EXPECT_TRUE(screen->appBar()->isVisible());
    EXPECT_EQ(ids(*screen->readThroughMode().view()), c.shown);
    EXPECT_EQ(screen->readThroughMode().view()->inputs().scopeLabel, c.label);
    // The same action leaves the mode again, and the plain editor must be back in its place.
    screen->menu().handleMenuAction(QStringLiteral("read_through"));
    EXPECT_FALSE(screen->readThroughMode().isActive());
    EXPECT_EQ(screen->editorAreaView(), "editor");
  }

  // The folder is entered directly, although the open document d1 lies outside it. Its headings
  // run a, g1, b, so heading 1 is g1's.
  screen->readThroughMode().enterFolder("f");
  QTest::mouseClick(screen->readThroughMode().view()->heading(1), Qt::LeftButton, {}, QPoint(10, 8));
  EXPECT_FALSE(screen->readThroughMode().isActive());
  ASSERT_FALSE(visited.isEmpty());
  EXPECT_EQ(visited.last(), "projectEditorDoc:g1");
}

TEST_F(EditorScreenReadingTest, TheReadingGuideCoversThePanesViewInBothModes) {
  open("d1");
  // The overlay may not exist until the guide is first switched on; a null pointer counts as
  // hidden.
  EXPECT_FALSE(screen->readingGuide().overlay() && screen->readingGuide().overlay()->isVisible());
  screen->menu().handleMenuAction(QStringLiteral("reading_guide"));
  EXPECT_EQ(guide->state().settings.mode, ReadingGuideMode::highlight);
  QApplication::setActiveWindow(screen.get());
  // The caret goes into the text before the wait, so the guide has a line to be placed on.
  screen->editorView()->editor().execute(std::make_shared<ChangeSelectionRequest>(
      DocumentSelection::collapsed(DocumentPosition::text("n1", 3)), SelectionChangeType::placeCaret,
      QStringLiteral("test")));
  // The null check comes first since the overlay may still be missing. placedFromLayout() keeps
  // the wait going until the guide's position comes from the laid out text.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] {
    return screen->readingGuide().overlay() && screen->readingGuide().overlay()->isVisible() &&
           screen->readingGuide().overlay()->placedFromLayout();
  }));
  // The guide is a child of the editor view itself, so it travels along when focus mode moves that
  // view into its own overlay.
  EXPECT_EQ(screen->readingGuide().overlay()->parentWidget(), screen->editorView());

  screen->setFocusMode(true);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return screen->isFocusModeShown(); }));
  EXPECT_EQ(screen->focusModeOverlay()->content(), screen->editorView());
  EXPECT_TRUE(screen->readingGuide().overlay()->isVisible());
  // A child's geometry is relative to its parent, so equality with the view's rect means it covers
  // the view exactly. The new size may arrive after the move, hence the wait.
  EXPECT_TRUE(tellwick::testing::waitUntil(
      [&] { return screen->readingGuide().overlay()->geometry() == screen->editorView()->rect(); }));
  screen->setFocusMode(false);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !screen->isFocusModeShown(); }));

  screen->menu().handleMenuAction(QStringLiteral("reading_guide"));
  EXPECT_EQ(guide->state().settings.mode, ReadingGuideMode::off);
  // Switched off, the overlay object is still there and merely hidden, so it can be asked without
  // a null check.
  EXPECT_FALSE(screen->readingGuide().overlay()->isVisible());
}

// Focus mode shows the view bare, or inside a second page container when the design sets a page
// colour or texture. Each case goes in and out once; the last part switches the look while the
// mode is on.
TEST_F(EditorScreenReadingTest, FocusModeFramesTheEditorWhenTheDesignGivesThePageALook) {
  workspace::DesignTheme plain;
  workspace::DesignTheme coloured;
  coloured.pageBackgroundColorHex = QStringLiteral("#F4ECD8");
  workspace::DesignTheme textured;
  textured.pageBackgroundTexture = workspace::PageBackgroundTexture::linen;
  struct Case {
    const char* name;
    std::optional<workspace::DesignTheme> design;  // none: design preview off
    bool framed;
  };
  const std::vector<Case> cases = {
      {"design preview off", std::nullopt, false},
      {"a design without page colour or texture", plain, false},
      {"a design page colour", coloured, true},
      {"a design texture", textured, true},
  };
  // A separate object over the same store the screens read, so what is set here is in force when
  // open() builds the next one.
  editing::EditorDesignPreferences preview(prefs);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case without a design comes first, so no theme has been saved for the project when it
    // runs; each later case replaces the theme before it.
    if (c.design) {
      ASSERT_TRUE(designThemes->saveActiveTheme("p1", *c.design).ok());
    }
    ASSERT_TRUE(preview.setDesignPreviewEnabled(QStringLiteral("p1"), c.design.has_value()).ok());
    open("a");
    BravaEditorWidget* view = screen->editorView();
    // The view's parent outside focus mode. It is kept because the view has to return to this very
    // container.
    auto* normalPage = qobject_cast<EditorPageContainer*>(view->parentWidget());
    ASSERT_TRUE(normalPage);
    // The normal page takes the design preview's look as well.
    if (c.design && c.design->pageBackgroundColorHex) {
      // The three numbers are the pairs of "#F4ECD8" read as red, green and blue.
      EXPECT_EQ(normalPage->pageColor(), QColor(0xF4, 0xEC, 0xD8));
    }
    if (!c.framed) {
      EXPECT_TRUE(normalPage->texture().isNull());
    }
    screen->setFocusMode(true);
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return screen->isFocusModeShown(); }));
    FocusModeOverlay* overlay = screen->focusModeOverlay();
    if (c.framed) {
      // The framed layout nests three deep: the overlay holds the page and the page holds the
      // view, while the normal page stays behind without it.
      EditorPageContainer* page = screen->focusMode().page();
      ASSERT_TRUE(page);
      EXPECT_NE(page, normalPage);
      EXPECT_EQ(overlay->content(), page);
      EXPECT_EQ(page->child(), view);
      // The design can be read without a check here, as both framed cases have one.
      if (c.design->pageBackgroundColorHex) {
        EXPECT_EQ(page->pageColor(), QColor(0xF4, 0xEC, 0xD8));
      }
      if (c.design->pageBackgroundTexture != workspace::PageBackgroundTexture::none) {
        EXPECT_FALSE(page->texture().isNull());
        EXPECT_FALSE(normalPage->texture().isNull());
      }
    } else {
      // Unframed, there is no second page and the overlay holds the view directly.
      EXPECT_FALSE(screen->focusMode().page());
      EXPECT_EQ(overlay->content(), view);
    }
    // Qt hides a widget when its parent changes, so the move has to show the view again.
    EXPECT_TRUE(view->isVisible());
    // Escape from the editor still leaves (the page lies between it and the overlay), and
    // leaving gives the one view back to the normal page.
    QTest::keyClick(view, Qt::Key_Escape);
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !screen->isFocusModeShown(); }));
    EXPECT_EQ(view->parentWidget(), normalPage);
    EXPECT_FALSE(screen->focusMode().page());
    // The overlay is still there after leaving but must have let go of its content, now that the
    // view belongs to the normal page.
    EXPECT_EQ(overlay->content(), nullptr);
  }

  // The design preview switched on and off while focus mode shows.
  ASSERT_TRUE(designThemes->saveActiveTheme("p1", coloured).ok());
  // A saved colour with the preview off gives no frame; the switch below has to bring it.
  ASSERT_TRUE(preview.setDesignPreviewEnabled(QStringLiteral("p1"), false).ok());
  open("a");
  screen->setFocusMode(true);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return screen->isFocusModeShown(); }));
  // Nothing is waited for after the switch: the page must be in place when the call returns, with
  // the view already inside it.
  screen->toggleDesignPreview();
  ASSERT_TRUE(screen->focusMode().page());
  EXPECT_EQ(screen->focusMode().page()->child(), screen->editorView());
  // The way back is immediate too: the page goes, and the view must outlive it, return to the
  // overlay and be visible.
  screen->toggleDesignPreview();
  EXPECT_FALSE(screen->focusMode().page());
  EXPECT_EQ(screen->focusModeOverlay()->content(), screen->editorView());
  EXPECT_TRUE(screen->editorView()->isVisible());
}

}  // namespace
}  // namespace tellwick::editor
