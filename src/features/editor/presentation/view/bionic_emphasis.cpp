/*
 * Splits text into bold and plain runs that join up to the original text, and gives the type sizes
 * and spacing for a block type.
 */
#include "features/editor/presentation/view/bionic_emphasis.h"

#include <cmath>

#include "features/editor/domain/whitespace_runs.h"

namespace tellwick::editing {

double bionicEmphasisFraction(BionicReadingMode mode) {
  switch (mode) {
    case BionicReadingMode::off: return 0;
    case BionicReadingMode::subtle: return 0.25;
    case BionicReadingMode::normal: return 0.4;
    case BionicReadingMode::strong: return 0.5;
  }
  return 0;
}

std::vector<BionicRun> bionicEmphasisRuns(const QString& text, BionicReadingMode mode) {
  const double fraction = bionicEmphasisFraction(mode);
  if (fraction <= 0 || text.isEmpty()) return {BionicRun{text, false}};
  std::vector<BionicRun> runs;
  for (const QString& run : splitWhitespaceRuns(text)) {
    // Whitespace is passed on unbolded, and the first character decides for the whole run, so runs
    // must not be empty.
    if (run.at(0).isSpace()) {
      runs.push_back({run, false});
      continue;
    }
    const auto length = run.size();
    // Rounded up, so every word gets some bold: in normal mode "house" splits after 2 of 5
    // letters, and a one-letter word is bold throughout.
    const auto bold = static_cast<qsizetype>(std::ceil(static_cast<double>(length) * fraction));
    if (bold >= length) {
      runs.push_back({run, true});
    } else {
      runs.push_back({run.left(bold), true});
      runs.push_back({run.mid(bold), false});
    }
  }
  return runs;
}

BionicBlockStyle bionicBlockStyle(const QString& blockType) {
  if (blockType == QLatin1String("header1")) return {32, 700, 1.4, false, 0, 1.0, 24, 8};
  if (blockType == QLatin1String("header2")) return {24, 700, 1.4, false, 0, 1.0, 20, 8};
  if (blockType == QLatin1String("header3")) return {20, 700, 1.4, false, 0, 1.0, 16, 8};
  if (blockType == QLatin1String("blockquote")) return {16, 400, 1.6, true, 16, 0.8, 8, 8};
  return {};
}

}  // namespace tellwick::editing
