/*
 * Carries a relationship between its domain record and its row, field by field, and turns a row
 * into the companion used for writing. The type passes through its stored name, and times are kept
 * in UTC in the row but local in the record.
 */
#include "features/characters/data/models/relationship_model.h"

namespace tellwick::characters {

RelationshipModel RelationshipModel::fromEntity(const RelationshipEntity& e) {
  database::Relationship r;
  r.id = e.id;
  r.projectId = e.projectId;
  r.sourceCharacterId = e.sourceCharacterId;
  r.targetCharacterId = e.targetCharacterId;
  r.type = relationshipTypeName(e.type);
  r.customLabel = e.customLabel;
  r.description = e.description;
  r.isBidirectional = e.isBidirectional;
  r.strength = e.strength;
  // The instant is kept, not the zone: 14:00 at UTC+2 is stored as 12:00 and read back in the
  // reader's local zone.
  r.createdAt = e.createdAt.toUtc();
  r.updatedAt = e.updatedAt.toUtc();
  return RelationshipModel{std::move(r)};
}

// Designated initialisers must follow the declaration order of RelationshipEntity, so a field
// moved there has to move here too.
RelationshipEntity RelationshipModel::toEntity() const {
  const auto& r = values;
  return RelationshipEntity{.id = r.id,
                            .projectId = r.projectId,
                            .sourceCharacterId = r.sourceCharacterId,
                            .targetCharacterId = r.targetCharacterId,
                            .type = relationshipTypeFromName(r.type),
                            .customLabel = r.customLabel,
                            .description = r.description,
                            .isBidirectional = r.isBidirectional,
                            .strength = r.strength,
                            .createdAt = r.createdAt.toLocal(),
                            .updatedAt = r.updatedAt.toLocal()};
}

database::RelationshipsCompanion RelationshipModel::toCompanion(bool forInsert) const {
  const auto& r = values;
  database::RelationshipsCompanion c;
  c.id = r.id;
  c.projectId = r.projectId;
  c.sourceCharacterId = r.sourceCharacterId;
  c.targetCharacterId = r.targetCharacterId;
  c.type = r.type;
  c.customLabel = r.customLabel;
  c.description = r.description;
  c.isBidirectional = r.isBidirectional;
  c.strength = r.strength;
  c.createdAt = r.createdAt;
  c.updatedAt = r.updatedAt;
  // Only a new row gets these two values; an update leaves them unset in the companion, so it
  // carries nothing to replace the row's own flags with.
  if (forInsert) {
    c.isPublic = true;
    c.isSecret = false;
  }
  return c;
}

}  // namespace tellwick::characters
