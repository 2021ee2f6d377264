/*
 * Answers every question about an entry kind from one constant table. A kind's enum value is its
 * index in that table, so the accessors read a row directly, while compendiumTypeFromString
 * searches the stored texts and casts the index it finds back to a kind. The table must therefore
 * follow the enum's declaration order.
 */
#include "features/ttrpg/domain/compendium_document_type.h"

#include <array>

namespace tellwick::ttrpg {

namespace {

// The views point at string literals, so what the accessors return stays valid for the whole run.
struct CompendiumKindInfo {
  std::string_view valueName;
  std::string_view label;
  std::string_view pluralLabel;
  std::string_view entityType;
  std::string_view idPrefix;
  std::string_view icon;
};

// A new kind needs an enum value, a row at the same position and a higher count. A missing row
// still compiles and leaves empty texts at the end. Changing an entityType text makes rows stored
// with the old one unreadable as entries.
constexpr std::array<CompendiumKindInfo, kCompendiumDocumentTypeCount> kCompendiumKinds = {{
    {"item", "Item", "Items", "item", "item", "inventory_2_outlined"},
    {"quest", "Quest", "Quests", "quest", "quest", "explore_outlined"},
    {"encounter", "Encounter", "Encounters", "encounter", "enc", "shield_outlined"},
    {"shop", "Shop", "Shops", "shop", "shop", "storefront_outlined"},
    {"table", "Random Table", "Random Tables", "table", "table", "casino_outlined"},
    {"handout", "Handout", "Handouts", "handout", "handout", "description_outlined"},
    {"ability", "Ability", "Abilities", "ability", "ability", "auto_fix_high"},
    {"recipe", "Recipe", "Recipes", "recipe", "recipe", "menu_book_outlined"},
    {"spell", "Spell", "Spells", "spell", "spell", "bolt_outlined"},
    {"hazard", "Hazard", "Hazards", "hazard", "hazard", "warning_amber_outlined"},
    {"feat", "Feat", "Feats", "feat", "feat", "star_outline"},
    {"statBlock", "Stat Block", "Stat Blocks", "stat_block", "sb", "shield_outlined"},
    {"affiliation", "Affiliation", "Affiliations", "affiliation", "aff", "groups_outlined"},
    {"roomEntry", "Room Entry", "Room Entries", "room_entry", "room", "door_front_outlined"},
    {"dmNote", "GM Note", "GM Notes", "dm_note", "note", "sticky_note_2_outlined"},
    {"npcDialogue", "NPC Dialogue", "NPC Dialogues", "npc_dialogue", "npc", "chat_bubble_outline"},
}};

// The index is not range-checked: type must be one of the declared kinds.
const CompendiumKindInfo& compendiumKind(CompendiumDocumentType type) {
  return kCompendiumKinds[static_cast<std::size_t>(type)];
}

}  // namespace

std::string_view compendiumTypeLabel(CompendiumDocumentType type) { return compendiumKind(type).label; }
std::string_view compendiumTypePluralLabel(CompendiumDocumentType type) { return compendiumKind(type).pluralLabel; }
std::string_view compendiumTypeEntityType(CompendiumDocumentType type) { return compendiumKind(type).entityType; }
std::string_view compendiumTypeIdPrefix(CompendiumDocumentType type) { return compendiumKind(type).idPrefix; }
std::string_view compendiumTypeIcon(CompendiumDocumentType type) { return compendiumKind(type).icon; }

std::string toString(CompendiumDocumentType type) {
  return "CompendiumDocumentType." + std::string(compendiumKind(type).valueName);
}

// The match is case-sensitive and uses the stored text only: "stat_block" is found at index 11 and
// gives statBlock, while "statBlock" gives none.
std::optional<CompendiumDocumentType> compendiumTypeFromString(const std::optional<std::string_view>& text) {
  if (!text) return std::nullopt;
  for (std::size_t i = 0; i < kCompendiumKinds.size(); ++i) {
    if (kCompendiumKinds[i].entityType == *text) return static_cast<CompendiumDocumentType>(i);
  }
  return std::nullopt;
}

}  // namespace tellwick::ttrpg
