/*
 * Builds the view model family from one abstract base with the layout fields and two independent
 * bases, one for text and one for a block's selection. A concrete class joins the layout base with
 * at most one of the others and supplies typeName and copy. The usual path is construct, copy,
 * applyStyles on the copy, then equals against the earlier result. A new drawn field therefore
 * needs a place in equals, and a new text field also needs one in internalCopyInto.
 */
#pragma once

// The component view models: a small record per node of exactly what its
// component draws. Builders make them; style phases copy and fill them; the
// layout rebuilds a component only when its view model stops being equal.
// Held as pointers to const once a phase has finished with them, so a
// stored phase output is never changed by a later run.

#include "brava_editor/core/document_node.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/presentation/layout_single_column/stylesheet.h"

#include <QDateTime>
#include <memory>
#include <optional>
#include <vector>

namespace tellwick::editor {

// Declared ahead so that the two pointer aliases can appear inside the class's own method
// signatures.
class SingleColumnLayoutComponentViewModel;
using ComponentViewModelPtr = std::shared_ptr<const SingleColumnLayoutComponentViewModel>;
using MutableComponentViewModelPtr = std::shared_ptr<SingleColumnLayoutComponentViewModel>;

// Cannot be made directly: typeName and copy are pure, and the constructor is protected.
class SingleColumnLayoutComponentViewModel {
 public:
  // Derived objects are handled through pointers to this class, so destruction has to reach the
  // derived members.
  virtual ~SingleColumnLayoutComponentViewModel() = default;

  QString nodeId;
  // Usually the result of createdAtOf; none when the node has no readable date. It takes part in
  // equals and hash.
  std::optional<QDateTime> createdAt;
  std::optional<double> maxWidth;  // none: unbounded
  EdgeInsets padding;
  double opacity = 1.0;

  virtual QString typeName() const = 0;
  // Returns a pointer to non-const so that the caller can change the copy before sharing it as
  // const. The source stays as it was.
  virtual MutableComponentViewModelPtr copy() const = 0;
  // The base version sets width, padding and opacity. An override must call it, or those three
  // keep their old values.
  virtual void applyStyles(const StyleMap& styles);
  // Same class and equal compared fields; see each class for its fields.
  virtual bool equals(const SingleColumnLayoutComponentViewModel& other) const;
  // Must agree with equals: two view models that are equal have to return the same value. An
  // override of one calls for a matching override of the other.
  virtual std::size_t hash() const;

 protected:
  SingleColumnLayoutComponentViewModel(QString id, std::optional<QDateTime> created)
      : nodeId(std::move(id)), createdAt(std::move(created)) {}
  // Protected, so code outside the family cannot copy through a base reference and lose the
  // derived fields. The derived classes' implicit copy constructors still use it.
  SingleColumnLayoutComponentViewModel(const SingleColumnLayoutComponentViewModel&) = default;
  SingleColumnLayoutComponentViewModel& operator=(const SingleColumnLayoutComponentViewModel&) = default;
};

// Dispatches on the dynamic type of a, so comparing through base references still covers the
// derived fields.
inline bool operator==(const SingleColumnLayoutComponentViewModel& a, const SingleColumnLayoutComponentViewModel& b) {
  return a.equals(b);
}
// Two empty pointers are equal; the same object is equal without a look.
inline bool sameViewModel(const ComponentViewModelPtr& a, const ComponentViewModelPtr& b) {
  // The pointer test comes first and also settles the case of two nulls; equals then runs only
  // when both point at something.
  return a == b || (a && b && a->equals(*b));
}

// The selection share and colour of block nodes (rules, images, the app's blocks).
class SelectionAwareViewModelMixin {
 public:
  virtual ~SelectionAwareViewModelMixin() = default;
  std::optional<DocumentNodeSelection> selection;
  QColor selectionColor = Qt::transparent;

 protected:
  // Covers only the two fields above. The caller checks the type first and adds its own fields.
  bool selectionEquals(const SelectionAwareViewModelMixin& other) const;
  std::size_t selectionHash() const;
};

// The text fields of paragraphs, blockquotes and list items.
class TextComponentViewModel {
 public:
  virtual ~TextComponentViewModel() = default;

  // The constructors of the text classes fill this in; the remaining fields start from their
  // defaults.
  SpannedText text;
  // Neither this builder nor the inline widget builders take part in equality, so a change in them
  // alone leaves two view models equal.
  AttributionStyleBuilder textStyleBuilder;
  InlineWidgetBuilders inlineWidgetBuilders;
  TextDirection textDirection = TextDirection::ltr;
  TextAlignment textAlignment = TextAlignment::left;
  // A selection inside the text, compared by value; block nodes use the separate document
  // selection of SelectionAwareViewModelMixin.
  std::optional<TextNodeSelection> selection;
  QColor selectionColor = Qt::transparent;
  bool highlightWhenEmpty = false;

  // Drawn only while showComposingRegionUnderline is also true.
  std::optional<TextRange> composingRegion;
  bool showComposingRegionUnderline = false;
  // Left out of textViewModelEquals and the hash, unlike the spelling and grammar styles below.
  UnderlineStylePtr composingRegionUnderlineStyle = defaultComposingRegionUnderlineStyle();
  std::vector<TextRange> spellingErrors;
  // Compared by pointer, so giving every view model a freshly made but identical style would make
  // them all unequal.
  UnderlineStylePtr spellingErrorUnderlineStyle = defaultSpellingErrorUnderlineStyle();
  std::vector<TextRange> grammarErrors;
  UnderlineStylePtr grammarErrorUnderlineStyle = defaultGrammarErrorUnderlineStyle();
  std::vector<CustomUnderline> customUnderlines;
  // While this is none, createUnderlines skips every entry of customUnderlines.
  std::optional<CustomUnderlineStyles> customUnderlineStyles;

  // Custom, composing, spelling, grammar: the entries that have ranges.
  std::vector<Underlines> createUnderlines() const;

 protected:
  // Every text field but the custom underline styles, which a copy leaves none.
  void internalCopyInto(TextComponentViewModel& into) const;
  // Meant to be called from a derived applyStyles, after the layout base has taken its part of the
  // same map.
  void applyTextStyles(const StyleMap& styles);
  // Compares text fields only and does no type check, so the layout base's equals has to run
  // before it.
  bool textViewModelEquals(const TextComponentViewModel& other) const;
  std::size_t textViewModelHashCode() const;
};

// The style builder of a view model no stylesheet has styled yet: size 16, line height 1.0.
TextStyle noStyleBuilder(const AttributionSet& attributions);

// The two bases have no common ancestor, so the object holds one copy of each and a static_cast
// from the layout base can find the whole paragraph.
class ParagraphComponentViewModel final : public SingleColumnLayoutComponentViewModel, public TextComponentViewModel {
 public:
  ParagraphComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt, SpannedText text)
      : SingleColumnLayoutComponentViewModel(std::move(nodeId), std::move(createdAt)) {
    // The parameter hides the member of the same name, and the member belongs to a base class, so
    // it is assigned here through this and not in the initialiser list.
    this->text = std::move(text);
  }
  // May be null; equality then needs the other one to be null too.
  AttributionPtr blockType;
  int indent = 0;

  QString typeName() const override { return QStringLiteral("ParagraphComponentViewModel"); }
  MutableComponentViewModelPtr copy() const override;
  void applyStyles(const StyleMap& styles) override;
  bool equals(const SingleColumnLayoutComponentViewModel& other) const override;
  std::size_t hash() const override;
};

class BlockquoteComponentViewModel final : public SingleColumnLayoutComponentViewModel, public TextComponentViewModel {
 public:
  BlockquoteComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt, SpannedText text)
      : SingleColumnLayoutComponentViewModel(std::move(nodeId), std::move(createdAt)) {
    this->text = std::move(text);
    // Runs after the base class has set the general default and replaces it. A style map with its
    // own spelling style can still override this one.
    spellingErrorUnderlineStyle = defaultBlockquoteSpellingErrorUnderlineStyle();
  }
  int indent = 0;
  QColor backgroundColor = Qt::transparent;
  BorderRadius borderRadius;

  QString typeName() const override { return QStringLiteral("BlockquoteComponentViewModel"); }
  MutableComponentViewModelPtr copy() const override;
  void applyStyles(const StyleMap& styles) override;
  bool equals(const SingleColumnLayoutComponentViewModel& other) const override;
  std::size_t hash() const override;
};

// Common part of the two list classes. It leaves typeName and copy pure, so an item is always one
// of the derived kinds.
class ListItemComponentViewModel : public SingleColumnLayoutComponentViewModel, public TextComponentViewModel {
 public:
  int indent = 0;

  void applyStyles(const StyleMap& styles) override;
  bool equals(const SingleColumnLayoutComponentViewModel& other) const override;
  std::size_t hash() const override;

 protected:
  // The indent parameter has another name than the member, and the text is assigned in the body
  // because it belongs to a base class.
  ListItemComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt, SpannedText text, int indentLevel)
      : SingleColumnLayoutComponentViewModel(std::move(nodeId), std::move(createdAt)), indent(indentLevel) {
    this->text = std::move(text);
  }
};

// A plain value, compared field by field by the defaulted operator.
struct ListItemDotStyle {
  std::optional<QColor> color;  // none: the item's text colour
  BoxShape shape = BoxShape::circle;
  QSizeF size = QSizeF(4, 4);

  // An empty argument means keep the current value, so a set colour cannot be turned back to none
  // this way. Passing only a 6 by 6 size to a default style gives a 6 by 6 circle with no colour
  // of its own.
  ListItemDotStyle copyWith(std::optional<QColor> newColor, std::optional<BoxShape> newShape,
                            std::optional<QSizeF> newSize) const {
    return {newColor ? newColor : color, newShape.value_or(shape), newSize.value_or(size)};
  }
  friend bool operator==(const ListItemDotStyle&, const ListItemDotStyle&) = default;
};

class OrderedListItemComponentViewModel final : public ListItemComponentViewModel {
 public:
  OrderedListItemComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt, SpannedText text, int indent,
                                    int ordinal)
      : ListItemComponentViewModel(std::move(nodeId), std::move(createdAt), std::move(text), indent),
        ordinalValue(ordinal) {}
  // Given by whoever builds the item; nothing in this class counts it.
  int ordinalValue = 0;
  OrderedListNumeralStyle numeralStyle = OrderedListNumeralStyle::arabic;

  QString typeName() const override { return QStringLiteral("OrderedListItemComponentViewModel"); }
  MutableComponentViewModelPtr copy() const override;
  void applyStyles(const StyleMap& styles) override;
  bool equals(const SingleColumnLayoutComponentViewModel& other) const override;
  std::size_t hash() const override;
};

class UnorderedListItemComponentViewModel final : public ListItemComponentViewModel {
 public:
  UnorderedListItemComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt, SpannedText text, int indent)
      : ListItemComponentViewModel(std::move(nodeId), std::move(createdAt), std::move(text), indent) {}
  // Starts as a 4 by 4 circle without its own colour, and applyStyles merges changes into it.
  ListItemDotStyle dotStyle;

  QString typeName() const override { return QStringLiteral("UnorderedListItemComponentViewModel"); }
  MutableComponentViewModelPtr copy() const override;
  void applyStyles(const StyleMap& styles) override;
  bool equals(const SingleColumnLayoutComponentViewModel& other) const override;
  std::size_t hash() const override;
};

// Has no applyStyles of its own, so a style map reaches only its width, padding and opacity.
class HorizontalRuleComponentViewModel final : public SingleColumnLayoutComponentViewModel,
                                               public SelectionAwareViewModelMixin {
 public:
  HorizontalRuleComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt)
      : SingleColumnLayoutComponentViewModel(std::move(nodeId), std::move(createdAt)) {}

  QString typeName() const override { return QStringLiteral("HorizontalRuleComponentViewModel"); }
  MutableComponentViewModelPtr copy() const override;
  bool equals(const SingleColumnLayoutComponentViewModel& other) const override;
  std::size_t hash() const override;
};

class ImageComponentViewModel final : public SingleColumnLayoutComponentViewModel, public SelectionAwareViewModelMixin {
 public:
  ImageComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt, QString url)
      : SingleColumnLayoutComponentViewModel(std::move(nodeId), std::move(createdAt)), imageUrl(std::move(url)) {}
  // Kept as text and compared as text; loading is left to others.
  QString imageUrl;

  QString typeName() const override { return QStringLiteral("ImageComponentViewModel"); }
  MutableComponentViewModelPtr copy() const override;
  bool equals(const SingleColumnLayoutComponentViewModel& other) const override;
  std::size_t hash() const override;
};

// Drawn for nodes no other builder takes.
class UnknownComponentViewModel final : public SingleColumnLayoutComponentViewModel {
 public:
  UnknownComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt)
      : SingleColumnLayoutComponentViewModel(std::move(nodeId), std::move(createdAt)) {}

  // Does not follow the class name, so code that looks for this kind by name has to use this exact
  // string.
  QString typeName() const override { return QStringLiteral("_UnknownViewModel"); }
  MutableComponentViewModelPtr copy() const override;
};

// The node's "createdAt" when it holds an ISO 8601 date-time; none otherwise.
std::optional<QDateTime> createdAtOf(const DocumentNode& node);

}  // namespace tellwick::editor
