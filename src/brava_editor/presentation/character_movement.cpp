/*
 * Finds where the caret lands when it moves by one character or one word within a text. The text
 * is first cut into grapheme clusters, so an emoji or a letter with combining marks is crossed in
 * one step. Moves then count whole clusters and turn the count back into a UTF-16 offset at the
 * end. No result means the caret has nowhere to go in that direction, whereas an offset outside
 * the text throws.
 */
#include "brava_editor/presentation/character_movement.h"

#include <QTextBoundaryFinder>
#include <stdexcept>
#include <vector>

namespace tellwick::editor::CharacterMovement {

namespace {

struct MovementClusters {
  std::vector<int> ends;  // end offset of each cluster, in order
  int run = 0;            // clusters ending at or before the offset
};

// An offset inside a cluster does not count that cluster. For a, then e with a combining accent,
// then x, the ends are 1, 3 and 4, and offset 2 gives a run of 1.
MovementClusters movementClustersOf(const QString& text, int offset) {
  const int length = static_cast<int>(text.size());
  if (offset < 0 || offset > length) {
    throw std::out_of_range(QStringLiteral("Index '%1' is out of string range. Length: %2")
                                .arg(offset)
                                .arg(length)
                                .toStdString());
  }
  MovementClusters clusters;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  // The finder starts at 0 and answers -1 past the last boundary, which ends the loop; an empty
  // text gives no clusters.
  for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
    clusters.ends.push_back(static_cast<int>(at));
    if (at <= offset) clusters.run = static_cast<int>(clusters.ends.size());
  }
  return clusters;
}

int movementStart(const MovementClusters& c, int i) { return i == 0 ? 0 : c.ends[static_cast<std::size_t>(i - 1)]; }

// The index must be that of an existing cluster. Judged by Unicode category, so an apostrophe
// separates: a word move downstream from 0 in "don't" stops at 3. Letters, digits and symbols such
// as + do not separate.
bool movementIsSeparator(const QString& text, const MovementClusters& c, int i) {
  const int start = movementStart(c, i);
  const int end = c.ends[static_cast<std::size_t>(i)];
  char32_t code = 0;
  if (end - start == 1) {
    code = text.at(start).unicode();
  } else if (end - start == 2 && text.at(start).isHighSurrogate() && text.at(start + 1).isLowSurrogate()) {
    // A surrogate pair is two units but one code point, so it still has a single category to test.
    code = QChar::surrogateToUcs4(text.at(start), text.at(start + 1));
  } else {
    return false;  // more than one code point
  }
  switch (QChar::category(code)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other: return true;
    default: return false;
  }
}

// The UTF-16 length of the first run clusters, which is also the offset just after them.
int movementRunLength(const MovementClusters& c, int run) { return run == 0 ? 0 : c.ends[static_cast<std::size_t>(run - 1)]; }

}  // namespace

std::optional<int> moveOffsetUpstreamByCharacter(const QString& text, int offset) {
  const MovementClusters c = movementClustersOf(text, offset);
  if (c.run == 0) return std::nullopt;
  return movementRunLength(c, c.run - 1);
}

// From inside a cluster this lands on that cluster's end: with ends 1, 3 and 4, offset 2 moves to
// 3.
std::optional<int> moveOffsetDownstreamByCharacter(const QString& text, int offset) {
  const MovementClusters c = movementClustersOf(text, offset);
  if (c.run >= static_cast<int>(c.ends.size())) return std::nullopt;
  return movementRunLength(c, c.run + 1);
}

// Skips the separators just before the caret, then the word before them, and stops at its start.
// In "foo, bar" offset 8 goes to 5, and 5 passes the space and comma to reach 0.
std::optional<int> moveOffsetUpstreamByWord(const QString& text, int offset) {
  const MovementClusters c = movementClustersOf(text, offset);
  if (offset == 0) return std::nullopt;
  int run = c.run;
  while (run > 0 && movementIsSeparator(text, c, run - 1)) --run;
  while (run > 0 && !movementIsSeparator(text, c, run - 1)) --run;
  return movementRunLength(c, run);
}

// The mirror image, stopping at a word's end: in "foo, bar" offset 0 goes to 3, and 3 goes to 8.
// With only separators ahead it runs to the end of the text.
std::optional<int> moveOffsetDownstreamByWord(const QString& text, int offset) {
  const MovementClusters c = movementClustersOf(text, offset);
  if (offset == static_cast<int>(text.size())) return std::nullopt;
  const int count = static_cast<int>(c.ends.size());
  int run = c.run;
  while (run < count && movementIsSeparator(text, c, run)) ++run;
  while (run < count && !movementIsSeparator(text, c, run)) ++run;
  return movementRunLength(c, run);
}

}  // namespace tellwick::editor::CharacterMovement
