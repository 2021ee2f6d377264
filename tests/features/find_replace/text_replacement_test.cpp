/*
 * Checks how bold spans move when part of a text is replaced. boldText builds the spanned input,
 * the replacement calls produce a new SpannedText, and boldOf turns its spans back into plain
 * pairs that can be compared. The first test replaces one range case by case, and the second
 * replaces several matches in one call.
 */
#include "features/find_replace/domain/usecases/text_replacement.h"

#include <gtest/gtest.h>

#include "platform/text/text_attribution.h"

namespace tellwick::find_replace {
namespace {

// Bold over start..end (inclusive) of a text.
SpannedText boldText(const QString& text, std::vector<std::pair<int, int>> bold) {
  SpanSet spans;
  for (auto [start, end] : bold) spans.addAttribution(NamedTextAttribution::make(QStringLiteral("bold")), start, end);
  return SpannedText(text, spans);
}

// Returns the range of every run without looking at its attribution, which is enough here because
// boldText adds nothing but bold.
std::vector<std::pair<int, int>> boldOf(const SpannedText& text) {
  std::vector<std::pair<int, int>> out;
  for (const SpanRun& run : text.spans().spans()) out.emplace_back(run.start, run.end);
  return out;
}

TEST(TextReplacementTest, SpansStayOnTheCharactersTheyCovered) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> bold;  // over "one two three"
    // The replaced range excludes end, while the bold pairs include theirs: 4, 7 removes "two",
    // whose bold would be {4, 6}.
    int start, end;
    QString replacement;
    QString text;
    std::vector<std::pair<int, int>> expected;
  };
  // "one two three": "two" is 4..6.
  const Case cases[] = {
      {"before and after the match", {{0, 2}, {8, 12}}, 4, 7, "seven", "one seven three", {{0, 2}, {10, 14}}},
      {"inside the match is dropped", {{4, 6}}, 4, 7, "2", "one 2 three", {}},
      {"covering the match, longer", {{0, 12}}, 4, 7, "valiant", "one valiant three", {{0, 16}}},
      {"covering the match, shorter", {{0, 12}}, 4, 7, "2", "one 2 three", {{0, 10}}},
      {"ending inside, longer", {{0, 5}}, 4, 7, "seven", "one seven three", {{0, 5}}},
      {"ending inside, shorter: cut to the replacement", {{0, 5}}, 4, 7, "2", "one 2 three", {{0, 4}}},
      {"ending inside, removed: cut before it", {{0, 5}}, 4, 7, "", "one  three", {{0, 3}}},
      {"starting inside, longer", {{5, 12}}, 4, 7, "seven", "one seven three", {{7, 14}}},
      {"starting inside, shorter: never before the replacement", {{6, 12}}, 4, 7, "", "one  three", {{4, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A longer or shorter replacement shifts what follows by the difference in length. With
    // "seven" for "two" that is +2, so {8, 12} becomes {10, 14}.
    const SpannedText out = replaceTextRange(boldText("one two three", c.bold), c.start, c.end, c.replacement);
    EXPECT_EQ(out.textWithPlaceholders(), c.text);
    EXPECT_EQ(boldOf(out), c.expected);
  }
}

TEST(TextReplacementTest, EveryMatchKeepsTheBoldOfItsSentence) {
  // "a brave, brave knight" all bold: both "brave" become "valiant".
  const SpannedText text = boldText("a brave, brave knight", {{0, 20}});
  // Matches are {start, length} pairs in the original text. The second stays at 9 although the
  // first replacement has already pushed that word to 11.
  const SpannedText out = replaceTextMatches(text, {{2, 5}, {9, 5}}, "valiant");
  EXPECT_EQ(out.textWithPlaceholders(), QStringLiteral("a valiant, valiant knight"));
  EXPECT_EQ(boldOf(out), (std::vector<std::pair<int, int>>{{0, 24}}));
}

}  // namespace
}  // namespace tellwick::find_replace
