/*
 * Builds a whole EditorScreen over a test database and drives it as a writer would, through
 * navigation, menu entries, pinned buttons and keys. The fixture fills a project with binder
 * documents and entity rows, loads the binder, and turns its own members into the screen's
 * services in open(), so a test sets those members first. Routes the screen asks for are recorded,
 * and are followed only when a test says so. Results are read from the screen's controllers, from
 * the recorded routes and from the database, where finding a typed text proves a save. Since much
 * of the work runs through the event loop, actions are followed by settle() or by a wait for a
 * condition.
 */
#include <QApplication>
#include <map>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/text_commands.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "core/widgets/modal_layer.h"
#include "features/ai/presentation/editor_ai_views.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/binder/data/binder_history.h"
#include "core/widgets/icon_button.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/pinned_toolbar_cubit.h"
#include "features/editor/bloc/revision_mode_cubit.h"
#include "features/editor/bloc/solo_review_cubit.h"
#include "features/editor/presentation/screens/editor_writing_checks.h"
#include "features/comments/bloc/comments_cubit.h"
#include "features/comments/fake_comment_repository.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/documents/data/named_styles_repository.h"
#include "features/editor/data/repositories/editor_design_preferences.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/presentation/panels/split_editor_manager.h"
#include "features/editor/presentation/screens/controllers/navigation_controller.h"
#include "features/editor/presentation/screens/controllers/review_controller.h"
#include "features/editor/presentation/screens/controllers/quick_insert_controller.h"
#include "features/editor/presentation/screens/controllers/split_view_controller.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/controllers/binder_controller.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"
#include "features/editor/presentation/screens/controllers/read_through_controller.h"
#include "features/editor/presentation/screens/controllers/keyboard_controller.h"
#include "features/editor/presentation/screens/controllers/writing_checks_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/panel_sheet_controller.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"
#include "features/characters/domain/entities/character_entity.h"
#include "features/quick_insert/data/quick_insert_registry.h"
#include "core/accessibility/keyboard_shortcuts_data.h"
#include "core/router/route_names.h"
#include "features/binder/presentation/binder_add_dialogs.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/editor/presentation/dialogs/add_comment_dialog.h"
#include "features/editor/presentation/dialogs/link_dialog.h"
#include "features/editor/presentation/screens/controllers/find_controller.h"
#include "features/editor/presentation/screens/controllers/quick_switcher_controller.h"
#include "features/quick_switcher/bloc/quick_switcher_cubit.h"
#include "features/quick_switcher/data/quick_switcher_service.h"
#include "features/quick_switcher/presentation/quick_switcher_dialog.h"
#include <QClipboard>
#include "platform/log/debug_log.h"
#include "brava_editor/core/composer_commands.h"
#include "features/quick_insert/presentation/quick_insert_holder_adapter.h"
#include "features/locations/domain/entities/location_entity.h"

namespace tellwick::editor {
namespace {

using editing::EditorLoaded;

// Gives the stored form of a document with one unformatted paragraph. Since the paragraph id is
// the same in all of them, a text found in storage is tied to its document by the row it is read
// from, not by the node.
std::string navParagraphDocument(const std::string& text) {
  return dumpJson(Json{{"version", 1},
                       {"nodes", Json::array({Json{{"type", "paragraph"},
                                                   {"id", "n0"},
                                                   {"customBlockType", "paragraph"},
                                                   {"text", Json{{"text", text}, {"spans", Json::array()}}}}})}});
}

// One recorded route request without its projectId, which the recording callback checks and takes
// out. Equality compares name and remaining parameters together, so an unexpected extra parameter
// fails a test too.
struct NavRoute {
  QString name;
  QMap<QString, QString> parameters;
  friend bool operator==(const NavRoute&, const NavRoute&) = default;
};

// One project with a binder holding an item of each kind:
//   F (folder) { f1 { f1c }, S (folder) { s1, s2 } }, d, c1 (a character row mirrors it), c2,
//   l1 (a location row), o1, r1 (research), x1 (a legacy faction, an organization row mirrors it),
//   l2, o2 (an organization row), x2 (a legacy faction without a row), E (an empty folder)
class EditorNavigationTest : public testing::DatabaseTest {
 protected:
  // The order matters: tables before rows, the project before the documents that carry its id, and
  // the rows before the binder loads, because the binder's state is a picture of the tree at
  // loading time.
  void SetUp() override {
    DatabaseTest::SetUp();
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    projects = std::make_shared<projects::ProjectRepository>(db());
    auto created = projects->createProject("Book", std::nullopt, projects::ProjectType::screenplay);
    ASSERT_TRUE(created.ok());
    project = created.value().id;
    add("F", std::nullopt, 0, "folder", true);
    add("f1", "F", 0);
    add("f1c", "f1", 0);
    add("S", "F", 1, "folder", true);
    add("s1", "S", 0);
    add("s2", "S", 1);
    add("d", std::nullopt, 1);
    add("c1", std::nullopt, 2, "character");
    add("c2", std::nullopt, 3, "character");
    add("l1", std::nullopt, 4, "location");
    add("o1", std::nullopt, 5, "organization");
    add("r1", std::nullopt, 6, "research");
    // Stored as a chapter; only the metadata marks it as a faction. That is how a document can be
    // an organization without having the organization type.
    add("x1", std::nullopt, 7, "chapter", false, R"({"ymraEntityType":"faction"})");
    add("l2", std::nullopt, 8, "location");
    add("o2", std::nullopt, 9, "organization");
    add("x2", std::nullopt, 10, "chapter", false, R"({"ymraEntityType":"faction"})");
    add("E", std::nullopt, 11, "folder", true);
    mirror("characters", "ch1", "c1", "Ann");
    // The empty document id is stored as NULL, so Bob is a character without a document. No row
    // points at c2 either, which makes c2 the case that opens the character list and not a
    // profile.
    mirror("characters", "ch2", "", "Bob");
    mirror("locations", "loc1", "l1", "Harbor");
    mirror("organizations", "org1", "x1", "Guild");
    mirror("organizations", "org2", "o2", "Order");
    timers = std::make_shared<editing::FakeEditorTimers>();
    prefs = std::make_shared<InMemoryPreferenceStore>();
    // Shared by the editor blocs of all screens a test opens, so the waiting saves belong to the
    // fixture and not to one screen.
    pending = std::make_shared<editing::PendingSaves>(editing::documentContentWriter(db()), timers);
    binderBloc = std::make_shared<binder::BinderBloc>(std::make_shared<binder::BinderDocumentQueries>(db()),
                                                      std::make_shared<binder::BinderHistory>(),
                                                      std::make_shared<WorldbuildingSyncService>(db()));
    binderBloc->add(binder::LoadBinderEvent(project));
    // Loading finishes later through the event loop. Tests read BinderLoaded from the state with
    // std::get, which throws while another state is held.
    ASSERT_TRUE(tellwick::testing::waitUntil(
        [&] { return std::holds_alternative<binder::BinderLoaded>(binderBloc->state()); }));
  }
  // The screen holds plain pointers to the binder bloc and the database, so it has to go before
  // either of them is closed.
  void TearDown() override {
    screen.reset();
    // Objects handed to deleteLater are not deleted by plain processEvents calls outside a running
    // event loop. Sending the events here destroys them while the bloc and the database still
    // exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    binderBloc->close();
    DatabaseTest::TearDown();
  }

  // Title and id are the same, and the text is "text of " followed by the id, which the clipboard
  // checks rely on. A failed assertion ends only this helper, not the test that called it. A
  // document added after SetUp is in the database but not in the binder's already loaded state
  // unless something reloads it.
  void add(const std::string& id, std::optional<std::string> parent, int sortOrder, const char* type = "chapter",
           bool folder = false, std::optional<std::string> metadata = std::nullopt) {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = project;
    if (parent) c.parentId = *parent;
    c.title = id;
    c.content = folder ? "" : navParagraphDocument("text of " + id);
    c.documentType = type;
    c.sortOrder = sortOrder;
    c.isFolder = folder;
    if (metadata) c.metadata = *metadata;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  void mirror(const std::string& table, const std::string& id, const std::string& documentId, const std::string& name) {
    // A table name cannot be a bound parameter, so it is joined into the statement; the callers
    // pass literals. The values are bound.
    auto done = connection().execute(
        "INSERT INTO " + table +
            " (id, project_id, document_id, name, created_at, updated_at) VALUES (?, ?, ?, ?, "
            "'2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
        {id, project, documentId.empty() ? sql::Value() : sql::Value(documentId), name});
    ASSERT_TRUE(done.ok()) << done.error().describe();
  }
  // Reads the row in the database and not the open editor, so an edit that is still waiting to be
  // saved does not show up here.
  std::string stored(const std::string& id) { return editing::storedDocumentContent(db(), id); }

  // Set the fixture's members before calling this: they are copied into the services here, and a
  // later assignment does not reach the open screen. Lambdas that capture this are the exception,
  // as they read the member at each call. The default size gives the wide layout, and a width of
  // 600 the compact one.
  EditorScreen& open(std::optional<QString> documentId, int width = 1280, int height = 800) {
    EditorScreenServices services;
    services.createEditorBloc = [this] {
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers, pending, true));
    };
    services.timers = timers;
    services.binderBloc = binderBloc.get();
    services.projects = projects;
    services.database = &db();
    services.goNamed = [this](const QString& name, const QMap<QString, QString>& parameters) {
      // Works on a copy, checks that the request names this project and takes that entry out, so
      // the expected routes in the tests list only what differs.
      QMap<QString, QString> rest = parameters;
      EXPECT_EQ(rest.take("projectId").toStdString(), project);
      routes.push_back({name, rest});
      // As the router does: the editor's own routes reach the screen at once, inside the call.
      if (!followRoutes || !screen) return;
      // The route is already recorded at this point, so a test can check the request even when the
      // screen changes its document within the same call.
      if (name == QLatin1String(routes::projectEditorDoc)) {
        screen->changeRoute(QString::fromStdString(project), rest.value(QStringLiteral("documentId")), std::nullopt);
      } else if (name == QLatin1String(routes::projectEditor)) {
        screen->changeRoute(QString::fromStdString(project), std::nullopt, std::nullopt);
      }
    };
    // Left unset when the test has no switcher, so the screen can tell a missing service from a
    // present one.
    if (switcher) services.quickSwitcher = [this] { return switcher; };
    services.designPreferences = std::make_shared<editing::EditorDesignPreferences>(prefs);
    services.designThemes = designThemes;
    services.readingGuide = readingGuide;
    services.isAiConfigured = [this] { return QtFuture::makeReadyFuture(aiConfigured); };
    services.pinnedToolbar = pinned;
    services.snapshots = std::make_shared<binder::SnapshotRepository>(db());
    services.writingChecks = writingChecks;
    services.namedStyles = std::make_shared<editing::NamedStylesRepository>(db());
    services.preferences = prefs;
    services.neighbours = neighbours;
    services.quickInsert = quickInsert;
    // Comes after the neighbours are copied, so a scratchpad source set on its own wins over one
    // inside neighbours.
    if (scratchpadSource) services.neighbours.scratchpad = scratchpadSource;
    if (withComments) {
      services.createCommentsCubit = [] {
        return std::make_shared<comments::CommentsCubit>(std::make_shared<comments::testing::FakeCommentRepository>());
      };
    }
    // The new screen is built before the assignment destroys the old one, so for a moment both
    // exist. Tests that change stored data between two screens call screen.reset() first, so the
    // old one is gone by then.
    screen = std::make_unique<EditorScreen>(QString::fromStdString(project), std::move(documentId), std::nullopt,
                                            std::move(services));
    screen->resize(width, height);
    screen->show();
    // Focus changes take effect only in the active window, and the key tests depend on the focus
    // widget.
    QApplication::setActiveWindow(screen.get());
    settle();
    return *screen;
  }
  // One pass may handle an event that posts another, so several passes let short chains finish. It
  // is no promise that longer work is done; use waitUntil with a condition for that.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // Appends to the first paragraph through the editor's own command, so the change takes the path
  // of an edit and not that of a replaced document. The text is put at the paragraph's length,
  // wherever the caret is.
  void type(const QString& text) {
    BravaEditorWidget* view = screen->editorView();
    ASSERT_TRUE(view);
    const auto* paragraph = dynamic_cast<const ParagraphNode*>(view->document().getNodeAt(0).get());
    ASSERT_TRUE(paragraph);
    view->editor().execute(std::make_shared<InsertTextRequest>(
        DocumentPosition::text(paragraph->id(), int(paragraph->text().plainText().size())), text));
    // Has the view pass its content on now, so that a save which follows the call sees the new
    // text.
    view->flushContent();
    settle();
  }
  // Writes to the database only. A screen that is already open has its document loaded, so call
  // this before open().
  void setDocumentMetadata(const char* id, const char* json) {
    ASSERT_TRUE(database::DocumentOperations(db()).updateDocumentMetadata(id, parseJson(std::string(json)).value()).ok());
  }
  void setProjectMetadata(const char* json) {
    ASSERT_TRUE(projects->updateProjectMetadata(project, parseJson(std::string(json)).value()).ok());
  }

  std::shared_ptr<projects::ProjectRepository> projects;
  std::string project;
  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::shared_ptr<editing::PendingSaves> pending;
  std::shared_ptr<binder::BinderBloc> binderBloc;
  std::shared_ptr<workspace::DesignThemeRepository> designThemes;
  std::shared_ptr<settings::ReadingGuideSettingsCubit> readingGuide;
  // Read again each time the screen asks, so a test may switch it while the screen is open and
  // then have the screen check again.
  bool aiConfigured = false;
  std::shared_ptr<editing::PinnedToolbarCubit> pinned;
  std::shared_ptr<EditorWritingChecks> writingChecks;
  bool withComments = false;
  std::shared_ptr<EditorSidePanelSource> scratchpadSource;
  std::shared_ptr<EditorQuickInsert> quickInsert;
  EditorNeighbours neighbours;
  // Null until open() and after a reset. TearDown destroys it explicitly, before the services it
  // points to.
  std::unique_ptr<EditorScreen> screen;
  std::vector<NavRoute> routes;
  bool followRoutes = false;  // the editor's routes change the screen's document
  std::shared_ptr<quick_switcher::QuickSwitcherCubit> switcher;
};

// A bookmarks panel that records what it is made and told with.
struct NavBookmarksSource : EditorSidePanelSource {
  // Gets an entry per panel built, with a copy of the arguments, so a test can later call the
  // callbacks as the panel would. A second entry means that the panel was rebuilt and not kept.
  std::vector<EditorSidePanelArgs> made;
  // Gets an entry each time a kept panel is given new arguments; an empty string stands for no
  // document.
  std::vector<std::string> told;
  QWidget* createPanel(QWidget* parent, const EditorSidePanelArgs& args) override {
    made.push_back(args);
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("navBookmarks"));
    return panel;
  }
  void updatePanel(QWidget*, const EditorSidePanelArgs& args) override { told.push_back(args.documentId.value_or("")); }
};

// Navigates from the open document d to one item of each kind and compares the requested route.
// Because followRoutes is off, the screen stays on d throughout, so each row types into d and
// looks for its save there.
TEST_F(EditorNavigationTest, DocumentsOpenWhereTheyBelong) {
  struct Case {
    const char* id;
    std::optional<NavRoute> route;  // none: read-through, the route stays
    // True where the target lies outside the editor, so the text has to be stored before the
    // writer leaves. False means that the row does not check for a save, not that none may happen.
    bool savesFirst;
  };
  const auto p = [](const char* key, const char* value) { return QMap<QString, QString>{{key, value}}; };
  const std::vector<Case> cases = {
      {"F", std::nullopt, false},
      {"c1", NavRoute{"characterProfile", p("characterId", "ch1")}, true},
      {"c2", NavRoute{"characters", {}}, true},
      {"l1", NavRoute{"locationProfile", p("locationId", "loc1")}, true},
      {"l2", NavRoute{"locations", {}}, true},
      {"o1", NavRoute{"organizations", {}}, true},
      {"o2", NavRoute{"organizationProfile", p("organizationId", "org2")}, true},
      {"r1", NavRoute{"researchViewer", p("documentId", "r1")}, true},
      // The binder keeps tabletop-tagged rows out of its list; the loaded document redirects instead.
      {"x1", NavRoute{"projectEditorDoc", p("documentId", "x1")}, false},
      {"s1", NavRoute{"projectEditorDoc", p("documentId", "s1")}, false},
      {"not-in-binder", NavRoute{"projectEditorDoc", p("documentId", "not-in-binder")}, false},
  };
  open(QStringLiteral("d"));
  ASSERT_TRUE(screen->editorBloc().loaded());
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    routes.clear();
    // Numbered per row, from " edit1" on, so that the save of an earlier row cannot satisfy the
    // check of a later one.
    const QString typed = QStringLiteral(" edit%1").arg(++n);
    type(typed);
    screen->navigation().navigateToDocument(c.id);
    settle();
    if (c.route) {
      ASSERT_EQ(routes.size(), 1u);
      EXPECT_EQ(routes[0], *c.route);
      // The folder row comes first and turns read-through on, so these rows also show that opening
      // an ordinary document does not leave the mode covering it.
      if (c.route->name == "projectEditorDoc") {
        EXPECT_FALSE(screen->readThroughMode().isActive());
      }
    } else {
      EXPECT_TRUE(routes.empty());
      EXPECT_TRUE(screen->readThroughMode().isActive());
    }
    if (c.savesFirst) {
      EXPECT_NE(stored("d").find(typed.toStdString()), std::string::npos);
    }
  }
}

TEST_F(EditorNavigationTest, ALoadedCompendiumOrFactionDocumentRedirects) {
  // Added after the binder was loaded, and tagged only in its metadata. The redirect therefore has
  // to come from the loaded document itself.
  add("item1", std::nullopt, 8, "chapter", false, R"({"ymraEntityType":"item"})");
  open(QStringLiteral("item1"));
  settle();
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes[0], (NavRoute{"compendiumProfile", {{"documentId", "item1"}}}));
  routes.clear();
  // The same screen is sent to another document. The organization row org1 mirrors x1, so the
  // redirect carries that row's id and not the document's.
  screen->changeRoute(QString::fromStdString(project), QStringLiteral("x1"), std::nullopt);
  settle();
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes[0], (NavRoute{"organizationProfile", {{"organizationId", "org1"}}}));
  routes.clear();
  // No organization row points at x2, so there is no profile to open and the list is shown
  // instead.
  screen->changeRoute(QString::fromStdString(project), QStringLiteral("x2"), std::nullopt);
  settle();
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes[0], (NavRoute{"organizations", {}}));
}

// Follows the mode through its ways in: a folder, the root and a selection. The documents the mode
// holds are compared with what the screen's hook was told to show.
TEST_F(EditorNavigationTest, ReadThroughReadsFoldersRootAndSelections) {
  // One entry per call of the hook. A null request, which means that the view is to go away, is
  // recorded as an empty list.
  std::vector<std::vector<std::string>> shown;
  std::function<void(const std::string&)> openFromView;
  open(QStringLiteral("d"));
  screen->hooks().showReadThrough = [&](const EditorReadThroughRequest* request) {
    std::vector<std::string> ids;
    if (request) {
      // A copy of the request's callback is kept so the test can open a document later, as a click
      // in the view would.
      openFromView = request->open;
      for (const auto& document : request->documents) ids.push_back(document.id);
    }
    shown.push_back(ids);
  };
  const auto ids = [&] {
    std::vector<std::string> out;
    for (const auto& document : screen->readThroughMode().documents()) out.push_back(document.id);
    return out;
  };
  // A document's own children are not read; a sub-folder's are.
  screen->navigation().navigateToDocument("F");
  // f1c is left out because its parent f1 is a document. S adds its children s1 and s2 but is not
  // listed itself, so the result holds readable documents only, in binder order.
  EXPECT_EQ(ids(), (std::vector<std::string>{"f1", "s1", "s2"}));
  EXPECT_EQ(screen->readThroughMode().title(), "F");
  EXPECT_EQ(shown.back(), ids());

  screen->menu().handleMenuAction("read_through");  // on: off again
  EXPECT_FALSE(screen->readThroughMode().isActive());
  EXPECT_TRUE(shown.back().empty());
  screen->menu().handleMenuAction("read_through");
  EXPECT_EQ(screen->readThroughMode().title(), "Root");
  // At the root only the top-level documents are read: f1, s1 and s2 stay out, as do the folders
  // themselves. x1 and x2 are missing as well, since the binder's list does not hold them.
  EXPECT_EQ(ids(), (std::vector<std::string>{"d", "c1", "c2", "l1", "o1", "r1", "l2", "o2"}));

  // The state is held in a variant and findDocument gives a pointer, so this line relies on the
  // binder being loaded and on s2 being in it. The mode receives a copy.
  screen->readThroughMode().enterWithDocuments({*std::get<binder::BinderLoaded>(binderBloc->state()).findDocument("s2")});
  EXPECT_EQ(screen->readThroughMode().title(), "Selection");

  // An unknown folder leaves the mode as it was.
  screen->readThroughMode().enterFolder("gone");
  EXPECT_EQ(screen->readThroughMode().title(), "Selection");

  // Opening a document from the view leaves the mode and opens it.
  ASSERT_TRUE(openFromView);
  routes.clear();
  // Both effects must come from this one call: the mode ends and the route is requested. With the
  // mode still on, the document would open behind the read-through view.
  openFromView("s2");
  EXPECT_FALSE(screen->readThroughMode().isActive());
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes[0], (NavRoute{"projectEditorDoc", {{"documentId", "s2"}}}));
}

// An open mode with no documents must still show something, so the test reads the visible labels
// and not just the mode's state.
TEST_F(EditorNavigationTest, AnEmptyFolderReadsAsEmptyOnTheScreen) {
  open(QStringLiteral("d"));
  screen->navigation().navigateToDocument("E");
  settle();
  ASSERT_TRUE(screen->readThroughMode().isActive());
  ReadThroughView* view = screen->readThroughMode().view();
  ASSERT_TRUE(view && view->isVisible());
  QStringList texts;
  // Labels that exist but are hidden are skipped; otherwise a message built in advance and never
  // shown would pass.
  for (QLabel* label : view->findChildren<QLabel*>()) {
    if (label->isVisible()) texts << label->text();
  }
  EXPECT_TRUE(texts.contains("No documents in this folder"));
  EXPECT_TRUE(texts.contains("Add documents to see them here"));
}

TEST_F(EditorNavigationTest, ProjectContextReachesTheEditor) {
  // The system is a string but no known one. It reads as none, and the font that follows is still
  // taken, unlike the wrong-kind case at the end of the test.
  setProjectMetadata(R"({"ttrpgSystem":"nonsense","fontFamily":"Lora"})");
  open(QStringLiteral("d"));
  EXPECT_EQ(screen->project().type(), projects::ProjectType::screenplay);
  EXPECT_EQ(screen->project().title(), "Book");
  EXPECT_EQ(screen->project().statBlockSystem(), std::nullopt);
  EXPECT_EQ(screen->project().fontFamily(), "Lora");
  ASSERT_TRUE(screen->editorView());
  EXPECT_EQ(screen->editorView()->inputs().fontFamily, "Lora");
  ASSERT_TRUE(screen->project().characters() && screen->project().locations());
  // Counts entity rows, not binder items: Ann and Bob make two although Bob has no document.
  // Likewise there is one location, because l2 has no row.
  ASSERT_EQ(screen->project().characters()->size(), 2u);
  EXPECT_EQ(screen->project().locations()->size(), 1u);

  // With nothing typed yet in a character cue, the project's names are all offered. They come in
  // capitals, so "Ann" from the row becomes "ANN".
  const auto cue = screen->formatting().smartTypeService().detectContext(0, QStringLiteral("characterName"), QString());
  ASSERT_TRUE(cue);
  EXPECT_EQ(cue->suggestions, QStringList({"ANN", "BOB"}));
  // The 5 is the length of "INT. ", so the caret stands right after the prefix, where a place name
  // belongs.
  const auto heading = screen->formatting().smartTypeService().detectContext(5, QStringLiteral("sceneHeading"), "INT. ");
  ASSERT_TRUE(heading);
  EXPECT_EQ(heading->suggestions, QStringList({"HARBOR"}));

  // The project's metadata is read by a screen when it opens, so the old screen goes, the row is
  // changed and a new screen reads it.
  screen.reset();
  setProjectMetadata(R"({"ttrpgSystem":"pathfinder2e","fontFamily":3})");
  open(QStringLiteral("d"));
  // The system is read before the font, so a number in place of the font leaves the system in
  // force and only the font unset.
  EXPECT_EQ(screen->project().statBlockSystem(), quick_insert::StatBlockSystem::pathfinder2e);
  EXPECT_EQ(screen->project().fontFamily(), std::nullopt);
  // A value of the wrong kind stops the reading there.
  screen.reset();
  // Here the system is a number. Reading ends at that entry, so the valid font after it is not
  // taken either, whereas the unknown string at the start of the test did not stop it.
  setProjectMetadata(R"({"ttrpgSystem":7,"fontFamily":"Lora"})");
  open(QStringLiteral("d"));
  EXPECT_EQ(screen->project().fontFamily(), std::nullopt);
}

// Checks which project settings the menu opens with, then that an insert which throws neither
// escapes to the caller nor blocks the next one.
TEST_F(EditorNavigationTest, QuickInsertOpensForTheProjectAndAFailedInsertIsReported) {
  auto registry = std::make_shared<quick_insert::QuickInsertRegistry>();
  quick_insert::registerQuickInsertCatalogues(*registry);
  const auto cubitOf = [&] {
    // The cast holds because makeEditorQuickInsert supplies the holder in this test. The member is
    // read at each call, so after quickInsert is replaced this gives the new holder's cubit.
    return static_cast<quick_insert::QuickInsertHolderAdapter&>(*quickInsert->holder).cubit();
  };
  const auto pressCtrlSlash = [&] {
    // The key goes to the inner view that takes the text input, so it travels the same path as a
    // key typed by the writer.
    QTest::keyClick(screen->editorView()->editorView(), Qt::Key_Slash, Qt::ControlModifier);
    settle();
  };

  quickInsert = quick_insert::makeEditorQuickInsert(registry);
  setProjectMetadata(R"({"ttrpgSystem":"pathfinder2e"})");
  open(QStringLiteral("d"));
  pressCtrlSlash();
  EXPECT_TRUE(cubitOf()->state().isMenuOpen);
  EXPECT_EQ(cubitOf()->state().projectType, projects::ProjectType::screenplay);
  EXPECT_EQ(cubitOf()->state().layoutType, screen->formatting().layoutType());
  EXPECT_EQ(cubitOf()->statBlockSystem(), quick_insert::StatBlockSystem::pathfinder2e);

  // A tabletop project without a system speaks Quests of Brightmoor's words.
  screen.reset();
  // Changes the type on the stored project and clears its metadata. This happens while no screen
  // is open, so the next one starts from the changed row.
  auto entity = projects->getProjectById(project).value().value();
  entity.projectType = projects::ProjectType::ttrpgModule;
  entity.metadata = std::nullopt;
  ASSERT_TRUE(projects->updateProject(entity).ok());
  setProjectMetadata("{}");
  // A fresh quick insert, so that neither the open menu nor the system of the first part can make
  // the second part pass.
  quickInsert = quick_insert::makeEditorQuickInsert(registry);
  open(QStringLiteral("d"));
  pressCtrlSlash();
  EXPECT_EQ(cubitOf()->state().projectType, projects::ProjectType::ttrpgModule);
  EXPECT_EQ(cubitOf()->statBlockSystem(), quick_insert::StatBlockSystem::qob);

  // An action that fails is told to the writer, and the next insert works.
  BravaEditorWidget& view = *screen->editorView();
  const QString first = view.document().getNodeAt(0)->id();
  // Gives the insert a definite place: a collapsed selection at the start of the first paragraph.
  view.editor().execute(std::make_shared<ChangeSelectionRequest>(
      DocumentSelection::collapsed(DocumentPosition::text(first, 0)), SelectionChangeType::placeCaret, "test"));
  quick_insert::QuickInsertItem failing;
  failing.id = "broken";
  // Throws before it returns a future. The error therefore comes up inside choose() itself, which
  // has to catch it and not only look at the future's outcome.
  failing.onInsert = [](const quick_insert::QuickInsertContext&) -> QFuture<void> {
    throw std::runtime_error("no such node");
  };
  // Must exist before the failing call, as it is there to see the messages written during it.
  LogCapture log;
  screen->quickInsert().choose(failing);
  EXPECT_EQ(screen->lastNotice(), "Could not insert the block. Please try again.");
  EXPECT_TRUE(log.contains("EditorScreen.onQuickInsertItemSelected error: no such node"));
  // The menu must close after a failure too; left open, it would go on standing over the text.
  EXPECT_FALSE(cubitOf()->state().isMenuOpen);

  // Counted after the failure, so exactly one more node shows that the working insert ran once and
  // that the failed one added nothing later.
  const int nodes = view.document().nodeCount();
  screen->quickInsert().choose(*registry->items()[0]);
  settle();
  EXPECT_EQ(view.document().nodeCount(), nodes + 1);
}

TEST_F(EditorNavigationTest, DesignPreviewNeedsATheme) {
  designThemes = std::make_shared<workspace::DesignThemeRepository>(*prefs);
  // A second object over the same store. It sees what the screen has written, so the checks below
  // compare the stored setting and not only the screen's own flag.
  editing::EditorDesignPreferences preview(prefs);
  open(QStringLiteral("d"));
  screen->toggleDesignPreview();
  EXPECT_EQ(screen->lastNotice(), "Visit the Design tab to set up a theme first");
  EXPECT_FALSE(screen->project().isDesignPreviewEnabled());
  // A refused toggle must not be stored either, or the next screen would open in a preview that
  // has no theme.
  EXPECT_FALSE(preview.isDesignPreviewEnabled(QString::fromStdString(project)));

  // A default-built theme is enough: what counts is that an active one is stored. The open screen
  // finds it at the next toggle, without being reopened.
  ASSERT_TRUE(designThemes->saveActiveTheme(project, workspace::DesignTheme{}).ok());
  screen->toggleDesignPreview();
  EXPECT_TRUE(screen->project().isDesignPreviewEnabled());
  EXPECT_TRUE(preview.isDesignPreviewEnabled(QString::fromStdString(project)));
  EXPECT_TRUE(screen->editorView()->inputs().designTheme.has_value());
  // Reopening restores it.
  screen.reset();
  // The new screen has only the store to go by, so the preview being on shows that the setting was
  // written and is read at opening.
  open(QStringLiteral("d"));
  EXPECT_TRUE(screen->project().isDesignPreviewEnabled());
  screen->toggleDesignPreview();
  EXPECT_FALSE(screen->editorView()->inputs().designTheme.has_value());
  EXPECT_FALSE(preview.isDesignPreviewEnabled(QString::fromStdString(project)));
}

TEST_F(EditorNavigationTest, AiChatShowsTheSetUpHintUntilAProviderIsThere) {
  open(QStringLiteral("d"));
  EXPECT_FALSE(screen->project().isAiConfigured());
  // Without a provider the entry shows the hint and does not hide it, so a second choice leaves
  // the panel open where an ordinary panel would close.
  screen->menu().handleMenuAction("ai_chat");
  screen->menu().handleMenuAction("ai_chat");  // not configured: stays shown
  EXPECT_TRUE(screen->menu().isPanelOpen(EditorPanel::aiChat));
  QWidget* hint = screen->panelsLayout()->aiNotConfiguredPanel();
  ASSERT_TRUE(hint);
  EXPECT_TRUE(hint->isVisible());

  aiConfigured = true;
  // The screen does not notice the changed flag by itself; this has it ask again. After that the
  // entry is a plain toggle, and since the panel is open the next choice closes it.
  screen->project().checkAiConfigured();
  screen->menu().handleMenuAction("ai_chat");
  EXPECT_FALSE(screen->menu().isPanelOpen(EditorPanel::aiChat));
}

TEST_F(EditorNavigationTest, OnANarrowWindowTheAiHintOpensInASheet) {
  open(QStringLiteral("d"), 600, 1000);
  ASSERT_TRUE(screen->isCompactLayout());
  screen->menu().handleMenuAction("ai_chat");
  settle();
  ModalLayer* layer = ModalLayer::openOver(screen.get());
  ASSERT_TRUE(layer);
  ASSERT_TRUE(layer->findChild<QWidget*>("aiNotConfigured"));
  const int height = layer->panelGeometry().height();
  // A range and not one value, since the sheet's height depends on its content: it must not shrink
  // to a strip nor cover the whole window of 1000.
  EXPECT_GE(height, 340);
  EXPECT_LE(height, 850);
  // In the compact layout the sheet alone shows the hint. The panel's flag stays off, so a window
  // made wide later has no panel left open by this.
  EXPECT_FALSE(screen->menu().isPanelOpen(EditorPanel::aiChat));
  // A point near the corner lies on the layer outside the panel, and a click there closes the
  // sheet.
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
  settle();
  EXPECT_FALSE(ModalLayer::openOver(screen.get()));
}

TEST_F(EditorNavigationTest, ABookmarkOpensThroughTheScreenAndTheKeptPanelFollows) {
  auto bookmarks = std::make_shared<NavBookmarksSource>();
  neighbours.bookmarks = bookmarks;
  open(QStringLiteral("d"));
  screen->menu().handleMenuAction("bookmarks");
  settle();
  ASSERT_EQ(bookmarks->made.size(), 1u);
  EXPECT_EQ(bookmarks->made[0].documentId, std::optional<std::string>("d"));
  EXPECT_EQ(bookmarks->made[0].projectId, project);
  ASSERT_TRUE(bookmarks->made[0].onNavigateToDocument);
  // Calls what the panel was given, as a click on a bookmark would. Only the route is requested
  // here; the test answers for the router below.
  bookmarks->made[0].onNavigateToDocument("s1");
  ASSERT_FALSE(routes.empty());
  EXPECT_EQ(routes.back(), (NavRoute{"projectEditorDoc", {{"documentId", "s1"}}}));
  // The router's answer: the same screen on the new document, the panel kept and told.
  screen->changeRoute(QString::fromStdString(project), QStringLiteral("s1"), std::nullopt);
  settle();
  // Still one panel made and one message told: the panel was kept across the change of document.
  // Rebuilding it would lose whatever state the panel holds, such as its scroll position.
  EXPECT_EQ(bookmarks->made.size(), 1u);
  EXPECT_EQ(bookmarks->told, std::vector<std::string>{"s1"});
}

TEST_F(EditorNavigationTest, OnANarrowWindowBookmarksOpenInASheetAndLeadToTheSplitPane) {
  auto bookmarks = std::make_shared<NavBookmarksSource>();
  neighbours.bookmarks = bookmarks;
  std::vector<std::string> loaded;
  open(QStringLiteral("d"), 600, 1000);
  // Takes the place of loading the second pane, so the test sees which document was asked for
  // without a real pane.
  screen->hooks().loadSecondaryDocument = [&](const std::string& id) { loaded.push_back(id); };
  ASSERT_TRUE(screen->isCompactLayout());
  screen->menu().handleMenuAction("bookmarks");
  settle();
  ModalLayer* layer = ModalLayer::openOver(screen.get());
  ASSERT_TRUE(layer);
  ASSERT_TRUE(layer->findChild<QWidget*>("navBookmarks"));
  ASSERT_EQ(bookmarks->made.size(), 1u);
  // On a narrow window the choice closes the sheet and sends the document to the split pane, so
  // there is no route to check.
  bookmarks->made[0].onNavigateToDocument("s2");
  settle();
  EXPECT_FALSE(ModalLayer::openOver(screen.get()));
  EXPECT_EQ(loaded, std::vector<std::string>{"s2"});
}

// What the menu can change, read at once.
struct NavScreenFacts {
  // Filled by position in the test below, so a new field needs its value at the same place in that
  // list. Equality compares all fields, which lets one check cover them together.
  bool split, readThrough, bionic, smartProse, aiChat, sceneNumbers, gutter, focus, sheet;
  std::array<bool, kEditorPanelCount> panels;
  exporting::WritingLayoutType layout;
  // Only the number of requests is kept; any new request makes it differ, wherever it leads.
  std::size_t routes;
  friend bool operator==(const NavScreenFacts&, const NavScreenFacts&) = default;
};

TEST_F(EditorNavigationTest, InertAndUnknownMenuEntriesChangeNothing) {
  // The dialogs', the review's and the writing checks' entries are their own tests'.
  const QStringList inert = {"keyboard_shortcuts", "tts", "export_ymra", "share", "customize_toolbar", "no_such_id"};
  for (const int width : {1280, 600}) {
    open(QStringLiteral("d"), width, 1000);
    // Reads the screen anew at each call. It captures by reference and uses the loaded document
    // without a check, which holds here because d is open.
    const auto facts = [&] {
      NavScreenFacts f{screen->split().isSplitView(), screen->readThroughMode().isActive(), screen->menu().isBionicPreview(),
                       screen->formatting().isSmartTypeInProse(), screen->menu().isPanelOpen(EditorPanel::aiChat), screen->formatting().showsSceneNumbers(),
                       screen->formatting().sceneNumberData().enabled(), screen->editorBloc().loaded()->focusModeEnabled,
                       ModalLayer::openOver(screen.get()) != nullptr, {}, screen->formatting().layoutType(), routes.size()};
      for (int i = 0; i < kEditorPanelCount; ++i) f.panels[std::size_t(i)] = screen->isPanelOpen(EditorPanel(i));
      return f;
    };
    // Taken once before the loop and not before each entry, so changes cannot build up unnoticed
    // from one entry to the next.
    const NavScreenFacts before = facts();
    for (const QString& id : inert) {
      SCOPED_TRACE(id.toStdString() + " at " + std::to_string(width));
      screen->menu().handleMenuAction(id);
      settle();
      EXPECT_EQ(facts(), before);
    }
  }
}

// Everything the menu can change on the screen, by name, so a row can say what it changed.
std::map<std::string, std::string> navMenuFacts(EditorScreen& s, const std::vector<NavRoute>& routes,
                                                const settings::ReadingGuideSettingsCubit& guide,
                                                const std::string& checks) {
  // Indexed by the numeric value of EditorPanel, so the names must stand in the order of that
  // enumeration. A panel added in the middle without its name here would shift the labels of those
  // after it.
  static const char* const panelNames[kEditorPanelCount] = {"annotations", "comments", "scratchpad",
                                                            "crossRef",    "aiChat",   "styleAnalysis",
                                                            "bookmarks",   "sceneNav", "dialogueStats"};
  std::map<std::string, std::string> f;
  const auto flag = [](bool on) { return std::string(on ? "on" : "off"); };
  f["split"] = flag(s.split().isSplitView());
  f["readThrough"] = flag(s.readThroughMode().isActive());
  f["bionic"] = flag(s.menu().isBionicPreview());
  f["smartProse"] = flag(s.formatting().isSmartTypeInProse());
  f["aiChat"] = flag(s.menu().isPanelOpen(EditorPanel::aiChat));
  f["sceneNumbers"] = flag(s.formatting().showsSceneNumbers());
  f["gutter"] = flag(s.formatting().sceneNumberData().enabled());
  // Null when the screen has no document. The facts below then fall back to "off" or an empty
  // text, so the same function serves the runs without a document.
  const EditorLoaded* loaded = s.editorBloc().loaded();
  f["focus"] = flag(loaded && loaded->focusModeEnabled);
  // Indexed by the layout's numeric value, so this list has to follow the order of
  // WritingLayoutType.
  static const char* const layouts[] = {"prose", "screenplay", "stagePlay"};
  f["layout"] = layouts[int(s.formatting().layoutType())];
  const std::optional<Json>& metadata = loaded ? loaded->document.metadata : std::nullopt;
  const Json* preset = metadata ? jsonFind(*metadata, "layoutPresetId") : nullptr;
  // A missing preset and one that is not a string both read as empty, so taking the preset away
  // shows up as "preset=" in a changes text.
  f["preset"] = preset && preset->is_string() ? preset->get<std::string>() : "";
  f["route"] = routes.empty() ? "" : routes.back().name.toStdString();
  for (int i = 0; i < kEditorPanelCount; ++i) {
    const auto panel = EditorPanel(i);
    // The flag says that the panel is wanted, the next fact that its view can be seen. They differ
    // for a panel that has no view yet: the flag changes and nothing is shown.
    f[std::string("flag:") + panelNames[i]] = flag(s.isPanelOpen(panel));
    QWidget* view = s.panelsLayout() ? s.panelsLayout()->panelView(panel) : nullptr;
    f[std::string("shown:") + panelNames[i]] = flag(view && view->isVisible());
  }
  f["sheet"] = ModalLayer::openOver(&s) ? "open" : "";
  std::string dialogs;
  // Searches all dialogs below the screen and joins the visible ones, so two dialogs at once give
  // a text that matches no single expected name.
  for (const QDialog* dialog : s.findChildren<QDialog*>()) {
    if (!dialog->isVisible()) continue;
    // A dialog without an object name is listed by its class name, namespace included, which is
    // why the styles row expects such a long text.
    dialogs += dialog->objectName().isEmpty() ? dialog->metaObject()->className() : dialog->objectName().toStdString();
  }
  f["dialog"] = dialogs;
  f["guide"] = std::to_string(int(guide.state().settings.mode));
  f["revision"] = flag(s.review().revisionModeCubit().state().isActive);
  f["soloReview"] = s.review().soloReviewCubit().state().index() == 0 ? "idle" : "started";
  f["styleAnalysis"] = flag(s.writingChecks().styleAnalysisShown());
  f["notice"] = s.lastNotice().toStdString();
  f["checks"] = checks;
  return f;
}

// What the menu row changed, as "name=value" in name order.
std::string navMenuChanges(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after) {
  std::string changed;
  // Both maps come from navMenuFacts and have the same keys, so at() finds each one. The map is
  // sorted by key, which fixes the order in the expected texts: for the comments entry
  // "flag:comments=on shown:comments=on".
  for (const auto& [key, value] : after) {
    if (before.at(key) == value) continue;
    if (!changed.empty()) changed += ' ';
    changed += key + "=" + value;
  }
  return changed;
}

TEST_F(EditorNavigationTest, EveryMenuIdOnAWideAndACompactWindow) {
  // An empty text means that the entry must change nothing. The texts are compared whole, so a
  // side effect that is not listed fails the row as well.
  struct Case {
    const char* id;
    const char* wide;     // what changes on a wide window
    const char* compact;  // and on a compact one
    bool script = false;  // the document is a screenplay
  };
  // Sheets open on compact windows only for the panels that exist; scratchpad, cross-references and
  // bookmarks have no view yet, so their flags change and nothing is shown.
  const std::vector<Case> cases = {
      {"help", "dialog=tutorialDialog sheet=open", "dialog=tutorialDialog sheet=open"},
      {"keyboard_shortcuts", "", ""},
      {"read_through", "readThrough=on", "readThrough=on"},
      {"split_view", "split=on", "split=on"},
      {"bionic_preview", "bionic=on", "bionic=on"},
      {"quick_ref_panel", "sheet=open", "sheet=open"},
      {"annotations_panel", "flag:annotations=on shown:annotations=on", "sheet=open"},
      {"add_comment", "notice=Highlight the text you want to comment on, then try again",
       "notice=Highlight the text you want to comment on, then try again"},
      {"comments", "flag:comments=on shown:comments=on", "sheet=open"},
      {"grammar", "dialog=grammarPrivacyNotice", "dialog=grammarPrivacyNotice"},
      {"style_analysis", "checks=style flag:styleAnalysis=on styleAnalysis=on",
       "checks=style flag:styleAnalysis=on styleAnalysis=on"},
      {"consistency", "checks=aiSettings", "checks=aiSettings"},
      {"ai_chat", "aiChat=on flag:aiChat=on", "sheet=open"},
      {"scratchpad", "flag:scratchpad=on", ""},
      {"cross_ref", "flag:crossRef=on", ""},
      {"bookmarks", "flag:bookmarks=on", ""},
      {"scene_nav", "flag:sceneNav=on shown:sceneNav=on", "sheet=open"},
      {"dialogue_stats", "flag:dialogueStats=on shown:dialogueStats=on", "sheet=open"},
      {"scene_numbers", "sceneNumbers=on", "sceneNumbers=on"},
      {"scene_numbers", "gutter=on sceneNumbers=on", "gutter=on sceneNumbers=on", true},
      {"reading_guide", "guide=2", "guide=2"},
      {"tts", "", ""},
      {"focus_mode", "focus=on", "focus=on"},
      {"export_nav", "route=compile", "route=compile"},
      {"export_ymra", "", ""},
      {"co_editing", "notice=Sign in to start a co-editing session.", "notice=Sign in to start a co-editing session."},
      {"edit_properties", "sheet=open", "sheet=open"},
      {"snapshots", "sheet=open", "sheet=open"},
      {"solo_review", "soloReview=started", "soloReview=started"},
      {"save_as_template", "", ""},
      {"export", "route=compile", "route=compile"},
      {"share", "", ""},
      {"revision_mode", "revision=on", "revision=on"},
      {"writing_mode_prose", "", ""},
      {"writing_mode_prose", "layout=prose preset=", "layout=prose preset=", true},
      {"writing_mode_screenplay", "layout=screenplay preset=screenplay", "layout=screenplay preset=screenplay"},
      {"writing_mode_stagePlay", "layout=stagePlay preset=stage_play", "layout=stagePlay preset=stage_play"},
      {"smart_type_prose", "smartProse=on", "smartProse=on"},
      {"edit_stat_block", "notice=Place cursor on a stat block to edit it",
       "notice=Place cursor on a stat block to edit it"},
      {"document_font", "sheet=open", "sheet=open"},
      {"project_font", "sheet=open", "sheet=open"},
      {"named_styles", "dialog=tellwick::editor::ManageStylesDialog", "dialog=tellwick::editor::ManageStylesDialog"},
      {"customize_toolbar", "", ""},
      {"no_such_id", "", ""},
  };
  // The writing checks below append to this when they are called, so it appears among the facts,
  // and "checks=style" means that the style analysis ran exactly once.
  std::string checks;
  auto writing = std::make_shared<EditorWritingChecks>();
  writing->analyzeStyle = [&](const std::string&) { checks += "style"; };
  // With grammar off, the entry has to show the privacy notice first. If it switched grammar on
  // directly, "grammar" would appear in checks and the row would fail.
  writing->grammarEnabled = [] { return false; };
  writing->toggleGrammar = [&] { checks += "grammar"; };
  // A successful answer that holds no provider. The consistency entry then leads to the AI
  // settings, hence "checks=aiSettings" in its row.
  writing->chooseProvider = [] {
    return QtFuture::makeReadyFuture(Result<std::shared_ptr<ai::AiProvider>, QString>(std::shared_ptr<ai::AiProvider>()));
  };
  writing->consistencyViews = ai::makeConsistencyCheckDialogs();
  writing->openAiSettings = [&](QWidget*, std::function<void()>) { checks += "aiSettings"; };
  writingChecks = writing;
  withComments = true;
  // Opens a screen, runs one entry and returns the text of what changed. Both readings happen
  // while the screen is open, and the screen is gone when the text is returned.
  const auto run = [&](const QString& id, std::optional<QString> document, int width) {
    // Each row starts from the same stored state.
    prefs = std::make_shared<InMemoryPreferenceStore>();
    readingGuide = std::make_shared<settings::ReadingGuideSettingsCubit>(prefs);
    // Emptied before the screen opens, so the first reading starts without entries left over from
    // the row before.
    checks.clear();
    routes.clear();
    open(std::move(document), width, 1000);
    // Read after opening, so whatever the opening itself sets up is in both readings and drops out
    // of the comparison.
    const auto before = navMenuFacts(*screen, routes, *readingGuide, checks);
    screen->menu().handleMenuAction(id);
    settle();
    const std::string changed = navMenuChanges(before, navMenuFacts(*screen, routes, *readingGuide, checks));
    // An open sheet is ended before the screen under it is destroyed.
    if (ModalLayer* layer = ModalLayer::openOver(screen.get())) layer->finish();
    // The screen uses the reading guide's cubit, so it goes before the cubit is closed.
    screen.reset();
    readingGuide->close();
    settle();
    return changed;
  };
  for (const Case& c : cases) {
    for (const int width : {1280, 600}) {
      SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(width) + (c.script ? " in a screenplay" : ""));
      // Written for each run because the database, unlike the preferences, is shared by all rows:
      // a writing mode entry may have stored a preset that the next row must not start with.
      setDocumentMetadata("d", c.script ? R"({"layoutPresetId":"screenplay"})" : "{}");
      // The two widths lie on either side of 900, so 1280 takes the wide text and 600 the compact
      // one.
      EXPECT_EQ(run(c.id, QStringLiteral("d"), width), width > 900 ? c.wide : c.compact);
    }
  }
  // The entries that need a loaded document do nothing without one.
  for (const char* id : {"style_analysis", "tts", "co_editing", "edit_properties", "snapshots", "solo_review",
                         "save_as_template", "named_styles"}) {
    for (const int width : {1280, 600}) {
      SCOPED_TRACE(std::string(id) + " without a document at " + std::to_string(width));
      // An empty text covers notices, dialogs and sheets as well: these entries may not even
      // report that a document is missing.
      EXPECT_EQ(run(id, std::nullopt, width), "");
    }
  }
}

TEST_F(EditorNavigationTest, WorkingMenuEntriesHaveTheirEffect) {
  // Has to exist before open(), which hands the services over.
  readingGuide = std::make_shared<settings::ReadingGuideSettingsCubit>(prefs);
  open(QStringLiteral("d"));
  bool splitShown = false;
  // Records what the screen tells its surroundings, next to the controller's own state and the app
  // bar's input, because all three have to agree.
  screen->hooks().splitViewChanged = [&](bool on) { splitShown = on; };

  screen->menu().handleMenuAction("split_view");
  EXPECT_TRUE(screen->split().isSplitView());
  EXPECT_TRUE(splitShown);
  EXPECT_TRUE(screen->appBar()->inputs().isSplitView);

  // Scene numbers fill the margin only in scripts and empty it when switched off.
  screen->menu().handleMenuAction("writing_mode_prose");
  // The wish to see numbers and the filled margin are separate. In prose this switches on the wish
  // alone, the change to screenplay then fills the margin, and the next choice of the entry
  // empties it.
  screen->menu().handleMenuAction("scene_numbers");
  EXPECT_FALSE(screen->formatting().sceneNumberData().enabled());
  EXPECT_TRUE(screen->formatting().showsSceneNumbers());
  screen->menu().handleMenuAction("writing_mode_screenplay");
  EXPECT_TRUE(screen->formatting().sceneNumberData().enabled());
  screen->menu().handleMenuAction("scene_numbers");
  EXPECT_FALSE(screen->formatting().sceneNumberData().enabled());
  EXPECT_TRUE(screen->formatting().sceneNumberData().entries()->empty());

  // Looks up the loaded document at each call. The bloc may replace its state when the metadata
  // changes, so a reference kept from an earlier call could be out of date.
  const auto preset = [&]() -> std::optional<std::string> {
    const auto& metadata = screen->editorBloc().loaded()->document.metadata;
    const Json* id = metadata ? jsonFind(*metadata, "layoutPresetId") : nullptr;
    return id && id->is_string() ? std::optional(id->get<std::string>()) : std::nullopt;
  };
  // The preset arrives in the bloc's state through the event loop, whereas the margin above has
  // already changed within the call.
  settle();
  EXPECT_EQ(preset(), "screenplay");
  screen->menu().handleMenuAction("writing_mode_prose");
  settle();
  // Prose is stored as no preset at all and not as a preset named prose.
  EXPECT_EQ(preset(), std::nullopt);

  using settings::ReadingGuideMode;
  screen->menu().handleMenuAction("reading_guide");
  EXPECT_EQ(readingGuide->state().settings.mode, ReadingGuideMode::highlight);
  // Sets a mode that the menu entry does not choose itself. The entry then turns the guide off, so
  // it switches between off and on and does not step through the modes.
  readingGuide->setMode(ReadingGuideMode::focusParagraph);
  screen->menu().handleMenuAction("reading_guide");
  EXPECT_EQ(readingGuide->state().settings.mode, ReadingGuideMode::off);

  screen->menu().handleMenuAction("focus_mode");
  settle();
  EXPECT_TRUE(screen->editorBloc().loaded()->focusModeEnabled);
  // Leaves focus mode again, so the entries after it run on the ordinary screen.
  screen->menu().handleMenuAction("focus_mode");
  settle();

  screen->menu().handleMenuAction("smart_type_prose");
  EXPECT_TRUE(screen->formatting().isSmartTypeInProse());
  screen->menu().handleMenuAction("bionic_preview");
  EXPECT_TRUE(screen->menu().isBionicPreview());
  screen->menu().handleMenuAction("comments");
  EXPECT_TRUE(screen->isPanelOpen(EditorPanel::comments));

  // Two entries lead to the same route. The list is emptied for each, so a count of one also rules
  // out a doubled request.
  for (const char* id : {"export_nav", "export"}) {
    routes.clear();
    screen->menu().handleMenuAction(id);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].name, "compile");
  }

  // Help shows the editor's tutorial, seen or not.
  screen->menu().handleMenuAction("help");
  settle();
  ModalLayer* help = ModalLayer::openOver(screen.get());
  ASSERT_TRUE(help);
  // Ends the help layer, so that it is gone before TearDown destroys the screen.
  help->finish();
}

TEST_F(EditorNavigationTest, ThePinnedButtonsFollowTheStoredChoice) {
  struct Case {
    const char* name;
    // No value means that the key was never written, and the default buttons appear. An empty list
    // is a choice the writer made and gives no buttons.
    std::optional<std::vector<std::string>> stored;
    QStringList tooltips;
  };
  const std::vector<Case> cases = {
      // Bookmarks, pinned by default, has no place until the bookmarks panel is given.
      {"nothing stored", std::nullopt, {"Focus Mode", "Comments", "Scene Navigator"}},
      {"an unknown id is dropped", std::vector<std::string>{"no_such_action", "split_view"}, {"Split View"}},
      {"an empty list", std::vector<std::string>{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs = std::make_shared<InMemoryPreferenceStore>();
    if (c.stored) {
      // Written before the cubit is built below, so the cubit finds the choice from its start.
      ASSERT_TRUE(prefs->setStringList("editor_pinned_toolbar", *c.stored).ok());
    }
    pinned = std::make_shared<editing::PinnedToolbarCubit>(prefs);
    open(QStringLiteral("d"));
    QStringList tooltips;
    // Tooltips are gathered in the order of the bar, so the comparison covers order and number as
    // well as presence.
    for (IconButton* button : screen->appBar()->pinnedButtons()) tooltips << button->toolTip();
    EXPECT_EQ(tooltips, c.tooltips);
    // The screen goes before the cubit that its bar follows is closed.
    screen.reset();
    pinned->close();
  }
}

TEST_F(EditorNavigationTest, PinnedButtonsRunTheirMenuEntries) {
  ASSERT_TRUE(prefs->setStringList("editor_pinned_toolbar", {"split_view", "focus_mode"}).ok());
  pinned = std::make_shared<editing::PinnedToolbarCubit>(prefs);
  open(QStringLiteral("d"));
  const auto& buttons = screen->appBar()->pinnedButtons();
  ASSERT_EQ(buttons.size(), 2u);
  // The buttons stand in the stored order, so index 0 is split_view and index 1 is focus_mode.
  buttons[0]->click();
  EXPECT_TRUE(screen->split().isSplitView());
  buttons[1]->click();
  // Focus mode goes through the editor bloc and needs the event loop, while the split view has
  // changed as soon as the click returns.
  settle();
  EXPECT_TRUE(screen->editorBloc().loaded()->focusModeEnabled);
  pinned->close();
}

TEST_F(EditorNavigationTest, ScratchpadItemBecomesABinderDocumentAndAnswersWithItsId) {
  open(QStringLiteral("d"));
  // Title, body, short description and target kind, in that order. The checks below find the
  // title, the description as synopsis and the target as document type.
  const scratchpad::ConversionPreparation item{QStringLiteral("Idea"), QStringLiteral("Body text"),
                                               QStringLiteral("Short"), scratchpad::ConversionTarget::note, {}};
  QFuture<scratchpad::ConversionOutcome> made = screen->binder().convertScratchpadItem(item);
  // The answer is a future that is completed through the event loop, so the test must keep events
  // running and not block on it.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return made.isFinished(); }));
  ASSERT_TRUE(made.result().created());
  const std::string id = *made.result().documentId;
  // The finished future does not promise that the binder's state already holds the document, so
  // that gets a wait of its own. The state may also be something other than loaded in between,
  // hence get_if.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] {
    const auto* binder = std::get_if<binder::BinderLoaded>(&binderBloc->state());
    return binder && binder->findDocument(id);
  }));
  const auto* document = std::get<binder::BinderLoaded>(binderBloc->state()).findDocument(id);
  EXPECT_EQ(document->title, "Idea");
  EXPECT_EQ(document->documentType, binder::DocumentType::note);
  EXPECT_EQ(document->synopsis, "Short");
  EXPECT_FALSE(document->isFolder);
  // A closed bloc can no longer take the request. The conversion has to answer at once with an
  // error, because a caller waiting for the future would otherwise never hear back.
  binderBloc->close();
  QFuture<scratchpad::ConversionOutcome> late = screen->binder().convertScratchpadItem(item);
  ASSERT_TRUE(late.isFinished());
  EXPECT_FALSE(late.result().created());
  EXPECT_EQ(late.result().error, "Failed to create document");
}

// The scratchpad's side panel is made by its own feature; the screen hands it the project, its
// close and the conversion through the screen's binder.
TEST_F(EditorNavigationTest, TheScratchpadPanelOpensFromTheMenuAndConvertsThroughTheBinder) {
  struct Source : EditorSidePanelSource {
    EditorSidePanelArgs args;
    int made = 0;
    QWidget* createPanel(QWidget* parent, const EditorSidePanelArgs& given) override {
      // Keeps a copy of the arguments, including the callbacks, so the test can play the panel's
      // part after createPanel has returned.
      args = given;
      ++made;
      auto* panel = new QLabel(QStringLiteral("notes"), parent);
      panel->setObjectName(QStringLiteral("fakeScratchpad"));
      return panel;
    }
  };
  auto source = std::make_shared<Source>();
  // Set before open(), which places it among the neighbours. The separate variable keeps the
  // concrete type, so its made and args stay within reach.
  scratchpadSource = source;
  open(QStringLiteral("d"));
  screen->menu().handleMenuAction(QStringLiteral("scratchpad"));
  settle();
  ASSERT_EQ(source->made, 1);
  QWidget* panel = screen->findChild<QWidget*>(QStringLiteral("fakeScratchpad"));
  ASSERT_TRUE(panel && panel->isVisible());
  EXPECT_EQ(source->args.projectId, project);
  EXPECT_EQ(source->args.projectType, projects::ProjectType::screenplay);
  ASSERT_TRUE(source->args.onScratchpadConvert);
  // Called as the panel would call it. The description is missing here, so an item without one
  // must convert too.
  QFuture<scratchpad::ConversionOutcome> made = source->args.onScratchpadConvert(
      {QStringLiteral("Elena"), QStringLiteral("A detective"), std::nullopt, scratchpad::ConversionTarget::character,
       {}});
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return made.isFinished(); }));
  ASSERT_TRUE(made.result().created());
  // As the outcome may arrive before the binder has the document, the test waits until the tree
  // can find the new id.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] {
    const auto* binder = std::get_if<binder::BinderLoaded>(&binderBloc->state());
    return binder && binder->findDocument(*made.result().documentId);
  }));
  // The panel is still a child of the screen after closing, so its visibility can be checked
  // through the same pointer.
  source->args.onClose();
  settle();
  EXPECT_FALSE(panel->isVisible());
}

// Entries that describe a document must not open anything while there is none, on either layout;
// comments are the exception on a narrow window.
TEST_F(EditorNavigationTest, DocumentPanelsWaitForADocument) {
  for (const int width : {1280, 600}) {
    SCOPED_TRACE(width);
    open(std::nullopt, width, 1000);
    int sheets = 0;
    // Counts the sheets that ask for content. Each gets a plain widget, so the count does not
    // depend on what the real panels need.
    screen->hooks().panelContent = [&](EditorPanel, std::function<void()>) -> QWidget* {
      ++sheets;
      return new QWidget;
    };
    for (const char* id : {"cross_ref", "scene_nav", "dialogue_stats"}) screen->menu().handleMenuAction(id);
    EXPECT_EQ(sheets, 0);
    EXPECT_FALSE(screen->isPanelOpen(EditorPanel::crossReferences));
    EXPECT_FALSE(screen->isPanelOpen(EditorPanel::sceneNavigator));
    EXPECT_FALSE(screen->isPanelOpen(EditorPanel::dialogueStats));
    // Bookmarks wait with their flag on a wide window.
    screen->menu().handleMenuAction("bookmarks");
    EXPECT_TRUE(screen->isPanelOpen(EditorPanel::bookmarks));
    // Comments open in a sheet on a narrow window, also without a document.
    screen->menu().handleMenuAction("comments");
    // The earlier entries opened no sheet, so the one counted at width 600 comes from the comments
    // entry. At 1280 comments do not use a sheet and the count stays 0.
    EXPECT_EQ(sheets, width < 900 ? 1 : 0);
    // Ends the sheet before the next round replaces the screen under it.
    if (QWidget* layer = ModalLayer::openOver(screen.get())) static_cast<ModalLayer*>(layer)->finish();
  }
}

TEST_F(EditorNavigationTest, SplitViewPanesAndTheirSaves) {
  open(QStringLiteral("d"));
  // The same document in both panes would have two editors writing one row, so the request is
  // refused with a notice and the split stays closed.
  screen->split().openBeside("d");
  EXPECT_EQ(screen->lastNotice(), "Document already open in the primary pane");
  EXPECT_FALSE(screen->split().isSplitView());

  std::vector<std::string> loaded;
  int secondarySaves = 0;
  // Switches the second pane between editable and read-only in the middle of the test, because the
  // hooks below look at it on each call.
  bool editable = true;
  BravaEditorWidgetInputs in;
  in.content = "Second";
  BravaEditorWidget second(in);
  EditorController secondary;
  secondary.attach(&second);
  screen->hooks().loadSecondaryDocument = [&](const std::string& id) { loaded.push_back(id); };
  // Null is the answer for a read-only second pane. The keyboard then falls back to the main
  // controller, even though the second pane is still the active one.
  screen->hooks().secondaryController = [&]() -> EditorController* { return editable ? &secondary : nullptr; };
  // False tells the screen that the second pane had nothing to save, so the save goes to the main
  // document instead.
  screen->hooks().saveSecondaryPane = [&] {
    if (!editable) return false;
    ++secondarySaves;
    return true;
  };
  screen->split().openBeside("s1");
  settle();
  EXPECT_TRUE(screen->split().isSplitView());
  EXPECT_EQ(loaded, std::vector<std::string>{"s1"});

  // From the bookmarks sheet: the open document keeps the sheet, another closes it.
  int closes = 0;
  // d is already in the main pane, so nothing opens and the sheet stays for another choice: closes
  // remains 0. For s2 the sheet closes once.
  screen->panelSheet().openBookmarkFromSheet("d", [&] { ++closes; });
  EXPECT_EQ(closes, 0);
  screen->panelSheet().openBookmarkFromSheet("s2", [&] { ++closes; });
  settle();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(loaded, (std::vector<std::string>{"s1", "s2"}));

  // From here Ctrl+S belongs to the second pane. The text typed next goes into the main one, so a
  // save of the wrong pane would show in the stored d.
  screen->split().activePaneChanged(editing::ActivePane::secondary);
  type(" main");
  // Built as a real Qt event and converted, so the test covers the conversion together with the
  // handler. The handler only reads it, so the same event serves twice.
  const QKeyEvent save(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(screen->keyboard().handler().handleKeyEvent(EditorKeyEvent::fromQt(save)), KeyEventResult::handled);
  EXPECT_EQ(secondarySaves, 1);
  // The main document's edit is still unsaved at this point, which makes the later check
  // meaningful: it can only be the second Ctrl+S that stores it.
  EXPECT_EQ(stored("d").find(" main"), std::string::npos);
  // A read-only secondary document: the keys act on the main editor.
  editable = false;
  EXPECT_EQ(screen->keyboard().handler().activeController(), &screen->controller());
  screen->keyboard().handler().handleKeyEvent(EditorKeyEvent::fromQt(save));
  EXPECT_NE(stored("d").find(" main"), std::string::npos);

  // Switching off with the right pane active makes the left one active; closing gives the editor the focus.
  screen->menu().handleMenuAction("split_view");
  // If the right pane stayed active after it is gone, keys would go on being sent to a pane that
  // nobody sees.
  EXPECT_EQ(screen->split().activePane(), editing::ActivePane::primary);
  screen->menu().handleMenuAction("split_view");
  EXPECT_EQ(screen->split().activePane(), editing::ActivePane::primary);
  // Moves the focus away from the editor first. Without this the last check could pass because the
  // editor had kept the focus all along.
  auto* elsewhere = new QLineEdit(screen.get());
  elsewhere->setFocus();
  screen->split().close();
  settle();
  EXPECT_FALSE(screen->split().isSplitView());
  EXPECT_TRUE(screen->editorView()->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(EditorNavigationTest, TheSecondPaneTakesTheProjectFontAndTheDesignPreview) {
  // The project and d get different fonts, and s1 gets none. "Lora" in the second pane therefore
  // shows that it takes the project's font and not the one in the pane beside it.
  setProjectMetadata(R"({"fontFamily":"Lora"})");
  ASSERT_TRUE(database::DocumentOperations(db())
                  .updateDocumentMetadata("d", parseJson(std::string(R"({"fontFamily":"Courier Prime"})")).value())
                  .ok());
  designThemes = std::make_shared<workspace::DesignThemeRepository>(*prefs);
  ASSERT_TRUE(designThemes->saveActiveTheme(project, workspace::DesignTheme{}).ok());
  open(QStringLiteral("d"));
  // With a database the split view can load a real second document, instead of handing the request
  // to a hook as in the test above.
  screen->split().setServices({.database = &db(), .aiEdits = nullptr, .researchFiles = nullptr});
  screen->toggleDesignPreview();
  ASSERT_TRUE(screen->project().isDesignPreviewEnabled());
  ASSERT_EQ(screen->editorView()->inputs().fontFamily, "Courier Prime");
  screen->split().openBeside("s1");
  // The pane's editor is made once its document is loaded. Until then the manager or its
  // controller's state may be null, so both are checked.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] {
    return screen->split().manager() && screen->split().manager()->secondaryController().state();
  }));
  // Asks the controller each time, since a change of the preview may give the pane other inputs or
  // another widget. Use it only after the wait above.
  const auto second = [&]() -> const BravaEditorWidgetInputs& {
    return screen->split().manager()->secondaryController().state()->inputs();
  };
  EXPECT_EQ(second().fontFamily, "Lora");
  EXPECT_TRUE(second().designTheme.has_value());
  // Switching the preview off and on again reaches the open second pane.
  screen->toggleDesignPreview();
  // The second pane is already open here, so the change has to reach it directly and not at its
  // next opening.
  EXPECT_FALSE(second().designTheme.has_value());
  screen->toggleDesignPreview();
  EXPECT_TRUE(second().designTheme.has_value());
}

TEST_F(EditorNavigationTest, KeysReachTheScreenThroughTheFocusedViews) {
  open(QStringLiteral("d"));
  // Keys are delivered to the focus widget, so the focus is given to the editor first and then
  // checked to lie inside its view.
  screen->controller().requestFocus();
  settle();
  QWidget* editor = QApplication::focusWidget();
  ASSERT_TRUE(editor && screen->editorView()->isAncestorOf(editor));

  // In a screenplay Tab cycles the caret paragraph's type and leaves its indent alone.
  screen->setWritingLayoutType(exporting::WritingLayoutType::screenplay);
  // Goes through the text view itself, where Tab has a meaning of its own. The type must change
  // and the indent stay 0; if both handled the key, the paragraph would be typed and indented.
  QTest::keyClick(editor, Qt::Key_Tab);
  const auto* paragraph = dynamic_cast<const ParagraphNode*>(screen->editorView()->document().getNodeAt(0).get());
  ASSERT_TRUE(paragraph);
  const QString* kind = paragraph->getMetadataValue(QStringLiteral("exportBlockType")).asString();
  ASSERT_TRUE(kind);
  EXPECT_EQ(*kind, "characterName");
  EXPECT_EQ(paragraph->indent(), 0);

  // Ctrl+S passes the editor and saves.
  type(" typed");
  // Sent to the current focus widget and checked in the database, so it covers the whole way from
  // key press to stored row.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  settle();
  EXPECT_NE(stored("d").find(" typed"), std::string::npos);

  // F11 from a text field outside the editor toggles focus mode.
  auto* field = new QLineEdit(screen->appBar());
  field->show();
  field->setFocus();
  settle();
  QTest::keyClick(field, Qt::Key_F11);
  settle();
  EXPECT_TRUE(screen->editorBloc().loaded()->focusModeEnabled);
}

TEST_F(EditorNavigationTest, KeysOnTheScreenAsATable) {
  using Layout = exporting::WritingLayoutType;
  // The place of the focus decides who gets a key: a field inside the editor's view counts as the
  // editor, one in the app bar does not.
  enum class Where { editor, fieldOutside, fieldInside };
  const auto ctrl = Qt::ControlModifier;
  const auto shift = Qt::ShiftModifier;
  struct Case {
    const char* name;
    Layout layout;
    Where where;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool repeat;
    // A window shortcut on the same keys fires only if nobody before it took the key. It therefore
    // shows whether a key was left alone, which the effect by itself could not tell.
    bool passedOn;  // reaches the window's own shortcut
    std::function<bool(EditorScreen&)> effect;  // what the key did; unset: nothing to check
    bool selectAll = false;
    bool inFocusMode = false;
  };
  const auto paragraph = [](EditorScreen& s) {
    return dynamic_cast<const ParagraphNode*>(s.editorView()->document().getNodeAt(0).get());
  };
  // Also asks for an indent of 0, so a Tab that changed the type and moved the paragraph as well
  // does not pass.
  const auto blockType = [paragraph](const char* type) {
    return [paragraph, type](EditorScreen& s) {
      const ParagraphNode* p = paragraph(s);
      const QString* kind = p ? p->getMetadataValue(QStringLiteral("exportBlockType")).asString() : nullptr;
      return kind && *kind == QLatin1String(type) && p->indent() == 0;
    };
  };
  // Wants the paragraph to exist and to have no type, so a missing paragraph does not count as
  // untyped.
  const auto untyped = [paragraph](EditorScreen& s) {
    const ParagraphNode* p = paragraph(s);
    return p && !p->getMetadataValue(QStringLiteral("exportBlockType")).asString();
  };
  const auto focusMode = [](bool on) {
    return [on](EditorScreen& s) { return s.editorBloc().loaded()->focusModeEnabled == on; };
  };
  const auto bold = [](bool on) {
    return [on](EditorScreen& s) { return s.editorView()->getFormattingState().isBold == on; };
  };
  // The rows' own texts end in a number, as in "text of keys15", so an exclamation mark at the end
  // can only be the typed one.
  const auto redone = [](EditorScreen& s) { return s.controller().getPlainText().value_or(QString()).endsWith(QLatin1String("!")); };
  const std::vector<Case> cases = {
      {"F11 toggles focus mode", Layout::prose, Where::editor, Qt::Key_F11, {}, false, false, focusMode(true)},
      {"a held F11 is never handled", Layout::prose, Where::editor, Qt::Key_F11, {}, true, true, focusMode(false)},
      {"F11 from a text field outside the editor", Layout::prose, Where::fieldOutside, Qt::Key_F11, {}, false, false,
       focusMode(true)},
      {"Escape with nothing open and focus mode off", Layout::prose, Where::editor, Qt::Key_Escape, {}, false, true,
       {}},
      {"Escape leaves focus mode", Layout::prose, Where::editor, Qt::Key_Escape, {}, false, false, focusMode(false),
       false, true},
      {"Ctrl+P is not the editor's", Layout::prose, Where::editor, Qt::Key_P, ctrl, false, true, {}},
      {"Ctrl+B in a text field outside the editor", Layout::prose, Where::fieldOutside, Qt::Key_B, ctrl, false, true,
       bold(false), true},
      {"Ctrl+B in a text field inside the editor", Layout::prose, Where::fieldInside, Qt::Key_B, ctrl, false, false,
       bold(true), true},
      {"Ctrl+3 in a screenplay", Layout::screenplay, Where::editor, Qt::Key_3, ctrl, false, false,
       blockType("characterName")},
      {"Ctrl+3 in prose", Layout::prose, Where::editor, Qt::Key_3, ctrl, false, true, untyped},
      {"keypad 3 in a screenplay", Layout::screenplay, Where::editor, Qt::Key_3, ctrl | Qt::KeypadModifier, false,
       true, untyped},
      {"Tab in a stage play from no type", Layout::stagePlay, Where::editor, Qt::Key_Tab, {}, false, false,
       blockType("sceneHeading")},
      {"Shift+Tab in a stage play from no type", Layout::stagePlay, Where::editor, Qt::Key_Backtab, shift, false,
       false, blockType("atRise")},
      {"Tab in a screenplay leaves the indent", Layout::screenplay, Where::editor, Qt::Key_Tab, {}, false, false,
       blockType("characterName")},
      {"Ctrl+Shift+Z redoes", Layout::prose, Where::editor, Qt::Key_Z, ctrl | shift, false, false, redone},
      {"Ctrl+Y redoes", Layout::prose, Where::editor, Qt::Key_Y, ctrl, false, false, redone},
      {"Ctrl+Shift+Y redoes", Layout::prose, Where::editor, Qt::Key_Y, ctrl | shift, false, false, redone},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A document of its own per row: the screen writes its edits when it goes.
    const std::string id = "keys" + std::to_string(++row);
    // The row number goes into the id and the sort order, which starts above those used in SetUp.
    add(id, std::nullopt, 20 + row);
    open(QString::fromStdString(id));
    int passed = 0;
    // The keypad flag is not part of the shortcut. For the keypad row it is plain Ctrl+3, and that
    // row expects the key to reach it.
    auto* windowKey = new QShortcut(QKeySequence(QKeyCombination(c.modifiers & ~Qt::KeypadModifier, Qt::Key(c.key))),
                                    screen.get());
    QObject::connect(windowKey, &QShortcut::activated, [&passed] { ++passed; });
    screen->setWritingLayoutType(c.layout);
    // Entered through the menu and checked, so that the Escape row starts with the mode really on.
    if (c.inFocusMode) {
      screen->menu().handleMenuAction("focus_mode");
      settle();
      ASSERT_TRUE(focusMode(true)(*screen));
    }
    BravaEditorWidget* view = screen->editorView();
    if (c.selectAll) {
      // The bold rows need a range, because the formatting state is read from what is selected. It
      // runs from 0 to the length of the paragraph's text.
      const ParagraphNode* p = paragraph(*screen);
      view->composer().setSelectionWithReason(
          DocumentSelection(DocumentPosition::text(p->id(), 0),
                            DocumentPosition::text(p->id(), int(p->text().plainText().size()))),
          QStringLiteral("test"));
    } else {
      view->composer().setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text(paragraph(*screen)->id(), 0)),
                                              QStringLiteral("test"));
    }
    QWidget* target = nullptr;
    if (c.where == Where::editor) {
      screen->controller().requestFocus();
    } else {
      // The parent alone makes the field an inside or an outside one. The field belongs to that
      // parent and goes with the screen.
      auto* field = new QLineEdit(c.where == Where::fieldInside ? static_cast<QWidget*>(view) : screen->appBar());
      field->show();
      field->setFocus();
    }
    settle();
    // Asked after settling, since the widget that ends up with the focus can be a child of the one
    // it was requested for.
    target = QApplication::focusWidget();
    ASSERT_TRUE(target);
    if (c.where == Where::editor) {
      ASSERT_TRUE(view->isAncestorOf(target));
    }
    // The preparation is chosen by the word "redoes" in the row's name. A new redo row needs that
    // word, or it starts with nothing to redo.
    if (std::string(c.name).find("redoes") != std::string::npos) {
      // Typed and undone by the writer's own keys.
      QTest::keyClick(target, Qt::Key_End);
      QTest::keyClicks(target, QStringLiteral("!"));
      settle();
      ASSERT_TRUE(redone(*screen));
      QTest::keyClick(target, Qt::Key_Z, ctrl);
      settle();
      // Both states are asserted, first with the mark and now without it, so the row's key can
      // only pass by bringing the text back.
      ASSERT_FALSE(redone(*screen));
    }
    // simulateEvent is used because it takes the repeat flag, which keyClick does not offer. Press
    // and release are sent separately, and only the press is marked as a repeat.
    QTest::simulateEvent(target, true, c.key, c.modifiers, QString(), c.repeat);
    QTest::simulateEvent(target, false, c.key, c.modifiers, QString(), false);
    settle();
    EXPECT_EQ(passed, c.passedOn ? 1 : 0);
    if (c.effect) {
      EXPECT_TRUE(c.effect(*screen));
    }
  }
}

// Every shortcut the Keyboard Shortcuts dialog lists for the editor, read
// from the dialog's own table, pressed on the widget that has the focus in
// the text (each alternative on a screen of its own), does what its row says;
// the routes that switch documents reach the screen inside the key, as the
// router's do. A row without a case here fails: a listed key nobody binds.
TEST_F(EditorNavigationTest, EveryShortcutTheDialogListsWorksFromTheText) {
  using Layout = exporting::WritingLayoutType;
  // Lets the next and previous document keys change the screen while their key event is still
  // being handled, the case in which a view could go away under its own handler.
  followRoutes = true;
  withComments = true;
  auto registry = std::make_shared<quick_insert::QuickInsertRegistry>();
  quick_insert::registerQuickInsertCatalogues(*registry);
  quickInsert = quick_insert::makeEditorQuickInsert(registry);
  // Has no entity sources: the row checks that the dialog appears, not what it finds.
  switcher = std::make_shared<quick_switcher::QuickSwitcherCubit>(
      std::make_shared<quick_switcher::QuickSwitcherService>(quick_switcher::QuickSwitcherService::EntitySources{}),
      timers);
  const auto text = [](EditorScreen& s) { return s.editorView() ? s.editorView()->getPlainText() : QString(); };
  // Empty when nothing is loaded, so it can be asked in the middle of a change of documents.
  const auto loadedId = [](EditorScreen& s) -> std::string {
    const EditorLoaded* loaded = s.editorBloc().loaded();
    return loaded ? loaded->document.id : std::string();
  };
  const auto state = [](EditorScreen& s) { return s.editorView()->getFormattingState(); };
  const auto exportType = [](EditorScreen& s) -> QString {
    const auto* p = dynamic_cast<const ParagraphNode*>(s.editorView()->document().getNodeAt(0).get());
    const QString* kind = p ? p->getMetadataValue(QStringLiteral("exportBlockType")).asString() : nullptr;
    return kind ? *kind : QString();
  };
  const auto routed = [this](const char* name) {
    return [this, name](EditorScreen&) { return !routes.empty() && routes.back().name == QLatin1String(name); };
  };
  // Accepts any widget type and treats a null pointer as not shown, so a dialog that was never
  // made gives false and not a crash.
  const auto shown = [](auto* widget) { return widget && widget->isVisible(); };
  // What is done before the key: the caret at the end of the text, all selected, words typed,
  // words typed and undone, or focus mode on. The clipboard is filled for every row, so that case
  // prepares nothing more and only says what the row relies on.
  enum class Before { caret, selectAll, typed, typedAndUndone, clipboard, focusMode };
  struct Case {
    Before before = Before::caret;
    std::function<bool(EditorScreen&)> outcome;
    Layout layout = Layout::prose;
    // Fixes a place in the tree where the neighbours are known. From s1 the next document is s2
    // and the previous one f1c, because the folder S that stands between them is passed over.
    const char* start = nullptr;  // a binder document to start in, else one of its own
  };
  // Captured by reference and renewed before each key, so the binder row can ask for a change
  // whichever way the panel started.
  bool binderShown = false;
  // Keyed by the action's text in the dialog's table, which must match exactly. After a change of
  // wording there, the entry is reported as having no case until the key here follows.
  const std::map<QString, Case> cases = {
      {"Save", {Before::typed, [&](EditorScreen& s) { return stored(loadedId(s)).find("typed") != std::string::npos; }}},
      {"New document", {Before::caret, [&](EditorScreen& s) { return shown(s.findChild<binder::AddDocumentDialog*>()); }}},
      {"Close document", {Before::caret, [](EditorScreen& s) { return s.editorAreaView() == "noDocument"; }}},
      {"Undo", {Before::typed, [&](EditorScreen& s) { return !text(s).contains("typed"); }}},
      {"Redo", {Before::typedAndUndone, [&](EditorScreen& s) { return text(s).contains("typed"); }}},
      {"Select all", {Before::caret, [](EditorScreen& s) {
         const auto& selection = s.editorView()->composer().selection();
         return selection && !selection->isCollapsed();
       }}},
      {"Cut", {Before::selectAll, [&](EditorScreen& s) {
         return QGuiApplication::clipboard()->text().startsWith("text of") && !text(s).contains("text of");
       }}},
      {"Copy", {Before::selectAll, [&](EditorScreen& s) {
         return QGuiApplication::clipboard()->text().startsWith("text of") && text(s).contains("text of");
       }}},
      {"Paste", {Before::clipboard, [&](EditorScreen& s) { return text(s).contains("pasted words"); }}},
      {"Bold", {Before::selectAll, [&](EditorScreen& s) { return state(s).isBold; }}},
      {"Italic", {Before::selectAll, [&](EditorScreen& s) { return state(s).isItalic; }}},
      {"Underline", {Before::selectAll, [&](EditorScreen& s) { return state(s).isUnderline; }}},
      {"Strikethrough", {Before::selectAll, [&](EditorScreen& s) { return state(s).isStrikethrough; }}},
      {"Insert / edit link", {Before::selectAll, [&](EditorScreen& s) { return shown(s.window()->findChild<LinkDialog*>()); }}},
      {"Add comment", {Before::selectAll, [&](EditorScreen& s) { return shown(s.window()->findChild<AddCommentDialog*>()); }}},
      {"Toggle annotation", {Before::selectAll, [&](EditorScreen& s) { return state(s).hasAnnotation; }}},
      {"Find in document", {Before::caret, [](EditorScreen& s) { return s.find().bar() && !s.find().keys()->isReplaceMode(); }}},
      {"Find & Replace", {Before::caret, [](EditorScreen& s) { return s.find().bar() && s.find().keys()->isReplaceMode(); }}},
      {"Project-wide search", {Before::caret, routed("search")}},
      {"Quick switcher (search all entities)", {Before::caret, [&](EditorScreen& s) { return shown(s.quickSwitcher().dialog()); }}},
      {"Toggle focus mode", {Before::caret, [](EditorScreen& s) { return s.editorBloc().loaded()->focusModeEnabled; }}},
      {"Exit focus mode / close overlay", {Before::focusMode, [](EditorScreen& s) { return !s.editorBloc().loaded()->focusModeEnabled; }}},
      {"Toggle binder panel", {Before::caret, [&](EditorScreen& s) { return s.binderTree() && s.binderTree()->isVisible() != binderShown; }}},
      {"Next document", {Before::caret, [&](EditorScreen& s) { return loadedId(s) == "s2"; }, Layout::prose, "s1"}},
      {"Previous document", {Before::caret, [&](EditorScreen& s) { return loadedId(s) == "f1c"; }, Layout::prose, "s1"}},
      {"Scene Heading", {Before::caret, [&](EditorScreen& s) { return exportType(s) == "sceneHeading"; }, Layout::screenplay}},
      {"Action", {Before::caret, [&](EditorScreen& s) { return exportType(s) == "action"; }, Layout::screenplay}},
      {"Character Name", {Before::caret, [&](EditorScreen& s) { return exportType(s) == "characterName"; }, Layout::screenplay}},
      {"Dialogue", {Before::caret, [&](EditorScreen& s) { return exportType(s) == "dialogue"; }, Layout::screenplay}},
      {"Parenthetical", {Before::caret, [&](EditorScreen& s) { return exportType(s) == "parenthetical"; }, Layout::screenplay}},
      {"Transition", {Before::caret, [&](EditorScreen& s) { return exportType(s) == "transition"; }, Layout::screenplay}},
      {"Cycle block type", {Before::caret, [&](EditorScreen& s) { return exportType(s) == "characterName"; }, Layout::screenplay}},
      // No issue under the caret here, so the key leaves the text as it was (the card itself is the
      // grammar underline tests').
      {"Grammar suggestion at the caret", {Before::caret, [&](EditorScreen& s) {
         return text(s).startsWith("text of") && !s.window()->findChild<QWidget*>(QStringLiteral("grammarCard"));
       }}},
      {"Open quick insert menu", {Before::caret, [](EditorScreen& s) { return s.quickInsert().isOpen(); }}},
      {"Compile / export", {Before::caret, routed("compile")}},
  };
  // The areas of other screens (the boards' canvas, the binder's rows, the scratchpad).
  const QStringList elsewhere = {"Idea Boards", "Binder Tree", "Scratchpad"};
  int row = 0;
  for (const ShortcutCategory& category : keyboardShortcutCategories) {
    if (elsewhere.contains(category.title)) continue;
    for (const ShortcutEntry& entry : category.shortcuts) {
      const auto found = cases.find(entry.action);
      if (found == cases.end()) {
        // Does not end the test, so one run names each listed shortcut that lacks a case.
        ADD_FAILURE() << "no case for the listed shortcut " << entry.action.toStdString();
        continue;
      }
      const Case& c = found->second;
      // Alternatives are separated by a slash with spaces around it. The slash in "Ctrl+/" has
      // none, so that key stays in one piece.
      for (const QString& keys : entry.keys.split(QStringLiteral(" / "))) {
        SCOPED_TRACE((entry.action + QStringLiteral(": ") + keys).toStdString());
        const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::PortableText);
        // Each alternative has to be a single key press. A text that cannot be read as keys would
        // give a count other than 1 and stop here instead of sending nothing.
        ASSERT_EQ(sequence.count(), 1);
        Qt::Key key = sequence[0].key();
        const Qt::KeyboardModifiers modifiers = sequence[0].keyboardModifiers();
        // The keyboard sends Shift+Tab as Backtab.
        if (key == Qt::Key_Tab && modifiers.testFlag(Qt::ShiftModifier)) key = Qt::Key_Backtab;
        std::string id = c.start ? c.start : "keys" + std::to_string(++row);
        if (!c.start) add(id, std::nullopt, 30 + row);
        routes.clear();
        // Done anew for each key because Cut and Copy overwrite the clipboard. It also means that
        // those rows pass only if the key replaced these words with the document's text.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted words"));
        open(QString::fromStdString(id));
        ASSERT_TRUE(screen->editorView());
        screen->setWritingLayoutType(c.layout);
        // Read after opening and before the key, as the binder row compares with this moment.
        binderShown = screen->binderTree() && screen->binderTree()->isVisible();
        screen->controller().requestFocus();
        settle();
        ASSERT_TRUE(QApplication::focusWidget() && screen->editorView()->isAncestorOf(QApplication::focusWidget()));
        BravaEditorWidget* view = screen->editorView();
        const QString first = view->document().getNodeAt(0)->id();
        const int length = int(view->getPlainText().size());
        // Looks up the focus widget at each press, since an earlier key may have moved the focus.
        const auto press = [&](Qt::Key k, Qt::KeyboardModifiers m) {
          QTest::keyClick(QApplication::focusWidget(), k, m);
          settle();
        };
        // The base for all preparations: typed words go to the end of the text, and a row that
        // selects everything replaces this selection.
        view->composer().setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text(first, length)),
                                                QStringLiteral("test"));
        switch (c.before) {
          case Before::caret:
          case Before::clipboard: break;
          case Before::selectAll:
            view->composer().setSelectionWithReason(
                DocumentSelection(DocumentPosition::text(first, 0), DocumentPosition::text(first, length)),
                QStringLiteral("test"));
            break;
          case Before::typed: QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" typed")); break;
          case Before::typedAndUndone:
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" typed"));
            press(Qt::Key_Z, Qt::ControlModifier);
            // The undo has to take the typed word away before the redo key is tried, or the redo
            // row would pass without redoing anything.
            ASSERT_FALSE(text(*screen).contains("typed"));
            break;
          case Before::focusMode:
            press(Qt::Key_F11, {});
            ASSERT_TRUE(screen->editorBloc().loaded()->focusModeEnabled);
            // Entering the mode may move the focus, so it is put back into the text: the key under
            // test has to start there.
            screen->controller().requestFocus();
            settle();
            break;
        }
        if (modifiers.testFlag(Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) {
          // With Control a letter's text is its control character, as the X keyboard gives it.
          const QString control(QChar(char16_t(key - Qt::Key_A + 1)));
          QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), key, control, modifiers);
          settle();
        } else {
          press(key, modifiers);
        }
        // Some outcomes come later, such as a loaded neighbour or a stored text, so the check is
        // repeated with events handled in between until it holds or the wait runs out.
        EXPECT_TRUE(tellwick::testing::waitUntil([&] {
          settle();
          return c.outcome(*screen);
        }));
        // Alive and whole: the screen goes on answering, with no edit left open.
        if (screen->editorView()) EXPECT_FALSE(screen->editorView()->editor().isInCall());
        // The next key gets a screen of its own. The deferred deletions are sent at once, so no
        // dialog or view of this screen is left to take the focus or be found by the next row.
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      }
    }
  }
}

}  // namespace
}  // namespace tellwick::editor
