#include "features/editor/presentation/widgets/recipe_component.h"

#include "features/editor/domain/entities/recipe_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr RecipeComponentBuilder::createViewModel(const MutableDocument&,
                                                                     const DocumentNode& node) const {
  return customBlockViewModel<RecipeNode, RecipeComponentViewModel>(
      node, [](const RecipeNode& n, RecipeComponentViewModel& vm) {
        vm.fields = n.fields();
        vm.name = n.field(QStringLiteral("name"), QStringLiteral("Unnamed Recipe"));
        vm.description = n.field(QStringLiteral("description"));
        vm.category = n.category();
        vm.outputItem = n.field(QStringLiteral("output_item"));
        vm.outputQuantity = n.outputQuantity();
        vm.difficulty = n.field(QStringLiteral("difficulty"));
        vm.craftingTime = n.craftingTime();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor
