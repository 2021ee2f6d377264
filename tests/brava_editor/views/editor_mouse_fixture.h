/*
 * Turns document positions into viewport points, sends Qt mouse and key events there, and moves a
 * manual clock between them so that click timing never depends on real time. MouseDriving is a
 * base that reaches `view` and, for clicks and drags, `clock` through the derived fixture.
 * EditorMouseFixture supplies both: it builds document, composer and editor, wires them into a
 * shown BravaEditor, waits for focus and layout, and only then gives the gesture recognizer the
 * clock. Events are delivered synchronously, so their handlers have run when a driving call
 * returns.
 */
#pragma once

// An editor view on the offscreen platform, driven with mouse events sent
// to its viewport and a gesture clock the test moves.

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/keyboard/keyboard_actions.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/document_mouse_interactor.h"
#include "platform/log/logger.h"
#include "support/test_support.h"

#include <QApplication>
#include <QMouseEvent>

namespace tellwick::editor {

inline NodePtr mousePara(const QString& id, const QString& text) { return ParagraphNode::make(id, SpannedText(text)); }

// Mouse and key events for a view fixture with `view` (a BravaEditor or a
// BravaReader) and `clock`.
template <class Fixture>
struct MouseDriving {
  // The cast holds only when Fixture derives from MouseDriving<Fixture>, as in `struct X :
  // MouseDriving<X>`.
  Fixture& self() { return static_cast<Fixture&>(*this); }
  const Fixture& self() const { return static_cast<const Fixture&>(*this); }
  SingleColumnDocumentLayout& layout() const { return self().view->layout(); }
  QWidget* viewport() const { return self().view->view().viewport(); }
  // The viewport point in the middle of the caret at a text offset.
  QPoint at(const QString& id, int offset) const {
    const auto rect = self().layout().getRectForPosition(DocumentPosition::text(id, offset));
    // An expectation cannot end a function that returns a value, so a missing rect marks the test
    // failed and the point falls back to the document's origin.
    EXPECT_TRUE(rect.has_value()) << id.toStdString();
    return self().view->view().viewportPointFromDocument(rect ? rect->center() : QPointF()).toPoint();
  }
  QPoint atBlock(const QString& id) const {
    // A block without text has just an upstream and a downstream edge. The rect spanning both
    // covers the block, so its centre is a point well inside it.
    const auto rect = self().layout().getRectForSelection(DocumentPosition(id, UpstreamDownstreamNodePosition::upstream()),
                                                   DocumentPosition(id, UpstreamDownstreamNodePosition::downstream()));
    EXPECT_TRUE(rect.has_value()) << id.toStdString();
    return self().view->view().viewportPointFromDocument(rect ? rect->center() : QPointF()).toPoint();
  }

  // `button` is the one whose state changed and `buttons` those held after the event, as Qt
  // reports them: left/left for a press, none/left for a held move, left/none for a release. The
  // global position is mapped from the same point, so handlers that read either one agree.
  void send(QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(point), QPointF(viewport()->mapToGlobal(point)), button, buttons, modifiers);
    QApplication::sendEvent(viewport(), &event);
  }
  void press(QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    send(QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton, modifiers);
  }
  void moveHeld(QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    send(QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton, modifiers);
  }
  void release(QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    send(QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton, modifiers);
  }
  void hover(QPoint point) { send(QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton); }
  // A click 10 ms long; `clicks` of them 100 ms apart, then a pause that ends the sequence.
  void click(QPoint point, int clicks = 1, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    for (int i = 0; i < clicks; ++i) {
      // The gap of 90 plus the 10 of the press puts presses 100 apart. Two clicks press at 0 and
      // 100, release at 10 and 110, and leave the clock at 510.
      if (i) self().clock.advance(90);
      press(point, modifiers);
      self().clock.advance(10);
      release(point, modifiers);
    }
    self().clock.advance(400);
  }
  // The last click of a multi-click held down, then dragged to `to` in steps.
  void dragAfterClicks(QPoint from, QPoint to, int clicksBefore = 0, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Each earlier click is complete and followed by its pause, so the press after the loop
    // continues the sequence. With `clicksBefore` 1 that press is the second of a double-click.
    for (int i = 0; i < clicksBefore; ++i) {
      press(from, modifiers);
      self().clock.advance(10);
      release(from, modifiers);
      self().clock.advance(90);
    }
    press(from, modifiers);
    // Multiplying before dividing keeps the steps even, and the fourth lands exactly on `to`. A
    // drag of 10 pixels moves to 3, 5, 8 and 10, since QPoint division rounds. The clock stands
    // still throughout the drag.
    for (int step = 1; step <= 4; ++step) moveHeld(from + (to - from) * step / 4, modifiers);
    release(to, modifiers);
    self().clock.advance(400);
  }
  // The auto-scroll ticks only when the test calls its `tick`.
  void tickAutoScrollByHand() {
    // Drops the callback it is given, so no tick ever comes from the timer itself.
    struct HandTicks final : RepeatingTimer {
      void start(int, std::function<void()>) override {}
      void stop() override {}
      bool isActive() const override { return false; }
    };
    // Both lambdas keep these raw pointers, so they must not be called once the view is gone. The
    // box is measured again at each call and follows a moved or resized viewport.
    QWidget* box = viewport();
    ScrollPosition* position = self().view->view().scrollPosition();
    self().view->autoScrollController().attachScrollable(
        [box] { return ViewportBox{QPointF(box->mapToGlobal(QPoint(0, 0))), QSizeF(box->size())}; },
        [position] { return position; }, std::make_unique<HandTicks>());
  }
  // Goes to the editor widget, not to its viewport as mouse events do. The event carries no text,
  // which suits shortcuts rather than typed characters. The result tells whether the key was
  // accepted, so a test can check that a key was left alone.
  bool key(int key, Qt::KeyboardModifiers modifiers, bool release = false) {
    QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(self().view.get(), &event);
    return event.isAccepted();
  }
};

struct EditorMouseFixture : MouseDriving<EditorMouseFixture> {
  explicit EditorMouseFixture(std::vector<NodePtr> nodes, QSize size = QSize(900, 700),
                              std::vector<ContentTapDelegateFactory> factories = {bravaEditorLaunchLinkTapHandlerFactory})
      : document(std::make_shared<MutableDocument>(std::move(nodes))),
        composer(std::make_shared<MutableDocumentComposer>()),
        editor(std::make_unique<Editor>(std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}},
                                        defaultRequestHandlers(), defaultEditorReactions())) {
    Logger::root().setLevel(Level::WARNING);
    BravaEditorSettings s;
    s.editor = editor.get();
    s.scrollController = &scrollController;
    s.documentLayoutKey = layoutKey;
    s.stylesheet = defaultStylesheet();
    s.selectionStyles = SelectionStyles{QColor(0, 0, 255, 77)};
    s.componentBuilders = defaultComponentBuilders();
    s.contentTapDelegateFactories = std::move(factories);
    view = std::make_unique<BravaEditor>(std::move(s));
    view->resize(size);
    view->show();
    QApplication::setActiveWindow(view.get());
    // Keys need the focus, and at() needs a layout to give it rects, so no test may start before
    // both are there.
    EXPECT_TRUE(tellwick::testing::waitUntil([&] { return view->hasFocus() && view->layout().hasLayout(); }));
    // The recognizer belongs to the view, so the clock can be set only after the view is built.
    view->mouseInteractor().recognizer().setClock(&clock);
  }
  // Held modifiers are set through a free function and not on this fixture, so without the reset a
  // test that set them would hand them on to the next.
  ~EditorMouseFixture() { setHeldKeyboardModifiers(Qt::NoModifier); }

  const std::optional<DocumentSelection>& selection() const { return composer->selection(); }
  // Goes through an editor request instead of writing to the composer, so the request handlers
  // take part as they do for a user's change.
  void select(const DocumentSelection& selection) {
    editor->execute(std::make_shared<ChangeSelectionRequest>(selection, SelectionChangeType::expandSelection,
                                                             QStringLiteral("userInteraction")));
  }

  ManualGestureClock clock;
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::unique_ptr<Editor> editor;
  ScrollController scrollController;
  std::shared_ptr<DocumentLayoutKey> layoutKey = std::make_shared<DocumentLayoutKey>();
  // Declared last, so destroyed first: the editor, scroll controller and clock it was given by
  // address outlive it. Keep it below them.
  std::unique_ptr<BravaEditor> view;
};

// The order of the ends is kept, so an extent placed before the base gives a backward selection.
inline DocumentSelection textSelection(const QString& baseId, int base, const QString& extentId, int extent) {
  return DocumentSelection(DocumentPosition::text(baseId, base), DocumentPosition::text(extentId, extent));
}

}  // namespace tellwick::editor
