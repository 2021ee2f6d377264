/*
 * Creates, lists and deletes relationships between characters and lists the references of an
 * entity, working in the project that the call's context names. A call's arguments are checked
 * first, then its ids are matched against that project, and after that the repositories are read
 * or changed. Wrong arguments and unknown ids come back as failed results, while store errors go
 * through orThrow. The shared session receives the created ids, the summaries and a snapshot of a
 * row about to be deleted. The undo steps set in registerWith rebuild a row from that snapshot, so
 * relationshipRowJson and the restore step must agree on their keys.
 */
#include "features/ai/data/services/tool_handlers/relationship_tool_handler.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "core/database/app_database.h"
#include "core/database/operations/relationship_operations.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/data/services/tool_handlers/ai_tool_record.h"
#include "features/ai/data/services/tool_handlers/ai_tool_results.h"
#include "features/ai/data/services/tool_handlers/ai_tool_text.h"
#include "features/ai/domain/models/ai_tool_session_context.h"
#include "core/database/tables/relationships_table.h"
#include "features/characters/domain/entities/relationship_entity.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/cross_references/data/repositories/cross_reference_repository.h"

namespace tellwick::ai {

using characters::RelationshipEntity;
using characters::RelationshipType;
using cross_references::CrossReferenceEntityType;
using cross_references::CrossReferenceItem;

namespace {

// Finite and this near zero before it is cut and held to 1..5.
constexpr std::int64_t kStrengthBound = 1000000;

// A missing key, a null and a value of another kind all give none. The restore step relies on
// this: an optional column comes back absent, and a required one that is none makes it refuse the
// snapshot.
std::optional<std::string> jsonTextOrNone(const Json& json, const char* key) {
  auto found = json.find(key);
  if (found == json.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// "Character not found: <id>" and the like, for the subject of a reference list.
std::string referenceKindLabel(CrossReferenceEntityType type) {
  // There is no default case, so a compiler that checks switches can point out a newly added kind;
  // the return after the switch serves values outside the enumeration.
  switch (type) {
    case CrossReferenceEntityType::character:
      return "Character";
    case CrossReferenceEntityType::location:
      return "Location";
    case CrossReferenceEntityType::organization:
      return "Organization";
    case CrossReferenceEntityType::document:
      return "Document";
    case CrossReferenceEntityType::tag:
      return "Tag";
    case CrossReferenceEntityType::plotline:
      return "Plotline";
    case CrossReferenceEntityType::timelineEvent:
      return "Timeline event";
  }
  return "Entity";
}

// None for a document, which has no scoped kind; listEntityReferences then looks it up with the
// scope's document call instead.
std::optional<AiScopedKind> referenceScopedKind(CrossReferenceEntityType type) {
  switch (type) {
    case CrossReferenceEntityType::character:
      return AiScopedKind::character;
    case CrossReferenceEntityType::location:
      return AiScopedKind::location;
    case CrossReferenceEntityType::organization:
      return AiScopedKind::organization;
    case CrossReferenceEntityType::tag:
      return AiScopedKind::tag;
    case CrossReferenceEntityType::plotline:
      return AiScopedKind::plotline;
    case CrossReferenceEntityType::timelineEvent:
      return AiScopedKind::timelineEvent;
    case CrossReferenceEntityType::document:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// The session is kept by reference and the database by pointer, so both must outlive the handler;
// the repositories are shared.
RelationshipToolHandler::RelationshipToolHandler(database::AppDatabase& db,
                                                 std::shared_ptr<characters::CharacterRepository> characters,
                                                 std::shared_ptr<characters::RelationshipRepositoryImpl> relationships,
                                                 std::shared_ptr<cross_references::CrossReferenceRepository> references,
                                                 AiToolSessionContext& session)
    : db_(&db),
      characters_(std::move(characters)),
      relationships_(std::move(relationships)),
      references_(std::move(references)),
      session_(session) {}

RelationshipType RelationshipToolHandler::parseRelationshipType(const std::optional<std::string>& text) {
  if (!text) return RelationshipType::neutral;
  return characters::relationshipTypeFromName(*text);
}

// Searches a written-out list of kinds, so a new enumerator is refused as invalid until it is
// added here as well as to the two switches above.
std::optional<CrossReferenceEntityType> RelationshipToolHandler::parseCrossRefType(const std::string& text) {
  for (CrossReferenceEntityType type :
       {CrossReferenceEntityType::character, CrossReferenceEntityType::location, CrossReferenceEntityType::organization,
        CrossReferenceEntityType::document, CrossReferenceEntityType::tag, CrossReferenceEntityType::plotline,
        CrossReferenceEntityType::timelineEvent}) {
    if (cross_references::crossReferenceTypeName(type) == text) return type;
  }
  return std::nullopt;
}

// The keys are read back by the restore step in registerWith, so a key renamed here must be
// renamed there too. Of these, id, projectId, both character ids and both times are required for a
// restore; the others fall back to none or to a default.
Json RelationshipToolHandler::relationshipRowJson(const database::Relationship& r) {
  Json json = Json::object();
  json["id"] = r.id;
  json["projectId"] = r.projectId;
  json["sourceCharacterId"] = r.sourceCharacterId;
  json["targetCharacterId"] = r.targetCharacterId;
  json["type"] = r.type;
  json["customLabel"] = tooltext::optionalJson(r.customLabel);
  json["description"] = tooltext::optionalJson(r.description);
  json["isBidirectional"] = r.isBidirectional;
  json["strength"] = r.strength;
  json["reverseTypeLabel"] = tooltext::optionalJson(r.reverseTypeLabel);
  json["isPublic"] = r.isPublic;
  json["isSecret"] = r.isSecret;
  json["startingPoint"] = tooltext::optionalJson(r.startingPoint);
  json["evolutionNotes"] = tooltext::optionalJson(r.evolutionNotes);
  // Written as ISO 8601 text because the restore step parses it with parseIso8601 and gives up if
  // either time can't be read.
  json["createdAt"] = r.createdAt.toIso8601();
  json["updatedAt"] = r.updatedAt.toIso8601();
  return json;
}

// A relationship of another project gives none, just like an unknown id, so callers answer "not
// found" in both cases. The table is read directly because the snapshot for the undo needs the
// stored row with its columns, not the entity.
std::optional<database::Relationship> RelationshipToolHandler::ownRelationship(const std::string& projectId,
                                                                               const std::string& id) const {
  auto rows = tooltext::orThrow(db_->relationships().select(
      database::Query{.where = "id = ?", .args = {id}, .orderBy = "created_at ASC", .limit = 1}));
  if (rows.empty() || rows.front().projectId != projectId) return std::nullopt;
  return rows.front();
}

// The repository looks a character up by id alone, so the project has to be matched in addition,
// through ofProject.
bool RelationshipToolHandler::ownCharacter(const std::string& projectId, const std::string& id) const {
  return ofProject(projectId, [&] { return characters_->getCharacter(id); }).has_value();
}

// Nothing is stored until the arguments, both characters and the search for an existing pair have
// passed, so a failed result leaves neither a row nor a session entry behind.
QFuture<AiToolResult> RelationshipToolHandler::createRelationship(const AiToolCall& call,
                                                                  const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  // Every argument's kind is tested before the required ones.
  args.testTexts({"projectId", "sourceCharacterId", "targetCharacterId", "type", "customLabel", "description"});
  const bool bidirectional = args.flag("isBidirectional").value_or(true);
  // A wrong number isn't reported here but after the three ids, so a call with a missing id and a
  // bad strength hears about the id first.
  auto strength = args.integer("strength", -kStrengthBound, kStrengthBound);
  auto projectId = args.required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  auto source = args.required("sourceCharacterId", AiTextKind::id);
  if (!source) return readyToolResult(toolFailed(call, source.error()));
  auto target = args.required("targetCharacterId", AiTextKind::id);
  if (!target) return readyToolResult(toolFailed(call, target.error()));
  if (!strength) return readyToolResult(toolFailed(call, strength.error()));
  auto type = args.optional("type", AiTextKind::name);
  if (!type) return readyToolResult(toolFailed(call, type.error()));
  auto customLabel = args.optional("customLabel", AiTextKind::name);
  if (!customLabel) return readyToolResult(toolFailed(call, customLabel.error()));
  auto description = args.optional("description", AiTextKind::text);
  if (!description) return readyToolResult(toolFailed(call, description.error()));

  // The argument only has to be there; the project used from here on is the context's. It is
  // dereferenced untested, so a context without a project must not reach this method.
  const std::string& project = *context.projectId;
  // The source goes first, so when neither character belongs to the project the answer names the
  // source.
  for (const std::string* id : {&source.value(), &target.value()}) {
    if (!ownCharacter(project, *id)) return notFound(call, "Character", *id);
  }
  // Either direction, within the project.
  for (const RelationshipEntity& r : tooltext::orThrow(relationships_->getRelationshipsForCharacter(source.value()))) {
    // The pair has no order: with a stored relationship from A to B, a call from B to A meets the
    // second half of the test and is refused, even if the stored one runs one way.
    const bool samePair = (r.sourceCharacterId == source.value() && r.targetCharacterId == target.value()) ||
                          (r.sourceCharacterId == target.value() && r.targetCharacterId == source.value());
    // The query above goes by character alone, so a row of another project must not block the new
    // one.
    if (samePair && r.projectId == project) {
      return readyToolResult(
          toolFailed(call, "A relationship already exists between these characters (ID: " + r.id + ")."));
    }
  }
  RelationshipEntity r;
  r.id = tooltext::newUuid();
  r.projectId = project;
  r.sourceCharacterId = source.value();
  r.targetCharacterId = target.value();
  r.type = parseRelationshipType(type.value());
  r.customLabel = customLabel.value();
  r.description = description.value();
  r.isBidirectional = bidirectional;
  // Out-of-range values are moved to the nearest end and not refused: 0 is stored as 1 and 9 as 5,
  // while a strength left out becomes 3.
  r.strength = std::clamp<std::int64_t>(strength.value().value_or(3), 1, 5);
  r.createdAt = DateTime::now();
  // Copied and not read from the clock again, so a new row has equal times.
  r.updatedAt = r.createdAt;
  tooltext::orThrow(relationships_->createRelationship(r));
  // The id is tracked only while a plan is active, but the summary below is added for each
  // creation.
  if (session_.activePlanId) session_.trackCreatedEntity(AiCreatedEntityKind::relationship, r.id);
  session_.actionSummaries.push_back("Created " + characters::relationshipTypeLabel(r.type) +
                                     " relationship between characters");
  return readyToolResult(toolSucceeded(call, "Relationship created with ID " + r.id + "."));
}

QFuture<AiToolResult> RelationshipToolHandler::listRelationships(const AiToolCall& call,
                                                                 const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  (void)args.text("projectId");
  // Both arguments are read before either error is returned, and a projectId error takes
  // precedence over one in characterId.
  auto characterId = args.optional("characterId", AiTextKind::id);
  auto projectId = args.required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  if (!characterId) return readyToolResult(toolFailed(call, characterId.error()));
  const std::string& project = *context.projectId;
  std::vector<RelationshipEntity> listed;
  // An empty characterId counts as left out and lists the whole project instead of failing as an
  // unknown character.
  if (characterId.value() && !characterId.value()->empty()) {
    const std::string& id = *characterId.value();
    if (!ownCharacter(project, id)) return notFound(call, "Character", id);
    for (RelationshipEntity& r : tooltext::orThrow(relationships_->getRelationshipsForCharacter(id))) {
      // A character's relationships are fetched without naming a project, so rows of other
      // projects are dropped here; the project-wide query below needs no such filter.
      if (r.projectId == project) listed.push_back(std::move(r));
    }
  } else {
    listed = tooltext::orThrow(relationships_->getRelationships(project));
  }
  if (listed.empty()) return readyToolResult(toolSucceeded(call, "No relationships found."));
  // A side that is no character of the project shows its id.
  std::map<std::string, std::string> names;
  // Remembers each looked-up name, so a character that appears in ten relationships is fetched
  // once. Returning a reference works because a std::map keeps its elements in place when others
  // are added, as happens when the second name of a line is looked up.
  const auto nameOf = [&](const std::string& id) -> const std::string& {
    auto known = names.find(id);
    if (known != names.end()) return known->second;
    auto found = tooltext::orThrow(characters_->getCharacter(id));
    // The id is remembered as the name when the character is gone or belongs elsewhere, so that
    // failed lookup isn't repeated either.
    return names.emplace(id, found && found->projectId == project ? found->name : id).first->second;
  };
  std::string text;
  for (const RelationshipEntity& r : listed) {
    // The two-headed arrow marks a relationship that holds both ways; the single one points from
    // source to target. A strength of 4 reads "strength: 4/5".
    text += "- " + r.id + " | " + inQuotes(nameOf(r.sourceCharacterId)) + (r.isBidirectional ? " \u2194 " : " \u2192 ") +
            inQuotes(nameOf(r.targetCharacterId)) + " | " + r.label() + " | strength: " + std::to_string(r.strength) +
            "/5\n";
    // Goes on an indented line of its own, so it reads as part of the entry above and not as a new
    // one.
    if (r.description && !r.description->empty()) text += "  " + *r.description + "\n";
  }
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

// Takes just the relationship's id from the call; the project it must belong to comes from the
// context.
QFuture<AiToolResult> RelationshipToolHandler::deleteRelationship(const AiToolCall& call,
                                                                  const AiToolCallContext& context) {
  auto id = AiToolArguments(call.arguments).required("relationshipId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const auto found = ownRelationship(*context.projectId, id.value());
  if (!found) return notFound(call, "Relationship", id.value());
  // Must come before the deletion, as the restore step has nothing but this snapshot to rebuild
  // the row from. It is made from the row already read above, without a second query.
  rememberBefore(session_, aiCreatedEntityKindName(AiCreatedEntityKind::relationship), found->id,
                 [&] { return dumpJson(relationshipRowJson(*found)); });
  tooltext::orThrow(relationships_->deleteRelationship(found->id));
  return deletedAnswer(call, session_, "Relationship", found->id);
}

QFuture<AiToolResult> RelationshipToolHandler::listEntityReferences(const AiToolCall& call,
                                                                    const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  args.testTexts({"projectId", "entityId", "entityType"});
  auto projectId = args.required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  auto entityId = args.required("entityId", AiTextKind::id);
  if (!entityId) return readyToolResult(toolFailed(call, entityId.error()));
  auto entityType = args.required("entityType", AiTextKind::name);
  if (!entityType) return readyToolResult(toolFailed(call, entityType.error()));
  const auto kind = parseCrossRefType(entityType.value());
  // An unknown kind is refused before the database is touched, with the given text in the message
  // so the caller can correct it.
  if (!kind) return readyToolResult(toolFailed(call, "Invalid entityType: " + quotedValue(entityType.value())));

  const AiToolScope scope(*db_, context.projectId);
  bool known = false;
  // The entity has to exist in the project under the very kind that was given: a location's id
  // sent as a character is answered with "Character not found".
  if (const auto scoped = referenceScopedKind(*kind)) {
    known = tooltext::orThrow(scope.contains(*scoped, entityId.value()));
  } else {
    known = tooltext::orThrow(scope.document(entityId.value())).has_value();
  }
  if (!known) return notFound(call, referenceKindLabel(*kind), entityId.value());

  const auto found = tooltext::orThrow(references_->getReferences(entityId.value(), *kind, *context.projectId));
  std::string text;
  // Writes nothing for an empty list, not even the heading. The text therefore stays empty exactly
  // when no section had an item, which is what the test after the last section relies on.
  const auto section = [&text](const char* heading, const std::vector<CrossReferenceItem>& items) {
    if (items.empty()) return;
    text += std::string("## ") + heading + "\n";
    for (const CrossReferenceItem& item : items) {
      text += "- " + item.id + " | " + inQuotes(item.label);
      // Added only for items that carry a label, so the others end after the quoted name.
      if (item.relationshipLabel) text += " (" + *item.relationshipLabel + ")";
      text += "\n";
    }
  };
  section("Characters", found.characters);
  section("Locations", found.locations);
  section("Organizations", found.organizations);
  section("Documents", found.documents);
  section("Tags", found.tags);
  section("Plotlines", found.plotlines);
  section("Timeline Events", found.timelineEvents);
  if (text.empty()) return readyToolResult(toolSucceeded(call, "No references found for this entity."));
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

// The tool methods are bound to this object and the undo steps capture it, so the handler must
// live as long as the executor may call them.
void RelationshipToolHandler::registerWith(AiToolExecutor& executor) {
  executor.setProjectOperations(*this, {
                                           {"create_relationship", &RelationshipToolHandler::createRelationship},
                                           {"list_relationships", &RelationshipToolHandler::listRelationships},
                                           {"delete_relationship", &RelationshipToolHandler::deleteRelationship},
                                           {"list_entity_references", &RelationshipToolHandler::listEntityReferences},
                                       });

  AiUndoSteps steps;
  // A deleted relationship back with its id and every column, while both of its characters are still there.
  steps.restore = [this](const std::string& id, const std::string& snapshot, const std::string& projectId) {
    auto parsed = parseJson(snapshot);
    if (!parsed || !parsed.value().is_object()) return false;
    const Json& f = parsed.value();
    const auto source = jsonTextOrNone(f, "sourceCharacterId");
    const auto target = jsonTextOrNone(f, "targetCharacterId");
    const auto created = DateTime::parseIso8601(jsonTextOrNone(f, "createdAt").value_or(""));
    const auto updated = DateTime::parseIso8601(jsonTextOrNone(f, "updatedAt").value_or(""));
    // The snapshot has to name the same id and project as the undo record. A key that is missing
    // compares unequal to the wanted text, so it is refused as well.
    if (jsonTextOrNone(f, "id") != id || jsonTextOrNone(f, "projectId") != projectId || !source || !target || !created ||
        !updated) {
      return false;
    }
    // Refuses when the row is there already, so running the same undo twice returns false the
    // second time and doesn't insert a duplicate. Both characters are checked again because either
    // may have been deleted since the snapshot.
    if (ownRelationship(projectId, id) || !ownCharacter(projectId, *source) || !ownCharacter(projectId, *target)) {
      return false;
    }
    database::RelationshipsCompanion row;
    row.id = id;
    row.projectId = projectId;
    row.sourceCharacterId = *source;
    row.targetCharacterId = *target;
    // The stored name is put back as text without going through parseRelationshipType, so a name
    // that the enumeration doesn't know survives the round trip. Neutral stands in only when the
    // snapshot has no text here.
    row.type = jsonTextOrNone(f, "type").value_or("neutral");
    row.customLabel = jsonTextOrNone(f, "customLabel");
    row.description = jsonTextOrNone(f, "description");
    row.isBidirectional = jsonBool(f, "isBidirectional", true);
    // Held to the same range as in createRelationship, so a snapshot with 0 comes back as 1 and
    // one without a strength as 3.
    row.strength = std::clamp<std::int64_t>(jsonInt(f, "strength", 3), 1, 5);
    row.reverseTypeLabel = jsonTextOrNone(f, "reverseTypeLabel");
    row.isPublic = jsonBool(f, "isPublic", true);
    row.isSecret = jsonBool(f, "isSecret", false);
    row.startingPoint = jsonTextOrNone(f, "startingPoint");
    row.evolutionNotes = jsonTextOrNone(f, "evolutionNotes");
    // The saved times are used and not the current one, so a restored row keeps its age and its
    // last change.
    row.createdAt = created->toUtc();
    row.updatedAt = updated->toUtc();
    return database::RelationshipOperations(*db_).insertRelationship(row).ok();
  };
  // False for a relationship that is already gone or lies in another project, as well as for a
  // failed deletion.
  steps.remove = [this](const std::string& id, const std::string& projectId) {
    return ownRelationship(projectId, id) && relationships_->deleteRelationship(id).ok();
  };
  steps.changedSince = [this](const std::string& id, std::int64_t sinceUs) {
    auto rows = db_->relationships().select(database::Query{.where = "id = ?", .args = {id}});
    // A failed read counts as changed, since nothing shows that the row is still as it was left. A
    // row that no longer exists passes the loop and counts as unchanged.
    if (!rows) return true;
    for (const database::Relationship& r : rows.value()) {
      // Strictly later: with sinceUs at 1000, a row updated at 1000 is unchanged and one updated
      // at 1001 is changed.
      if (r.updatedAt.microsecondsSinceEpoch() > sinceUs) return true;
    }
    return false;
  };
  // The same kind name that deleteRelationship gives to rememberBefore, so the snapshots and the
  // steps that read them belong together.
  executor.setUndoSteps(std::string(aiCreatedEntityKindName(AiCreatedEntityKind::relationship)), std::move(steps));
}

}  // namespace tellwick::ai
