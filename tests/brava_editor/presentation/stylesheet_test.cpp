/*
 * Checks what the default stylesheet resolves to and how its building blocks behave on their own.
 * The stylesheet tests build a small document, resolve one node against the rules and compare the
 * resulting style map; the later ones hand attribution sets straight to the style builders and
 * convert the result to Qt formats and fonts. The documents matter as a whole, because a node's
 * padding depends on the block before it and on whether it is the last one.
 */
#include "brava_editor/core/link_attribution.h"
#include "brava_editor/core/script_attribution.h"
#include "presentation_fixture.h"

#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

using namespace testing;

// The id has to name a node of the document, since the lookup result is dereferenced at once.
// Tests that need other rules than the default ones pass their own sheet.
StyleMap stylesOf(const MutableDocument& document, const QString& id, const Stylesheet& sheet = *defaultStylesheet()) {
  return sheet.stylesFor(document, *document.getNodeById(id));
}

TEST(DefaultStylesheetTest, ParagraphAfterHeaderLosesItsTopPaddingAndTheLastNodeGetsBottomPadding) {
  // The third paragraph keeps "p" from being the last node. Without it "p" would also pick up the
  // bottom padding of 96 that the second document shows.
  MutableDocument document({paragraph("h", "Title", "header1"), paragraph("p", "Body", "paragraph"),
                            paragraph("q", "More", "paragraph")});
  const StyleMap afterHeader = stylesOf(document, "p");
  ASSERT_TRUE(afterHeader.padding);
  EXPECT_EQ(afterHeader.padding->toEdgeInsets(), (EdgeInsets{24, 0, 24, 0}));
  // An unset bottom and a bottom of zero both come out as 0 in the edge insets, so the optional
  // itself is checked.
  EXPECT_FALSE(afterHeader.padding->bottom);

  MutableDocument lastOne({paragraph("h", "Title", "header1"), paragraph("p", "Body", "paragraph")});
  EXPECT_EQ(stylesOf(lastOne, "p").padding->toEdgeInsets(), (EdgeInsets{24, 0, 24, 96}));
  // A plain paragraph keeps rule 5's top padding.
  EXPECT_EQ(*stylesOf(document, "q").padding->top, 24);
}

TEST(DefaultStylesheetTest, HeaderStyleMergesOverTheBaseStyle) {
  // The paragraph after the header keeps rules for the last block out of the header's result.
  MutableDocument document({paragraph("h", "Title", "header2"), paragraph("p", "x")});
  const TextStyle style = *stylesOf(document, "h").textStyle;
  EXPECT_EQ(style.color, QColor::fromRgba(0xFF333333));
  EXPECT_EQ(style.fontSize, 26);
  EXPECT_EQ(style.fontWeight, 700);
  EXPECT_EQ(style.lineHeight, 1.4);
  EXPECT_EQ(*stylesOf(document, "h").padding->top, 32);
}

TEST(DefaultStylesheetTest, NodeWithoutBlockTypeMatchesOnlyTheRulesWithoutOne) {
  MutableDocument document({paragraph("p", "x"), bare("b")});
  const auto& rules = defaultStylesheet()->rules();
  ASSERT_EQ(rules.size(), 11u);
  std::vector<int> matched;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // Rules are recorded by their place counted from one, so {1, 11} means the first and the last
    // entry of the list.
    if (rules[i].selector.matches(document, *document.getNodeById("b"))) matched.push_back(static_cast<int>(i) + 1);
  }
  EXPECT_EQ(matched, (std::vector<int>{1, 11}));
}

TEST(DefaultStylesheetTest, FirstMatchingRuleKeepsPlainValuesAndTheInlineKeysAreAlwaysThere) {
  StyleMap narrow;
  narrow.maxWidth = 300;
  narrow.opacity = 0.5;
  // The added rule comes after the eleven default ones, and the first matching rule to set a plain
  // value wins. The width therefore stays 640 and the 300 is ignored, while the opacity of 0.5
  // gets through because no earlier matching rule sets one.
  const Stylesheet sheet = defaultStylesheet()->copyWith(
      EdgeInsets{0, 16, 0, 16}, {{BlockSelector(), [narrow](const MutableDocument&, const DocumentNode&) { return narrow; }}});
  EXPECT_EQ(sheet.rules().size(), 12u);
  EXPECT_EQ(sheet.documentPadding(), (EdgeInsets{0, 16, 0, 16}));
  MutableDocument document({paragraph("p", "x")});
  const StyleMap styles = stylesOf(document, "p", sheet);
  EXPECT_EQ(styles.maxWidth, 640);
  EXPECT_EQ(styles.opacity, 0.5);
  EXPECT_TRUE(styles.inlineTextStyler);
  ASSERT_TRUE(styles.inlineWidgetBuilders);
  EXPECT_EQ(styles.inlineWidgetBuilders->size(), 2u);
}

TEST(BlockSelectorTest, AfterAndLastCombineOnlyInThatOrder) {
  const BlockSelector afterThenLast = BlockSelector("paragraph").after("header1").last();
  EXPECT_TRUE(afterThenLast.hasLastBlockMatcher());
  EXPECT_EQ(afterThenLast.precedingBlockType(), QString("header1"));
  // Calling after() on a selector drops an earlier last(), so this one also matches "p", which
  // follows a header but is not the last node. The other order keeps both conditions and matches
  // just "q".
  const BlockSelector lastThenAfter = BlockSelector("paragraph").last().after("header1");
  EXPECT_FALSE(lastThenAfter.hasLastBlockMatcher());
  EXPECT_EQ(afterThenLast.toString(), "header1 + [paragraph]");
  EXPECT_EQ(BlockSelector("listItem").toString(), "[listItem]");

  MutableDocument document({paragraph("h", "T", "header1"), paragraph("p", "a"), paragraph("h2", "T", "header1"),
                            paragraph("q", "b")});
  EXPECT_FALSE(afterThenLast.matches(document, *document.getNodeById("p")));
  EXPECT_TRUE(afterThenLast.matches(document, *document.getNodeById("q")));
  EXPECT_TRUE(lastThenAfter.matches(document, *document.getNodeById("p")));
  // The first node never has a preceding block.
  EXPECT_FALSE(BlockSelector().after("paragraph").matches(document, *document.getNodeById("h")));
}

TEST(DefaultStyleBuilderTest, AttributionsInSetOrder) {
  const auto link = std::make_shared<const LinkAttribution>(QStringLiteral("https://example.org"));
  const auto strike = named("strikethrough");
  const auto underline = named("underline");
  const TextDecorations both = TextDecorations(TextDecoration::underline).with(TextDecoration::lineThrough);
  struct Case {
    const char* name;
    AttributionSet attributions;
    std::optional<TextDecorations> decoration;
    std::optional<QColor> color;
  };
  // The sets are applied in order. Strikethrough adds itself to the decorations already there,
  // whereas a link puts its underline in place of them, so strikethrough then link ends with the
  // underline alone.
  const Case cases[] = {
      {"empty", {}, std::nullopt, std::nullopt},
      {"underline then strikethrough", {underline, strike}, both, std::nullopt},
      {"link", {link}, TextDecorations(TextDecoration::underline), QColor::fromRgba(0xFF03A9F4)},
      {"link then strikethrough", {link, strike}, both, QColor::fromRgba(0xFF03A9F4)},
      {"strikethrough then link", {strike, link}, TextDecorations(TextDecoration::underline), QColor::fromRgba(0xFF03A9F4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextStyle style = defaultStyleBuilder(c.attributions);
    EXPECT_EQ(style.decoration, c.decoration);
    EXPECT_EQ(style.color, c.color);
  }
  // No attributions give a style with nothing set, so merging it over a base changes nothing.
  EXPECT_TRUE(defaultStyleBuilder({}).isEmpty());
  const TextStyle bold = defaultStyleBuilder({named("bold"), named("italics"), ScriptAttribution::superscript()});
  EXPECT_EQ(bold.fontWeight, 700);
  EXPECT_EQ(bold.italic, true);
  EXPECT_EQ(bold.verticalAlignment, TextVerticalAlignment::superscript);
}

TEST(TextStyleTest, MergeKeepsWhatTheNewerStyleLeavesUnsetAndConvertsToAFormat) {
  TextStyle base;
  base.fontSize = 18;
  base.lineHeight = 1.4;
  base.color = QColor::fromRgba(0xFF000000);
  EXPECT_EQ(defaultInlineTextStyler({}, base), base);
  const TextStyle merged = defaultInlineTextStyler({named("bold"), named("underline")}, base);
  EXPECT_EQ(merged.fontSize, 18);
  EXPECT_EQ(merged.fontWeight, 700);

  const QTextCharFormat format = merged.toCharFormat();
  // The size is kept in pixels, so it is read from the pixel size property and not as a point
  // size.
  EXPECT_EQ(format.property(QTextFormat::FontPixelSize).toInt(), 18);
  EXPECT_EQ(format.fontWeight(), 700);
  EXPECT_TRUE(format.fontUnderline());
  EXPECT_FALSE(format.fontStrikeOut());
  EXPECT_EQ(format.foreground().color(), QColor::fromRgba(0xFF000000));
  const QFont font = merged.toFont();
  EXPECT_EQ(font.pixelSize(), 18);
  EXPECT_TRUE(font.bold());
  TextStyle sub;
  sub.verticalAlignment = TextVerticalAlignment::subscript;
  EXPECT_EQ(sub.toCharFormat().verticalAlignment(), QTextCharFormat::AlignSubScript);
}

}  // namespace
}  // namespace tellwick::editor
