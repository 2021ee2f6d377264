/*
 * Turns a DM note node into an amber card in two steps. createViewModel copies what the card shows
 * out of the node, and createComponent passes that view model to dmNoteCard through the shared
 * blockCardComponent. The card never sees the node, so anything new it should show has to go
 * through the view model first.
 */
#include "features/editor/presentation/widgets/dm_note_component.h"
#include "features/editor/presentation/widgets/block_card.h"

#include "features/documents/domain/entities/dm_note_node.h"
#include "features/documents/domain/usecases/tabletop_fences.h"

namespace tellwick::editor {

MutableComponentViewModelPtr DmNoteComponentBuilder::createViewModel(const MutableDocument&,
                                                                     const DocumentNode& node) const {
  // Gives null for a node of another class, and the lambda then does not run.
  return customBlockViewModel<DmNoteNode, DmNoteComponentViewModel>(
      node, [](const DmNoteNode& n, DmNoteComponentViewModel& vm) {
        // A note read from a module chapter keeps its reference markers; the
        // card shows their names.
        vm.noteText = entityRefsAsLabels(n.noteText());
        vm.gmTitle = n.gmTitle();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor

namespace tellwick::editor {

namespace {

// Draws from the view model, the scheme and the callbacks alone, so equal inputs give the same
// card.
QWidget* dmNoteCard(const DmNoteComponentViewModel& vm, const ColorScheme& scheme, const ToggleCollapseCallback& toggle,
                    const EditBlockCallback& edit) {
  BlockCardStyle style{.icon = QStringLiteral("sticky_note_2"),
                       .iconColor = kCardAmber,
                       .title = vm.gmTitle,
                       .badges = {{QStringLiteral("GM ONLY"), cardOpacity(kCardAmber, 20), kCardAmber800, false, true}},
                       .expandTooltip = QStringLiteral("Expand note"),
                       .collapseTooltip = QStringLiteral("Collapse note"),
                       .background = cardOpacity(kCardAmber, 8),
                       .lightHeader = true,
                       .stripe = kCardAmber};
  auto* card = new BlockCard(scheme, style, {vm.nodeId, vm.isCollapsed, toggle, edit});
  // A folded card is returned with its header alone; adding the text and calling finish() belong
  // to the unfolded card.
  if (vm.isCollapsed) return card;
  card->addPart(cardTextOrPlaceholder(vm.noteText, scheme));
  card->finish();
  return card;
}

}  // namespace

LayoutComponentPtr DmNoteComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                           const SingleColumnLayoutComponentViewModel& viewModel) const {
  // Passes this builder along because it holds the callbacks and the card scheme.
  return blockCardComponent<DmNoteComponentViewModel>(context, viewModel, *this, dmNoteCard);
}

}  // namespace tellwick::editor
