/*
 * Answers layout questions from the document alone, without widgets or fonts. The layout looks up
 * a node, makes its component on first request and hands out the same one afterwards. A component
 * holds an id rather than a node and reads the document anew for each answer, so edits show at
 * once. Tests steer it through two public sets, one for nodes without a component and one for
 * nodes that refuse visual selection.
 */
#pragma once

// A layout for tests: every text node is one line of characters 10 units
// wide, every block node a box with two edges. Nodes can be hidden (no
// component) or shown without visual selection.

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/text_tools.h"

#include <QSet>
#include <memory>

namespace tellwick::editor::testing {

class FakeComponent final : public DocumentComponent {
 public:
  // Keeps references to the document and to the layout's set, not copies, so an id added to the
  // set later still takes effect. Both must outlive the component.
  FakeComponent(const MutableDocument& document, QString nodeId, const QSet<QString>& withoutVisualSelection)
      : document_(document), nodeId_(std::move(nodeId)), without_(withoutVisualSelection) {}

  bool isVisualSelectionSupported() const override { return !without_.contains(nodeId_); }
  NodePositionPtr movePositionLeft(const NodePositionPtr& position, const std::optional<MovementModifier>& modifier) const override {
    if (const auto* at = dynamic_cast<const TextNodePosition*>(position.get())) {
      // Null says that there is nowhere further to go inside this node; the caller has to look at
      // the node before it.
      if (at->offset() <= 0) return nullptr;
      // The "word" modifier goes to the start of a word, and any other modifier goes to the start
      // of the line.
      if (modifier) return TextNodePosition::at(modifier->id() == QLatin1String("word") ? wordStart(at->offset()) : 0);
      // Steps by character bounds instead of subtracting one, because a character can take more
      // than one QChar.
      return TextNodePosition::at(getCharacterStartBounds(text(), at->offset()));
    }
    const auto* edge = dynamic_cast<const UpstreamDownstreamNodePosition*>(position.get());
    // A box has two places for the caret. Moving left from the downstream edge gives the upstream
    // one, and from there null.
    return edge && edge->affinity() == TextAffinity::downstream ? UpstreamDownstreamNodePosition::upstream() : nullptr;
  }
  NodePositionPtr movePositionRight(const NodePositionPtr& position, const std::optional<MovementModifier>& modifier) const override {
    if (const auto* at = dynamic_cast<const TextNodePosition*>(position.get())) {
      const int length = static_cast<int>(text().size());
      if (at->offset() >= length) return nullptr;
      if (modifier) return TextNodePosition::at(modifier->id() == QLatin1String("word") ? wordEnd(at->offset()) : length);
      return TextNodePosition::at(getCharacterEndBounds(text(), at->offset()));
    }
    const auto* edge = dynamic_cast<const UpstreamDownstreamNodePosition*>(position.get());
    return edge && edge->affinity() == TextAffinity::upstream ? UpstreamDownstreamNodePosition::downstream() : nullptr;
  }
  // Text is a single line here, so there is no line above or below and vertical movement leaves
  // the node at once.
  NodePositionPtr movePositionUp(const NodePositionPtr&) const override { return nullptr; }
  NodePositionPtr movePositionDown(const NodePositionPtr&) const override { return nullptr; }
  NodePositionPtr getBeginningPosition() const override {
    return isText() ? TextNodePosition::at(0) : UpstreamDownstreamNodePosition::upstream();
  }
  NodePositionPtr getEndPosition() const override {
    return isText() ? TextNodePosition::at(static_cast<int>(text().size())) : UpstreamDownstreamNodePosition::downstream();
  }
  NodePositionPtr getBeginningPositionNearX(double x) const override { return nearX(x, false); }
  NodePositionPtr getEndPositionNearX(double x) const override { return nearX(x, true); }
  QPointF getOffsetForPosition(const NodePositionPtr& position) const override {
    // Offset 3 lies at x = 30. Both edges of a box fall through to x = 0 and cannot be told apart
    // by their offset.
    if (const auto* at = dynamic_cast<const TextNodePosition*>(position.get())) return {at->offset() * 10.0, 0};
    return {0, 0};
  }

 private:
  bool isText() const { return dynamic_cast<const TextNode*>(document_.getNodeById(nodeId_).get()) != nullptr; }
  // A node that is gone or holds no text gives an empty string, so offsets are then limited to 0.
  QString text() const {
    const auto node = std::dynamic_pointer_cast<const TextNode>(document_.getNodeById(nodeId_));
    return node ? node->text().textWithPlaceholders() : QString();
  }
  // Skips spaces to the left first, then the word before them: in "one two", offset 4 goes back
  // over the space to 3 and then to 0. Only the plain space separates words, so punctuation
  // belongs to the word.
  int wordStart(int offset) const {
    const QString t = text();
    int i = offset;
    while (i > 0 && t.at(i - 1) == QLatin1Char(' ')) --i;
    while (i > 0 && t.at(i - 1) != QLatin1Char(' ')) --i;
    return i;
  }
  // The mirror of wordStart: in "one two", offset 3 passes the space to 4 and then runs to 7, the
  // end of the text.
  int wordEnd(int offset) const {
    const QString t = text();
    int i = offset;
    while (i < t.size() && t.at(i) == QLatin1Char(' ')) ++i;
    while (i < t.size() && t.at(i) != QLatin1Char(' ')) ++i;
    return i;
  }
  NodePositionPtr nearX(double x, bool end) const {
    if (!isText()) return end ? UpstreamDownstreamNodePosition::downstream() : UpstreamDownstreamNodePosition::upstream();
    // Rounds to the nearest gap between characters and keeps the result inside the text: x = 24
    // gives 2, x = 26 gives 3, and x = 900 in a text of five characters gives 5. The end flag
    // matters for boxes only, since a single line has the same answer from either side.
    return TextNodePosition::at(std::clamp(static_cast<int>(x / 10.0 + 0.5), 0, static_cast<int>(text().size())));
  }

  const MutableDocument& document_;
  QString nodeId_;
  const QSet<QString>& without_;
};

class FakeLayout final : public DocumentLayout {
 public:
  explicit FakeLayout(const MutableDocument& document) : document_(document) {}
  // Looked at on each request, so a test can hide a node and show it again at will, even after its
  // component was made.
  QSet<QString> hidden;
  QSet<QString> withoutVisualSelection;

 protected:
  Registered registeredComponent(const QString& nodeId) const override {
    const NodePtr node = document_.getNodeById(nodeId);
    // A node missing from the document is treated like a hidden one, so a component cached for a
    // deleted node is not handed out.
    if (!node || hidden.contains(nodeId)) return {};
    auto& component = components_[nodeId];
    // The component refers to this layout's own set, so the layout must not be moved once
    // components exist. The map owns them, and their pointers stay valid while others are added.
    if (!component) component = std::make_unique<FakeComponent>(document_, nodeId, withoutVisualSelection);
    return {true, component.get(), {}};
  }

 private:
  const MutableDocument& document_;
  // Mutable because components are made on demand inside a const query.
  mutable std::map<QString, std::unique_ptr<FakeComponent>> components_;
};

}  // namespace tellwick::editor::testing
