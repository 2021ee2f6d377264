#include "features/editor/presentation/widgets/recipe_component.h"

#include "features/editor/domain/entities/recipe_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr RecipeComponentBuilder::createViewModel(const MutableDocument&, const DocumentNode& node) const {
  const auto* found = dynamic_cast<const RecipeNode*>(&node);
  if (found == nullptr) return nullptr;
  const RecipeNode& n = *found;
  auto vm = std::make_shared<RecipeComponentViewModel>(n.id(), createdAtOf(node));
  vm->fields = n.fields();
  vm->name = n.field(QStringLiteral("name"), QStringLiteral("Unnamed Recipe"));
  vm->description = n.field(QStringLiteral("description"));
  vm->category = n.category();
  vm->outputItem = n.field(QStringLiteral("output_item"));
  vm->outputQuantity = n.outputQuantity();
  vm->difficulty = n.field(QStringLiteral("difficulty"));
  vm->craftingTime = n.craftingTime();
  vm->isCollapsed = n.isCollapsed();
  return vm;
}

}  // namespace tellwick::editor
