/*
 * Turns a long press into a word or block selection that grows while the finger drags, and moves a
 * tap's text offset to a word edge. A press stores its selection in initial_; drag updates rebuild
 * the result from that stored selection and hand it to the select_ callback, and the end of the
 * press clears it. An update with nothing stored is ignored, so a successful start has to come
 * first. The tap adjustment keeps no state and works only from word edges found by walking
 * graphemes.
 */
#include "brava_editor/infrastructure/platforms/ios/ios_long_press_selection.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_affinity.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/views/selection_operations.h"
#include "platform/log/logger.h"

#include <QTextBoundaryFinder>

namespace tellwick::editor {

namespace {

const Logger& iosLongPressLog() {
  static const Logger& log = Logger::get(QStringLiteral("infrastructure.gestures.longPress"));
  return log;
}

void iosLongPressFine(const QString& line) {
  if (iosLongPressLog().isLoggable(Level::FINE)) iosLongPressLog().fine(line);
}

// A grapheme that is one space separator or punctuation mark.
bool isIosWordSeparator(const QString& text, int start, int end) {
  const QString cluster = text.mid(start, end - start);
  const QList<uint> codes = cluster.toUcs4();
  // A grapheme of several code points, such as a letter with a combining mark, counts as part of a
  // word. Symbols like + and control characters like a tab reach the default and count as word
  // too, while an apostrophe is punctuation and splits "don't".
  if (codes.size() != 1) return false;
  const QChar::Category category = QChar::category(static_cast<char32_t>(codes.front()));
  switch (category) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
      return true;
    default:
      return false;
  }
}

// Graphemes walked from the offset, one boundary at a time.
std::optional<int> iosUpstreamByWord(const QString& text, int offset) {
  if (offset <= 0) return std::nullopt;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(offset);
  int at = offset;
  bool inWord = false;
  while (at > 0) {
    const qsizetype previous = finder.toPreviousBoundary();
    if (previous < 0) break;
    const bool separator = isIosWordSeparator(text, static_cast<int>(previous), at);
    // Separators before the first word grapheme are stepped over; one after it ends the walk. In
    // "ab  cd" offset 4 skips both spaces and gives 0, while offset 5 gives 4.
    if (inWord && separator) break;
    if (!separator) inWord = true;
    at = static_cast<int>(previous);
  }
  return at;
}

// Mirror of the upstream walk, giving the end of the next word: "ab  cd" gives 2 from offset 0 and
// 6 from offset 2. No value means the offset is already at the end.
std::optional<int> iosDownstreamByWord(const QString& text, int offset) {
  const int length = static_cast<int>(text.size());
  if (offset >= length) return std::nullopt;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(offset);
  int at = offset;
  bool inWord = false;
  while (at < length) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0) break;
    const bool separator = isIosWordSeparator(text, at, static_cast<int>(next));
    if (inWord && separator) break;
    if (!separator) inWord = true;
    at = static_cast<int>(next);
  }
  return at;
}

}  // namespace

// The document and layout are kept by reference and must outlive the strategy.
IosLongPressSelectionStrategy::IosLongPressSelectionStrategy(const MutableDocument& document, const DocumentLayout& layout,
                                                             std::function<void(const DocumentSelection&)> select)
    : document_(document), layout_(layout), select_(std::move(select)) {}

bool IosLongPressSelectionStrategy::onLongPressStart(const QPointF& documentOffset) {
  iosLongPressFine(QStringLiteral("Long press start"));
  const std::optional<DocumentPosition> position = layout_.getDocumentPositionNearestToOffset(documentOffset);
  if (!position) {
    if (iosLongPressLog().isLoggable(Level::FINER)) iosLongPressLog().finer(QStringLiteral("No doc position where the user pressed"));
    return false;
  }
  std::optional<DocumentSelection> selection;
  if (position->nodePositionAs<TextNodePosition>()) {
    selection = getWordSelection(layout_, *position);
    if (!selection) return false;
  } else {
    selection = DocumentSelection(DocumentPosition(position->nodeId(), UpstreamDownstreamNodePosition::upstream()),
                                  DocumentPosition(position->nodeId(), UpstreamDownstreamNodePosition::downstream()));
  }
  // Stored before the callback runs, so initialSelection() already answers with the new selection
  // inside it.
  initial_ = selection;
  select_(*initial_);
  return true;
}

void IosLongPressSelectionStrategy::onLongPressDragStart() { iosLongPressFine(QStringLiteral("Long press drag start")); }

void IosLongPressSelectionStrategy::onLongPressDragUpdate(const std::optional<DocumentPosition>& position) {
  if (iosLongPressLog().isLoggable(Level::FINER)) iosLongPressLog().finer(QString(44, QLatin1Char('-')));
  iosLongPressFine(QStringLiteral("Long press drag update"));
  if (!position || !initial_) return;
  // Starts from the first selection, not the last one reported, so dragging back towards the word
  // shrinks the selection again.
  DocumentSelection next = *initial_;
  if (position->nodePositionAs<TextNodePosition>()) {
    const std::optional<DocumentSelection> word = getWordSelection(layout_, *position);
    if (!word) {
      // The position only: never the text around it.
      iosLongPressLog().warning(QStringLiteral("Long-press selecting. Couldn't find word at position: node %1").arg(position->nodeId().size()));
      return;
    }
    if (!(*word == *initial_)) {
      // The side of the first word decides which end moves. With "two" pressed in "one two three"
      // (4 to 7), dragging to "one" gives 0 to 7 and dragging to "three" gives 4 to 13.
      const bool wordFirst = InspectDocumentAffinity::getAffinityForSelection(document_, DocumentSelection(word->base(), initial_->base())) ==
                             TextAffinity::downstream;
      next = wordFirst ? DocumentSelection(word->base(), initial_->extent()) : DocumentSelection(initial_->base(), word->extent());
    }
  } else {
    // Still on the block where the press began: the callback is not called and the last reported
    // selection stays.
    if (position->nodeId() == initial_->base().nodeId()) return;
    next = DocumentSelection(initial_->base(), *position);
  }
  select_(next);
}

void IosLongPressSelectionStrategy::onLongPressEnd() {
  iosLongPressFine(QStringLiteral("Long press end"));
  initial_.reset();
}

int IosHeuristics::adjustTapOffset(const QString& text, int offset) {
  if (offset <= 0) return 0;
  const int length = static_cast<int>(text.size());
  // b and c are the start and end of the word reached backwards from the offset, d and e the end
  // and start of the one reached forwards. Inside a word both pairs agree: offset 3 in "hello
  // world" gives b 0, c 5, d 5, e 0.
  const int b = iosUpstreamByWord(text, offset).value_or(0);
  const int c = iosDownstreamByWord(text, b).value_or(length);
  const int d = iosDownstreamByWord(text, offset).value_or(length);
  const int e = iosUpstreamByWord(text, d).value_or(0);
  // Between two words the nearer edge wins and a tie goes to the earlier word: in "ab    cd"
  // offset 5 gives 6, offset 4 gives 2. The length check keeps at() in range.
  if (offset < length && text.at(offset) == QLatin1Char(' ')) return e - offset < offset - c ? e : c;
  // The earlier word ended before the offset. At a word's first letter e equals the offset and is
  // kept; in "ab.." offset 3 has e 0, so the caret goes to d, the end at 4.
  if (c < offset) return offset - e > 1 ? d : e;
  // Inside a word only the first grapheme step leans back: in "hello" offset 1 gives 0 and offset
  // 3 gives 5.
  return offset - b > 1 ? c : b;
}

}  // namespace tellwick::editor
