/*
 * Renders the editor and the reader off a fixture document in the light and the dark theme and
 * saves the pictures. A shared struct loads the document and builds the editor and a themed
 * stylesheet; two functions then set up a view around it, wait until layout, focus, caret or
 * scroll bar are in the state to be shown, and grab the image. Both tests are disabled by name
 * because they write into the docs folder. The fixture has to outlive the view, which keeps a raw
 * pointer to its editor.
 */
#include "brava_editor/core/composer_commands.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/brava_reader.h"
#include "brava_editor/views/overlay_scrollbar.h"
#include "core/theme/app_theme.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "platform/fonts/font_registry.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

// The fixture document in an editor, and the stylesheet of a theme: every
// node's text in on-surface, 16 above and below the document.
struct ScreenshotDocument {
  explicit ScreenshotDocument(const ThemeData& theme) {
    QFile file(QStringLiteral(":/fixtures/every_node_type.json"));
    // Failures are recorded with EXPECT because the fatal ASSERT macros return from the function
    // and cannot be used in a constructor. After a failed read the empty document from the member
    // initialiser stays in use.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    auto read = DocumentSerializer::fromJsonFlexible(QString::fromUtf8(file.readAll()));
    EXPECT_TRUE(read.ok());
    // The document is replaced before the editor is created, since the editor's context is given
    // the pointer held at that moment.
    if (read.ok()) document = read.value();
    editor = std::make_unique<Editor>(std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}},
                                      defaultRequestHandlers(), defaultEditorReactions());
    // Copied into the rule's lambda by value. The stylesheet is shared and could otherwise be
    // asked for styles after the theme reference has ended.
    const QColor onSurface = theme.colorScheme.onSurface;
    StyleRule textColour{BlockSelector::all(), [onSurface](const MutableDocument&, const DocumentNode&) {
                           StyleMap styles;
                           TextStyle style;
                           style.color = onSurface;
                           styles.textStyle = style;
                           return styles;
                         }};
    // Starts from the default padding so that the left and right sides stay as they are; only top
    // and bottom are overwritten.
    EdgeInsets padding = defaultStylesheet()->documentPadding().value_or(EdgeInsets{});
    padding.top = 16;
    padding.bottom = 16;
    stylesheet = std::make_shared<const Stylesheet>(defaultStylesheet()->copyWith(padding, {textColour}));
  }
  std::shared_ptr<MutableDocument> document = std::make_shared<MutableDocument>();
  std::shared_ptr<MutableDocumentComposer> composer = std::make_shared<MutableDocumentComposer>();
  std::unique_ptr<Editor> editor;
  std::shared_ptr<const Stylesheet> stylesheet;
};

// The editor as the host shows it in a theme: the page in the
// surface colour, the selection in primary at 30 % and a 2-wide primary caret.
QImage editorScreenshotIn(const ThemeData& theme) {
  // Declared first and so destroyed last: the view below holds raw pointers to this editor and to
  // the local scroll controller.
  ScreenshotDocument fixture(theme);
  Editor& editor = *fixture.editor;
  QColor selection = theme.colorScheme.primary;
  selection.setAlphaF(0.3f);
  auto caret = std::make_shared<CaretOverlayLayerBuilder>(
      DefaultCaretOverlayBuilder{CaretStyle{theme.colorScheme.primary, 2, 0}, BlinkTimingMode::ticker});
  ScrollController scrollController;
  BravaEditorSettings settings;
  settings.editor = &editor;
  settings.scrollController = &scrollController;
  settings.documentLayoutKey = std::make_shared<DocumentLayoutKey>();
  settings.stylesheet = fixture.stylesheet;
  settings.selectionStyles = SelectionStyles{selection};
  settings.componentBuilders = defaultComponentBuilders();
  settings.overlayLayerBuilders = {caret};
  BravaEditor view(std::move(settings));
  // The palette supplies the page colour: Base and Window both get the theme's surface, so an area
  // with no text shows the same colour whichever role paints it.
  QPalette palette = view.palette();
  palette.setColor(QPalette::Base, theme.colorScheme.surface);
  palette.setColor(QPalette::Window, theme.colorScheme.surface);
  view.setPalette(palette);
  view.resize(900, 700);
  view.show();
  // Focus depends on the window being active, and the selection and caret are wanted as a focused
  // editor shows them. The wait that follows covers both focus and the first layout.
  QApplication::setActiveWindow(&view);
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return view.hasFocus() && view.layout().hasLayout(); }));
  // Across the paragraph into the first heading, the caret at the extent.
  editor.execute(std::make_shared<ChangeSelectionRequest>(
      DocumentSelection(DocumentPosition::text("p1", 6), DocumentPosition::text("h1", 7)),
      SelectionChangeType::expandSelection, QStringLiteral("userInteraction")));
  EXPECT_TRUE(tellwick::testing::waitUntil([&] {
    const auto overlay = caret->lastBuilt();
    // Besides having a place, the caret must be in the visible half of its blink, or the picture
    // could be taken while it is off.
    return overlay && overlay->caretRect() && overlay->blinker().isVisible();
  }));
  return view.grab().toImage();
}

// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='*EditorScreenshot*'.
// Writes docs/screenshots/editor-framework-light.png and editor-framework-dark.png (the
// app's own editor-*.png come from the real binary: tests/app/xvfb_editor_check.sh).
TEST(EditorScreenshot, DISABLED_LightAndDark) {
  // Stays alive for the whole test so that both themes are rendered with the same registered
  // fonts.
  fonts::FontRegistry registry(fonts::defaultFontsDir());
  const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
  ASSERT_TRUE(QDir().mkpath(docs));
  for (const auto& [name, theme] : {std::pair{"editor-framework-light.png", AppTheme::lightTheme()},
                                    std::pair{"editor-framework-dark.png", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(name);
    const QImage image = editorScreenshotIn(theme);
    ASSERT_FALSE(image.isNull());
    // The page is the theme's surface where nothing is drawn.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 4).rgb(), theme.colorScheme.surface.rgb());
    EXPECT_TRUE(image.save(QDir(docs).filePath(QString::fromLatin1(name))));
  }
}

// The reader in a theme: the same page and text colours, the selection in
// primary at 20 %, shown just after a scroll so that the thin bar is in.
QImage readerScreenshotIn(const ThemeData& theme) {
  ScreenshotDocument fixture(theme);
  Editor& editor = *fixture.editor;
  QColor selection = theme.colorScheme.primary;
  // 51 of 255 is the 20 % named above.
  selection.setAlpha(51);
  BravaReaderSettings settings;
  settings.editor = &editor;
  settings.stylesheet = fixture.stylesheet;
  settings.selectionStyles = SelectionStyles{selection};
  settings.componentBuilders = defaultComponentBuilders();
  BravaReader reader(std::move(settings));
  QPalette palette = reader.palette();
  palette.setColor(QPalette::Base, theme.colorScheme.surface);
  palette.setColor(QPalette::Window, theme.colorScheme.surface);
  // The reader's palette also gets the text colour role, which the editor's picture leaves at its
  // default.
  palette.setColor(QPalette::WindowText, theme.colorScheme.onSurface);
  reader.setPalette(palette);
  reader.resize(900, 500);
  reader.show();
  // Focus is not waited for here, unlike in the editor's picture; the layout has to be there
  // before positions in p1 and h1 can be shown and scrolled.
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return reader.layout().hasLayout(); }));
  editor.execute(std::make_shared<ChangeSelectionRequest>(
      DocumentSelection(DocumentPosition::text("p1", 6), DocumentPosition::text("h1", 7)),
      SelectionChangeType::expandSelection, QStringLiteral("userInteraction")));
  // Scrolling is what brings the overlay bar in. It fades in over time, so the grab waits until
  // its opacity is practically 1.
  reader.view().verticalScrollBar()->setValue(40);
  OverlayScrollbar* bar = reader.view().overlayScrollbar();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return bar->fade().opacity() > 0.99; }));
  return reader.grab().toImage();
}

// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='*ReaderScreenshot*'.
// Writes docs/screenshots/reader-light.png and reader-dark.png.
TEST(ReaderScreenshot, DISABLED_LightAndDark) {
  fonts::FontRegistry registry(fonts::defaultFontsDir());
  const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
  ASSERT_TRUE(QDir().mkpath(docs));
  for (const auto& [name, theme] : {std::pair{"reader-light.png", AppTheme::lightTheme()},
                                    std::pair{"reader-dark.png", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(name);
    const QImage image = readerScreenshotIn(theme);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QDir(docs).filePath(QString::fromLatin1(name))));
  }
}

}  // namespace
}  // namespace tellwick::editor
