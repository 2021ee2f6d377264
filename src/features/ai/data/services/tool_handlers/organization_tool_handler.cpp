/*
 * Carries out the chat's tool calls on organizations, idea boards and idea pins, and supplies the
 * steps that undo them. A call's arguments are checked one after another, and the first bad one
 * ends the call with a failed result before anything is stored. Changes and deletions of an
 * organization first look it up in the chat's project, then leave its present state in the session
 * as JSON, and only then write. restore reads that JSON back, whether the record was changed or
 * deleted. The key tables below drive both the writing and the reading of the JSON, so the two
 * stay in step. registerWith has to run before the executor can reach the tools or the undo steps.
 */
#include "features/ai/data/services/tool_handlers/organization_tool_handler.h"

#include <QRegularExpression>
#include <functional>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/tables/canvas_drawings_table.h"
#include "core/database/tables/idea_board_links_table.h"
#include "core/database/tables/idea_board_pins_table.h"
#include "core/database/tables/organizations_table.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/data/services/tool_handlers/ai_tool_record.h"
#include "features/ai/data/services/tool_handlers/ai_tool_results.h"
#include "features/ai/data/services/tool_handlers/ai_tool_text.h"
#include "features/ai/data/services/tool_handlers/character_tool_handler.h"
#include "features/ai/domain/models/ai_tool_session_context.h"
#include "features/idea_boards/data/repositories/idea_board_catalog.h"
#include "features/organizations/data/repositories/organization_repository.h"

namespace tellwick::ai {

using organizations::OrganizationEntity;
using organizations::OrganizationType;

namespace {

using OrganizationText = std::optional<std::string> OrganizationEntity::*;
using OrganizationList = std::vector<std::string> OrganizationEntity::*;

// The optional texts of the record, in the snapshot's order.
const std::vector<std::pair<const char*, OrganizationText>>& organizationTexts() {
  // Each row pairs a JSON key with a pointer to the member it stands for, so organizationToJson
  // and organizationFromJson can loop over the same rows. A text field missing here is dropped
  // from snapshots and comes back empty when a deleted organization is restored.
  static const std::vector<std::pair<const char*, OrganizationText>> fields = {
      {"documentId", &OrganizationEntity::documentId},
      {"fullName", &OrganizationEntity::fullName},
      {"avatarPath", &OrganizationEntity::avatarPath},
      {"parentOrganizationId", &OrganizationEntity::parentOrganizationId},
      {"motto", &OrganizationEntity::motto},
      {"foundingDate", &OrganizationEntity::foundingDate},
      {"dissolutionDate", &OrganizationEntity::dissolutionDate},
      {"description", &OrganizationEntity::description},
      {"publicAgenda", &OrganizationEntity::publicAgenda},
      {"hierarchy", &OrganizationEntity::hierarchy},
      {"titlesAndRoles", &OrganizationEntity::titlesAndRoles},
      {"membership", &OrganizationEntity::membership},
      {"resources", &OrganizationEntity::resources},
      {"history", &OrganizationEntity::history},
      {"culture", &OrganizationEntity::culture},
      {"philosophy", &OrganizationEntity::philosophy},
      {"secrets", &OrganizationEntity::secrets},
      {"notes", &OrganizationEntity::notes},
  };
  return fields;
}

// The list-valued counterpart of organizationTexts, kept apart because the member pointers have
// another type and snapshots read lists with another reader call.
const std::vector<std::pair<const char*, OrganizationList>>& organizationLists() {
  static const std::vector<std::pair<const char*, OrganizationList>> fields = {
      {"aliases", &OrganizationEntity::aliases},
      {"leaderIds", &OrganizationEntity::leaderIds},
      {"memberIds", &OrganizationEntity::memberIds},
      {"headquarterIds", &OrganizationEntity::headquarterIds},
      {"territoryIds", &OrganizationEntity::territoryIds},
      {"alliedOrganizationIds", &OrganizationEntity::alliedOrganizationIds},
      {"rivalOrganizationIds", &OrganizationEntity::rivalOrganizationIds},
      {"tags", &OrganizationEntity::tags},
  };
  return fields;
}

// The texts "update_organization" writes; an undo of an update gives back these and the type.
constexpr const char* kOrganizationToolTexts[] = {"description", "motto",   "publicAgenda", "secrets",
                                                  "history",     "culture", "notes"};

// Finds the member for a key by walking organizationTexts. An unknown key gives a null member
// pointer, and the callers apply the result without testing it, so any key they pass, including
// those in kOrganizationToolTexts, must have a row in that table.
OrganizationText organizationTextField(const char* key) {
  for (const auto& [name, field] : organizationTexts()) {
    // The string_view makes this compare characters; two plain char pointers would compare
    // addresses.
    if (std::string_view(name) == key) return field;
  }
  return nullptr;
}

}  // namespace

// Accepts six or eight hex digits with or without a leading "#": "#1A2B3C" and "1a2b3c80" pass,
// while "#FFF" fails for having three digits. The pattern is anchored at both ends, so a colour
// inside longer text does not pass.
bool isToolColor(const std::string& text) {
  static const QRegularExpression pattern(QStringLiteral("^#?([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
  return pattern.match(QString::fromStdString(text)).hasMatch();
}

// The database is kept as a plain pointer and not owned, so it must outlive the handler; the
// repository and the board catalog are shared.
OrganizationToolHandler::OrganizationToolHandler(database::AppDatabase& db,
                                                 std::shared_ptr<organizations::OrganizationRepositoryImpl> organizations,
                                                 std::shared_ptr<idea_boards::IdeaBoardCatalog> boards,
                                                 AiToolSessionContext& session)
    : db_(&db), organizations_(std::move(organizations)), boards_(std::move(boards)), session_(session) {}

// An absent type becomes "other"; a given one is left to organizationTypeFromName. Tool arguments
// and snapshots both come through here, so they read type names alike.
OrganizationType OrganizationToolHandler::parseOrganizationType(const std::optional<std::string>& text) {
  if (!text) return OrganizationType::other;
  return organizations::organizationTypeFromName(*text);
}

// Builds the snapshot that remember stores and organizationFromJson reads. The keys written by
// hand here must match the ones read there, since only the texts and lists share a table.
Json OrganizationToolHandler::organizationToJson(const OrganizationEntity& o) {
  Json json = Json::object();
  json["id"] = o.id;
  json["projectId"] = o.projectId;
  json["name"] = o.name;
  json["type"] = organizations::organizationTypeName(o.type);
  for (const auto& [key, field] : organizationTexts()) json[key] = tooltext::optionalJson(o.*field);
  for (const auto& [key, field] : organizationLists()) json[key] = Json(o.*field);
  json["customFields"] = o.customFields;
  json["createdAt"] = o.createdAt.toIso8601();
  json["updatedAt"] = o.updatedAt.toIso8601();
  return json;
}

// Rebuilds the entity from a snapshot. The reader is asked for its error once, after the fields
// are read, so the entity must not be used before that check.
Result<OrganizationEntity, std::string> OrganizationToolHandler::organizationFromJson(const Json& json) {
  if (!json.is_object()) return fail(std::string("an organization snapshot must be an object"));
  tooltext::SnapshotReader r(json);
  OrganizationEntity o;
  o.id = r.required("id");
  o.projectId = r.required("projectId");
  o.name = r.required("name");
  o.createdAt = r.time("createdAt");
  o.updatedAt = r.time("updatedAt");
  o.type = parseOrganizationType(r.text("type"));
  for (const auto& [key, field] : organizationTexts()) o.*field = r.text(key);
  for (const auto& [key, field] : organizationLists()) o.*field = r.list(key);
  // Custom fields that are absent or not an object do not fail the snapshot; the entity keeps its
  // default for them.
  if (auto custom = json.find("customFields"); custom != json.end() && custom->is_object()) o.customFields = *custom;
  if (!r.ok()) return fail(r.error());
  return o;
}

// The shared lookup of read, update and delete. It goes by the project of the chat's context, not
// by a project named in the call, and an empty result is answered as not found.
std::optional<OrganizationEntity> OrganizationToolHandler::ownOrganization(const AiToolCallContext& context,
                                                                           const std::string& id) {
  return ofProject(context.projectId, [&] { return organizations_->getOrganization(id); });
}

// Stores the organization as it is before a write, so callers pass the entity they looked up, not
// the edited copy. The JSON is built in a callback, so the work is done only if rememberBefore
// asks for it. The kind name is the same one registerWith files the undo steps under.
void OrganizationToolHandler::remember(const OrganizationEntity& organization) {
  rememberBefore(session_, aiCreatedEntityKindName(AiCreatedEntityKind::organization), organization.id,
                 [&] { return dumpJson(organizationToJson(organization)); });
}

// The ID and both times are set here, before the repository sees the record. The arguments are
// read in full first, so a bad one leaves no half-made organization behind.
QFuture<AiToolResult> OrganizationToolHandler::createOrganization(const AiToolCall& call, const AiToolCallContext&) {
  const AiToolArguments args(call.arguments);
  auto given = newRecordArguments(args, "type");
  if (!given) return readyToolResult(toolFailed(call, given.error()));
  OrganizationEntity o;
  o.id = tooltext::newUuid();
  o.projectId = given.value().projectId;
  o.name = given.value().name;
  o.type = parseOrganizationType(given.value().kind);
  for (const char* key : {"description", "motto", "publicAgenda", "secrets", "notes"}) {
    auto value = args.optional(key, AiTextKind::text);
    // Two levels are at work: a failed result means the argument was unusable, while a good result
    // may still hold no text, which leaves the field empty.
    if (!value) return readyToolResult(toolFailed(call, value.error()));
    o.*organizationTextField(key) = value.value();
  }
  o.createdAt = DateTime::now();
  o.updatedAt = o.createdAt;
  const OrganizationEntity stored = tooltext::orThrow(organizations_->createOrganization(o));
  return createdAnswer(call, session_, AiCreatedEntityKind::organization, "Organization", stored.name, stored.id);
}

// The shared list builder supplies the project ID and the layout; this only gives it the rows and
// the type name shown for each.
QFuture<AiToolResult> OrganizationToolHandler::listOrganizations(const AiToolCall& call, const AiToolCallContext&) {
  return recordListAnswer(
      call, [this](const std::string& projectId) { return organizations_->getOrganizations(projectId); },
      "No organizations found.", [](const OrganizationEntity& o) { return organizations::organizationTypeName(o.type); });
}

// Answers with the record as Markdown: heading, ID and type first, then one labelled line for each
// text that is set.
QFuture<AiToolResult> OrganizationToolHandler::readOrganization(const AiToolCall& call,
                                                                const AiToolCallContext& context) {
  auto id = AiToolArguments(call.arguments).required("organizationId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const auto found = ownOrganization(context, id.value());
  if (!found) return notFound(call, "Organization", id.value());
  const OrganizationEntity& o = *found;
  std::string text = "# " + o.name + "\n**ID:** " + o.id + "\n**Type:** " + organizations::organizationTypeName(o.type) +
                     "\n";
  // The pointers lead into the entity held by found, so the table is valid only while found lives.
  // Its order is the order of the answer.
  const std::pair<const char*, const std::optional<std::string>*> lines[] = {
      {"**Full Name:** ", &o.fullName},     {"**Motto:** ", &o.motto},       {"**Description:** ", &o.description},
      {"**Public Agenda:** ", &o.publicAgenda}, {"**Hierarchy:** ", &o.hierarchy}, {"**History:** ", &o.history},
      {"**Culture:** ", &o.culture},        {"**Philosophy:** ", &o.philosophy}, {"**Secrets:** ", &o.secrets},
      {"**Notes:** ", &o.notes},
  };
  for (const auto& [label, value] : lines) {
    // The first star reaches the optional and the second its text. A motto of "Onward" adds
    // "**Motto:** Onward", an unset one adds no line, and one set to an empty string still shows
    // its label.
    if (*value) text += std::string(label) + **value + "\n";
  }
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

// Edits a copy and leaves the looked-up entity untouched, because that one is still needed as the
// snapshot. Arguments that are not given keep their stored values.
QFuture<AiToolResult> OrganizationToolHandler::updateOrganization(const AiToolCall& call,
                                                                  const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto id = args.required("organizationId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const auto found = ownOrganization(context, id.value());
  if (!found) return notFound(call, "Organization", id.value());
  OrganizationEntity o = *found;
  auto name = args.replacement("name", AiTextKind::name);
  if (!name) return readyToolResult(toolFailed(call, name.error()));
  if (name.value()) o.name = *name.value();
  // Presence is tested first because parseOrganizationType turns a missing type into "other".
  // Without the test, an update of the motto alone would reset the type.
  if (args.given("type")) {
    auto type = args.optional("type", AiTextKind::name);
    if (!type) return readyToolResult(toolFailed(call, type.error()));
    o.type = parseOrganizationType(type.value());
  }
  for (const char* key : kOrganizationToolTexts) {
    auto value = args.optional(key, AiTextKind::text);
    if (!value) return readyToolResult(toolFailed(call, value.error()));
    // Here an empty optional means "leave as it is", unlike in createOrganization, where it is
    // assigned straight to the field.
    if (value.value()) o.*organizationTextField(key) = value.value();
  }
  // Comes after the last argument check, so a refused call leaves no snapshot, and before the
  // write, so the earlier state is already kept when the row changes. It takes *found, since o
  // already holds the new values.
  remember(*found);
  o.updatedAt = DateTime::now();
  tooltext::orThrow(organizations_->updateOrganization(o));
  return updatedAnswer(call, session_, "Organization", o.name);
}

// Works in a fixed order: snapshot, twin document, then the organization's row. If trashing the
// twin fails, the row has not been touched yet.
QFuture<AiToolResult> OrganizationToolHandler::deleteOrganization(const AiToolCall& call,
                                                                  const AiToolCallContext& context) {
  auto id = AiToolArguments(call.arguments).required("organizationId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const auto found = ownOrganization(context, id.value());
  if (!found) return notFound(call, "Organization", id.value());
  remember(*found);
  database::DocumentOperations documents(*db_);
  // The twin and what lies under it into the trash, not through the binder's
  // history: its Ctrl+Z must not bring back a twin without its organization.
  if (found->documentId) {
    const auto twin = tooltext::orThrow(AiToolScope(*db_, context.projectId).document(*found->documentId));
    // A twin that no longer exists or is already in the trash is passed over, and the organization
    // is deleted all the same.
    if (twin && !twin->isDeleted) tooltext::orThrow(documents.softDeleteDocument(twin->id));
  }
  tooltext::orThrow(db_->organizations().deleteWhere(database::Where{"id = ?", {found->id}}));
  return deletedAnswer(call, session_, "Organization", found->id);
}

// Gives one line per board with ID, title and pin count, and the description indented on a second
// line when there is one. A project without boards gets a sentence instead of an empty answer.
QFuture<AiToolResult> OrganizationToolHandler::listIdeaBoards(const AiToolCall& call, const AiToolCallContext&) {
  auto projectId = AiToolArguments(call.arguments).required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  const auto boards = tooltext::orThrow(boards_->getBoards(projectId.value()));
  if (boards.empty()) return readyToolResult(toolSucceeded(call, "No idea boards found."));
  std::string text;
  for (const auto& board : boards) {
    text += "- " + board.id + " | " + inQuotes(board.title) + " | " + std::to_string(board.pinCount) + " pins\n";
    if (!board.description.empty()) text += "  " + board.description + "\n";
  }
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

// The catalog takes the description as plain text, so an absent one is passed on as an empty
// string.
QFuture<AiToolResult> OrganizationToolHandler::createIdeaBoard(const AiToolCall& call, const AiToolCallContext&) {
  const AiToolArguments args(call.arguments);
  args.testTexts({"projectId", "title", "description"});
  auto projectId = args.required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  auto title = args.required("title", AiTextKind::name);
  if (!title) return readyToolResult(toolFailed(call, title.error()));
  auto description = args.optional("description", AiTextKind::text);
  if (!description) return readyToolResult(toolFailed(call, description.error()));
  const auto board =
      tooltext::orThrow(boards_->createBoard(projectId.value(), title.value(), description.value().value_or("")));
  return createdAnswer(call, session_, AiCreatedEntityKind::ideaBoard, "Idea board", title.value(), board.id);
}

// Checks the texts first, then the colour, then the board, so the database is consulted only for a
// call whose arguments are usable.
QFuture<AiToolResult> OrganizationToolHandler::createIdeaPin(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  args.testTexts({"boardId", "projectId", "caption", "notes", "colorHex"});
  auto boardId = args.required("boardId", AiTextKind::id);
  if (!boardId) return readyToolResult(toolFailed(call, boardId.error()));
  auto projectId = args.required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  auto caption = args.required("caption", AiTextKind::name);
  if (!caption) return readyToolResult(toolFailed(call, caption.error()));
  auto notes = args.optional("notes", AiTextKind::text);
  if (!notes) return readyToolResult(toolFailed(call, notes.error()));
  auto color = args.optional("colorHex", AiTextKind::name);
  if (!color) return readyToolResult(toolFailed(call, color.error()));
  // An absent colour is allowed and reaches the catalog as an empty optional; only a given one has
  // to match the pattern.
  if (color.value() && !isToolColor(*color.value())) {
    return readyToolResult(toolFailed(call, "Invalid color: " + quotedValue(*color.value())));
  }
  // The board must belong to the chat's project. A board of another project gets the same
  // not-found answer as one that does not exist.
  if (!tooltext::orThrow(AiToolScope(*db_, context.projectId).contains(AiScopedKind::ideaBoard, boardId.value()))) {
    return notFound(call, "Idea board", boardId.value());
  }
  const auto pin = tooltext::orThrow(
      boards_->createPin(boardId.value(), projectId.value(),
                         idea_boards::NewPin{.caption = caption.value(), .notes = notes.value().value_or(""),
                                             .colorHex = color.value()}));
  return createdAnswer(call, session_, AiCreatedEntityKind::ideaPin, "Idea pin", caption.value(), pin.id);
}

// Undoes an update or a deletion, and tells the two apart by whether the organization is still
// stored. A false result means it was not put back, be it for an unreadable snapshot, a mismatch
// or a failed write.
bool OrganizationToolHandler::restore(const std::string& id, const std::string& snapshot, const std::string& projectId) {
  auto json = parseJson(snapshot);
  if (!json) return false;
  auto earlier = organizationFromJson(json.value());
  // The snapshot must name the same organization and project as the undo, so one filed under the
  // wrong key cannot overwrite another record.
  if (!earlier || earlier.value().id != id || earlier.value().projectId != projectId) return false;
  auto stored = organizations_->getOrganization(id);
  // This is a failed read, not a missing record. Treating it as a deletion would go on to create
  // an organization that may still be there.
  if (!stored) return false;
  if (stored.value()) {
    // Changed: the fields the tool writes, and the type, go back.
    if (stored.value()->projectId != projectId) return false;
    // Starts from the stored row, not from the snapshot, so fields the update tool does not write
    // survive. If the members were edited after the chat changed the motto, the undo returns the
    // old motto and keeps the new members.
    OrganizationEntity back = *stored.value();
    back.name = earlier.value().name;
    back.type = earlier.value().type;
    for (const char* key : kOrganizationToolTexts) {
      // Asks the JSON itself, because in the parsed entity an absent key and an unset text look
      // the same. A key the snapshot lacks leaves the stored text alone instead of clearing it.
      if (json.value().contains(key)) back.*organizationTextField(key) = earlier.value().*organizationTextField(key);
    }
    return organizations_->updateOrganization(back).ok();
  }
  // Deleted: the whole record with its id and twin link, the twin out of the trash.
  const OrganizationEntity& whole = earlier.value();
  if (whole.documentId) {
    auto twin = AiToolScope(*db_, projectId).document(*whole.documentId);
    if (!twin) return false;
    // The twin leaves the trash before the organization is created, and if that fails the
    // organization is not created. A twin that is not in the trash needs nothing, and one that no
    // longer exists does not stop the restore.
    if (twin.value() && twin.value()->isDeleted && !database::DocumentOperations(*db_).restoreDocument(*whole.documentId)) {
      return false;
    }
  }
  return organizations_->createOrganization(whole).ok();
}

// Binds the tool names to the methods and files undo steps for organizations, boards and pins. The
// callbacks hold a plain pointer to this handler, so it must live as long as the executor may call
// them.
void OrganizationToolHandler::registerWith(AiToolExecutor& executor) {
  executor.setProjectOperations(*this, {
                                           {"create_organization", &OrganizationToolHandler::createOrganization},
                                           {"list_organizations", &OrganizationToolHandler::listOrganizations},
                                           {"read_organization", &OrganizationToolHandler::readOrganization},
                                           {"update_organization", &OrganizationToolHandler::updateOrganization},
                                           {"delete_organization", &OrganizationToolHandler::deleteOrganization},
                                           {"list_idea_boards", &OrganizationToolHandler::listIdeaBoards},
                                           {"create_idea_board", &OrganizationToolHandler::createIdeaBoard},
                                           {"create_idea_pin", &OrganizationToolHandler::createIdeaPin},
                                       });
  AiUndoSteps organization = recordUndoSteps(
      [this](const std::string& id) { return organizations_->getOrganization(id); },
      [this](const std::string& id) { return organizations_->deleteOrganization(id); },
      [this](const OrganizationEntity& stored, const std::string&, std::int64_t sinceUs) {
        // The organization's text may live in its twin document, so a change made there since the
        // given time is looked for as well.
        return aiTwinChangedSince(*db_, stored.documentId, sinceUs);
      });
  // Set before the steps are moved into the executor below. Boards and pins get no such step here:
  // the tools in this class only create them, so undoing means removing.
  organization.restore = [this](const std::string& id, const std::string& snapshot, const std::string& projectId) {
    return restore(id, snapshot, projectId);
  };
  executor.setUndoSteps(std::string(aiCreatedEntityKindName(AiCreatedEntityKind::organization)), std::move(organization));

  // Strictly later, in microseconds: with sinceUs at 1000, a time of 1000 is old and 1001 is new.
  // That way a row stamped at the very moment of the mark does not count as a later change.
  const auto newer = [](const DateTime& time, std::int64_t sinceUs) { return time.microsecondsSinceEpoch() > sinceUs; };
  // Its removal takes its pins, drawings and links: any the writer made since keeps it.
  AiUndoSteps board = recordUndoSteps(
      [this](const std::string& id) { return boards_->getBoard(id); },
      [this](const std::string& id) { return boards_->deleteBoard(id); },
      [this, newer](const auto&, const std::string& id, std::int64_t sinceUs) {
        const database::Query onBoard{.where = "board_id = ?", .args = {id}};
        auto pins = db_->ideaBoardPins().select(onBoard);
        auto drawings = db_->canvasDrawings().select(onBoard);
        auto links = db_->ideaBoardLinks().select(onBoard);
        // If any of the three reads fails, the answer is "changed", because the board's contents
        // are then unknown and removing it could take the writer's work along.
        if (!pins || !drawings || !links) return true;
        for (const auto& p : pins.value()) {
          // Both times are tested, so a pin counts whether it was added or edited after the mark.
          if (newer(p.createdAt, sinceUs) || newer(p.updatedAt, sinceUs)) return true;
        }
        for (const auto& d : drawings.value()) {
          if (newer(d.createdAt, sinceUs) || newer(d.updatedAt, sinceUs)) return true;
        }
        for (const auto& l : links.value()) {
          // For links only the creation time is compared.
          if (newer(l.createdAt, sinceUs)) return true;
        }
        return false;
      });
  executor.setUndoSteps(std::string(aiCreatedEntityKindName(AiCreatedEntityKind::ideaBoard)), std::move(board));

  AiUndoSteps pin;
  pin.remove = [this](const std::string& id, const std::string& projectId) {
    // The pin must lie in the given project before it is deleted; the && stops at a false answer,
    // so deletePin is not called for a pin from elsewhere.
    return tooltext::orThrow(AiToolScope(*db_, projectId).contains(AiScopedKind::pin, id)) && boards_->deletePin(id).ok();
  };
  pin.changedSince = [this, newer](const std::string& id, std::int64_t sinceUs) {
    auto rows = db_->ideaBoardPins().select(database::Query{.where = "id = ?", .args = {id}});
    // An unreadable pin counts as changed, as with boards. A pin that is already gone gives no
    // rows, so the loop finds nothing and the answer is "unchanged".
    if (!rows) return true;
    for (const auto& p : rows.value()) {
      if (newer(p.updatedAt, sinceUs)) return true;
    }
    return false;
  };
  executor.setUndoSteps(std::string(aiCreatedEntityKindName(AiCreatedEntityKind::ideaPin)), std::move(pin));
}

}  // namespace tellwick::ai
