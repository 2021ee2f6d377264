#include "features/editor/presentation/widgets/random_table_component.h"

#include "features/editor/domain/entities/random_table_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr RandomTableComponentBuilder::createViewModel(const MutableDocument&, const DocumentNode& node) const {
  const auto* found = dynamic_cast<const RandomTableNode*>(&node);
  if (found == nullptr) return nullptr;
  const RandomTableNode& n = *found;
  auto vm = std::make_shared<RandomTableComponentViewModel>(n.id(), createdAtOf(node));
  vm->dieType = n.dieType();
  vm->title = n.title();
  vm->rows = n.rows();
  vm->displayTitle = n.displayTitle();
  vm->isCollapsed = n.isCollapsed();
  return vm;
}

}  // namespace tellwick::editor
