/*
 * Shows a change of standing as a compact card whose colours follow the sign of the change.
 * createViewModel copies the node's values, and createComponent passes them on with
 * affiliationCard, which builds the header and, when expanded, the type and reason. The two free
 * functions hold the sign rules for colour and text, and the card uses both for its badge.
 */
#include "features/editor/presentation/widgets/affiliation_component.h"

#include "features/documents/domain/entities/affiliation_node.h"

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

namespace tellwick::editor {

// A gain takes the primary colours and a loss the error colours; zero falls through to the neutral
// surface colours.
CardRoleColors affiliationChangeColors(const ColorScheme& s, qint64 change) {
  if (change > 0) return {s.primary, s.primaryContainer, s.onPrimaryContainer};
  if (change < 0) return {s.error, s.errorContainer, s.onErrorContainer};
  return {s.onSurfaceVariant, s.surfaceContainerHigh, s.onSurfaceVariant};
}

// Only a gain needs its sign added, since QString::number writes the minus itself and zero carries
// none.
QString affiliationChangeText(qint64 change) {
  return change > 0 ? QStringLiteral("+%1").arg(change) : QString::number(change);
}

namespace {

QWidget* affiliationCard(const AffiliationComponentViewModel& vm, const ColorScheme& scheme,
                         const ToggleCollapseCallback& toggle, const EditBlockCallback& edit) {
  // Chosen once, so that icon, stripe and badge agree.
  const CardRoleColors colors = affiliationChangeColors(scheme, vm.change);
  // An empty name falls back to a general title, so the header is not blank. The change sits in
  // the badge and so belongs to the header, not to the parts added below.
  BlockCardStyle style{.icon = QStringLiteral("groups"),
                       .iconColor = colors.accent,
                       .title = vm.affiliationName.isEmpty() ? QStringLiteral("Affiliation Change") : vm.affiliationName,
                       .badges = {{affiliationChangeText(vm.change), colors.badgeBackground, colors.badgeText, true}},
                       .expandTooltip = QStringLiteral("Expand affiliation"),
                       .collapseTooltip = QStringLiteral("Collapse affiliation"),
                       .lightHeader = true,
                       .stripe = colors.accent,
                       .compact = true};
  auto* card = new BlockCard(scheme, style, {vm.nodeId, vm.isCollapsed, toggle, edit});
  // Type and reason are body parts, so a collapsed card returns before they are built and before
  // finish().
  if (vm.isCollapsed) return card;
  // Either part may be missing; an empty value adds no line.
  if (!vm.affiliationType.isEmpty()) card->addPart(cardPair(QStringLiteral("Type"), vm.affiliationType, scheme, true));
  if (!vm.reason.isEmpty()) card->addPart(cardText(vm.reason, {scheme.onSurface, false, 400, 13}));
  card->finish();
  return card;
}

}  // namespace

LayoutComponentPtr AffiliationComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                                const SingleColumnLayoutComponentViewModel& viewModel) const {
  return blockCardComponent<AffiliationComponentViewModel>(context, viewModel, *this,
                                                           affiliationCard);
}

}  // namespace tellwick::editor
