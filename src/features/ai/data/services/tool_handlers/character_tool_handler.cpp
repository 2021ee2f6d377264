/*
 * Answers the tool calls that list, read, create and update characters and locations, and supplies
 * the undo steps for both kinds. An update finds the record in the chat's project, applies the
 * arguments to a copy, records the untouched original in the session, and only then writes the
 * copy through the repository. Invalid arguments end a call before anything is recorded or
 * written. The session is shared with the create and update answers, and the recorded JSON is what
 * the restore step later merges back. Undoing a creation first asks whether the record has gained
 * later work that a removal would destroy.
 */
#include "features/ai/data/services/tool_handlers/character_tool_handler.h"

#include <functional>
#include <stdexcept>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/relationship_operations.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/data/services/tool_handlers/ai_tool_record.h"
#include "features/ai/data/services/tool_handlers/ai_tool_results.h"
#include "features/ai/data/services/tool_handlers/ai_tool_scope.h"
#include "features/ai/data/services/tool_handlers/ai_tool_text.h"
#include "features/ai/domain/models/ai_tool_session_context.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/locations/data/repositories/location_repository.h"
#include "platform/sql/database.h"

namespace tellwick::ai {

using characters::CharacterEntity;
using characters::CharacterRole;
using locations::LocationEntity;

namespace {

// Upper limit handed to the argument reader for an age, with 0 as the lower one; it bounds input
// only, not ages already stored.
constexpr std::int64_t kAgeMax = 1000000;

using OptionalText = std::optional<std::string>;

// The optional text arguments of an update: each present and not null replaces its field.
struct TextFieldUpdate {
  const char* key;
  AiTextKind kind;
  // Receives a value that is set. The callbacks capture the caller's entity by reference, so the
  // list must not outlive the call that builds it.
  std::function<void(OptionalText)> apply;
};

// Applies the updates in list order and stops at the first invalid argument. Earlier entries have
// then already changed the entity, so callers pass a local one and drop it on failure.
Result<void, std::string> applyTextUpdates(const AiToolArguments& args, const std::vector<TextFieldUpdate>& updates) {
  for (const TextFieldUpdate& update : updates) {
    auto value = args.optional(update.key, update.kind);
    if (!value) return fail(value.error());
    // The outer result says whether the argument was valid, the inner optional whether there is a
    // value to apply. Without a value the field keeps what it had.
    if (value.value()) update.apply(std::move(value.value()));
  }
  return {};
}

}  // namespace

// The database is held as a pointer and the session as a reference, neither of them owned, so both
// must outlive the handler.
CharacterToolHandler::CharacterToolHandler(database::AppDatabase& db,
                                           std::shared_ptr<characters::CharacterRepository> characters,
                                           std::shared_ptr<locations::LocationRepositoryImpl> locations,
                                           AiToolSessionContext& session)
    : db_(&db), characters_(std::move(characters)), locations_(std::move(locations)), session_(session) {}

// Runs the lookup through ofProject with the chat's project id. Callers answer an empty result as
// "not found", so the model gets the same reply whatever made it empty.
std::optional<CharacterEntity> CharacterToolHandler::ownCharacter(const AiToolCallContext& context,
                                                                  const std::string& id) {
  return ofProject(context.projectId, [&] { return characters_->getCharacter(id); });
}

// The location form of ownCharacter, used by both readLocation and updateLocation.
std::optional<LocationEntity> CharacterToolHandler::ownLocation(const AiToolCallContext& context,
                                                                const std::string& id) {
  return ofProject(context.projectId, [&] { return locations_->getLocation(id); });
}

// recordListAnswer drives the listing and supplies the project id; this method contributes the
// query, the text for an empty project and the role label shown with a character.
QFuture<AiToolResult> CharacterToolHandler::listCharacters(const AiToolCall& call, const AiToolCallContext&) {
  return recordListAnswer(
      call, [this](const std::string& projectId) { return characters_->getCharacters(projectId); },
      "No characters found in project.", [](const CharacterEntity& c) { return characters::characterRoleLabel(c.role); });
}

// Builds a Markdown sheet. Name, id and role are printed in any case, while unset fields are left
// out so that the reply does not fill up with empty labels.
QFuture<AiToolResult> CharacterToolHandler::readCharacter(const AiToolCall& call, const AiToolCallContext& context) {
  auto id = AiToolArguments(call.arguments).required("characterId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const auto found = ownCharacter(context, id.value());
  if (!found) return notFound(call, "Character", id.value());
  const CharacterEntity& c = *found;
  std::string text = "# " + c.name + "\n**ID:** " + c.id + "\n**Role:** " + characters::characterRoleLabel(c.role) + "\n";
  // Tests whether a value is set, not whether it has text, so a stored empty string still prints
  // its label.
  const auto line = [&text](const char* label, const std::optional<std::string>& value) {
    if (value) text += std::string(label) + *value + "\n";
  };
  // Lists have no unset state, so here emptiness decides whether the line is dropped.
  const auto list = [&text](const char* label, const std::vector<std::string>& values) {
    if (!values.empty()) text += std::string(label) + tooltext::joined(values) + "\n";
  };
  line("**Full Name:** ", c.fullName);
  list("**Aliases:** ", c.aliases);
  // Checks for presence, so an age of 0 is printed.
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

// Builds the whole entity in memory and writes it once, after all arguments have been read, so an
// invalid text leaves no half-filled record behind.
QFuture<AiToolResult> CharacterToolHandler::createCharacter(const AiToolCall& call, const AiToolCallContext&) {
  const AiToolArguments args(call.arguments);
  args.testTexts({"projectId", "name", "role", "motivation", "flaw", "arc", "backstory"});
  auto given = newRecordArguments(args, "role");
  if (!given) return readyToolResult(toolFailed(call, given.error()));
  CharacterEntity c;
  c.id = tooltext::newUuid();
  c.projectId = given.value().projectId;
  c.name = given.value().name;
  // The kind is the "role" argument named in newRecordArguments; when it is absent the character
  // becomes supporting.
  c.role = parseCharacterRole(given.value().kind);
  // These four are the optional texts a new character accepts; updateCharacter takes more, such as
  // notes and occupation.
  auto texts = applyTextUpdates(args, {
                                      {"motivation", AiTextKind::text, [&c](OptionalText v) { c.motivation = std::move(v); }},
                                      {"flaw", AiTextKind::text, [&c](OptionalText v) { c.flaw = std::move(v); }},
                                      {"arc", AiTextKind::text, [&c](OptionalText v) { c.arc = std::move(v); }},
                                      {"backstory", AiTextKind::text, [&c](OptionalText v) { c.backstory = std::move(v); }},
                                  });
  if (!texts) return readyToolResult(toolFailed(call, texts.error()));
  // One clock reading serves both times, so a new record starts with equal createdAt and
  // updatedAt.
  c.createdAt = DateTime::now();
  c.updatedAt = c.createdAt;
  // The answer uses the entity the repository returns, not the local one, so name and id are those
  // of the stored record.
  const CharacterEntity stored = tooltext::orThrow(characters_->createCharacter(c));
  return createdAnswer(call, session_, AiCreatedEntityKind::character, "Character", stored.name, stored.id);
}

// Keeps two versions: found stays as it was read and c takes the changes. Returning early on a bad
// argument just discards c, even if some fields were already set.
QFuture<AiToolResult> CharacterToolHandler::updateCharacter(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto id = args.required("characterId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const auto found = ownCharacter(context, id.value());
  if (!found) return notFound(call, "Character", id.value());
  // The arguments are read once the record is known, before anything is recorded.
  CharacterEntity c = *found;
  auto name = args.replacement("name", AiTextKind::name);
  if (!name) return readyToolResult(toolFailed(call, name.error()));
  if (name.value()) c.name = *name.value();
  // The guard is needed because parseCharacterRole turns a missing role into supporting. Without
  // it, an update that only changes the name would also reset the role.
  if (args.given("role")) {
    auto role = args.optional("role", AiTextKind::name);
    if (!role) return readyToolResult(toolFailed(call, role.error()));
    c.role = parseCharacterRole(role.value());
  }
  auto age = args.integer("age", 0, kAgeMax);
  if (!age) return readyToolResult(toolFailed(call, age.error()));
  // The condition tests the optional, not the number, so an age of 0 is applied; an absent age
  // leaves the stored one.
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
  // Must come after the last argument check and before the write: earlier, a rejected call would
  // leave a record in the session; later, the state to return to might be lost. It serialises
  // found, not c, which already holds the new values.
  rememberBefore(session_, "character", found->id, [&] { return dumpJson(characterEntityToJson(*found)); });
  // Set after the snapshot is taken from found, so the recorded JSON carries the former updatedAt.
  c.updatedAt = DateTime::now();
  tooltext::orThrow(characters_->updateCharacter(c));
  return updatedAnswer(call, session_, "Character", c.name);
}

// Same flow as listCharacters, with the free-text type as the detail shown for a location.
QFuture<AiToolResult> CharacterToolHandler::listLocations(const AiToolCall& call, const AiToolCallContext&) {
  return recordListAnswer(
      call, [this](const std::string& projectId) { return locations_->getLocations(projectId); },
      "No locations found in project.", [](const LocationEntity& l) { return l.type; });
}

// Same layout rules as readCharacter: a fixed heading, then only the fields that are set, with
// tags last.
QFuture<AiToolResult> CharacterToolHandler::readLocation(const AiToolCall& call, const AiToolCallContext& context) {
  auto id = AiToolArguments(call.arguments).required("locationId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const auto found = ownLocation(context, id.value());
  if (!found) return notFound(call, "Location", id.value());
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
  if (!l.tags.empty()) text += "**Tags:** " + tooltext::joined(l.tags) + "\n";
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

// Follows createCharacter: arguments first, then the times, then a single write.
QFuture<AiToolResult> CharacterToolHandler::createLocation(const AiToolCall& call, const AiToolCallContext&) {
  const AiToolArguments args(call.arguments);
  args.testTexts({"projectId", "name", "description", "atmosphere", "type"});
  auto given = newRecordArguments(args, "type");
  if (!given) return readyToolResult(toolFailed(call, given.error()));
  LocationEntity l;
  l.id = tooltext::newUuid();
  l.projectId = given.value().projectId;
  l.name = given.value().name;
  // The type is stored as given, without mapping to a fixed set, and "other" stands in for a
  // missing one.
  l.type = given.value().kind.value_or("other");
  auto texts = applyTextUpdates(args, {
                                      {"description", AiTextKind::text, [&l](OptionalText v) { l.description = std::move(v); }},
                                      {"atmosphere", AiTextKind::text, [&l](OptionalText v) { l.atmosphere = std::move(v); }},
                                  });
  if (!texts) return readyToolResult(toolFailed(call, texts.error()));
  l.createdAt = DateTime::now();
  l.updatedAt = l.createdAt;
  const LocationEntity stored = tooltext::orThrow(locations_->createLocation(l));
  return createdAnswer(call, session_, AiCreatedEntityKind::location, "Location", stored.name, stored.id);
}

// Same order as updateCharacter: find, change a copy, record the original, write.
QFuture<AiToolResult> CharacterToolHandler::updateLocation(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto id = args.required("locationId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const auto found = ownLocation(context, id.value());
  if (!found) return notFound(call, "Location", id.value());
  LocationEntity l = *found;
  auto name = args.replacement("name", AiTextKind::name);
  if (!name) return readyToolResult(toolFailed(call, name.error()));
  if (name.value()) l.name = *name.value();
  // Needs no guard like the one for a character's role, since an absent type yields an empty
  // optional and the stored type stays.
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
  // Recorded from found once all arguments have passed, so that restoredLocation has the state
  // before this update to merge back.
  rememberBefore(session_, "location", found->id, [&] { return dumpJson(locationEntityToJson(*found)); });
  l.updatedAt = DateTime::now();
  tooltext::orThrow(locations_->updateLocation(l));
  return updatedAnswer(call, session_, "Location", l.name);
}

// Tells whether the document linked to a record holds work that undoing the creation would lose;
// true means the record must stay. Without a linked document there is nothing to protect. The time
// comparison is strict: with sinceUs at 1000, an update at 1000 does not count as a change, but
// one at 1001 does.
bool aiTwinChangedSince(database::AppDatabase& db, const std::optional<std::string>& documentId, std::int64_t sinceUs) {
  if (!documentId) return false;
  auto twin = database::DocumentOperations(db).getDocumentById(*documentId);
  // Two cases share this return: a failed read gives true, while a successful read that finds no
  // document gives false, as there is no twin left to lose.
  if (!twin || !twin.value()) return !twin;  // a failed read keeps the record
  if (twin.value()->updatedAt.microsecondsSinceEpoch() > sinceUs) return true;
  // A removal would take the writer's nested documents with the twin.
  auto nested = db.connection().selectOne("SELECT COUNT(*) AS n FROM documents WHERE parent_id = ?", {*documentId});
  // Nested documents count whatever their age, and a failed query or a missing row also gives
  // true, so doubt leads to keeping the record.
  return !nested || !nested.value() || (*nested.value())["n"].asInt() > 0;
}

// The member pointers and the lambdas below all work on this handler, so it must stay alive for as
// long as the executor may call them.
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

  // The three callables read the record, delete it, and report whether it changed since the given
  // time. The last protects the writer's later work from being removed by an undo.
  AiUndoSteps character = recordUndoSteps(
      [this](const std::string& id) { return characters_->getCharacter(id); },
      [this](const std::string& id) { return characters_->deleteCharacter(id); },
      [this](const CharacterEntity& stored, const std::string& id, std::int64_t sinceUs) {
        // The linked document is checked first, so a change there settles the matter without
        // reading the relationships.
        if (aiTwinChangedSince(*db_, stored.documentId, sinceUs)) return true;
        // A relationship the writer drew to it since would be left pointing at nothing.
        auto related = database::RelationshipOperations(*db_).getRelationshipsForCharacter(id);
        // If the relationships cannot be read, the character is treated as changed and not
        // removed.
        if (!related) return true;
        for (const database::Relationship& r : related.value()) {
          // Only relationships created after the given time block the removal; one from that same
          // microsecond or earlier does not.
          if (r.createdAt.microsecondsSinceEpoch() > sinceUs) return true;
        }
        return false;
      });
  // Undoes an update instead of a creation: the record is read as it is now, restoredCharacter
  // merges the recorded JSON into it, and the result is written. Reading the current record is
  // what keeps fields the snapshot lacks.
  character.restore = snapshotRestore([this](const std::string& id) { return characters_->getCharacter(id); },
                                      &CharacterToolHandler::restoredCharacter,
                                      [this](const CharacterEntity& c) { return characters_->updateCharacter(c); });
  executor.setUndoSteps(std::string(aiCreatedEntityKindName(AiCreatedEntityKind::character)), std::move(character));

  // Built like the character steps, but here nested locations take the place of relationships.
  AiUndoSteps location = recordUndoSteps(
      [this](const std::string& id) { return locations_->getLocation(id); },
      [this](const std::string& id) { return locations_->deleteLocation(id); },
      [this](const LocationEntity& stored, const std::string& id, std::int64_t sinceUs) {
        if (aiTwinChangedSince(*db_, stored.documentId, sinceUs)) return true;
        // Its removal would take every location placed inside it.
        auto inside =
            db_->connection().selectOne("SELECT COUNT(*) AS n FROM locations WHERE parent_location_id = ?", {id});
        // Unlike relationships, nested locations block the removal regardless of when they were
        // added: one child is enough, and so is a count that cannot be read.
        return !inside || !inside.value() || (*inside.value())["n"].asInt() > 0;
      });
  // Same path as for characters, with restoredLocation doing the merge before updateLocation
  // writes it.
  location.restore = snapshotRestore([this](const std::string& id) { return locations_->getLocation(id); },
                                     &CharacterToolHandler::restoredLocation,
                                     [this](const LocationEntity& l) { return locations_->updateLocation(l); });
  executor.setUndoSteps(std::string(aiCreatedEntityKindName(AiCreatedEntityKind::location)), std::move(location));
}

}  // namespace tellwick::ai
