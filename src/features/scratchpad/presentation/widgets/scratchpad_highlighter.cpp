#include "features/scratchpad/presentation/widgets/scratchpad_highlighter.h"

#include <QTextBlock>
#include <QTextDocument>

#include "features/scratchpad/domain/scratchpad_structured_syntax.h"
#include "platform/text/ecma_text.h"

namespace tellwick::scratchpad {

namespace {

constexpr int kLastLineFlag = 8;

// A block state: none (0) or a type (1 + index), and the last-line flag.
int stateFor(std::optional<ConversionTarget> type, bool last) {
  if (!type) return 0;
  return (1 + int(*type)) | (last ? kLastLineFlag : 0);
}

bool isBlankLine(const QString& text) { return exporting::serializer::jsTrim(text).isEmpty(); }

// The type a line takes: its header's, none when blank, else the line above's.
std::optional<ConversionTarget> lineType(const QString& text, int previousState) {
  if (auto header = ScratchpadStructuredSyntax::highlightHeader(text)) return header;
  if (isBlankLine(text)) return std::nullopt;
  return ScratchpadHighlighter::blockTypeOf(previousState);
}

}  // namespace

ScratchpadHighlighter::ScratchpadHighlighter(QTextDocument* document, bool dark, const QColor& primary)
    : QSyntaxHighlighter(document), dark_(dark), primary_(primary) {
  // A line's last-line flag depends on the line below: an edit there
  // re-highlights the line above too.
  connect(document, &QTextDocument::contentsChange, this, &ScratchpadHighlighter::onContentsChange);
}

std::optional<ConversionTarget> ScratchpadHighlighter::blockTypeOf(int state) {
  if (state <= 0) return std::nullopt;
  const int index = (state & (kLastLineFlag - 1)) - 1;
  if (index < 0 || index >= int(kConversionTargets.size())) return std::nullopt;
  return ConversionTarget(index);
}

bool ScratchpadHighlighter::isLastLine(int state) { return state > 0 && (state & kLastLineFlag) != 0; }

QColor ScratchpadHighlighter::tint(ConversionTarget target, bool dark) {
  QColor color = QColor::fromRgba(conversionTargetColor(target));
  color.setAlpha(dark ? 40 : 60);
  return color;
}

QColor ScratchpadHighlighter::endColor(ConversionTarget target) {
  QColor color = QColor::fromRgba(conversionTargetColor(target));
  color.setAlpha(120);
  return color;
}

void ScratchpadHighlighter::setLook(bool dark, const QColor& primary) {
  if (dark == dark_ && primary == primary_) return;
  dark_ = dark;
  primary_ = primary;
  rehighlight();
}

void ScratchpadHighlighter::setComposing(bool composing) {
  if (composing == composing_) return;
  composing_ = composing;
  rehighlight();
}

void ScratchpadHighlighter::onContentsChange(int position, int, int) {
  const QTextBlock changed = document()->findBlock(position);
  const QTextBlock above = changed.previous();
  if (!above.isValid()) return;
  const int state = above.userState();
  const bool last = blockTypeOf(state) && isBlankLine(changed.text());
  if (isLastLine(state) != last) rehighlightBlock(above);
}

void ScratchpadHighlighter::highlightBlock(const QString& text) {
  const QTextBlock block = currentBlock();
  const std::optional<ConversionTarget> type = lineType(text, previousBlockState());
  // A block's last line is followed by the end of the text or a blank line;
  // a header right below opens the next block, and this one has no last line.
  const QTextBlock next = block.next();
  const bool last = type && (!next.isValid() || isBlankLine(next.text()));
  setCurrentBlockState(stateFor(type, last));
  if (composing_ || !type) return;

  QTextCharFormat dressing;
  if (last) {
    dressing.setUnderlineStyle(QTextCharFormat::DashUnderline);
    dressing.setUnderlineColor(endColor(*type));
  }
  if (ScratchpadStructuredSyntax::highlightHeader(text)) {
    QTextCharFormat header = dressing;
    header.setFontWeight(QFont::Bold);
    header.setForeground(primary_);
    setFormat(0, int(text.size()), header);
    return;
  }
  if (const auto keyLength = ScratchpadStructuredSyntax::highlightFieldKeyLength(text)) {
    QTextCharFormat key = dressing;
    key.setFontWeight(QFont::Bold);
    setFormat(0, *keyLength, key);
    if (*keyLength < text.size()) setFormat(*keyLength, int(text.size()) - *keyLength, dressing);
    return;
  }
  if (last) setFormat(0, int(text.size()), dressing);
}

}  // namespace tellwick::scratchpad
