#pragma once

// The bionic reading aid: the first part of every word drawn bold so the eye
// can skim, by the strength the reading-comfort settings choose; and the
// type sizes and spacing of the paragraphs it draws (it keeps its own sizes
// rather than the reading font's).

#include <QString>
#include <vector>

#include "features/settings/domain/dyslexia_settings.h"

namespace tellwick::editing {

using settings::BionicReadingMode;

struct BionicRun {
  QString text;
  bool bold = false;
  friend bool operator==(const BionicRun&, const BionicRun&) = default;
};

// 0 when off.
double bionicEmphasisFraction(BionicReadingMode mode);
// Words (punctuation attached) bold for their first ceil(length × fraction)
// units, at least one; white space never bold; the whole text plain when off.
std::vector<BionicRun> bionicEmphasisRuns(const QString& text, BionicReadingMode mode);

// A paragraph's look in the bionic views, by its "blockType".
struct BionicBlockStyle {
  double fontSize = 16;
  int weight = 400;
  double lineHeight = 1.6;
  bool italic = false;
  double indent = 0;
  double textOpacity = 1.0;
  double spaceAbove = 8;
  double spaceBelow = 8;
  friend bool operator==(const BionicBlockStyle&, const BionicBlockStyle&) = default;
};
BionicBlockStyle bionicBlockStyle(const QString& blockType);

// The emphasised part of a word is drawn at this weight whatever its
// segment's own weight (so a bold word in a heading is 900 but for it).
inline constexpr int kBionicEmphasisWeight = 700;
// Bold on an already bold style is heavier still.
inline int bionicBoldWeight(int weight) { return weight >= 700 ? 900 : 700; }

}  // namespace tellwick::editing
