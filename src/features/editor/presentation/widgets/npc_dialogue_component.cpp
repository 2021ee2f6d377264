/*
 * Turns an NPC dialogue node into a collapsible card in two steps. createViewModel copies the
 * node's name, text and collapse flag into a view model; createComponent later passes that model
 * on together with npcDialogueCard, which builds the widget from the model, the colour scheme and
 * the two callbacks without going back to the node.
 */
#include "features/editor/presentation/widgets/npc_dialogue_component.h"
#include "features/editor/presentation/widgets/block_card.h"

#include "features/documents/domain/entities/npc_dialogue_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr NpcDialogueComponentBuilder::createViewModel(const MutableDocument&,
                                                                          const DocumentNode& node) const {
  return customBlockViewModel<NpcDialogueNode, NpcDialogueComponentViewModel>(
      node, [](const NpcDialogueNode& n, NpcDialogueComponentViewModel& vm) {
        vm.npcName = n.npcName();
        vm.dialogueText = n.dialogueText();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor

namespace tellwick::editor {

namespace {

QWidget* npcDialogueCard(const NpcDialogueComponentViewModel& vm, const ColorScheme& scheme,
                         const ToggleCollapseCallback& toggle, const EditBlockCallback& edit) {
  BlockCardStyle style{.icon = QStringLiteral("chat_bubble_outline"),
                       .iconColor = scheme.tertiary,
                       .title = vm.npcName,
                       .expandTooltip = QStringLiteral("Expand NPC dialogue"),
                       .collapseTooltip = QStringLiteral("Collapse NPC dialogue"),
                       .background = cardOpacity(scheme.tertiaryContainer, 30),
                       .headerBackground = cardOpacity(scheme.tertiaryContainer, 50)};
  auto* card = new BlockCard(scheme, style, {vm.nodeId, vm.isCollapsed, toggle, edit});
  // A collapsed card gets neither parts nor the finish call, so whatever is added for the open
  // state belongs below this line.
  if (vm.isCollapsed) return card;
  // The quotation marks are added for display and are not part of the stored text. Only a truly
  // empty text becomes "..." in the muted colour; one made of spaces is still quoted.
  if (vm.dialogueText.isEmpty()) {
    card->addPart(cardText(QStringLiteral("..."), {scheme.onSurfaceVariant, true}));
  } else {
    card->addPart(cardText(QLatin1Char('"') + vm.dialogueText + QLatin1Char('"'), {scheme.onSurface, true}));
  }
  card->finish();
  return card;
}

}  // namespace

LayoutComponentPtr NpcDialogueComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                                const SingleColumnLayoutComponentViewModel& viewModel) const {
  return blockCardComponent<NpcDialogueComponentViewModel>(context, viewModel, *this,
                                                           npcDialogueCard);
}

}  // namespace tellwick::editor
