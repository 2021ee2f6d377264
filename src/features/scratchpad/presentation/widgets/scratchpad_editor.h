#pragma once

// The scratchpad's plain-text editor: it paints each block's tint across the
// whole width of its lines from the highlighter's block states, so a block is
// tinted from its header to its last line with no gap, and tells the
// highlighter while an input method composes.

#include <QPlainTextEdit>
#include <QRectF>

namespace tellwick::scratchpad {

class ScratchpadHighlighter;

class ScratchpadEditor : public QPlainTextEdit {
  Q_OBJECT

 public:
  ScratchpadEditor(bool dark, const QColor& primary, QWidget* parent = nullptr);

  ScratchpadHighlighter* highlighter() const { return highlighter_; }
  // Where a line's block lies in the viewport.
  QRectF lineBox(const QTextBlock& block) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  ScratchpadHighlighter* highlighter_;
};

}  // namespace tellwick::scratchpad
