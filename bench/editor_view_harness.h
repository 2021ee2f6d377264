#pragma once

// What the editor view benchmarks share: the plain view they type into, a
// wait for a widget's next paint, and a wait for the scroll to the caret.

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include "brava_editor/core/document_position.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"

namespace tellwick::bench {

// The framework's defaults with the app's selection and caret colours.
inline editor::BravaEditorSettings plainViewSettings(editor::Editor& editor, editor::ScrollController& scroll) {
  using namespace editor;
  BravaEditorSettings s;
  s.editor = &editor;
  s.scrollController = &scroll;
  s.documentLayoutKey = std::make_shared<DocumentLayoutKey>();
  s.stylesheet = defaultStylesheet();
  s.selectionStyles = SelectionStyles{QColor(21, 101, 192, 77)};
  s.componentBuilders = defaultComponentBuilders();
  s.overlayLayerBuilders = {std::make_shared<CaretOverlayLayerBuilder>(
      DefaultCaretOverlayBuilder{CaretStyle{QColor(21, 101, 192), 2, 0}, BlinkTimingMode::ticker})};
  return s;
}

// Events run until a paint event reached the watched widget, at most 50
// rounds, as the views' own waits do.
class PaintSeen final : public QObject {
 public:
  explicit PaintSeen(QWidget* watched) : watched_(watched) { watched_->installEventFilter(this); }
  ~PaintSeen() override { watched_->removeEventFilter(this); }
  void reset() { painted_ = false; }
  void wait() {
    for (int i = 0; i < 50 && !painted_; ++i) QApplication::processEvents();
  }
  bool painted() const { return painted_; }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == watched_ && event->type() == QEvent::Paint) painted_ = true;
    return false;
  }

 private:
  QWidget* watched_;
  bool painted_ = false;
};

// A caret placed far from what a view shows scrolls there over a few frames,
// and letters typed meanwhile change nothing on screen. The keystroke cases
// wait here, outside their timed steps, until the caret's line is shown and
// the scroll has stopped, so every timed letter is painted.
inline void waitUntilCaretShown(editor::BravaEditor& view, const editor::DocumentPosition& caret) {
  const auto shown = [&] {
    const auto rect = view.layout().getRectForPosition(caret);
    const double top = view.view().scrollOffset();
    return rect && rect->top() >= top && rect->bottom() <= top + view.view().viewport()->height();
  };
  for (int i = 0; i < 200 && !shown(); ++i) QTest::qWait(5);
  double last = -1;
  for (int i = 0; i < 200 && view.view().scrollOffset() != last; ++i) {
    last = view.view().scrollOffset();
    QTest::qWait(20);
  }
}

}  // namespace tellwick::bench
