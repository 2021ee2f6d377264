#include "features/editor/presentation/widgets/affiliation_component.h"

#include "features/editor/domain/entities/affiliation_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr AffiliationComponentBuilder::createViewModel(const MutableDocument&,
                                                                          const DocumentNode& node) const {
  return customBlockViewModel<AffiliationNode, AffiliationComponentViewModel>(
      node, [](const AffiliationNode& n, AffiliationComponentViewModel& vm) {
        vm.affiliationName = n.affiliationName();
        vm.affiliationType = n.affiliationType();
        vm.change = n.change();
        vm.reason = n.reason();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor
