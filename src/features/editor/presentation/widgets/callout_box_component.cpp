/*
 * Turns callout nodes into cards in two steps: createViewModel copies what the card shows out of
 * the node, and createComponent wraps calloutBoxCard, which builds the card from that view model.
 * The callout type picks the icon in the first step and the colours in the second, so colours
 * follow the scheme in use when the card is built.
 */
#include "features/editor/presentation/widgets/callout_box_component.h"

#include "features/documents/domain/entities/callout_box_node.h"

namespace tellwick::editor {

// The match is exact, so "Warning" gets the info icon. A new type needs an entry here and in
// calloutTypeColor, or its icon and colour will not belong together.
QString calloutTypeIcon(const QString& calloutType) {
  if (calloutType == QLatin1String("warning")) return QStringLiteral("warning_amber");
  if (calloutType == QLatin1String("tip")) return QStringLiteral("lightbulb");
  if (calloutType == QLatin1String("danger")) return QStringLiteral("dangerous");
  return QStringLiteral("info");
}

MutableComponentViewModelPtr CalloutBoxComponentBuilder::createViewModel(const MutableDocument&,
                                                                         const DocumentNode& node) const {
  return customBlockViewModel<CalloutBoxNode, CalloutBoxComponentViewModel>(
      node, [](const CalloutBoxNode& n, CalloutBoxComponentViewModel& vm) {
        // compared() ties these same fields; a field added here must be added there too to count
        // in a comparison.
        vm.calloutType = n.calloutType();
        vm.typeLabel = n.label();
        vm.typeIcon = calloutTypeIcon(n.calloutType());
        vm.text = n.text();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor

namespace tellwick::editor {

// Amber and green are fixed, while error and primary change with the scheme.
QColor calloutTypeColor(const ColorScheme& scheme, const QString& calloutType) {
  if (calloutType == QLatin1String("warning")) return kCardAmber;
  if (calloutType == QLatin1String("tip")) return kCardGreen;
  if (calloutType == QLatin1String("danger")) return scheme.error;
  return scheme.primary;
}

QColor calloutBackground(const ColorScheme& scheme, const QString& calloutType) {
  return cardOpacity(calloutTypeColor(scheme, calloutType), 8);
}

namespace {

QWidget* calloutBoxCard(const CalloutBoxComponentViewModel& vm, const ColorScheme& scheme,
                        const ToggleCollapseCallback& toggle, const EditBlockCallback& edit) {
  const QColor color = calloutTypeColor(scheme, vm.calloutType);
  // The light header has no fill or rule, so the tint runs unbroken behind header and text. The
  // initialisers must keep the order in which BlockCardStyle declares its fields.
  BlockCardStyle style{.icon = vm.typeIcon,
                       .iconColor = color,
                       .title = vm.typeLabel,
                       .expandTooltip = QStringLiteral("Expand callout"),
                       .collapseTooltip = QStringLiteral("Collapse callout"),
                       .background = calloutBackground(scheme, vm.calloutType),
                       .lightHeader = true,
                       .stripe = color};
  auto* card = new BlockCard(scheme, style, {vm.nodeId, vm.isCollapsed, toggle, edit});
  // A collapsed card has no body to own a part, so none is made.
  if (vm.isCollapsed) return card;
  // An empty text still gives the "..." label, so an expanded callout always keeps its body.
  card->addPart(cardTextOrPlaceholder(vm.text, scheme));
  card->finish();
  return card;
}

}  // namespace

LayoutComponentPtr CalloutBoxComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                               const SingleColumnLayoutComponentViewModel& viewModel) const {
  // The builder's callbacks are copied into the component, which therefore does not refer back to
  // the builder.
  return blockCardComponent<CalloutBoxComponentViewModel>(context, viewModel, *this, calloutBoxCard);
}

}  // namespace tellwick::editor
