// The touch gestures every interactor shares, and the lifetime of the
// controls they put over the window, run against each touch profile.

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/infrastructure/platforms/android/android_controls_overlay.h"
#include "brava_editor/infrastructure/platforms/android/android_touch_interactor.h"
#include "brava_editor/infrastructure/platforms/ios/ios_controls_overlay.h"
#include "brava_editor/infrastructure/platforms/ios/ios_touch_interactor.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/document_mouse_interactor.h"
#include "../infrastructure/touch_fakes.h"
#include "platform/log/logger.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

DocumentPosition touchTextAt(const QString& id, int offset) { return DocumentPosition::text(id, offset); }

// A document of one paragraph, "a", with its own composer and editor. The tests keep the document
// and composer at hand to read the text and selection that the editor's requests leave behind.
struct OneDocument {
  explicit OneDocument(const QString& text)
      : document(std::make_shared<MutableDocument>(std::vector<NodePtr>{ParagraphNode::make("a", SpannedText(text))})),
        composer(std::make_shared<MutableDocumentComposer>()),
        editor(std::make_unique<Editor>(std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}},
                                        defaultRequestHandlers(), defaultEditorReactions())) {}
  // The cast is unchecked: it relies on "a" still being in the document and still being a text
  // node.
  QString text() const { return static_cast<const TextNode&>(*document->getNodeById("a")).text().plainText(); }
  // Members are built in the order declared here, and the editor is built from the other two, so
  // it has to stay last.
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::unique_ptr<Editor> editor;
};

// An editor view inside a window that outlives it, as the editor screen
// holds one: opening another document puts a new view in its place.
// Its documents are declared before it: the view goes before its editor.
struct HostedTouchEditor {
  // The margins are zero so that the view fills the window, and the window is shown at once
  // because a widget in a hidden window never counts as visible, which the tests ask of the
  // toolbar.
  explicit HostedTouchEditor(DocumentGestureMode mode) : mode(mode) {
    Logger::root().setLevel(Level::WARNING);
    host.resize(700, 400);
    new QVBoxLayout(&host);
    host.layout()->setContentsMargins(0, 0, 0, 0);
    host.show();
  }
  // The view holds pointers to the clock, the haptics and the scroll controller. Left to its
  // parent window, it would be deleted after those members, which are destroyed before `host`, so
  // it goes here first.
  ~HostedTouchEditor() { delete view.data(); }

  // Puts a view on `doc` in the window, in place of any view there. The view keeps a raw pointer
  // to the document's editor, so `doc` must outlive it. The function returns void because
  // ASSERT_TRUE needs that; a failure there leaves this function but not the test that called it.
  void open(OneDocument& doc) {
    delete view.data();
    // What the view let go of later goes at the event loop's next turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    BravaEditorSettings s;
    s.editor = doc.editor.get();
    s.scrollController = &scrollController;
    s.documentLayoutKey = std::make_shared<DocumentLayoutKey>();
    s.stylesheet = defaultStylesheet();
    s.selectionStyles = SelectionStyles{QColor(0, 0, 255, 77)};
    s.componentBuilders = defaultComponentBuilders();
    s.gestureMode = mode;
    // The same clock stamps the pointer events sent below, so advancing it moves the gesture
    // timers and the event times together.
    s.gestureClock = &clock;
    s.haptics = &haptics;
    view = new BravaEditor(std::move(s), &host);
    host.layout()->addWidget(view);
    // A child added to a window already on screen stays hidden until it is shown.
    view->show();
    QApplication::setActiveWindow(&host);
    view->requestFocus();
    // Positions are turned into points through the layout, so no gesture can be aimed before it
    // exists.
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return view->layout().hasLayout(); }));
    // The recognizer for mouse clicks is given the manual clock separately, so that it does not
    // run on another time than the touch gestures.
    view->mouseInteractor().recognizer().setClock(&clock);
  }
  // Any mode but android is taken as iOS; only the interactor of the view's own mode is asked for.
  TouchGestureArena& arena() const {
    return mode == DocumentGestureMode::android ? view->androidTouchInteractor()->arena() : view->iosTouchInteractor()->arena();
  }
  QWidget* viewport() const { return view->view().viewport(); }
  // Goes from a text position to its rectangle in the document, then to a point in the viewport,
  // where pointer events are aimed. A position without a rectangle falls back to the document's
  // origin.
  QPointF at(const QString& id, int offset) const {
    const auto rect = view->layout().getRectForPosition(touchTextAt(id, offset));
    return view->view().viewportPointFromDocument(rect ? rect->center() : QPointF());
  }
  // The fixed id 7 ties a down to the up that follows it as one finger. The arena gets the event
  // directly, with the point in both viewport and screen coordinates, and nothing passes through
  // the window system.
  void pointer(PointerEventKind kind, QPointF local) {
    arena().handlePointer({7, kind, PointerDeviceKind::touch, local, QPointF(viewport()->mapToGlobal(local)), clock.nowMs()});
  }
  // Held and lifted; true once the toolbar it brings stands over the word.
  bool longPress(QPointF local) {
    pointer(PointerEventKind::down, local);
    // The 600 ms between down and up are what make this a long press; no real time passes.
    clock.advance(600);
    pointer(PointerEventKind::up, local);
    return tellwick::testing::waitUntil([&] { return toolbar() && toolbar()->isVisible(); });
  }
  // Every control this view put over the window, shown or not.
  std::vector<QPointer<QWidget>> controls() const {
    // The pointers are guarded ones that turn null when their widget is deleted, so a list taken
    // before a change can tell afterwards which controls are really gone and not merely hidden.
    std::vector<QPointer<QWidget>> out;
    // Android keeps its toolbar, magnifier and three handles in one overlay. On iOS the toolbar
    // and magnifier come from two managers, each added only if the view has one of the expected
    // type.
    if (auto* overlay = view->androidControlsOverlay()) {
      for (QWidget* w : std::initializer_list<QWidget*>{overlay->toolbar(), overlay->magnifier(), overlay->caretHandle(),
                                                        overlay->upstreamHandle(), overlay->downstreamHandle()}) {
        out.emplace_back(w);
      }
    }
    if (auto* toolbar = dynamic_cast<BravaEditorIosToolbarOverlayManager*>(view->iosToolbarOverlay())) {
      out.emplace_back(toolbar->overlay().toolbar());
    }
    if (auto* magnifier = dynamic_cast<BravaEditorIosMagnifierOverlayManager*>(view->iosMagnifierOverlay())) {
      out.emplace_back(magnifier->magnifier());
    }
    return out;
  }
  QWidget* toolbar() const {
    if (auto* overlay = view->androidControlsOverlay()) return overlay->toolbar();
    if (auto* toolbar = dynamic_cast<BravaEditorIosToolbarOverlayManager*>(view->iosToolbarOverlay())) return toolbar->overlay().toolbar();
    return nullptr;
  }
  // Finds a button by its exact label, and gives null when there is no toolbar or no such button,
  // so callers check the result before using it.
  QAbstractButton* toolbarButton(const QString& label) const {
    QWidget* bar = toolbar();
    if (!bar) return nullptr;
    for (QAbstractButton* button : bar->findChildren<QAbstractButton*>()) {
      if (button->text() == label) return button;
    }
    return nullptr;
  }

  DocumentGestureMode mode;
  QWidget host;
  ManualGestureClock clock;
  CountingHaptics haptics;
  ScrollController scrollController;
  // Turns null by itself when the view is deleted, so deleting through it again does no harm.
  QPointer<BravaEditor> view;
};

// The name becomes part of the test's name, so it must be unique and made of letters and digits
// only.
struct ProfileCase {
  const char* name;
  DocumentGestureMode mode;
};

class EditorTouchControlsLifetimeTest : public ::testing::TestWithParam<ProfileCase> {};

// A long press leaves the toolbar over the word; another document opens in
// the window: nothing of the first view stays, and a tap where its Cut was
// cuts nothing.
TEST_P(EditorTouchControlsLifetimeTest, ControlsGoWithTheirViewWhenAnotherDocumentOpens) {
  // The documents come before the host so that they are destroyed after it, and the view never
  // outlives its editor.
  OneDocument first(QStringLiteral("alpha beta gamma delta"));
  OneDocument second(QStringLiteral("another chapter opens here"));
  HostedTouchEditor t(GetParam().mode);
  t.open(first);
  // Offset 8 falls inside "beta", which spans 6 to 10, so the long press selects that word.
  ASSERT_TRUE(t.longPress(t.at("a", 8)));
  ASSERT_EQ(first.composer->selection(), DocumentSelection(touchTextAt("a", 6), touchTextAt("a", 10)));
  QAbstractButton* cut = t.toolbarButton(QStringLiteral("Cut"));
  ASSERT_NE(cut, nullptr);
  ASSERT_TRUE(cut->isVisible());
  // The place is worked out while the button still exists, in window coordinates, which stay valid
  // once its view is gone.
  const QPoint cutInHost = cut->mapTo(&t.host, cut->rect().center());
  const std::vector<QPointer<QWidget>> leftovers = t.controls();
  ASSERT_FALSE(leftovers.empty());

  // A known text on the clipboard shows a Cut even where it left the documents alone: it would put
  // "beta" there in place of "kept".
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  t.open(second);
  for (const QPointer<QWidget>& control : leftovers) EXPECT_TRUE(control.isNull());
  // The new view may have a toolbar of its own under the same object name, so being there is
  // allowed and being visible is not.
  for (QWidget* child : t.host.findChildren<QWidget*>(QStringLiteral("document_mobile_toolbar"))) EXPECT_FALSE(child->isVisible());
  // The click goes to whatever widget now lies at that point, as a real one would, or to the
  // window itself when no child is there.
  QWidget* under = t.host.childAt(cutInHost) ? t.host.childAt(cutInHost) : &t.host;
  QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&t.host, cutInHost));
  // Both texts are checked, since a leftover button could act on the old document as well as the
  // new.
  EXPECT_EQ(first.text(), QStringLiteral("alpha beta gamma delta"));
  EXPECT_EQ(second.text(), QStringLiteral("another chapter opens here"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

// The view hidden (another pane in its place), or its editor replaced in
// place: no control of the old selection shows.
TEST_P(EditorTouchControlsLifetimeTest, ControlsHideWithTheViewAndWithANewDocumentInTheSameView) {
  OneDocument first(QStringLiteral("alpha beta gamma delta"));
  OneDocument second(QStringLiteral("another chapter opens here"));
  HostedTouchEditor t(GetParam().mode);
  t.open(first);
  ASSERT_TRUE(t.longPress(t.at("a", 8)));
  t.view->hide();
  EXPECT_TRUE(!t.toolbar() || !t.toolbar()->isVisible());
  t.view->show();
  // Showing the view again must not bring the old toolbar back; a toolbar that no longer exists
  // passes as well.
  EXPECT_TRUE(!t.toolbar() || !t.toolbar()->isVisible());

  // Offset 13 is in "gamma", 11 to 16. This second long press brings the controls up again, so
  // that the change of editor has something to remove.
  ASSERT_TRUE(t.longPress(t.at("a", 13)));
  const std::vector<QPointer<QWidget>> before = t.controls();
  // Copying the current settings keeps the clock, haptics and scroll controller; only the editor
  // and the layout key are new.
  BravaEditorSettings next = t.view->settings();
  next.editor = second.editor.get();
  next.documentLayoutKey = std::make_shared<DocumentLayoutKey>();
  t.view->setSettings(std::move(next));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (const QPointer<QWidget>& control : before) EXPECT_TRUE(control.isNull());
  // The controls made for the new editor may exist already, but with no selection made in it none
  // of them may show.
  for (const QPointer<QWidget>& control : t.controls()) EXPECT_TRUE(!control || !control->isVisible());
}

// The selection the toolbar was made for goes (cleared elsewhere): the toolbar
// hides, and a Cut still reached does nothing to the text.
TEST_P(EditorTouchControlsLifetimeTest, ToolbarActsOnlyForTheSelectionItWasMadeFor) {
  OneDocument doc(QStringLiteral("alpha beta gamma delta"));
  HostedTouchEditor t(GetParam().mode);
  t.open(doc);
  ASSERT_TRUE(t.longPress(t.at("a", 8)));
  // Held by a guarded pointer because the selection change below may delete the button, and it is
  // only clicked if it survives.
  QPointer<QAbstractButton> cut = t.toolbarButton(QStringLiteral("Cut"));
  ASSERT_TRUE(cut);
  // The caret is placed through the editor and not by a touch, so the toolbar can learn of it only
  // from the change of selection.
  doc.editor->execute(EditRequests{std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(touchTextAt("a", 2)),
                                                                            SelectionChangeType::placeCaret, QStringLiteral("test"))});
  // click() works on a hidden button too, so this reaches the Cut action even when the toolbar has
  // already gone from the screen.
  if (cut) cut->click();
  EXPECT_EQ(doc.text(), QStringLiteral("alpha beta gamma delta"));
  doc.editor->execute(EditRequests{std::make_shared<ClearSelectionRequest>()});
  EXPECT_TRUE(!t.toolbar() || !t.toolbar()->isVisible());
}

// Runs every test of the suite once for each profile and ends its name in "android" or "ios", so a
// failure tells which one broke.
INSTANTIATE_TEST_SUITE_P(Profiles, EditorTouchControlsLifetimeTest,
                         ::testing::Values(ProfileCase{"android", DocumentGestureMode::android}, ProfileCase{"ios", DocumentGestureMode::iOS}),
                         [](const ::testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

// A drag that starts on a handle the selection no longer has is ignored to
// its end: nothing thrown, the selection as it was.
TEST(AndroidStaleHandleDragTest, APanOnAHandleOfAnotherSelectionKindMovesNothing) {
  OneDocument doc(QStringLiteral("alpha beta gamma delta"));
  HostedTouchEditor t(DocumentGestureMode::android);
  t.open(doc);
  BravaEditorAndroidControlsOverlayManager* overlay = t.view->androidControlsOverlay();
  ASSERT_NE(overlay, nullptr);
  const DocumentSelection caret = DocumentSelection::collapsed(touchTextAt("a", 3));
  const DocumentSelection word(touchTextAt("a", 6), touchTextAt("a", 10));
  struct Case {
    // Empty means that the selection is cleared before the drag.
    std::optional<DocumentSelection> selection;
    HandleType handle;
  };
  // Each pair is a mismatch: a caret has no upstream or downstream handle, a selected word has no
  // collapsed one, and without a selection there is none at all.
  for (const Case& c : {Case{caret, HandleType::upstream}, Case{caret, HandleType::downstream}, Case{word, HandleType::collapsed},
                        Case{std::nullopt, HandleType::collapsed}, Case{std::nullopt, HandleType::downstream}}) {
    if (c.selection) {
      doc.editor->execute(EditRequests{std::make_shared<ChangeSelectionRequest>(*c.selection, SelectionChangeType::expandSelection,
                                                                                QStringLiteral("test"))});
    } else {
      doc.editor->execute(EditRequests{std::make_shared<ClearSelectionRequest>()});
    }
    // The whole drag is sent, not just its start, because the update and the end must also cope
    // with a drag that never began.
    EXPECT_NO_THROW({
      overlay->onHandlePanStart(c.handle);
      overlay->onHandlePanUpdate(DragUpdateDetails{QPointF(40, 0), QPointF(400, 20), QPointF(400, 20), 0});
      overlay->onHandlePanEnd(c.handle);
    });
    // Two empty optionals compare equal, so this also covers the cases without a selection.
    EXPECT_EQ(doc.composer->selection(), c.selection);
    // The same overlay serves every case, so a drag left open here would carry over into the next.
    EXPECT_FALSE(overlay->isDraggingHandle());
  }
}

}  // namespace
}  // namespace tellwick::editor
