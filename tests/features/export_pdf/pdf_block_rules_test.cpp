// The look of blocks before drawing: headings, title case, list numbering,
// revision marks, span runs, lead-ins, drop caps and ornament glyphs.

#include <gtest/gtest.h>

#include "features/export/domain/usecases/pdf/pdf_block_rules.h"
#include "platform/json/json.h"

namespace tellwick::export_pdf {
namespace {

using exporting::ExportBlock;
using exporting::ExportBlockType;
using exporting::InlineSpan;
using exporting::InlineStyle;
using exporting::RenderItem;

// Small words such as "of" and "to" stay lower case except at the start, so "a tale" gives "A
// Tale" but the closing "TO" gives "to". Double spaces are kept, so the result is as long as the
// input.
TEST(PdfBlockRules, TitleCase) {
  EXPECT_EQ(pdfApplyTitleCase("return of the tide"), "Return of the Tide");
  EXPECT_EQ(pdfApplyTitleCase("a tale"), "A Tale");
  EXPECT_EQ(pdfApplyTitleCase("WHERE IT GOES TO"), "Where It Goes to");
  EXPECT_EQ(pdfApplyTitleCase("two  spaces"), "Two  Spaces");
}

TEST(PdfBlockRules, Headings) {
  const auto& preset = exporting::defaultLayoutPreset();  // 12 points
  const PdfHeadingLook h2 = pdfHeadingLook(ExportBlock(ExportBlockType::heading2, "Tide"), nullptr, preset);
  // With no rule the size comes from the preset: 1.4 times 12 points is 16.8. The heading is bold
  // here, while the rule used below, with its bold left unset, gives one that is not.
  EXPECT_DOUBLE_EQ(h2.size, 16.8);
  EXPECT_EQ(h2.spaceBefore, 24);
  EXPECT_EQ(h2.spaceAfter, 12);
  EXPECT_TRUE(h2.bold);
  EXPECT_EQ(h2.align, pdf::PdfTextAlign::left);
  struct Case {
    const char* metadata;
    bool allCaps;
    const char* expected;
  };
  // A sectionTitleCase key in the metadata beats the rule's allCaps. Even an unknown value such as
  // "other" counts as a choice and leaves the text as typed; allCaps decides when the key is
  // absent.
  for (const Case& c : std::vector<Case>{{R"({"sectionTitleCase":"titleCase"})", false, "Return of the Tide"},
                                         {R"({"sectionTitleCase":"uppercase"})", false, "RETURN OF THE TIDE"},
                                         {R"({"sectionTitleCase":"other"})", true, "return of the tide"},
                                         {"{}", true, "RETURN OF THE TIDE"}}) {
    exporting::ElementFormatRule rule;
    rule.allCaps = c.allCaps;
    rule.fontSize = 10;
    const auto look = pdfHeadingLook(ExportBlock(ExportBlockType::heading1, "return of the tide", Json::parse(c.metadata)),
                                     &rule, preset);
    EXPECT_EQ(look.text, QString(c.expected)) << c.metadata;
    EXPECT_DOUBLE_EQ(look.size, 18);
    EXPECT_FALSE(look.bold);
  }
}

// A null kind leaves the _listItemType key out, which makes the item a plain paragraph.
RenderItem listItem(const char* kind) {
  Json m = Json::object();
  if (kind) m["_listItemType"] = kind;
  return RenderItem::single(ExportBlock(ExportBlockType::paragraph, "x", m));
}

TEST(PdfBlockRules, OrderedListNumbering) {
  using N = std::vector<std::optional<int>>;
  const RenderItem dual = RenderItem::dual({}, {});
  struct Case {
    const char* name;
    std::vector<RenderItem> items;
    N expected;
  };
  // The result has one entry per item, empty where the item takes no number. A plain paragraph
  // between two ordered items lets the count go on, so the third item is 2; an unordered item or a
  // dual pair in that place sends it back to 1.
  const std::vector<Case> cases = {
      {"continues across a plain paragraph", {listItem("ordered"), listItem(nullptr), listItem("ordered")}, N{1, {}, 2}},
      {"restarted by an unordered item", {listItem("ordered"), listItem("unordered"), listItem("ordered")}, N{1, {}, 1}},
      {"restarted by a dual pair", {listItem("ordered"), dual, listItem("ordered")}, N{1, {}, 1}},
      {"restarted when the list ends first", {listItem("ordered"), listItem(nullptr)}, N{1, {}}},
      {"plain, then unordered ahead: restarted",
       {listItem("ordered"), listItem(nullptr), listItem("unordered"), listItem("ordered")}, N{1, {}, {}, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(pdfOrderedListNumbers(c.items), c.expected) << c.name;
}

TEST(PdfBlockRules, RevisionMarks) {
  struct Case {
    const char* metadata;
    bool marked;
  };
  // The mark needs a numeric revisionIndex that reaches the 2 passed below. 1.9 falls short, so
  // fractions are not rounded up, and neither the string "3" nor a missing key counts.
  for (const Case& c : std::vector<Case>{{R"({"revisionIndex":2})", true},
                                         {R"({"revisionIndex":3})", true},
                                         {R"({"revisionIndex":2.7})", true},
                                         {R"({"revisionIndex":1})", false},
                                         {R"({"revisionIndex":1.9})", false},
                                         {R"({"revisionIndex":"3"})", false},
                                         {"{}", false}}) {
    EXPECT_EQ(pdfHasRevisionMark(ExportBlock(ExportBlockType::paragraph, "x", Json::parse(c.metadata)), 2), c.marked)
        << c.metadata;
  }
}

TEST(PdfBlockRules, SpanRuns) {
  // Offsets run from 0 to 10 and a span's end is exclusive: 2 to 4 gives start 2, length 2. In the
  // last case the span 2 to 20 starts at 4, where the bold run ended, and stops at 10, so its
  // length is 6. The closing true marks a run that comes from a span.
  const QString text = QStringLiteral("abcdefghij");
  using R = std::vector<PdfSpanRun>;
  // Italic is underlined in prose, italic elsewhere; a named style keeps its own.
  EXPECT_EQ(pdfSpanRuns(text, {InlineSpan(2, 4, InlineStyle::italic)}, true),
            (R{{0, 2, {}, {}, {}, {}}, {2, 2, {}, {}, true, {}, true}, {4, 6, {}, {}, {}, {}}}));
  EXPECT_EQ(pdfSpanRuns(text, {InlineSpan(2, 4, InlineStyle::italic)}, false),
            (R{{0, 2, {}, {}, {}, {}}, {2, 2, {}, true, {}, {}, true}, {4, 6, {}, {}, {}, {}}}));
  EXPECT_EQ(pdfSpanRuns(text, {InlineSpan(0, 3, InlineStyle::namedStyle, QStringLiteral("s1"))}, true),
            (R{{0, 3, {}, {}, {}, QStringLiteral("s1"), true}, {3, 7, {}, {}, {}, {}}}));
  // A span from 5 to 3 is skipped; an overlapping one starts at the cursor; out of range is clamped.
  EXPECT_EQ(pdfSpanRuns(text, {InlineSpan(5, 3, InlineStyle::bold), InlineSpan(0, 4, InlineStyle::bold),
                               InlineSpan(2, 20, InlineStyle::underline)},
                        true),
            (R{{0, 4, true, {}, {}, {}, true}, {4, 6, {}, {}, true, {}, true}}));
}

TEST(PdfBlockRules, LeadInsDropCapsAndGlyphs) {
  // 20 is the end of "the", the fifth word, so the lead-in stops between words. A first word of 32
  // letters is taken whole, and a text as short as "Hi" is used to its end.
  EXPECT_EQ(pdfSmallCapsLeadInLength("The rain fell on the quiet harbour"), 20);
  const QString longWord(32, QLatin1Char('w'));
  EXPECT_EQ(pdfSmallCapsLeadInLength(longWord + " and more"), 32);
  EXPECT_EQ(pdfSmallCapsLeadInLength("Hi"), 2);
  // 3 times 12 times 1.5 is 54, and 45.9 is 85 percent of that.
  EXPECT_DOUBLE_EQ(pdfDropCapSize(3, 12, 1.5), 45.9);
  EXPECT_EQ(pdfSceneBreakGlyph(workspace::SceneBreakOrnament::asterism), QStringLiteral("\u2042"));
  EXPECT_EQ(pdfSceneBreakGlyph(workspace::SceneBreakOrnament::customImage), QStringLiteral("* * *"));
  EXPECT_EQ(pdfSceneBreakGlyph(workspace::SceneBreakOrnament::blankLine), QString());
  EXPECT_EQ(resolveAlignment(exporting::PresetTextAlignment::justify), pdf::PdfTextAlign::justify);
  EXPECT_EQ(resolveAlignment(std::nullopt), pdf::PdfTextAlign::left);
}

}  // namespace
}  // namespace tellwick::export_pdf
