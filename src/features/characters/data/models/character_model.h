#pragma once

// A character as its row keeps it: lists and the custom fields as JSON
// texts, the role as its stored name. Reading is tolerant (see toEntity);
// writing is compact JSON with keys in the record's order.

#include <utility>

#include "core/database/tables/characters_table.h"
#include "features/characters/domain/entities/character_entity.h"

namespace tellwick::characters {

struct CharacterModel {
  database::CharacterRow values;

  static CharacterModel fromEntity(const CharacterEntity& entity);
  static CharacterModel fromRow(database::CharacterRow row) { return CharacterModel{std::move(row)}; }
  // A list text is decoded twice when it holds a JSON string (a list
  // written twice over); anything unreadable gives the empty list or map,
  // an unknown role supporting.
  CharacterEntity toEntity() const&;
  // The same, taking the row's texts instead of copying them (lists read
  // thousands of rows).
  CharacterEntity toEntity() &&;
  // Every column present.
  database::CharactersCompanion toCompanion() const;
};

}  // namespace tellwick::characters
