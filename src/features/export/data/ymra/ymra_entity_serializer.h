#pragma once

// A tabletop project's planning data as the entity files of a module:
// one JSON file per character (NPC or creature), organization, location,
// timeline event (as lore) and compendium entry, with every reference
// between them written as a module id. Synchronous; reads no files.

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "features/export/data/ymra/ymra_id_utils.h"
#include "platform/json/json.h"

namespace tellwick::characters {
struct RelationshipEntity;
}

namespace tellwick::exporting::ymra {

// Own id to module id, in the order the entities were added.
using YmraUuidMap = std::vector<std::pair<std::string, std::string>>;

class YmraEntitySerializer {
 public:
  YmraEntitySerializer() = default;

  // The compendium documents are those whose metadata holds
  // "ymraEntityType"; others are skipped. The calendar ids are both given
  // or both absent. Fails on a stored value of the wrong kind or an id
  // that cannot name a file, naming the entity.
  YmraResult<YmraFiles> serializeAll(const std::optional<std::string>& calendarModuleId,
                                     const std::optional<std::string>& calendarId,
                                     const std::vector<characters::CharacterEntity>& characters,
                                     const std::vector<locations::LocationEntity>& locations,
                                     const std::vector<organizations::OrganizationEntity>& organizations,
                                     const std::vector<characters::RelationshipEntity>& relationships,
                                     const std::vector<timeline::TimelineEventEntity>& events,
                                     const std::vector<binder::DocumentEntity>& documents);

  // Package avatar path to the path on disk, keyed as the "avatar" of each
  // character's file.
  static YmraResult<YmraFiles> collectAvatarPaths(const std::vector<characters::CharacterEntity>& characters);

  // Only after serializeAll has run.
  const YmraUuidMap& uuidMap() const;

 private:
  void buildUuidMap(const std::optional<std::string>& calendarModuleId, const std::optional<std::string>& calendarId,
                    const std::vector<characters::CharacterEntity>& characters,
                    const std::vector<locations::LocationEntity>& locations,
                    const std::vector<organizations::OrganizationEntity>& organizations,
                    const std::vector<timeline::TimelineEventEntity>& events,
                    const std::vector<binder::DocumentEntity>& documents);
  void addToUuidMap(const std::string& ownId, const std::string& moduleId);
  std::string resolveId(const std::string& id) const;
  Json resolveIds(const std::vector<std::string>& ids) const;

  Json serializeCharacter(const characters::CharacterEntity& character, const std::string& moduleId,
                          const std::vector<locations::LocationEntity>& locations,
                          const std::vector<characters::RelationshipEntity>& relationships,
                          const std::vector<binder::DocumentEntity>& documents) const;
  Json serializeStatBlock(const characters::CharacterEntity& character) const;
  static Json extractStatBlockHints(const Json& customFields);
  Json serializeRelationships(const std::string& ownId,
                              const std::vector<characters::RelationshipEntity>& relationships) const;
  Json resolveCharacterLocations(const std::string& ownId,
                                 const std::vector<locations::LocationEntity>& locations) const;
  Json resolveQuestInvolvement(const std::string& ownId, const std::vector<binder::DocumentEntity>& documents) const;
  Json serializeLocation(const locations::LocationEntity& location, const std::string& moduleId) const;
  Json serializeOrganization(const organizations::OrganizationEntity& organization,
                             const std::string& moduleId) const;
  Json serializeLore(const timeline::TimelineEventEntity& event, const std::string& moduleId) const;
  static Json exportableMetadata(const Json& metadata);
  Json serializeTtrpgDocument(const binder::DocumentEntity& document, const std::string& moduleId,
                              const std::string& typeWord) const;
  Json resolveRelatedEntities(const Json& related) const;
  Json resolveCreatureRefs(const Json& creatures) const;
  static Json tryParseJson(const Json& value);

  std::optional<YmraUuidMap> uuidMap_;
  std::unordered_map<std::string, std::size_t> uuidIndex_;
};

}  // namespace tellwick::exporting::ymra
