#include "features/editor/presentation/widgets/footnote_definition_component.h"

#include "features/editor/domain/entities/footnote_definition_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr FootnoteDefinitionComponentBuilder::createViewModel(const MutableDocument&,
                                                                                 const DocumentNode& node) const {
  return customBlockViewModel<FootnoteDefinitionNode, FootnoteDefinitionComponentViewModel>(
      node, [](const FootnoteDefinitionNode& n, FootnoteDefinitionComponentViewModel& vm) {
        vm.footnoteNumber = n.footnoteNumber();
        vm.bodyText = n.bodyText();
      });
}

}  // namespace tellwick::editor
