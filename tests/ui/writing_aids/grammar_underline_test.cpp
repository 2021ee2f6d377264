// The grammar underline layer's pure parts: the offset table, the spans of a
// list of issues, the wavy path and the colours.

#include <gtest/gtest.h>

#include "brava_editor/core/document.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "features/writing_aids/presentation/grammar_underline_layer.h"

namespace tellwick::writing_aids {
namespace {

using namespace tellwick::editor;

GrammarIssue issue(int offset, int length, GrammarCategory category = GrammarCategory::grammar) {
  GrammarIssue out;
  out.offset = offset;
  out.length = length;
  out.category = category;
  out.ruleId = QStringLiteral("R");
  return out;
}

TEST(GrammarOffsetMapTest, PlacesOffsetsLikeTheCharacterMapDid) {
  const MutableDocument plain({ParagraphNode::make("a", SpannedText("Ab")), ParagraphNode::make("b", SpannedText("Cd"))});
  const DocumentTextMap map = buildGrammarOffsetMap(plain);
  EXPECT_EQ(map.locate(0), (GrammarNodePosition{"a", 0}));
  EXPECT_EQ(map.locate(1), (GrammarNodePosition{"a", 1}));
  EXPECT_FALSE(map.locate(2));
  EXPECT_FALSE(map.locate(3));
  EXPECT_EQ(map.locate(4), (GrammarNodePosition{"b", 0}));
  EXPECT_EQ(map.locate(5), (GrammarNodePosition{"b", 1}));
  const MutableDocument ruled({ParagraphNode::make("a", SpannedText("Ab")), std::make_shared<const HorizontalRuleNode>("hr"),
                               ParagraphNode::make("b", SpannedText("Cd"))});
  EXPECT_EQ(buildGrammarOffsetMap(ruled).locate(6), (GrammarNodePosition{"b", 0}));
  EXPECT_EQ(buildGrammarOffsetMap(ruled).locate(7), (GrammarNodePosition{"b", 1}));
}

TEST(GrammarOffsetMapTest, SpansOfIssues) {
  const MutableDocument document({ParagraphNode::make("a", SpannedText("One two")), ParagraphNode::make("m", SpannedText("Mid")),
                                  ParagraphNode::make("b", SpannedText("Three"))});
  // "One two\n\nMid\n\nThree": a at 0, m at 9, b at 14.
  const DocumentTextMap map = buildGrammarOffsetMap(document);
  struct Case {
    const char* name;
    GrammarIssue issue;
    std::vector<std::tuple<const char*, int, int>> spans;
  };
  const std::vector<Case> cases = {
      {"a word", issue(4, 3), {{"a", 4, 7}}},
      {"zero length", issue(4, 0), {}},
      {"negative", issue(-2, 3), {}},
      {"negative length", issue(4, -1), {}},
      {"ends on a separator", issue(4, 4), {}},
      {"starts on a separator", issue(8, 2), {}},
      {"past the end", issue(16, 10), {}},
      {"huge", issue(2, INT_MAX), {}},
      {"across two separators", issue(4, 12), {{"a", 4, 7}, {"m", 0, 3}, {"b", 0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto spans = grammarSpans({c.issue}, map);
    ASSERT_EQ(spans.size(), c.spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(spans[i].nodeId, QString::fromLatin1(std::get<0>(c.spans[i])));
      EXPECT_EQ(spans[i].start, std::get<1>(c.spans[i]));
      EXPECT_EQ(spans[i].end, std::get<2>(c.spans[i]));
    }
  }
  // Grouped by node in document order whatever the list's order.
  const auto mixed = grammarSpans({issue(14, 2), issue(0, 3), issue(16, 1)}, map);
  ASSERT_EQ(mixed.size(), 3u);
  EXPECT_EQ(mixed[0].nodeId, QStringLiteral("a"));
  EXPECT_EQ(mixed[1].start, 0);
  EXPECT_EQ(mixed[2].start, 2);
}

TEST(GrammarUnderlineTest, WavyPathAndColours) {
  const QPainterPath path = buildWavyPath(0, 10, 5);
  // A move, then three quadratic half-waves (each stored as one cubic: three elements).
  ASSERT_EQ(path.elementCount(), 10);
  EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(0, 5));
  EXPECT_GT(path.elementAt(1).y, 5);  // k = 0 bulges down
  EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(4, 5));
  EXPECT_LT(path.elementAt(4).y, 5);  // k = 1 up
  EXPECT_EQ(QPointF(path.elementAt(6)), QPointF(8, 5));
  EXPECT_EQ(QPointF(path.elementAt(9)), QPointF(10, 5));  // the last one cut short
  EXPECT_LE(path.boundingRect().bottom(), 7.0);
  EXPECT_GE(path.boundingRect().top(), 3.0);

  EXPECT_EQ(grammarUnderlineColor(GrammarCategory::grammar).rgba(), 0xFFE57373u);
  EXPECT_EQ(grammarUnderlineColor(GrammarCategory::style).rgba(), 0xFF64B5F6u);
  EXPECT_EQ(grammarUnderlineColor(GrammarCategory::spelling).rgba(), 0xFF81C784u);
}

TEST(GrammarUnderlineTest, EverySetNotifies) {
  GrammarHighlightData data;
  int notified = 0;
  QObject::connect(&data, &GrammarHighlightData::changed, [&] { ++notified; });
  const MutableDocument document({ParagraphNode::make("a", SpannedText("Ab"))});
  auto map = std::make_shared<const DocumentTextMap>(buildGrammarOffsetMap(document));
  data.setIssues({issue(0, 1)}, map);
  data.setIssues({issue(0, 1)}, map);
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(data.spans().size(), 1u);
  std::vector<GrammarIssue> many;
  for (int i = 0; i < 10'000; ++i) many.push_back(issue(i % 2, 1));
  data.setIssues(many, map);
  EXPECT_EQ(data.spans().size(), 10'000u);
}

}  // namespace
}  // namespace tellwick::writing_aids
