/*
 * Turns document nodes into view models, and view models into components that a column layout can
 * measure and paint. Builders test the runtime class of what they are given and answer null when
 * it isn't theirs, so a caller can go down a list until one accepts. A new component is a holder
 * with little more than its key; content and size come with its first update. The holders cast
 * view models unchecked there and rely on the class test made in createComponent. Where two
 * builders accept the same node, their order in the list decides.
 */
#include "brava_editor/presentation/component_builders.h"

#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/text_tools.h"
#include "brava_editor/presentation/box_components.h"
#include "brava_editor/presentation/image_component.h"
#include "brava_editor/presentation/layout_loggers.h"
#include "brava_editor/presentation/paragraph_component.h"

#include <QPainter>

namespace tellwick::editor {

namespace {

// Fallback alignment: the side where reading starts. List items use it directly, paragraphs only
// when their metadata names no alignment.
TextAlignment buildersDirectionAlignment(TextDirection direction) {
  return direction == TextDirection::rtl ? TextAlignment::right : TextAlignment::left;
}

// A template because the paragraph, blockquote and two list item view models are filled alike; a
// class only needs these three members to fit.
template <class ViewModel>
void buildersFillText(ViewModel& viewModel, TextAlignment alignment, TextDirection direction) {
  viewModel.textStyleBuilder = noStyleBuilder;
  viewModel.textDirection = direction;
  viewModel.textAlignment = alignment;
}

// The level is tested before the message is joined, since this runs on every update of a text
// component and the string would otherwise be built for nothing.
void buildersLogTextComponent(const QString& key) {
  const Logger& log = editorLayoutLog();
  if (log.isLoggable(Level::FINER)) log.finer(QStringLiteral("Building a TextComponent with key: ") + key);
}

// The text-bearing components: one proxy around a text component, updated
// from view models of one class.
template <class Component, class ViewModel>
class BuildersTextHolder final : public LayoutComponent {
 public:
  explicit BuildersTextHolder(QString key) : LayoutComponent(std::move(key)) {}
  QRectF update(const SingleColumnLayoutComponentViewModel& viewModel, double width) override {
    buildersLogTextComponent(componentKey());
    // Unchecked cast: passing a view model of another class is undefined behaviour. A node that
    // turns from paragraph into blockquote changes its view model class and so needs a new holder,
    // not an update of the old one.
    return component_.update(static_cast<const ViewModel&>(viewModel), width);
  }
  QSizeF size() const override { return component_.size(); }
  std::vector<QRectF> repaintParts() const override { return component_.repaintParts(); }
  void paint(QPainter& painter, const QPointF& origin, const QRectF& exposed) const override {
    component_.paint(painter, origin, exposed);
  }
  // Points into this holder, so the pointer must not be kept beyond the holder's life.
  DocumentComponent* documentComponent() override { return &component_; }
  QString description() const override { return QStringLiteral("TextComponent ") + componentKey(); }
  bool releaseShaping() override { return component_.releaseShaping(); }
  // Inline views may be drawn from what arrived later (an image).
  bool canBeMadeAgain() const override { return !component_.text().holdsInlineViews(); }
  const Component& component() const { return component_; }

 private:
  Component component_;
};

// The rule is painted whole whatever area is exposed, and repaint parts and shaping are left to
// the base class.
class BuildersRuleHolder final : public LayoutComponent {
 public:
  explicit BuildersRuleHolder(QString key) : LayoutComponent(std::move(key)) {}
  QRectF update(const SingleColumnLayoutComponentViewModel& viewModel, double width) override {
    return component_.update(static_cast<const HorizontalRuleComponentViewModel&>(viewModel), width);
  }
  QSizeF size() const override { return component_.size(); }
  void paint(QPainter& painter, const QPointF& origin, const QRectF&) const override { component_.paint(painter, origin); }
  DocumentComponent* documentComponent() override { return &component_; }
  QString description() const override { return QStringLiteral("HorizontalRuleComponent ") + componentKey(); }

 private:
  HorizontalRuleComponent component_;
};

class BuildersImageHolder final : public LayoutComponent {
 public:
  BuildersImageHolder(QString key, std::shared_ptr<ImageCache> cache)
      : LayoutComponent(std::move(key)), cache_(std::move(cache)) {
    // A frame that arrives later asks the layout for another update.
    connection_ = QObject::connect(cache_.get(), &ImageCache::imageChanged, cache_.get(), [this](const QString& url) {
      // The cache is shared, so this slot also hears about images of other components; comparing
      // urls keeps those from causing updates here. The callback may be unset.
      if (url == url_ && onNeedsUpdate) onNeedsUpdate();
    });
  }
  // The connection's context object is the cache, not this holder, so Qt would keep calling the
  // lambda with a dangling `this` if it were not disconnected here.
  ~BuildersImageHolder() override { QObject::disconnect(connection_); }
  QRectF update(const SingleColumnLayoutComponentViewModel& viewModel, double width) override {
    const auto& image = static_cast<const ImageComponentViewModel&>(viewModel);
    // Stored before the component is given the cache, so a change signalled during that call is
    // compared with the new url and not the previous one.
    url_ = image.imageUrl;
    return component_.update(image, width, *cache_);
  }
  QSizeF size() const override { return component_.size(); }
  void paint(QPainter& painter, const QPointF& origin, const QRectF&) const override { component_.paint(painter, origin); }
  DocumentComponent* documentComponent() override { return &component_; }
  QString description() const override { return QStringLiteral("ImageComponent ") + componentKey(); }

 private:
  // Shared ownership keeps the signal's sender alive as long as this holder. Declared before the
  // component, it is also destroyed after it.
  std::shared_ptr<ImageCache> cache_;
  QMetaObject::Connection connection_;
  QString url_;
  ImageComponent component_;
};

class BuildersUnknownHolder final : public LayoutComponent {
 public:
  explicit BuildersUnknownHolder(QString key) : LayoutComponent(std::move(key)) {}
  QRectF update(const SingleColumnLayoutComponentViewModel& viewModel, double width) override {
    // Taken before the layout overwrites it, because the returned area has to cover what was
    // painted at the old size.
    const QSizeF old = size_;
    // Made again for every new view model, so every build logs its warning.
    if (!component_ || &viewModel != lastViewModel_) component_.emplace(viewModel);
    lastViewModel_ = &viewModel;
    size_ = component_->layout(width);
    // The union clears leftovers when one side shrinks: going from 600x40 to 400x60 returns
    // 600x60. On the first update the old size is 0x0, so the result is just the new rectangle. An
    // unchanged size returns an empty one.
    return old == size_ ? QRectF() : QRectF(QPointF(0, 0), size_).united(QRectF(QPointF(0, 0), old));
  }
  QSizeF size() const override { return size_; }
  void paint(QPainter& painter, const QPointF& origin, const QRectF&) const override {
    if (component_) component_->paint(painter, origin);
  }
  // There is no document component to offer for an unknown node, so callers have to handle null.
  DocumentComponent* documentComponent() override { return nullptr; }
  QString description() const override { return QStringLiteral("UnknownComponent ") + componentKey(); }

 private:
  // Empty until the first update, because the component is constructed from a view model and the
  // holder is created without one.
  std::optional<UnknownComponent> component_;
  // Used only for comparing addresses, never dereferenced; it does not keep the view model alive.
  const SingleColumnLayoutComponentViewModel* lastViewModel_ = nullptr;
  QSizeF size_{0, 0};
};

}  // namespace

// The match is exact and case-sensitive. "Center" on a right-to-left paragraph falls through to
// TextAlignment::right, as do a missing key and a value that is not a string.
TextAlignment textAlignmentFromMetadata(const DocumentNode& node, TextDirection direction) {
  const MetadataValue* value = node.metadata().find(QStringLiteral("textAlign"));
  if (value && value->asString()) {
    const QString& align = *value->asString();
    if (align == QLatin1String("left")) return TextAlignment::left;
    if (align == QLatin1String("center")) return TextAlignment::center;
    if (align == QLatin1String("right")) return TextAlignment::right;
    if (align == QLatin1String("justify")) return TextAlignment::justify;
  }
  return buildersDirectionAlignment(direction);
}

MutableComponentViewModelPtr BlockquoteComponentBuilder::createViewModel(const MutableDocument&,
                                                                         const DocumentNode& node) const {
  const auto* paragraph = dynamic_cast<const ParagraphNode*>(&node);
  // The answer depends on metadata as well as class, so this builder must not claim
  // answersByClass: one refused plain paragraph would then strike it off for all ParagraphNodes,
  // and later blockquotes would never reach it.
  if (!paragraph || blockTypeOf(node) != QLatin1String("blockquote")) return nullptr;
  auto vm = std::make_shared<BlockquoteComponentViewModel>(paragraph->id(), createdAtOf(node), paragraph->text());
  // Direction is read from the text itself and comes first, because the alignment falls back on
  // it.
  const TextDirection direction = getParagraphDirection(paragraph->text().textWithPlaceholders());
  buildersFillText(*vm, textAlignmentFromMetadata(node, direction), direction);
  vm->indent = paragraph->indent();
  return vm;
}

// Accepts every ParagraphNode, blockquotes included, so it has to stand after the blockquote
// builder in a list.
MutableComponentViewModelPtr ParagraphComponentBuilder::createViewModel(const MutableDocument&,
                                                                        const DocumentNode& node) const {
  const auto* paragraph = dynamic_cast<const ParagraphNode*>(&node);
  if (!paragraph) return nullptr;
  auto vm = std::make_shared<ParagraphComponentViewModel>(paragraph->id(), createdAtOf(node), paragraph->text());
  const TextDirection direction = getParagraphDirection(paragraph->text().textWithPlaceholders());
  buildersFillText(*vm, textAlignmentFromMetadata(node, direction), direction);
  const MetadataValue* blockType = node.metadata().find(QStringLiteral("blockType"));
  // Null when the node has no blockType entry; readers of the view model must allow for that.
  vm->blockType = blockType ? blockType->attribution() : nullptr;
  vm->indent = paragraph->indent();
  return vm;
}

// Alignment follows the text direction alone; a textAlign entry in the metadata is not consulted
// for list items.
MutableComponentViewModelPtr ListItemComponentBuilder::createViewModel(const MutableDocument& document,
                                                                       const DocumentNode& node) const {
  const auto* item = dynamic_cast<const ListItemNode*>(&node);
  if (!item) return nullptr;
  const TextDirection direction = getParagraphDirection(item->text().textWithPlaceholders());
  // The ordinal is computed from the document now and stored in the view model, so an edit
  // elsewhere that shifts the numbering takes a new view model to show.
  if (item->type() == ListItemType::ordered) {
    auto vm = std::make_shared<OrderedListItemComponentViewModel>(item->id(), createdAtOf(node), item->text(),
                                                                  item->indent(),
                                                                  computeListItemOrdinalValue(*item, document));
    buildersFillText(*vm, buildersDirectionAlignment(direction), direction);
    return vm;
  }
  auto vm = std::make_shared<UnorderedListItemComponentViewModel>(item->id(), createdAtOf(node), item->text(),
                                                                  item->indent());
  buildersFillText(*vm, buildersDirectionAlignment(direction), direction);
  return vm;
}

// Carries only the url. Fetching the picture is left to the component, which is handed the cache
// on update.
MutableComponentViewModelPtr ImageComponentBuilder::createViewModel(const MutableDocument&, const DocumentNode& node) const {
  const auto* image = dynamic_cast<const ImageNode*>(&node);
  if (!image) return nullptr;
  return std::make_shared<ImageComponentViewModel>(image->id(), createdAtOf(node), image->imageUrl());
}

MutableComponentViewModelPtr HorizontalRuleComponentBuilder::createViewModel(const MutableDocument&,
                                                                             const DocumentNode& node) const {
  if (!dynamic_cast<const HorizontalRuleNode*>(&node)) return nullptr;
  return std::make_shared<HorizontalRuleComponentViewModel>(node.id(), createdAtOf(node));
}

// Never returns null, so a builder placed after this one would not be asked for a view model.
MutableComponentViewModelPtr UnknownComponentBuilder::createViewModel(const MutableDocument&,
                                                                      const DocumentNode& node) const {
  return std::make_shared<UnknownComponentViewModel>(node.id(), createdAtOf(node));
}

LayoutComponentPtr BlockquoteComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                               const SingleColumnLayoutComponentViewModel& viewModel) const {
  // This test is what makes the holder's static_cast valid: the class tested and the holder's
  // ViewModel argument must stay the same.
  if (!dynamic_cast<const BlockquoteComponentViewModel*>(&viewModel)) return nullptr;
  return std::make_unique<BuildersTextHolder<BlockquoteComponent, BlockquoteComponentViewModel>>(context.componentKey);
}

LayoutComponentPtr ParagraphComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                              const SingleColumnLayoutComponentViewModel& viewModel) const {
  const auto* paragraph = dynamic_cast<const ParagraphComponentViewModel*>(&viewModel);
  if (!paragraph) return nullptr;
  const Logger& log = editorLayoutLog();
  if (log.isLoggable(Level::FINE)) log.fine(QStringLiteral("Building paragraph component for node: ") + viewModel.nodeId);
  if (log.isLoggable(Level::FINER)) {
    // The selection is optional and must be tested before it is read. Base and extent are logged
    // with the one affinity the selection has.
    if (!paragraph->selection) {
      log.finer(QStringLiteral(" - not painting any text selection"));
    } else {
      const TextNodeSelection& selection = *paragraph->selection;
      log.finer(QStringLiteral(" - painting a text selection:"));
      log.finer(QStringLiteral("   base: ") + TextNodePosition(selection.baseOffset(), selection.affinity()).toString());
      log.finer(QStringLiteral("   extent: ") + TextNodePosition(selection.extentOffset(), selection.affinity()).toString());
    }
  }
  return std::make_unique<BuildersTextHolder<ParagraphComponent, ParagraphComponentViewModel>>(context.componentKey);
}

LayoutComponentPtr ListItemComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                             const SingleColumnLayoutComponentViewModel& viewModel) const {
  // Ordered and unordered items share this path: the test is for ListItemComponentViewModel, and a
  // single component type draws whatever passes.
  if (!dynamic_cast<const ListItemComponentViewModel*>(&viewModel)) return nullptr;
  return std::make_unique<BuildersTextHolder<ListItemComponent, ListItemComponentViewModel>>(context.componentKey);
}

// Null is replaced here because the image holder dereferences the cache without testing it.
ImageComponentBuilder::ImageComponentBuilder(std::shared_ptr<ImageCache> cache)
    : cache_(cache ? std::move(cache) : sharedImageCache()) {}

LayoutComponentPtr ImageComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                          const SingleColumnLayoutComponentViewModel& viewModel) const {
  if (!dynamic_cast<const ImageComponentViewModel*>(&viewModel)) return nullptr;
  // Each holder gets its own share of the cache, so components can outlive the builder that made
  // them.
  return std::make_unique<BuildersImageHolder>(context.componentKey, cache_);
}

LayoutComponentPtr HorizontalRuleComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                                   const SingleColumnLayoutComponentViewModel& viewModel) const {
  if (!dynamic_cast<const HorizontalRuleComponentViewModel*>(&viewModel)) return nullptr;
  return std::make_unique<BuildersRuleHolder>(context.componentKey);
}

// Accepts any view model class, which suits its place as the last resort.
LayoutComponentPtr UnknownComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                            const SingleColumnLayoutComponentViewModel& viewModel) const {
  (void)viewModel;
  return std::make_unique<BuildersUnknownHolder>(context.componentKey);
}

// Finds the indices still worth asking for a class, creating the full list on first sight: seven
// builders give 0 to 6, and `first` then erases those that refuse by class. The reference points
// into entries_, and adding another class may move the entries, so `make` must not start a look-up
// for a new class on this same object.
std::vector<std::size_t>& BuildersByClass::orderFor(const std::type_info& type) {
  // A document holds a handful of classes: the walk is shorter than a hash.
  for (Entry& entry : entries_) {
    // Equal addresses settle the common case cheaply. The comparison by value is still needed,
    // since one class can have several type_info objects across shared libraries.
    if (entry.type == &type || *entry.type == type) return entry.order;
  }
  // Keeping the address is fine because type_info objects live until the program ends.
  Entry& entry = entries_.emplace_back(Entry{&type, {}});
  entry.order.reserve(builders_->size());
  // These are positions in the owner's list, so the owner must not reorder or shorten it
  // afterwards, and a builder added later is not seen by classes already entered.
  for (std::size_t i = 0; i < builders_->size(); ++i) entry.order.push_back(i);
  return entry.order;
}

// Blockquote has to come before paragraph, which would otherwise take quotes too, and unknown has
// to be last because it refuses nothing. Each call creates new builders, but their image
// components use the same shared cache.
std::vector<ComponentBuilderPtr> defaultComponentBuilders() {
  return {std::make_shared<BlockquoteComponentBuilder>(),     std::make_shared<ParagraphComponentBuilder>(),
          std::make_shared<ListItemComponentBuilder>(),       std::make_shared<BitmapImageComponentBuilder>(),
          std::make_shared<ImageComponentBuilder>(),          std::make_shared<HorizontalRuleComponentBuilder>(),
          std::make_shared<UnknownComponentBuilder>()};
}

}  // namespace tellwick::editor
