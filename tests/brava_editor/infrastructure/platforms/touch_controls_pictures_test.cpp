// The touch controls over an editor view in the app's light and dark looks:
// the Android handles, magnifier and toolbar on a selection, and the iOS
// bubble. Written to docs/screenshots by ./dev shots (TELLWICK_SCREENSHOT_DIR).

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/infrastructure/platforms/android/android_controls_overlay.h"
#include "brava_editor/infrastructure/platforms/ios/ios_controls_overlay.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"
#include "core/theme/app_theme.h"
#include "support/test_support.h"
#include "../touch_fakes.h"
#include "platform/log/logger.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

// A view on screen with a live selection, built the same way for either look and either gesture
// mode. The constructor wires document, composer and editor together, colours a view from the
// theme, shows it, waits for its layout and then selects part of paragraph "a". A test next asks a
// controller for its controls and calls settled() for the picture.
struct TouchLookedEditor {
  TouchLookedEditor(const ThemeData& theme, DocumentGestureMode mode)
      : document(std::make_shared<MutableDocument>(std::vector<NodePtr>{
            ParagraphNode::make("a", SpannedText("The lantern swung above the road, and the road ran on into the dark hills.")),
            ParagraphNode::make("b", SpannedText("Nobody in the village remembered who had hung it there, or why."))})),
        composer(std::make_shared<MutableDocumentComposer>()),
        editor(std::make_unique<Editor>(std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}},
                                        defaultRequestHandlers(), defaultEditorReactions())) {
    Logger::root().setLevel(Level::WARNING);
    // Copied out of the theme so that the style rule below can capture it by value; the rule lives
    // on in the stylesheet and must not lean on the constructor's reference parameter.
    const QColor onSurface = theme.colorScheme.onSurface;
    StyleRule textColour{BlockSelector::all(), [onSurface](const MutableDocument&, const DocumentNode&) {
                           StyleMap styles;
                           TextStyle style;
                           style.color = onSurface;
                           styles.textStyle = style;
                           return styles;
                         }};
    // The default padding is kept except at the top, where 120 pushes the first line, and the
    // selection in it, down from the view's edge. A stylesheet without padding starts from an
    // empty EdgeInsets.
    EdgeInsets padding = defaultStylesheet()->documentPadding().value_or(EdgeInsets{});
    padding.top = 120;
    BravaEditorSettings s;
    s.editor = editor.get();
    s.scrollController = &scrollController;
    s.documentLayoutKey = std::make_shared<DocumentLayoutKey>();
    s.stylesheet = std::make_shared<const Stylesheet>(defaultStylesheet()->copyWith(padding, {textColour}));
    // A copy of the primary colour: the alpha of 0.3 set on it leaves the theme's own primary as
    // it was for the caret below.
    QColor selection = theme.colorScheme.primary;
    selection.setAlphaF(0.3f);
    s.selectionStyles = SelectionStyles{selection};
    s.componentBuilders = defaultComponentBuilders();
    s.overlayLayerBuilders.push_back(std::make_shared<CaretOverlayLayerBuilder>(
        DefaultCaretOverlayBuilder{CaretStyle{theme.colorScheme.primary, 2, 0}, BlinkTimingMode::ticker}));
    s.gestureMode = mode;
    // Time comes from the manual clock, which moves when a test advances it, so a picture does not
    // depend on how long the run takes.
    s.gestureClock = &clock;
    view = std::make_unique<BravaEditor>(std::move(s));
    // The grabbed picture includes the background, so both palette roles take the theme's surface
    // colour, and autoFillBackground makes Qt paint the view's own before its contents.
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, theme.colorScheme.surface);
    palette.setColor(QPalette::Base, theme.colorScheme.surface);
    view->setPalette(palette);
    view->setAutoFillBackground(true);
    view->resize(640, 300);
    view->show();
    QApplication::setActiveWindow(view.get());
    // Later steps ask the layout for rectangles, so it has to exist first. EXPECT is used because
    // gtest's ASSERT macros return from the function, which a constructor does not allow; after a
    // timeout the failure is recorded and construction goes on.
    EXPECT_TRUE(tellwick::testing::waitUntil([&] { return view->layout().hasLayout(); }));
    // Offsets 4 to 16 in "a" start at the "l" of "lantern" and end just before the "g" of "swung".
    // The selection is expanded, which the expanded handles and toolbars of the tests work on.
    editor->execute(EditRequests{std::make_shared<ChangeSelectionRequest>(
        DocumentSelection(DocumentPosition::text("a", 4), DocumentPosition::text("a", 16)), SelectionChangeType::expandSelection,
        QStringLiteral("userInteraction"))});
  }
  QImage settled() {
    // Animations on the manual clock stand still; only what was asked shows.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // processEvents() does not carry out deleteLater(), so widgets waiting for deletion are
    // flushed here by hand; otherwise a replaced one could still stand in the picture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return view->grab().toImage();
  }
  // Members are destroyed from the bottom up. The view goes first, while the editor, scroll
  // controller and clock it was given as raw pointers are still alive. The document and composer
  // also have to stand above the editor, whose initializer reads them.
  ManualGestureClock clock;
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::unique_ptr<Editor> editor;
  ScrollController scrollController;
  std::unique_ptr<BravaEditor> view;
};

// Without the environment variable nothing is written and the tests still check their pixels. A
// failed ASSERT here leaves this function alone: the calling test is marked as failed but carries
// on with its next look.
void savePicture(const QImage& image, const QString& name) {
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  ASSERT_TRUE(QDir().mkpath(dir));
  EXPECT_TRUE(image.save(QDir(dir).filePath(name)));
}

TEST(TouchControlsPictures, AndroidHandlesMagnifierAndToolbarOnASelectionInBothLooks) {
  // Each look gets a new editor, so no control or selection is carried from light into dark. The
  // trace adds the look's name to any failure inside the loop.
  for (const auto& [look, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(look);
    TouchLookedEditor e(theme, DocumentGestureMode::android);
    BravaEditorAndroidControlsController& controls = *e.view->androidControlsController();
    controls.showExpandedHandles();
    controls.showToolbar();
    controls.showMagnifier();
    // The lens over a word clear of the toolbar, as a drag along the line shows it.
    const auto rect = e.view->layout().getRectForPosition(DocumentPosition::text("a", 40));
    // Offset 40 is the "e" of the "the" before the second "road", well past the selection's end at
    // 16. The result is optional and is dereferenced next, so an empty one stops the test.
    ASSERT_TRUE(rect);
    // The rectangle is in document coordinates, the focal point in the view's: the centre goes
    // from document to global and from there into the view. The leader is a rectangle, so the
    // point is given a size of 1 by 1.
    const QPointF inWindow = e.view->mapFromGlobal(e.view->layout().getGlobalOffsetFromDocumentOffset(rect->center()).toPoint());
    controls.magnifierFocalPoint.setLeader(QRectF(inWindow, QSizeF(1, 1)));
    BravaEditorAndroidControlsOverlayManager* overlay = e.view->androidControlsOverlay();
    ASSERT_NE(overlay, nullptr);
    // Events are run before the checks, so the visibility read below is that of the same settled
    // state as the picture.
    const QImage image = e.settled();
    EXPECT_FALSE(overlay->upstreamHandle()->isHidden());
    EXPECT_FALSE(overlay->downstreamHandle()->isHidden());
    EXPECT_FALSE(overlay->magnifier()->isHidden());
    ASSERT_NE(overlay->toolbar(), nullptr);
    EXPECT_FALSE(overlay->toolbar()->isHidden());
    // The toolbar's card in its fixed scheme for the look.
    const QRect bar = overlay->toolbar()->geometry();
    // Halfway along the bar and 4 below its top edge, to land on the card: a bar at left 100 with
    // width 200 is read at x 200. Widget coordinates are used directly as image pixels, which
    // needs a device pixel ratio of 1.
    const QColor card = image.pixelColor(bar.left() + bar.width() / 2, bar.top() + 4);
    // The look is a C string, so it is wrapped in std::string to compare its text and not its
    // address. Comparing rgb() values leaves alpha and QColor's finer channel precision out of it.
    EXPECT_EQ(card.rgb(), (std::string(look) == "dark" ? QColor::fromRgba(0xFF33343A) : QColor::fromRgba(0xFFE2E2EA)).rgb());
    savePicture(image, QStringLiteral("android-controls-view-%1.png").arg(QLatin1String(look)));
  }
}

TEST(TouchControlsPictures, TheIosBubbleOverASelectionInBothLooks) {
  for (const auto& [look, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(look);
    TouchLookedEditor e(theme, DocumentGestureMode::iOS);
    e.view->iosControlsController()->showToolbar();
    const QImage image = e.settled();
    // Found by type and object name after the events have run; findChild gives null when there is
    // no such child, hence the ASSERT before it is used.
    auto* bubble = e.view->findChild<IOSTextEditingFloatingToolbar*>("document_mobile_toolbar");
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->isDark(), std::string(look) == "dark");
    // The bubble's rectangle is in its own widget's coordinates; adding pos() moves it into the
    // parent's, where the picture is read. A body whose left edge lands at 60 is sampled at x 64,
    // halfway down.
    const QRectF body = bubble->bubbleRect().translated(bubble->pos());
    const QColor fill = image.pixelColor(qRound(body.left() + 4), qRound(body.center().y()));
    EXPECT_EQ(fill.rgb(), bubble->background().rgb());
    savePicture(image, QStringLiteral("ios-toolbar-view-%1.png").arg(QLatin1String(look)));
  }
}

}  // namespace
}  // namespace tellwick::editor
