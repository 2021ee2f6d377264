#pragma once

// The scratchpad's colouring over its editor's document. Each text block
// carries its line's block type in userState (with a flag for a block's last
// line), so an edit re-highlights only until the states settle. Headers are
// bold in the primary colour, field keys bold, and a block's last line has a
// dashed underline; the tint behind a block is painted by the editor from the
// same states (ScratchpadEditor), so it has no gap at line ends. Only
// character formats are set: block formats would edit the document and its
// undo history. While an input method composes, nothing is styled.

#include <QColor>
#include <QSyntaxHighlighter>
#include <optional>

#include "features/scratchpad/domain/conversion_target.h"

namespace tellwick::scratchpad {

class ScratchpadHighlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  ScratchpadHighlighter(QTextDocument* document, bool dark, const QColor& primary);

  // The block type of a line's state; none for -1 (not yet highlighted) and for lines outside blocks.
  static std::optional<ConversionTarget> blockTypeOf(int state);
  static bool isLastLine(int state);
  // The tint (alpha 60 light, 40 dark) and the end colour (alpha 120) of a type.
  static QColor tint(ConversionTarget target, bool dark);
  static QColor endColor(ConversionTarget target);

  void setLook(bool dark, const QColor& primary);
  bool isDark() const { return dark_; }
  // Whole-text unstyled while composing; the states still follow the text.
  void setComposing(bool composing);
  bool isComposing() const { return composing_; }

 protected:
  void highlightBlock(const QString& text) override;

 private:
  void onContentsChange(int position, int removed, int added);

  bool dark_;
  QColor primary_;
  bool composing_ = false;
};

}  // namespace tellwick::scratchpad
