#pragma once

// A directed relationship between two characters of a project; one row of
// the relationships table.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace tellwick::characters {

// In this order; the stored text is the value's name.
enum class RelationshipType { family, friend_, enemy, romantic, professional, rival, mentor, student, ally, neutral, custom };

std::string relationshipTypeName(RelationshipType type);
// "Family", "Friend", ... "Custom".
std::string relationshipTypeLabel(RelationshipType type);
// The value whose name equals the text exactly; neutral for any other text.
RelationshipType relationshipTypeFromName(std::string_view name);

struct RelationshipEntity {
  std::string id;
  std::string projectId;
  std::string sourceCharacterId;
  std::string targetCharacterId;
  RelationshipType type = RelationshipType::neutral;
  std::optional<std::string> customLabel;
  std::optional<std::string> description;
  bool isBidirectional = true;
  std::int64_t strength = 3;
  DateTime createdAt;
  DateTime updatedAt;

  // The custom label of a custom relationship that has one (an empty one
  // included), else the type's display name.
  std::string label() const;
  RelationshipEntity copyWith(const DateTime& updatedAt) const;

  friend bool operator==(const RelationshipEntity&, const RelationshipEntity&) = default;
};

}  // namespace tellwick::characters
