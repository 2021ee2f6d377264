/*
 * Checks how document nodes behave as values: which metadata they settle on, when two of them are
 * equal, which positions they accept, what they copy as text and how links become launchable
 * addresses. Much of it is driven by tables, where one loop runs the same assertions on each row
 * and SCOPED_TRACE names the row that failed. Small helpers build attribution values and read a
 * node's block type back. Nodes are built directly here, with no document or editor around them,
 * so the rules hold for a node on its own.
 */
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/link_attribution.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/task_node.h"

#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

MetadataValue named(const char* name) { return MetadataValue(NamedTextAttribution::make(QString::fromUtf8(name))); }

// A value that is not an attribution gives an empty string, so a missing block type shows up as a
// failed comparison, not as a null access.
QString blockTypeOf(const DocumentNode& node) {
  const auto* a = node.getMetadataValue(QStringLiteral("blockType")).asAttribution();
  return a ? a->id() : QString();
}

TEST(DocumentNodes, MetadataRules) {
  // The same header1 is handed to several kinds of node. The paragraph keeps it, while the list
  // item, the task and the image each put their own block type in its place.
  const MetadataMap header{{QStringLiteral("blockType"), named("header1")}};
  struct Case {
    const char* name;
    NodePtr node;
    QString blockType;
    bool deletable;
  };
  const std::vector<Case> cases = {
      {"paragraph keeps a given block type", ParagraphNode::make("p", SpannedText(), 0, header), "header1", true},
      {"paragraph without one becomes a paragraph", ParagraphNode::make("p", SpannedText()), "paragraph", true},
      {"paragraph with a none block type becomes a paragraph",
       ParagraphNode::make("p", SpannedText(), 0, {{QStringLiteral("blockType"), MetadataValue()}}), "paragraph", true},
      {"list item always ends as a list item",
       std::make_shared<ListItemNode>("l", ListItemType::ordered, SpannedText(), 0, header), "listItem", true},
      {"task always ends as a task", std::make_shared<TaskNode>("t", false, SpannedText(), 0, header), "task", true},
      {"image", std::make_shared<ImageNode>("i", "a.png", header), "image", true},
      {"rule", std::make_shared<HorizontalRuleNode>("h"), "horizontalRule", true},
      {"isDeletable false", ParagraphNode::make("p", SpannedText(), 0, {{QStringLiteral("isDeletable"), false}}),
       "paragraph", false},
      {"isDeletable none", ParagraphNode::make("p", SpannedText(), 0, {{QStringLiteral("isDeletable"), MetadataValue()}}),
       "paragraph", true},
      {"isDeletable true", ParagraphNode::make("p", SpannedText(), 0, {{QStringLiteral("isDeletable"), true}}),
       "paragraph", true},
      {"isDeletable the text false",
       ParagraphNode::make("p", SpannedText(), 0, {{QStringLiteral("isDeletable"), "false"}}), "paragraph", true},
      {"isDeletable zero", ParagraphNode::make("p", SpannedText(), 0, {{QStringLiteral("isDeletable"), 0}}),
       "paragraph", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(blockTypeOf(*c.node), c.blockType);
    // Only a boolean false makes a node undeletable. None, the text "false" and the integer 0 all
    // leave it deletable, so the value is not converted to a boolean first.
    EXPECT_EQ(c.node->isDeletable(), c.deletable);
  }
}

TEST(DocumentNodes, Equality) {
  const SpannedText text(QStringLiteral("abc"));
  const MetadataValue list = MetadataValue::List{1, 2};
  const MetadataValue swapped = MetadataValue::List{2, 1};
  struct Case {
    const char* name;
    NodePtr a;
    NodePtr b;
    bool equal;
  };
  // Order counts in a list value, but not in a set, a nested map or the metadata itself. The
  // integer 2 and the real 2.0 are different values. An image compares its address and leaves its
  // metadata out, so the row with x set on one side only still expects equality. A paragraph and a
  // list item with the same id and text differ because of their kind.
  const std::vector<Case> cases = {
      {"metadata entries added in another order",
       ParagraphNode::make("p", text, 0, {{QStringLiteral("x"), 1}, {QStringLiteral("y"), "two"}}),
       ParagraphNode::make("p", text, 0, {{QStringLiteral("y"), "two"}, {QStringLiteral("x"), 1}}), true},
      {"a list value in another order", ParagraphNode::make("p", text, 0, {{QStringLiteral("x"), list}}),
       ParagraphNode::make("p", text, 0, {{QStringLiteral("x"), swapped}}), false},
      {"a set value in another order",
       ParagraphNode::make("p", text, 0, {{QStringLiteral("x"), MetadataValue::Set{{1, 2}}}}),
       ParagraphNode::make("p", text, 0, {{QStringLiteral("x"), MetadataValue::Set{{2, 1}}}}), true},
      {"a nested map in another order",
       ParagraphNode::make("p", text, 0, {{QStringLiteral("m"), MetadataMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}}}),
       ParagraphNode::make("p", text, 0, {{QStringLiteral("m"), MetadataMap{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}}}}),
       true},
      {"an integer is not a real", ParagraphNode::make("p", text, 0, {{QStringLiteral("x"), 2}}),
       ParagraphNode::make("p", text, 0, {{QStringLiteral("x"), 2.0}}), false},
      {"different indent", ParagraphNode::make("p", text, 1), ParagraphNode::make("p", text, 2), false},
      {"images with different metadata", std::make_shared<ImageNode>("i", "a.png", MetadataMap{{QStringLiteral("x"), 1}}),
       std::make_shared<ImageNode>("i", "a.png"), true},
      {"images with different addresses", std::make_shared<ImageNode>("i", "a.png"),
       std::make_shared<ImageNode>("i", "b.png"), false},
      {"a paragraph is not a list item with the same text", ParagraphNode::make("p", text),
       ListItemNode::unordered("p", text), false},
      {"task completion", std::make_shared<TaskNode>("t", true, text), std::make_shared<TaskNode>("t", false, text), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a->equals(*c.b), c.equal);
    // Asked from both sides, because the answer must not depend on which node is asked. That
    // matters most when the two are of different kinds.
    EXPECT_EQ(c.b->equals(*c.a), c.equal);
    // Equal nodes must have equal hashes. Unequal ones may collide, so nothing is asserted about
    // their hashes.
    if (c.equal) {
      EXPECT_EQ(c.a->hash(), c.b->hash());
    }
  }
}

TEST(DocumentNodes, DeeplyNestedMetadataCompares) {
  MetadataValue a = 1;
  MetadataValue b = 1;
  // Each turn wraps the previous value in one more list, so a and b end as the number 1 inside 300
  // lists, built separately. The comparison has to go all the way down to find them equal, and one
  // extra level around b must make them unequal.
  for (int i = 0; i < 300; ++i) {
    a = MetadataValue::List{a};
    b = MetadataValue::List{b};
  }
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == MetadataValue::List{b});
}

TEST(DocumentNodes, LinkLaunchAddresses) {
  struct Case {
    QString url;
    QString launched;
  };
  // An address without a scheme gets https, one that looks like a mail address gets mailto, and
  // one that already has a scheme, such as ftp, is kept as it is.
  for (const auto& c : std::vector<Case>{{"example.com", "https://example.com"},
                                         {"me@example.com", "mailto:me@example.com"},
                                         {"ftp://host/x", "ftp://host/x"}}) {
    SCOPED_TRACE(c.url.toStdString());
    EXPECT_EQ(LinkAttribution(c.url).launchableUri().toString(), c.launched);
  }
  // A link made from text equals one made from the same address as a QUrl. Links to different
  // addresses may not merge.
  EXPECT_TRUE(LinkAttribution("a").equals(*LinkAttribution::fromUri(QUrl("a"))));
  EXPECT_FALSE(LinkAttribution("a").canMergeWith(LinkAttribution("b")));
}

TEST(DocumentNodes, PositionTypeErrorsCarryTheirText) {
  const auto paragraph = ParagraphNode::make("p", SpannedText(QStringLiteral("abc")));
  const HorizontalRuleNode rule("h");
  struct Case {
    const char* name;
    std::function<void()> call;
    QString message;
  };
  // Each row gets exactly one argument wrong, because the message has to name that argument:
  // position1, position2 or extent. In the first row position1 is a valid text position, so the
  // error must point at position2. The lambdas capture the nodes by reference and run later in
  // this same test, while the nodes are still alive.
  const std::vector<Case> cases = {
      {"text node, second position a block edge",
       [&] { paragraph->selectUpstreamPosition(TextNodePosition::at(1), UpstreamDownstreamNodePosition::upstream()); },
       "Expected a TextNodePosition for position2 but received a UpstreamDownstreamNodePosition"},
      {"block node, first position a text one",
       [&] { rule.selectUpstreamPosition(TextNodePosition::at(1), UpstreamDownstreamNodePosition::upstream()); },
       "Expected a UpstreamDownstreamNodePosition for position1 but received a TextNodePosition"},
      {"block selection, extent a text one",
       [&] { rule.computeSelection(UpstreamDownstreamNodePosition::upstream(), TextNodePosition::at(0)); },
       "Expected a UpstreamDownstreamNodePosition for extent but received a TextNodePosition"},
      {"rule copy from a text selection", [&] { rule.copyContent(TextNodeSelection(0, 1)); },
       "HorizontalRuleNode can only copy content from a UpstreamDownstreamNodeSelection."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      // Reached only when the call returns normally, which would otherwise let the row pass
      // without checking anything.
      ADD_FAILURE() << "no failure";
    } catch (const EditorException& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

TEST(DocumentNodes, TextNodePositionsAndCopies) {
  // The smallest placeholder that can sit in a text. It equals whatever it is compared with and
  // its hash is constant, so the two agree with each other.
  struct Placeholder final : InlinePlaceholder {
    bool equals(const InlinePlaceholder&) const override { return true; }
    std::size_t hash() const override { return 1; }
    QString toString() const override { return "p"; }
  };
  // The text has length 3: a at 0, b at 1 and the placeholder at 2. The end position is therefore
  // offset 3, which still counts as inside the node, while 4 and -1 do not.
  const auto node = ParagraphNode::make("p", SpannedText(QStringLiteral("ab"), {}, {{2, std::make_shared<Placeholder>()}}));
  EXPECT_EQ(static_cast<const TextNodePosition&>(*node->endPosition()).offset(), 3);
  EXPECT_TRUE(node->containsPosition(TextNodePosition(3)));
  EXPECT_FALSE(node->containsPosition(TextNodePosition(4)));
  EXPECT_FALSE(node->containsPosition(TextNodePosition(-1)));
  // Offsets 1 up to but not including 3 cover b and the placeholder, which is copied as the object
  // replacement character U+FFFC.
  EXPECT_EQ(node->copyContent(TextNodeSelection(1, 3)), QStringLiteral("b") + QChar(0xFFFC));
  // Equal offsets: the second wins.
  const auto second = TextNodePosition::at(1, TextAffinity::upstream);
  EXPECT_EQ(node->selectUpstreamPosition(TextNodePosition::at(1), second), second);

  const ImageNode image("i", "a.png");
  // With both ends on the upstream side the image is not covered and there is nothing to copy,
  // which is nullopt and not an empty string. From upstream to downstream the image is covered,
  // and its address is the copied text.
  EXPECT_EQ(image.copyContent(UpstreamDownstreamNodeSelection(TextAffinity::upstream, TextAffinity::upstream)),
            std::nullopt);
  EXPECT_EQ(image.copyContent(UpstreamDownstreamNodeSelection(TextAffinity::upstream, TextAffinity::downstream)),
            QStringLiteral("a.png"));

  const TaskNode task("t", true, SpannedText(QStringLiteral("x")), 2, {{QStringLiteral("k"), 1}});
  // An empty metadata map does not clear the old entries: k is still 1 in the copy. Completion and
  // indent are not passed at all and carry over from the task.
  const auto copied = task.copyTextNodeWith({.text = SpannedText(QStringLiteral("y")), .metadata = MetadataMap{}});
  // The static cast checks nothing. It rests on copyTextNodeWith giving back a node of the task's
  // own type.
  const auto& copiedTask = static_cast<const TaskNode&>(*copied);
  EXPECT_EQ(copiedTask.text().plainText(), QStringLiteral("y"));
  EXPECT_TRUE(copiedTask.isComplete());
  EXPECT_EQ(copiedTask.indent(), 2);
  EXPECT_EQ(copiedTask.getMetadataValue(QStringLiteral("k")), MetadataValue(1));

  const auto styled = ParagraphNode::make("p", SpannedText(), 0, {{QStringLiteral("blockType"), named("header2")}});
  // The new entry is added beside the existing block type, and the result is a separate node: the
  // source still has no x afterwards.
  const auto restyled = styled->copyWithAddedMetadata({{QStringLiteral("x"), true}});
  EXPECT_EQ(blockTypeOf(*restyled), QStringLiteral("header2"));
  EXPECT_EQ(restyled->getMetadataValue(QStringLiteral("x")), MetadataValue(true));
  EXPECT_TRUE(styled->getMetadataValue(QStringLiteral("x")).isNone());
}

TEST(DocumentNodes, NodeSelectionEqualityIgnoresStylerFlags) {
  const auto sel = std::make_shared<TextNodeSelection>(1, 2);
  // The two sides hold different selection objects with the same offsets, so equality looks at the
  // selection's value and not at its pointer. The flags true and false on the left have no effect.
  EXPECT_EQ(DocumentNodeSelection("a", sel, true, false), DocumentNodeSelection("a", std::make_shared<TextNodeSelection>(1, 2)));
  EXPECT_EQ(DocumentNodeSelection("a", std::make_shared<UpstreamDownstreamNodeSelection>(TextAffinity::upstream,
                                                                                          TextAffinity::downstream))
                .toString(),
            "[DocumentNodeSelection] - node: \"a\", selection: ([UpstreamDownstreamNodeSelection] - base: "
            "[UpstreamDownstreamNodePosition] - TextAffinity.upstream, extent: [UpstreamDownstreamNodePosition] - "
            "TextAffinity.downstream)");
}

}  // namespace
}  // namespace tellwick::editor
