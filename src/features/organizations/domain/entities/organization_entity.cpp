#include "features/organizations/domain/entities/organization_entity.h"

#include <array>

#include <nlohmann/json.hpp>

namespace tellwick::organizations {

namespace {

struct TypeTexts {
  OrganizationType type;
  const char* name;
  const char* label;
};

constexpr std::array<TypeTexts, 12> kTypes{{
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

const TypeTexts& textsOf(OrganizationType type) { return kTypes[static_cast<std::size_t>(type)]; }

template <class T>
void take(T& field, const std::optional<T>& given) {
  if (given) field = *given;
}

}  // namespace

std::string organizationTypeName(OrganizationType type) { return textsOf(type).name; }

std::string organizationTypeLabel(OrganizationType type) { return textsOf(type).label; }

OrganizationType organizationTypeFromName(std::string_view name) {
  for (const auto& t : kTypes) {
    if (name == t.name) return t.type;
  }
  return OrganizationType::other;
}

OrganizationEntity OrganizationEntity::copyWith(const OrganizationChanges& c) const {
  OrganizationEntity copy = *this;
  take(copy.aliases, c.aliases);
  take(copy.culture, c.culture);
  take(copy.customFields, c.customFields);
  take(copy.description, c.description);
  take(copy.dissolutionDate, c.dissolutionDate);
  take(copy.documentId, c.documentId);
  take(copy.foundingDate, c.foundingDate);
  take(copy.fullName, c.fullName);
  take(copy.hierarchy, c.hierarchy);
  take(copy.history, c.history);
  take(copy.membership, c.membership);
  take(copy.motto, c.motto);
  take(copy.name, c.name);
  take(copy.notes, c.notes);
  take(copy.philosophy, c.philosophy);
  take(copy.publicAgenda, c.publicAgenda);
  take(copy.resources, c.resources);
  take(copy.secrets, c.secrets);
  take(copy.titlesAndRoles, c.titlesAndRoles);
  take(copy.type, c.type);
  copy.updatedAt = c.updatedAt ? *c.updatedAt : DateTime::now();
  return copy;
}

}  // namespace tellwick::organizations
