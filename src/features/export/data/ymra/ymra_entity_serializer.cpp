/*
 * Turns characters, organizations, locations, timeline events and typed compendium documents into
 * one JSON text each, filed under a package path. serializeAll first maps own ids to module ids,
 * then runs the per-type serializers, which rewrite references through that map. Failures in
 * nested steps are thrown as EntityExportAbort and become an error result in serializeAll, so
 * steps that use orAbort or abortWith must run beneath it. uuidMap can be read once serializeAll
 * has run, while collectAvatarPaths needs no map and returns its errors directly.
 */
#include "features/export/data/ymra/ymra_entity_serializer.h"

#include <QDebug>
#include <cassert>

#include "features/characters/domain/entities/character_entity.h"
#include "features/characters/domain/entities/relationship_entity.h"
#include "features/documents/domain/document_entity.h"
#include "features/locations/domain/entities/location_entity.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"

namespace tellwick::exporting::ymra {

namespace {

// Carries a writer-facing failure out of the nested steps to serializeAll.
struct EntityExportAbort {
  YmraExportError error;
};

// Unwraps a result or throws its error. Use it only beneath serializeAll, which holds the catch;
// collectAvatarPaths has none and therefore checks its result by hand.
template <class T>
T orAbort(YmraResult<T> result) {
  if (!result) throw EntityExportAbort{result.error()};
  return std::move(result).value();
}

// Being noreturn, it lets a caller carry on after a failed type check as if the type were proven,
// with no dummy return.
[[noreturn]] void abortWith(QString message) { throw EntityExportAbort{YmraExportError{std::move(message)}}; }

// A missing key, a JSON null and a holder that is not an object all give nullptr, so callers need
// one test for "not set".
const Json* fieldOf(const Json& holder, std::string_view key) {
  if (!holder.is_object()) return nullptr;
  const Json* value = jsonFind(holder, key);
  return value && !value->is_null() ? value : nullptr;
}

// Only an unset value takes the fallback; a set but empty string stays empty. With the default
// fallback an unset field is written as "" and its key is still present.
Json textOr(const std::optional<std::string>& value, const std::string& fallback = {}) {
  return value ? *value : fallback;
}

Json stringList(const std::vector<std::string>& values) { return Json(values); }

// The separator goes before each item but the first, so "brave" and "curt" give "brave, curt" and
// an empty list gives "".
std::string joined(const std::vector<std::string>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    out += values[i];
  }
  return out;
}

// Unset and empty count the same here, for keys that are left out rather than written blank.
bool nonEmpty(const std::optional<std::string>& value) { return value && !value->empty(); }

// Narrows the roles to three words: minor and mentioned become "background", while protagonist and
// supporting leave the switch and end as "ally".
std::string roleWord(characters::CharacterRole role) {
  switch (role) {
    case characters::CharacterRole::antagonist:
      return "antagonist";
    case characters::CharacterRole::minor:
    case characters::CharacterRole::mentioned:
      return "background";
    case characters::CharacterRole::protagonist:
    case characters::CharacterRole::supporting:
      break;
  }
  return "ally";
}

// The object under "customFields" of an entry's metadata: empty when not set.
const Json& compendiumFields(const binder::DocumentEntity& document) {
  // Static because the function returns a reference, which has to stay valid after the call.
  static const Json kEmpty = Json::object();
  const Json* fields = document.metadata ? fieldOf(*document.metadata, "customFields") : nullptr;
  if (!fields) return kEmpty;
  if (!fields->is_object()) {
    abortWith(QStringLiteral("%1 has \"customFields\" that are not an object.")
                  .arg(describeEntity("compendium entry", document.title)));
  }
  return *fields;
}

// Keys whose text is a single id, rewritten by serializeTtrpgDocument. A new field of this kind
// must be listed here, or its id is copied unresolved.
bool isSingleRefKey(std::string_view key) {
  return key == "source_npc" || key == "source_location" || key == "location_ref" || key == "npc_ref" ||
         key == "map_ref" || key == "leader_ref" || key == "headquarters_ref";
}

}  // namespace

// Either all files come back or only an error: the map being filled is local to the try block, so
// an abort halfway drops what was already written into it.
YmraResult<YmraFiles> YmraEntitySerializer::serializeAll(
    const std::optional<std::string>& calendarModuleId, const std::optional<std::string>& calendarId,
    const std::vector<characters::CharacterEntity>& characters,
    const std::vector<locations::LocationEntity>& locations,
    const std::vector<organizations::OrganizationEntity>& organizations,
    const std::vector<characters::RelationshipEntity>& relationships,
    const std::vector<timeline::TimelineEventEntity>& events, const std::vector<binder::DocumentEntity>& documents) {
  try {
    // Must come before any serializer. A reference may point to an entity later in the lists, such
    // as a character related to the next one, and its module id has to be known by then.
    buildUuidMap(calendarModuleId, calendarId, characters, locations, organizations, events, documents);
    YmraFiles files;
    // The module id passed here is the one the serializer also writes as "id", which keeps the
    // path and the content in step.
    auto put = [&files](std::string_view type, const std::string& id, const Json& value) {
      putYmraFile(files, entityFilePath(type, id), dumpJson(value, 2));
    };
    for (const auto& character : characters) {
      const std::string id = orAbort(characterModuleId(character));
      put(characterTypeWord(character), id, serializeCharacter(character, id, locations, relationships, documents));
    }
    for (const auto& organization : organizations) {
      const std::string id = orAbort(organizationModuleId(organization));
      put("organization", id, serializeOrganization(organization, id));
    }
    for (const auto& location : locations) {
      const std::string id = orAbort(locationModuleId(location));
      put("location", id, serializeLocation(location, id));
    }
    for (const auto& event : events) {
      const std::string id = orAbort(loreModuleId(event));
      put("lore", id, serializeLore(event, id));
    }
    for (const auto& document : documents) {
      const std::string type = orAbort(compendiumTypeWord(document));
      // An empty type word marks a document that is no compendium entry; it gets no file, and
      // buildUuidMap leaves it out by the same test.
      if (type.empty()) continue;
      const std::string id = orAbort(compendiumModuleId(document, type));
      put(type, id, serializeTtrpgDocument(document, id, type));
    }
    return files;
  } catch (const EntityExportAbort& abort) {
    // The log line is fixed text; the message with the entity's title travels only in the returned
    // error.
    qWarning("Module entity files could not be written");
    return fail(abort.error);
  }
}

// Maps each avatar's place in the package to the character's stored avatar path, not to image
// bytes. It works without serializeAll, and characters with no avatar are skipped.
YmraResult<YmraFiles> YmraEntitySerializer::collectAvatarPaths(
    const std::vector<characters::CharacterEntity>& characters) {
  YmraFiles avatars;
  for (const auto& character : characters) {
    if (!nonEmpty(character.avatarPath)) continue;
    auto id = characterModuleId(character);
    if (!id) return fail(id.error());
    // Same path function and module id as the "avatar" key in serializeCharacter, so the JSON
    // points at this entry.
    putYmraFile(avatars, avatarPackagePath(*id, *character.avatarPath), *character.avatarPath);
  }
  return avatars;
}

// The assert guards the order of calls in debug builds only. The reference shows the latest run:
// the next serializeAll replaces the contents.
const YmraUuidMap& YmraEntitySerializer::uuidMap() const {
  assert(uuidMap_.has_value() && "uuidMap read before serializeAll");
  return *uuidMap_;
}

// Fills the ordered pair list and its lookup index together. An entity without a valid module id
// aborts the whole export here, before any file is built.
void YmraEntitySerializer::buildUuidMap(const std::optional<std::string>& calendarModuleId,
                                        const std::optional<std::string>& calendarId,
                                        const std::vector<characters::CharacterEntity>& characters,
                                        const std::vector<locations::LocationEntity>& locations,
                                        const std::vector<organizations::OrganizationEntity>& organizations,
                                        const std::vector<timeline::TimelineEventEntity>& events,
                                        const std::vector<binder::DocumentEntity>& documents) {
  // List and index are reset as a pair, since the index holds positions in the list and old ones
  // would point at wrong entries.
  uuidMap_.emplace();
  uuidIndex_.clear();
  for (const auto& c : characters) addToUuidMap(c.id, orAbort(characterModuleId(c)));
  for (const auto& l : locations) addToUuidMap(l.id, orAbort(locationModuleId(l)));
  for (const auto& o : organizations) addToUuidMap(o.id, orAbort(organizationModuleId(o)));
  for (const auto& e : events) addToUuidMap(e.id, orAbort(loreModuleId(e)));
  for (const auto& d : documents) {
    const std::string type = orAbort(compendiumTypeWord(d));
    if (!type.empty()) addToUuidMap(d.id, orAbort(compendiumModuleId(d, type)));
  }
  // Needs both ids. With this entry, an event's calendar_system_id resolves to the calendar's
  // module id like any other reference.
  if (calendarModuleId && calendarId) addToUuidMap(*calendarId, *calendarModuleId);
}

// The size before the append is the new entry's position, so it is stored in the index first. For
// a repeated own id the later module id wins but the first position stays: a, b, a leaves two
// entries, with a still at position 0.
void YmraEntitySerializer::addToUuidMap(const std::string& ownId, const std::string& moduleId) {
  auto [it, added] = uuidIndex_.emplace(ownId, uuidMap_->size());
  if (added) {
    uuidMap_->emplace_back(ownId, moduleId);
  } else {
    (*uuidMap_)[it->second].second = moduleId;
  }
}

// An id that is not in the map is returned unchanged, so values that already are module ids pass
// through, and so do references to things that are not exported.
std::string YmraEntitySerializer::resolveId(const std::string& id) const {
  auto it = uuidIndex_.find(id);
  return it == uuidIndex_.end() ? id : (*uuidMap_)[it->second].second;
}

// Keeps order and duplicates, and gives an empty array for an empty list.
Json YmraEntitySerializer::resolveIds(const std::vector<std::string>& ids) const {
  Json out = Json::array();
  for (const auto& id : ids) out.push_back(resolveId(id));
  return out;
}

// Creatures and other characters share the head and the closing tags and notes, but differ
// between. A creature leaves out most blank traits and has no relationships, locations or quests;
// an npc writes its text keys even when blank.
Json YmraEntitySerializer::serializeCharacter(const characters::CharacterEntity& character,
                                              const std::string& moduleId,
                                              const std::vector<locations::LocationEntity>& locations,
                                              const std::vector<characters::RelationshipEntity>& relationships,
                                              const std::vector<binder::DocumentEntity>& documents) const {
  const bool creature = isCreature(character);
  const Json& custom = character.customFields;
  // The fallback also covers a null value and custom fields that are not an object. A value that
  // is set is copied whatever its type.
  auto customOr = [&custom](std::string_view key, Json fallback) {
    const Json* value = fieldOf(custom, key);
    return value ? *value : fallback;
  };
  Json out = Json::object();
  out["type"] = creature ? "creature" : "npc";
  out["id"] = moduleId;
  out["name"] = character.name;
  out["aliases"] = stringList(character.aliases);
  if (nonEmpty(character.avatarPath)) out["avatar"] = avatarPackagePath(moduleId, *character.avatarPath);
  if (creature) {
    // The backstory goes out as "lore" for a creature but as "backstory" for an npc.
    out["lore"] = textOr(character.backstory);
    out["tactics_notes"] = customOr("tacticsNotes", "");
    out["habitat"] = customOr("habitat", "");
    if (nonEmpty(character.physicalDescription)) out["appearance"] = *character.physicalDescription;
    if (!character.personalityTraits.empty()) out["personality"] = joined(character.personalityTraits);
    if (nonEmpty(character.motivation)) out["motivation"] = *character.motivation;
    if (nonEmpty(character.flaw)) out["flaw"] = *character.flaw;
    if (nonEmpty(character.fear)) out["fear"] = *character.fear;
    if (nonEmpty(character.speechPattern)) out["speech_pattern"] = *character.speechPattern;
    out["stat_block_hints"] = extractStatBlockHints(custom);
  } else {
    out["full_name"] = textOr(character.fullName, character.name);
    // A custom role word overrides the character's own role and is written as it stands, outside
    // the three words of roleWord. A null counts as not set.
    if (const Json* role = fieldOf(custom, "qobRole")) {
      if (!role->is_string()) {
        abortWith(QStringLiteral("%1 has a \"qobRole\" that is not text.")
                      .arg(describeEntity("character", character.name)));
      }
      out["role"] = *role;
    } else {
      out["role"] = roleWord(character.role);
    }
    out["occupation"] = textOr(character.occupation);
    out["appearance"] = textOr(character.physicalDescription);
    out["personality"] = joined(character.personalityTraits);
    out["backstory"] = textOr(character.backstory);
    out["motivation"] = textOr(character.motivation);
    out["flaw"] = textOr(character.flaw);
    out["fear"] = textOr(character.fear);
    out["speech_pattern"] = textOr(character.speechPattern);
    out["catchphrases"] = stringList(character.catchphrases);
    // Unlike the text fields around them, age and gender have no blank form: their keys are
    // missing when unset.
    if (character.age) out["age"] = *character.age;
    if (character.gender) out["gender"] = *character.gender;
    out["secret"] = customOr("secret", "");
    out["information_known"] = customOr("informationKnown", Json::array());
    // Only npcs go through serializeStatBlock; a creature's hints come straight from the flat
    // custom fields, so "statBlockData" is not consulted for it.
    out["stat_block_hints"] = serializeStatBlock(character);
    out["locations"] = resolveCharacterLocations(character.id, locations);
    out["relationships"] = serializeRelationships(character.id, relationships);
    out["quest_involvement"] = resolveQuestInvolvement(character.id, documents);
  }
  out["tags"] = stringList(character.tags);
  out["notes"] = textOr(character.notes);
  return out;
}

// Starts from the flat hints and lets structured stat-block data replace their "attributes" alone;
// the other hints stay as extracted.
Json YmraEntitySerializer::serializeStatBlock(const characters::CharacterEntity& character) const {
  Json hints = extractStatBlockHints(character.customFields);
  const Json* data = fieldOf(character.customFields, "statBlockData");
  if (!data) return hints;
  if (!data->is_object()) {
    abortWith(QStringLiteral("%1 has a \"statBlockData\" that is not an object.")
                  .arg(describeEntity("character", character.name)));
  }
  const Json* system = fieldOf(*data, "system");
  const Json* attributes = fieldOf(*data, "attributes");
  // Data for another system, or without attributes, is no error: the flat hints stand as they are.
  if (!system || *system != "qob" || !attributes) return hints;
  if (attributes->is_object()) {
    hints["attributes"] = *attributes;
  } else if (!(attributes->is_string() && fieldOf(*data, "_system"))) {
    // The stat-block dialog's own form keeps "attributes" as text beside "_system".
    abortWith(QStringLiteral("%1 has stat-block \"attributes\" that are not an object.")
                  .arg(describeEntity("character", character.name)));
  }
  return hints;
}

// Renames camelCase custom fields to the snake_case keys of the module. Absent fields add no key,
// so a character with none of them gets an empty object.
Json YmraEntitySerializer::extractStatBlockHints(const Json& customFields) {
  Json hints = Json::object();
  if (!customFields.is_object()) return hints;
  auto copy = [&](std::string_view from, const char* to) {
    // There is no null check here, unlike fieldOf, and the value is copied without a look at its
    // type.
    if (const Json* value = jsonFind(customFields, from)) hints[to] = *value;
  };
  auto valueOrNull = [&](std::string_view key) {
    const Json* value = jsonFind(customFields, key);
    return value ? *value : Json();
  };
  copy("size", "size");
  copy("tier", "tier");
  copy("attributes", "attributes");
  // The health pool decides whether the group is written at all. Once it is there, all four keys
  // appear, and a pool that is missing is null.
  if (jsonFind(customFields, "healthPool")) {
    Json pools = Json::object();
    pools["health"] = valueOrNull("healthPool");
    pools["energy"] = valueOrNull("energyPool");
    pools["mind"] = valueOrNull("mindPool");
    pools["aura"] = valueOrNull("auraPool");
    hints["hema_pools"] = std::move(pools);
  }
  copy("movementSpeeds", "movement_speeds");
  // Accepts two shapes: an object of name to value is turned into a list, and an array is copied
  // as it is. Other kinds of value are left out.
  if (const Json* skills = jsonFind(customFields, "skillHints")) {
    if (skills->is_object()) {
      Json list = Json::array();
      for (const auto& [name, value] : skills->items()) {
        // For example "stealth": 3 becomes {"name": "STEALTH", "base_value": 3}. Going through
        // QString uppercases letters outside ASCII too.
        list.push_back(Json{{"name", QString::fromStdString(name).toUpper().toStdString()}, {"base_value", value}});
      }
      hints["skill_hints"] = std::move(list);
    } else if (skills->is_array()) {
      hints["skill_hints"] = *skills;
    }
  }
  copy("resistances", "resistances");
  copy("vulnerabilities", "vulnerabilities");
  copy("conditionImmunities", "condition_immunities");
  copy("notableAbilities", "notable_abilities");
  copy("equipmentHints", "equipment_hints");
  copy("damageTypes", "damage_types");
  return hints;
}

// Lists the relationships that touch ownId at either end, each told from that character's side.
// Both ids are compared as own ids, before resolving.
Json YmraEntitySerializer::serializeRelationships(
    const std::string& ownId, const std::vector<characters::RelationshipEntity>& relationships) const {
  Json out = Json::array();
  for (const auto& relationship : relationships) {
    const bool isSource = relationship.sourceCharacterId == ownId;
    if (!isSource && relationship.targetCharacterId != ownId) continue;
    Json entry = Json::object();
    // Names the other end: for a link from a to b, the entry for a refers to b and the entry for b
    // refers to a.
    entry["entity_ref"] = resolveId(isSource ? relationship.targetCharacterId : relationship.sourceCharacterId);
    entry["type"] = characters::relationshipTypeName(relationship.type);
    // An unset label is written as null, while an unset description becomes an empty string.
    entry["custom_label"] = relationship.customLabel ? Json(*relationship.customLabel) : Json();
    entry["description"] = textOr(relationship.description);
    entry["bidirectional"] = relationship.isBidirectional;
    entry["strength"] = relationship.strength;
    out.push_back(std::move(entry));
  }
  return out;
}

// The link is stored on the location, so this searches each characterIds list. The same lists feed
// "npcs_present", which keeps both directions in agreement.
Json YmraEntitySerializer::resolveCharacterLocations(const std::string& ownId,
                                                     const std::vector<locations::LocationEntity>& locations) const {
  Json out = Json::array();
  for (const auto& location : locations) {
    if (std::find(location.characterIds.begin(), location.characterIds.end(), ownId) != location.characterIds.end()) {
      out.push_back(resolveId(location.id));
    }
  }
  return out;
}

// Finds the quests whose "source_npc" is this character and returns their module ids, in document
// order.
Json YmraEntitySerializer::resolveQuestInvolvement(const std::string& ownId,
                                                   const std::vector<binder::DocumentEntity>& documents) const {
  const std::string moduleId = resolveId(ownId);
  Json out = Json::array();
  for (const auto& document : documents) {
    // The type test comes first, so the checks on custom fields below apply to quests alone.
    if (orAbort(compendiumTypeWord(document)) != "quest") continue;
    const Json* source = fieldOf(compendiumFields(document), "source_npc");
    if (!source) continue;
    if (!source->is_string()) {
      abortWith(QStringLiteral("%1 has a \"source_npc\" that is not text.")
                    .arg(describeEntity("compendium entry", document.title)));
    }
    const auto& text = source->get_ref<const std::string&>();
    // The field may hold either the character's own id or its module id, so both are accepted.
    if (text == ownId || text == moduleId) out.push_back(orAbort(compendiumModuleId(document, "quest")));
  }
  return out;
}

// The parent key is left out for a location without a parent, while the connection and npc lists
// are written even when empty.
Json YmraEntitySerializer::serializeLocation(const locations::LocationEntity& location,
                                             const std::string& moduleId) const {
  Json out = Json::object();
  out["type"] = "location";
  out["id"] = moduleId;
  out["name"] = location.name;
  out["location_type"] = location.type;
  if (location.parentLocationId) out["parent_location"] = resolveId(*location.parentLocationId);
  out["description"] = textOr(location.description);
  out["atmosphere"] = textOr(location.atmosphere);
  out["history"] = textOr(location.history);
  out["geography"] = textOr(location.geography);
  out["culture"] = textOr(location.culture);
  out["secrets"] = textOr(location.secrets);
  out["significance"] = textOr(location.significance);
  out["connections"] = resolveIds(location.connectedLocationIds);
  out["npcs_present"] = resolveIds(location.characterIds);
  if (location.customFields.is_object()) {
    if (const Json* blocks = jsonFind(location.customFields, "descriptionBlocks")) {
      // These two fields may be stored as JSON or as text that contains JSON; tryParseJson brings
      // both to the same structure.
      out["description_blocks"] = tryParseJson(*blocks);
    }
    if (const Json* lore = jsonFind(location.customFields, "loreSections")) out["lore_sections"] = tryParseJson(*lore);
  }
  out["tags"] = stringList(location.tags);
  out["notes"] = textOr(location.notes);
  return out;
}

// The name stands in for an unset full name. Single and listed references all go through
// resolveId, and only the parent key is left out when unset.
Json YmraEntitySerializer::serializeOrganization(const organizations::OrganizationEntity& organization,
                                                 const std::string& moduleId) const {
  Json out = Json::object();
  out["type"] = "organization";
  out["id"] = moduleId;
  out["name"] = organization.name;
  out["full_name"] = textOr(organization.fullName, organization.name);
  out["aliases"] = stringList(organization.aliases);
  out["organization_type"] = organizations::organizationTypeName(organization.type);
  if (organization.parentOrganizationId) out["parent_organization"] = resolveId(*organization.parentOrganizationId);
  out["motto"] = textOr(organization.motto);
  out["founding_date"] = textOr(organization.foundingDate);
  out["dissolution_date"] = textOr(organization.dissolutionDate);
  out["description"] = textOr(organization.description);
  out["public_agenda"] = textOr(organization.publicAgenda);
  out["hierarchy"] = textOr(organization.hierarchy);
  out["titles_and_roles"] = textOr(organization.titlesAndRoles);
  out["membership"] = textOr(organization.membership);
  out["resources"] = textOr(organization.resources);
  out["history"] = textOr(organization.history);
  out["culture"] = textOr(organization.culture);
  out["philosophy"] = textOr(organization.philosophy);
  out["secrets"] = textOr(organization.secrets);
  out["leaders"] = resolveIds(organization.leaderIds);
  out["members"] = resolveIds(organization.memberIds);
  out["headquarters"] = resolveIds(organization.headquarterIds);
  out["territory"] = resolveIds(organization.territoryIds);
  out["allies"] = resolveIds(organization.alliedOrganizationIds);
  out["rivals"] = resolveIds(organization.rivalOrganizationIds);
  out["tags"] = stringList(organization.tags);
  out["notes"] = textOr(organization.notes);
  return out;
}

// Writes the free-text story date in every case and adds structured dates only where a year is
// known.
Json YmraEntitySerializer::serializeLore(const timeline::TimelineEventEntity& event,
                                         const std::string& moduleId) const {
  Json out = Json::object();
  out["type"] = "lore";
  out["id"] = moduleId;
  out["title"] = event.title;
  out["description"] = event.description;
  out["story_date"] = event.storyDate;
  // The year is the gate: without it, a month, day, hour or calendar that is set is not written.
  // With it, each part is added on its own.
  if (event.year) {
    Json date = Json::object();
    date["year"] = *event.year;
    // Months are stored counting from 0 and written counting from 1, so a stored 0 becomes 1. Days
    // are written unchanged.
    if (event.month) date["month"] = *event.month + 1;
    if (event.day) date["day"] = *event.day;
    if (event.hour) date["hour"] = *event.hour;
    if (event.calendarSystemId) date["calendar_system_id"] = resolveId(*event.calendarSystemId);
    out["structured_date"] = std::move(date);
  }
  // Independent of the start date, and without hour or calendar.
  if (event.endYear) {
    Json date = Json::object();
    date["year"] = *event.endYear;
    if (event.endMonth) date["month"] = *event.endMonth + 1;
    if (event.endDay) date["day"] = *event.endDay;
    out["structured_end_date"] = std::move(date);
  }
  out["sort_order"] = event.sortOrder;
  // Fixed values, the same for every event; neither is read from the event.
  out["significance"] = "moderate";
  out["player_visible"] = true;
  out["duration"] = textOr(event.duration);
  out["required"] = event.isRequired;
  out["character_refs"] = resolveIds(event.characterIds);
  out["location_refs"] = resolveIds(event.locationIds);
  // The same targets are written twice in the same order: as objects with an optional label, and
  // as a plain list of ids.
  Json connections = Json::array();
  Json connectedIds = Json::array();
  for (const auto& connection : event.connections) {
    Json entry = Json::object();
    entry["target_id"] = resolveId(connection.targetId);
    if (!connection.label.empty()) entry["label"] = connection.label;
    connections.push_back(std::move(entry));
    connectedIds.push_back(resolveId(connection.targetId));
  }
  out["connections"] = std::move(connections);
  out["connected_event_ids"] = std::move(connectedIds);
  Json metadata = exportableMetadata(event.metadata);
  // When "ymraEntityId" was the only entry, nothing is left and the key is omitted.
  if (!metadata.empty()) out["metadata"] = std::move(metadata);
  return out;
}

// Copies the metadata without "ymraEntityId" and leaves the input untouched. Anything but an
// object gives an empty object.
Json YmraEntitySerializer::exportableMetadata(const Json& metadata) {
  Json out = Json::object();
  if (!metadata.is_object()) return out;
  for (const auto& [key, value] : metadata.items()) {
    if (key != "ymraEntityId") out[key] = value;
  }
  return out;
}

// Copies the custom fields key by key and resolves ids only in the known reference fields. A
// reference field with an unexpected type falls to the last branch and is copied unchanged.
Json YmraEntitySerializer::serializeTtrpgDocument(const binder::DocumentEntity& document,
                                                  const std::string& moduleId, const std::string& typeWord) const {
  Json out = Json::object();
  // Written before the custom fields, so a custom "name" replaces the document title.
  out["name"] = document.title;
  for (const auto& [key, value] : compendiumFields(document).items()) {
    if (isSingleRefKey(key) && value.is_string() && !value.get_ref<const std::string&>().empty()) {
      out[key] = resolveId(value.get<std::string>());
    } else if ((key == "connects_to" || key == "treasure") && value.is_array()) {
      Json ids = Json::array();
      for (const Json& element : value) {
        // Elements that are not text are dropped: ["a", 5, "b"] gives two ids.
        if (element.is_string()) ids.push_back(resolveId(element.get<std::string>()));
      }
      out[key] = std::move(ids);
    } else if (key == "creatures" && value.is_array()) {
      out[key] = resolveCreatureRefs(value);
    } else if (key == "related_entities" && value.is_object()) {
      out[key] = resolveRelatedEntities(value);
    } else {
      out[key] = value;
    }
  }
  // Set after the loop so that custom fields called "type" or "id" cannot replace the values the
  // file path was built from.
  out["type"] = typeWord;
  out["id"] = moduleId;
  return out;
}

// Each key holds a group of ids and is resolved on its own. Values that are not arrays are kept,
// but inside an array only text elements survive.
Json YmraEntitySerializer::resolveRelatedEntities(const Json& related) const {
  Json out = Json::object();
  for (const auto& [key, value] : related.items()) {
    if (!value.is_array()) {
      out[key] = value;
      continue;
    }
    Json ids = Json::array();
    for (const Json& element : value) {
      if (element.is_string()) ids.push_back(resolveId(element.get<std::string>()));
    }
    out[key] = std::move(ids);
  }
  return out;
}

// Every entry is kept, in order. Only a non-empty text "entity_ref" is rewritten, on a copy, so
// the other fields of the entry and the source document stay as they were.
Json YmraEntitySerializer::resolveCreatureRefs(const Json& creatures) const {
  Json out = Json::array();
  for (const Json& creature : creatures) {
    const Json* ref = creature.is_object() ? jsonFind(creature, "entity_ref") : nullptr;
    if (ref && ref->is_string() && !ref->get_ref<const std::string&>().empty()) {
      Json copy = creature;
      copy["entity_ref"] = resolveId(ref->get<std::string>());
      out.push_back(std::move(copy));
    } else {
      out.push_back(creature);
    }
  }
  return out;
}

// Text that parses is replaced by its parsed value, so "[1, 2]" becomes an array and "12" the
// number 12. Text that does not parse, such as plain prose, is kept as text, so this step reports
// no error.
Json YmraEntitySerializer::tryParseJson(const Json& value) {
  if (!value.is_string()) return value;
  auto parsed = parseJson(std::string_view(value.get_ref<const std::string&>()));
  return parsed ? *parsed : value;
}

}  // namespace tellwick::exporting::ymra
