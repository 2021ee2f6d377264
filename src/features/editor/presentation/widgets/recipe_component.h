#pragma once

#include "features/editor/presentation/widgets/block_card.h"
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
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

// "4× Healing Potion", or the item alone for a quantity of 1 or none; empty without an item.
QString recipeOutputText(const QString& item, const QString& quantity);
// "Alchemy 12"; empty when the text is no object or the name is empty or not text.
QString recipeSkillText(const QString& stored);
// One line per ingredient up to the first element that is no object; none
// for a text that is not a list.
QStringList recipeIngredientLines(const QString& stored);

}  // namespace tellwick::editor
