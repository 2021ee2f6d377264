/*
 * Checks what a layout reports for different kinds of node, and how Backspace at the start of a
 * block depends on that report. The fake layout here gives fixed answers per kind and counts how
 * often it is asked. The second test uses that count to show that undo and redo work from recorded
 * results and do not query the layout again.
 */
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "editor_fixture.h"

#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

using testing::EditorFixture;
using testing::para;

// Components answer per node kind: text components hold no visual
// selection, and images are shown by a view that is not a document component.
class FakeComponent final : public DocumentComponent {
 public:
  // The flag is the component's one real answer. Movement and position queries return null or an
  // empty point, since the tests here ask about visual selection alone.
  explicit FakeComponent(bool visual) : visual_(visual) {}
  bool isVisualSelectionSupported() const override { return visual_; }
  NodePositionPtr movePositionLeft(const NodePositionPtr&, const std::optional<MovementModifier>&) const override {
    return nullptr;
  }
  NodePositionPtr movePositionRight(const NodePositionPtr&, const std::optional<MovementModifier>&) const override {
    return nullptr;
  }
  NodePositionPtr movePositionUp(const NodePositionPtr&) const override { return nullptr; }
  NodePositionPtr movePositionDown(const NodePositionPtr&) const override { return nullptr; }
  NodePositionPtr getBeginningPosition() const override { return nullptr; }
  NodePositionPtr getEndPosition() const override { return nullptr; }
  NodePositionPtr getBeginningPositionNearX(double) const override { return nullptr; }
  NodePositionPtr getEndPositionNearX(double) const override { return nullptr; }
  QPointF getOffsetForPosition(const NodePositionPtr&) const override { return {}; }

 private:
  bool visual_;
};

class FakeLayout final : public DocumentLayout {
 public:
  explicit FakeLayout(const MutableDocument& document) : document_(document) {}
  // Mutable so that the const lookup below can count itself.
  mutable int asked = 0;

 protected:
  Registered registeredComponent(const QString& nodeId) const override {
    // Counted before the node is looked up, so a question about an unknown id counts as well.
    ++asked;
    const NodePtr node = document_.getNodeById(nodeId);
    if (!node) return {};
    // Registered, but without a document component: the third field describes what is shown
    // instead. This differs from the empty result for an unknown node, although
    // getComponentByNodeId gives null for both.
    if (dynamic_cast<const ImageNode*>(node.get())) return {true, nullptr, QStringLiteral("an image view")};
    // Text nodes share one component and the remaining kinds share the other, because the answer
    // depends on the kind and not on the node.
    return {true, dynamic_cast<const TextNode*>(node.get()) ? &text_ : &block_, {}};
  }

 private:
  const MutableDocument& document_;
  // Mutable because the const lookup hands out non-const pointers to them.
  mutable FakeComponent text_{false};
  mutable FakeComponent block_{true};
};

TEST(LayoutQueries, ComponentsByNodeKind) {
  MutableDocument document({para("p", "x"), std::make_shared<ImageNode>("i", "a.png"),
                            std::make_shared<HorizontalRuleNode>("h")});
  FakeLayout layout(document);
  ASSERT_NE(layout.getComponentByNodeId("p"), nullptr);
  EXPECT_FALSE(layout.getComponentByNodeId("p")->isVisualSelectionSupported());
  EXPECT_TRUE(layout.getComponentByNodeId("h")->isVisualSelectionSupported());
  EXPECT_EQ(layout.getComponentByNodeId("i"), nullptr);
  EXPECT_EQ(layout.getComponentByNodeId("gone"), nullptr);
}

TEST(LayoutQueries, BackspaceAtABlockAsksTheLayoutOnce) {
  struct Case {
    const char* name;
    bool withLayout;
    QStringList ids;  // after Backspace at the rule's upstream edge
  };
  // With the layout, the paragraph above the rule reports no visual selection, so Backspace
  // removes it and only "h" stays. Without a layout both nodes stay, and the caret goes to offset
  // 4, the end of "text".
  for (const auto& c : std::vector<Case>{{"a text component without a visual selection: deleted", true, {"h"}},
                                         {"no layout: the caret moves instead", false, {"p", "h"}}}) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<FakeLayout> layout;
    EditorFixture f({para("p", "text"), std::make_shared<HorizontalRuleNode>("h")});
    if (c.withLayout) {
      // Made after the fixture because it refers to the fixture's document.
      layout = std::make_shared<FakeLayout>(*f.document);
      // Added to the context of the finished editor, so the entry has to be in place before the
      // delete request runs. The lambda holds its own shared pointer, which keeps the layout alive
      // as long as the entry exists.
      f.editor->context().put("layout", std::make_shared<DocumentLayoutEditable>([layout] { return layout.get(); }));
    }
    f.run(std::make_shared<ChangeSelectionRequest>(
        DocumentSelection::collapsed(DocumentPosition("h", UpstreamDownstreamNodePosition::upstream())),
        SelectionChangeType::placeCaret, "userInteraction"));
    f.run(std::make_shared<DeleteUpstreamAtBeginningOfNodeRequest>(f.document->getNodeById("h")));
    EXPECT_EQ(f.ids(), c.ids);
    if (!c.withLayout) {
      EXPECT_EQ(f.composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("p", 4)));
    }
    // Undo and redo never ask the layout again.
    const int asked = layout ? layout->asked : 0;
    // The count was taken after the deletion. Redo has to arrive at the same nodes from what the
    // first run decided, so the number must not grow.
    f.editor->undo();
    f.editor->redo();
    EXPECT_EQ(f.ids(), c.ids);
    if (layout) {
      EXPECT_EQ(layout->asked, asked);
    }
  }
}

}  // namespace
}  // namespace tellwick::editor
