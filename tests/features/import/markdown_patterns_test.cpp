/*
 * Holds the translated Markdown patterns against ECMAScript's own matching, run through node, over
 * a fixed list of sample texts. The pattern list comes from patternTranslations, and the helper
 * does the comparing; no expected results are written here.
 */
#include "features/import/data/parsers/markdown_patterns.h"

#include <gtest/gtest.h>

#include "features/import/ecma_pattern_check.h"

namespace tellwick::importing::markdown_patterns {
namespace {

TEST(MarkdownImportPatterns, MatchLikeEcmaScript) {
  // Without node there is nothing to compare with, so the test shows as skipped and not as passed.
  if (!nodeIsInstalled()) GTEST_SKIP() << "node is not installed";
  // The samples gather where regular expression dialects part. In ECMAScript the dot stops at CR,
  // U+2028 and U+2029 as well as LF, and \s takes in U+00A0 and U+3000. Its $ without the
  // multiline flag does not match before a final line feed, as Perl-style engines do, hence
  // "x.md\n". A new or changed pattern needs samples here that match and samples that just miss.
  const QStringList corpus = {
      // headings
      QStringLiteral("# One"),
      QStringLiteral("## Scene A"),
      QStringLiteral("#tag"),
      QStringLiteral("  # indented"),
      QStringLiteral("#\tTabbed"),
      QStringLiteral("# Title ##"),
      QStringLiteral("#  "),
      QStringLiteral("# "),
      QStringLiteral("#"),
      QStringLiteral("### deep"),
      QStringLiteral("## "),
      QStringLiteral("##  x"),
      QString::fromUtf8("# A\u2028B"),
      QString::fromUtf8("#\u2028 Title"),
      QString::fromUtf8("# \u00a0x"),
      QString::fromUtf8("#\u00a0"),
      QString::fromUtf8("##\u3000S"),
      QStringLiteral("# A\nB"),
      QStringLiteral("# A\r"),
      QString::fromUtf8("#\u2029"),
      QString::fromUtf8("# x\u2029 "),
      QString::fromUtf8("#\u2028\u2028"),
      QString::fromUtf8("# \U0001F600 title"),
      // Quarto elements
      QStringLiteral("::: {.callout-note}"),
      QStringLiteral(":::{#y}"),
      QStringLiteral(":::\n{"),
      QStringLiteral("x\n::: {\n:::  {"),
      QStringLiteral("::: note"),
      QStringLiteral(" ::: {"),
      QStringLiteral("a\r::: {"),
      QString::fromUtf8("x\u2028::: {"),
      QStringLiteral("```{r}"),
      QStringLiteral("```{python}\n# comment\n```"),
      QStringLiteral("a\r```{js}"),
      QStringLiteral("```{R}"),
      QStringLiteral("``` {r}"),
      QStringLiteral("```{r, echo=FALSE}"),
      QStringLiteral("@fig-map."),
      QStringLiteral("@sec-one-two_3 and @tbl-x"),
      QStringLiteral("@eq-"),
      QStringLiteral("ann@figs.org"),
      QStringLiteral("@FIG-x @fig-\u00e9"),
      QStringLiteral("[@smith2020; @lee2021]"),
      QStringLiteral("[@a]"),
      QStringLiteral("[@]"),
      QStringLiteral("[@a b] [ @a] [@a_b-c, @d]"),
      QStringLiteral("[@a\nb]"),
      // file names
      QStringLiteral("notes.tar.gz"),
      QStringLiteral(".md"),
      QStringLiteral("draft."),
      QStringLiteral("My Novel.docx"),
      QStringLiteral("a.b-c"),
      QString::fromUtf8("x.\u00e9"),
      QStringLiteral("x.md\n"),
  };
  // The returned number must be above 20, a second condition beside the comparison itself.
  EXPECT_GT(expectMatchesLikeEcmaScript(patternTranslations(), corpus), 20);
}

}  // namespace
}  // namespace tellwick::importing::markdown_patterns
