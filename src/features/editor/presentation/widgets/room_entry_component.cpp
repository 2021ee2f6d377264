/*
 * Builds the card that shows a room entry node, in two steps. createViewModel copies the node's
 * fields into a view model, and createComponent passes roomEntryCard to the shared card helper as
 * the function that builds the widgets. roomEntryCard reads only the view model and never the
 * node, so a field has to be copied in the first step before it can be drawn in the second.
 */
#include "features/editor/presentation/widgets/room_entry_component.h"
#include "features/editor/presentation/widgets/block_card.h"

#include "features/documents/domain/entities/room_entry_node.h"

#include <QVBoxLayout>

namespace tellwick::editor {

MutableComponentViewModelPtr RoomEntryComponentBuilder::createViewModel(const MutableDocument&,
                                                                        const DocumentNode& node) const {
  return customBlockViewModel<RoomEntryNode, RoomEntryComponentViewModel>(
      node, [](const RoomEntryNode& n, RoomEntryComponentViewModel& vm) {
        // A field not copied here keeps its default, an empty string or false, and the card would
        // then treat it as not filled in.
        vm.roomName = n.roomName();
        vm.readAloud = n.readAloud();
        vm.description = n.description();
        vm.monsters = n.monsters();
        vm.treasure = n.treasure();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor

namespace tellwick::editor {

namespace {

QWidget* roomEntryCard(const RoomEntryComponentViewModel& vm, const ColorScheme& scheme,
                       const ToggleCollapseCallback& toggle, const EditBlockCallback& edit) {
  BlockCardStyle style{.icon = QStringLiteral("door_front"),
                       .iconColor = scheme.primary,
                       .title = vm.roomName,
                       .expandTooltip = QStringLiteral("Expand room entry"),
                       .collapseTooltip = QStringLiteral("Collapse room entry")};
  auto* card = new BlockCard(scheme, style, {vm.nodeId, vm.isCollapsed, toggle, edit});
  // Collapsed, the card is returned before any part is added, so the texts below cost no widgets
  // at all.
  if (vm.isCollapsed) return card;
  if (!vm.readAloud.isEmpty()) {
    // The label and the text are put in one panel, so an empty read-aloud text leaves out the
    // heading and the tinted background too.
    auto* panel = new BlockCardPanel(cardOpacity(scheme.primaryContainer, 30), scheme.primaryContainer, 8);
    panel->setObjectName(QStringLiteral("readAloud"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 8, 12, 10);
    column->setSpacing(4);
    column->addWidget(cardText(QStringLiteral("Read Aloud"), {scheme.primary, false, 600, 11, 0.8}, panel));
    column->addWidget(cardText(vm.readAloud, {scheme.onSurface, true}, panel));
    card->addPart(panel);
  }
  if (!vm.description.isEmpty()) card->addPart(cardText(vm.description, {scheme.onSurface}));
  if (!vm.monsters.isEmpty()) {
    card->addPart(cardIconLine(QStringLiteral("pest_control"), scheme.error, cardText(vm.monsters, {scheme.onSurface})));
  }
  if (!vm.treasure.isEmpty()) {
    card->addPart(cardIconLine(QStringLiteral("diamond"), kCardAmber700, cardText(vm.treasure, {scheme.onSurface})));
  }
  // The room entry keeps its body area even when it is empty.
  return card;
}

}  // namespace

LayoutComponentPtr RoomEntryComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                              const SingleColumnLayoutComponentViewModel& viewModel) const {
  return blockCardComponent<RoomEntryComponentViewModel>(context, viewModel, *this, roomEntryCard);
}

}  // namespace tellwick::editor
