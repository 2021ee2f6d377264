#pragma once

// The kinds of tabletop compendium entries. An entry is an ordinary binder
// row whose metadata names its kind under "ymraEntityType"; that text is the
// only form a kind is stored in.

#include <optional>
#include <string>
#include <string_view>

namespace tellwick::ttrpg {

enum class CompendiumDocumentType {
  item,
  quest,
  encounter,
  shop,
  table,
  handout,
  ability,
  recipe,
  spell,
  hazard,
  feat,
  statBlock,
  affiliation,
  roomEntry,
  dmNote,
  npcDialogue,
};

inline constexpr int kCompendiumDocumentTypeCount = 16;

// Shown to the user: "Random Table", "GM Note".
std::string_view compendiumTypeLabel(CompendiumDocumentType type);
// The label's plural, as words: "Abilities", "Room Entries".
std::string_view compendiumTypePluralLabel(CompendiumDocumentType type);
// The stored kind text: "table", "stat_block", "dm_note".
std::string_view compendiumTypeEntityType(CompendiumDocumentType type);
// The first part of an entry's module entity id: "enc", "sb".
std::string_view compendiumTypeIdPrefix(CompendiumDocumentType type);
// The icon-font name the kind is shown with.
std::string_view compendiumTypeIcon(CompendiumDocumentType type);
// "CompendiumDocumentType.<value name>".
std::string toString(CompendiumDocumentType type);

// The kind whose stored text equals the text exactly; none for no text, for
// the legacy "faction" and for anything else.
std::optional<CompendiumDocumentType> compendiumTypeFromString(const std::optional<std::string_view>& text);

}  // namespace tellwick::ttrpg
