#pragma once

// A group, faction or institution of a project; one row of the
// organizations table. Character, location and organization ids are kept
// as texts, so this record needs neither of those features.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/worldbuilding/domain/profile_record.h"

namespace tellwick::organizations {

// In this order (every type list follows it); the stored text is the value's name.
enum class OrganizationType {
  guild,
  faction,
  government,
  military,
  religious,
  criminal,
  merchant,
  academic,
  secret,
  family,
  tribe,
  other
};

std::string organizationTypeName(OrganizationType type);
// The name with its first letter in capitals: "Guild" ... "Other".
std::string organizationTypeLabel(OrganizationType type);
// The value whose name equals the text exactly; other for any other text.
OrganizationType organizationTypeFromName(std::string_view name);

struct OrganizationChanges;

struct OrganizationEntity : worldbuilding::ProfileRecord {
  std::optional<std::string> fullName;
  std::vector<std::string> aliases;
  OrganizationType type = OrganizationType::other;
  std::optional<std::string> avatarPath;
  std::optional<std::string> parentOrganizationId;
  std::optional<std::string> motto;
  std::optional<std::string> foundingDate;     // free text
  std::optional<std::string> dissolutionDate;  // free text
  std::optional<std::string> description;
  std::optional<std::string> publicAgenda;
  std::optional<std::string> hierarchy;
  std::optional<std::string> titlesAndRoles;
  std::optional<std::string> membership;
  std::optional<std::string> resources;
  std::optional<std::string> history;
  std::optional<std::string> culture;
  std::optional<std::string> philosophy;
  std::optional<std::string> secrets;
  std::vector<std::string> leaderIds;
  std::vector<std::string> memberIds;
  std::vector<std::string> headquarterIds;
  std::vector<std::string> territoryIds;
  std::vector<std::string> alliedOrganizationIds;
  std::vector<std::string> rivalOrganizationIds;

  // The given fields replaced; id, project, avatar, parent, tags, the six id
  // lists and creation time always kept. updatedAt is the given time or now.
  OrganizationEntity copyWith(const OrganizationChanges& changes) const;

  friend bool operator==(const OrganizationEntity&, const OrganizationEntity&) = default;
};

// A field left out keeps its value; a nullable field given as std::nullopt
// inside the outer optional clears it.
struct OrganizationChanges {
  template <class T>
  using Clearable = std::optional<std::optional<T>>;

  std::optional<std::vector<std::string>> aliases{};
  Clearable<std::string> culture{};
  std::optional<Json> customFields{};
  Clearable<std::string> description{};
  Clearable<std::string> dissolutionDate{};
  Clearable<std::string> documentId{};
  Clearable<std::string> foundingDate{};
  Clearable<std::string> fullName{};
  Clearable<std::string> hierarchy{};
  Clearable<std::string> history{};
  Clearable<std::string> membership{};
  Clearable<std::string> motto{};
  std::optional<std::string> name{};
  Clearable<std::string> notes{};
  Clearable<std::string> philosophy{};
  Clearable<std::string> publicAgenda{};
  Clearable<std::string> resources{};
  Clearable<std::string> secrets{};
  Clearable<std::string> titlesAndRoles{};
  std::optional<OrganizationType> type{};
  std::optional<DateTime> updatedAt{};
};

}  // namespace tellwick::organizations
