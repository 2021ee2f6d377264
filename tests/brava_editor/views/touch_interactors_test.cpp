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
#include "brava_editor/infrastructure/touch_controls/android_touch_editing_controls.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/brava_reader.h"
#include "brava_editor/views/reader_android_touch_interactor.h"
#include "brava_editor/views/reader_ios_overlays.h"
#include "brava_editor/views/reader_ios_touch_interactor.h"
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

std::vector<NodePtr> touchParagraphs(const QString& first, const QString& second, int more) {
  std::vector<NodePtr> nodes{ParagraphNode::make("a", SpannedText(first)), ParagraphNode::make("b", SpannedText(second))};
  for (int i = 0; i < more; ++i) nodes.push_back(ParagraphNode::make(QStringLiteral("p%1").arg(i), SpannedText("line of text to scroll by")));
  return nodes;
}

struct OneDocument {
  explicit OneDocument(const QString& text, const QString& second = QStringLiteral("second paragraph here"), int more = 0)
      : document(std::make_shared<MutableDocument>(touchParagraphs(text, second, more))),
        composer(std::make_shared<MutableDocumentComposer>()),
        editor(std::make_unique<Editor>(std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}},
                                        defaultRequestHandlers(), defaultEditorReactions())) {}
  QString text() const { return static_cast<const TextNode&>(*document->getNodeById("a")).text().plainText(); }
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::unique_ptr<Editor> editor;
};

enum class TouchSurface { editor, reader };

// An editor or reader view inside a window that outlives it, as the editor
// screen holds one: opening another document puts a new view in its place.
// Its documents are declared before it: the view goes before its editor.
struct HostedTouchEditor {
  explicit HostedTouchEditor(DocumentGestureMode mode, TouchSurface surface = TouchSurface::editor) : mode(mode), surface(surface) {
    Logger::root().setLevel(Level::WARNING);
    host.resize(700, 400);
    new QVBoxLayout(&host);
    host.layout()->setContentsMargins(0, 0, 0, 0);
    host.show();
  }
  ~HostedTouchEditor() {
    delete view.data();
    delete reader.data();
  }

  void open(OneDocument& doc) {
    opened = &doc;
    delete view.data();
    delete reader.data();
    // What the view let go of later goes at the event loop's next turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (surface == TouchSurface::reader) {
      BravaReaderSettings s;
      s.editor = doc.editor.get();
      s.componentBuilders = defaultComponentBuilders();
      s.stylesheet = defaultStylesheet();
      s.selectionStyles = SelectionStyles{QColor(0, 0, 255, 77)};
      s.gestureMode = mode;
      s.gestureClock = &clock;
      s.haptics = &haptics;
      s.androidToolbarCopies = true;
      reader = new BravaReader(std::move(s), &host);
      host.layout()->addWidget(reader);
      reader->show();
      QApplication::setActiveWindow(&host);
      reader->setFocus();
      ASSERT_TRUE(tellwick::testing::waitUntil([&] { return reader->hasFocus() && reader->layout().hasLayout(); }));
      return;
    }
    BravaEditorSettings s;
    s.editor = doc.editor.get();
    s.scrollController = &scrollController;
    s.documentLayoutKey = std::make_shared<DocumentLayoutKey>();
    s.stylesheet = defaultStylesheet();
    s.selectionStyles = SelectionStyles{QColor(0, 0, 255, 77)};
    s.componentBuilders = defaultComponentBuilders();
    s.gestureMode = mode;
    s.gestureClock = &clock;
    s.haptics = &haptics;
    view = new BravaEditor(std::move(s), &host);
    host.layout()->addWidget(view);
    view->show();
    QApplication::setActiveWindow(&host);
    view->requestFocus();
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return view->layout().hasLayout(); }));
    view->mouseInteractor().recognizer().setClock(&clock);
  }
  bool android() const { return mode == DocumentGestureMode::android; }
  TouchGestureArena& arena() const {
    if (reader) return android() ? reader->androidTouchInteractor()->arena() : reader->iosTouchInteractor()->arena();
    return android() ? view->androidTouchInteractor()->arena() : view->iosTouchInteractor()->arena();
  }
  DocumentScrollable& scroll() const { return reader ? reader->view() : view->view(); }
  DocumentLayout& layout() const { return reader ? static_cast<DocumentLayout&>(reader->layout()) : view->layout(); }
  QWidget* viewport() const { return scroll().viewport(); }
  QPointF at(const QString& id, int offset) const {
    const auto rect = layout().getRectForPosition(touchTextAt(id, offset));
    return scroll().viewportPointFromDocument(rect ? rect->center() : QPointF());
  }
  QPointF global(QPointF local) const { return QPointF(viewport()->mapToGlobal(local)); }
  void pointer(PointerEventKind kind, QPointF local) {
    arena().handlePointer({7, kind, PointerDeviceKind::touch, local, global(local), clock.nowMs()});
  }
  TouchFingerScript finger() { return {[this](PointerEventKind kind, QPointF local) { pointer(kind, local); }, clock}; }
  void tap(QPointF local, int taps = 1) { finger().tap(local, taps); }
  // Down at `from`, held `holdMs`, moved to `to` in steps, and up.
  void drag(QPointF from, QPointF to, int holdMs = 0, int steps = 8) { finger().drag(from, to, holdMs, steps); }
  // The selection's downstream end dragged by its handle to `to`, as each profile takes it.
  void dragDownstreamEnd(QPointF to) {
    const auto selection = currentSelection();
    ASSERT_TRUE(selection);
    const auto end = layout().getRectForPosition(selection->extent());
    ASSERT_TRUE(end);
    const QPointF from = scroll().viewportPointFromDocument(end->center());
    if (!android()) {
      // The iOS hit area reaches below the end.
      drag(from + QPointF(0, 4), to + QPointF(0, 4));
    } else if (view) {
      BravaEditorAndroidControlsOverlayManager* overlay = view->androidControlsOverlay();
      overlay->onHandlePanStart(HandleType::downstream);
      QPointF last = global(from);
      for (int i = 1; i <= 8; ++i) {
        const QPointF next = global(from + (to - from) * i / 8);
        overlay->onHandlePanUpdate(DragUpdateDetails{next - last, next, next, 0});
        last = next;
      }
      overlay->onHandlePanEnd(HandleType::downstream);
    } else {
      ReadOnlyAndroidDocumentTouchInteractor* interactor = reader->androidTouchInteractor();
      interactor->onHandleDragStart(HandleType::downstream, global(from));
      for (int i = 1; i <= 8; ++i) interactor->onHandleDragUpdate(global(from + (to - from) * i / 8));
      interactor->onHandleDragEnd();
    }
  }
  std::optional<DocumentSelection> currentSelection() const { return opened ? opened->composer->selection() : std::nullopt; }
  // Every control this view put over the window, shown or not.
  std::vector<QPointer<QWidget>> controls() const {
    std::vector<QPointer<QWidget>> out;
    auto add = [&](std::initializer_list<QWidget*> widgets) {
      for (QWidget* w : widgets) out.emplace_back(w);
    };
    if (view) {
      if (auto* overlay = view->androidControlsOverlay()) {
        add({overlay->toolbar(), overlay->magnifier(), overlay->caretHandle(), overlay->upstreamHandle(), overlay->downstreamHandle()});
      }
      if (auto* toolbar = dynamic_cast<BravaEditorIosToolbarOverlayManager*>(view->iosToolbarOverlay())) add({toolbar->overlay().toolbar()});
      if (auto* magnifier = dynamic_cast<BravaEditorIosMagnifierOverlayManager*>(view->iosMagnifierOverlay())) add({magnifier->magnifier()});
    }
    if (reader) {
      if (auto* interactor = reader->androidTouchInteractor(); interactor && interactor->controls()) {
        AndroidDocumentTouchEditingControls* c = interactor->controls();
        add({c->toolbar(), c->magnifier(), c->upstreamHandle(), c->downstreamHandle()});
      }
      if (auto* toolbar = reader->iosToolbarOverlay()) add({toolbar->overlay().toolbar()});
      if (auto* magnifier = reader->iosMagnifierOverlay()) add({magnifier->magnifier()});
    }
    return out;
  }
  QWidget* toolbar() const {
    if (view && view->androidControlsOverlay()) return view->androidControlsOverlay()->toolbar();
    if (view) {
      if (auto* toolbar = dynamic_cast<BravaEditorIosToolbarOverlayManager*>(view->iosToolbarOverlay())) return toolbar->overlay().toolbar();
    }
    if (reader && reader->androidTouchInteractor() && reader->androidTouchInteractor()->controls()) {
      return reader->androidTouchInteractor()->controls()->toolbar();
    }
    if (reader && reader->iosToolbarOverlay()) return reader->iosToolbarOverlay()->overlay().toolbar();
    return nullptr;
  }
  // Held and lifted; true once the toolbar it brings stands over the word.
  bool longPress(QPointF local) {
    pointer(PointerEventKind::down, local);
    clock.advance(600);
    pointer(PointerEventKind::up, local);
    return tellwick::testing::waitUntil([&] { return toolbar() && toolbar()->isVisible(); });
  }
  QAbstractButton* toolbarButton(const QString& label) const {
    QWidget* bar = toolbar();
    if (!bar) return nullptr;
    for (QAbstractButton* button : bar->findChildren<QAbstractButton*>()) {
      if (button->text() == label) return button;
    }
    return nullptr;
  }

  DocumentGestureMode mode;
  TouchSurface surface;
  QWidget host;
  ManualGestureClock clock;
  CountingHaptics haptics;
  ScrollController scrollController;
  QPointer<BravaEditor> view;
  QPointer<BravaReader> reader;
  OneDocument* opened = nullptr;
};

struct ProfileCase {
  const char* name;
  DocumentGestureMode mode;
};

class EditorTouchControlsLifetimeTest : public ::testing::TestWithParam<ProfileCase> {};

// A long press leaves the toolbar over the word; another document opens in
// the window: nothing of the first view stays, and a tap where its Cut was
// cuts nothing.
TEST_P(EditorTouchControlsLifetimeTest, ControlsGoWithTheirViewWhenAnotherDocumentOpens) {
  OneDocument first(QStringLiteral("alpha beta gamma delta"));
  OneDocument second(QStringLiteral("another chapter opens here"));
  HostedTouchEditor t(GetParam().mode);
  t.open(first);
  ASSERT_TRUE(t.longPress(t.at("a", 8)));
  ASSERT_EQ(first.composer->selection(), DocumentSelection(touchTextAt("a", 6), touchTextAt("a", 10)));
  QAbstractButton* cut = t.toolbarButton(QStringLiteral("Cut"));
  ASSERT_NE(cut, nullptr);
  ASSERT_TRUE(cut->isVisible());
  const QPoint cutInHost = cut->mapTo(&t.host, cut->rect().center());
  const std::vector<QPointer<QWidget>> leftovers = t.controls();
  ASSERT_FALSE(leftovers.empty());

  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  t.open(second);
  for (const QPointer<QWidget>& control : leftovers) EXPECT_TRUE(control.isNull());
  for (QWidget* child : t.host.findChildren<QWidget*>(QStringLiteral("document_mobile_toolbar"))) EXPECT_FALSE(child->isVisible());
  QWidget* under = t.host.childAt(cutInHost) ? t.host.childAt(cutInHost) : &t.host;
  QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&t.host, cutInHost));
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
  EXPECT_TRUE(!t.toolbar() || !t.toolbar()->isVisible());

  ASSERT_TRUE(t.longPress(t.at("a", 13)));
  const std::vector<QPointer<QWidget>> before = t.controls();
  BravaEditorSettings next = t.view->settings();
  next.editor = second.editor.get();
  next.documentLayoutKey = std::make_shared<DocumentLayoutKey>();
  t.view->setSettings(std::move(next));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (const QPointer<QWidget>& control : before) EXPECT_TRUE(control.isNull());
  for (const QPointer<QWidget>& control : t.controls()) EXPECT_TRUE(!control || !control->isVisible());
}

// The selection the toolbar was made for goes (cleared elsewhere): the toolbar
// hides, and a Cut still reached does nothing to the text.
TEST_P(EditorTouchControlsLifetimeTest, ToolbarActsOnlyForTheSelectionItWasMadeFor) {
  OneDocument doc(QStringLiteral("alpha beta gamma delta"));
  HostedTouchEditor t(GetParam().mode);
  t.open(doc);
  ASSERT_TRUE(t.longPress(t.at("a", 8)));
  QPointer<QAbstractButton> cut = t.toolbarButton(QStringLiteral("Cut"));
  ASSERT_TRUE(cut);
  doc.editor->execute(EditRequests{std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(touchTextAt("a", 2)),
                                                                            SelectionChangeType::placeCaret, QStringLiteral("test"))});
  if (cut) cut->click();
  EXPECT_EQ(doc.text(), QStringLiteral("alpha beta gamma delta"));
  doc.editor->execute(EditRequests{std::make_shared<ClearSelectionRequest>()});
  EXPECT_TRUE(!t.toolbar() || !t.toolbar()->isVisible());
}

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
    std::optional<DocumentSelection> selection;
    HandleType handle;
  };
  for (const Case& c : {Case{caret, HandleType::upstream}, Case{caret, HandleType::downstream}, Case{word, HandleType::collapsed},
                        Case{std::nullopt, HandleType::collapsed}, Case{std::nullopt, HandleType::downstream}}) {
    if (c.selection) {
      doc.editor->execute(EditRequests{std::make_shared<ChangeSelectionRequest>(*c.selection, SelectionChangeType::expandSelection,
                                                                                QStringLiteral("test"))});
    } else {
      doc.editor->execute(EditRequests{std::make_shared<ClearSelectionRequest>()});
    }
    EXPECT_NO_THROW({
      overlay->onHandlePanStart(c.handle);
      overlay->onHandlePanUpdate(DragUpdateDetails{QPointF(40, 0), QPointF(400, 20), QPointF(400, 20), 0});
      overlay->onHandlePanEnd(c.handle);
    });
    EXPECT_EQ(doc.composer->selection(), c.selection);
    EXPECT_FALSE(overlay->isDraggingHandle());
  }
}

// The gestures every interactor shares, with what each profile and view makes of them.
struct InteractorCase {
  const char* name;
  TouchSurface surface;
  DocumentGestureMode mode;
  // A tap leaves a caret (the editors) or nothing selected (the readers).
  bool tapLeavesCaret;
  // Where a drag of the downstream end from "beta" into "delta" puts it: by words (the Android editor) or under the finger.
  int draggedEndOffset;
};

void PrintTo(const InteractorCase& c, std::ostream* out) { *out << c.name; }

class SharedTouchInteractorTest : public ::testing::TestWithParam<InteractorCase> {};

const QString kTouchLine = QStringLiteral("alpha beta gamma delta");

TEST_P(SharedTouchInteractorTest, TapsSelectTheCaretTheWordAndTheParagraph) {
  const InteractorCase& c = GetParam();
  OneDocument doc(kTouchLine);
  HostedTouchEditor t(c.mode, c.surface);
  t.open(doc);
  t.tap(t.at("a", 8));
  if (c.tapLeavesCaret) {
    ASSERT_TRUE(t.currentSelection());
    EXPECT_TRUE(t.currentSelection()->isCollapsed());
    EXPECT_EQ(t.currentSelection()->extent().nodeId(), QStringLiteral("a"));
  } else {
    EXPECT_FALSE(t.currentSelection());
  }
  t.clock.advance(1000);
  t.tap(t.at("a", 7), 2);
  EXPECT_EQ(t.currentSelection(), DocumentSelection(touchTextAt("a", 6), touchTextAt("a", 10)));
  t.clock.advance(1000);
  t.tap(t.at("b", 3), 3);
  EXPECT_EQ(t.currentSelection(), DocumentSelection(touchTextAt("b", 0), touchTextAt("b", 21)));
  EXPECT_EQ(doc.text(), kTouchLine);
}

TEST_P(SharedTouchInteractorTest, AHoldSelectsTheWordAndItsDragExtendsItByWords) {
  const InteractorCase& c = GetParam();
  OneDocument doc(kTouchLine);
  HostedTouchEditor t(c.mode, c.surface);
  t.open(doc);
  t.drag(t.at("a", 13), t.at("a", 19), 600);
  const std::optional<DocumentSelection> selection = t.currentSelection();
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->base(), touchTextAt("a", 11));
  EXPECT_EQ(selection->extent(), touchTextAt("a", 22));
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return t.toolbar() && t.toolbar()->isVisible(); }));
}

TEST_P(SharedTouchInteractorTest, APlainDragScrollsAndLeavesTheSelection) {
  const InteractorCase& c = GetParam();
  OneDocument doc(kTouchLine, QStringLiteral("second paragraph here"), 80);
  HostedTouchEditor t(c.mode, c.surface);
  t.open(doc);
  const double before = t.scroll().scrollPosition()->pixels();
  const std::optional<DocumentSelection> selection = t.currentSelection();
  t.drag(t.at("p5", 4), t.at("p5", 4) - QPointF(0, 200));
  EXPECT_GT(t.scroll().scrollPosition()->pixels(), before + 100);
  EXPECT_EQ(t.currentSelection(), selection);
}

TEST_P(SharedTouchInteractorTest, TheDownstreamHandleMovesItsEnd) {
  const InteractorCase& c = GetParam();
  OneDocument doc(kTouchLine);
  HostedTouchEditor t(c.mode, c.surface);
  t.open(doc);
  t.tap(t.at("a", 7), 2);
  ASSERT_EQ(t.currentSelection(), DocumentSelection(touchTextAt("a", 6), touchTextAt("a", 10)));
  t.clock.advance(1000);
  t.dragDownstreamEnd(t.at("a", 19));
  EXPECT_EQ(t.currentSelection(), DocumentSelection(touchTextAt("a", 6), touchTextAt("a", c.draggedEndOffset)));
}

// A drag from where an end stood, once the selection is gone, moves nothing and throws nothing.
TEST_P(SharedTouchInteractorTest, ADragOnAStaleHandleIsIgnored) {
  const InteractorCase& c = GetParam();
  OneDocument doc(kTouchLine);
  HostedTouchEditor t(c.mode, c.surface);
  t.open(doc);
  t.tap(t.at("a", 7), 2);
  const QPointF end = t.at("a", 10);
  t.clock.advance(1000);
  doc.editor->execute(EditRequests{std::make_shared<ClearSelectionRequest>()});
  if (t.android() && t.view) {
    EXPECT_NO_THROW(t.view->androidControlsOverlay()->onHandlePanStart(HandleType::downstream));
    EXPECT_NO_THROW(t.view->androidControlsOverlay()->onHandlePanEnd(HandleType::downstream));
  } else if (t.android()) {
    EXPECT_NO_THROW(t.reader->androidTouchInteractor()->onHandleDragStart(HandleType::downstream, t.global(end)));
    EXPECT_NO_THROW(t.reader->androidTouchInteractor()->onHandleDragUpdate(t.global(end + QPointF(60, 0))));
    EXPECT_NO_THROW(t.reader->androidTouchInteractor()->onHandleDragEnd());
  }
  EXPECT_NO_THROW(t.drag(end + QPointF(0, 4), end + QPointF(60, 4)));
  EXPECT_FALSE(t.currentSelection() && !t.currentSelection()->isCollapsed());
  EXPECT_EQ(doc.text(), kTouchLine);
}

// Another document opens in the window: no control of the first view stays.
TEST_P(SharedTouchInteractorTest, ControlsGoWithTheirView) {
  const InteractorCase& c = GetParam();
  OneDocument first(kTouchLine);
  OneDocument second(QStringLiteral("another chapter opens here"));
  HostedTouchEditor t(c.mode, c.surface);
  t.open(first);
  ASSERT_TRUE(t.longPress(t.at("a", 13)));
  const std::vector<QPointer<QWidget>> leftovers = t.controls();
  ASSERT_FALSE(leftovers.empty());
  t.open(second);
  for (const QPointer<QWidget>& control : leftovers) EXPECT_TRUE(control.isNull());
  EXPECT_NO_THROW(t.tap(t.at("a", 3)));
  EXPECT_EQ(first.text(), kTouchLine);
}

INSTANTIATE_TEST_SUITE_P(
    Interactors, SharedTouchInteractorTest,
    ::testing::Values(InteractorCase{"editor_android", TouchSurface::editor, DocumentGestureMode::android, true, 22},
                      InteractorCase{"editor_ios", TouchSurface::editor, DocumentGestureMode::iOS, true, 19},
                      InteractorCase{"reader_android", TouchSurface::reader, DocumentGestureMode::android, false, 19},
                      InteractorCase{"reader_ios", TouchSurface::reader, DocumentGestureMode::iOS, false, 19}),
    [](const ::testing::TestParamInfo<InteractorCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tellwick::editor
