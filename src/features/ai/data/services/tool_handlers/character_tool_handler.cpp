#include "features/ai/data/services/tool_handlers/character_tool_handler.h"

#include <functional>
#include <initializer_list>
#include <stdexcept>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/relationship_operations.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/data/services/tool_handlers/ai_tool_results.h"
#include "features/ai/data/services/tool_handlers/ai_tool_text.h"
#include "features/ai/domain/models/ai_tool_session_context.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/locations/data/repositories/location_repository.h"
#include "platform/sql/database.h"

namespace tellwick::ai {

using characters::CharacterEntity;
using characters::CharacterRole;
using locations::LocationEntity;

namespace {

constexpr std::int64_t kAgeMax = 1000000;

Json textListJson(const std::vector<std::string>& values) {
  Json list = Json::array();
  for (const std::string& v : values) list.push_back(v);
  return list;
}

std::string joinedWithCommas(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& v : values) out += (out.empty() ? "" : ", ") + v;
  return out;
}

// Type tests of every argument a create tool takes, before its required ones are tested.
void testArgumentKinds(const AiToolArguments& args, std::initializer_list<const char*> keys) {
  for (const char* key : keys) (void)args.text(key);
}

// Whether the raw arguments hold the key at all, null included.
bool hasArgumentKey(const AiToolCall& call, const char* key) {
  return call.arguments.is_object() && call.arguments.contains(key);
}

using OptionalText = std::optional<std::string>;

// The optional text arguments of an update: each present and not null replaces its field.
struct TextFieldUpdate {
  const char* key;
  AiTextKind kind;
  std::function<void(OptionalText)> apply;
};

Result<void, std::string> applyTextUpdates(const AiToolArguments& args, const std::vector<TextFieldUpdate>& updates) {
  for (const TextFieldUpdate& update : updates) {
    auto value = args.optional(update.key, update.kind);
    if (!value) return fail(value.error());
    if (value.value()) update.apply(std::move(value.value()));
  }
  return {};
}

constexpr char kEmptyNameText[] = "Invalid name: must not be empty";

}  // namespace

CharacterToolHandler::CharacterToolHandler(database::AppDatabase& db,
                                           std::shared_ptr<characters::CharacterRepositoryImpl> characters,
                                           std::shared_ptr<locations::LocationRepositoryImpl> locations,
                                           AiToolSessionContext& session)
    : db_(&db), characters_(std::move(characters)), locations_(std::move(locations)), session_(session) {}

CharacterRole CharacterToolHandler::parseCharacterRole(const std::optional<std::string>& text) {
  if (!text) return CharacterRole::supporting;
  return characters::characterRoleFromName(*text);
}

Json CharacterToolHandler::characterEntityToJson(const CharacterEntity& c) {
  Json json = Json::object();
  json["id"] = c.id;
  json["projectId"] = c.projectId;
  json["name"] = c.name;
  json["fullName"] = tooltext::optionalJson(c.fullName);
  json["aliases"] = textListJson(c.aliases);
  json["role"] = characters::characterRoleName(c.role);
  json["physicalDescription"] = tooltext::optionalJson(c.physicalDescription);
  json["age"] = c.age ? Json(*c.age) : Json();
  json["birthday"] = tooltext::optionalJson(c.birthday);
  json["gender"] = tooltext::optionalJson(c.gender);
  json["occupation"] = tooltext::optionalJson(c.occupation);
  json["personalityTraits"] = textListJson(c.personalityTraits);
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
  json["catchphrases"] = textListJson(c.catchphrases);
  json["notes"] = tooltext::optionalJson(c.notes);
  json["tags"] = textListJson(c.tags);
  json["createdAt"] = c.createdAt.toIso8601();
  json["updatedAt"] = c.updatedAt.toIso8601();
  return json;
}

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
  json["tags"] = textListJson(l.tags);
  json["createdAt"] = l.createdAt.toIso8601();
  json["updatedAt"] = l.updatedAt.toIso8601();
  return json;
}

Result<CharacterEntity, std::string> CharacterToolHandler::characterEntityFromJson(const Json& json) {
  if (!json.is_object()) return fail(std::string("a character snapshot must be an object"));
  tooltext::SnapshotReader r(json);
  CharacterEntity c;
  c.id = r.required("id");
  c.projectId = r.required("projectId");
  c.name = r.required("name");
  c.createdAt = r.time("createdAt");
  c.updatedAt = r.time("updatedAt");
  c.fullName = r.text("fullName");
  c.aliases = r.list("aliases");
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

Result<LocationEntity, std::string> CharacterToolHandler::locationEntityFromJson(const Json& json) {
  if (!json.is_object()) return fail(std::string("a location snapshot must be an object"));
  tooltext::SnapshotReader r(json);
  LocationEntity l;
  l.id = r.required("id");
  l.projectId = r.required("projectId");
  l.name = r.required("name");
  l.createdAt = r.time("createdAt");
  l.updatedAt = r.time("updatedAt");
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

Result<CharacterEntity, std::string> CharacterToolHandler::restoredCharacter(const CharacterEntity& stored,
                                                                             const Json& snapshot) {
  auto rebuilt = characterEntityFromJson(snapshot);
  if (!rebuilt) return fail(rebuilt.error());
  const CharacterEntity& s = rebuilt.value();
  if (s.id != stored.id || s.projectId != stored.projectId) return fail(std::string("the snapshot names another record"));
  CharacterEntity out = stored;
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
  out.createdAt = s.createdAt;
  return out;
}

Result<LocationEntity, std::string> CharacterToolHandler::restoredLocation(const LocationEntity& stored,
                                                                          const Json& snapshot) {
  auto rebuilt = locationEntityFromJson(snapshot);
  if (!rebuilt) return fail(rebuilt.error());
  const LocationEntity& s = rebuilt.value();
  if (s.id != stored.id || s.projectId != stored.projectId) return fail(std::string("the snapshot names another record"));
  LocationEntity out = stored;
  const auto holds = [&snapshot](const char* key) { return snapshot.contains(key); };
  out.name = s.name;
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

std::optional<CharacterEntity> CharacterToolHandler::ownCharacter(const AiToolCallContext& context,
                                                                  const std::string& id) {
  const AiToolScope scope(*db_, context.projectId);
  if (!scope.hasProject()) return std::nullopt;
  auto found = tooltext::orThrow(characters_->getCharacter(id));
  if (!found || found->projectId != *scope.projectId()) return std::nullopt;
  return found;
}

std::optional<LocationEntity> CharacterToolHandler::ownLocation(const AiToolCallContext& context,
                                                                const std::string& id) {
  const AiToolScope scope(*db_, context.projectId);
  if (!scope.hasProject()) return std::nullopt;
  auto found = tooltext::orThrow(locations_->getLocation(id));
  if (!found || found->projectId != *scope.projectId()) return std::nullopt;
  return found;
}

QFuture<AiToolResult> CharacterToolHandler::listCharacters(const AiToolCall& call, const AiToolCallContext&) {
  auto projectId = AiToolArguments(call.arguments).required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  // The executor has held the id to the chat's project.
  const auto all = tooltext::orThrow(characters_->getCharacters(projectId.value()));
  if (all.empty()) return readyToolResult(toolSucceeded(call, "No characters found in project."));
  std::string text;
  for (const CharacterEntity& c : all) {
    text += "- " + c.id + " | " + characters::characterRoleLabel(c.role) + " | " + tooltext::quoted(c.name) + "\n";
  }
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

QFuture<AiToolResult> CharacterToolHandler::readCharacter(const AiToolCall& call, const AiToolCallContext& context) {
  auto id = AiToolArguments(call.arguments).required("characterId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const auto found = ownCharacter(context, id.value());
  if (!found) return readyToolResult(toolFailed(call, "Character not found: " + id.value()));
  const CharacterEntity& c = *found;
  std::string text = "# " + c.name + "\n**ID:** " + c.id + "\n**Role:** " + characters::characterRoleLabel(c.role) + "\n";
  const auto line = [&text](const char* label, const std::optional<std::string>& value) {
    if (value) text += std::string(label) + *value + "\n";
  };
  const auto list = [&text](const char* label, const std::vector<std::string>& values) {
    if (!values.empty()) text += std::string(label) + joinedWithCommas(values) + "\n";
  };
  line("**Full Name:** ", c.fullName);
  list("**Aliases:** ", c.aliases);
  if (c.age) text += "**Age:** " + std::to_string(*c.age) + "\n";
  line("**Gender:** ", c.gender);
  line("**Occupation:** ", c.occupation);
  line("**Birthday:** ", c.birthday);
  line("**Physical Description:** ", c.physicalDescription);
  list("**Personality Traits:** ", c.personalityTraits);
  line("**Motivation:** ", c.motivation);
  line("**Internal Need:** ", c.internalNeed);
  line("**Flaw:** ", c.flaw);
  line("**Fear:** ", c.fear);
  line("**Lie:** ", c.lie);
  line("**Truth:** ", c.truth);
  line("**Arc:** ", c.arc);
  line("**Ghost/Wound:** ", c.ghostWound);
  line("**Backstory:** ", c.backstory);
  line("**Speech Pattern:** ", c.speechPattern);
  line("**Vocabulary Level:** ", c.vocabularyLevel);
  list("**Catchphrases:** ", c.catchphrases);
  line("**Notes:** ", c.notes);
  list("**Tags:** ", c.tags);
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

QFuture<AiToolResult> CharacterToolHandler::createCharacter(const AiToolCall& call, const AiToolCallContext&) {
  const AiToolArguments args(call.arguments);
  testArgumentKinds(args, {"projectId", "name", "role", "motivation", "flaw", "arc", "backstory"});
  auto projectId = args.required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  auto name = args.required("name", AiTextKind::name);
  if (!name) return readyToolResult(toolFailed(call, name.error()));
  auto role = args.optional("role", AiTextKind::name);
  if (!role) return readyToolResult(toolFailed(call, role.error()));
  CharacterEntity c;
  c.id = tooltext::newUuid();
  c.projectId = projectId.value();
  c.name = name.value();
  c.role = parseCharacterRole(role.value());
  auto texts = applyTextUpdates(args, {
                                      {"motivation", AiTextKind::text, [&c](OptionalText v) { c.motivation = std::move(v); }},
                                      {"flaw", AiTextKind::text, [&c](OptionalText v) { c.flaw = std::move(v); }},
                                      {"arc", AiTextKind::text, [&c](OptionalText v) { c.arc = std::move(v); }},
                                      {"backstory", AiTextKind::text, [&c](OptionalText v) { c.backstory = std::move(v); }},
                                  });
  if (!texts) return readyToolResult(toolFailed(call, texts.error()));
  c.createdAt = DateTime::now();
  c.updatedAt = c.createdAt;
  const CharacterEntity stored = tooltext::orThrow(characters_->createCharacter(c));
  if (session_.activePlanId) session_.trackCreatedEntity(AiCreatedEntityKind::character, stored.id);
  session_.actionSummaries.push_back("Created character " + tooltext::quoted(stored.name));
  return readyToolResult(toolSucceeded(call, "Character " + tooltext::quoted(stored.name) + " created with ID " + stored.id + "."));
}

QFuture<AiToolResult> CharacterToolHandler::updateCharacter(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto id = args.required("characterId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const auto found = ownCharacter(context, id.value());
  if (!found) return readyToolResult(toolFailed(call, "Character not found: " + id.value()));
  // The arguments are read once the record is known, before anything is recorded.
  CharacterEntity c = *found;
  auto name = args.optional("name", AiTextKind::name);
  if (!name) return readyToolResult(toolFailed(call, name.error()));
  if (name.value() && name.value()->empty()) return readyToolResult(toolFailed(call, kEmptyNameText));
  if (name.value()) c.name = *name.value();
  if (hasArgumentKey(call, "role")) {
    auto role = args.optional("role", AiTextKind::name);
    if (!role) return readyToolResult(toolFailed(call, role.error()));
    c.role = parseCharacterRole(role.value());
  }
  auto age = args.integer("age", 0, kAgeMax);
  if (!age) return readyToolResult(toolFailed(call, age.error()));
  if (age.value()) c.age = *age.value();
  auto texts = applyTextUpdates(
      args, {
                {"motivation", AiTextKind::text, [&c](OptionalText v) { c.motivation = std::move(v); }},
                {"flaw", AiTextKind::text, [&c](OptionalText v) { c.flaw = std::move(v); }},
                {"arc", AiTextKind::text, [&c](OptionalText v) { c.arc = std::move(v); }},
                {"backstory", AiTextKind::text, [&c](OptionalText v) { c.backstory = std::move(v); }},
                {"physicalDescription", AiTextKind::text, [&c](OptionalText v) { c.physicalDescription = std::move(v); }},
                {"gender", AiTextKind::name, [&c](OptionalText v) { c.gender = std::move(v); }},
                {"occupation", AiTextKind::name, [&c](OptionalText v) { c.occupation = std::move(v); }},
                {"notes", AiTextKind::text, [&c](OptionalText v) { c.notes = std::move(v); }},
            });
  if (!texts) return readyToolResult(toolFailed(call, texts.error()));
  if (session_.activePlanId) {
    session_.entitySnapshots.try_emplace("character:" + found->id, dumpJson(characterEntityToJson(*found)));
  }
  c.updatedAt = DateTime::now();
  tooltext::orThrow(characters_->updateCharacter(c));
  session_.actionSummaries.push_back("Updated character " + tooltext::quoted(c.name));
  return readyToolResult(toolSucceeded(call, "Character " + tooltext::quoted(c.name) + " updated."));
}

QFuture<AiToolResult> CharacterToolHandler::listLocations(const AiToolCall& call, const AiToolCallContext&) {
  auto projectId = AiToolArguments(call.arguments).required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  const auto all = tooltext::orThrow(locations_->getLocations(projectId.value()));
  if (all.empty()) return readyToolResult(toolSucceeded(call, "No locations found in project."));
  std::string text;
  for (const LocationEntity& l : all) text += "- " + l.id + " | " + l.type + " | " + tooltext::quoted(l.name) + "\n";
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

QFuture<AiToolResult> CharacterToolHandler::readLocation(const AiToolCall& call, const AiToolCallContext& context) {
  auto id = AiToolArguments(call.arguments).required("locationId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const auto found = ownLocation(context, id.value());
  if (!found) return readyToolResult(toolFailed(call, "Location not found: " + id.value()));
  const LocationEntity& l = *found;
  std::string text = "# " + l.name + "\n**ID:** " + l.id + "\n**Type:** " + l.type + "\n";
  const auto line = [&text](const char* label, const std::optional<std::string>& value) {
    if (value) text += std::string(label) + *value + "\n";
  };
  line("**Description:** ", l.description);
  line("**Atmosphere:** ", l.atmosphere);
  line("**History:** ", l.history);
  line("**Significance:** ", l.significance);
  line("**Geography:** ", l.geography);
  line("**Culture:** ", l.culture);
  line("**Secrets:** ", l.secrets);
  line("**Notes:** ", l.notes);
  if (!l.tags.empty()) text += "**Tags:** " + joinedWithCommas(l.tags) + "\n";
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

QFuture<AiToolResult> CharacterToolHandler::createLocation(const AiToolCall& call, const AiToolCallContext&) {
  const AiToolArguments args(call.arguments);
  testArgumentKinds(args, {"projectId", "name", "description", "atmosphere", "type"});
  auto projectId = args.required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  auto name = args.required("name", AiTextKind::name);
  if (!name) return readyToolResult(toolFailed(call, name.error()));
  auto type = args.optional("type", AiTextKind::name);
  if (!type) return readyToolResult(toolFailed(call, type.error()));
  LocationEntity l;
  l.id = tooltext::newUuid();
  l.projectId = projectId.value();
  l.name = name.value();
  l.type = type.value().value_or("other");
  auto texts = applyTextUpdates(args, {
                                      {"description", AiTextKind::text, [&l](OptionalText v) { l.description = std::move(v); }},
                                      {"atmosphere", AiTextKind::text, [&l](OptionalText v) { l.atmosphere = std::move(v); }},
                                  });
  if (!texts) return readyToolResult(toolFailed(call, texts.error()));
  l.createdAt = DateTime::now();
  l.updatedAt = l.createdAt;
  const LocationEntity stored = tooltext::orThrow(locations_->createLocation(l));
  if (session_.activePlanId) session_.trackCreatedEntity(AiCreatedEntityKind::location, stored.id);
  session_.actionSummaries.push_back("Created location " + tooltext::quoted(stored.name));
  return readyToolResult(toolSucceeded(call, "Location " + tooltext::quoted(stored.name) + " created with ID " + stored.id + "."));
}

QFuture<AiToolResult> CharacterToolHandler::updateLocation(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto id = args.required("locationId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const auto found = ownLocation(context, id.value());
  if (!found) return readyToolResult(toolFailed(call, "Location not found: " + id.value()));
  LocationEntity l = *found;
  auto name = args.optional("name", AiTextKind::name);
  if (!name) return readyToolResult(toolFailed(call, name.error()));
  if (name.value() && name.value()->empty()) return readyToolResult(toolFailed(call, kEmptyNameText));
  if (name.value()) l.name = *name.value();
  auto type = args.optional("type", AiTextKind::name);
  if (!type) return readyToolResult(toolFailed(call, type.error()));
  if (type.value()) l.type = *type.value();
  auto texts = applyTextUpdates(
      args, {
                {"description", AiTextKind::text, [&l](OptionalText v) { l.description = std::move(v); }},
                {"atmosphere", AiTextKind::text, [&l](OptionalText v) { l.atmosphere = std::move(v); }},
                {"history", AiTextKind::text, [&l](OptionalText v) { l.history = std::move(v); }},
                {"significance", AiTextKind::text, [&l](OptionalText v) { l.significance = std::move(v); }},
                {"geography", AiTextKind::text, [&l](OptionalText v) { l.geography = std::move(v); }},
                {"culture", AiTextKind::text, [&l](OptionalText v) { l.culture = std::move(v); }},
                {"notes", AiTextKind::text, [&l](OptionalText v) { l.notes = std::move(v); }},
            });
  if (!texts) return readyToolResult(toolFailed(call, texts.error()));
  if (session_.activePlanId) {
    session_.entitySnapshots.try_emplace("location:" + found->id, dumpJson(locationEntityToJson(*found)));
  }
  l.updatedAt = DateTime::now();
  tooltext::orThrow(locations_->updateLocation(l));
  session_.actionSummaries.push_back("Updated location " + tooltext::quoted(l.name));
  return readyToolResult(toolSucceeded(call, "Location " + tooltext::quoted(l.name) + " updated."));
}

bool aiTwinChangedSince(database::AppDatabase& db, const std::optional<std::string>& documentId, std::int64_t sinceUs) {
  if (!documentId) return false;
  auto twin = database::DocumentOperations(db).getDocumentById(*documentId);
  if (!twin || !twin.value()) return !twin;  // a failed read keeps the record
  if (twin.value()->updatedAt.microsecondsSinceEpoch() > sinceUs) return true;
  // A removal would take the writer's nested documents with the twin.
  auto nested = db.connection().selectOne("SELECT COUNT(*) AS n FROM documents WHERE parent_id = ?", {*documentId});
  return !nested || !nested.value() || (*nested.value())["n"].asInt() > 0;
}

void CharacterToolHandler::registerWith(AiToolExecutor& executor) {
  executor.setProjectOperations(*this, {
                                           {"create_character", &CharacterToolHandler::createCharacter},
                                           {"read_character", &CharacterToolHandler::readCharacter},
                                           {"list_characters", &CharacterToolHandler::listCharacters},
                                           {"update_character", &CharacterToolHandler::updateCharacter},
                                           {"create_location", &CharacterToolHandler::createLocation},
                                           {"read_location", &CharacterToolHandler::readLocation},
                                           {"list_locations", &CharacterToolHandler::listLocations},
                                           {"update_location", &CharacterToolHandler::updateLocation},
                                       });

  AiUndoSteps character;
  character.restore = [this](const std::string& id, const std::string& snapshot, const std::string& projectId) {
    auto json = parseJson(snapshot);
    auto stored = characters_->getCharacter(id);
    if (!json || !stored || !stored.value() || stored.value()->projectId != projectId) return false;
    auto restored = restoredCharacter(*stored.value(), json.value());
    return restored && characters_->updateCharacter(restored.value()).ok();
  };
  character.remove = [this](const std::string& id, const std::string& projectId) {
    auto stored = characters_->getCharacter(id);
    if (!stored || !stored.value() || stored.value()->projectId != projectId) return false;
    return characters_->deleteCharacter(id).ok();
  };
  character.changedSince = [this](const std::string& id, std::int64_t sinceUs) {
    auto stored = characters_->getCharacter(id);
    if (!stored) return true;
    if (!stored.value()) return false;
    if (stored.value()->updatedAt.microsecondsSinceEpoch() > sinceUs) return true;
    if (aiTwinChangedSince(*db_, stored.value()->documentId, sinceUs)) return true;
    // A relationship the writer drew to it since would be left pointing at nothing.
    auto related = database::RelationshipOperations(*db_).getRelationshipsForCharacter(id);
    if (!related) return true;
    for (const database::Relationship& r : related.value()) {
      if (r.createdAt.microsecondsSinceEpoch() > sinceUs) return true;
    }
    return false;
  };
  executor.setUndoSteps(std::string(aiCreatedEntityKindName(AiCreatedEntityKind::character)), std::move(character));

  AiUndoSteps location;
  location.restore = [this](const std::string& id, const std::string& snapshot, const std::string& projectId) {
    auto json = parseJson(snapshot);
    auto stored = locations_->getLocation(id);
    if (!json || !stored || !stored.value() || stored.value()->projectId != projectId) return false;
    auto restored = restoredLocation(*stored.value(), json.value());
    return restored && locations_->updateLocation(restored.value()).ok();
  };
  location.remove = [this](const std::string& id, const std::string& projectId) {
    auto stored = locations_->getLocation(id);
    if (!stored || !stored.value() || stored.value()->projectId != projectId) return false;
    return locations_->deleteLocation(id).ok();
  };
  location.changedSince = [this](const std::string& id, std::int64_t sinceUs) {
    auto stored = locations_->getLocation(id);
    if (!stored) return true;
    if (!stored.value()) return false;
    if (stored.value()->updatedAt.microsecondsSinceEpoch() > sinceUs) return true;
    if (aiTwinChangedSince(*db_, stored.value()->documentId, sinceUs)) return true;
    // Its removal would take every location placed inside it.
    auto inside = db_->connection().selectOne("SELECT COUNT(*) AS n FROM locations WHERE parent_location_id = ?", {id});
    return !inside || !inside.value() || (*inside.value())["n"].asInt() > 0;
  };
  executor.setUndoSteps(std::string(aiCreatedEntityKindName(AiCreatedEntityKind::location)), std::move(location));
}

}  // namespace tellwick::ai
