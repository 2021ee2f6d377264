#include "features/editor/presentation/widgets/stat_block_component.h"

#include "features/editor/domain/entities/stat_block_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr StatBlockComponentBuilder::createViewModel(const MutableDocument&, const DocumentNode& node) const {
  const auto* found = dynamic_cast<const StatBlockNode*>(&node);
  if (found == nullptr) return nullptr;
  const StatBlockNode& n = *found;
  auto vm = std::make_shared<StatBlockComponentViewModel>(n.id(), createdAtOf(node));
  vm->system = n.system();
  vm->fields = n.fields();
  vm->name = n.name();
  vm->linkedCharacterId = n.linkedCharacterId();
  vm->isCollapsed = n.isCollapsed();
  return vm;
}

}  // namespace tellwick::editor
