#include "features/documents/domain/content_counts.h"

namespace tellwick {

namespace {
// QChar::isSpace plus the byte-order mark, which the trimming of stored
// texts treats as white space too.
// Read for every letter of the edited line at each keystroke: ASCII first.
inline bool countsIsSpace(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80) return u == 0x20 || (u >= 0x09 && u <= 0x0d);
  return c.isSpace() || u == 0xFEFF;
}
}  // namespace

ContentCounts countPlainText(const QString& text) {
  const LineCounts line = countLine(text);
  if (line.blank()) return {};
  return {line.words, line.length - line.leadingSpace - line.trailingSpace};
}

LineCounts countLine(const QString& line) {
  const QChar* data = line.constData();
  const qsizetype size = line.size();
  LineCounts counts;
  counts.length = static_cast<int>(size);
  qsizetype begin = 0;
  while (begin < size && countsIsSpace(data[begin])) ++begin;
  counts.leadingSpace = static_cast<int>(begin);
  if (begin == size) {
    counts.trailingSpace = counts.length;
    return counts;
  }
  qsizetype end = size;
  while (end > begin && countsIsSpace(data[end - 1])) --end;
  counts.trailingSpace = static_cast<int>(size - end);
  bool inWord = false;
  for (qsizetype i = begin; i < end; ++i) {
    const bool space = countsIsSpace(data[i]);
    if (!space && !inWord) ++counts.words;
    inWord = !space;
  }
  return counts;
}

}  // namespace tellwick
