/*
 * Resolves the styles of a document node by running an ordered list of rules over it and cascading
 * the matching ones into a single StyleMap. Selectors look at the node's block type, the type of
 * the node before it and whether it is the last; one Subject caches these lookups for the whole
 * list. Rule order works in two opposite ways: for padding sides the later rule wins, while plain
 * values such as maxWidth keep the first one set. The default sheet therefore places general
 * padding rules ahead of their exceptions.
 */
#include "brava_editor/presentation/layout_single_column/stylesheet.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/exact_cast.h"
#include "brava_editor/core/link_attribution.h"
#include "brava_editor/core/script_attribution.h"

namespace tellwick::editor {

std::size_t EdgeInsets::hash() const {
  // The shifts tie each value to its side, so swapping left and top normally changes the hash.
  return qHash(left) ^ (qHash(top) << 1) ^ (qHash(right) << 2) ^ (qHash(bottom) << 3);
}

QString EdgeInsets::toString() const {
  return QStringLiteral("EdgeInsets(%1, %2, %3, %4)").arg(left).arg(top).arg(right).arg(bottom);
}

CascadingPadding CascadingPadding::cascade(const CascadingPadding& newer) const {
  // What counts is whether a side is set, not its value, so a newer 0 replaces an older 24. The
  // order here is left, right, top, bottom, and the brace initialisers further down depend on it.
  return {newer.left ? newer.left : left, newer.right ? newer.right : right, newer.top ? newer.top : top,
          newer.bottom ? newer.bottom : bottom};
}

std::size_t CascadingPadding::hash() const {
  auto side = [](const std::optional<double>& v) { return v ? qHash(*v) : std::size_t{0x51}; };
  return side(left) ^ (side(right) << 1) ^ (side(top) << 2) ^ (side(bottom) << 3);
}

void StyleMap::cascade(const StyleMap& newer) {
  auto first = [](auto& into, const auto& from) {
    // The earlier value stays: with maxWidth already at 640, a later rule's 800 is dropped.
    if (!into && from) into = from;
  };
  first(maxWidth, newer.maxWidth);
  // Padding is combined side by side with the newer side winning, so left 24 from one rule and top
  // 40 from a later one both survive.
  if (newer.padding) padding = padding ? padding->cascade(*newer.padding) : *newer.padding;
  first(opacity, newer.opacity);
  if (newer.textStyle) textStyle = textStyle ? textStyle->merge(*newer.textStyle) : *newer.textStyle;
  first(textAlign, newer.textAlign);
  first(inlineTextStyler, newer.inlineTextStyler);
  first(inlineWidgetBuilders, newer.inlineWidgetBuilders);
  first(customUnderlineStyles, newer.customUnderlineStyles);
  first(composingRegionUnderlineStyle, newer.composingRegionUnderlineStyle);
  first(showComposingRegionUnderline, newer.showComposingRegionUnderline);
  first(spellingErrorUnderlineStyle, newer.spellingErrorUnderlineStyle);
  first(grammarErrorUnderlineStyle, newer.grammarErrorUnderlineStyle);
  first(backgroundColor, newer.backgroundColor);
  first(borderRadius, newer.borderRadius);
  first(dotColor, newer.dotColor);
  first(dotShape, newer.dotShape);
  first(dotSize, newer.dotSize);
  first(listNumeralStyle, newer.listNumeralStyle);
}

QString blockTypeOf(const DocumentNode& node) {
  const MetadataValue* value = node.metadata().find(QStringLiteral("blockType"));
  if (!value) return {};
  const auto* named = exactCast<NamedTextAttribution>(value->asAttribution());
  // A block type that is missing or held by another attribution class ends up as an empty string,
  // which no selector with a block type accepts.
  return named ? named->name() : QString();
}

const QString& BlockSelector::Subject::blockType() {
  // Computed on first use and not refreshed, like the other two lookups, so a Subject must not be
  // kept across a change to the document.
  if (!blockType_) blockType_ = blockTypeOf(node_);
  return *blockType_;
}

bool BlockSelector::Subject::isLast() {
  if (!last_) {
    const NodePtr lastNode = document_.lastNode();
    last_ = lastNode && lastNode->id() == node_.id();
  }
  return *last_;
}

const std::optional<QString>& BlockSelector::Subject::precedingBlockType() {
  // An empty result is a valid answer, since the first node has nothing before it. The separate
  // flag keeps that case from being looked up again for each rule.
  if (!precedingRead_) {
    precedingRead_ = true;
    if (const NodePtr before = document_.getNodeBeforeById(node_.id())) preceding_ = blockTypeOf(*before);
  }
  return preceding_;
}

BlockSelector BlockSelector::after(const QString& precedingBlockType) const {
  BlockSelector out(blockType_);
  out.precedingBlockType_ = precedingBlockType;
  return out;
}

BlockSelector BlockSelector::last() const {
  BlockSelector out(blockType_);
  // Carrying the preceding type over lets after(x).last() require both conditions.
  out.precedingBlockType_ = precedingBlockType_;
  out.last_ = true;
  return out;
}

bool BlockSelector::matches(const MutableDocument& document, const DocumentNode& node) const {
  Subject subject(document, node);
  return matches(subject);
}

bool BlockSelector::matches(Subject& subject) const {
  // An empty block type names no node.
  if (blockType_ && (blockType_->isEmpty() || subject.blockType() != *blockType_)) return false;
  if (last_ && !subject.isLast()) return false;
  if (precedingBlockType_) {
    const std::optional<QString>& before = subject.precedingBlockType();
    // The first node of a document fails here whatever type is asked for. A preceding node without
    // a block type reads as empty, and an empty requirement is refused, so the two cannot match
    // each other.
    if (!before || precedingBlockType_->isEmpty() || *before != *precedingBlockType_) return false;
  }
  return true;
}

QString BlockSelector::toString() const {
  // A paragraph selector with a preceding header1 prints as header1 + [paragraph], and one for any
  // type prints as [].
  const QString own = QLatin1Char('[') + blockType_.value_or(QString()) + QLatin1Char(']');
  return precedingBlockType_ ? *precedingBlockType_ + QStringLiteral(" + ") + own : own;
}

// A null builder list becomes an empty one, so inlineWidgetBuilders_ points to a list in every
// sheet.
Stylesheet::Stylesheet(std::vector<StyleRule> rules, InlineTextStyler inlineTextStyler,
                       InlineWidgetBuilders inlineWidgetBuilders, std::optional<EdgeInsets> documentPadding)
    : rules_(std::move(rules)),
      inlineTextStyler_(std::move(inlineTextStyler)),
      inlineWidgetBuilders_(inlineWidgetBuilders ? std::move(inlineWidgetBuilders)
                                                 : std::make_shared<const std::vector<InlineWidgetBuilder>>()),
      documentPadding_(documentPadding) {}

Stylesheet Stylesheet::copyWith(std::optional<EdgeInsets> documentPadding, const std::vector<StyleRule>& addRulesAfter,
                                InlineTextStyler inlineTextStyler) const {
  std::vector<StyleRule> rules = rules_;
  // At the end of the list, added rules override the padding of existing ones, but their maxWidth
  // counts only where no earlier matching rule has set one.
  rules.insert(rules.end(), addRulesAfter.begin(), addRulesAfter.end());
  return Stylesheet(std::move(rules), inlineTextStyler ? std::move(inlineTextStyler) : inlineTextStyler_,
                    inlineWidgetBuilders_, documentPadding);
}

StyleMap Stylesheet::stylesFor(const MutableDocument& document, const DocumentNode& node) const {
  StyleMap styles;
  // Set before the rules run: because cascade() keeps the first value, a rule's own inline styler
  // takes effect only if the sheet has none.
  styles.inlineTextStyler = inlineTextStyler_;
  styles.inlineWidgetBuilders = inlineWidgetBuilders_;
  BlockSelector::Subject subject(document, node);
  for (const StyleRule& rule : rules_) {
    // In the default sheet, a paragraph that follows header1 and ends the document collects left
    // and right 24, then top 24, then top 0, then bottom 96. The result is 24, 24, 0 and 96 for
    // left, right, top and bottom.
    if (rule.selector.matches(subject)) styles.cascade(rule.styler(document, node));
  }
  return styles;
}

TextStyle defaultStyleBuilder(const AttributionSet& attributions) {
  TextStyle style;
  const TextDecorations none;
  for (const AttributionPtr& attribution : attributions) {
    if (const auto* named = exactCast<NamedTextAttribution>(attribution.get())) {
      const QString& name = named->name();
      if (name == QLatin1String("bold")) {
        style.fontWeight = 700;
      } else if (name == QLatin1String("italics")) {
        style.italic = true;
      } else if (name == QLatin1String("underline")) {
        // Adds to the decorations already set, so text marked with underline and strikethrough
        // gets both lines.
        style.decoration = style.decoration.value_or(none).with(TextDecoration::underline);
      } else if (name == QLatin1String("strikethrough")) {
        style.decoration = style.decoration.value_or(none).with(TextDecoration::lineThrough);
      }
    } else if (const auto* script = exactCast<ScriptAttribution>(attribution.get())) {
      if (script->kind() == QLatin1String("superscript")) style.verticalAlignment = TextVerticalAlignment::superscript;
      if (script->kind() == QLatin1String("subscript")) style.verticalAlignment = TextVerticalAlignment::subscript;
    } else if (exactCast<LinkAttribution>(attribution.get())) {
      style.color = QColor::fromRgba(0xFF03A9F4);
      style.decoration = TextDecorations(TextDecoration::underline);
    }
  }
  return style;
}

TextStyle defaultInlineTextStyler(const AttributionSet& attributions, const TextStyle& base) {
  return base.merge(defaultStyleBuilder(attributions));
}


namespace {

StyleRule stylesheetConstantRule(BlockSelector selector, StyleMap styles) {
  // Built once: every call hands out the same values.
  return {std::move(selector), [styles = std::move(styles)](const MutableDocument&, const DocumentNode&) { return styles; }};
}

TextStyle stylesheetHeaderStyle(double size) {
  TextStyle style;
  style.color = QColor::fromRgba(0xFF333333);
  style.fontSize = size;
  style.fontWeight = 700;
  return style;
}

StyleMap stylesheetTopPadding(double top) {
  StyleMap styles;
  // Only top is set. The other sides stay unset, not zero, so the side padding from the rule for
  // all nodes survives the cascade.
  styles.padding = CascadingPadding{std::nullopt, std::nullopt, top, std::nullopt};
  return styles;
}

}  // namespace

const std::shared_ptr<const Stylesheet>& defaultStylesheet() {
  // Built on the first call and then shared; C++ guarantees that concurrent first calls run the
  // initialiser once.
  static const std::shared_ptr<const Stylesheet> sheet = [] {
    std::vector<StyleRule> rules;
    {
      StyleMap s;
      // This rule matches every node and comes first, so its maxWidth stands against the rules
      // after it.
      s.maxWidth = 640;
      s.padding = CascadingPadding{24.0, 24.0, std::nullopt, std::nullopt};
      TextStyle text;
      text.color = QColor::fromRgba(0xFF000000);
      text.fontSize = 18;
      text.lineHeight = 1.4;
      s.textStyle = text;
      rules.push_back(stylesheetConstantRule(BlockSelector::all(), s));
    }
    const std::pair<const char*, double> headers[] = {{"header1", 38}, {"header2", 26}, {"header3", 22}};
    const double headerTops[] = {40, 32, 28};
    // The index pairs each header with its top padding, so both arrays must keep the same order
    // and the bound must match their length.
    for (int i = 0; i < 3; ++i) {
      StyleMap s = stylesheetTopPadding(headerTops[i]);
      s.textStyle = stylesheetHeaderStyle(headers[i].second);
      rules.push_back(stylesheetConstantRule(BlockSelector(QString::fromLatin1(headers[i].first)), s));
    }
    rules.push_back(stylesheetConstantRule(BlockSelector(QStringLiteral("paragraph")), stylesheetTopPadding(24)));
    // These exceptions must follow the general paragraph rule. The later top wins, so a paragraph
    // under a header goes from 24 to 0; in the reverse order it would end at 24.
    for (const auto& header : headers) {
      rules.push_back(stylesheetConstantRule(
          BlockSelector(QStringLiteral("paragraph")).after(QString::fromLatin1(header.first)), stylesheetTopPadding(0)));
    }
    rules.push_back(stylesheetConstantRule(BlockSelector(QStringLiteral("listItem")), stylesheetTopPadding(24)));
    {
      // No padding is set here, so a blockquote has only the side padding of the first rule, plus
      // the bottom padding below when it is the last node.
      StyleMap s;
      TextStyle text;
      text.color = QColor::fromRgba(0xFF9E9E9E);
      text.fontSize = 20;
      text.fontWeight = 700;
      text.lineHeight = 1.4;
      s.textStyle = text;
      rules.push_back(stylesheetConstantRule(BlockSelector(QStringLiteral("blockquote")), s));
    }
    {
      StyleMap s;
      // Only bottom is set, so the last node keeps the top and side padding of its block type and
      // gains 96 beneath it.
      s.padding = CascadingPadding{std::nullopt, std::nullopt, std::nullopt, 96.0};
      rules.push_back(stylesheetConstantRule(BlockSelector::all().last(), s));
    }
    auto builders = std::make_shared<const std::vector<InlineWidgetBuilder>>(
        std::vector<InlineWidgetBuilder>{inlineNetworkImageBuilder, inlineAssetImageBuilder});
    return std::make_shared<const Stylesheet>(std::move(rules), defaultInlineTextStyler, std::move(builders));
  }();
  return sheet;
}

}  // namespace tellwick::editor
