#pragma once

#include "features/editor/presentation/widgets/custom_block_component.h"

namespace tellwick::editor {

// A crafting recipe card; one item is made unless it says otherwise.
class RecipeComponentViewModel final : public CustomBlockComponentViewModel<RecipeComponentViewModel> {
 public:
  RecipeComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt)
      : CustomBlockComponentViewModel(std::move(nodeId), std::move(createdAt)) {}

  BlockFields fields{};
  QString name{};
  QString description{};
  QString category{};
  QString outputItem{};
  QString outputQuantity{};
  QString difficulty{};
  QString craftingTime{};
  bool isCollapsed = false;

  QString typeName() const override { return QStringLiteral("RecipeComponentViewModel"); }
  auto compared() const {
    return std::tie(fields, name, description, category, outputItem, outputQuantity, difficulty, craftingTime,
                    isCollapsed);
  }
};

class RecipeComponentBuilder final : public CustomBlockComponentBuilder {
 public:
  using CustomBlockComponentBuilder::CustomBlockComponentBuilder;
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document,
                                               const DocumentNode& node) const override;
};

}  // namespace tellwick::editor
