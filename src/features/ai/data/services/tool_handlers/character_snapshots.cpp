/*
 * Turns character and location records into JSON snapshots and back, and merges a snapshot into
 * the record as it is now stored. The way back has two stages: the FromJson functions rebuild a
 * whole entity and reject malformed input, then the restored functions check that it names the
 * same record and overlay only the fields whose keys the snapshot holds. The key names are the
 * contract between the stages, so a field added to one function has to be added to its writer,
 * reader and merge alike. Nothing is stored here; results and errors go back to the caller.
 */
#include "features/ai/data/services/tool_handlers/character_tool_handler.h"

#include "features/ai/data/services/tool_handlers/ai_tool_text.h"

// The snapshot conversions on their own, so the fuzz build can take them
// without the database.

namespace tellwick::ai {

using characters::CharacterEntity;
using characters::CharacterRole;
using locations::LocationEntity;

namespace {

// Starts from an explicit array so that an empty list is written as [] rather than as null, which
// a default Json value would be.
Json snapshotTextList(const std::vector<std::string>& values) {
  Json list = Json::array();
  for (const std::string& v : values) list.push_back(v);
  return list;
}

}  // namespace

// Absent text means supporting, while present text goes to characterRoleFromName as it is. Callers
// that must keep an existing role therefore have to check for the argument or key before they use
// the result.
CharacterRole CharacterToolHandler::parseCharacterRole(const std::optional<std::string>& text) {
  if (!text) return CharacterRole::supporting;
  return characters::characterRoleFromName(*text);
}

// Writes each key even when the field is unset, because restoredCharacter reads a missing key as
// "leave the stored value alone". With the key present, a field that was empty at snapshot time is
// emptied again on restore. The entity's documentId is not written, so a restore keeps the stored
// one.
Json CharacterToolHandler::characterEntityToJson(const CharacterEntity& c) {
  Json json = Json::object();
  json["id"] = c.id;
  json["projectId"] = c.projectId;
  json["name"] = c.name;
  json["fullName"] = tooltext::optionalJson(c.fullName);
  json["aliases"] = snapshotTextList(c.aliases);
  json["role"] = characters::characterRoleName(c.role);
  json["physicalDescription"] = tooltext::optionalJson(c.physicalDescription);
  // An unset age becomes JSON null, so it stays distinct from an age of 0.
  json["age"] = c.age ? Json(*c.age) : Json();
  json["birthday"] = tooltext::optionalJson(c.birthday);
  json["gender"] = tooltext::optionalJson(c.gender);
  json["occupation"] = tooltext::optionalJson(c.occupation);
  json["personalityTraits"] = snapshotTextList(c.personalityTraits);
  json["backstory"] = tooltext::optionalJson(c.backstory);
  json["motivation"] = tooltext::optionalJson(c.motivation);
  json["internalNeed"] = tooltext::optionalJson(c.internalNeed);
  json["flaw"] = tooltext::optionalJson(c.flaw);
  json["fear"] = tooltext::optionalJson(c.fear);
  json["lie"] = tooltext::optionalJson(c.lie);
  json["truth"] = tooltext::optionalJson(c.truth);
  json["arc"] = tooltext::optionalJson(c.arc);
  json["ghostWound"] = tooltext::optionalJson(c.ghostWound);
  json["speechPattern"] = tooltext::optionalJson(c.speechPattern);
  json["vocabularyLevel"] = tooltext::optionalJson(c.vocabularyLevel);
  json["catchphrases"] = snapshotTextList(c.catchphrases);
  json["notes"] = tooltext::optionalJson(c.notes);
  json["tags"] = snapshotTextList(c.tags);
  json["createdAt"] = c.createdAt.toIso8601();
  json["updatedAt"] = c.updatedAt.toIso8601();
  return json;
}

// Follows the same rule as the character form: unset fields still get their key, and documentId is
// left out.
Json CharacterToolHandler::locationEntityToJson(const LocationEntity& l) {
  Json json = Json::object();
  json["id"] = l.id;
  json["projectId"] = l.projectId;
  json["name"] = l.name;
  json["type"] = l.type;
  json["description"] = tooltext::optionalJson(l.description);
  json["history"] = tooltext::optionalJson(l.history);
  json["significance"] = tooltext::optionalJson(l.significance);
  json["atmosphere"] = tooltext::optionalJson(l.atmosphere);
  json["geography"] = tooltext::optionalJson(l.geography);
  json["culture"] = tooltext::optionalJson(l.culture);
  json["secrets"] = tooltext::optionalJson(l.secrets);
  json["notes"] = tooltext::optionalJson(l.notes);
  json["tags"] = snapshotTextList(l.tags);
  json["createdAt"] = l.createdAt.toIso8601();
  json["updatedAt"] = l.updatedAt.toIso8601();
  return json;
}

// Rebuilds an entity from the snapshot alone. Fields without a key end up at their defaults here,
// so the result must not be written over a stored record directly; restoredCharacter does the
// merge.
Result<CharacterEntity, std::string> CharacterToolHandler::characterEntityFromJson(const Json& json) {
  if (!json.is_object()) return fail(std::string("a character snapshot must be an object"));
  tooltext::SnapshotReader r(json);
  CharacterEntity c;
  // The reads do not return on a bad value. The reader holds the error state, and the entity
  // counts only once r.ok() has been checked at the end.
  c.id = r.required("id");
  c.projectId = r.required("projectId");
  c.name = r.required("name");
  c.createdAt = r.time("createdAt");
  c.updatedAt = r.time("updatedAt");
  c.fullName = r.text("fullName");
  c.aliases = r.list("aliases");
  // A snapshot without a role yields supporting here; the merge ignores that default because it
  // tests for the key first.
  c.role = parseCharacterRole(r.text("role"));
  c.physicalDescription = r.text("physicalDescription");
  c.age = r.integer("age");
  c.birthday = r.text("birthday");
  c.gender = r.text("gender");
  c.occupation = r.text("occupation");
  c.personalityTraits = r.list("personalityTraits");
  c.backstory = r.text("backstory");
  c.motivation = r.text("motivation");
  c.internalNeed = r.text("internalNeed");
  c.flaw = r.text("flaw");
  c.fear = r.text("fear");
  c.lie = r.text("lie");
  c.truth = r.text("truth");
  c.arc = r.text("arc");
  c.ghostWound = r.text("ghostWound");
  c.speechPattern = r.text("speechPattern");
  c.vocabularyLevel = r.text("vocabularyLevel");
  c.catchphrases = r.list("catchphrases");
  c.notes = r.text("notes");
  c.tags = r.list("tags");
  if (!r.ok()) return fail(r.error());
  return c;
}

// Works like the character reader, with one error check after all the reads.
Result<LocationEntity, std::string> CharacterToolHandler::locationEntityFromJson(const Json& json) {
  if (!json.is_object()) return fail(std::string("a location snapshot must be an object"));
  tooltext::SnapshotReader r(json);
  LocationEntity l;
  l.id = r.required("id");
  l.projectId = r.required("projectId");
  l.name = r.required("name");
  l.createdAt = r.time("createdAt");
  l.updatedAt = r.time("updatedAt");
  // The type is a plain string in the entity, so a missing one falls back to "other", the same
  // default that createLocation uses.
  l.type = r.text("type").value_or("other");
  l.description = r.text("description");
  l.history = r.text("history");
  l.significance = r.text("significance");
  l.atmosphere = r.text("atmosphere");
  l.geography = r.text("geography");
  l.culture = r.text("culture");
  l.secrets = r.text("secrets");
  l.notes = r.text("notes");
  l.tags = r.list("tags");
  if (!r.ok()) return fail(r.error());
  return l;
}

// Returns the stored record with the snapshot laid over it, without writing it. For example, a
// snapshot holding "flaw": null and no "fear" key clears the flaw and leaves the current fear
// untouched.
Result<CharacterEntity, std::string> CharacterToolHandler::restoredCharacter(const CharacterEntity& stored,
                                                                             const Json& snapshot) {
  auto rebuilt = characterEntityFromJson(snapshot);
  if (!rebuilt) return fail(rebuilt.error());
  const CharacterEntity& s = rebuilt.value();
  // Both ids must match before anything is merged, otherwise one record's text could be written
  // into another or into another project.
  if (s.id != stored.id || s.projectId != stored.projectId) return fail(std::string("the snapshot names another record"));
  // Starting from the stored record keeps what snapshots do not carry, such as documentId.
  CharacterEntity out = stored;
  // Tests the raw JSON rather than the rebuilt entity, where a missing key and a null one look the
  // same.
  const auto holds = [&snapshot](const char* key) { return snapshot.contains(key); };
  out.name = s.name;
  if (holds("fullName")) out.fullName = s.fullName;
  if (holds("aliases")) out.aliases = s.aliases;
  if (holds("role")) out.role = s.role;
  if (holds("physicalDescription")) out.physicalDescription = s.physicalDescription;
  if (holds("age")) out.age = s.age;
  if (holds("birthday")) out.birthday = s.birthday;
  if (holds("gender")) out.gender = s.gender;
  if (holds("occupation")) out.occupation = s.occupation;
  if (holds("personalityTraits")) out.personalityTraits = s.personalityTraits;
  if (holds("backstory")) out.backstory = s.backstory;
  if (holds("motivation")) out.motivation = s.motivation;
  if (holds("internalNeed")) out.internalNeed = s.internalNeed;
  if (holds("flaw")) out.flaw = s.flaw;
  if (holds("fear")) out.fear = s.fear;
  if (holds("lie")) out.lie = s.lie;
  if (holds("truth")) out.truth = s.truth;
  if (holds("arc")) out.arc = s.arc;
  if (holds("ghostWound")) out.ghostWound = s.ghostWound;
  if (holds("speechPattern")) out.speechPattern = s.speechPattern;
  if (holds("vocabularyLevel")) out.vocabularyLevel = s.vocabularyLevel;
  if (holds("catchphrases")) out.catchphrases = s.catchphrases;
  if (holds("notes")) out.notes = s.notes;
  if (holds("tags")) out.tags = s.tags;
  // The creation time comes from the snapshot, while updatedAt keeps the stored value.
  out.createdAt = s.createdAt;
  return out;
}

// The location counterpart of restoredCharacter, with the same id check and the same key-by-key
// merge.
Result<LocationEntity, std::string> CharacterToolHandler::restoredLocation(const LocationEntity& stored,
                                                                          const Json& snapshot) {
  auto rebuilt = locationEntityFromJson(snapshot);
  if (!rebuilt) return fail(rebuilt.error());
  const LocationEntity& s = rebuilt.value();
  if (s.id != stored.id || s.projectId != stored.projectId) return fail(std::string("the snapshot names another record"));
  LocationEntity out = stored;
  const auto holds = [&snapshot](const char* key) { return snapshot.contains(key); };
  out.name = s.name;
  // Without the key test, a snapshot lacking a type would turn the stored type into "other".
  if (holds("type")) out.type = s.type;
  if (holds("description")) out.description = s.description;
  if (holds("history")) out.history = s.history;
  if (holds("significance")) out.significance = s.significance;
  if (holds("atmosphere")) out.atmosphere = s.atmosphere;
  if (holds("geography")) out.geography = s.geography;
  if (holds("culture")) out.culture = s.culture;
  if (holds("secrets")) out.secrets = s.secrets;
  if (holds("notes")) out.notes = s.notes;
  if (holds("tags")) out.tags = s.tags;
  out.createdAt = s.createdAt;
  return out;
}

}  // namespace tellwick::ai
