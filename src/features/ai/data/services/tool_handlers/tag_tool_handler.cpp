/*
 * Lets the model list and create tags and attach them to or detach them from documents, and
 * registers how those changes are undone. Both link tools go through linkCall, which checks the
 * ids and notes whether the link existed beforehand. While a plan is active, that flag decides
 * what the session keeps: a new link is recorded as created, a removed one as a snapshot. A plan
 * that reverses its own step cancels the earlier record instead of adding a second one. The undo
 * callbacks later work from these records.
 */
#include "features/ai/data/services/tool_handlers/tag_tool_handler.h"

#include <algorithm>
#include <stdexcept>

#include "core/database/app_database.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/data/services/tool_handlers/ai_tool_record.h"
#include "features/ai/data/services/tool_handlers/ai_tool_results.h"
#include "features/ai/domain/models/ai_tool_session_context.h"
#include "features/tags/data/tag_repository.h"
#include "platform/json/json.h"
#include "platform/sql/database.h"

namespace tellwick::ai {

namespace {

// Used for the snapshot keys, for the lookup in createdEntityIds and for the undo registration. It
// has to equal the name under which trackCreatedEntity files a tagLink, or removeTagFromDocument
// would not find the links the plan made.
constexpr char kTagLinkKind[] = "tag_link";

// Store errors leave as exceptions, unlike bad arguments, which become failed tool results. As it
// never returns, callers can use the value right after the check.
[[noreturn]] void tagFailed(const tags::TagError& error) { throw std::runtime_error(error.logText()); }

struct Link {
  std::string documentId;
  std::string tagId;
};

// A failed query and a missing row both give no link. The undo step that calls this answers false
// in either case.
std::optional<Link> linkById(database::AppDatabase& db, const std::string& linkId) {
  auto row = db.connection().selectOne("SELECT document_id, tag_id FROM document_tags WHERE id = ? LIMIT 1", {linkId});
  if (!row || !row.value()) return std::nullopt;
  return Link{(*row.value())["document_id"].asText(), (*row.value())["tag_id"].asText()};
}

// Unlike linkById, this throws when the query fails. Reading an error as "not linked" would let a
// plan record an existing link as its own, and its undo would then remove that link.
bool linked(database::AppDatabase& db, const std::string& documentId, const std::string& tagId) {
  auto row = db.connection().selectOne("SELECT 1 AS n FROM document_tags WHERE document_id = ? AND tag_id = ? LIMIT 1",
                                       {documentId, tagId});
  if (!row) throwDatabaseError(database::DatabaseError(row.error()));
  return row.value().has_value();
}

}  // namespace

// The database and the session are not owned and must outlive the handler.
TagToolHandler::TagToolHandler(database::AppDatabase& db, std::shared_ptr<tags::TagRepository> tags,
                               AiToolSessionContext& session)
    : db_(&db), tags_(std::move(tags)), session_(session) {}

// The tools run on this handler, but the undo callbacks capture the database pointer and a share
// of the repository instead of this.
void TagToolHandler::registerWith(AiToolExecutor& executor) {
  const auto tool = [this, &executor](const char* name, auto operation) {
    executor.setProjectTool(name, *this, operation);
  };
  tool("list_tags", &TagToolHandler::listTags);
  tool("add_tag_to_document", &TagToolHandler::addTagToDocument);
  tool("remove_tag_from_document", &TagToolHandler::removeTagFromDocument);
  tool("create_tag", &TagToolHandler::createTag);

  database::AppDatabase* db = db_;
  std::shared_ptr<tags::TagRepository> repository = tags_;
  // A scope check that fails counts as "not ours", so an undo declines to act when it cannot
  // confirm the project.
  const auto ours = [db](AiScopedKind kind, const std::string& id, const std::string& projectId) {
    auto found = AiToolScope(*db, projectId).contains(kind, id);
    return found && found.value();
  };
  // A created tag goes with its links.
  AiUndoSteps tag;
  // The order matters: the repository is tested for null, then the tag's project is confirmed, and
  // only then is the tag deleted.
  tag.remove = [repository, ours](const std::string& id, const std::string& projectId) {
    return repository && ours(AiScopedKind::tag, id, projectId) && repository->deleteTag(id).ok();
  };
  executor.setUndoSteps(std::string(aiCreatedEntityKindName(AiCreatedEntityKind::tag)), std::move(tag));
  AiUndoSteps link;
  // A created link is recorded by its id alone, while the repository removes by document and tag,
  // so the pair is first read back from the table. If the link is already gone, the step answers
  // false.
  link.remove = [db, repository, ours](const std::string& linkId, const std::string& projectId) {
    const std::optional<Link> found = linkById(*db, linkId);
    if (!found || !repository || !ours(AiScopedKind::tag, found->tagId, projectId)) return false;
    return repository->removeTagFromDocument(found->documentId, found->tagId).ok();
  };
  // The record id is ignored because the snapshot carries both ids, for example
  // {"documentId":"d1","tagId":"t1"}. A snapshot that does not parse or lacks either id gives
  // false.
  link.restore = [repository, ours](const std::string&, const std::string& snapshot, const std::string& projectId) {
    auto fields = parseJson(snapshot);
    if (!fields || !fields.value().is_object() || !repository) return false;
    const Json& f = fields.value();
    // The types are tested before get<std::string>(), which throws on a value that is not a
    // string.
    if (!f.contains("documentId") || !f["documentId"].is_string() || !f.contains("tagId") || !f["tagId"].is_string()) {
      return false;
    }
    const std::string tagId = f["tagId"].get<std::string>();
    // The repository links only a tag and a document of one project.
    if (!ours(AiScopedKind::tag, tagId, projectId)) return false;
    return repository->addTagToDocument(f["documentId"].get<std::string>(), tagId).ok();
  };
  executor.setUndoSteps(kTagLinkKind, std::move(link));
}

QFuture<AiToolResult> TagToolHandler::listTags(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto projectId = args.required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  auto documentId = args.optional("documentId", AiTextKind::id);
  if (!documentId) return readyToolResult(toolFailed(call, documentId.error()));
  if (!tags_) throw std::runtime_error("no tag store");
  // An empty documentId counts as not given, and the project's tags are listed.
  const bool ofDocument = documentId.value() && !documentId.value()->empty();
  Result<std::vector<tags::TagEntity>, tags::TagError> read = std::vector<tags::TagEntity>();
  if (ofDocument) {
    // The document must belong to the chat's project before its tags are read.
    const auto document = tooltext::orThrow(AiToolScope(*db_, context.projectId).document(*documentId.value()));
    if (!document) return notFound(call, "Document", *documentId.value());
    read = tags_->getTagsForDocument(*documentId.value());
  } else {
    read = tags_->getTagsForProject(projectId.value());
  }
  if (!read) tagFailed(read.error());
  std::string text;
  for (const tags::TagEntity& tag : read.value()) {
    if (tag.projectId != projectId.value()) continue;  // a link synced in across projects
    text += "- " + tag.id + " | " + inQuotes(tag.name) + (tag.color ? " [" + *tag.color + "]" : std::string()) + "\n";
  }
  // Tests the text and not the list read: a document whose only tags belong to another project
  // leaves nothing written and gets the "No tags" answer.
  if (text.empty()) {
    return readyToolResult(toolSucceeded(call, ofDocument ? "No tags on this document." : "No tags in this project."));
  }
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

// Returns an error text for what the model can correct, such as a missing argument or an unknown
// id, and throws for database errors or a missing tag store. On success the ids are checked and
// tags_ is not null, which both callers rely on.
Result<TagToolHandler::LinkCall, std::string> TagToolHandler::linkCall(const AiToolCall& call,
                                                                       const AiToolCallContext& context) const {
  const AiToolArguments args(call.arguments);
  auto documentId = args.required("documentId", AiTextKind::id);
  if (!documentId) return fail(documentId.error());
  auto tagId = args.required("tagId", AiTextKind::id);
  if (!tagId) return fail(tagId.error());
  const AiToolScope scope(*db_, context.projectId);
  const auto document = tooltext::orThrow(scope.document(documentId.value()));
  if (!document) return fail(notFoundText("Document", documentId.value()));
  if (!tooltext::orThrow(scope.contains(AiScopedKind::tag, tagId.value()))) {
    return fail(notFoundText("Tag", tagId.value()));
  }
  if (!tags_) throw std::runtime_error("no tag store");
  // The link state has to be read here, before the caller writes; afterwards it would only show
  // the caller's own change.
  return LinkCall{documentId.value(), tagId.value(), linked(*db_, documentId.value(), tagId.value())};
}

QFuture<AiToolResult> TagToolHandler::addTagToDocument(const AiToolCall& call, const AiToolCallContext& context) {
  auto link = linkCall(call, context);
  if (!link) return readyToolResult(toolFailed(call, link.error()));
  const auto& [documentId, tagId, before] = link.value();
  auto added = tags_->addTagToDocument(documentId, tagId);
  if (!added) tagFailed(added.error());
  // Tagging a document that already had the tag is not recorded. Otherwise undoing the plan would
  // take away a link that was there before it.
  if (session_.activePlanId && !before) {
    const std::string linkId = tags::TagRepository::linkId(documentId, tagId);
    // A link the plan removed earlier is back as it was; otherwise the plan made it.
    if (session_.entitySnapshots.erase(std::string(kTagLinkKind) + ":" + linkId) == 0) {
      session_.trackCreatedEntity(AiCreatedEntityKind::tagLink, linkId);
    }
  }
  session_.actionSummaries.push_back("Tagged document " + documentId + " with tag " + tagId);
  return readyToolResult(toolSucceeded(call, "Tag added to document."));
}

QFuture<AiToolResult> TagToolHandler::removeTagFromDocument(const AiToolCall& call, const AiToolCallContext& context) {
  auto link = linkCall(call, context);
  if (!link) return readyToolResult(toolFailed(call, link.error()));
  const auto& [documentId, tagId, before] = link.value();
  auto removed = tags_->removeTagFromDocument(documentId, tagId);
  if (!removed) tagFailed(removed.error());
  // Removing a link that was not there changes nothing, so nothing is kept for undo.
  if (session_.activePlanId && before) {
    const std::string linkId = tags::TagRepository::linkId(documentId, tagId);
    auto created = session_.createdEntityIds.find(kTagLinkKind);
    const bool madeByPlan = created != session_.createdEntityIds.end() &&
                            std::find(created->second.begin(), created->second.end(), linkId) != created->second.end();
    if (madeByPlan) {
      // The plan made this link and now removes it, so the two steps cancel out. A snapshot here
      // would make the undo create a link that did not exist before the plan.
      std::erase(created->second, linkId);
    } else {
      // This can follow the removal because the snapshot is built from the two ids and not from
      // the deleted row.
      rememberBefore(session_, kTagLinkKind, linkId,
                     [&documentId = documentId, &tagId = tagId] {
                       return dumpJson(Json{{"documentId", documentId}, {"tagId", tagId}});
                     });
    }
  }
  session_.actionSummaries.push_back("Removed tag " + tagId + " from document " + documentId);
  return readyToolResult(toolSucceeded(call, "Tag removed from document."));
}

// Every argument is checked before the store is touched, so a refused colour leaves no tag behind.
QFuture<AiToolResult> TagToolHandler::createTag(const AiToolCall& call, const AiToolCallContext&) {
  const AiToolArguments args(call.arguments);
  auto projectId = args.required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  auto name = args.required("name", AiTextKind::name);
  if (!name) return readyToolResult(toolFailed(call, name.error()));
  auto color = args.optional("color", AiTextKind::name);
  if (!color) return readyToolResult(toolFailed(call, color.error()));
  // An empty colour is no colour; any other must be one the tag views can show.
  std::optional<std::string> stored = color.value() && !color.value()->empty() ? color.value() : std::nullopt;
  if (stored && !tags::parseTagColor(*stored)) {
    return readyToolResult(toolFailed(call, "Invalid color: " + quotedValue(*stored)));
  }
  if (!tags_) throw std::runtime_error("no tag store");
  auto made = tags_->createTag(name.value(), stored, projectId.value());
  if (!made) tagFailed(made.error());
  return createdAnswer(call, session_, AiCreatedEntityKind::tag, "Tag", name.value(), made.value().id);
}

}  // namespace tellwick::ai
