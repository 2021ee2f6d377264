/*
 * Picks and creates the form widget for a kind of compendium document. buildCompendiumForm first
 * maps the kind to the one whose form it shares, then looks that up in a table of builders and
 * calls the match. The table is a single object for the whole program, handed out by reference, so
 * a changed entry affects later builds.
 */
#include "features/ttrpg/presentation/widgets/forms/compendium_form_table.h"

#include "features/ttrpg/presentation/widgets/forms/ability_form.h"
#include "features/ttrpg/presentation/widgets/forms/affiliation_form.h"
#include "features/ttrpg/presentation/widgets/forms/dm_note_form.h"
#include "features/ttrpg/presentation/widgets/forms/encounter_form.h"
#include "features/ttrpg/presentation/widgets/forms/feat_form.h"
#include "features/ttrpg/presentation/widgets/forms/handout_form.h"
#include "features/ttrpg/presentation/widgets/forms/hazard_form.h"
#include "features/ttrpg/presentation/widgets/forms/item_form.h"
#include "features/ttrpg/presentation/widgets/forms/npc_dialogue_form.h"
#include "features/ttrpg/presentation/widgets/forms/quest_form.h"
#include "features/ttrpg/presentation/widgets/forms/recipe_form.h"
#include "features/ttrpg/presentation/widgets/forms/room_entry_form.h"
#include "features/ttrpg/presentation/widgets/forms/shop_form.h"
#include "features/ttrpg/presentation/widgets/forms/spell_form.h"
#include "features/ttrpg/presentation/widgets/forms/table_form.h"

namespace tellwick::ttrpg {

// The stat block rule applies in every system, the spell and feat rule only with qobSystem: a
// spell gives ability with it and stays spell without.
CompendiumDocumentType compendiumFormKind(CompendiumDocumentType kind, bool qobSystem) {
  using K = CompendiumDocumentType;
  if (kind == K::statBlock) return K::item;
  if (qobSystem && (kind == K::spell || kind == K::feat)) return K::ability;
  return kind;
}

namespace {

// Gives every form class the same builder signature; Form needs a constructor taking the inputs
// and a parent. With a null parent, the caller owns the new widget.
template <typename Form>
CompendiumFormBuilder formBuilder() {
  return [](const CompendiumFormInputs& inputs, QWidget* parent) -> QWidget* { return new Form(inputs, parent); };
}

}  // namespace

std::map<CompendiumDocumentType, CompendiumFormBuilder>& compendiumFormBuilders() {
  using K = CompendiumDocumentType;
  // Built on the first call and kept from then on. There is no statBlock entry because
  // compendiumFormKind turns that kind into item before the lookup.
  static std::map<CompendiumDocumentType, CompendiumFormBuilder> builders{
      {K::ability, formBuilder<AbilityForm>()}, {K::affiliation, formBuilder<AffiliationForm>()}, {K::feat, formBuilder<FeatForm>()},
      {K::npcDialogue, formBuilder<NpcDialogueForm>()}, {K::roomEntry, formBuilder<RoomEntryForm>()},
      {K::dmNote, formBuilder<DmNoteForm>()}, {K::table, formBuilder<TableForm>()}, {K::item, formBuilder<ItemForm>()},
      {K::spell, formBuilder<SpellForm>()}, {K::handout, formBuilder<HandoutForm>()},
      {K::recipe, formBuilder<RecipeForm>()}, {K::encounter, formBuilder<EncounterForm>()},
      {K::quest, formBuilder<QuestForm>()}, {K::shop, formBuilder<ShopForm>()}, {K::hazard, formBuilder<HazardForm>()},
  };
  return builders;
}

QWidget* buildCompendiumForm(CompendiumDocumentType kind, bool qobSystem, const CompendiumFormInputs& inputs,
                             QWidget* parent) {
  const auto& builders = compendiumFormBuilders();
  const auto found = builders.find(compendiumFormKind(kind, qobSystem));
  // Returns null for a kind with no entry or with an empty builder, so callers must check. Using
  // find instead of [] keeps a failed lookup from adding an entry.
  return found == builders.end() || !found->second ? nullptr : found->second(inputs, parent);
}

}  // namespace tellwick::ttrpg
