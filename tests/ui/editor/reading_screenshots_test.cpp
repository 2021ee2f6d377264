/*
 * Draws focus mode, the reading guide modes and the read-through view, and saves each picture as a
 * PNG named after its theme or mode. Each part applies a theme to the application, builds its
 * widgets with the same theme, lets the event loop run and then grabs the result. The checks cover
 * the setup and the writing of the files, not what the pictures show. The test writes into the
 * docs folder beside the source assets, and it is disabled so that a normal run leaves those files
 * alone.
 */
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEnterEvent>
#include <QTest>

#include "brava_editor/core/composer_commands.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "features/editor/presentation/panels/focus_mode_overlay.h"
#include "features/editor/presentation/panels/read_through_view.h"
#include "features/editor/presentation/panels/reading_guide_overlay.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "platform/fonts/font_registry.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

using settings::ReadingGuideMode;

std::string shotParagraph(const std::string& id, const std::string& text) {
  return R"({"type":"paragraph","id":")" + id + R"(","text":{"text":")" + text + R"(","spans":[]}})";
}

// The ids matter: the guide pictures put the caret into p2, whose four sentences make the sentence
// guide differ from the paragraph guide.
const std::string kShotChapter =
    R"({"version":1,"nodes":[)" +
    shotParagraph("p1",
                  "The lantern swung above the quay while the boatmen argued about the tide. Nobody noticed the "
                  "girl who climbed the chain onto the last barge before it slipped its mooring into the fog.") +
    "," +
    shotParagraph("p2",
                  "By the time the bells of the harbour rang for the second watch, the city was a smudge of light "
                  "behind her. She counted the oars. She counted the men. Neither number pleased her.") +
    "," +
    shotParagraph("p3", "Morning came grey and cold, and with it the first question she could not answer.") + "]}";

std::unique_ptr<BravaEditorWidget> shotEditor(const ThemeData& theme) {
  BravaEditorWidgetInputs in;
  in.content = kShotChapter;
  in.fontSize = 17;
  // The theme is copied into shared ownership, so the editor does not depend on how long the
  // caller's object lives.
  in.theme = std::make_shared<const ThemeData>(theme);
  return std::make_unique<BravaEditorWidget>(in);
}

void shotCaret(BravaEditorWidget& view, const QString& id, int offset) {
  view.editor().execute(std::make_shared<ChangeSelectionRequest>(
      DocumentSelection::collapsed(DocumentPosition::text(id, offset)), SelectionChangeType::placeCaret,
      QStringLiteral("screenshot")));
}

// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='ReadingScreenshots*'.
// Writes docs/screenshots/focus-mode-*, reading-guide-* and read-through-*.
TEST(ReadingScreenshots, DISABLED_FocusModeReadingGuideAndReadThrough) {
  const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
  ASSERT_TRUE(QDir().mkpath(docs));
  const auto file = [&docs](const QString& name) { return QDir(docs).filePath(name + QStringLiteral(".png")); };
  // Moves the pointer far away from the windows, so that no hover look gets into the pictures by
  // chance.
  QCursor::setPos(3000, 3000);

  for (const auto& [mode, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()},
                                    std::pair{"eink", AppTheme::einkLightTheme()}}) {
    SCOPED_TRACE(mode);
    applyTheme(*qApp, theme);
    QWidget window;
    window.resize(1100, 700);
    FocusModeOverlay* overlay = new FocusModeOverlay(theme, {}, &window);
    auto editor = shotEditor(theme);
    // release gives up ownership, so `editor` is null after this line and no longer deletes the
    // widget.
    overlay->setContent(editor.release());
    // 780 of 1000 shows the goal partly reached rather than empty or complete.
    overlay->setCounts({.wordCount = 1843, .sessionWordCount = 412, .goalTarget = 1000, .goalWordsWritten = 780});
    window.show();
    overlay->setActive(true);
    // The real pointer is far away, so the overlay is sent an enter event by hand, as if the
    // pointer had come in at 500, 300.
    QEnterEvent enter(QPointF(500, 300), QPointF(500, 300), QPointF(500, 300));
    QApplication::sendEvent(overlay, &enter);
    // Lets whatever the activation and the enter event set off play out before the grab.
    QTest::qWait(450);
    EXPECT_TRUE(window.grab().save(file(QStringLiteral("focus-mode-") + QLatin1String(mode))));
  }

  const ThemeData light = AppTheme::lightTheme();
  applyTheme(*qApp, light);
  const std::pair<ReadingGuideMode, const char*> guides[] = {
      {ReadingGuideMode::underline, "underline"},        {ReadingGuideMode::highlight, "highlight"},
      {ReadingGuideMode::focus, "focus"},                {ReadingGuideMode::focusParagraph, "paragraph"},
      {ReadingGuideMode::focusSentence, "sentence"}};
  for (const auto& [guideMode, name] : guides) {
    SCOPED_TRACE(name);
    // Declared before the view, so that it is destroyed after it.
    EditorController controller;
    auto view = shotEditor(light);
    view->resize(640, 420);
    controller.attach(view.get());
    auto* guide = new ReadingGuideOverlay(controller);
    view->show();
    QApplication::setActiveWindow(view.get());
    view->requestFocus();
    // The guide takes its place from the layout, so the caret is not set before there is one.
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return view->editorView() && view->editorView()->layout().hasLayout(); }));
    settings::ReadingGuideSettings s;
    s.mode = guideMode;
    // Without transitions the shapes have their full strength at once, so the grab cannot catch a
    // guide that is still fading in.
    s.animateTransitions = false;
    guide->setSettings(s);
    // The first sentence of p2 and its space take 107 characters, so offset 110 comes right after
    // "She" in the second sentence, "She counted the oars."
    shotCaret(*view, QStringLiteral("p2"), 110);
    // Sent after the caret has moved and without any line data, so the guide looks the line up in
    // the layout.
    guide->setCursorLine({});
    QTest::qWait(150);
    EXPECT_TRUE(view->grab().save(file(QStringLiteral("reading-guide-") + QLatin1String(name))));
  }

  for (const auto& [mode, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    applyTheme(*qApp, theme);
    std::vector<binder::DocumentEntity> documents;
    // The newline splits the first text into two lines, and the empty last text brings the view's
    // placeholder for missing content into the picture.
    const std::pair<const char*, const char*> chapters[] = {
        {"The Quay", "The lantern swung above the quay while the boatmen argued about the tide.\nNobody noticed the girl "
                     "who climbed the chain onto the last barge."},
        {"Open Water", "By the time the bells rang for the second watch, the city was a smudge of light behind her."},
        {"Grey Morning", ""}};
    int n = 0;
    for (const auto& [title, text] : chapters) {
      binder::DocumentEntity d;
      d.id = std::to_string(++n);
      d.title = title;
      d.content = text;
      // Skipping empty parts gives 0 words for the empty text, where a plain split would give 1.
      d.wordCount = QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
      // n was raised when the id was set, so 2 means the second entry: a scene between two
      // chapters.
      d.documentType = n == 2 ? binder::DocumentType::scene : binder::DocumentType::chapter;
      documents.push_back(d);
    }
    ReadThroughView view(theme, {.documents = documents, .scopeLabel = QStringLiteral("Part One"), .fontSize = 17});
    view.resize(1000, 640);
    view.show();
    QTest::qWait(100);
    EXPECT_TRUE(view.grab().save(file(QStringLiteral("read-through-") + QLatin1String(mode))));
  }
}

}  // namespace
}  // namespace tellwick::editor
