#include "features/editor/presentation/widgets/custom_block_builders.h"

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

std::vector<ComponentBuilderPtr> customBlockComponentBuilders(
    const ToggleCollapseCallback& onToggleCollapse, const EditBlockCallback& onEdit,
    std::shared_ptr<const workspace::DesignTheme> designTheme) {
  return {
      std::make_shared<StatBlockComponentBuilder>(onToggleCollapse, onEdit, std::move(designTheme)),
      std::make_shared<ItemComponentBuilder>(onToggleCollapse, onEdit),
      std::make_shared<QuestComponentBuilder>(onToggleCollapse, onEdit),
      std::make_shared<AbilityComponentBuilder>(onToggleCollapse, onEdit),
      std::make_shared<RandomTableComponentBuilder>(onToggleCollapse, onEdit),
      std::make_shared<RoomEntryComponentBuilder>(onToggleCollapse, onEdit),
      std::make_shared<DualDialogueComponentBuilder>(onToggleCollapse, onEdit),
      std::make_shared<CalloutBoxComponentBuilder>(onToggleCollapse, onEdit),
      std::make_shared<NpcDialogueComponentBuilder>(onToggleCollapse, onEdit),
      std::make_shared<DmNoteComponentBuilder>(onToggleCollapse, onEdit),
      std::make_shared<AffiliationComponentBuilder>(onToggleCollapse, onEdit),
      std::make_shared<RecipeComponentBuilder>(onToggleCollapse, onEdit),
      std::make_shared<FootnoteDefinitionComponentBuilder>(onEdit),
  };
}

}  // namespace tellwick::editor
