/*
 * Fills component view models from a style map, copies them, and compares and hashes what they
 * draw. The overrides of applyStyles, equals and hash run the base class version first and then
 * add their own text, selection or block fields. The downcasts in the equals overrides rest on
 * that order, because the base version checks that both objects have the same dynamic type. Text
 * view models also share their styles: applyTextStyles takes them from a small per-thread store,
 * so many paragraphs can point at one style object. A field added to equals may be added to hash,
 * but a field in hash must also be in equals.
 */
#include "brava_editor/presentation/view_models.h"

#include <cmath>
#include <memory>
#include <limits>

namespace tellwick::editor {

namespace {

std::size_t viewModelDoubleHash(double v) { return std::hash<double>()(v); }

// Depends on the order of the ranges as well as their values, which matches how vectors compare.
// An empty list gives 0; one range from 2 to 5 gives 1 * 31 + 2 * 7 + 5 = 50.
std::size_t viewModelRangesHash(const std::vector<TextRange>& ranges) {
  std::size_t h = ranges.size();
  for (const TextRange& r : ranges) h = h * 31 + static_cast<std::size_t>(r.start) * 7 + static_cast<std::size_t>(r.end);
  return h;
}

// Runs the copy constructor of the concrete class T, so the copy keeps its dynamic type and
// fields. The copy methods pass *this, which makes T their own class.
template <class T>
std::shared_ptr<T> viewModelCopyOf(const T& from) {
  return std::make_shared<T>(from);
}

}  // namespace

// Ignores the attributions, so all text gets the same style. applyTextStyles also calls it for a
// base style when the style map brings none.
TextStyle noStyleBuilder(const AttributionSet&) {
  TextStyle style;
  style.fontSize = 16;
  style.lineHeight = 1.0;
  return style;
}

std::optional<QDateTime> createdAtOf(const DocumentNode& node) {
  const MetadataValue* value = node.metadata().find(QStringLiteral("createdAt"));
  // A missing entry and an entry that is not a string both count as no date.
  if (!value || !value->asString()) return std::nullopt;
  QDateTime at = QDateTime::fromString(*value->asString(), Qt::ISODateWithMs);
  // A string that does not parse gives an invalid QDateTime, turned into none here so that callers
  // have one absent case to test.
  if (!at.isValid()) return std::nullopt;
  return at;
}

// All three fields are overwritten on each run, so a value from an earlier style map does not
// survive when the new one leaves it out.
void SingleColumnLayoutComponentViewModel::applyStyles(const StyleMap& styles) {
  // An absent width is written as infinity, not left as none. A styled and an unstyled view model
  // therefore differ in this field even though both are unbounded.
  maxWidth = styles.maxWidth.value_or(std::numeric_limits<double>::infinity());
  padding = styles.padding ? styles.padding->toEdgeInsets() : EdgeInsets{};
  opacity = styles.opacity.value_or(1.0);
}

bool SingleColumnLayoutComponentViewModel::equals(const SingleColumnLayoutComponentViewModel& other) const {
  // typeid looks at the dynamic type through the virtual table. Without this test a paragraph
  // could be cast to a blockquote by an override that runs next.
  return typeid(*this) == typeid(other) && nodeId == other.nodeId && createdAt == other.createdAt &&
         maxWidth == other.maxWidth && padding == other.padding && opacity == other.opacity;
}

std::size_t SingleColumnLayoutComponentViewModel::hash() const {
  // An absent width adds a fixed constant and an absent date adds 0. Different view models may
  // share a hash, so a match must still be confirmed with equals.
  return qHash(nodeId) ^ (createdAt ? qHash(*createdAt) : 0) ^ (maxWidth ? viewModelDoubleHash(*maxWidth) : 0x3b) ^
         padding.hash() ^ viewModelDoubleHash(opacity);
}

bool SelectionAwareViewModelMixin::selectionEquals(const SelectionAwareViewModelMixin& other) const {
  return selection == other.selection && selectionColor == other.selectionColor;
}

std::size_t SelectionAwareViewModelMixin::selectionHash() const {
  // Uses the same two fields as selectionEquals, so equal selections and colours hash alike.
  return (selection ? selection->hash() : 0x5e) ^ static_cast<std::size_t>(selectionColor.rgba());
}

std::vector<Underlines> TextComponentViewModel::createUnderlines() const {
  // Entries are appended group by group, and the order of the result follows from that. One styled
  // custom underline and two spelling errors give two entries: the first with one range, the
  // second with both error ranges.
  std::vector<Underlines> out;
  if (customUnderlineStyles) {
    for (const CustomUnderline& underline : customUnderlines) {
      // A custom underline whose type has no style is skipped, so it leaves no entry behind.
      if (UnderlineStylePtr style = customUnderlineStyles->styleFor(underline.type)) {
        out.push_back({style, {underline.range}});
      }
    }
  }
  // Both are needed: an open region with the flag off draws nothing, and so does the flag without
  // a region.
  if (composingRegion && showComposingRegionUnderline) out.push_back({composingRegionUnderlineStyle, {*composingRegion}});
  if (!spellingErrors.empty()) out.push_back({spellingErrorUnderlineStyle, spellingErrors});
  if (!grammarErrors.empty()) out.push_back({grammarErrorUnderlineStyle, grammarErrors});
  return out;
}

void TextComponentViewModel::internalCopyInto(TextComponentViewModel& into) const {
  // SpannedText is implicitly shared: the copy costs a pointer.
  into.text = text;
  // Copying the builder copies the closure but not the style behind it, since the closure made by
  // applyTextStyles holds a shared pointer.
  into.textStyleBuilder = textStyleBuilder;
  into.inlineWidgetBuilders = inlineWidgetBuilders;
  into.textDirection = textDirection;
  into.textAlignment = textAlignment;
  into.selection = selection;
  into.selectionColor = selectionColor;
  into.highlightWhenEmpty = highlightWhenEmpty;
  into.composingRegion = composingRegion;
  into.showComposingRegionUnderline = showComposingRegionUnderline;
  into.composingRegionUnderlineStyle = composingRegionUnderlineStyle;
  into.spellingErrors = spellingErrors;
  into.spellingErrorUnderlineStyle = spellingErrorUnderlineStyle;
  into.grammarErrors = grammarErrors;
  into.grammarErrorUnderlineStyle = grammarErrorUnderlineStyle;
  into.customUnderlines = customUnderlines;
  // This is the one field that ends up different from the source. The copy draws no custom
  // underlines until applyTextStyles sets the styles again, even though customUnderlines itself is
  // carried over.
  into.customUnderlineStyles.reset();
}

namespace {

// The styler and the base style of a text style builder.
struct HeldTextStyle {
  // May be empty; applyTextStyles then makes a builder that returns the base style for any
  // attributions.
  InlineTextStyler styler;
  TextStyle base;
};

// One held style for every paragraph of the same style: a book's paragraphs
// share a few. A styler that is a plain function (the stylesheets' own) is
// known by its address; any other is held anew each time.
std::shared_ptr<const HeldTextStyle> heldTextStyle(const InlineTextStyler& styler, TextStyle base) {
  using Plain = TextStyle (*)(const AttributionSet&, const TextStyle&);
  // target gives null when the styler holds something other than a plain function, such as a
  // lambda with captures. Only a function address can be compared to tell whether two stylers are
  // the same.
  const Plain* plain = styler ? styler.target<Plain>() : nullptr;
  if (styler && !plain) return std::make_shared<const HeldTextStyle>(HeldTextStyle{styler, std::move(base)});
  // A missing styler has the null key, so styles without a styler are shared too, as long as their
  // base styles are equal.
  const Plain key = plain ? *plain : nullptr;
  struct Entry {
    Plain styler;
    std::shared_ptr<const HeldTextStyle> held;
  };
  // The newest few, on the thread that styles.
  thread_local std::vector<Entry> recent;
  // Both the function and the base style must match; the same styler over another base is a
  // different entry. The scan is linear, over at most 16 entries.
  for (const Entry& entry : recent) {
    if (entry.styler == key && entry.held->base == base) return entry.held;
  }
  auto held = std::make_shared<const HeldTextStyle>(HeldTextStyle{styler, std::move(base)});
  // The oldest entry makes room: a 17th distinct style drops the first. Builders that already
  // share the dropped style keep it alive through their own pointers, and a later request for it
  // makes a new object.
  if (recent.size() >= 16) recent.erase(recent.begin());
  recent.push_back({key, held});
  return held;
}

}  // namespace

void TextComponentViewModel::applyTextStyles(const StyleMap& styles) {
  // Absent values here keep what the view model already has, unlike in the layout base, where they
  // fall back to defaults.
  if (styles.textAlign) textAlignment = *styles.textAlign;
  // The styler and the base style are held once and shared by every copy of
  // the builder: each view model's copy, and each component's, would
  // otherwise copy a whole style, once per paragraph of the book.
  auto held = heldTextStyle(styles.inlineTextStyler, styles.textStyle.value_or(noStyleBuilder({})));
  // Tested before the move below: the closure takes the pointer over, and held is empty
  // afterwards.
  if (held->styler) {
    textStyleBuilder = [held = std::move(held)](const AttributionSet& attributions) {
      return held->styler(attributions, held->base);
    };
  } else {
    // The parameter is ignored, so attributions do not change the look when there is no styler.
    textStyleBuilder = [held = std::move(held)](const AttributionSet&) { return held->base; };
  }
  // These two are replaced even when the style map has none, so builders and custom underline
  // styles from an earlier run are cleared.
  inlineWidgetBuilders = styles.inlineWidgetBuilders;
  customUnderlineStyles = styles.customUnderlineStyles;
  // The underline styles are pointers, and a null one in the map keeps the default or the style
  // set before.
  if (styles.composingRegionUnderlineStyle) composingRegionUnderlineStyle = styles.composingRegionUnderlineStyle;
  if (styles.showComposingRegionUnderline) showComposingRegionUnderline = *styles.showComposingRegionUnderline;
  if (styles.spellingErrorUnderlineStyle) spellingErrorUnderlineStyle = styles.spellingErrorUnderlineStyle;
  if (styles.grammarErrorUnderlineStyle) grammarErrorUnderlineStyle = styles.grammarErrorUnderlineStyle;
}

bool TextComponentViewModel::textViewModelEquals(const TextComponentViewModel& other) const {
  // Two absent selections are equal, one absent is not. The values are compared through equals and
  // only when both exist, so neither optional is read while empty.
  auto sameSelection = [](const std::optional<TextNodeSelection>& a, const std::optional<TextNodeSelection>& b) {
    return a.has_value() == b.has_value() && (!a || a->equals(*b));
  };
  // The spelling and grammar styles compare by identity; the defaults are shared.
  return text == other.text && textDirection == other.textDirection && textAlignment == other.textAlignment &&
         sameSelection(selection, other.selection) && selectionColor == other.selectionColor &&
         highlightWhenEmpty == other.highlightWhenEmpty &&
         spellingErrorUnderlineStyle == other.spellingErrorUnderlineStyle &&
         grammarErrorUnderlineStyle == other.grammarErrorUnderlineStyle && composingRegion == other.composingRegion &&
         showComposingRegionUnderline == other.showComposingRegionUnderline &&
         customUnderlines == other.customUnderlines && spellingErrors == other.spellingErrors &&
         grammarErrors == other.grammarErrors;
}

std::size_t TextComponentViewModel::textViewModelHashCode() const {
  // The small enum values are shifted so that they fall on different bits. Grammar ranges are
  // shifted by one because the same ranges in both error lists would otherwise cancel out under
  // xor. Custom underlines add only their number, which is enough for equal lists to hash alike.
  return text.hash() ^ (static_cast<std::size_t>(textDirection) << 3) ^ (static_cast<std::size_t>(textAlignment) << 5) ^
         (selection ? selection->hash() : 0x71) ^ static_cast<std::size_t>(selectionColor.rgba()) ^
         (highlightWhenEmpty ? 0x100 : 0) ^ std::hash<const void*>()(spellingErrorUnderlineStyle.get()) ^
         std::hash<const void*>()(grammarErrorUnderlineStyle.get()) ^
         (composingRegion ? static_cast<std::size_t>(composingRegion->start * 13 + composingRegion->end) : 0x29) ^
         (showComposingRegionUnderline ? 0x200 : 0) ^ customUnderlines.size() ^ viewModelRangesHash(spellingErrors) ^
         (viewModelRangesHash(grammarErrors) << 1);
}

// Paragraph.

MutableComponentViewModelPtr ParagraphComponentViewModel::copy() const {
  // The copy constructor already brings the block type, the indent and the layout fields along.
  // internalCopyInto then goes over the text fields and drops the custom underline styles.
  auto out = viewModelCopyOf(*this);
  internalCopyInto(*out);
  return out;
}

void ParagraphComponentViewModel::applyStyles(const StyleMap& styles) {
  SingleColumnLayoutComponentViewModel::applyStyles(styles);
  applyTextStyles(styles);
}

bool ParagraphComponentViewModel::equals(const SingleColumnLayoutComponentViewModel& other) const {
  if (!SingleColumnLayoutComponentViewModel::equals(other)) return false;
  const auto& o = static_cast<const ParagraphComponentViewModel&>(other);
  // The same pointer, two nulls included, is equal at once; two separate attributions are compared
  // by value, and a null never equals a set one.
  const bool sameBlockType = blockType == o.blockType || (blockType && o.blockType && blockType->equals(*o.blockType));
  return textViewModelEquals(o) && sameBlockType && indent == o.indent;
}

std::size_t ParagraphComponentViewModel::hash() const {
  // A null block type adds 0. The multiplication binds tighter than xor, so the indent is spread
  // over more bits before it is mixed in: indent 2 adds 0x13c6e.
  return SingleColumnLayoutComponentViewModel::hash() ^ textViewModelHashCode() ^ (blockType ? blockType->hash() : 0) ^
         static_cast<std::size_t>(indent) * 0x9e37;
}

// Blockquote.

MutableComponentViewModelPtr BlockquoteComponentViewModel::copy() const {
  auto out = viewModelCopyOf(*this);
  internalCopyInto(*out);
  return out;
}

void BlockquoteComponentViewModel::applyStyles(const StyleMap& styles) {
  SingleColumnLayoutComponentViewModel::applyStyles(styles);
  applyTextStyles(styles);
  // Without a colour in the styles the background goes back to transparent, and the radius
  // likewise to its default, so restyling leaves nothing of an older block look.
  backgroundColor = styles.backgroundColor.value_or(QColor(Qt::transparent));
  borderRadius = styles.borderRadius.value_or(BorderRadius{});
}

bool BlockquoteComponentViewModel::equals(const SingleColumnLayoutComponentViewModel& other) const {
  if (!SingleColumnLayoutComponentViewModel::equals(other)) return false;
  const auto& o = static_cast<const BlockquoteComponentViewModel&>(other);
  // Reached once the base has confirmed the type; the background and the radius belong to the
  // comparison because they change the drawn block without touching its text.
  return textViewModelEquals(o) && indent == o.indent && backgroundColor == o.backgroundColor &&
         borderRadius == o.borderRadius;
}

std::size_t BlockquoteComponentViewModel::hash() const {
  return SingleColumnLayoutComponentViewModel::hash() ^ textViewModelHashCode() ^
         static_cast<std::size_t>(indent) * 0x9e37 ^ static_cast<std::size_t>(backgroundColor.rgba()) ^
         viewModelDoubleHash(borderRadius.radius);
}

// List items.

void ListItemComponentViewModel::applyStyles(const StyleMap& styles) {
  SingleColumnLayoutComponentViewModel::applyStyles(styles);
  applyTextStyles(styles);
}

// Serves both list classes. Their overrides call it first and rely on the type check it passes on
// from the layout base.
bool ListItemComponentViewModel::equals(const SingleColumnLayoutComponentViewModel& other) const {
  if (!SingleColumnLayoutComponentViewModel::equals(other)) return false;
  const auto& o = static_cast<const ListItemComponentViewModel&>(other);
  return textViewModelEquals(o) && indent == o.indent;
}

std::size_t ListItemComponentViewModel::hash() const {
  return SingleColumnLayoutComponentViewModel::hash() ^ textViewModelHashCode() ^ static_cast<std::size_t>(indent) * 0x9e37;
}

MutableComponentViewModelPtr OrderedListItemComponentViewModel::copy() const {
  auto out = viewModelCopyOf(*this);
  internalCopyInto(*out);
  return out;
}

void OrderedListItemComponentViewModel::applyStyles(const StyleMap& styles) {
  ListItemComponentViewModel::applyStyles(styles);
  // An absent numeral style keeps the current one, which starts out as arabic.
  if (styles.listNumeralStyle) numeralStyle = *styles.listNumeralStyle;
}

bool OrderedListItemComponentViewModel::equals(const SingleColumnLayoutComponentViewModel& other) const {
  if (!ListItemComponentViewModel::equals(other)) return false;
  const auto& o = static_cast<const OrderedListItemComponentViewModel&>(other);
  // The ordinal is compared because an item inserted earlier in a list can change this item's
  // number while its text stays the same.
  return ordinalValue == o.ordinalValue && numeralStyle == o.numeralStyle;
}

std::size_t OrderedListItemComponentViewModel::hash() const {
  // The ordinal is moved above the low bits used by the numeral style: ordinal 3 adds 384.
  return ListItemComponentViewModel::hash() ^ (static_cast<std::size_t>(ordinalValue) << 7) ^
         static_cast<std::size_t>(numeralStyle);
}

MutableComponentViewModelPtr UnorderedListItemComponentViewModel::copy() const {
  auto out = viewModelCopyOf(*this);
  internalCopyInto(*out);
  return out;
}

void UnorderedListItemComponentViewModel::applyStyles(const StyleMap& styles) {
  ListItemComponentViewModel::applyStyles(styles);
  // Merges field by field over the current dot style, so a map that sets only a size leaves the
  // colour and the shape alone.
  dotStyle = dotStyle.copyWith(styles.dotColor, styles.dotShape, styles.dotSize);
}

bool UnorderedListItemComponentViewModel::equals(const SingleColumnLayoutComponentViewModel& other) const {
  return ListItemComponentViewModel::equals(other) &&
         dotStyle == static_cast<const UnorderedListItemComponentViewModel&>(other).dotStyle;
}

std::size_t UnorderedListItemComponentViewModel::hash() const {
  // An absent colour adds 0. The height's hash is shifted by one because a square dot, such as the
  // default 4 by 4, would otherwise cancel itself out.
  return ListItemComponentViewModel::hash() ^ (dotStyle.color ? static_cast<std::size_t>(dotStyle.color->rgba()) : 0) ^
         (static_cast<std::size_t>(dotStyle.shape) << 9) ^ viewModelDoubleHash(dotStyle.size.width()) ^
         (viewModelDoubleHash(dotStyle.size.height()) << 1);
}

// Blocks.

MutableComponentViewModelPtr HorizontalRuleComponentViewModel::copy() const { return viewModelCopyOf(*this); }

// Selecting or deselecting the rule has to make it unequal, since the selection is all it draws
// beyond the layout fields.
bool HorizontalRuleComponentViewModel::equals(const SingleColumnLayoutComponentViewModel& other) const {
  return SingleColumnLayoutComponentViewModel::equals(other) &&
         selectionEquals(static_cast<const HorizontalRuleComponentViewModel&>(other));
}

std::size_t HorizontalRuleComponentViewModel::hash() const {
  return SingleColumnLayoutComponentViewModel::hash() ^ selectionHash();
}

MutableComponentViewModelPtr ImageComponentViewModel::copy() const { return viewModelCopyOf(*this); }

bool ImageComponentViewModel::equals(const SingleColumnLayoutComponentViewModel& other) const {
  if (!SingleColumnLayoutComponentViewModel::equals(other)) return false;
  const auto& o = static_cast<const ImageComponentViewModel&>(other);
  // The address is compared as a string; the picture behind it plays no part.
  return selectionEquals(o) && imageUrl == o.imageUrl;
}

std::size_t ImageComponentViewModel::hash() const {
  return SingleColumnLayoutComponentViewModel::hash() ^ selectionHash() ^ qHash(imageUrl);
}

// Styles, equality and hash come unchanged from the layout base, as this class adds no fields.
MutableComponentViewModelPtr UnknownComponentViewModel::copy() const { return viewModelCopyOf(*this); }

}  // namespace tellwick::editor
