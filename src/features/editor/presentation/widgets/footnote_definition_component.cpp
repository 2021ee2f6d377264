#include "features/editor/presentation/widgets/footnote_definition_component.h"

#include "features/editor/domain/entities/footnote_definition_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr FootnoteDefinitionComponentBuilder::createViewModel(const MutableDocument&, const DocumentNode& node) const {
  const auto* found = dynamic_cast<const FootnoteDefinitionNode*>(&node);
  if (found == nullptr) return nullptr;
  const FootnoteDefinitionNode& n = *found;
  auto vm = std::make_shared<FootnoteDefinitionComponentViewModel>(n.id(), createdAtOf(node));
  vm->footnoteNumber = n.footnoteNumber();
  vm->bodyText = n.bodyText();
  return vm;
}

}  // namespace tellwick::editor
