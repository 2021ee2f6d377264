/*
 * Pins down how text is split into bold and plain runs for bionic reading, and which block styles
 * and weights go with it. The bold share of a word depends on its length and the mode, and joining
 * the runs gives back the input text.
 */
#include "features/editor/presentation/view/bionic_emphasis.h"

#include <gtest/gtest.h>

namespace tellwick::editing {
namespace {

// Measures the bold start of a single word. Reading the front is possible even for an empty
// string, which yields one empty plain run.
qsizetype bionicBoldUnits(const QString& word, BionicReadingMode mode) {
  const auto runs = bionicEmphasisRuns(word, mode);
  return runs.front().bold ? runs.front().text.size() : 0;
}

TEST(BionicEmphasisTest, BoldUnitsByWordLengthAndMode) {
  // Column 0 stands for one letter, hence the length - 1 below. In normal mode five letters give 2
  // bold ones and six give 3.
  const std::vector<std::pair<BionicReadingMode, std::vector<int>>> table = {
      {BionicReadingMode::subtle, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3}},
      {BionicReadingMode::normal, {1, 1, 2, 2, 2, 3, 3, 4, 4, 4}},
      {BionicReadingMode::strong, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5}},
  };
  for (const auto& [mode, expected] : table) {
    for (int length = 1; length <= 10; ++length) {
      EXPECT_EQ(bionicBoldUnits(QString(length, 'w'), mode), expected[length - 1])
          << "mode " << static_cast<int>(mode) << " length " << length;
    }
  }
  EXPECT_EQ(bionicBoldUnits("it's.", BionicReadingMode::normal), 2);
}

TEST(BionicEmphasisTest, RunsKeepTheTextAndSpaceIsNeverBold) {
  using R = BionicRun;
  // "reader," splits after three letters and its comma stays in the plain part. The one-letter "a"
  // is wholly bold and leaves no empty run behind, while the line break gets a run of its own.
  EXPECT_EQ(bionicEmphasisRuns("a  reader,\nok", BionicReadingMode::normal),
            (std::vector<R>{{"a", true}, {"  ", false}, {"rea", true}, {"der,", false}, {"\n", false},
                            {"o", true}, {"k", false}}));
  EXPECT_EQ(bionicEmphasisRuns("a word", BionicReadingMode::off), (std::vector<R>{{"a word", false}}));
  EXPECT_EQ(bionicEmphasisRuns("", BionicReadingMode::strong), (std::vector<R>{{"", false}}));
  EXPECT_EQ(bionicEmphasisRuns(" \u2003", BionicReadingMode::strong), (std::vector<R>{{" \u2003", false}}));
}

TEST(BionicEmphasisTest, HeadingsQuotesAndBoldOnBold) {
  EXPECT_EQ(bionicBlockStyle("header1"), (BionicBlockStyle{32, 700, 1.4, false, 0, 1.0, 24, 8}));
  EXPECT_EQ(bionicBlockStyle("header3").spaceAbove, 16);
  EXPECT_EQ(bionicBlockStyle("blockquote"), (BionicBlockStyle{16, 400, 1.6, true, 16, 0.8, 8, 8}));
  // Body text is the default-constructed style, so changing a default member changes paragraphs
  // too.
  EXPECT_EQ(bionicBlockStyle("paragraph"), BionicBlockStyle{});
  // A bold word takes 700 in body text and 900 in a heading (its emphasised
  // part is drawn at the emphasis weight, 700).
  EXPECT_EQ(bionicBoldWeight(bionicBlockStyle("paragraph").weight), 700);
  EXPECT_EQ(bionicBoldWeight(bionicBlockStyle("header2").weight), 900);
  EXPECT_EQ(kBionicEmphasisWeight, 700);
}

}  // namespace
}  // namespace tellwick::editing
