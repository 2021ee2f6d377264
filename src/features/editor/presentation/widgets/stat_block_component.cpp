/*
 * Links a stat block node in the document to the card that shows it. createViewModel copies the
 * node's values into a view model, and createComponent supplies the function that builds a card
 * from one. The card's colours are found in two steps: the design theme is read for an accent and
 * a background, then the scheme fills in whatever the theme leaves open.
 */
#include "features/editor/presentation/widgets/stat_block_component.h"

#include "features/documents/domain/entities/stat_block_node.h"
#include "features/editor/presentation/widgets/stat_block_body.h"
#include "features/quick_insert/data/stat_blocks/stat_block_renderer.h"
#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::editor {

MutableComponentViewModelPtr StatBlockComponentBuilder::createViewModel(const MutableDocument&,
                                                                        const DocumentNode& node) const {
  // The values copied here are the same ones that compared() ties together in the view model, so a
  // new field belongs in both places.
  return customBlockViewModel<StatBlockNode, StatBlockComponentViewModel>(
      node, [](const StatBlockNode& n, StatBlockComponentViewModel& vm) {
        vm.system = n.system();
        vm.fields = n.fields();
        vm.name = n.name();
        vm.linkedCharacterId = n.linkedCharacterId();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor

namespace tellwick::editor {

StatBlockThemeColors statBlockThemeColors(const workspace::DesignTheme* theme) {
  // No theme gives two empty colours, which makes the card fall back to the scheme throughout.
  if (!theme) return {};
  // An empty entity accent stays: only an absent one falls back.
  const std::optional<QString>& accentText =
      theme->entityAccentColorHex.has_value() ? theme->entityAccentColorHex : theme->accentColorHex;
  StatBlockThemeColors colors;
  // The accent is chosen before it is parsed, so an entity accent that does not parse leaves no
  // accent at all; the general one is not tried in its place.
  if (auto argb = workspace::colorFromHex(accentText)) colors.accent = QColor::fromRgba(*argb);
  if (auto argb = workspace::colorFromHex(theme->entityBackgroundColorHex)) colors.background = QColor::fromRgba(*argb);
  return colors;
}

StatBlockCardColors statBlockCardColors(const ColorScheme& s, const StatBlockThemeColors& theme) {
  // Background and accent are settled separately: a theme with only a background keeps the
  // scheme's outline, header and badge.
  const QColor background = theme.background.value_or(s.surfaceContainerLow);
  if (!theme.accent) {
    return {s.outlineVariant, background, cardOpacity(s.surfaceContainerHighest, 50), s.outlineVariant,
            s.primary,        s.primaryContainer, s.onPrimaryContainer};
  }
  const QColor& a = *theme.accent;
  // The values follow the field order of StatBlockCardColors. All seven are colours, so swapping
  // two would still compile and only show on screen.
  return {cardOpacity(a, 50), background, cardOpacity(a, 15), cardOpacity(a, 30), a, cardOpacity(a, 20), a};
}

namespace {

QWidget* statBlockCard(const StatBlockComponentViewModel& vm, const ColorScheme& scheme,
                       const ToggleCollapseCallback& toggle, const EditBlockCallback& edit,
                       const workspace::DesignTheme* theme) {
  const StatBlockCardColors colors = statBlockCardColors(scheme, statBlockThemeColors(theme));
  // Designated initialisers must keep the order in which BlockCardStyle declares its members.
  BlockCardStyle style{.icon = QStringLiteral("shield"),
                       .iconColor = colors.icon,
                       .title = vm.name,
                       .badges = {{quick_insert::systemDisplayName(vm.system), colors.badgeBackground, colors.badgeText}},
                       .expandTooltip = QStringLiteral("Expand stat block"),
                       .collapseTooltip = QStringLiteral("Collapse stat block"),
                       .background = colors.background,
                       .outline = colors.outline,
                       .headerBackground = colors.headerBackground,
                       .headerRule = colors.headerRule};
  auto* card = new BlockCard(scheme, style, {vm.nodeId, vm.isCollapsed, toggle, edit});
  // A collapsed card is returned without building any rows, and without finish(), which is called
  // only after the last part.
  if (vm.isCollapsed) return card;
  // The app's look, not the design theme, styles the rows.
  for (QWidget* row : statBlockBodyWidgets(quick_insert::buildStatBlockBody(vm.fields.entries(), vm.system), scheme)) {
    card->addPart(row);
  }
  card->finish();
  return card;
}

}  // namespace

LayoutComponentPtr StatBlockComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                              const SingleColumnLayoutComponentViewModel& viewModel) const {
  // The function below holds its own share of the theme, so it does not depend on this builder
  // still existing, or still having the same designTheme, when a card is built.
  const std::shared_ptr<const workspace::DesignTheme> theme = designTheme;
  return blockCardComponent<StatBlockComponentViewModel>(
      context, viewModel, *this,
      [theme](const StatBlockComponentViewModel& vm, const ColorScheme& scheme, const ToggleCollapseCallback& toggle,
              const EditBlockCallback& edit) { return statBlockCard(vm, scheme, toggle, edit, theme.get()); });
}

}  // namespace tellwick::editor
