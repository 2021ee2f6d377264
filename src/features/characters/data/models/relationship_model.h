#pragma once

// A relationship as its row keeps it: the type as its stored name. The
// row's reverse label, public and secret flags, starting point and
// evolution notes are no part of the record and are never written here.

#include "core/database/tables/relationships_table.h"
#include "features/characters/domain/entities/relationship_entity.h"

namespace tellwick::characters {

struct RelationshipModel {
  database::Relationship values;

  static RelationshipModel fromEntity(const RelationshipEntity& entity);
  static RelationshipModel fromRow(const database::Relationship& row) { return RelationshipModel{row}; }
  // An unknown type, "Family" or "neutral" alike, reads as neutral.
  RelationshipEntity toEntity() const;
  // The eleven mapped columns; a new row also gets public and not secret.
  database::RelationshipsCompanion toCompanion(bool forInsert) const;
};

}  // namespace tellwick::characters
