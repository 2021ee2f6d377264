/*
 * Checks how a Markdown file's front matter is split off, typed and written out again, and how
 * Quarto files are told from plain Markdown. Text goes through extractFrontMatter(), whose split
 * holds the remaining body and, if a block was found, its raw text, its typed values in source
 * order, and a title and author. Those values then feed the display texts and the JSON. The
 * flavour and summary tests work on the whole text instead. The codec keeps nothing between calls
 * that these tests rely on, so one object can serve several of them.
 */
#include "features/import/data/parsers/markdown_codec.h"

#include <gtest/gtest.h>

namespace tellwick::importing {
namespace {

using exporting::MarkdownFlavor;

TEST(MarkdownCodec, SimpleYamlCases) {
  struct Case {
    const char* name;
    const char* text;
    // A list of pairs and not a map, because order is part of the result. In the repeated-key case
    // the title takes its second value, Second, but stays in first place.
    std::vector<std::pair<QString, YamlValue>> data;
    // Empty braces mean that there is no title, while "" means a title that is present and empty.
    // The same holds for the author.
    std::optional<QString> title;
    std::optional<QString> author;
  } cases[] = {
      {"1984 unquoted is a number, so no title", "---\ntitle: 1984\n---\n", {{"title", qint64(1984)}}, {}, {}},
      {"1984 quoted is the title", "---\ntitle: \"1984\"\n---\n", {{"title", QString("1984")}}, "1984", {}},
      {"a list keeps the quotes of its items",
       "---\nauthor: [Ann, \"Bob Ray\", ]\n---\n",
       {{"author", QStringList{"Ann", "\"Bob Ray\""}}},
       {},
       "Ann, \"Bob Ray\""},
      {"a single double quote stays text", "---\ntitle: \"\n---\n", {{"title", QString("\"")}}, "\"", {}},
      {"an empty title value is the empty title", "---\ntitle:\n---\n", {{"title", QString()}}, "", {}},
      {"CRLF reads like LF",
       "---\r\ntitle: 'Tide'\r\ndraft: true\r\n---\r\n",
       {{"title", QString("Tide")}, {"draft", true}},
       "Tide",
       {}},
      {"numbers, and forms that stay text",
       "---\na: -12\nb: 2.50\nc: 1e3\nd: 0x1F\ne: NaN\nf: .5\ng: 1e999\nh: 99999999999999999999\ni: False\n---\n",
       {{"a", qint64(-12)},
        {"b", 2.5},
        {"c", 1000.0},
        {"d", QString("0x1F")},
        {"e", QString("NaN")},
        {"f", 0.5},
        {"g", QString("1e999")},
        {"h", QString("99999999999999999999")},
        {"i", QString("False")}},
       {},
       {}},
      {"unreadable lines are skipped and a repeated key keeps its place",
       "---\n# a comment\n: no key\njust words\ntitle: First\nformat:\n  html: yes\ntitle: Second\n- item: x\n---\n",
       {{"title", QString("Second")}, {"format", QString()}, {"html", QString("yes")}, {"- item", QString("x")}},
       "Second",
       {}},
      {"an author block list gives the empty author",
       "---\nauthor:\n  - Ann\n  - Bob\n---\n",
       {{"author", QString()}},
       {},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrontMatterSplit split = MarkdownCodec().extractFrontMatter(QString::fromUtf8(c.text));
    // Must pass before the optional is dereferenced below.
    ASSERT_TRUE(split.frontMatter.has_value());
    // Compares types as well as values: 1984 is an integer and "1984" a text, 2.50 becomes the
    // double 2.5. Numbers that do not fit stay text, such as 1e999, too large for a double, and
    // the twenty nines, too large for 64 bits.
    EXPECT_EQ(split.frontMatter->data, c.data);
    EXPECT_EQ(split.frontMatter->title, c.title);
    EXPECT_EQ(split.frontMatter->author, c.author);
    // The line break after the closing dashes belongs to the block, so nothing is left over as
    // body.
    EXPECT_EQ(split.body, QString());
  }
}

TEST(MarkdownCodec, FrontMatterBoundaries) {
  const MarkdownCodec codec;
  // Leading white space before the block, and text after the closing dashes on their line.
  FrontMatterSplit split = codec.extractFrontMatter(QStringLiteral("\n  ---\ntitle: A\n----rest of line\n\nBody"));
  ASSERT_TRUE(split.frontMatter.has_value());
  // The raw text leaves out both rows of dashes and the line breaks next to them.
  EXPECT_EQ(split.frontMatter->raw, QStringLiteral("title: A"));
  // Three dashes close the block. The line has four, so the fourth stays in the body with the rest
  // of its line.
  EXPECT_EQ(split.body, QStringLiteral("-rest of line\n\nBody"));

  const QString unclosed = QStringLiteral("---\ntitle: A\n\n# One\n");
  split = codec.extractFrontMatter(unclosed);
  EXPECT_FALSE(split.frontMatter.has_value());
  // A block that never closes is no front matter, and the text comes back whole, so nothing the
  // writer typed is lost.
  EXPECT_EQ(split.body, unclosed);

  // White space may come before the block but other text may not. The body then keeps its two
  // leading spaces, which shows that the input is not trimmed when there is no block.
  const QString noBlock = QStringLiteral("  Text first\n---\ntitle: A\n---\n");
  split = codec.extractFrontMatter(noBlock);
  EXPECT_FALSE(split.frontMatter.has_value());
  EXPECT_EQ(split.body, noBlock);

  split = codec.extractFrontMatter(QStringLiteral("---\n---\nBody"));
  // An empty block still counts as front matter: it is present with no values, which differs from
  // having none, and its JSON is an empty object.
  ASSERT_TRUE(split.frontMatter.has_value());
  EXPECT_TRUE(split.frontMatter->data.empty());
  EXPECT_EQ(MarkdownCodec::toJson(*split.frontMatter), QStringLiteral("{}"));
}

TEST(MarkdownCodec, DisplayTextsAndJsonInSourceOrder) {
  const FrontMatterSplit split = MarkdownCodec().extractFrontMatter(QStringLiteral(
      "---\ntitle: \"The \\\"Harbor\\\"\"\nauthor: [Ann, Bob]\nyear: 2024\nratio: 3.0\ntiny: 1.5e-7\nhuge: 1e21\n"
      "draft: false\n---\n"));
  ASSERT_TRUE(split.frontMatter.has_value());
  // The outer quotes are removed but the backslashes inside stay, as escapes are not resolved.
  // Lists are joined with a comma and a space, and 3.0 keeps its decimal so that it still reads as
  // a double.
  const OrderedTexts expected{{"title", "The \\\"Harbor\\\""},
                              {"author", "Ann, Bob"},
                              {"year", "2024"},
                              {"ratio", "3.0"},
                              {"tiny", "1.5e-7"},
                              {"huge", "1e+21"},
                              {"draft", "false"}};
  EXPECT_EQ(MarkdownCodec::displayTexts(*split.frontMatter), expected);
  // The kept backslash and the quote after it are each escaped for JSON, so two characters become
  // four. Unlike the display texts, the list stays an array, and numbers and booleans stand
  // without quotes.
  EXPECT_EQ(MarkdownCodec::toJson(*split.frontMatter).toStdString(),
            R"({"title":"The \\\"Harbor\\\"","author":["Ann","Bob"],"year":2024,"ratio":3.0,"tiny":1.5e-7,)"
            R"("huge":1e+21,"draft":false})");
}

TEST(MarkdownCodec, ShortestDoubleTexts) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.1 + 0.2, "0.30000000000000004"},
      {100000.0, "100000.0"},
      {1e20, "100000000000000000000.0"},
      {1e21, "1e+21"},
      {-2.5, "-2.5"},
      {0.000001, "0.000001"},
      {1.5e-7, "1.5e-7"},
      {0.0, "0.0"},
      {123456789.125, "123456789.125"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The digits are the fewest that read back as the same double, hence the long text for 0.1 +
    // 0.2. Whole values get ".0". Plain notation is used up to 1e20 and down to 0.000001, with an
    // exponent for 1e21 and 1.5e-7.
    EXPECT_EQ(yamlDoubleText(c.value), QString::fromLatin1(c.text));
  }
}

TEST(MarkdownCodec, FlavourByNameAndByContent) {
  struct Case {
    const char* name;
    const char* fileName;
    const char* text;
    // The name decides for .qmd, in lower case only; otherwise the content does. Near misses sit
    // beside the real forms: a div without braces, or a citation alone, leaves the file standard.
    MarkdownFlavor flavor;
  } cases[] = {
      {".qmd by name alone", "notes.qmd", "plain text", MarkdownFlavor::quarto},
      {".QMD is not the Quarto name", "notes.QMD", "plain text", MarkdownFlavor::standard},
      {"a fenced div", "a.md", "Text\n::: {.callout-note}\nx\n:::", MarkdownFlavor::quarto},
      {"a fenced div needs its brace", "a.md", "::: note\nx\n:::", MarkdownFlavor::standard},
      {"an executable code cell", "a.md", "```{python}\nx = 1\n```", MarkdownFlavor::quarto},
      {"a plain code block", "a.md", "```python\nx = 1\n```", MarkdownFlavor::standard},
      {"a cross-reference", "a.md", "As @fig-map shows.", MarkdownFlavor::quarto},
      {"an e-mail address is not one", "a.md", "mail ann@figs.org", MarkdownFlavor::standard},
      {"format with html", "a.md", "---\nformat:\n  html:\n    toc: true\n---\nText", MarkdownFlavor::quarto},
      {"format alone", "a.md", "---\nformat: book\n---\n", MarkdownFlavor::standard},
      {"plain Markdown", "a.md", "# One\n\nText with [@cite] only.", MarkdownFlavor::standard},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MarkdownCodec().detectFlavor(QString::fromUtf8(c.fileName), QString::fromUtf8(c.text)), c.flavor);
  }
}

TEST(MarkdownCodec, QuartoSummaryCountsEachKindInItsOrder) {
  const MarkdownCodec codec;
  // Only opening fences count as divs, so the bare closing ones add nothing. The bracket with @a
  // and @b is one citation, which with [@c] makes two, and @sec-one and @tbl-two are the two
  // cross-references.
  EXPECT_EQ(codec.quartoElementSummary(
                QStringLiteral("[@a; @b] and [@c]\n::: {.x}\n:::\n:::{#y}\n:::\n```{r}\n```\nsee @sec-one, @tbl-two.")),
            QStringLiteral("2 fenced div(s), 1 code block(s), 2 cross-reference(s), 2 citation(s)"));
  // Kinds that do not occur are left out, not listed as zero, so a text with none of them gives an
  // empty summary.
  EXPECT_EQ(codec.quartoElementSummary(QStringLiteral("Only [@cite].")), QStringLiteral("1 citation(s)"));
  EXPECT_EQ(codec.quartoElementSummary(QStringLiteral("Nothing here.")), QString());
}

}  // namespace
}  // namespace tellwick::importing
