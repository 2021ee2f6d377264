/*
 * Drives a real EditorScreen over a test database and checks what its dialogs, pop-overs, sheets
 * and notices do, from the menu entry, button or click that opens them to the document, row or
 * callback they end in. SetUp() fills the database and builds the shared services, and open()
 * hands them to a new screen. A test then acts, calls settle() so that posted events run, and
 * looks for the result through openDialog(), lastSnack() or the stored rows. Calls that would
 * leave the screen are written into lists such as `decisions`, `visited` and `opened`. Whatever
 * open() reads directly, such as `realDialogs`, `link` and `presence`, must be set before it.
 */
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/database/operations/document_operations.h"
#include "brava_editor/default_editor/text_commands.h"
#include "core/database/operations/project_operations.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "core/sync/download_apply.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/binder/presentation/snapshot_dialogs.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/domain/app_font.h"
#include "features/settings/presentation/font_picker_sheet.h"
#include "features/settings/presentation/font_preview_tile.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/binder_history.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/documents/domain/entities/item_node.h"
#include "features/documents/domain/entities/random_table_node.h"
#include "features/documents/domain/entities/room_entry_node.h"
#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "platform/fonts/font_registry.h"
#include "core/database/tables/row_support.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/modal_layer.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/collaboration/coediting_doubles.h"
#include "features/collaboration/presentation/widgets/presence_overlay.h"
#include "features/comments/bloc/comments_cubit.h"
#include "features/comments/fake_comment_repository.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/named_styles_cubit.h"
#include "features/documents/data/named_styles_repository.h"
#include "features/editor/data/services/entity_ref_resolver.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/presentation/dialogs/add_comment_dialog.h"
#include "features/editor/presentation/dialogs/document_properties_dialog.h"
#include "features/editor/presentation/dialogs/link_dialog.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/editor/presentation/screens/controllers/dialogs_controller.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/widgets/manage_styles_dialog/manage_styles_dialog.h"
#include "features/editor/presentation/widgets/style_picker/style_picker.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "features/quick_insert/presentation/block_node_edit_dialogs_core.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "platform/log/debug_log.h"

namespace tellwick::editor {
namespace {

using editing::EntityRefNavigationTarget;

// A store of named styles that keeps its list in memory and can be made to fail.
class DialogsStylesStore : public editing::NamedStylesRepository {
 public:
  using NamedStylesRepository::NamedStylesRepository;
  // The project id is ignored, so one list answers for whichever project asks. A failure comes
  // back as the database layer's own error type, as from a real store.
  Result<std::vector<StyleDefinition>, database::DatabaseError> getStyles(const QString&) override {
    ++reads;
    if (readFails) return fail(database::DatabaseError(database::ArgumentError{"locked"}));
    return stored;
  }
  // Replaces the whole list, so saving an empty one would clear the styles. When the write is made
  // to fail, the stored list stays as it was.
  Result<void, database::DatabaseError> replaceAll(const QString&, const std::vector<StyleDefinition>& styles) override {
    if (writeFails) return fail(database::DatabaseError(database::ArgumentError{"locked"}));
    stored = styles;
    return {};
  }
  std::vector<StyleDefinition> stored;
  // The screen holds this same object, so a test can flip these between two actions and the next
  // read or write follows them.
  bool readFails = false, writeFails = false;
  int reads = 0;
};

// Sets the id, project and name and leaves the other fields at their defaults. The toolbar's
// picker lists such a style among its paragraph styles.
StyleDefinition dialogsParagraphStyle(const char* id, const char* name) {
  StyleDefinition style;
  style.id = QString::fromLatin1(id);
  style.projectId = QStringLiteral("p1");
  style.name = QString::fromLatin1(name);
  return style;
}

// Text and spans are pasted into the JSON unescaped, so the text must hold no quotes or
// backslashes and the spans must be finished objects joined by commas. A span's end is the last
// character covered: in "Meet Kara today" the name is start 5, end 8.
std::string dialogsParagraph(const std::string& id, const std::string& text, const std::string& spans = "") {
  return R"({"type":"paragraph","id":")" + id + R"(","customBlockType":"paragraph","text":{"text":")" + text +
         R"(","spans":[)" + spans + "]}}";
}

binder::DocumentEntity dialogsEntity(const std::string& id, const std::string& title, const std::string& content = "",
                                     bool folder = false) {
  binder::DocumentEntity document;
  document.id = id;
  document.title = title;
  document.content = content;
  document.isFolder = folder;
  return document;
}

// Expects the nodes already joined by commas. An empty string gives a document without nodes.
std::string dialogsDocument(const std::string& nodes) { return R"({"version":1,"nodes":[)" + nodes + "]}"; }

// Fixture for the whole screen. Services that open() wraps in lambdas, such as the signed-in user
// and the co-editing flag, are read at each call and may change later; pointers are copied when
// the screen is made.
class EditorScreenDialogsTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    const ThemeData theme = AppTheme::lightTheme();
    // The provider is set for the whole application and outlives this function, so the lambda
    // keeps its own copy of the theme.
    setAppSnackBarColorSchemeProvider([theme = theme] { return theme.colorScheme; });
    createTable(db().documentsTable());
    createTable(db().documentSnapshotsTable());
    createTable(db().characters());
    createTable(db().locations());
    createTable(db().organizations());
    // This is not a row id. It leads to the character inserted below, whose name is Kara Voss and
    // whose id is c1, while npc_x matches nothing and serves the not-found case.
    const std::string ref = R"({"type":"entity_ref","entityType":"npc","entityId":"npc_kara_voss"})";
    const std::string missing = R"({"type":"entity_ref","entityType":"npc","entityId":"npc_x"})";
    // The open document of nearly every test: two paragraphs with a reference each, then cards to
    // edit. The two items differ in their link, b8 having none and b9 pointing at e1. The metadata
    // key "keep" shows later whether storing a font leaves other keys alone.
    addDocument("d1", "Storm",
                dialogsDocument(dialogsParagraph("p0", "Meet Kara today",
                                                 R"({"start":5,"end":8,"attribution":)" + ref + "}") +
                                "," +
                                dialogsParagraph("p1", "and Nobody else",
                                                 R"({"start":4,"end":10,"attribution":)" + missing + "}") +
                                R"(,{"type":"room_entry","id":"b3","roomName":"Hall","readAloud":"Dust.",)"
                                R"("description":"Old.","monsters":"Rats","treasure":"None"})"
                                R"(,{"type":"random_table","id":"b2","dieType":"d6","title":"Loot","rows":["gold"]})"
                                R"(,{"type":"item","id":"b8","fields":{"name":"Lantern"}})"
                                R"(,{"type":"item","id":"b9","fields":{"name":"Rope"},"linkedCompendiumId":"e1"})"
                                R"(,{"type":"stat_block","id":"b10","system":"dnd5e","fields":{"name":"Wolf"}})"),
                R"({"keep":"me"})");
    // Both titles contain "ch" but only Chase contains "cha", which the search in the quick
    // reference picker relies on.
    addDocument("d2", "Chase", dialogsDocument(dialogsParagraph("q0", "other")));
    addDocument("d3", "Lunch", dialogsDocument(dialogsParagraph("r0", "end")));
    createTable(db().projectsTable());
    database::ProjectsTableCompanion project;
    project.id = "p1";
    project.title = "Book";
    project.metadata = R"({"genre":"noir"})";
    ASSERT_TRUE(database::ProjectOperations(db()).insertProject(project).ok());
    timers = std::make_shared<editing::FakeEditorTimers>();
    prefs = std::make_shared<InMemoryPreferenceStore>();
    pending = std::make_shared<editing::PendingSaves>(editing::documentContentWriter(db()), timers);
    styles = std::make_shared<DialogsStylesStore>(db());
    commentStore = std::make_shared<comments::testing::FakeCommentRepository>();
    comments = std::make_shared<comments::CommentsCubit>(commentStore);
    // The fake repository hands its list over when deliver() is called, so the cubit has its
    // answer for d1 before a screen exists.
    comments->loadComments("d1");
    commentStore->deliver();
    fonts = std::make_shared<FontCubit>(prefs);
    // Index 3 differs from the fonts at 1 and 2 that the font test chooses, so each step there can
    // tell which font it started on.
    fonts->setWritingFont(builtInFonts()[3].family);
    snapshots = std::make_shared<binder::SnapshotRepository>(db());
    binderBloc = std::make_shared<binder::BinderBloc>(std::make_shared<binder::BinderDocumentQueries>(db()),
                                                      std::make_shared<binder::BinderHistory>(),
                                                      std::make_shared<WorldbuildingSyncService>(db()));
    characters = std::make_unique<characters::CharacterRepositoryImpl>(db());
    locations = std::make_unique<locations::LocationRepositoryImpl>(db());
    organizations = std::make_unique<organizations::OrganizationRepositoryImpl>(db());
    resolver = std::make_shared<editing::EntityRefResolver>(*characters, *locations, *organizations,
                                                            database::DocumentOperations(db()));
    // Written as plain SQL to give the row the known id c1, which the reference test expects to be
    // opened.
    auto done = connection().execute(
        "INSERT INTO characters (id, project_id, name, custom_fields_json, created_at, updated_at) "
        "VALUES ('c1', 'p1', 'Kara Voss', '{}', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
        {});
    ASSERT_TRUE(done.ok());
  }
  // The screen holds a bare pointer to the binder bloc, so it is destroyed before the bloc is
  // closed and before the base class takes the database down.
  void TearDown() override {
    screen.reset();
    if (binderBloc) binderBloc->close();
    DatabaseTest::TearDown();
  }
  // The counter is static and runs on through the tests of one process. Only the relative order
  // counts: documents sort in the order they were added.
  void addDocument(const std::string& id, const std::string& title, const std::string& content,
                   std::optional<std::string> metadata = std::nullopt) {
    static std::int64_t order = 0;
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = "p1";
    c.title = title;
    c.content = content;
    c.sortOrder = order++;
    if (metadata) c.metadata = *metadata;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }

  // Builds the services from the fixture's current fields, then shows and settles the screen.
  // Without a theme argument the theme service stays unset. A second call replaces the screen, and
  // references to the former one end with it.
  EditorScreen& open(const char* documentId = "d1", std::optional<ThemeData> theme = std::nullopt) {
    EditorScreenServices services;
    services.createEditorBloc = [this] {
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers, pending));
    };
    services.go = [this](const QString& location) { visited << location; };
    // Named routes are noted as name and document id, for example "projectEditorDoc:d2", in the
    // same list as plain locations.
    services.goNamed = [this](const QString& name, const QMap<QString, QString>& parameters) {
      visited << name + QLatin1Char(':') + parameters.value(QStringLiteral("documentId"));
    };
    services.timers = timers;
    if (theme) services.theme = [theme = *theme] { return theme; };
    services.namedStyles = styles;
    services.entityRefs = resolver;
    services.openEntity = [this](EntityRefNavigationTarget target, const QString& id) {
      opened.emplace_back(target, id);
    };
    services.comments = comments;
    services.projects = std::make_shared<projects::ProjectRepository>(db());
    services.fonts = fonts;
    services.snapshots = snapshots;
    services.showSaveAsTemplate = [this](QWidget*, const SaveAsTemplateArguments& a) { templateArguments = a; };
    // Asked at each use, so a test can sign a user in after the screen is open.
    services.signedInUserId = [this] { return user; };
    services.coEditingActive = [this] { return coEditing; };
    // Only notes the call. It does not set `coEditing`, so a test that wants a running session
    // sets the flag itself.
    services.startCoEditing = [this](MutableDocument&, const std::string& documentId, Editor&, const std::string& u) {
      decisions << QString::fromStdString("start " + documentId + " " + u);
    };
    services.endCoEditing = [this] { decisions << "end"; };
    services.coEditingContentChanged = [this] { ++contentChanges; };
    services.presence = presence;
    // Answers any id but "gone" with a document titled Chase whose content is "text", whatever the
    // database holds. Seeing "text" in a result therefore shows that it came through this reader.
    services.readDocument = [](const std::string& id) {
      EditorDocumentRead read;
      if (id != "gone") read.document = dialogsEntity(id, "Chase", "text");
      return read;
    };
    services.openQuickReference = [this](const std::string& content, const std::string& id, const QString& title) {
      decisions << QString::fromStdString("reference " + id + " " + content + " ") + title;
    };
    // The fixture keeps ownership; the screen gets a bare pointer.
    services.binderBloc = binderBloc.get();
    services.blockEditDialogs = {{"RoomEntry", standIn("RoomEntry")}, {"RandomTable", standIn("RandomTable")},
                                 {"Item", standIn("Item")}};
    // Notes a copy as kind, entry and new name, for example "Item e1=Lamp".
    services.syncToCompendium = [this](const QString& entry, const QString& kind, const BlockFields& fields) {
      synced << kind + " " + entry + "=" + fields.value("name");
    };
    if (realDialogs) {
      services.blockEditDialogs = quick_insert::blockNodeEditDialogs([] { return AppTheme::lightTheme(); });
      if (link) services.syncToCompendium = ttrpg::postedBlockEditCopy(link, "p1");
    }
    // Notes whether an editor came with the request and answers before returning, so the notice
    // can be checked straight after the call.
    services.editStatBlock = [this](const StatBlockEditRequest& request, std::function<void(StatBlockEditAnswer)> done) {
      statBlockAsked << request.nodeId + " in " + request.projectId + (request.editor ? " with its editor" : "");
      done(statBlockAnswer);
    };
    services.acceptChange = [this](const std::string& id) { decisions << "accept " + QString::fromStdString(id); };
    services.rejectChange = [this](const std::string& id) { decisions << "reject " + QString::fromStdString(id); };
    screen = std::make_unique<EditorScreen>("p1", QString::fromLatin1(documentId), std::nullopt, std::move(services));
    screen->resize(1280, 800);
    screen->show();
    // Widgets get the keyboard focus only in the active window, and several tests type or read the
    // focus widget.
    QApplication::setActiveWindow(screen.get());
    settle();
    return *screen;
  }
  // Five rounds, because handling an event can post further ones.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // Dereferences the loaded state without a check, so it may be called only once the document has
  // loaded.
  const editing::EditorLoaded& loaded() const { return *screen->editorBloc().loaded(); }
  // Sets the selection through the composer, as offsets between characters: 5 to 9 in p0 selects
  // "Kara". The start may lie behind the end, which gives a backwards selection.
  void select(const QString& fromNode, int from, const QString& toNode, int to) {
    screen->editorView()->composer().setSelectionWithReason(
        DocumentSelection(DocumentPosition::text(fromNode, from), DocumentPosition::text(toNode, to)), "test");
    settle();
  }
  // Nothing is returned without a selection or when it spans a range. The caret must be in a text
  // node, because its position is read as a text offset.
  std::optional<std::pair<QString, int>> caret() const {
    const auto& selection = screen->editorView()->composer().selection();
    if (!selection || !selection->isCollapsed()) return std::nullopt;
    return std::pair(selection->extent().nodeId(), selection->extent().nodePositionAs<TextNodePosition>()->offset());
  }
  // Null both when no layer is open and when the open one holds another kind of content, so one
  // assertion covers both cases.
  template <class T>
  T* openDialog() const {
    ModalLayer* layer = ModalLayer::openOver(screen.get());
    return layer ? qobject_cast<T*>(layer->content()) : nullptr;
  }
  // Text of the last bar found, or an empty string without one. An earlier bar can still be there,
  // so where a text repeats, the tests compare the number of bars too.
  QString lastSnack() const {
    const auto bars = screen->window()->findChildren<AppSnackBar*>();
    return bars.isEmpty() ? QString() : bars.last()->text();
  }
  // A click at that text offset of a paragraph in the main editor.
  void clickAt(const QString& nodeId, int offset, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    BravaEditorWidget* view = screen->editorView();
    ASSERT_TRUE(view && view->documentLayout());
    // The layout answers in document coordinates. They are turned into viewport coordinates below,
    // so the click lands on the text however far the page is scrolled.
    const auto rect = view->documentLayout()->getRectForPosition(DocumentPosition::text(nodeId, offset));
    ASSERT_TRUE(rect);
    auto& scroll = view->editorView()->view();
    QTest::mouseClick(scroll.viewport(), Qt::LeftButton, modifiers, scroll.viewportPointFromDocument(rect->center()).toPoint());
    settle();
  }

  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::shared_ptr<editing::PendingSaves> pending;
  std::shared_ptr<DialogsStylesStore> styles;
  // The three repositories are declared before the resolver that is built on them. Members are
  // destroyed in reverse order, so the fixture lets go of the resolver first.
  std::unique_ptr<characters::CharacterRepository> characters;
  std::unique_ptr<locations::LocationRepository> locations;
  std::unique_ptr<organizations::OrganizationRepository> organizations;
  std::shared_ptr<editing::EntityRefResolver> resolver;
  std::shared_ptr<comments::testing::FakeCommentRepository> commentStore;
  std::shared_ptr<comments::CommentsCubit> comments;
  std::unique_ptr<EditorScreen> screen;
  std::vector<std::pair<EntityRefNavigationTarget, QString>> opened;
  QStringList decisions;
  std::shared_ptr<binder::BinderBloc> binderBloc;
  std::shared_ptr<FontCubit> fonts;
  std::shared_ptr<binder::SnapshotRepository> snapshots;
  std::optional<SaveAsTemplateArguments> templateArguments;
  std::optional<std::string> user;
  bool coEditing = false;
  int contentChanges = 0;
  std::shared_ptr<collaboration::PresenceDouble> presence;
  // Reads the row anew at each call, so it shows what is stored and not what the screen believes.
  // A missing row or missing metadata gives a null value; metadata that is present must be valid
  // JSON.
  Json storedMetadata(const std::string& documentId) {
    auto row = database::DocumentOperations(db()).getDocumentById(documentId);
    return row.ok() && row.value() && row.value()->metadata ? parseJson(*row.value()->metadata).value() : Json();
  }
  // The font sheet open now: the family it starts on, then a choice of `family`.
  QString pickFont(const QString& family) {
    auto* sheet = dynamic_cast<FontPickerSheet*>(ModalLayer::openOver(screen.get()));
    // A readable text in place of a crash: the caller compares the result with a font family, and
    // the failure then names the cause.
    if (!sheet) return "<no sheet>";
    QString current;
    for (FontPreviewTile* tile : sheet->rows()) {
      if (tile->isCurrent()) current = tile->font().family;
    }
    // A family that is not in the list clicks nothing and leaves the sheet open.
    for (FontPreviewTile* tile : sheet->rows()) {
      if (tile->font().family == family) {
        tile->click();
        break;
      }
    }
    settle();
    return current;
  }
  // Stand-in edit dialogs: each remembers what it was given and answers `answers[kind]` (none: cancelled).
  std::map<QString, std::optional<Json>> answers;
  std::map<QString, Json> given;
  QStringList synced;
  QStringList statBlockAsked;
  StatBlockEditAnswer statBlockAnswer = StatBlockEditAnswer::unchanged;
  // An absent key in `answers` is created empty by the lookup, so a dialog with no prepared answer
  // acts as cancelled.
  BlockEditDialog standIn(const QString& kind) {
    return [this, kind](const Json& in, QWidget*, BlockEditAnswer answer) {
      given[kind] = in;
      answer(answers[kind]);
    };
  }
  // Null when the block is gone or is of another type. It looks the node up each time, so calling
  // it after an edit shows the edited block.
  template <class Node>
  std::shared_ptr<const Node> block(const char* id) const {
    return std::dynamic_pointer_cast<const Node>(screen->editorView()->document().getNodeById(id));
  }
  QStringList visited;
  // The real dialogs, and the real copy into the compendium when a service is set.
  bool realDialogs = false;
  // Set before open(), and only together with `realDialogs`: the copy is wired up inside that
  // branch.
  std::shared_ptr<ttrpg::CompendiumLinkService> link;
  // Starts the edit through the callback the page's cards are given, not through the controller.
  // Needs `realDialogs`, and returns null when no dialog frame came up.
  quick_insert::BlockEditDialogFrame* editDialog(const char* nodeId) {
    screen->editorView()->inputs().onEditBlockNode(nodeId, screen->editorView());
    settle();
    return openDialog<quick_insert::BlockEditDialogFrame>();
  }
  // Selects everything first, so the typed text replaces the old value. Real key events are used
  // so that the field's own input handling runs.
  void typeIntoField(quick_insert::BlockEditDialogFrame* frame, const char* key, const QString& text) {
    QWidget* editor = frame->field(key)->editor();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
  }
  void pressAndSettle(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    // Delivers the deletions a closing dialog leaves behind, which settle() alone may not. The
    // second settle() then runs what those deletions cause, such as the focus moving back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
  }
};

// One save carries both fields. The target is typed with leading zeros and arrives as the number
// 20.
TEST_F(EditorScreenDialogsTest, PropertiesFromTheMenuReachTheDocument) {
  open();
  screen->menu().handleMenuAction("edit_properties");
  auto* dialog = openDialog<DocumentPropertiesDialog>();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->titleField()->text(), "Storm");
  dialog->titleField()->setText("Tempest");
  dialog->targetField()->setText("0020");
  dialog->saveButton()->click();
  settle();
  EXPECT_FALSE(ModalLayer::openOver(screen.get()));
  EXPECT_EQ(loaded().document.title, "Tempest");
  EXPECT_EQ(loaded().document.targetWordCount, 20);
}

// Follows one link through its life: inserted over a selection, found again from a caret inside
// it, then removed.
TEST_F(EditorScreenDialogsTest, TheToolbarLinkButtonLinksTheSelection) {
  open();
  BravaEditorWidget* view = screen->editorView();
  view->composer().setSelectionWithReason(
      DocumentSelection(DocumentPosition::text("p1", 0), DocumentPosition::text("p1", 3)), "test");
  settle();
  screen->toolbar()->button("Link")->click();
  auto* dialog = openDialog<LinkDialog>();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->title(), "Insert Link");
  // Typed without a scheme; the stored link is expected to begin with https.
  dialog->urlField()->setText("example.com/a");
  dialog->confirmButton()->click();
  settle();
  // The formatting state is read at the caret, so it is placed at offset 1, inside the linked
  // "and".
  view->composer().setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text("p1", 1)), "test");
  settle();
  EXPECT_EQ(view->getFormattingState().linkUrl, "https://example.com/a");

  // Inside the link: edit it, or take it away.
  screen->toolbar()->button("Link")->click();
  dialog = openDialog<LinkDialog>();
  ASSERT_TRUE(dialog && dialog->removeButton());
  EXPECT_EQ(dialog->title(), "Edit Link");
  EXPECT_EQ(dialog->urlField()->text(), "https://example.com/a");
  // Removing goes through the dialog's own button, which is there because the caret stood in a
  // link.
  dialog->removeButton()->click();
  settle();
  EXPECT_FALSE(view->getFormattingState().linkUrl);
}

// Covers the ways to a reference: without a press, with a plain click, with Control held, and from
// the focus page.
TEST_F(EditorScreenDialogsTest, EntityReferencesOpenUnderThePointerAndGoToTheirPage) {
  open();
  // Reached by the keyboard before any press: no pop-over.
  screen->dialogs().onEntityRefClicked(EntityRefAttribution("npc", "npc_kara_voss"));
  EXPECT_FALSE(screen->dialogs().entityRefPopovers().current());

  // Offset 6 is inside "Kara", which runs from 5 to 8.
  clickAt("p0", 6);
  ASSERT_TRUE(screen->dialogs().lastPointerDownPosition());
  EntityRefPopover* popover = screen->dialogs().entityRefPopovers().current();
  ASSERT_TRUE(popover);
  EXPECT_EQ(popover->displayText(), "Kara");
  // The press is remembered in global coordinates. It is mapped into the window before it goes to
  // the function that places the pop-over.
  const QPoint press = screen->window()->mapFromGlobal(*screen->dialogs().lastPointerDownPosition());
  EXPECT_EQ(popover->pos(), entityRefPopoverOrigin(press, screen->window()->size()));
  popover->openButton()->click();
  settle();
  EXPECT_FALSE(screen->dialogs().entityRefPopovers().current());
  ASSERT_EQ(opened.size(), 1u);
  // The reference in the text says npc_kara_voss; what gets opened is the row it resolves to, c1.
  EXPECT_EQ(opened[0], std::pair(EntityRefNavigationTarget::characterProfile, QStringLiteral("c1")));

  // Control opens at once; an unknown one says so.
  clickAt("p1", 6, Qt::ControlModifier);
  // Still the one entry from before: the unknown reference opened nothing and left a notice
  // instead.
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(lastSnack(), "Entity not found: npc npc_x");

  clickAt("p0", 6);
  ASSERT_TRUE(screen->dialogs().entityRefPopovers().current());
  screen->dialogs().entityRefPopovers().current()->removeButton()->click();
  settle();
  // Only the attribution is gone. The 15 characters of the paragraph are unchanged, as the next
  // check shows.
  EXPECT_FALSE(screen->editorView()->getFormattingState().entityRef);
  EXPECT_EQ(screen->controller().getPlainText()->left(15), "Meet Kara today");

  // In focus mode the view sits on the focus page; a press there counts too.
  screen->editorBloc().add(editing::ToggleFocusModeEvent());
  settle();
  ASSERT_TRUE(screen->isFocusModeShown());
  // The earlier page already left a press position, so its mere presence would prove nothing. Two
  // clicks at different offsets must give two positions, and the second, at 6, falls on the
  // reference in p1.
  clickAt("p1", 2);
  const QPoint before = *screen->dialogs().lastPointerDownPosition();
  clickAt("p1", 6);
  EXPECT_NE(*screen->dialogs().lastPointerDownPosition(), before);
  EXPECT_TRUE(screen->dialogs().entityRefPopovers().current());
}

// Follows the list from the store to the toolbar's picker and to the page, then through a save
// that fails, one that succeeds and a read that fails.
TEST_F(EditorScreenDialogsTest, NamedStylesFollowTheStoreIntoTheToolbar) {
  styles->stored = {dialogsParagraphStyle("s1", "Verse")};
  open();
  ASSERT_TRUE(screen->dialogs().namedStylesCubit());
  ASSERT_EQ(screen->toolbar()->stylePicker()->paragraphStyles().size(), 1u);
  EXPECT_EQ(screen->editorView()->inputs().namedStyles->size(), 1u);

  screen->menu().handleMenuAction("named_styles");
  settle();
  auto* dialog = screen->findChild<ManageStylesDialog*>();
  ASSERT_TRUE(dialog);
  ASSERT_EQ(dialog->styles().size(), 1u);
  dialog->addStyle();
  // A failed write has to leave the dialog open with the added style still in it, so that the
  // second save can store both.
  styles->writeFails = true;
  dialog->save();
  EXPECT_TRUE(dialog->isVisible());
  styles->writeFails = false;
  dialog->save();
  settle();
  EXPECT_EQ(styles->stored.size(), 2u);
  // The saved list must reach the picker and the page without the document being opened again.
  EXPECT_EQ(screen->toolbar()->stylePicker()->paragraphStyles().size(), 2u);
  EXPECT_EQ(screen->editorView()->inputs().namedStyles->size(), 2u);

  // A failed read opens no dialog, whose Save would empty the project's styles.
  styles->readFails = true;
  screen->dialogs().showManageStylesDialog();
  settle();
  EXPECT_TRUE(lastSnack().startsWith("Failed to load styles")) << lastSnack().toStdString();
  // The failed read must not be taken for an empty list; the two stored styles are still there.
  EXPECT_EQ(styles->stored.size(), 2u);
}

// An anchor names one paragraph, a start, an exclusive end and the quoted text. "Kara" is 5 to 9
// here, whereas the stored span of the same word ends at 8.
TEST_F(EditorScreenDialogsTest, CommentAnchorsCoverPartOfOneParagraph) {
  open();
  const MutableDocument& document = screen->editorView()->document();
  struct Case {
    DocumentSelection selection;
    std::optional<CommentAnchor> anchor;
  };
  const auto at = [](const char* node, int offset) { return DocumentPosition::text(node, offset); };
  // A selection that runs from p0 into p1 is cut at the end of p0: from 5 to its length 15,
  // quoting "Kara today". The direction does not matter. If either end names a node that is not in
  // the document, there is no anchor.
  const std::vector<Case> cases{
      {DocumentSelection(at("p0", 5), at("p0", 9)), CommentAnchor{"p0", 5, 9, "Kara"}},
      // Backwards, and into the next paragraph: to the end of the first.
      {DocumentSelection(at("p0", 9), at("p0", 5)), CommentAnchor{"p0", 5, 9, "Kara"}},
      {DocumentSelection(at("p0", 5), at("p1", 3)), CommentAnchor{"p0", 5, 15, "Kara today"}},
      {DocumentSelection(at("p1", 3), at("p0", 5)), CommentAnchor{"p0", 5, 15, "Kara today"}},
      {DocumentSelection(at("gone", 0), at("gone", 2)), std::nullopt},
      {DocumentSelection(at("p0", 2), at("gone", 2)), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(commentAnchorFor(document, c.selection), c.anchor) << c.selection.toString().toStdString();
  // Up to 80 characters a quote is shown whole. At 81 it becomes 77 characters and three dots,
  // which is 80 again.
  EXPECT_EQ(commentQuoteShown(QString(80, 'a')), QString(80, 'a'));
  EXPECT_EQ(commentQuoteShown(QString(81, 'a')), QString(77, 'a') + "...");
}

// Goes from the refusal without a selection to the stored comment, then checks that the remembered
// selection does not carry over to another document.
TEST_F(EditorScreenDialogsTest, AddingACommentUsesTheLastSelectionAndOpensThePanel) {
  open();
  screen->menu().handleMenuAction("add_comment");
  EXPECT_EQ(lastSnack(), "Highlight the text you want to comment on, then try again");
  EXPECT_FALSE(ModalLayer::openOver(screen.get()));

  select("p0", 5, "p0", 9);
  // Opening the menu collapses the selection; the comment still takes the text selected before.
  screen->editorView()->composer().setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text("p1", 0)),
                                                          "test");
  settle();
  screen->menu().handleMenuAction("add_comment");
  auto* dialog = openDialog<AddCommentDialog>();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->quoteLabel()->text(), "Kara");
  dialog->saveButton()->click();  // empty: stays
  EXPECT_TRUE(ModalLayer::openOver(screen.get()));
  // The spaces around the text are dropped before it is stored.
  dialog->bodyField()->setPlainText("  Who is she?  ");
  dialog->saveButton()->click();
  settle();
  EXPECT_FALSE(ModalLayer::openOver(screen.get()));
  ASSERT_EQ(commentStore->comments.size(), 1u);
  const comments::CommentEntity& made = commentStore->comments[0];
  EXPECT_EQ(made.documentId, "d1");
  EXPECT_EQ(made.anchorNodeId, "p0");
  EXPECT_EQ(made.anchorStartOffset, 5);
  EXPECT_EQ(made.anchorEndOffset, 9);
  EXPECT_EQ(made.body, "Who is she?");
  // Nobody is signed in here, so the comment has the name "Author" and no author id.
  EXPECT_EQ(made.authorName, "Author");
  EXPECT_FALSE(made.authorId || made.parentCommentId || made.resolvedAt || made.isExternal);
  EXPECT_EQ(made.id.size(), 36u);
  EXPECT_TRUE(screen->findChild<EditorPanelsLayout*>()->inputs().isShown(EditorPanel::comments));

  // In another document the remembered selection anchors nothing.
  screen->changeRoute("p1", QStringLiteral("d2"), std::nullopt);
  settle();
  // The same notice was already shown at the start, so its text alone would not prove a new one.
  // The number of bars has to rise by one.
  const auto bars = screen->window()->findChildren<AppSnackBar*>().size();
  screen->menu().handleMenuAction("add_comment");
  EXPECT_EQ(screen->window()->findChildren<AppSnackBar*>().size(), bars + 1);
  EXPECT_EQ(lastSnack(), "Highlight the text you want to comment on, then try again");
  EXPECT_FALSE(ModalLayer::openOver(screen.get()));
}

TEST_F(EditorScreenDialogsTest, GoingToACommentPutsTheCaretOnItsAnchor) {
  const auto anchored = [](const char* id, const char* node, int offset) {
    comments::CommentEntity c;
    c.id = id;
    c.documentId = "d1";
    c.anchorNodeId = node;
    c.anchorStartOffset = offset;
    c.anchorEndOffset = offset + 1;
    c.body = "b";
    return c;
  };
  // One anchor that fits, one whose paragraph does not exist, and one at offset 99 in a text of 15
  // characters.
  commentStore->comments = {anchored("c1", "p1", 4), anchored("c2", "deleted", 0), anchored("c3", "p0", 99)};
  // Delivered before the screen opens, so the cubit already knows the three ids when they are
  // asked for.
  commentStore->deliver();
  open();
  screen->dialogs().scrollToComment("c1");
  EXPECT_EQ(comments->state().activeCommentId, "c1");
  EXPECT_EQ(caret(), std::pair(QStringLiteral("p1"), 4));
  // Its paragraph was deleted: marked, the caret stays.
  screen->dialogs().scrollToComment("c2");
  EXPECT_EQ(comments->state().activeCommentId, "c2");
  EXPECT_EQ(caret(), std::pair(QStringLiteral("p1"), 4));
  // Beyond a text shortened since: its end.
  screen->dialogs().scrollToComment("c3");
  EXPECT_EQ(caret(), std::pair(QStringLiteral("p0"), 15));
  // An id that is not in the list changes nothing: c3 remains the active comment.
  screen->dialogs().scrollToComment("unknown");
  EXPECT_EQ(comments->state().activeCommentId, "c3");
}

// Four changes are shown but only two are decided. t2 is replaced by t3 and t4 is closed with
// Escape, and neither may leave an accept or a reject behind.
TEST_F(EditorScreenDialogsTest, TrackedChangeActionsDecideOnceOrCloseWithout) {
  open();
  screen->dialogs().showTrackChangeActions("t1");
  TrackChangeActionsPopup* popup = screen->dialogs().trackChangeActions().current();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->accessibleName(), "Track change actions");
  const QPoint corner = popup->mapTo(screen->window(), QPoint());
  // The corner is expected 80 left of and 24 above the middle of the window. At 1280 by 800 that
  // is the point (560, 376).
  EXPECT_EQ(corner, QPoint(screen->window()->width() / 2 - 80, screen->window()->height() / 2 - 24));
  popup->acceptButton()->click();
  settle();
  EXPECT_FALSE(screen->dialogs().trackChangeActions().current());

  screen->dialogs().showTrackChangeActions("t2");
  screen->dialogs().showTrackChangeActions("t3");  // replaces
  screen->dialogs().trackChangeActions().current()->rejectButton()->click();
  settle();
  screen->dialogs().showTrackChangeActions("t4");
  QTest::keyClick(screen->dialogs().trackChangeActions().current(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(screen->dialogs().trackChangeActions().current());
  EXPECT_EQ(decisions, QStringList({"accept t1", "reject t3"}));
  screen->dialogs().dismissTrackChangeActions();  // nothing shown: harmless
}

TEST_F(EditorScreenDialogsTest, BlockCardsChangeThroughTheirDialogInOneUndoableStep) {
  open();
  answers["RoomEntry"] = Json{{"roomName", "Hall"}, {"readAloud", "Dust."}, {"description", "Old."},
                              {"monsters", "Rats"}, {"treasure", "A silver key"}};
  screen->editorView()->inputs().onEditBlockNode("b3", screen->editorView());
  settle();
  // The dialog was given the block's values from before the edit.
  EXPECT_EQ(given["RoomEntry"]["treasure"], "None");
  EXPECT_EQ(block<RoomEntryNode>("b3")->treasure(), "A silver key");
  EXPECT_EQ(lastSnack(), "Room entry updated");
  // A single undo restores the old treasure, so the whole answer was applied as one step.
  screen->controller().undo();
  EXPECT_EQ(block<RoomEntryNode>("b3")->treasure(), "None");

  // No title in the answer removes it; a title replaces it.
  answers["RandomTable"] = Json{{"dieType", "d8"}, {"rows", Json::array({"gold", "silver"})}};
  screen->dialogs().editBlockNodeById("b2", nullptr);
  EXPECT_FALSE(block<RandomTableNode>("b2")->title());
  EXPECT_EQ(block<RandomTableNode>("b2")->rows(), QStringList({"gold", "silver"}));
  // A null list of rows leaves the rows alone: the table keeps gold and silver from the answer
  // before.
  answers["RandomTable"] = Json{{"dieType", "d8"}, {"title", "Coins"}, {"rows", nullptr}};
  screen->dialogs().editBlockNodeById("b2", nullptr);
  EXPECT_EQ(block<RandomTableNode>("b2")->title(), "Coins");
  EXPECT_EQ(block<RandomTableNode>("b2")->rows(), QStringList({"gold", "silver"}));

  // Field-map blocks copy their fields to a linked entry only.
  answers["Item"] = Json{{"fields", {{"name", "Lamp"}}}};
  screen->dialogs().editBlockNodeById("b8", nullptr);
  // Field-map blocks get the project id along with their fields, and b9 below also gets the entry
  // it is linked to.
  EXPECT_EQ(given["Item"]["projectId"], "p1");
  EXPECT_EQ(block<ItemNode>("b8")->field("name"), "Lamp");
  EXPECT_TRUE(synced.isEmpty());
  // The prepared answer is still "Lamp", so the rope is renamed too. Because b9 names e1, this
  // edit is the one that gets copied.
  screen->dialogs().editBlockNodeById("b9", nullptr);
  EXPECT_EQ(given["Item"]["linkedCompendiumId"], "e1");
  EXPECT_EQ(synced, QStringList{"Item e1=Lamp"});
}

TEST_F(EditorScreenDialogsTest, TheStatBlockEditSaysHowItWent) {
  open();
  statBlockAnswer = StatBlockEditAnswer::updated;
  screen->dialogs().editStatBlockById("b10", nullptr);
  EXPECT_EQ(statBlockAsked, QStringList{"b10 in p1 with its editor"});
  EXPECT_EQ(lastSnack(), "Stat block updated");
  statBlockAnswer = StatBlockEditAnswer::characterNotUpdated;
  screen->dialogs().editStatBlockById("b10", nullptr);
  EXPECT_EQ(lastSnack(), "Stat block updated, but the linked character could not be updated.");
  screen->dialogs().editStatBlockById("b8", nullptr);  // an item: no dialog
  // Two questions in all: the call for b8 ended before anything was asked.
  EXPECT_EQ(statBlockAsked.size(), 2);
}

// Covers a cancelled dialog, a node with no dialog and an id that does not exist. No bar may have
// appeared at all, hence the empty text.
TEST_F(EditorScreenDialogsTest, CancelledOrUnknownBlockEditsShowNothing) {
  open();
  answers["RoomEntry"] = std::nullopt;
  screen->dialogs().editBlockNodeById("b3", nullptr);
  screen->dialogs().editBlockNodeById("p0", nullptr);      // a paragraph
  screen->dialogs().editBlockNodeById("missing", nullptr);
  EXPECT_EQ(block<RoomEntryNode>("b3")->treasure(), "None");
  EXPECT_EQ(lastSnack(), "");
  // The menu entry works on the block under the caret, so the caret is put into a plain paragraph
  // to make it refuse.
  screen->editorView()->composer().setSelectionWithReason(DocumentSelection::collapsed(DocumentPosition::text("p0", 1)),
                                                          "test");
  screen->menu().handleMenuAction("edit_stat_block");
  EXPECT_EQ(lastSnack(), "Place cursor on a stat block to edit it");
}

// Runs the real dialogs through the three ways out: saved, cancelled, and saved after the block
// has gone.
TEST_F(EditorScreenDialogsTest, ACardsEditOpensItsDialogAndSaveIsOneUndoableStep) {
  realDialogs = true;
  open();
  quick_insert::BlockEditDialogFrame* frame = editDialog("b3");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->title(), "Edit Room Entry");
  EXPECT_EQ(frame->field("treasure")->text(), "None");
  // Typed with a space on each side; the stored value has neither.
  typeIntoField(frame, "treasure", " A silver key ");
  pressAndSettle(frame->saveButton());
  EXPECT_EQ(block<RoomEntryNode>("b3")->treasure(), "A silver key");
  EXPECT_EQ(block<RoomEntryNode>("b3")->roomName(), "Hall");
  EXPECT_EQ(lastSnack(), "Room entry updated");
  screen->controller().undo();
  EXPECT_EQ(block<RoomEntryNode>("b3")->treasure(), "None");

  // Cancel changes nothing and reports nothing. Opened while a menu entry had
  // the keyboard (gone once the dialog closes), the page takes it back.
  screen->controller().requestFocus();
  settle();
  // Stands for the menu entry that had the focus when the dialog was opened.
  auto* menuEntry = new QLineEdit(screen.get());
  menuEntry->show();
  menuEntry->setFocus();
  frame = editDialog("b2");
  ASSERT_TRUE(frame);
  // Deleted while the dialog is open, so the widget that had the focus before can no longer take
  // it back.
  delete menuEntry;
  typeIntoField(frame, "title", "Coins");
  pressAndSettle(frame->cancelButton());
  EXPECT_EQ(block<RandomTableNode>("b2")->title(), "Loot");
  settle();
  QWidget* focused = QApplication::focusWidget();
  QWidget* page = screen->controller().context();
  // The focus may sit on the page itself or on a widget inside it; both count.
  EXPECT_TRUE(focused && page && (focused == page || page->isAncestorOf(focused)));

  // A block deleted while its dialog is open: Save changes nothing and says nothing.
  frame = editDialog("b2");
  ASSERT_TRUE(frame);
  // Goes straight to the editor behind the dialog, which stays open over a block that is no longer
  // there.
  screen->controller().editor()->execute(std::make_shared<DeleteNodeRequest>("b2"));
  // The notice of the first save may still be showing, so the text is compared with what it was
  // before the press and not with an empty one.
  const QString before = lastSnack();
  pressAndSettle(frame->saveButton());
  EXPECT_FALSE(block<RandomTableNode>("b2"));
  EXPECT_EQ(lastSnack(), before);
  EXPECT_NE(lastSnack(), "Random table updated");
}

// Every block edit dialog over a fully filled block: a Save without a change
// leaves the stored block byte for byte as it was, values outside a list's
// choices and fields the dialog does not show included.
TEST_F(EditorScreenDialogsTest, SavingAnUnchangedDialogKeepsTheBlockByteForByte) {
  realDialogs = true;
  open();
  // Every sample holds something a careless save would change: values such as the die type "d7",
  // keys such as "secret" or "hidden", and lists stored as strings with uneven spacing, like
  // "[{\"order\":1, \"description\"...". Rewriting such a list without need would alter the
  // spacing and fail the comparison.
  const std::string blocks[] = {
      R"({"type":"item","id":"x1","fields":{"name":"Lamp","rarity":"Wondrous item","item_type":"legendary",)"
      R"("description":"Old\nbrass","flavor_text":"Line one\nLine two\nLine three\nLine four","value":"5 gp",)"
      R"("weight":"1 lb","damage":"-","attunement":"none","tags":"light","notes":"n","secret":"kept"}})",
      R"({"type":"quest","id":"x2","fields":{"name":"Nest","quest_type":"Main","description":"d",)"
      R"("source_npc":"Mara","source_location":"Keep","tasks":"[{\"order\":1, \"description\":\"Find\",\"completion_criteria\":\"Found\"}]",)"
      R"("rewards_upgrade_points":"5","rewards_currency":"10","failure_conditions":"f","connects_to":"c","tags":"t",)"
      R"("notes":"n","hidden":"kept"}})",
      R"({"type":"ability","id":"x3","fields":{"name":"Cleave","effect":"Hits two","levels":"2",)"
      R"("ranges_by_level":"[{\"minimum\": 1}]","custom_key":"kept"}})",
      R"({"type":"affiliation","id":"x4","fields":{"affiliation_name":"Harpers","affiliation_type":"renown",)"
      R"("change":"+2","reason":"Saved the town","extra":"kept"}})",
      R"({"type":"recipe","id":"x5","fields":{"name":"Stew","description":"Warm","category":"Food",)"
      R"("difficulty":"Simple","crafting_time":"1 hour","ingredients":"[{\"quantity\": \"2\", \"item_name\":\"Leek\",\"is_consumed\":true}]",)"
      R"("output_item":"Stew","output_quantity":"4","skill_requirement":"{\"min_value\":\"3\",\"skill_name\":\"Cook\"}",)"
      R"("tags":"food","notes":"n","other":"kept"}})",
      R"({"type":"room_entry","id":"x6","roomName":"Hall","readAloud":"Dust.","description":"Old hall",)"
      R"("monsters":"Rats","treasure":"None"})",
      R"({"type":"random_table","id":"x7","dieType":"d7","title":"Loot","rows":["gold"," silver "]})",
      R"({"type":"callout_box","id":"x8","calloutType":"note","text":"Mind the gap"})",
      R"({"type":"dm_note","id":"x9","gmTitle":"Tip","noteText":"The innkeeper lies."})",
      R"({"type":"npc_dialogue","id":"x10","npcName":"Brynn","dialogueText":"Welcome."})",
      R"({"type":"dual_dialogue","id":"x11","character1":"ANNA","dialogue1":"Now!","character2":"BEN","dialogue2":"Wait!"})",
      R"({"type":"footnote_def","id":"x12","footnoteNumber":"3","bodyText":"A body."})",
  };
  std::string nodes;
  for (const std::string& block : blocks) nodes += (nodes.empty() ? "" : ",") + block;
  auto parsed = DocumentSerializer::fromJsonFlexible(dialogsDocument(nodes));
  ASSERT_TRUE(parsed.ok());
  Editor* editor = screen->controller().editor();
  MutableDocument& document = screen->editorView()->document();
  for (const NodePtr& node : *parsed.value()) {
    // The node count is read afresh each round, so every block is put behind the last one.
    editor->execute(std::make_shared<InsertNodeAtIndexRequest>(document.nodeCount(), node));
  }
  settle();
  for (const NodePtr& node : *parsed.value()) {
    SCOPED_TRACE(node->id().toStdString());
    // Taken from the document and not from the sample above. Both sides then pass through the same
    // serializer, and only a change made by the save can show.
    const std::string before = DocumentSerializer::nodeToJson(*document.getNodeById(node->id()));
    // The UTF-8 copy of the id is a temporary that lasts until the end of this statement, which
    // covers the whole call.
    quick_insert::BlockEditDialogFrame* frame = editDialog(node->id().toUtf8().constData());
    ASSERT_TRUE(frame);
    pressAndSettle(frame->saveButton());
    // A dialog that refused to save would also leave the block unchanged, so it has to be closed
    // for the comparison to mean anything.
    ASSERT_FALSE(openDialog<quick_insert::BlockEditDialogFrame>()) << "the dialog stayed open";
    EXPECT_EQ(DocumentSerializer::nodeToJson(*document.getNodeById(node->id())), before);
  }
}

// Three edits: a linked block, an unlinked one, and a linked one whose entry refuses the write.
TEST_F(EditorScreenDialogsTest, ALinkedBlocksSaveIsCopiedIntoItsEntryAndAFailingCopyLeavesTheEdit) {
  addDocument("e1", "Rope", "", R"({"ymraEntityType":"item","customFields":{"name":"Rope","properties":"kept"}})");
  // Has to be set before open(), which decides there whether the real copy is wired in.
  link = std::make_shared<ttrpg::CompendiumLinkService>(db());
  realDialogs = true;
  open();
  quick_insert::BlockEditDialogFrame* frame = editDialog("b9");
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->findChild<QWidget*>("compendiumLinkBanner"));
  typeIntoField(frame, "name", "Silk Rope");
  pressAndSettle(frame->saveButton());
  EXPECT_EQ(block<ItemNode>("b9")->field("name"), "Silk Rope");
  EXPECT_EQ(lastSnack(), "Item updated");
  // The copy is not finished when the save returns, so the stored entry is polled. The block and
  // its notice are checked before it, as they do not depend on the copy.
  ASSERT_TRUE(::tellwick::testing::waitUntil(
      [&] { return storedMetadata("e1")["customFields"]["name"] == "Silk Rope"; }));
  // The entry started with two custom fields, so the copy writes more of the item than the edited
  // name.
  EXPECT_EQ(storedMetadata("e1")["customFields"].size(), 11u);

  // An unlinked block never reaches the compendium.
  frame = editDialog("b8");
  ASSERT_TRUE(frame);
  EXPECT_FALSE(frame->findChild<QWidget*>("compendiumLinkBanner"));
  typeIntoField(frame, "name", "Lamp");
  pressAndSettle(frame->saveButton());
  // Gives a wrongly started copy the chance to run before the entry is read.
  settle();
  EXPECT_EQ(storedMetadata("e1")["customFields"]["name"], "Silk Rope");

  // The entry cannot be written: the failure is logged, the edit and its notice stand.
  ASSERT_TRUE(connection()
                  .execute("CREATE TRIGGER refuse BEFORE UPDATE OF metadata_json ON documents "
                           "BEGIN SELECT RAISE(ABORT, 'injected'); END",
                           {})
                  .ok());
  // Capturing starts before the edit, so the message cannot be missed.
  LogCapture log;
  frame = editDialog("b9");
  ASSERT_TRUE(frame);
  typeIntoField(frame, "name", "Hemp Rope");
  pressAndSettle(frame->saveButton());
  // The log line is the sign that the copy was tried and failed. Reading the entry sooner would
  // find the old name either way.
  ASSERT_TRUE(::tellwick::testing::waitUntil(
      [&] { return log.contains(QStringLiteral("CompendiumLinkService.syncToCompendium failed: ")); }));
  EXPECT_EQ(block<ItemNode>("b9")->field("name"), "Hemp Rope");
  EXPECT_EQ(lastSnack(), "Item updated");
  EXPECT_EQ(storedMetadata("e1")["customFields"]["name"], "Silk Rope");
}

TEST_F(EditorScreenDialogsTest, DocumentSwitcherAndBinderSheet) {
  open();
  // The switcher and the sheet list what the binder has loaded, so the load is awaited first.
  ASSERT_TRUE(testing::waitUntil([&] { return std::holds_alternative<binder::BinderLoaded>(binderBloc->state()); }));
  screen->appBar()->inputs().onShowDocumentSwitcher();
  DocumentSwitcherPopover* first = screen->dialogs().documentSwitcher().current();
  ASSERT_TRUE(first);
  // Showing the switcher while one is open puts a new pop-over in its place.
  screen->dialogs().showDocumentSwitcher();
  settle();
  ASSERT_TRUE(screen->dialogs().documentSwitcher().current());
  EXPECT_NE(screen->dialogs().documentSwitcher().current(), first);

  screen->appBar()->inputs().onShowBinderSheet();
  auto* tree = openDialog<binder::BinderTree>();
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->inputs().selectedDocumentId, "d1");
  // A reference into the bloc's current state. The pointer taken from it is used at once, before
  // settle() can let a new state replace it.
  const auto& documents = std::get<binder::BinderLoaded>(binderBloc->state()).documents();
  // Reading through a selection closes the sheet but leaves the route alone, unlike choosing a
  // document below.
  tree->inputs().onReadThroughSelection({&documents[0]});
  settle();
  EXPECT_FALSE(ModalLayer::openOver(screen.get()));
  EXPECT_TRUE(visited.isEmpty());

  screen->dialogs().showBinderSheet();
  openDialog<binder::BinderTree>()->inputs().onDocumentSelected("d2");
  settle();
  EXPECT_FALSE(ModalLayer::openOver(screen.get()));
  EXPECT_EQ(visited, QStringList{"projectEditorDoc:d2"});
}

// Shows the order in which a font is looked up: the document's own, then the project's, then the
// writing font. Each sheet must start on the one that applies at that moment.
TEST_F(EditorScreenDialogsTest, FontLaunchersStoreTheChoiceBesideTheMetadata) {
  open();
  const QString other = builtInFonts()[1].family, third = builtInFonts()[2].family;
  // No project font: the sheet starts on the writing font.
  screen->menu().handleMenuAction("project_font");
  EXPECT_EQ(pickFont(other), builtInFonts()[3].family);
  EXPECT_EQ(screen->project().fontFamily(), other);
  EXPECT_EQ(screen->editorView()->inputs().fontFamily, other);
  const auto project = projects::ProjectRepository(db()).getProjectById("p1");
  ASSERT_TRUE(project.ok() && project.value());
  // The font is added beside the genre that was already stored, not in place of it.
  EXPECT_EQ(*project.value()->metadata, Json({{"genre", "noir"}, {"fontFamily", other.toStdString()}}));

  screen->menu().handleMenuAction("document_font");
  // The document has no font yet, so its sheet starts on the project's font chosen a moment ago.
  EXPECT_EQ(pickFont(third), other);
  EXPECT_EQ(storedMetadata("d1"), Json({{"keep", "me"}, {"fontFamily", third.toStdString()}}));
  EXPECT_EQ(screen->editorView()->inputs().fontFamily, third);
  // A later state of the holder keeps the choice.
  screen->editorBloc().add(editing::UpdateContentEvent(screen->editorView()->inputs().content + " "));
  settle();
  EXPECT_EQ(screen->editorView()->inputs().fontFamily, third);
}

// Checks the restored text in the editor and then types into it, to show that the page edits the
// restored document and not the former one.
TEST_F(EditorScreenDialogsTest, RestoringASnapshotPutsItsTextInTheEditor) {
  ASSERT_TRUE(snapshots->createSnapshot(dialogsDocument(dialogsParagraph("s0", "Restored text")), "d1", "Old").ok());
  open();
  screen->menu().handleMenuAction("snapshots");
  settle();
  auto* dialog = openDialog<binder::SnapshotDialog>();
  ASSERT_TRUE(dialog);
  // The dialog loads its list on its own, and index 0 means nothing until that has arrived.
  ASSERT_TRUE(testing::waitUntil([&] { return !dialog->state().snapshots().empty(); }));
  dialog->restoreConfirmed(0);
  settle();
  // A restore counts as an edit that still has to be saved.
  EXPECT_TRUE(loaded().hasUnsavedChanges);
  EXPECT_EQ(screen->controller().getPlainText(), "Restored text");
  BravaEditorWidget* view = screen->editorView();
  // Offset 13 is the end of "Restored text". The single node counted below shows that nothing of
  // the old document remained.
  view->editor().execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("s0", 13), "!"));
  view->flushContent();
  settle();
  EXPECT_EQ(parseJson(loaded().currentContent).value()["nodes"][0]["text"]["text"], "Restored text!");
  EXPECT_EQ(parseJson(loaded().currentContent).value()["nodes"].size(), 1u);
}

// A synced row whose date no reader can take: the binder shows every other
// document, and one bar counts what is not shown.
TEST_F(EditorScreenDialogsTest, ADocumentRowThatCannotBeReadIsLeftOutAndCountedOnce) {
  // The memory of unreadable rows belongs to the process, not to this fixture. It is cleared here
  // so the count starts at zero, and again at the end so later tests do not inherit it.
  database::forgetUnreadableRows();
  ASSERT_TRUE(connection().execute("UPDATE documents SET updated_at = 'yesterday-ish' WHERE id = 'd3'"));
  open();
  ASSERT_TRUE(testing::waitUntil([&] { return std::holds_alternative<binder::BinderLoaded>(binderBloc->state()); }));
  settle();
  std::vector<std::string> shown;
  for (const auto& document : std::get<binder::BinderLoaded>(binderBloc->state()).documents()) shown.push_back(document.id);
  EXPECT_EQ(shown, (std::vector<std::string>{"d1", "d2"}));
  // Counts the bars with exactly this text, so a second identical notice would show as 2.
  const auto notices = [&] {
    int n = 0;
    for (const auto* bar : screen->window()->findChildren<AppSnackBar*>()) {
      n += bar->text() == QStringLiteral("1 item of this project could not be read and is not shown") ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(notices(), 1);
  // Read again, and another row of the project damaged: one more bar, counting both.
  ASSERT_TRUE(database::DocumentOperations(db()).getDocumentsByProject("p1").ok());
  settle();
  EXPECT_EQ(notices(), 1);
  // An empty creation date cannot be read either. With d3 still damaged the new notice counts two,
  // not one.
  ASSERT_TRUE(connection().execute("UPDATE documents SET created_at = '' WHERE id = 'd2'"));
  ASSERT_TRUE(database::DocumentOperations(db()).getDocumentsByProject("p1").ok());
  settle();
  EXPECT_EQ(lastSnack(), QStringLiteral("2 items of this project could not be read and are not shown"));
  database::forgetUnreadableRows();
}

// Sync kept the other device's version of the open document before this
// device's edit replaced it, or this device's own text that another's
// replaced: the writer is told which, and the notice opens it.
// Also writes editor-sync-conflict-light.png and -dark.png when
// TELLWICK_SCREENSHOT_DIR names a folder (./dev shots).
TEST_F(EditorScreenDialogsTest, AVersionSyncReplacedIsToldAndTheNoticeOpensItsSnapshot) {
  // The snapshot is stored under the name sync gives to replaced versions, which the dialog is
  // later expected to list first.
  ASSERT_TRUE(snapshots
                  ->createSnapshot(dialogsDocument(dialogsParagraph("s0", "Kara waited by the mill until dark.")), "d1",
                                   sync::kReplacedVersionSnapshotName)
                  .ok());
  open();
  screen->resize(900, 560);
  screen->window()->show();
  settle();
  // Notices are counted as well as read, because a wrong one for another document would show in
  // the number first.
  const auto bars = [&] { return screen->window()->findChildren<AppSnackBar*>().size(); };
  const auto before = bars();
  // The announcement names d2 while d1 is open, so no bar may appear.
  sync::announceReplacedVersion({"d2", "another"});
  settle();
  EXPECT_EQ(bars(), before);  // another document: nothing here
  sync::announceReplacedVersion({"d1", "kept"});
  settle();
  ASSERT_EQ(bars(), before + 1);
  EXPECT_EQ(lastSnack(), QStringLiteral("Another device changed this document too. Your version is kept; theirs is "
                                        "saved as the snapshot \"Before sync replaced\"."));
  AppSnackBar* bar = screen->window()->findChildren<AppSnackBar*>().last();
  ASSERT_TRUE(bar->actionButton());
  EXPECT_EQ(bar->actionButton()->text(), QStringLiteral("Open snapshot"));
  bar->actionButton()->click();
  settle();
  auto* dialog = openDialog<binder::SnapshotDialog>();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(testing::waitUntil([&] { return !dialog->state().snapshots().empty(); }));
  EXPECT_EQ(dialog->state().snapshots().front().name, sync::kReplacedVersionSnapshotName);
  // The dialog is closed before the next announcement; otherwise the later check would find this
  // one and prove nothing.
  emit dialog->closeRequested();
  settle();

  // On the device whose own text was replaced, the notice says so and opens it too.
  sync::announceReplacedVersion({"d1", "mine", true});
  settle();
  EXPECT_EQ(lastSnack(), QStringLiteral("Another device's version of this document replaced yours. Yours is saved as "
                                        "the snapshot \"Before sync replaced\"."));
  AppSnackBar* own = screen->window()->findChildren<AppSnackBar*>().last();
  ASSERT_TRUE(own->actionButton());
  EXPECT_EQ(own->actionButton()->text(), QStringLiteral("Open snapshot"));
  own->actionButton()->click();
  settle();
  ASSERT_TRUE(openDialog<binder::SnapshotDialog>());

  // The pictures: in each look the snapshot opened from the notice, with the
  // notice of the next replaced version over it.
  const QString docs = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  // Without the variable, or when the folder cannot be made, the test ends here with its checks
  // done.
  if (docs.isEmpty() || !QDir().mkpath(docs)) return;
  for (const bool dark : {false, true}) {
    // Any dialog still open from the part above or from the previous look is closed first, so the
    // one found later was opened in the current theme.
    if (auto* open = openDialog<binder::SnapshotDialog>()) {
      emit open->closeRequested();
      settle();
    }
    ASSERT_FALSE(openDialog<binder::SnapshotDialog>());
    applyTheme(*qApp, dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    settle();
    // This notice serves to open the dialog through its button. The second announcement below puts
    // a new bar over it for the picture.
    sync::announceReplacedVersion({"d1", "kept"});
    settle();
    screen->window()->findChildren<AppSnackBar*>().last()->actionButton()->click();
    settle();
    auto* shown = openDialog<binder::SnapshotDialog>();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(testing::waitUntil([&] { return !shown->state().snapshots().empty(); }));
    sync::announceReplacedVersion({"d1", "kept"});
    settle();
    const QString name = dark ? QStringLiteral("editor-sync-conflict-dark.png") : QStringLiteral("editor-sync-conflict-light.png");
    EXPECT_TRUE(screen->window()->grab().save(QDir(docs).filePath(name)));
  }
  // The theme is applied to the whole application, so the light one is put back for the tests that
  // follow.
  applyTheme(*qApp, AppTheme::lightTheme());
}

// The template gets the document as it stands in the editor, and co-editing gets its id together
// with the user. The same menu entry starts or ends a session, depending on the flag.
TEST_F(EditorScreenDialogsTest, TemplatesAndCoEditingGetTheOpenDocument) {
  open();
  screen->menu().handleMenuAction("save_as_template");
  ASSERT_TRUE(templateArguments);
  EXPECT_EQ(templateArguments->suggestedName, "Storm Template");
  EXPECT_EQ(templateArguments->blockType, "chapter");
  EXPECT_EQ(templateArguments->content, loaded().currentContent);

  screen->menu().handleMenuAction("co_editing");
  // Without a user nothing is started: only the notice appears and `decisions` stays empty.
  EXPECT_EQ(lastSnack(), "Sign in to start a co-editing session.");
  user = "u1";
  screen->menu().handleMenuAction("co_editing");
  // Set by hand, since the recording callback does not do it. The next press of the same entry
  // then ends the session.
  coEditing = true;
  screen->menu().handleMenuAction("co_editing");
  EXPECT_EQ(decisions, QStringList({"start d1 u1", "end"}));

  // Every keystroke reaches the session, and another document ends it.
  screen->controller().requestFocus();
  settle();
  ASSERT_TRUE(QApplication::focusWidget());
  // Moves the caret to the end of the line, then types a real key into whichever widget has the
  // focus.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
  settle();
  EXPECT_GE(contentChanges, 1);
  screen->changeRoute("p1", QStringLiteral("d2"), std::nullopt);
  settle();
  // The flag is still true when the document changes, which is why a second "end" is noted.
  EXPECT_EQ(decisions, QStringList({"start d1 u1", "end", "end"}));
}

// The double is set before open(), which copies the pointer into the services.
TEST_F(EditorScreenDialogsTest, TheOtherWritersShowInTheAppBarAndTheirHolderGoesWithTheScreen) {
  presence = std::make_shared<collaboration::PresenceDouble>();
  open();
  collaboration::CollaboratorAvatars* avatars = screen->appBar()->collaboratorAvatars();
  EXPECT_FALSE(avatars->isVisible());
  presence->present({{"u2", "Ben"}});
  settle();
  EXPECT_TRUE(avatars->isVisible());
  // The screen's own rebuilds of its bar keep the row.
  screen->appBar()->inputs().onToggleBinder();
  settle();
  EXPECT_TRUE(avatars->isVisible());
  presence->present({});
  settle();
  EXPECT_FALSE(avatars->isVisible());

  // The fixture gives up its own share, so what still holds the double is the screen. Alive before
  // the reset and expired after it shows that the screen releases it.
  const std::weak_ptr<collaboration::PresenceDouble> held = presence;
  presence.reset();
  EXPECT_FALSE(held.expired());
  screen.reset();
  EXPECT_TRUE(held.expired());
}

TEST_F(EditorScreenDialogsTest, QuickReferencePickerListsTheOtherDocuments) {
  // A list holding just the open document and a folder leaves no candidate: neither may be
  // offered.
  binder::BinderLoaded alone;
  alone.documentList = std::make_shared<const binder::DocumentList>(
      binder::DocumentList{dialogsEntity("d1", "Storm"), dialogsEntity("f", "Folder", "", true)});
  EXPECT_TRUE(quickReferenceCandidates(alone, std::string("d1")).empty());

  open();
  ASSERT_TRUE(testing::waitUntil([&] { return std::holds_alternative<binder::BinderLoaded>(binderBloc->state()); }));
  screen->menu().handleMenuAction("quick_ref_panel");
  auto* picker = openDialog<QuickReferencePicker>();
  ASSERT_TRUE(picker);
  // The open document is missing from the list, and the other two stand in the order they were
  // added.
  EXPECT_EQ(picker->shownTitles(), QStringList({"Chase", "Lunch"}));
  // The search ignores case and looks anywhere in the title, so "CH" finds Chase by its start and
  // Lunch by its end.
  picker->searchField()->setText("CH");
  EXPECT_EQ(picker->shownTitles(), QStringList({"Chase", "Lunch"}));
  picker->searchField()->setText("cha");
  EXPECT_EQ(picker->shownTitles(), QStringList({"Chase"}));
  picker->searchField()->setText("zzz");
  EXPECT_TRUE(picker->shownTitles().isEmpty());
  EXPECT_FALSE(picker->emptyLabel()->isHidden());
  picker->searchField()->clear();
  // With the search cleared the full list is back, and index 0 is Chase.
  picker->choose(0);
  settle();
  EXPECT_FALSE(ModalLayer::openOver(screen.get()));
  EXPECT_EQ(decisions, QStringList({"reference d2 text Chase"}));
}

// The heading buttons are told apart by their text, while Bold is expected to have none.
TEST_F(EditorScreenDialogsTest, HeadingButtonsShowTheirLevelAsText) {
  open();
  for (const auto& [name, label] : {std::pair{"Heading 1", "H1"}, {"Heading 2", "H2"}, {"Heading 3", "H3"}}) {
    ASSERT_TRUE(screen->toolbar()->button(name));
    EXPECT_EQ(screen->toolbar()->button(name)->text(), label);
  }
  EXPECT_TRUE(screen->toolbar()->button("Bold")->text().isEmpty());
}

// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_ToolbarOnAScreenplay*'.
// Writes docs/screenshots/editor-screen-toolbar-light.png and -dark.png.
TEST_F(EditorScreenDialogsTest, DISABLED_ToolbarOnAScreenplayParagraph) {
  // Static, so the registry lives until the process ends and not just for this test.
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
  ASSERT_TRUE(QDir().mkpath(docs));
  // Each line is an ordinary paragraph to the editor. Its screenplay role sits in the separate
  // exportBlockType.
  const auto line = [](const char* id, const char* text, const char* type) {
    return R"({"type":"paragraph","id":")" + std::string(id) + R"(","customBlockType":"paragraph","exportBlockType":")" +
           type + R"(","text":{"text":")" + text + R"(","spans":[]}})";
  };
  // The metadata names the screenplay layout, which the assertion on layoutType() depends on.
  addDocument("s1", "Cold Open",
              dialogsDocument(line("h", "INT. LIGHTHOUSE - NIGHT", "sceneHeading") + "," +
                              line("a", "Rain hammers the glass. KARA VOSS climbs the last steps.", "action") + "," +
                              line("c", "KARA", "character") + "," + line("p", "(out of breath)", "parenthetical") + "," +
                              line("d", "Whoever lit this lamp is still up here.", "dialogue")),
              R"({"layoutPresetId":"screenplay"})");
  styles->stored = {dialogsParagraphStyle("s1", "Body Text"), dialogsParagraphStyle("s2", "Chapter Opening")};
  // Puts the pointer outside the 1280 by 800 window, so that no button is drawn as hovered.
  QCursor::setPos(3000, 3000);
  for (const auto& [mode, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(mode);
    applyTheme(*qApp, theme);
    // The theme is a structured binding, so it is copied into the lambda under its own name. The
    // provider outlives this round of the loop.
    setAppSnackBarColorSchemeProvider([theme = theme] { return theme.colorScheme; });
    open("s1", theme);
    ASSERT_EQ(screen->formatting().layoutType(), exporting::WritingLayoutType::screenplay);
    screen->appBar()->inputs().onToggleBinder();  // the page and its toolbar across the window
    screen->editorView()->composer().setSelectionWithReason(
        DocumentSelection::collapsed(DocumentPosition::text("d", 10)), "test");
    screen->editorView()->requestFocus();
    // Runs the event loop for 200 ms of real time so the page can finish drawing before it is
    // grabbed.
    QTest::qWait(200);
    EXPECT_TRUE(screen->grab().save(QDir(docs).filePath(QStringLiteral("editor-screen-toolbar-%1.png").arg(mode))));
    // The screen of this look is destroyed before the next theme is applied and a new one is
    // opened.
    screen.reset();
  }
}

}  // namespace
}  // namespace tellwick::editor
