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
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/widgets/icon_button.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/pinned_toolbar_cubit.h"
#include "features/editor/data/document_copies.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/dialogs/toolbar_customization_dialog.h"
#include "features/editor/presentation/panels/document_switcher_popover.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/fonts/font_registry.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editor {
namespace {

// The editor screen with its frame over a small database.
class EditorFrameTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().documentSnapshotsTable());
    const Json paragraph{{"type", "paragraph"},
                         {"id", "p0"},
                         {"customBlockType", "paragraph"},
                         {"text", Json{{"text", "The lamps were lit along the quay when the ship came in."},
                                       {"spans", Json::array()}}}};
    database::DocumentsTableCompanion c;
    c.id = "d1";
    c.projectId = "p1";
    c.title = "Chapter 1";
    c.content = dumpJson(Json{{"version", 1}, {"nodes", Json::array({paragraph})}});
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
    timers = std::make_shared<editing::FakeEditorTimers>();
    prefs = std::make_shared<InMemoryPreferenceStore>();
    (void)prefs->setStringList(editing::PinnedToolbarCubit::kPreferenceKey, {"focus_mode", "comments"});
    pinned = std::make_shared<editing::PinnedToolbarCubit>(prefs);
    pending = std::make_shared<editing::PendingSaves>(editing::documentContentWriter(db()), timers);
  }
  void TearDown() override {
    screen.reset();
    DatabaseTest::TearDown();
  }
  EditorScreen& open(const ThemeData& theme, int width = 1280) {
    EditorScreenServices services;
    services.theme = [theme] { return theme; };
    services.createEditorBloc = [this] {
      editing::EditorBlocServices s;
      s.database = &db();
      s.preferences = prefs;
      s.timers = timers;
      s.pendingSaves = pending;
      s.keepSnapshot = [this](const binder::DocumentEntity& d, const QString& name, const std::string& content) {
        return editing::keepDocumentCopy(db(), d, name, content);
      };
      return std::make_shared<editing::EditorBloc>(std::move(s));
    };
    services.timers = timers;
    services.pinnedToolbar = pinned;
    screen = std::make_unique<EditorScreen>("p1", QStringLiteral("d1"), std::nullopt, std::move(services));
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
    EditorScreen& s = open(theme);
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
