/*
 * Cuts a text wherever a character's white-space class differs from that of the current run's
 * first character.
 */
#include "features/editor/domain/whitespace_runs.h"

namespace tellwick::editing {

QStringList splitWhitespaceRuns(const QString& text) {
  QStringList runs;
  qsizetype start = 0;
  // For "a  b" the cuts fall at 1, 3 and 4; the end counts as a cut, which closes the last run.
  for (qsizetype i = 1; i <= text.size(); ++i) {
    if (i == text.size() || text.at(i).isSpace() != text.at(start).isSpace()) {
      runs.append(text.mid(start, i - start));
      start = i;
    }
  }
  return runs;
}

}  // namespace tellwick::editing
