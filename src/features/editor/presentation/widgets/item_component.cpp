/*
 * Shows an item node as a card whose colours follow its rarity. The builder reads the node's
 * fields into the view model, itemRarityColors turns the rarity into an accent and badge colours,
 * and itemCard uses them for the header before adding the body. Rarity is free text, so the colour
 * lookup must accept any string, and empty details are handled one by one as the card is built.
 */
#include "features/editor/presentation/widgets/item_component.h"

// The tabletop PDF capitalises badges by the same rule.
#include "features/export/domain/usecases/pdf/ttrpg_card_data.h"

#include "features/documents/domain/entities/item_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr ItemComponentBuilder::createViewModel(const MutableDocument&,
                                                                   const DocumentNode& node) const {
  return customBlockViewModel<ItemNode, ItemComponentViewModel>(
      node, [](const ItemNode& n, ItemComponentViewModel& vm) {
        vm.fields = n.fields();
        // The second argument is the fallback, so the card has a title even when the node has no
        // name field.
        vm.name = n.field(QStringLiteral("name"), QStringLiteral("Unnamed Item"));
        vm.rarity = n.field(QStringLiteral("rarity"));
        vm.itemType = n.field(QStringLiteral("item_type"));
        vm.description = n.field(QStringLiteral("description"));
        vm.flavorText = n.flavorText();
        vm.value = n.value();
        vm.weight = n.weight();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor

namespace tellwick::editor {

// Each result is in the order accent, badge background, badge text. Case does not matter: "Epic"
// is lowered to "epic" and takes the error colours. An empty or unknown rarity falls through to
// the neutral colours at the end.
CardRoleColors itemRarityColors(const ColorScheme& s, const QString& rarity) {
  const QString r = rarity.toLower();
  if (r == QLatin1String("mundane")) return {s.outline, s.surfaceContainerHighest, s.onSurfaceVariant};
  if (r == QLatin1String("uncommon")) return {s.primary, s.primaryContainer, s.onPrimaryContainer};
  if (r == QLatin1String("unusual")) return {s.tertiary, s.tertiaryContainer, s.onTertiaryContainer};
  if (r == QLatin1String("rare")) return {s.secondary, s.secondaryContainer, s.onSecondaryContainer};
  if (r == QLatin1String("epic") || r == QLatin1String("mythic")) return {s.error, s.errorContainer, s.onErrorContainer};
  // The accent draws the card's icon on its header: the primary colour, which reads on it.
  if (r == QLatin1String("legendary")) return {s.primary, s.primaryContainer, s.onPrimaryContainer};
  // "common", and anything else.
  return {s.onSurfaceVariant, s.surfaceContainerHigh, s.onSurfaceVariant};
}

namespace {

QWidget* itemCard(const ItemComponentViewModel& vm, const ColorScheme& scheme, const ToggleCollapseCallback& toggle,
                  const EditBlockCallback& edit) {
  // Looked up even for an empty rarity, because the icon needs an accent whether or not there is a
  // badge.
  const CardRoleColors colors = itemRarityColors(scheme, vm.rarity);
  BlockCardStyle style{.icon = QStringLiteral("inventory_2"),
                       .iconColor = colors.accent,
                       .title = vm.name,
                       .expandTooltip = QStringLiteral("Expand item"),
                       .collapseTooltip = QStringLiteral("Collapse item")};
  // Must come before the card is constructed from the style. A rarity of "rare" gives one badge in
  // the secondary container colours; an empty one gives none.
  if (!vm.rarity.isEmpty()) style.badges.push_back({export_pdf::capitalize(vm.rarity), colors.badgeBackground, colors.badgeText});
  auto* card = new BlockCard(scheme, style, {vm.nodeId, vm.isCollapsed, toggle, edit});
  // A folded item still shows its name and rarity in the header; the details below are skipped.
  if (vm.isCollapsed) return card;
  // The type is capitalised like the rarity badge, while value and weight appear as the node gives
  // them.
  card->addPart(cardPairsRow({{QStringLiteral("Type"), export_pdf::capitalize(vm.itemType)},
                              {QStringLiteral("Value"), vm.value},
                              {QStringLiteral("Weight"), vm.weight}},
                             scheme));
  // Description and flavour text each get a part only when they hold something, so no placeholder
  // stands in for either.
  if (!vm.description.isEmpty()) card->addPart(cardText(vm.description, {scheme.onSurface}));
  if (!vm.flavorText.isEmpty()) card->addPart(cardText(vm.flavorText, {scheme.onSurfaceVariant, true, 400, 13}));
  card->finish();
  return card;
}

}  // namespace

LayoutComponentPtr ItemComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                         const SingleColumnLayoutComponentViewModel& viewModel) const {
  // itemCard runs on the view model createViewModel filled, with this builder supplying callbacks
  // and card scheme.
  return blockCardComponent<ItemComponentViewModel>(context, viewModel, *this, itemCard);
}

}  // namespace tellwick::editor
