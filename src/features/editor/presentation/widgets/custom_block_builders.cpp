/*
 * Lists the component builders that draw the app's block nodes and settles, once per list, whether
 * their cards need colours other than the current look's. The page's ground and the look's surface
 * are each classed as light or dark by luminance, and only a mismatch yields a replacement scheme.
 * That result is set on each builder before the list is returned, so a list keeps the decision
 * made when it was built.
 */
#include "features/editor/presentation/widgets/custom_block_builders.h"

#include <QImage>
#include <cmath>

#include "core/theme/app_theme.h"
#include "core/theme/current_theme.h"
#include "features/editor/presentation/view/design_page_look.h"

#include "features/editor/presentation/widgets/ability_component.h"
#include "features/editor/presentation/widgets/affiliation_component.h"
#include "features/editor/presentation/widgets/callout_box_component.h"
#include "features/editor/presentation/widgets/dm_note_component.h"
#include "features/editor/presentation/widgets/dual_dialogue_component.h"
#include "features/editor/presentation/widgets/footnote_definition_component.h"
#include "features/editor/presentation/widgets/item_component.h"
#include "features/editor/presentation/widgets/npc_dialogue_component.h"
#include "features/editor/presentation/widgets/quest_component.h"
#include "features/editor/presentation/widgets/random_table_component.h"
#include "features/editor/presentation/widgets/recipe_component.h"
#include "features/editor/presentation/widgets/room_entry_component.h"
#include "features/editor/presentation/widgets/stat_block_component.h"

namespace tellwick::editor {

namespace {

// Relative luminance (WCAG) of a colour.
double cardGroundLuminance(const QColor& color) {
  // Undoes the sRGB gamma so that channels can be added as light: 0.5 becomes about 0.214, while 0
  // and 1 stay as they are.
  const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  // The weights add up to 1, so black gives 0 and white gives 1. Alpha plays no part.
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

}  // namespace

// Returns a scheme only when page and look fall on opposite sides of the threshold; with no theme
// or no brush the cards keep following the look.
std::optional<ColorScheme> designPageCardScheme(const workspace::DesignTheme* designTheme, const ColorScheme& look) {
  if (!designTheme) return std::nullopt;
  const std::optional<QBrush> ground = designPageBrush(*designTheme, look.surface);
  if (!ground) return std::nullopt;
  // A textured ground counts by its average colour.
  const QImage tile = ground->textureImage().isNull() ? ground->texture().toImage() : ground->textureImage();
  // Smooth scaling to a single pixel does the averaging. A brush without a texture gives a null
  // image, and its plain colour is used.
  const QColor page = tile.isNull() ? ground->color() : tile.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(0, 0);
  // Both sides must use the same threshold. A grey of 0.5 has luminance 0.214 and counts as light;
  // a grey of 0.4 has about 0.133 and counts as dark.
  const bool lightPage = cardGroundLuminance(page) > 0.18;
  const bool lightLook = cardGroundLuminance(look.surface) > 0.18;
  if (lightPage == lightLook) return std::nullopt;
  // The page picks the theme here, not the look: a white page under a dark look gives the light
  // theme's scheme.
  return (lightPage ? AppTheme::lightTheme() : AppTheme::darkTheme()).colorScheme.resolved();
}

std::vector<ComponentBuilderPtr> customBlockComponentBuilders(
    const ToggleCollapseCallback& onToggleCollapse, const EditBlockCallback& onEdit,
    std::shared_ptr<const workspace::DesignTheme> designTheme) {
  // Has to be worked out before the list below, which moves designTheme into the stat block
  // builder.
  const std::optional<ColorScheme> cardScheme =
      designPageCardScheme(designTheme.get(), currentAppTheme().colorScheme.resolved());
  // Generic because the footnote builder is no CustomBlockComponentBuilder and has a cardScheme
  // field of its own; the field is set before the concrete type is lost in ComponentBuilderPtr.
  const auto card = [&cardScheme](auto builder) {
    builder->cardScheme = cardScheme;
    return ComponentBuilderPtr(std::move(builder));
  };
  // Only the stat block builder receives the design theme itself. The footnote builder gets no
  // fold callback, since footnotes do not fold.
  return {
      card(std::make_shared<StatBlockComponentBuilder>(onToggleCollapse, onEdit, std::move(designTheme))),
      card(std::make_shared<ItemComponentBuilder>(onToggleCollapse, onEdit)),
      card(std::make_shared<QuestComponentBuilder>(onToggleCollapse, onEdit)),
      card(std::make_shared<AbilityComponentBuilder>(onToggleCollapse, onEdit)),
      card(std::make_shared<RandomTableComponentBuilder>(onToggleCollapse, onEdit)),
      card(std::make_shared<RoomEntryComponentBuilder>(onToggleCollapse, onEdit)),
      card(std::make_shared<DualDialogueComponentBuilder>(onToggleCollapse, onEdit)),
      card(std::make_shared<CalloutBoxComponentBuilder>(onToggleCollapse, onEdit)),
      card(std::make_shared<NpcDialogueComponentBuilder>(onToggleCollapse, onEdit)),
      card(std::make_shared<DmNoteComponentBuilder>(onToggleCollapse, onEdit)),
      card(std::make_shared<AffiliationComponentBuilder>(onToggleCollapse, onEdit)),
      card(std::make_shared<RecipeComponentBuilder>(onToggleCollapse, onEdit)),
      card(std::make_shared<FootnoteDefinitionComponentBuilder>(onEdit)),
  };
}

}  // namespace tellwick::editor
