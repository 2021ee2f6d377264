/*
 * Renders the editor's split panes, quick references, suggestion card and entity pop-over in the
 * light and the dark theme and saves each as a PNG. The fixture fills a test database with a
 * scene, a character sheet and a research picture that it paints itself. One disabled test then
 * builds the widgets scene by scene from page() and split(), and passes each window to shoot(),
 * which shows it, waits and grabs it. With six pictures for each theme, a full run writes twelve
 * files.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/quick_reference_cubit.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/editor/presentation/panels/entity_ref_popover.h"
#include "features/editor/presentation/panels/smart_type_overlay.h"
#include "features/editor/presentation/panels/split_editor_manager.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/editor/presentation/widgets/quick_reference_overlay.h"
#include "features/research/data/research_file_storage.h"
#include "platform/fonts/font_registry.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editor {
namespace {

// Builds a stored document from pairs of text and block kind, numbering the nodes n0, n1 and so
// on. A null kind leaves exportBlockType out. The text goes into the JSON unescaped, so it must
// not contain double quotes or backslashes.
std::string shotParagraphs(std::initializer_list<std::pair<const char*, const char*>> paragraphs) {
  std::string nodes;
  int n = 0;
  for (auto [text, kind] : paragraphs) {
    // The comma goes before every node except the first, so the array has no trailing one.
    if (!nodes.empty()) nodes += ",";
    nodes += R"({"type":"paragraph","id":"n)" + std::to_string(n++) + R"(","text":{"text":")" + text +
             R"(","spans":[]},"customBlockType":"paragraph")";
    if (kind) nodes += std::string(R"(,"exportBlockType":")") + kind + "\"";
    nodes += "}";
  }
  return R"({"version":1,"nodes":[)" + nodes + "]}";
}

// This is built during static initialisation, so shotParagraphs() must not depend on a running
// QApplication.
const std::string kShotScene = shotParagraphs(
    {{"The harbour lay under a low fog, and the boats knocked against the pier like restless animals.", nullptr},
     {"Kara waited at the end of the jetty with her collar up, counting the lanterns on the far shore.", nullptr},
     {"When the ferry's horn finally sounded she did not turn round; she knew who would step off first.", nullptr}});
const std::string kShotSheet = shotParagraphs(
    {{"Kara Voss", nullptr},
     {"Age 34. Former harbour pilot, now runs the night ferry.", nullptr},
     {"Wants: to leave the coast for good. Fears: open water at night.", nullptr},
     {"Voice: short sentences, dry humour, never raises it.", nullptr}});

// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='*SplitScreenshots*'.
// Writes docs/screenshots/editor-split-*, editor-quickref-*, editor-smarttype-* and editor-entityref-*.
class SplitScreenshots : public testing::DatabaseTest {
 protected:
  // The static local is created once and lives until the program ends, so the registry stays in
  // place for all widgets drawn later.
  static void SetUpTestSuite() { static fonts::FontRegistry registry(fonts::defaultFontsDir()); }
  void SetUp() override {
    DatabaseTest::SetUp();
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    add("scene", "The Docks", "scene", kShotScene);
    add("sheet", "Kara Voss", "character", kShotSheet);
    // QImage::save() doesn't create folders, so the research folder has to exist before the
    // picture is written into it.
    QDir().mkpath(documents.filePath("projects/p1/research"));
    QImage picture(640, 420, QImage::Format_RGB32);
    QPainter painter(&picture);
    // The picture is a vertical gradient with a dark band from y = 300 down to the bottom edge and
    // a brown beam above it. Drawing it here spares the test an image file.
    QLinearGradient sky(0, 0, 0, 420);
    sky.setColorAt(0, QColor(0x9fb8c8));
    sky.setColorAt(1, QColor(0x3d5566));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(0x2b2f33));
    painter.drawRect(0, 300, 640, 120);
    painter.setBrush(QColor(0x6b4f3a));
    painter.drawRect(220, 260, 380, 16);
    // Painting ends before the save, so the file holds the finished picture.
    painter.end();
    picture.save(documents.filePath("projects/p1/research/pier.png"));
    // The metadata must name the same relative path the picture was saved under, since the
    // research pane finds the file through it.
    add("pier", "Pier at dusk", "research", "",
        R"({"mediaType":"image/png","localFilePath":"projects/p1/research/pier.png"})");
    timers = std::make_shared<editing::FakeEditorTimers>();
    prefs = std::make_shared<InMemoryPreferenceStore>();
    storage = std::make_shared<research::ResearchFileStorage>([this] { return documents.path(); });
    // Moves the pointer away from the windows, so that no hover effect or tooltip gets into a
    // picture.
    QCursor::setPos(3000, 3000);
  }
  void add(const std::string& id, const std::string& title, const std::string& type, const std::string& content,
           std::optional<std::string> metadata = std::nullopt) {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = "p1";
    c.title = title;
    c.content = content;
    c.documentType = type;
    if (metadata) c.metadata = *metadata;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  // Goes from the assets folder up one level to docs/screenshots and creates that folder if
  // needed. The name "editor-split-light" becomes editor-split-light.png there, and an existing
  // picture of that name is overwritten when saved.
  QString file(const QString& name) const {
    const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
    EXPECT_TRUE(QDir().mkpath(docs));
    return QDir(docs).filePath(name + QStringLiteral(".png"));
  }
  // Puts an editor with the given content into a page container. The result has no parent, so the
  // caller must hand it to an owner or give it one. The editor gets its own copy of the theme and
  // doesn't rely on the reference passed in.
  QWidget* page(const ThemeData& theme, const std::string& content, bool readOnly = false) {
    BravaEditorWidgetInputs in;
    in.content = content;
    in.readOnly = readOnly;
    in.theme = std::make_shared<const ThemeData>(theme);
    auto* container = new EditorPageContainer(theme);
    container->setChild(new BravaEditorWidget(std::move(in)));
    return container;
  }
  // Makes a manager with a real editor page on the left. The id "primary" has no row in this
  // database; the left text comes straight from kShotScene. It must differ from the ids loaded on
  // the right, because the manager refuses to open the primary document twice.
  std::unique_ptr<SplitEditorManager> split(const ThemeData& theme) {
    SplitEditorServices services;
    services.database = &db();
    services.createEditorBloc = [this] {
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers));
    };
    services.researchFiles = storage;
    SplitEditorInputs inputs;
    inputs.projectId = "p1";
    inputs.primaryDocumentId = "primary";
    inputs.primaryView = page(theme, kShotScene);
    inputs.theme = theme;
    return std::make_unique<SplitEditorManager>(std::move(inputs), std::move(services));
  }
  // The wait runs the event loop, so layout, painting and file loading get time to finish before
  // the grab. Calling it again for a window already on screen captures its current state.
  static void shoot(QWidget& widget, const QString& path) {
    widget.show();
    QTest::qWait(120);
    EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
  }

  QTemporaryDir documents;
  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::shared_ptr<research::ResearchFileStorage> storage;
};

TEST_F(SplitScreenshots, DISABLED_LightAndDark) {
  for (const auto& [mode, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(mode);
    // The application theme is set before any widget of this pass is created, so they all start
    // with it.
    applyTheme(*qApp, theme);
    const QString m = QLatin1String(mode);

    // The scene stays editable on the left; the character sheet is only read on the right.
    auto manager = split(theme);
    manager->resize(1280, 720);
    manager->show();
    // The scene document is the primary here, so the sheet is the secondary pane.
    ASSERT_TRUE(manager->loadSecondaryDocument("sheet"));
    shoot(*manager, file(QStringLiteral("editor-split-") + m));
    // The same manager is turned, so the stacked picture shows the same two documents as the one
    // before.
    manager->changeSplitOrientation(SplitOrientation::vertical);
    shoot(*manager, file(QStringLiteral("editor-split-stacked-") + m));
    // Goes back to side by side, so the research picture has the layout of the first one.
    manager->changeSplitOrientation(SplitOrientation::horizontal);
    ASSERT_TRUE(manager->loadSecondaryDocument("pier"));
    shoot(*manager, file(QStringLiteral("editor-split-research-") + m));
    // The split is taken down before the next scene, so its window isn't left on screen behind the
    // later ones.
    manager.reset();

    // Two overlapping quick references, the upper one editing.
    auto cubit = std::make_shared<editing::QuickReferenceCubit>();
    // The builder captures the theme by reference, which holds because the overlay and the theme
    // both live within this pass of the loop. It ignores its third argument, the content callback,
    // so typing in a panel would go nowhere; the pictures don't need it.
    editing::QuickReferenceOverlay overlay(
        cubit,
        [&theme = theme](const editing::QuickReferenceDescriptor& d, QWidget* parent, std::function<void(const std::string&)>) {
          BravaEditorWidgetInputs in;
          in.content = d.content;
          in.fontSize = 14;
          in.readOnly = !d.isEditable;
          in.theme = std::make_shared<const ThemeData>(theme);
          return editing::QuickReferenceContent{new BravaEditorWidget(std::move(in), parent), {}};
        },
        {.write = [](const editing::QuickReferenceWrite&) { return true; }, .onWriteFailed = {}, .canEdit = {}});
    overlay.resize(1280, 720);
    overlay.setContent(page(theme, kShotScene));
    cubit->openPanel(kShotSheet, "sheet", "Kara Voss");
    cubit->openPanel(shotParagraphs({{"Act Two outline", nullptr},
                                     {"1. The ferry arrives late.", nullptr},
                                     {"2. Kara meets the stranger.", nullptr},
                                     {"3. The fog lifts at dawn.", nullptr}}),
                     "outline", "Outline");
    // Both panels must be open before they can be moved by id. The second is placed 120 to the
    // right and 170 below the first, close enough to overlap it.
    cubit->movePanel("sheet", QPointF(700, 90));
    cubit->movePanel("outline", QPointF(820, 260));
    // Only the outline becomes editable; the sheet keeps the read-only look, so one picture shows
    // both states.
    cubit->toggleEditable("outline");
    shoot(overlay, file(QStringLiteral("editor-quickref-") + m));

    // The suggestion card over a character cue.
    QWidget stack;
    stack.resize(1000, 560);
    QWidget* cue = page(theme, shotParagraphs({{"INT. FERRY DECK - NIGHT", "sceneHeading"},
                                               {"Fog rolls over the rail. A lantern swings.", "action"},
                                               {"KA", "characterName"}}));
    cue->setParent(&stack);
    cue->setGeometry(stack.rect());
    // The partial text and the range 0 to 2 match the cue "KA" in the page below, as they would
    // while a name is being typed. Both callbacks are empty because nothing is picked here.
    SmartTypeOverlay card({.type = SmartTypeContextType::characterName,
                           .partial = "KA",
                           .replaceFrom = 0,
                           .replaceTo = 2,
                           .suggestions = {"KARA VOSS", "KAI", "KATRIN"}},
                          {}, {}, theme, &stack, &stack);
    card.adjustSize();
    const QSize size = card.sizeHint();
    // Centres the card across the window at a fixed 48 from the top: a card 300 wide would start
    // at (1000 - 300) / 2 = 350.
    card.setGeometry((stack.width() - size.width()) / 2, 48, size.width(), size.height());
    card.show();
    shoot(stack, file(QStringLiteral("editor-smarttype-") + m));

    // The entity pop-over beside a reference.
    QWidget window;
    window.resize(1000, 560);
    QWidget* text = page(theme, kShotScene);
    text->setParent(&window);
    text->setGeometry(window.rect());
    EntityRefPopover popover(EntityRefAttribution(QStringLiteral("npc"), QStringLiteral("kara")),
                             QStringLiteral("Kara Voss"), {}, {}, &window);
    popover.adjustSize();
    // The place is worked out from an anchor point in the text and the window's size, so the
    // window must already have been resized.
    popover.move(entityRefPopoverOrigin(QPoint(380, 150), window.size()));
    popover.show();
    shoot(window, file(QStringLiteral("editor-entityref-") + m));
  }
}

}  // namespace
}  // namespace tellwick::editor
