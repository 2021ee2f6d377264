/*
 * Maps relationship types to stored names and labels, and gives a relationship its display label
 * and its restamped copy. Both directions of the conversion read the same table and share neutral
 * as their fallback.
 */
#include "features/characters/domain/entities/relationship_entity.h"

#include "features/worldbuilding/domain/profile_record.h"

namespace tellwick::characters {

namespace {

// The enumerator friend_ has its underscore because friend is a C++ keyword, but its stored text
// is plain "friend". Changing a stored name would make existing rows read as neutral.
constexpr worldbuilding::NamedValues<RelationshipType, 11> kTypes{{
    {RelationshipType::family, "family", "Family"},
    {RelationshipType::friend_, "friend", "Friend"},
    {RelationshipType::enemy, "enemy", "Enemy"},
    {RelationshipType::romantic, "romantic", "Romantic"},
    {RelationshipType::professional, "professional", "Professional"},
    {RelationshipType::rival, "rival", "Rival"},
    {RelationshipType::mentor, "mentor", "Mentor"},
    {RelationshipType::student, "student", "Student"},
    {RelationshipType::ally, "ally", "Ally"},
    {RelationshipType::neutral, "neutral", "Neutral"},
    {RelationshipType::custom, "custom", "Custom"},
}};

const worldbuilding::NamedValue<RelationshipType>& textsOf(RelationshipType type) {
  return worldbuilding::entryOf(kTypes, type, RelationshipType::neutral);
}

}  // namespace

std::string relationshipTypeName(RelationshipType type) { return textsOf(type).name; }

std::string relationshipTypeLabel(RelationshipType type) { return textsOf(type).label; }

RelationshipType relationshipTypeFromName(std::string_view name) {
  return worldbuilding::valueNamed(kTypes, name, RelationshipType::neutral);
}

std::string RelationshipEntity::label() const {
  // A custom relationship labelled "Sworn kin" shows that text, and one without a label shows
  // "Custom". A label left on a family relationship is ignored and "Family" is shown.
  if (type == RelationshipType::custom && customLabel) return *customLabel;
  return relationshipTypeLabel(type);
}

RelationshipEntity RelationshipEntity::copyWith(const DateTime& at) const {
  RelationshipEntity copy = *this;
  copy.updatedAt = at;
  return copy;
}

}  // namespace tellwick::characters
