/*
 * Runs block cards inside a real editor view and checks that they follow the document, the
 * selection and the theme without needless rebuilds. CardsInEditor wires a document, composer,
 * editor and view together; a test changes something through a request, the composer's selection,
 * the mouse or the theme, calls settle, and then reads the card widgets back. Settling matters
 * because the cards catch up during layout and event processing. Two disabled tests at the end use
 * the same fixture to write screenshots instead of checking widget state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/text_commands.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"
#include "features/editor/data/services/scene_navigator_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/documents/domain/entities/room_entry_node.h"
#include "features/editor/domain/usecases/block_node_requests.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/presentation/widgets/block_card.h"
#include "features/editor/presentation/widgets/custom_block_builders.h"
#include "features/editor/presentation/widgets/editor_commands.h"
#include "features/editor/presentation/widgets/scene_number_gutter_overlay.h"
#include "platform/fonts/font_registry.h"
#include "platform/log/logger.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

// The lambda runs during static initialisation, so the log level is set before the first test
// starts; the bool merely gives it an initialiser to run in.
const bool kCardsInEditorQuiet = [] {
  tellwick::Logger::root().setLevel(tellwick::Level::WARNING);
  return true;
}();

// The document's editor in its view, with the cards' callbacks: a fold
// flips the room entry through its replace request.
struct CardsInEditor {
  // Member order matters: the view is declared last and so destroyed first, while the editor and
  // scroll controller it was given by raw pointer still exist. The card callbacks capture this, so
  // a fixture must stay where it was constructed.
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer = std::make_shared<MutableDocumentComposer>();
  std::unique_ptr<Editor> editor;
  ScrollController scrollController;
  std::shared_ptr<DocumentLayoutKey> layoutKey = std::make_shared<DocumentLayoutKey>();
  std::shared_ptr<SceneNumberGutterData> gutter = std::make_shared<SceneNumberGutterData>();
  QStringList edits;
  std::unique_ptr<BravaEditor> view;

  // Passing show as false leaves the view hidden and not yet laid out, so the caller can resize it
  // or fill the gutter first; that caller must then show it, wait for the layout and settle.
  explicit CardsInEditor(std::shared_ptr<MutableDocument> doc, bool show = true) : document(std::move(doc)) {
    editor = createTellwickDocumentEditor(document, composer);
    BravaEditorSettings settings;
    settings.editor = editor.get();
    settings.scrollController = &scrollController;
    settings.documentLayoutKey = layoutKey;
    settings.stylesheet = defaultStylesheet();
    settings.selectionStyles = SelectionStyles{QColor::fromRgba(0xFFACCEF7)};
    settings.componentBuilders = customBlockComponentBuilders(
        [this](const QString& id) {
          // The cast gives null for a missing id as well as for a node of another kind, and the
          // fold is then ignored.
          const auto room = std::dynamic_pointer_cast<const RoomEntryNode>(document->getNodeById(id));
          if (room) {
            // Names just the one field to change. The new state is the opposite of what the
            // document holds at the moment of the click, so repeated clicks toggle.
            editor->execute(std::make_shared<ReplaceRoomEntryNodeRequest>(
                id, RoomEntryNode::Changes{.isCollapsed = !room->isCollapsed()}));
          }
        },
        [this](const QString& id, QWidget*) { edits << id; });
    for (auto& builder : defaultComponentBuilders()) settings.componentBuilders.push_back(builder);
    settings.overlayLayerBuilders = {std::make_shared<SceneNumberGutterLayerBuilder>(gutter)};
    view = std::make_unique<BravaEditor>(std::move(settings));
    if (show) {
      view->show();
      // The keyboard checks need an active window, since a widget does not hold focus without one.
      QApplication::setActiveWindow(view.get());
      // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
      // used in a constructor.
      EXPECT_TRUE(tellwick::testing::waitUntil([&] { return view->layout().hasLayout(); }));
      settle();
    }
  }
  // Lays out first, then runs the event loop twice so that work queued by the first pass is
  // handled too. It does not wait for timers; the screenshot tests add qWait for those.
  void settle() {
    view->layout().layoutAll();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  // Null when the id has no component or when its component is not a hosted widget. The other
  // helpers dereference the result, so a test should assert on it before relying on them.
  HostedWidgetComponent* card(const QString& id) const {
    return dynamic_cast<HostedWidgetComponent*>(view->layout().layoutComponent(id));
  }
  // Searches the content recursively and includes hidden labels, so a text found here is not proof
  // that it is visible.
  QStringList texts(const QString& id) const {
    QStringList out;
    for (QLabel* label : card(id)->content()->findChildren<QLabel*>()) out << label->text();
    return out;
  }
};

// Puts rooms r0 to r(n-1) between paragraphs p0 and p1. The tests rely on these ids, and on there
// being text on both sides of the cards to type in and to select across.
std::shared_ptr<MutableDocument> cardsDocument(int rooms) {
  std::vector<NodePtr> nodes;
  nodes.push_back(ParagraphNode::make("p0", SpannedText(QStringLiteral("Before the rooms."))));
  for (int i = 0; i < rooms; ++i) {
    nodes.push_back(std::make_shared<RoomEntryNode>(QStringLiteral("r%1").arg(i), QStringLiteral("Room %1").arg(i),
                                                    QStringLiteral("It is quiet."), QString(), QString(), QString()));
  }
  nodes.push_back(ParagraphNode::make("p1", SpannedText(QStringLiteral("After the rooms."))));
  return std::make_shared<MutableDocument>(std::move(nodes));
}

TEST(BlockCardsInEditorTest, AReplacedReadAloudShowsOnTheNextFrameAndTheFoldGoesThroughItsRequest) {
  CardsInEditor f(cardsDocument(1));
  ASSERT_NE(f.card("r0"), nullptr);
  // The card is a real child widget of the viewport, which is why its geometry has to be kept in
  // step with the scroll offset.
  EXPECT_EQ(f.card("r0")->frame()->parentWidget(), f.view->view().viewport());
  EXPECT_TRUE(f.texts("r0").contains("It is quiet."));

  f.editor->execute(std::make_shared<ReplaceRoomEntryNodeRequest>(
      "r0", RoomEntryNode::Changes{.readAloud = QStringLiteral("Water drips.")}));
  f.settle();
  EXPECT_TRUE(f.texts("r0").contains("Water drips."));
  EXPECT_FALSE(f.texts("r0").contains("It is quiet."));
  EXPECT_TRUE(f.card("r0")->content()->isVisible());
  // Component bounds are in document coordinates and the frame is in viewport coordinates: a card
  // at 500 with a scroll offset of 120 belongs at 380.
  EXPECT_EQ(f.card("r0")->frame()->geometry(),
            f.view->layout().componentBounds("r0")->translated(0, -f.view->view().scrollOffset()).toRect());

  // The fold button folds through the host's request; the editor keeps the keys.
  f.composer->selectionNotifier().setValue(DocumentSelection::collapsed(DocumentPosition::text("p1", 0)));
  // The cast rounds down, so an unchanged height cannot pass the later check: 120.6 is stored as
  // 120, and 120.6 is not below 120.
  const int before = static_cast<int>(f.card("r0")->size().height());
  auto* fold = f.card("r0")->content()->findChild<BlockCardButton*>("collapseButton");
  QTest::mouseClick(fold, Qt::LeftButton);
  f.settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<const RoomEntryNode>(f.document->getNodeById("r0"))->isCollapsed());
  EXPECT_LT(f.card("r0")->size().height(), before);
  // Clicking the button must not take the focus away from the editor, or the x below would not
  // reach p1.
  EXPECT_TRUE(f.view->hasFocus());
  QTest::keyClick(f.view.get(), Qt::Key_X, Qt::NoModifier);
  EXPECT_EQ(static_cast<const ParagraphNode&>(*f.document->getNodeById("p1")).text().plainText().left(1), "x");
  // Undo works from the newest edit back: the typed x goes first, then the fold. The read-aloud
  // change lies further back.
  f.editor->undo();
  f.editor->undo();
  f.settle();
  EXPECT_FALSE(std::dynamic_pointer_cast<const RoomEntryNode>(f.document->getNodeById("r0"))->isCollapsed());
}

TEST(BlockCardsInEditorTest, TypingBesideThreeHundredCardsRebuildsNone) {
  CardsInEditor f(cardsDocument(300));
  // Build counts before typing. Comparing against these, not against a fixed 1, tests the typing
  // alone, whatever the first layout needed.
  std::vector<int> builds;
  for (int i = 0; i < 300; ++i) {
    ASSERT_NE(f.card(QStringLiteral("r%1").arg(i)), nullptr);
    builds.push_back(f.card(QStringLiteral("r%1").arg(i))->builds());
  }
  f.editor->execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p1", 0), "y"));
  // p0 comes before all the cards, so this edit covers content that sits below the changed
  // paragraph, while the one in p1 covers content above it.
  f.editor->execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p0", 0), "z"));
  f.settle();
  for (int i = 0; i < 300; ++i) EXPECT_EQ(f.card(QStringLiteral("r%1").arg(i))->builds(), builds[i]) << i;
}

TEST(BlockCardsInEditorTest, ADragSelectionTintsTheCardAndTheCaretAloneDoesNot) {
  CardsInEditor f(cardsDocument(1));
  // The caret sits on the card itself, but a collapsed selection covers nothing and must leave the
  // tint fully transparent.
  f.composer->selectionNotifier().setValue(
      DocumentSelection::collapsed(DocumentPosition("r0", UpstreamDownstreamNodePosition::downstream())));
  f.settle();
  EXPECT_EQ(f.card("r0")->selectionTint().alpha(), 0);
  // The selection starts and ends in the paragraphs, so the card is covered as a whole without
  // holding either end.
  f.composer->selectionNotifier().setValue(
      DocumentSelection(DocumentPosition::text("p0", 3), DocumentPosition::text("p1", 2)));
  f.settle();
  EXPECT_NEAR(f.card("r0")->selectionTint().alphaF(), 0.3, 0.01);
  // Still the first build: the tint has to be applied to the existing card.
  EXPECT_EQ(f.card("r0")->builds(), 1);
  // The margin's scene numbers are one of the view's overlays.
  bool hasGutter = false;
  for (const auto& layer : f.view->overlays()) hasGutter = hasGutter || dynamic_cast<SceneNumberGutterOverlay*>(layer.get());
  EXPECT_TRUE(hasGutter);
}

TEST(BlockCardsInEditorTest, ANewLookRebuildsTheCardsInItsColours) {
  // The theme is set on the whole application, so the test picks its starting look here and puts
  // the light one back at the end for the tests that follow.
  applyTheme(*qApp, AppTheme::lightTheme());
  CardsInEditor f(cardsDocument(1));
  // Fetches the card and its content anew on each call, because a rebuild may replace the content
  // widget and a kept pointer would then dangle.
  const auto scheme = [&] { return static_cast<BlockCard*>(f.card("r0")->content())->scheme(); };
  EXPECT_EQ(scheme(), AppTheme::lightTheme().colorScheme.resolved());
  applyTheme(*qApp, AppTheme::darkTheme());
  f.settle();
  EXPECT_EQ(scheme(), AppTheme::darkTheme().colorScheme.resolved());
  EXPECT_EQ(f.card("r0")->frame()->geometry(),
            f.view->layout().componentBounds("r0")->translated(0, -f.view->view().scrollOffset()).toRect());
  applyTheme(*qApp, AppTheme::lightTheme());
}

// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='*BlockCardsScreenshot*'.
// Writes docs/screenshots/editor-blocks-{light,dark,sepia}.png: the fixture
// with one filled and one empty block of each kind in the editor view, the
// quest inside a drag selection (tinted) and the second dual dialogue folded.
TEST(BlockCardsScreenshot, DISABLED_EveryBlockKindInThreeLooks) {
  fonts::FontRegistry registry(fonts::defaultFontsDir());
  QFile file(QStringLiteral(":/fixtures/block_cards.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString json = QString::fromUtf8(file.readAll());
  const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
  ASSERT_TRUE(QDir().mkpath(docs));
  const std::pair<const char*, ThemeData> looks[] = {
      {"light", AppTheme::lightTheme()}, {"dark", AppTheme::darkTheme()}, {"sepia", AppTheme::sepiaTheme()}};
  // Each look reads the fixture again and gets its own editor, so no fold, selection or colour
  // carries over. The theme is applied before the view is built.
  for (const auto& [name, theme] : looks) {
    applyTheme(*qApp, theme);
    auto read = DocumentSerializer::fromJsonFlexible(json);
    ASSERT_TRUE(read.ok());
    CardsInEditor f(read.value(), false);
    f.view->resize(900, 4200);
    f.view->show();
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return f.view->layout().hasLayout(); }));
    f.composer->selectionNotifier().setValue(
        DocumentSelection(DocumentPosition("item-empty", UpstreamDownstreamNodePosition::downstream()),
                          DocumentPosition("quest-empty", UpstreamDownstreamNodePosition::upstream())));
    f.settle();
    // Trims the tall first size to the content: a layout height of 3120.4 rounds up to 3121, plus
    // 4 gives 3125.
    f.view->resize(900, static_cast<int>(std::ceil(f.view->layout().height())) + 4);
    f.settle();
    // Leaves the event loop running for a moment so that timed work can finish before the picture
    // is taken.
    QTest::qWait(50);
    f.settle();
    EXPECT_TRUE(f.view->grab().save(QDir(docs).filePath(QStringLiteral("editor-blocks-%1.png").arg(name))));
  }
  applyTheme(*qApp, AppTheme::lightTheme());
}

// The line's kind is carried by exportBlockType alone; no blockType is set.
NodePtr gutterScriptLine(const QString& id, const QString& type, const QString& text) {
  MetadataMap metadata;
  metadata.set(QStringLiteral("exportBlockType"), type);
  return ParagraphNode::make(id, SpannedText(text), 0, metadata);
}

// Run by hand, like the one above. Writes docs/screenshots/screenplay-gutter-light.png:
// scene headings, action, character names and dialogue with scene numbers on.
TEST(BlockCardsScreenshot, DISABLED_ScreenplayWithSceneNumbers) {
  fonts::FontRegistry registry(fonts::defaultFontsDir());
  applyTheme(*qApp, AppTheme::lightTheme());
  auto document = std::make_shared<MutableDocument>(std::vector<NodePtr>{
      gutterScriptLine("s1", "sceneHeading", "INT. FERRY CABIN - NIGHT"),
      gutterScriptLine("a1", "action", "Rain drums on the roof. MARA steers with one hand, a lantern in the other."),
      gutterScriptLine("c1", "characterName", "MARA"),
      gutterScriptLine("d1", "dialogue", "The river keeps what it takes."),
      gutterScriptLine("c2", "characterName", "ANNA"),
      gutterScriptLine("d2", "dialogue", "Then we take it back."),
      gutterScriptLine("s2", "sceneHeading", "EXT. SUNKEN KEEP - CONTINUOUS"),
      gutterScriptLine("a2", "action", "Towers rise from black water. A bell rings somewhere below."),
      gutterScriptLine("s3", "sceneHeading", "INT. FLOODED HALL - LATER"),
      gutterScriptLine("a3", "action", "Anna wades in up to her knees."),
      gutterScriptLine("c3", "characterName", "BEN (V.O.)"),
      gutterScriptLine("d3", "dialogue", "Not without the map."),
  });
  CardsInEditor f(document, false);
  // The fixture's overlay builder holds this same gutter object, so filling it here, before the
  // first show, puts the numbers into the first layout. The entries are extracted once from the
  // finished document.
  f.gutter->update(editing::SceneNavigatorService::extractScreenplayEntries(*document), true);
  f.view->resize(900, 520);
  f.view->show();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return f.view->layout().hasLayout(); }));
  f.settle();
  QTest::qWait(50);
  f.settle();
  const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
  // mkpath also succeeds when the directory already exists, so the test can be repeated.
  ASSERT_TRUE(QDir().mkpath(docs));
  EXPECT_TRUE(f.view->grab().save(QDir(docs).filePath(QStringLiteral("screenplay-gutter-light.png"))));
}

}  // namespace
}  // namespace tellwick::editor
