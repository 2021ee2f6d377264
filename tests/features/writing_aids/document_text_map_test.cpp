// The text the writing aids send, and offsets of it mapped back to nodes.

#include <gtest/gtest.h>

#include "brava_editor/core/document.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/style_attributions.h"
#include "features/writing_aids/domain/document_text_map.h"

namespace tellwick::writing_aids {
namespace {

using namespace tellwick::editor;

// The metadata goes to the node unchanged, which is how the heading case below turns a plain
// paragraph into a heading; left out, it is empty.
NodePtr paragraph(const char* id, const QString& text, MetadataMap metadata = {}) {
  return ParagraphNode::make(QString::fromLatin1(id), SpannedText(text), 0, metadata);
}

TEST(DocumentTextMapTest, JoinsTextNodesAndMapsOffsetsBack) {
  struct Probe {
    // Counted in UTF-16 units of the joined text. An empty position means that the offset belongs
    // to no node.
    int offset;
    std::optional<GrammarNodePosition> at;
  };
  struct Case {
    const char* name;
    std::vector<NodePtr> nodes;
    QString text;
    std::vector<Probe> probes;
  };
  // A heading is an ordinary paragraph node with a blockType entry, so the map has to take it by
  // its text and not by its style.
  const MetadataMap heading{{QStringLiteral("blockType"), MetadataValue(NamedTextAttribution::make("header1"))}};
  // In "Ab\n\nCd" the offsets 0 and 1 lie in "a", 2 and 3 are the separator, and 4 starts "b". A
  // node's end is not a position in it: 2 and 6 give nothing, though 6 is just the length of the
  // whole text. A rule adds an empty text between two separators, so there "b" starts at 2 + 2 + 2
  // = 6.
  const std::vector<Case> cases = {
      {"two paragraphs",
       {paragraph("a", "Ab"), paragraph("b", "Cd")},
       "Ab\n\nCd",
       {{0, GrammarNodePosition{"a", 0}},
        {1, GrammarNodePosition{"a", 1}},
        {2, std::nullopt},
        {3, std::nullopt},
        {4, GrammarNodePosition{"b", 0}},
        {5, GrammarNodePosition{"b", 1}},
        {6, std::nullopt},
        {-1, std::nullopt}}},
      {"a rule between them adds only its separators",
       {paragraph("a", "Ab"), std::make_shared<const HorizontalRuleNode>("hr"), paragraph("b", "Cd")},
       "Ab\n\n\n\nCd",
       {{4, std::nullopt}, {6, GrammarNodePosition{"b", 0}}, {7, GrammarNodePosition{"b", 1}}}},
      {"a heading and a list item are text nodes",
       {paragraph("h", "Title", heading),
        std::make_shared<const ListItemNode>("li", ListItemType::unordered, SpannedText("item")),
        paragraph("p", "End")},
       "Title\n\nitem\n\nEnd",
       {{7, GrammarNodePosition{"li", 0}}, {13, GrammarNodePosition{"p", 0}}}},
      {"an empty paragraph holds no offset",
       {paragraph("a", "A"), paragraph("e", ""), paragraph("b", "B")},
       "A\n\n\n\nB",
       {{3, std::nullopt}, {4, std::nullopt}, {5, GrammarNodePosition{"b", 0}}}},
      {"a surrogate pair counts two units",
       {paragraph("a", QStringLiteral("\U0001F600x")), paragraph("b", "y")},
       QStringLiteral("\U0001F600x\n\ny"),
       {{2, GrammarNodePosition{"a", 2}}, {5, GrammarNodePosition{"b", 0}}}},
      {"nothing", {}, "", {{0, std::nullopt}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MutableDocument document(c.nodes);
    const DocumentTextMap map = DocumentTextMap::build(document);
    EXPECT_EQ(map.text(), c.text);
    // The offset is printed on failure because one case holds several probes and the trace names
    // the case alone.
    for (const Probe& probe : c.probes) EXPECT_EQ(map.locate(probe.offset), probe.at) << probe.offset;
  }
}

TEST(DocumentTextMapTest, TakesAnotherSeparatorAndKeepsTheNodesRead) {
  const NodePtr first = paragraph("a", "One");
  const MutableDocument document({first, paragraph("b", "Two")});
  const DocumentTextMap map = DocumentTextMap::build(document, QStringLiteral("\n"));
  EXPECT_EQ(map.text(), QStringLiteral("One\nTwo"));
  // "One" takes 0 to 2 and the single line break takes 3, so "Two" starts at 4; with the default
  // separator it would be 5.
  EXPECT_EQ(map.locate(4), (GrammarNodePosition{"b", 0}));
  // Has to stop the test on a wrong count, since the next two lines index into the list.
  ASSERT_EQ(map.nodes().size(), 2u);
  // Compares pointers: the map holds the very node it read, not an equal copy.
  EXPECT_EQ(map.nodes()[0].node, first);
  EXPECT_EQ(map.nodes()[1].start, 4);
}

}  // namespace
}  // namespace tellwick::writing_aids
