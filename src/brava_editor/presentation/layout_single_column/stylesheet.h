#pragma once

// Stylesheets: ordered rules that pick nodes by block type, by the block
// type of the node before them or by being the last node, each giving a
// typed style record. The stylesheet phase merges the records of all
// matching rules in rule order (text styles merge, paddings cascade side by
// side, every other key keeps the first match).

#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/text_tools.h"
#include "brava_editor/presentation/text_style.h"
#include "brava_editor/presentation/underline_styles.h"
#include "platform/text/spanned_text.h"

#include <QColor>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace tellwick::editor {

class MutableDocument;
class DocumentNode;

struct EdgeInsets {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  static EdgeInsets all(double v) { return {v, v, v, v}; }
  double horizontal() const { return left + right; }
  double vertical() const { return top + bottom; }
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
  std::size_t hash() const;
  QString toString() const;
};

// Padding whose sides may each be absent, so that a later rule can set one
// side and keep the others.
struct CascadingPadding {
  std::optional<double> left;
  std::optional<double> right;
  std::optional<double> top;
  std::optional<double> bottom;

  static CascadingPadding symmetric(std::optional<double> horizontal, std::optional<double> vertical) {
    return {horizontal, horizontal, vertical, vertical};
  }
  EdgeInsets toEdgeInsets() const { return {left.value_or(0), top.value_or(0), right.value_or(0), bottom.value_or(0)}; }
  // Every side the newer padding has wins.
  CascadingPadding cascade(const CascadingPadding& newer) const;
  friend bool operator==(const CascadingPadding&, const CascadingPadding&) = default;
  std::size_t hash() const;
};

struct SelectionStyles {
  QColor selectionColor;
  friend bool operator==(const SelectionStyles&, const SelectionStyles&) = default;
  std::size_t hash() const { return static_cast<std::size_t>(selectionColor.rgba()); }
};

enum class TextAlignment { left, center, right, justify };
enum class BoxShape { circle, rectangle };

struct BorderRadius {
  double radius = 0;  // the same on every corner
  friend bool operator==(const BorderRadius&, const BorderRadius&) = default;
};

// Something drawn in place of an inline placeholder: it has a size and
// paints at an origin.
class InlineView {
 public:
  virtual ~InlineView() = default;
  virtual QSizeF size() const = 0;
  virtual void paint(QPainter& painter, const QPointF& origin) const = 0;
};

using InlineViewPtr = std::shared_ptr<const InlineView>;
// None when the builder does not draw that placeholder.
using InlineWidgetBuilder = std::function<InlineViewPtr(const TextStyle& style, const InlinePlaceholder& placeholder)>;
using InlineWidgetBuilders = std::shared_ptr<const std::vector<InlineWidgetBuilder>>;
using InlineTextStyler = std::function<TextStyle(const AttributionSet& attributions, const TextStyle& base)>;
using AttributionStyleBuilder = std::function<TextStyle(const AttributionSet& attributions)>;

// The style values one node gets: one optional field per style key, so a
// styler cannot give a value of the wrong type.
struct StyleMap {
  std::optional<double> maxWidth;
  std::optional<CascadingPadding> padding;
  std::optional<double> opacity;
  std::optional<TextStyle> textStyle;
  std::optional<TextAlignment> textAlign;
  InlineTextStyler inlineTextStyler;          // empty: absent
  InlineWidgetBuilders inlineWidgetBuilders;  // none: absent
  std::optional<CustomUnderlineStyles> customUnderlineStyles;
  UnderlineStylePtr composingRegionUnderlineStyle;  // none: absent
  std::optional<bool> showComposingRegionUnderline;
  UnderlineStylePtr spellingErrorUnderlineStyle;  // none: absent
  UnderlineStylePtr grammarErrorUnderlineStyle;   // none: absent
  std::optional<QColor> backgroundColor;
  std::optional<BorderRadius> borderRadius;
  std::optional<QColor> dotColor;
  std::optional<BoxShape> dotShape;
  std::optional<QSizeF> dotSize;
  std::optional<OrderedListNumeralStyle> listNumeralStyle;

  // The cascade: a key not yet present takes the newer value; text styles
  // merge and paddings cascade side by side; any other key keeps its value.
  void cascade(const StyleMap& newer);
};

class BlockSelector {
 public:
  // No block type: every node passes that test.
  explicit BlockSelector(std::optional<QString> blockType = std::nullopt) : blockType_(std::move(blockType)) {}
  static BlockSelector all() { return BlockSelector(); }

  // This selector's block type with a preceding block type, and no last-node test.
  BlockSelector after(const QString& precedingBlockType) const;
  // This selector's block type and preceding block type with the last-node test.
  BlockSelector last() const;

  // What the tests read of one node, each looked up at most once however
  // many selectors ask (a stylesheet asks all of its rules').
  class Subject {
   public:
    Subject(const MutableDocument& document, const DocumentNode& node) : document_(document), node_(node) {}
    const QString& blockType();
    bool isLast();
    // None when the node is the first.
    const std::optional<QString>& precedingBlockType();

   private:
    const MutableDocument& document_;
    const DocumentNode& node_;
    std::optional<QString> blockType_;
    std::optional<bool> last_;
    bool precedingRead_ = false;
    std::optional<QString> preceding_;
  };

  bool matches(const MutableDocument& document, const DocumentNode& node) const;
  bool matches(Subject& subject) const;
  bool hasLastBlockMatcher() const { return last_; }
  const std::optional<QString>& blockType() const { return blockType_; }
  const std::optional<QString>& precedingBlockType() const { return precedingBlockType_; }
  QString toString() const;

 private:
  std::optional<QString> blockType_;
  std::optional<QString> precedingBlockType_;
  bool last_ = false;
};

// A styler reads its own node only: what depends on a neighbour is said by
// the selector (`after`, `last`), and the presenter restyles those
// neighbours when a node changes. A styler that looked further would not be
// restyled when that other node changed.
struct StyleRule {
  BlockSelector selector;
  std::function<StyleMap(const MutableDocument& document, const DocumentNode& node)> styler;
};

class Stylesheet {
 public:
  Stylesheet(std::vector<StyleRule> rules, InlineTextStyler inlineTextStyler, InlineWidgetBuilders inlineWidgetBuilders,
             std::optional<EdgeInsets> documentPadding = std::nullopt);

  const std::vector<StyleRule>& rules() const { return rules_; }
  const InlineTextStyler& inlineTextStyler() const { return inlineTextStyler_; }
  const InlineWidgetBuilders& inlineWidgetBuilders() const { return inlineWidgetBuilders_; }
  const std::optional<EdgeInsets>& documentPadding() const { return documentPadding_; }

  // The given padding, these rules followed by `addRulesAfter`, the given
  // inline styler (this one's when none is given) and these inline builders.
  Stylesheet copyWith(std::optional<EdgeInsets> documentPadding, const std::vector<StyleRule>& addRulesAfter,
                      InlineTextStyler inlineTextStyler = {}) const;

  // The merged style record of one node: the two inline keys, then every
  // matching rule's record in rule order.
  StyleMap stylesFor(const MutableDocument& document, const DocumentNode& node) const;

 private:
  std::vector<StyleRule> rules_;
  InlineTextStyler inlineTextStyler_;
  InlineWidgetBuilders inlineWidgetBuilders_;
  std::optional<EdgeInsets> documentPadding_;
};

TextStyle defaultStyleBuilder(const AttributionSet& attributions);
TextStyle defaultInlineTextStyler(const AttributionSet& attributions, const TextStyle& base);
// Views of the inline image placeholders (`NetworkImagePlaceholder`,
// `AssetImagePlaceholder`, image_component.h), drawn through the shared
// image cache; none for any other placeholder.
InlineViewPtr inlineNetworkImageBuilder(const TextStyle& style, const InlinePlaceholder& placeholder);
InlineViewPtr inlineAssetImageBuilder(const TextStyle& style, const InlinePlaceholder& placeholder);
const std::shared_ptr<const Stylesheet>& defaultStylesheet();

// The id of a node's "blockType" attribution; empty when it has none.
QString blockTypeOf(const DocumentNode& node);

}  // namespace tellwick::editor
