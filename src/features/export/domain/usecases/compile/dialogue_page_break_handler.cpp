/*
 * Walks the blocks in order with a running count of the lines used on the current page, and copies
 * them to the output. When a speech does not fit in the room left, it is cut at a sentence end or
 * else at a space, and the marker and the repeated name go between the pieces. For other blocks
 * only the count changes: a block that would not fit is counted from the top of the next page, but
 * no page break is inserted. The static helpers supply the line estimates and the cut positions.
 */
#include "features/export/domain/usecases/compile/dialogue_page_break_handler.h"

#include <algorithm>

namespace tellwick::exporting {

namespace {

using Handler = DialoguePageBreakHandler;

const ExportBlock& pageBreakMoreBlock() {
  static const ExportBlock more(ExportBlockType::dialogue, QStringLiteral("(MORE)"), Json{{"isMore", true}});
  return more;
}

// A name that already carries the mark, with a straight or a curly apostrophe, is not marked
// twice: "ANNA (CONT'D)" stays as it is.
ExportBlock pageBreakContinuedName(const QString& speaker) {
  const QString name = speaker.trimmed();
  const bool marked = name.endsWith(QStringLiteral("(CONT'D)")) || name.endsWith(QStringLiteral("(CONT\u2019D)"));
  return ExportBlock(ExportBlockType::characterName, marked ? name : name + QStringLiteral(" (CONT'D)"),
                     Json{{"isContd", true}});
}

// One piece of a split speech: text[start, end) with the spans inside it,
// moved onto the piece's own characters.
ExportBlock pageBreakPiece(const ExportBlock& block, int start, int end) {
  std::vector<InlineSpan> spans;
  for (const InlineSpan& span : block.spans) {
    // Clips the span to the piece and counts it from the piece's start. A span 10 to 20 over a cut
    // that ends at 15 and resumes at 16 becomes 10 to 15 in the first piece and 0 to 4 in the
    // second.
    const int s = std::max(span.start, start);
    const int e = std::min(span.end, end);
    if (s < e) spans.emplace_back(s - start, e - start, span.style, span.styleId);
  }
  return ExportBlock(ExportBlockType::dialogue, block.text.mid(start, end - start), block.metadata,
                     block.characterName, std::move(spans));
}

int pageBreakTrimmedEnd(const QString& text, int start, int end) {
  while (end > start && text[end - 1].isSpace()) --end;
  return end;
}

int pageBreakSkipSpace(const QString& text, int start) {
  while (start < text.size() && text[start].isSpace()) ++start;
  return start;
}

}  // namespace

// Wraps greedily at white space without building the lines. At width 10, "aaaa bbbb cccc" fills 9
// characters with two words and needs a second line for the third. A word longer than the width
// still counts as one line, and empty or blank text counts as one.
int DialoguePageBreakHandler::estimateTextLines(const QString& text, int width) {
  if (text.isEmpty() || width < 1) return 1;
  int lines = 0;
  int lineLength = 0;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    while (i < n && text[i].isSpace()) ++i;
    if (i >= n) break;
    qsizetype j = i;
    while (j < n && !text[j].isSpace()) ++j;
    const int word = static_cast<int>(j - i);
    if (lines == 0) {
      lines = 1;
      lineLength = word;
    } else if (lineLength + 1 + word > width) {
      ++lines;
      lineLength = word;
    } else {
      lineLength += 1 + word;
    }
    i = j;
  }
  return std::max(lines, 1);
}

int DialoguePageBreakHandler::estimateBlockLines(const ExportBlock& block) {
  switch (block.type) {
    case ExportBlockType::blankLine: return 1;
    case ExportBlockType::pageBreak: return 0;
    case ExportBlockType::sceneHeading: return 2;
    case ExportBlockType::characterName: return 1;
    case ExportBlockType::transition: return 1;
    case ExportBlockType::dialogue: return estimateTextLines(block.text, kDialogueChars);
    case ExportBlockType::parenthetical: return estimateTextLines(block.text, kParentheticalChars);
    default: return estimateTextLines(block.text, kTextChars);
  }
}

// The lines that must fit for a name to stay on the page: the name and one line of what follows.
// With a one-line parenthetical and then a speech it is 3, so the name is not parted from the
// first spoken line.
int DialoguePageBreakHandler::minimumCompanionLines(const std::vector<ExportBlock>& blocks, std::size_t index) {
  if (index + 1 >= blocks.size()) return 2;
  const ExportBlock& next = blocks[index + 1];
  int lines = 2;
  if (next.type == ExportBlockType::parenthetical) {
    lines = estimateBlockLines(next) + 1;
    if (index + 2 < blocks.size() && blocks[index + 2].type == ExportBlockType::dialogue) ++lines;
  }
  return std::max(lines, 2);
}

int DialoguePageBreakHandler::findLastSentenceBoundary(const QString& text, int limit) {
  const int end = std::min(limit, static_cast<int>(text.size()));
  for (int i = end - 1; i >= 0; --i) {
    const QChar c = text[i];
    // A mark counts only before a space or at the end of the text, so the point in "3.5" is no
    // sentence end. The position returned is just behind the mark.
    if ((c == QLatin1Char('.') || c == QLatin1Char('?') || c == QLatin1Char('!')) &&
        (i + 1 == text.size() || text[i + 1] == QLatin1Char(' '))) {
      return i + 1;
    }
  }
  return -1;
}

int DialoguePageBreakHandler::findLastWordBoundary(const QString& text, int limit) {
  const int end = std::min(limit, static_cast<int>(text.size()));
  for (int i = end - 1; i >= 0; --i) {
    if (text[i] == QLatin1Char(' ')) return i + 1;
  }
  return -1;
}

DialoguePageBreakHandler::Split DialoguePageBreakHandler::splitDialogueText(const QString& text, int lines,
                                                                            int width) {
  const int length = static_cast<int>(text.size());
  // The room is taken as characters, not wrapped lines. For "Go now. Stay here" with one line of
  // 10, the sentence ends at 7, so the first part is text[0, 7) and the rest starts at 8, behind
  // the space. Both ends at the text's length mean that it all fits, and both at 0 that there is
  // no place to cut.
  const int limit = lines * width;
  if (limit >= length) return {length, length};
  if (limit <= 0) return {0, 0};
  int cut = findLastSentenceBoundary(text, limit);
  if (cut < 0) cut = findLastWordBoundary(text, limit);
  if (cut < 0) return {0, 0};
  return {pageBreakTrimmedEnd(text, 0, cut), pageBreakSkipSpace(text, cut)};
}

std::vector<ExportBlock> DialoguePageBreakHandler::applyPageBreakRules(const std::vector<ExportBlock>& blocks) const {
  std::vector<ExportBlock> out;
  out.reserve(blocks.size());
  int used = 0;
  QString speaker;
  bool hasSpeaker = false;

  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const ExportBlock& block = blocks[i];
    // Side-by-side speeches are copied through uncut, since a marker between them would break the
    // pair. If the end block is missing, the group runs to the last block.
    if (block.type == ExportBlockType::dualDialogueStart) {
      std::size_t last = i;
      int group = 0;
      for (std::size_t j = i + 1; j < blocks.size(); ++j) {
        last = j;
        if (blocks[j].type == ExportBlockType::dualDialogueEnd) break;
        group += estimateTextLines(blocks[j].text, kDualDialogueChars);
      }
      // With 40 lines used, a group of 20 would reach 60, so it is counted on a new page and used
      // becomes 20.
      used = used + group > kPageLines ? group : used + group;
      for (std::size_t j = i; j <= last; ++j) out.push_back(blocks[j]);
      i = last;
      continue;
    }
    if (block.type == ExportBlockType::dualDialogueEnd) {
      out.push_back(block);
      continue;
    }
    const int lines = estimateBlockLines(block);
    int room = kPageLines - used;
    switch (block.type) {
      case ExportBlockType::sceneHeading:
        // The strict comparison leaves at least one line under the heading. With 53 lines used,
        // the 2 lines would just fit, but the heading is counted on the next page.
        used = lines < room ? used + lines : lines;
        break;
      case ExportBlockType::action:
        if (lines > room && room < 2) {
          used = 0;
          room = kPageLines;
        }
        // Action may run over the page end, and only the overflow counts on the new page: 50 used
        // and 12 more leave (50 + 12 - 55) % 55 = 7.
        used = lines > room ? (used + lines - kPageLines) % kPageLines : used + lines;
        break;
      case ExportBlockType::characterName:
        speaker = block.text;
        hasSpeaker = true;
        used = room < minimumCompanionLines(blocks, i) ? lines : used + lines;
        break;
      case ExportBlockType::parenthetical:
        used = lines > room ? lines : used + lines;
        break;
      case ExportBlockType::dialogue: {
        if (lines <= room) {
          used += lines;
          break;
        }
        const QString who = hasSpeaker ? speaker : block.characterName.value_or(QString());
        // One line is kept back for the "(MORE)" that follows the first part. With 50 lines used
        // the room is 5, so the first part gets 4 lines, or 140 characters.
        const int available = room - 1;
        const Split split = available >= 1 ? splitDialogueText(block.text, available, kDialogueChars) : Split{};
        // Nothing fits, or nothing is left over: the speech moves whole to the next page.
        if (available < 1 || split.firstEnd == 0 || split.restStart >= block.text.size()) {
          out.push_back(block);
          used = lines;
          continue;
        }
        out.push_back(pageBreakPiece(block, 0, split.firstEnd));
        out.push_back(pageBreakMoreBlock());
        out.push_back(pageBreakContinuedName(who));
        int start = split.restStart;
        const int restLines = estimateTextLines(block.text.mid(start), kDialogueChars);
        if (restLines < kPageLines) {
          out.push_back(pageBreakPiece(block, start, static_cast<int>(block.text.size())));
          // The added line is the repeated name above the rest.
          used = restLines + 1;
          continue;
        }
        // A speech over more than one further page.
        const std::size_t firstOut = out.size();
        // The repeated name already takes the first line of this page. A full page then holds the
        // name, up to 53 lines of speech and the "(MORE)".
        int line = 1;
        while (start < block.text.size()) {
          const QString rest = block.text.mid(start);
          const int restEstimate = estimateTextLines(rest, kDialogueChars);
          const Split next = kPageLines - line >= restEstimate || kPageLines - 1 - line < 1
                                 ? Split{}
                                 : splitDialogueText(rest, kPageLines - 1 - line, kDialogueChars);
          // An empty split means that the rest fits on this page or cannot be cut. It then goes
          // out as one piece, which also ends the loop.
          if (next.firstEnd == 0 || next.restStart >= rest.size()) {
            out.push_back(pageBreakPiece(block, start, static_cast<int>(block.text.size())));
            break;
          }
          out.push_back(pageBreakPiece(block, start, start + next.firstEnd));
          out.push_back(pageBreakMoreBlock());
          out.push_back(pageBreakContinuedName(who));
          // The split counts from the start of the rest, while start counts in the whole speech.
          start += next.restStart;
          line = 1;
        }
        // Counts again from the pieces written: the 1 is the first repeated name, which was put
        // out before firstOut. Each full page is taken off by the remainder.
        used = 1;
        for (std::size_t j = firstOut; j < out.size(); ++j) {
          used += estimateBlockLines(out[j]);
          if (used >= kPageLines) used %= kPageLines;
        }
        continue;
      }
      default:
        used = used + lines > kPageLines ? lines : used + lines;
        break;
    }
    out.push_back(block);
  }
  return out;
}

}  // namespace tellwick::exporting
