/*
 * Paints a background band behind each line that belongs to a typed block, then lets the base
 * class draw the text on top. The type comes from the user state that the highlighter stores on a
 * line, so painting parses no text. Input method events switch the highlighter's composing mode,
 * during which the bands are left out as well.
 */
#include "features/scratchpad/presentation/widgets/scratchpad_editor.h"

#include <QInputMethodEvent>
#include <QPainter>
#include <QTextBlock>

#include "features/scratchpad/presentation/widgets/scratchpad_highlighter.h"

namespace tellwick::scratchpad {

ScratchpadEditor::ScratchpadEditor(bool dark, const QColor& primary, QWidget* parent)
    : QPlainTextEdit(parent), highlighter_(new ScratchpadHighlighter(document(), dark, primary)) {
  setFrameShape(QFrame::NoFrame);
  // No border and no inner inset, also under the application's style sheet.
  setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; padding: 0; }"));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  document()->setDocumentMargin(0);
  setPlaceholderText(QStringLiteral("Jot down quick notes, ideas, or reminders..."));
  // Tab stays with the editor instead of moving the focus.
  setTabChangesFocus(false);
}

QRectF ScratchpadEditor::lineBox(const QTextBlock& block) const {
  return blockBoundingGeometry(block).translated(contentOffset());
}

void ScratchpadEditor::paintEvent(QPaintEvent* event) {
  if (!highlighter_->isComposing()) {
    QPainter painter(viewport());
    const QPointF offset = contentOffset();
    const qreal width = viewport()->width();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
      const QRectF box = blockBoundingGeometry(block).translated(offset);
      // Blocks run downwards, so the first one that starts below the viewport ends the loop.
      if (box.top() > viewport()->height()) break;
      const auto type = ScratchpadHighlighter::blockTypeOf(block.userState());
      if (!type) continue;
      painter.fillRect(QRectF(0, box.top(), width, box.height()), ScratchpadHighlighter::tint(*type, highlighter_->isDark()));
    }
  }
  QPlainTextEdit::paintEvent(event);
}

void ScratchpadEditor::inputMethodEvent(QInputMethodEvent* event) {
  const bool composing = !event->preeditString().isEmpty();
  // The base class takes in the event first, so the rehighlight that setComposing() may start sees
  // the updated document.
  QPlainTextEdit::inputMethodEvent(event);
  highlighter_->setComposing(composing);
  viewport()->update();
}

}  // namespace tellwick::scratchpad
