#include "brava_editor/presentation/component_builders.h"

#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/text_tools.h"

namespace tellwick::editor {

namespace {

TextAlignment buildersDirectionAlignment(TextDirection direction) {
  return direction == TextDirection::rtl ? TextAlignment::right : TextAlignment::left;
}

template <class ViewModel>
void buildersFillText(ViewModel& viewModel, TextAlignment alignment, TextDirection direction) {
  viewModel.textStyleBuilder = noStyleBuilder;
  viewModel.textDirection = direction;
  viewModel.textAlignment = alignment;
}

}  // namespace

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
  if (!paragraph || blockTypeOf(node) != QLatin1String("blockquote")) return nullptr;
  auto vm = std::make_shared<BlockquoteComponentViewModel>(paragraph->id(), createdAtOf(node), paragraph->text());
  const TextDirection direction = getParagraphDirection(paragraph->text().textWithPlaceholders());
  buildersFillText(*vm, textAlignmentFromMetadata(node, direction), direction);
  vm->indent = paragraph->indent();
  return vm;
}

MutableComponentViewModelPtr ParagraphComponentBuilder::createViewModel(const MutableDocument&,
                                                                        const DocumentNode& node) const {
  const auto* paragraph = dynamic_cast<const ParagraphNode*>(&node);
  if (!paragraph) return nullptr;
  auto vm = std::make_shared<ParagraphComponentViewModel>(paragraph->id(), createdAtOf(node), paragraph->text());
  const TextDirection direction = getParagraphDirection(paragraph->text().textWithPlaceholders());
  buildersFillText(*vm, textAlignmentFromMetadata(node, direction), direction);
  const MetadataValue* blockType = node.metadata().find(QStringLiteral("blockType"));
  vm->blockType = blockType ? blockType->attribution() : nullptr;
  vm->indent = paragraph->indent();
  return vm;
}

MutableComponentViewModelPtr ListItemComponentBuilder::createViewModel(const MutableDocument& document,
                                                                       const DocumentNode& node) const {
  const auto* item = dynamic_cast<const ListItemNode*>(&node);
  if (!item) return nullptr;
  const TextDirection direction = getParagraphDirection(item->text().textWithPlaceholders());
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

MutableComponentViewModelPtr UnknownComponentBuilder::createViewModel(const MutableDocument&,
                                                                      const DocumentNode& node) const {
  return std::make_shared<UnknownComponentViewModel>(node.id(), createdAtOf(node));
}

std::vector<ComponentBuilderPtr> defaultComponentBuilders() {
  return {std::make_shared<BlockquoteComponentBuilder>(),     std::make_shared<ParagraphComponentBuilder>(),
          std::make_shared<ListItemComponentBuilder>(),       std::make_shared<BitmapImageComponentBuilder>(),
          std::make_shared<ImageComponentBuilder>(),          std::make_shared<HorizontalRuleComponentBuilder>(),
          std::make_shared<UnknownComponentBuilder>()};
}

}  // namespace tellwick::editor
