/*
 * Maps organization types to their stored names and labels through one table, and makes changed
 * copies of an organization. The copy starts as the whole record, takes over the fields given in
 * the changes and then gets a new update time, so fields outside the macro's list pass through
 * untouched.
 */
#include "features/organizations/domain/entities/organization_entity.h"

#include <nlohmann/json.hpp>

namespace tellwick::organizations {

namespace {

// Rows hold the middle text. Changing "guild" here would make rows already stored under it read as
// other.
constexpr worldbuilding::NamedValues<OrganizationType, 12> kTypes{{
    {OrganizationType::guild, "guild", "Guild"},
    {OrganizationType::faction, "faction", "Faction"},
    {OrganizationType::government, "government", "Government"},
    {OrganizationType::military, "military", "Military"},
    {OrganizationType::religious, "religious", "Religious"},
    {OrganizationType::criminal, "criminal", "Criminal"},
    {OrganizationType::merchant, "merchant", "Merchant"},
    {OrganizationType::academic, "academic", "Academic"},
    {OrganizationType::secret, "secret", "Secret"},
    {OrganizationType::family, "family", "Family"},
    {OrganizationType::tribe, "tribe", "Tribe"},
    {OrganizationType::other, "other", "Other"},
}};

}  // namespace

std::string organizationTypeName(OrganizationType type) {
  return worldbuilding::entryOf(kTypes, type, OrganizationType::other).name;
}

std::string organizationTypeLabel(OrganizationType type) {
  return worldbuilding::entryOf(kTypes, type, OrganizationType::other).label;
}

OrganizationType organizationTypeFromName(std::string_view name) {
  return worldbuilding::valueNamed(kTypes, name, OrganizationType::other);
}

// Every field but id, project, avatar, parent, tags, the six id lists and creation time.
#define TELLWICK_ORGANIZATION_CHANGEABLE(X)                                                           \
  X(aliases) X(culture) X(customFields) X(description) X(dissolutionDate) X(documentId) X(foundingDate) \
  X(fullName) X(hierarchy) X(history) X(membership) X(motto) X(name) X(notes) X(philosophy)            \
  X(publicAgenda) X(resources) X(secrets) X(titlesAndRoles) X(type)

OrganizationEntity OrganizationEntity::copyWith(const OrganizationChanges& changes) const {
  OrganizationEntity copy = *this;
  // Expands to one step for each listed field. A new changeable field has to be added both to this
  // list and to OrganizationChanges, or copyWith will silently keep its old value.
  TELLWICK_ORGANIZATION_CHANGEABLE(TELLWICK_TAKE_CHANGE)
  copy.updatedAt = worldbuilding::stampOf(changes.updatedAt);
  return copy;
}

}  // namespace tellwick::organizations
