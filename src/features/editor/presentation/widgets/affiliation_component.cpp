#include "features/editor/presentation/widgets/affiliation_component.h"

#include "features/editor/domain/entities/affiliation_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr AffiliationComponentBuilder::createViewModel(const MutableDocument&, const DocumentNode& node) const {
  const auto* found = dynamic_cast<const AffiliationNode*>(&node);
  if (found == nullptr) return nullptr;
  const AffiliationNode& n = *found;
  auto vm = std::make_shared<AffiliationComponentViewModel>(n.id(), createdAtOf(node));
  vm->affiliationName = n.affiliationName();
  vm->affiliationType = n.affiliationType();
  vm->change = n.change();
  vm->reason = n.reason();
  vm->isCollapsed = n.isCollapsed();
  return vm;
}

}  // namespace tellwick::editor
