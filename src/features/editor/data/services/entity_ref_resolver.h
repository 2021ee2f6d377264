#pragma once

// Turns an entity reference written into a document (a type and a readable
// slug id, as the tabletop tools and converted inline markers write them)
// into the id of a character, location, organization or compendium document
// of the project, and says which screen shows it.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/database/operations/document_operations.h"

namespace tellwick::characters {
class CharacterRepository;
}
namespace tellwick::locations {
class LocationRepository;
}
namespace tellwick::organizations {
class OrganizationRepository;
}

namespace tellwick::editing {

struct ResolvedEntityRef {
  std::string id;
  std::string entityType;

  friend bool operator==(const ResolvedEntityRef&, const ResolvedEntityRef&) = default;
};

enum class EntityRefNavigationTarget { characterProfile, locationProfile, organizationProfile, compendiumProfile, editor };

// "EntityRefNavigationTarget.<name>".
std::string entityRefNavigationTargetName(EntityRefNavigationTarget target);
EntityRefNavigationTarget entityRefNavigationTarget(std::string_view entityType);

class EntityRefResolver {
 public:
  EntityRefResolver(characters::CharacterRepository& characters, locations::LocationRepository& locations,
                    organizations::OrganizationRepository& organizations, database::DocumentOperations documents);

  // None when nothing of the project matches, or its records cannot be read.
  // A cached answer is given again only while its record still exists, so a
  // record deleted after it was resolved is never handed out.
  std::optional<ResolvedEntityRef> resolve(const std::string& projectId, const std::string& entityType,
                                           const std::string& entityId);

 private:
  enum class RecordKind { character, location, organization, document };
  struct Found {
    std::string id;
    RecordKind kind;
  };

  bool stillExists(const Found& found);
  std::optional<std::string> _resolveCharacter(const std::string& projectId, const std::string& entityType,
                                               const std::string& entityId);
  std::optional<std::string> _resolveLocation(const std::string& projectId, const std::string& entityId);
  std::optional<std::string> _resolveOrganization(const std::string& projectId, const std::string& entityId);
  std::optional<std::string> _resolveDocument(const std::string& projectId, const std::string& entityType,
                                              const std::string& entityId);

  characters::CharacterRepository* characters_;
  locations::LocationRepository* locations_;
  organizations::OrganizationRepository* organizations_;
  database::DocumentOperations documents_;
  std::map<std::tuple<std::string, std::string, std::string>, Found> cache_;
};

// Articles ("the", "a", "an") dropped from an underscore slug, with no
// doubled, leading or trailing "_" left behind.
std::string entityRefStripArticles(const std::string& slug);

}  // namespace tellwick::editing
