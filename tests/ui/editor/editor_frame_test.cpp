#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QTest>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/router/app_router.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/text_commands.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/modal_layer.h"
#include "features/comments/bloc/comments_cubit.h"
#include "features/comments/fake_comment_repository.h"
#include "features/annotations/domain/annotation_attribution.h"
#include "features/editor/bloc/revision_mode_cubit.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/pinned_toolbar_cubit.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/presentation/dialogs/toolbar_customization_dialog.h"
#include "features/editor/presentation/panels/document_switcher_popover.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/editor/presentation/screens/controllers/review_controller.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/side_panels/annotations_panel.h"
#include "features/editor/presentation/side_panels/dialogue_stats_panel.h"
#include "features/editor/presentation/side_panels/scene_navigator_panel.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/fonts/font_registry.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/router/router.h"

namespace tellwick::editor {
namespace {

NodePtr frameParagraph(const std::string& id, const QString& text, MetadataMap metadata = {}) {
  return ParagraphNode::make(QString::fromStdString(id), SpannedText(text), 0, std::move(metadata));
}

NodePtr frameHeading(const std::string& id, const QString& text) {
  MetadataMap metadata;
  metadata.set(QStringLiteral("blockType"), MetadataValue(std::make_shared<NamedTextAttribution>(QStringLiteral("header1"))));
  return frameParagraph(id, text, std::move(metadata));
}

NodePtr frameScript(const std::string& id, const char* kind, const QString& text) {
  MetadataMap metadata;
  metadata.set(QStringLiteral("exportBlockType"), MetadataValue(QString::fromLatin1(kind)));
  return frameParagraph(id, text, std::move(metadata));
}

struct FrameFakeChat : EditorSidePanelSource {
  QWidget* createPanel(QWidget* parent, const EditorSidePanelArgs&) override {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("frameFakeChat"));
    return panel;
  }
};

comments::CommentEntity frameComment(const char* id, const char* node, int offset, bool resolved = false,
                                     const char* parent = nullptr) {
  comments::CommentEntity c;
  c.id = id;
  c.documentId = "d1";
  c.anchorNodeId = node;
  c.anchorStartOffset = offset;
  c.anchorEndOffset = offset + 2;
  c.body = id;
  c.authorName = "Author";
  c.createdAt = DateTime::nowUtc();
  if (resolved) c.resolvedAt = DateTime::nowUtc();
  if (parent) c.parentCommentId = parent;
  return c;
}

// The editor screen with its frame over a small database.
class EditorFrameTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().documentSnapshotsTable());
    addDocument("d1", "Chapter 1",
                {frameParagraph("p0", "The lamps were lit along the quay when the ship came in.")});
    // A long one, so that an anchor near its end lies far below the first screen.
    std::vector<NodePtr> lines;
    for (int i = 0; i < 80; ++i) lines.push_back(frameParagraph("q" + std::to_string(i), "A line of the harbour."));
    lines.push_back(frameHeading("h80", "The End"));
    SpannedText annotated(QStringLiteral("Keep the lamps lit."));
    annotated.addAttribution(annotations::AnnotationAttribution::make("yellow", "g1"), CharRange{0, 3});
    lines.push_back(ParagraphNode::make(QStringLiteral("a81"), annotated));
    addDocument("d2", "Chapter 2", lines);
    // A heading, a scene and a speaker: prose lists the heading, a script the scene.
    addDocument("d3", "Chapter 3",
                {frameHeading("h0", "The Harbour"), frameScript("s0", "sceneHeading", "EXT. QUAY - NIGHT"),
                 frameScript("c0", "characterName", "ANN"), frameScript("l0", "dialogue", "The ship is late."),
                 frameParagraph("c1", "BOB"), frameParagraph("l1", "It always is.")});
    commentStore = std::make_shared<comments::testing::FakeCommentRepository>();
    comments = std::make_shared<comments::CommentsCubit>(commentStore);
    timers = std::make_shared<editing::FakeEditorTimers>();
    prefs = std::make_shared<InMemoryPreferenceStore>();
    (void)prefs->setStringList(editing::PinnedToolbarCubit::kPreferenceKey, {"focus_mode", "comments"});
    pinned = std::make_shared<editing::PinnedToolbarCubit>(prefs);
    readingGuide = std::make_shared<settings::ReadingGuideSettingsCubit>(prefs);
    pending = std::make_shared<editing::PendingSaves>(editing::documentContentWriter(db()), timers);
  }
  void TearDown() override {
    screen.reset();
    DatabaseTest::TearDown();
  }
  void addDocument(const std::string& id, const std::string& title, const std::vector<NodePtr>& nodes) {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = "p1";
    c.title = title;
    c.content = DocumentSerializer::toJson(MutableDocument(nodes));
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  EditorScreen& open(const ThemeData& theme, int width = 1280, const char* documentId = "d1",
                     const std::function<void(EditorScreenServices&)>& adjust = {}) {
    EditorScreenServices services;
    services.theme = [theme] { return theme; };
    services.createEditorBloc = [this] {
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers, pending, true));
    };
    services.timers = timers;
    services.pinnedToolbar = pinned;
    services.comments = comments;
    services.readingGuide = readingGuide;
    services.isAiConfigured = [this] { return QtFuture::makeReadyFuture(aiConfigured); };
    services.neighbours.aiChat = std::make_shared<FrameFakeChat>();
    if (adjust) adjust(services);
    screen = std::make_unique<EditorScreen>("p1", QString::fromLatin1(documentId), std::nullopt, std::move(services));
    screen->resize(width, 800);
    screen->show();
    settle();
    return *screen;
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::shared_ptr<editing::PinnedToolbarCubit> pinned;
  std::shared_ptr<editing::PendingSaves> pending;
  std::shared_ptr<comments::testing::FakeCommentRepository> commentStore;
  std::shared_ptr<comments::CommentsCubit> comments;
  std::shared_ptr<settings::ReadingGuideSettingsCubit> readingGuide;
  bool aiConfigured = false;
  std::unique_ptr<EditorScreen> screen;
};

TEST_F(EditorFrameTest, PanelFlagsReachTheBarAndTheLayoutAndClosingClearsThem) {
  // A compact window keeps the flags but shows no panel beside the page.
  EditorScreen& s = open(AppTheme::lightTheme(), 800);
  ASSERT_TRUE(s.editorBloc().loaded());
  EXPECT_EQ(s.appBar()->titleLabel()->text(), "Chapter 1");
  s.setPanelOpen(EditorPanel::comments, true);
  s.setPanelOpen(EditorPanel::scratchpad, true);
  settle();
  EXPECT_TRUE(s.appBar()->inputs().showComments);
  EXPECT_EQ(s.panelsLayout()->shownWidget(EditorPanel::scratchpad), nullptr);

  s.resize(1280, 800);
  // The offscreen platform does not echo a visible window's resize back as an event.
  QResizeEvent resized(QSize(1280, 800), QSize(800, 800));
  QApplication::sendEvent(&s, &resized);
  settle();
  ASSERT_EQ(s.appBar()->pinnedButtons().size(), 2u);
  EXPECT_EQ(s.appBar()->pinnedButtons()[1]->iconName(), "comment");
  EXPECT_FALSE(s.appBar()->pinnedButtons()[1]->isOutlined()) << "the pinned toggle reads the open panel";
  QWidget* scratchpad = s.panelsLayout()->shownWidget(EditorPanel::scratchpad);
  ASSERT_TRUE(scratchpad);
  EXPECT_TRUE(s.panelsLayout()->shownWidget(EditorPanel::comments));

  scratchpad->findChild<QAbstractButton*>("panelClose")->click();
  EXPECT_FALSE(s.isPanelOpen(EditorPanel::scratchpad));
  EXPECT_FALSE(s.appBar()->inputs().showScratchpad);
  EXPECT_EQ(s.panelsLayout()->shownWidget(EditorPanel::scratchpad), nullptr);
}

// The entry as the menu would show it if it opened now.
std::optional<EditorMenuEntry> frameMenuEntry(const EditorAppBar& bar, const char* id) {
  for (const EditorMenuEntry& entry : bar.menuEntries()) {
    if (entry.id == QLatin1String(id)) return entry;
  }
  return std::nullopt;
}

// The editor is headed to the node's paragraph at 30 % of the viewport, away from the top.
void expectScrolledTo(EditorScreen& s, const char* nodeId) {
  ScrollController& scroll = s.editorView()->scrollController();
  const auto rect =
      s.editorView()->documentLayout()->getRectForPosition(DocumentPosition::text(QString::fromLatin1(nodeId), 0));
  ASSERT_TRUE(rect);
  const double expected = std::clamp(rect->top() - 0.3 * scroll.viewportDimension(), 0.0, scroll.maxScrollExtent());
  EXPECT_GT(expected, 0);
  EXPECT_NEAR(scroll.position().destinationPixels(), expected, 1.0);
}

TEST_F(EditorFrameTest, TheBarReadsTheScreensHoldersWhenTheMenuOpensAndThePinsAtOnce) {
  commentStore->comments = {frameComment("a", "p0", 0), frameComment("b", "p0", 4), frameComment("c", "p0", 8),
                            frameComment("d", "p0", 12, true), frameComment("e", "p0", 0, false, "a")};
  EditorScreen& s = open(AppTheme::lightTheme());
  commentStore->deliver();
  settle();
  // Three open threads: the resolved one and the reply do not count.
  EXPECT_EQ(frameMenuEntry(*s.appBar(), "comments")->label, "Comments (3)");
  EXPECT_EQ(frameMenuEntry(*s.appBar(), "ai_chat")->label, "AI Chat (not configured)");
  aiConfigured = true;
  s.project().checkAiConfigured();
  EXPECT_EQ(frameMenuEntry(*s.appBar(), "ai_chat")->label, "AI Chat");
  EXPECT_EQ(s.appBar()->aiButton()->toolTip(), "AI Chat");

  // A pinned toggle shows its holder's state as soon as the holder changes, with no other rebuild.
  struct Case {
    const char* id;
    std::function<void()> turnOn;
  };
  const Case cases[] = {
      {"reading_guide", [this] { readingGuide->setMode(settings::ReadingGuideMode::highlight); }},
      {"revision_mode", [&s] { s.review().revisionModeCubit().toggleRevisionMode(); }},
  };
  pinned->setPinnedActions({"reading_guide", "revision_mode"});
  settle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto pinnedButton = [&]() -> IconButton* {
      for (IconButton* button : s.appBar()->pinnedButtons()) {
        if (button->property("actionId").toString() == QLatin1String(c.id)) return button;
      }
      return nullptr;
    };
    ASSERT_TRUE(pinnedButton());
    EXPECT_TRUE(pinnedButton()->isOutlined());
    EXPECT_FALSE(frameMenuEntry(*s.appBar(), c.id)->checkMark);
    c.turnOn();
    EXPECT_FALSE(pinnedButton()->isOutlined());
    EXPECT_FALSE(pinnedButton()->iconName().endsWith("_outlined"));
    const std::optional<EditorMenuEntry> entry = frameMenuEntry(*s.appBar(), c.id);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->pinMark);
    EXPECT_TRUE(entry->checkMark);
  }
}

// The editor as the app builds it today: the controls of features it is not
// given are absent (button, menu entry, pinned place), the customization
// lists them disabled in the catalogue's fixed order, and a section left
// empty loses its caption. Giving a feature's part brings its control back.
TEST_F(EditorFrameTest, ControlsOfFeaturesNotGivenAreAbsentUntilGiven) {
  EditorScreen& s = open(AppTheme::lightTheme(), 1280, "d1",
                         [](EditorScreenServices& services) { services.neighbours = EditorNeighbours(); });
  pinned->setPinnedActions({"focus_mode", "bookmarks", "share", "grammar", "ai_chat"});
  settle();
  EditorAppBar& bar = *s.appBar();
  const char* const absent[] = {"keyboard_shortcuts", "bookmarks", "scratchpad", "cross_ref",
                                "ai_chat", "grammar", "style_analysis", "consistency",
                                "tts", "co_editing", "save_as_template", "share"};
  const QStringList ids = bar.menuEntryIds();
  ASSERT_TRUE(ids.contains("focus_mode"));
  for (const char* id : absent) {
    EXPECT_FALSE(ids.contains(QLatin1String(id))) << id;
    EXPECT_TRUE(bar.inputs().absentActions.contains(QLatin1String(id))) << id;
  }
  QStringList captions;
  for (const EditorMenuEntry& entry : bar.menuEntries()) {
    if (entry.kind == EditorMenuEntry::Kind::caption) captions << entry.label;
  }
  EXPECT_EQ(captions, QStringList({"Views & Modes", "Panels", "Writing Tools", "Advanced"}));
  // The bar's own buttons: AI chat is absent, cross-references too though a document is open;
  // find comes with the screen itself.
  EXPECT_TRUE(bar.findButton()->isVisibleTo(&bar));
  EXPECT_FALSE(bar.aiButton()->isVisibleTo(&bar));
  EXPECT_FALSE(bar.crossReferenceButton()->isVisibleTo(&bar));
  EXPECT_TRUE(bar.saveButton()->isVisibleTo(&bar));
  std::vector<QString> shownPins;
  for (IconButton* button : bar.pinnedButtons()) shownPins.push_back(button->property("actionId").toString());
  EXPECT_EQ(shownPins, std::vector<QString>({"focus_mode"}));

  QMenu* menu = bar.buildMenu(&bar);
  for (QAction* action : menu->actions()) {
    if (action->data().toString() == QLatin1String("customize_toolbar")) action->trigger();
  }
  auto* dialog = s.window()->findChild<editing::ToolbarCustomizationDialog*>();
  ASSERT_NE(dialog, nullptr);
  for (const char* id : {"bookmarks", "grammar", "share", "scratchpad"}) {
    ASSERT_NE(dialog->checkBoxFor(QLatin1String(id)), nullptr) << id;
    EXPECT_FALSE(dialog->checkBoxFor(QLatin1String(id))->isEnabled()) << id;
    EXPECT_EQ(dialog->subtitleFor(QLatin1String(id)), QString()) << id;
  }
  EXPECT_TRUE(dialog->checkBoxFor("focus_mode")->isEnabled());
  EXPECT_TRUE(dialog->checkBoxFor("comments")->isEnabled());
  delete dialog;
  delete menu;

  // The part that carries an action out brings its controls back.
  int shares = 0;
  s.hooks().showShareDialog = [&shares] { ++shares; };
  pinned->setPinnedActions({"focus_mode", "share"});
  settle();
  EXPECT_TRUE(bar.menuEntryIds().contains("share"));
  ASSERT_EQ(bar.pinnedButtons().size(), 2u);
  bar.pinnedButtons()[1]->click();
  EXPECT_EQ(shares, 1);
}

TEST_F(EditorFrameTest, SettingUpAProviderBringsTheChatInPlaceOfTheHint) {
  AppRouterOptions options;
  options.initialLocation = QStringLiteral("/app/projects");
  options.auth.isSignedIn = [] { return true; };
  std::unique_ptr<AppRouter> app = createAppRouter(std::move(options));
  router::Router& r = app->router();
  const QString start = r.location();
  EditorScreen& s = open(AppTheme::lightTheme());
  s.menu().handleMenuAction("ai_chat");
  settle();
  EditorPanelsLayout& layout = *s.panelsLayout();
  QWidget* hint = layout.shownWidget(EditorPanel::aiChat);
  ASSERT_TRUE(hint);
  ASSERT_EQ(hint, layout.aiNotConfiguredPanel());
  auto* setUp = hint->findChild<QPushButton*>("aiSetUpButton");
  ASSERT_TRUE(setUp);
  EXPECT_FALSE(setUp->isHidden());

  // Back without a provider: the hint stays.
  setUp->click();
  EXPECT_EQ(r.location(), "/app/settings/ai");
  ASSERT_TRUE(r.pop());
  settle();
  EXPECT_EQ(layout.shownWidget(EditorPanel::aiChat), hint);

  setUp->click();
  aiConfigured = true;
  settle();
  EXPECT_EQ(layout.shownWidget(EditorPanel::aiChat), hint) << "read again only once the writer is back";
  ASSERT_TRUE(r.pop());
  settle();
  EXPECT_EQ(r.location(), start);
  QWidget* chat = layout.shownWidget(EditorPanel::aiChat);
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->objectName(), "frameFakeChat");
  EXPECT_TRUE(s.appBar()->inputs().isAiConfigured);
  EXPECT_EQ(frameMenuEntry(*s.appBar(), "ai_chat")->label, "AI Chat");
}

TEST_F(EditorFrameTest, TheCompactSheetShowsThePanelsOwnSetUpHint) {
  AppRouterOptions options;
  options.initialLocation = QStringLiteral("/app/projects");
  options.auth.isSignedIn = [] { return true; };
  std::unique_ptr<AppRouter> app = createAppRouter(std::move(options));
  EditorScreen& s = open(AppTheme::lightTheme(), 600);
  ASSERT_TRUE(s.isCompactLayout());
  s.menu().handleMenuAction("ai_chat");
  settle();
  ModalLayer* sheet = ModalLayer::openOver(&s);
  ASSERT_TRUE(sheet);
  QWidget* hint = sheet->findChild<QWidget*>("aiNotConfigured");
  ASSERT_TRUE(hint);
  QStringList texts;
  for (QLabel* label : hint->findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) texts << label->text();
  }
  EXPECT_EQ(texts, (QStringList{"smart_toy", "AI Chat", "smart_toy", "AI Not Configured",
                                "Configure your AI provider to use brainstorming, consistency checking, and more."}));
  EXPECT_TRUE(hint->findChild<QAbstractButton*>("panelClose"));

  // The sheet goes on the way to the settings; the return reads the provider again.
  hint->findChild<QPushButton*>("aiSetUpButton")->click();
  settle();
  EXPECT_FALSE(ModalLayer::openOver(&s));
  EXPECT_EQ(app->router().location(), "/app/settings/ai");
  aiConfigured = true;
  ASSERT_TRUE(app->router().pop());
  settle();
  EXPECT_TRUE(s.project().isAiConfigured());
  EXPECT_TRUE(s.appBar()->inputs().isAiConfigured);
}

TEST_F(EditorFrameTest, TypingUpdatesTheTitleAreaAndSaveButtonOnceNotOnEveryRebuild) {
  EditorScreen& s = open(AppTheme::lightTheme());
  EditorAppBar& bar = *s.appBar();
  const int title = bar.titleAreaBuilds();
  const int save = bar.saveButtonBuilds();
  // Rebuilds of the screen that change neither.
  s.setPanelOpen(EditorPanel::annotations, true);
  s.setPanelOpen(EditorPanel::annotations, false);
  s.menu().handleMenuAction("smart_type_prose");
  pinned->setPinnedActions({"focus_mode"});
  settle();
  EXPECT_EQ(bar.titleAreaBuilds(), title);
  EXPECT_EQ(bar.saveButtonBuilds(), save);

  const auto type = [&s](const QString& text) {
    BravaEditorWidget* view = s.editorView();
    view->editor().execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p0", 0), text));
    view->flushContent();
    settle();
  };
  type(QStringLiteral("Then "));
  EXPECT_EQ(bar.titleAreaBuilds(), title + 1);
  EXPECT_EQ(bar.saveButtonBuilds(), save + 1);
  EXPECT_EQ(bar.saveIndicator()->text(), "Unsaved");
  EXPECT_TRUE(bar.saveButton()->isEnabled());
  type(QStringLiteral("at last "));
  EXPECT_EQ(bar.titleAreaBuilds(), title + 1) << "still unsaved: nothing they show changed";
  EXPECT_EQ(bar.saveButtonBuilds(), save + 1);
}

// A reader meets the manuscript's named text, never the nameless frame around
// it as a focus stop; a focus given to the frame still reaches the text.
TEST_F(EditorFrameTest, AReaderMeetsTheManuscriptsTextNotItsFrame) {
  EditorScreen& s = open(AppTheme::lightTheme());
  BravaEditorWidget* frame = s.editorView();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->editorView(), nullptr);
  QAccessibleInterface* framed = QAccessible::queryAccessibleInterface(frame);
  ASSERT_NE(framed, nullptr);
  EXPECT_FALSE(framed->state().focusable);
  EXPECT_TRUE(framed->text(QAccessible::Name).isEmpty());
  QAccessibleInterface* text = QAccessible::queryAccessibleInterface(frame->editorView());
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->state().focusable);
  EXPECT_EQ(text->text(QAccessible::Name), QStringLiteral("Document text"));
  frame->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame->window()));
  frame->setFocus(Qt::OtherFocusReason);
  EXPECT_TRUE(frame->editorView()->hasFocus());
  EXPECT_FALSE(framed->state().focused);
}

TEST_F(EditorFrameTest, CommentCardsAndTheAddButtonReachTheScreensCommentActions) {
  commentStore->comments = {frameComment("near", "q0", 2), frameComment("far", "q78", 3)};
  EditorScreen& s = open(AppTheme::lightTheme(), 1280, "d2");
  commentStore->deliver();
  s.setPanelOpen(EditorPanel::comments, true);
  settle();
  QWidget* panel = s.panelsLayout()->shownWidget(EditorPanel::comments);
  ASSERT_TRUE(panel);
  QWidget* farCard = nullptr;
  for (QWidget* card : panel->findChildren<QWidget*>("commentCard")) {
    if (auto* body = card->findChild<QLabel*>("commentBody"); body && body->text() == "far") farCard = card;
  }
  ASSERT_TRUE(farCard);
  QTest::mouseClick(farCard, Qt::LeftButton, {}, QPoint(4, 4));
  settle();
  EXPECT_EQ(comments->state().activeCommentId, "far");
  const auto& selection = s.editorView()->composer().selection();
  ASSERT_TRUE(selection && selection->isCollapsed());
  EXPECT_EQ(selection->extent().nodeId(), "q78");
  EXPECT_EQ(selection->extent().nodePositionAs<TextNodePosition>()->offset(), 3);
  expectScrolledTo(s, "q78");

  // The add button: without a selection, the hint; with one, the dialog.
  auto* add = [&]() -> QAbstractButton* {
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
      if (button->toolTip() == "Add comment (Ctrl+Alt+M)") return button;
    }
    return nullptr;
  }();
  ASSERT_TRUE(add);
  add->click();
  settle();
  EXPECT_EQ(s.lastNotice(), "Highlight the text you want to comment on, then try again");
  EXPECT_FALSE(ModalLayer::openOver(&s));
  s.editorView()->composer().setSelectionWithReason(
      DocumentSelection(DocumentPosition::text("q1", 0), DocumentPosition::text("q1", 6)), "test");
  settle();
  add->click();
  settle();
  ModalLayer* dialog = ModalLayer::openOver(&s);
  ASSERT_TRUE(dialog);
  dialog->finish();
}

TEST_F(EditorFrameTest, OpenDocumentPanelsFollowAWritingLayoutChangeAtOnce) {
  EditorScreen& s = open(AppTheme::lightTheme(), 1280, "d3");
  s.setPanelOpen(EditorPanel::sceneNavigator, true);
  s.setPanelOpen(EditorPanel::dialogueStats, true);
  settle();
  auto* scenes = qobject_cast<SceneNavigatorPanel*>(s.panelsLayout()->panelView(EditorPanel::sceneNavigator));
  auto* dialogue = qobject_cast<DialogueStatsPanel*>(s.panelsLayout()->panelView(EditorPanel::dialogueStats));
  ASSERT_TRUE(scenes && dialogue);
  struct Case {
    exporting::WritingLayoutType layout;
    QString firstEntry;
    std::size_t speakers;
  };
  // The unmarked "BOB" is a speaker only by the script layouts' rules.
  const Case cases[] = {{exporting::WritingLayoutType::screenplay, "EXT. QUAY - NIGHT", 2},
                        {exporting::WritingLayoutType::prose, "The Harbour", 1},
                        {exporting::WritingLayoutType::stagePlay, "EXT. QUAY - NIGHT", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstEntry.toStdString());
    s.setWritingLayoutType(c.layout);
    // No rebuild of the screen and no turn of the event loop in between.
    EXPECT_EQ(scenes->isScreenplay(), c.layout != exporting::WritingLayoutType::prose);
    ASSERT_FALSE(scenes->entries().empty());
    EXPECT_EQ(scenes->entries()[0].text, c.firstEntry);
    EXPECT_EQ(dialogue->stats().size(), c.speakers);
    // The header's icon is swapped in its layout: a glyph, not the panel's first child widget.
    QStringList shown;
    for (const IconGlyph* glyph : scenes->findChildren<IconGlyph*>()) {
      const QWidget* holder = glyph->parentWidget();
      if (holder && holder->layout() && holder->layout()->indexOf(glyph) >= 0) shown << glyph->name();
    }
    EXPECT_EQ(shown, QStringList{c.layout == exporting::WritingLayoutType::prose ? "segment" : "movie"});
  }
}

TEST_F(EditorFrameTest, TheSaveIndicatorFollowsEveryStateOfTheHolderAcrossRebuilds) {
  EditorScreen& s = open(AppTheme::lightTheme());
  SaveIndicator* indicator = s.appBar()->saveIndicator();
  BravaEditorWidget* view = s.editorView();
  view->editor().execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p0", 0), QStringLiteral("So ")));
  view->flushContent();
  settle();
  EXPECT_EQ(indicator->text(), "Unsaved");
  // Unsaved straight to saved would show nothing: "Saved" shows only if the saving state reached the bar.
  s.appBar()->saveButton()->click();
  settle();
  ASSERT_FALSE(s.editorBloc().loaded()->hasUnsavedChanges);
  EXPECT_EQ(indicator->text(), "Saved");
  for (int i = 0; i < 10; ++i) {
    s.setPanelOpen(EditorPanel::annotations, i % 2 == 0);
    timers->advance(150);
  }
  settle();
  EXPECT_EQ(s.appBar()->saveIndicator(), indicator);
  EXPECT_EQ(indicator->text(), "Saved");
  timers->advance(SaveIndicator::kSavedMarkMs - 1500);
  EXPECT_EQ(indicator->text(), "");
}

TEST_F(EditorFrameTest, OpenPanelsLieBesideThePageInTheirOrder) {
  EditorScreen& s = open(AppTheme::lightTheme(), 1800, "d3");
  for (EditorPanel panel : {EditorPanel::dialogueStats, EditorPanel::scratchpad, EditorPanel::comments}) {
    s.setPanelOpen(panel, true);
  }
  settle();
  EditorPanelsLayout& layout = *s.panelsLayout();
  QWidget* comments = layout.shownWidget(EditorPanel::comments);
  QWidget* scratchpad = layout.shownWidget(EditorPanel::scratchpad);
  QWidget* dialogue = layout.shownWidget(EditorPanel::dialogueStats);
  ASSERT_TRUE(comments && scratchpad && dialogue);
  EXPECT_TRUE(qobject_cast<DialogueStatsPanel*>(dialogue)) << "the real panel, not a placeholder";
  EXPECT_EQ(scratchpad->width(), 300);
  EXPECT_EQ(dialogue->width(), 320);
  EXPECT_LT(layout.content()->geometry().right(), comments->geometry().left());
  EXPECT_LT(comments->geometry().right(), scratchpad->geometry().left());
  EXPECT_LT(scratchpad->geometry().right(), dialogue->geometry().left());
}

TEST_F(EditorFrameTest, ATappedPanelEntryIsScrolledIntoView) {
  struct Case {
    EditorPanel panel;
    const char* rowName;
    const char* nodeId;
  };
  const Case cases[] = {{EditorPanel::sceneNavigator, "sceneRow", "h80"},
                        {EditorPanel::annotations, "annotationTile", "a81"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rowName);
    EditorScreen& s = open(AppTheme::lightTheme(), 1280, "d2");
    s.setPanelOpen(c.panel, true);
    settle();
    QWidget* panel = s.panelsLayout()->shownWidget(c.panel);
    ASSERT_TRUE(panel);
    const auto rows = panel->findChildren<QWidget*>(QString::fromLatin1(c.rowName));
    ASSERT_EQ(rows.size(), 1);
    QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(4, 4));
    settle();
    expectScrolledTo(s, c.nodeId);
    screen.reset();
  }
}

TEST_F(EditorFrameTest, OnACompactWindowADocumentPanelsCloseButtonClosesItsSheet) {
  EditorScreen& s = open(AppTheme::lightTheme(), 600, "d3");
  ASSERT_TRUE(s.isCompactLayout());
  for (const char* id : {"comments", "annotations_panel", "scene_nav", "dialogue_stats"}) {
    SCOPED_TRACE(id);
    s.menu().handleMenuAction(QString::fromLatin1(id));
    settle();
    ModalLayer* sheet = ModalLayer::openOver(&s);
    ASSERT_TRUE(sheet);
    QAbstractButton* close = nullptr;
    for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>()) {
      if (button->toolTip().startsWith(QLatin1String("Close"))) close = button;
    }
    ASSERT_TRUE(close);
    close->click();
    settle();
    EXPECT_FALSE(ModalLayer::openOver(&s));
  }
}

binder::BinderState frameShotBinder() {
  auto documents = std::make_shared<binder::DocumentList>();
  const std::pair<const char*, const char*> titles[] = {
      {"d1", "Chapter 1"}, {"d2", "Chapter 2"}, {"d3", "The harbour scene"}, {"d4", "Epilogue chapter"},
      {"d5", "Research notes"}};
  std::int64_t sort = 0;
  for (const auto& [id, title] : titles) {
    binder::DocumentEntity d;
    d.id = id;
    d.projectId = "p1";
    d.title = title;
    d.sortOrder = sort++;
    d.documentType = sort == 3 ? binder::DocumentType::scene : binder::DocumentType::chapter;
    documents->push_back(d);
  }
  binder::BinderLoaded loaded;
  loaded.projectId = "p1";
  loaded.documentList = documents;
  loaded.tree = binder::buildDocumentTree(documents);
  return loaded;
}

// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='*EditorFrameTest.DISABLED_Screenshots*'.
// Writes docs/screenshots/editor-{frame,menu,pins,switcher,page}-{light,dark}.png.
TEST_F(EditorFrameTest, DISABLED_Screenshots) {
  const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
  ASSERT_TRUE(QDir().mkpath(docs));
  const auto file = [&docs](const QString& name) { return QDir(docs).filePath(name + QStringLiteral(".png")); };
  QCursor::setPos(3000, 3000);
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  for (const auto& [mode, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(mode);
    applyTheme(*qApp, theme);
    const QString m = QLatin1String(mode);
    comments::CommentEntity question = frameComment("c1", "p0", 4);
    question.body = "Which lamps? The harbour's or the ship's?";
    comments::CommentEntity answer = frameComment("c2", "p0", 4, false, "c1");
    answer.body = "The harbour's.";
    commentStore->comments = {question, answer};
    EditorScreen& s = open(theme);
    commentStore->deliver();
    s.setPanelOpen(EditorPanel::comments, true);
    s.setPanelOpen(EditorPanel::sceneNavigator, true);
    QTest::qWait(150);
    EXPECT_TRUE(s.grab().save(file(QStringLiteral("editor-frame-") + m)));

    s.setPanelOpen(EditorPanel::comments, false);
    s.setPanelOpen(EditorPanel::sceneNavigator, false);
    s.setWritingLayoutType(exporting::WritingLayoutType::screenplay);
    settle();
    std::unique_ptr<QMenu> menu(s.appBar()->buildMenu(nullptr));
    menu->popup(QPoint(0, 0));
    QTest::qWait(150);
    EXPECT_TRUE(menu->grab().save(file(QStringLiteral("editor-menu-") + m)));
    menu->close();
    // The layout is stored with the document; the next theme's picture starts in prose again.
    s.setWritingLayoutType(exporting::WritingLayoutType::prose);

    // Six pinned, two of them script-only: fewer ticked rows, the rest at the limit.
    pinned->setPinnedActions({"focus_mode", "comments", "dialogue_stats", "scene_numbers", "grammar", "tts"});
    editing::ToolbarCustomizationDialog dialog(pinned, std::nullopt, exporting::WritingLayoutType::prose, theme);
    dialog.resize(440, 720);
    dialog.show();
    QTest::qWait(150);
    EXPECT_TRUE(dialog.grab().save(file(QStringLiteral("editor-pins-") + m)));
    dialog.close();
    pinned->setPinnedActions({"focus_mode", "comments"});

    binder::BinderState binder = frameShotBinder();
    DocumentSwitcherHost host;
    host.show(&s, s.appBar()->titleArea(), [&binder] { return &binder; }, std::string("d1"), theme, {});
    QTest::keyClicks(host.current()->searchField(), QStringLiteral("chap"));
    QTest::keyClick(host.current()->searchField(), Qt::Key_Down);
    QTest::qWait(200);
    const QRect around = host.current()->geometry().adjusted(-24, -64, 24, 24);
    EXPECT_TRUE(s.grab(around.intersected(s.rect())).save(file(QStringLiteral("editor-switcher-") + m)));
    host.dismiss();

    EditorPageContainer page(theme);
    workspace::DesignTheme design;
    design.pageBackgroundColorHex = QStringLiteral("#2B2F3A");
    design.pageBackgroundTexture = workspace::PageBackgroundTexture::slate;
    design.pageBackgroundOpacity = 0.35;
    page.setDesignTheme(&design);
    page.resize(1000, 480);
    page.show();
    QTest::qWait(100);
    EXPECT_TRUE(page.grab().save(file(QStringLiteral("editor-page-") + m)));
    screen.reset();
  }
}

}  // namespace
}  // namespace tellwick::editor
