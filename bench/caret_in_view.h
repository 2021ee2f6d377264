#pragma once

// A caret placed far from what a view shows scrolls there over a few frames,
// and letters typed meanwhile change nothing on screen. The keystroke cases
// wait here, outside their timed steps, until the caret's line is shown and
// the scroll has stopped, so every timed letter is painted.

#include <QTest>
#include <QWidget>

#include "brava_editor/core/document_position.h"
#include "brava_editor/views/brava_editor.h"

namespace tellwick::bench {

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
