/*
 * Turns an item node of a document into a card in two steps: the builder first derives a view
 * model of display strings from the node, then makes the layout component from that view model.
 */
#pragma once

#include "features/editor/presentation/widgets/block_card.h"
#include "features/editor/presentation/widgets/custom_block_component.h"

namespace tellwick::editor {

// An item card's display values, with their defaults for a missing field.
class ItemComponentViewModel final : public CustomBlockComponentViewModel<ItemComponentViewModel> {
 public:
  ItemComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt)
      : CustomBlockComponentViewModel(std::move(nodeId), std::move(createdAt)) {}

  BlockFields fields{};
  QString name{};
  QString rarity{};
  QString itemType{};
  QString description{};
  QString flavorText{};
  QString value{};
  QString weight{};
  bool isCollapsed = false;

  QString typeName() const override { return QStringLiteral("ItemComponentViewModel"); }
  // std::tie gathers references, so nothing is copied, but the tuple must not outlive this view
  // model. A display field added to the class has to be listed here as well, or two view models
  // that differ in that field alone would give equal tuples.
  auto compared() const {
    return std::tie(fields, name, rarity, itemType, description, flavorText, value, weight, isCollapsed);
  }
};

class ItemComponentBuilder final : public CustomBlockComponentBuilder {
 public:
  using CustomBlockComponentBuilder::CustomBlockComponentBuilder;
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document,
                                               const DocumentNode& node) const override;
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

// The rarity's colours, compared in lower case; unknown and empty rarities muted.
CardRoleColors itemRarityColors(const ColorScheme& scheme, const QString& rarity);

}  // namespace tellwick::editor
