/*
 * Runs the chat's bookmark, comment and snapshot tools and registers the undo steps for removed
 * bookmarks and resolved comments. A call has its arguments read, then its ids checked against the
 * chat's project, and only then reaches a repository. Bad arguments and unreachable ids come back
 * as failed results, while store and database failures are thrown. Under an active plan the
 * session collects created ids and earlier states, which later calls consult and undo uses.
 * Creating or restoring a snapshot first waits for the editor to save, then reads the document
 * again.
 */
#include "features/ai/data/services/tool_handlers/annotation_tool_handler.h"

#include <QUuid>
#include <algorithm>
#include <stdexcept>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/tables/bookmarks_table.h"
#include "features/ai/data/services/ai_anchor_resolver.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/data/services/tool_handlers/ai_tool_record.h"
#include "features/ai/data/services/tool_handlers/ai_tool_results.h"
#include "features/ai/domain/models/ai_tool_session_context.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/bookmarks/data/repositories/bookmark_repository.h"
#include "features/comments/data/comment_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/documents/domain/usecases/stored_content_counts.h"
#include "platform/json/json.h"
#include "platform/sql/database.h"
#include "platform/state/continue_in.h"

namespace tellwick::ai {

namespace {

// Each word is used twice: registerWith files the undo steps under it, and rememberBefore starts
// its key with it, as in "bookmark:b7". Both uses must keep the same word, or a kept state would
// no longer match its undo steps.
constexpr char kBookmarkKind[] = "bookmark";
constexpr char kCommentKind[] = "comment";


// Used with the session's created ids to tell whether the running plan made a record itself. Such
// a record needs no earlier state, because before the plan it did not exist.
bool listed(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

AnnotationToolHandler::AnnotationToolHandler(database::AppDatabase& db,
                                             std::shared_ptr<bookmarks::BookmarkRepository> bookmarks,
                                             std::shared_ptr<comments::CommentRepository> comments,
                                             std::shared_ptr<binder::SnapshotRepository> snapshots,
                                             std::shared_ptr<AiAnchorResolver> anchors,
                                             std::shared_ptr<AiEditCoordinator> coordinator,
                                             AiToolSessionContext& session)
    : db_(&db),
      bookmarks_(std::move(bookmarks)),
      comments_(std::move(comments)),
      snapshots_(std::move(snapshots)),
      anchors_(std::move(anchors)),
      coordinator_(std::move(coordinator)),
      session_(session),
      context_(std::make_unique<QObject>()) {}

// Defaulted here, where QObject is a complete type, as the unique_ptr in context_ needs in order
// to delete it.
AnnotationToolHandler::~AnnotationToolHandler() = default;

// Ties each tool name to its method, then hands over the undo steps. Those capture the database
// pointer and a shared copy of the comment store instead of this, so they do not rest on the
// handler's lifetime; the database must outlive them.
void AnnotationToolHandler::registerWith(AiToolExecutor& executor) {
  const auto tool = [this, &executor](const char* name, auto operation) {
    executor.setProjectTool(name, *this, operation);
  };
  tool("list_bookmarks", &AnnotationToolHandler::listBookmarks);
  tool("add_bookmark", &AnnotationToolHandler::addBookmark);
  tool("remove_bookmark", &AnnotationToolHandler::removeBookmark);
  tool("list_comments", &AnnotationToolHandler::listComments);
  tool("add_comment", &AnnotationToolHandler::addComment);
  tool("resolve_comment", &AnnotationToolHandler::resolveComment);
  tool("list_snapshots", &AnnotationToolHandler::listSnapshots);
  tool("create_snapshot", &AnnotationToolHandler::createSnapshot);
  tool("restore_snapshot", &AnnotationToolHandler::restoreSnapshot);

  database::AppDatabase* db = db_;
  // A removed bookmark comes back with its id, when both its documents are still the project's.
  AiUndoSteps bookmark;
  // Rebuilds the row from the JSON that removeBookmark kept. It returns false, and inserts
  // nothing, when the JSON is not an object, a document is out of reach, or the id is already in
  // the table.
  bookmark.restore = [db](const std::string& id, const std::string& snapshot, const std::string& projectId) {
    auto fields = parseJson(snapshot);
    if (!fields || !fields.value().is_object()) return false;
    const Json& f = fields.value();
    // A missing key or a value that is not a string reads as empty text. For a document id this
    // makes the scope find nothing and the restore stop; for the label it simply means no label.
    const auto text = [&f](const char* key) {
      return f.contains(key) && f[key].is_string() ? f[key].get<std::string>() : std::string();
    };
    const AiToolScope scope(*db, projectId);
    // Both ends are tested because either document may have been removed or moved since the
    // bookmark was deleted, and a bookmark with one end would point nowhere.
    for (const char* key : {"sourceDocId", "targetDocId"}) {
      auto document = scope.document(text(key));
      if (!document || !document.value()) return false;
    }
    // A row with this id means there is nothing to bring back, for instance when the deletion
    // failed after its state was kept, or when the undo runs twice. A failed read also stops here,
    // as presence is then unknown.
    auto present = db->bookmarksTable().selectOne(database::Query{.where = "id = ?", .args = {id}, .limit = 1});
    if (!present || present.value()) return false;
    // As it was stored, zone and all.
    const DateTime created = DateTime::fromSqlText(text("createdAt")).value_or(DateTime::nowUtc());
    // The old id is used again, so whatever still names the bookmark by id finds it. The project
    // is the one passed to the undo, not a value from the snapshot. A createdAt that cannot be
    // parsed becomes the present UTC time and does not stop the restore.
    auto inserted = db->bookmarksTable().insert(database::BookmarksTableCompanion::insert(
        id, text("sourceDocId"), text("targetDocId"), created, projectId, text("label")));
    return inserted.ok();
  };
  executor.setUndoSteps(kBookmarkKind, std::move(bookmark));
  // A resolved comment is opened again.
  AiUndoSteps comment;
  // The snapshot argument goes unnamed because its text is not needed: a state is kept only for a
  // comment that was open, so that it exists already says what to do.
  comment.restore = [db, comments = comments_](const std::string& id, const std::string&,
                                               const std::string& projectId) {
    // The project is checked again at undo time through the comment's document. A comment deleted
    // in the meantime is not contained, and the step returns false.
    auto ours = AiToolScope(*db, projectId).contains(AiScopedKind::comment, id);
    if (!ours || !ours.value() || !comments) return false;
    return comments->unresolveComment(id).ok();
  };
  executor.setUndoSteps(kCommentKind, std::move(comment));
}

// Lists a document's comments, two lines for each: the id, author and anchor first, the quoted
// body below.
QFuture<AiToolResult> AnnotationToolHandler::listComments(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto documentId = args.required("documentId", AiTextKind::id);
  if (!documentId) return readyToolResult(toolFailed(call, documentId.error()));
  // Without a value for the flag, resolved comments are left out.
  const bool includeResolved = args.flag("includeResolved").value_or(false);
  const AiToolScope scope(*db_, context.projectId);
  // Tested ahead of the document so that a chat without a project gets its own message. The scope
  // would otherwise find no row, and the answer would wrongly blame the document id.
  if (!scope.hasProject()) return readyToolResult(toolFailed(call, kNoProjectForChatText));
  const auto document = tooltext::orThrow(scope.document(documentId.value()));
  if (!document) return notFound(call, "Document", documentId.value());
  if (!comments_) throw std::runtime_error("no comment store");

  auto read = comments_->getCommentsForDocument(documentId.value());
  if (!read) throwDatabaseError(read.error());
  std::string text;
  for (const comments::CommentEntity& comment : read.value()) {
    // Skipped comments add no text, so a document with only resolved ones ends in the "No comments
    // found" answer unless they were asked for.
    if (!includeResolved && comment.isResolved()) continue;
    // An open comment c1 by author A on node n3, characters 4 to 9, reads "- c1 | A | anchor:
    // node=n3 offset=4-9"; a resolved one has " [RESOLVED]" after the author.
    text += "- " + comment.id + " | " + comment.authorName + (comment.isResolved() ? " [RESOLVED]" : "") +
            " | anchor: node=" + comment.anchorNodeId + " offset=" + std::to_string(comment.anchorStartOffset) +
            "-" + std::to_string(comment.anchorEndOffset) + "\n";
    text += "  \"" + comment.body + "\"\n";
  }
  if (text.empty()) return readyToolResult(toolSucceeded(call, "No comments found on this document."));
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

// Lists the bookmarks leaving the document, those arriving at it, or both, under a heading for
// each direction. Each entry names the document at the other end.
QFuture<AiToolResult> AnnotationToolHandler::listBookmarks(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto documentId = args.required("documentId", AiTextKind::id);
  if (!documentId) return readyToolResult(toolFailed(call, documentId.error()));
  auto direction = args.optional("direction", AiTextKind::name);
  if (!direction) return readyToolResult(toolFailed(call, direction.error()));
  const AiToolScope scope(*db_, context.projectId);
  const auto document = tooltext::orThrow(scope.document(documentId.value()));
  if (!document) return notFound(call, "Document", documentId.value());
  if (!bookmarks_) throw std::runtime_error("no bookmark store");

  // Leaving the direction out means both lists.
  const std::string way = direction.value().value_or("both");
  // The title is read through the scope, so a document that is gone or belongs to another project
  // shows as "Unknown" and its title is not given away. Only a failed read ends the call.
  const auto title = [&scope](const std::string& id) {
    auto row = scope.document(id);
    if (!row) throwDatabaseError(row.error());
    return row.value() ? row.value()->title : std::string("Unknown");
  };
  // An outgoing bookmark b1 to document d2, titled Draft and labelled "see", reads: - b1 → "Draft"
  // (d2) [see]. The brackets are dropped when the label is empty.
  const auto line = [&title](const bookmarks::BookmarkEntity& b, const char* arrow, const std::string& other) {
    return "- " + b.id + " " + arrow + " " + inQuotes(title(other)) + " (" + other + ")" +
           (b.label.empty() ? std::string() : " [" + b.label + "]") + "\n";
  };
  std::string text;
  if (way == "outgoing" || way == "both") {
    auto outgoing = bookmarks_->getBookmarks(documentId.value());
    if (!outgoing) throw std::runtime_error(outgoing.error().message());
    // The heading is written only above at least one entry. Text therefore stays empty when
    // nothing was found, which the "No bookmarks found" test below relies on.
    if (!outgoing.value().empty()) text += "## Outgoing Bookmarks\n";
    for (const auto& b : outgoing.value()) text += line(b, "\u2192", b.targetDocId);
  }
  // Here the other end is the source, since the asked document is the target.
  if (way == "incoming" || way == "both") {
    auto incoming = bookmarks_->getBacklinks(documentId.value());
    if (!incoming) throw std::runtime_error(incoming.error().message());
    if (!incoming.value().empty()) text += "## Incoming Bookmarks\n";
    for (const auto& b : incoming.value()) text += line(b, "\u2190", b.sourceDocId);
  }
  if (text.empty()) return readyToolResult(toolSucceeded(call, "No bookmarks found for this document."));
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

// Links two documents of the chat's project. Nothing is written until both ends are found and no
// bookmark from the same source to the same target exists.
QFuture<AiToolResult> AnnotationToolHandler::addBookmark(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto source = args.required("sourceDocumentId", AiTextKind::id);
  if (!source) return readyToolResult(toolFailed(call, source.error()));
  auto target = args.required("targetDocumentId", AiTextKind::id);
  if (!target) return readyToolResult(toolFailed(call, target.error()));
  auto label = args.optional("label", AiTextKind::name);
  if (!label) return readyToolResult(toolFailed(call, label.error()));
  const AiToolScope scope(*db_, context.projectId);
  // The source is tested before the target, and the first id out of reach is the one named in the
  // answer.
  for (const std::string& id : {source.value(), target.value()}) {
    const auto document = tooltext::orThrow(scope.document(id));
    if (!document) return notFound(call, "Document", id);
  }
  if (!bookmarks_) throw std::runtime_error("no bookmark store");
  // Asked before creating, so a duplicate becomes a plain failed answer and adds neither a tracked
  // id nor a summary line.
  auto exists = bookmarks_->bookmarkExists(source.value(), target.value());
  if (!exists) throw std::runtime_error(exists.error().message());
  if (exists.value()) {
    return readyToolResult(toolFailed(call, "A bookmark from this source to this target already exists."));
  }
  // Dereferencing the project id is valid here: the scope gives no document without a project, so
  // a call lacking one has already returned.
  auto made = bookmarks_->createBookmark(label.value().value_or(""), source.value(), target.value(), *context.projectId);
  if (!made) throw std::runtime_error(made.error().message());
  // removeBookmark looks in this list, so a bookmark the plan both made and removed leaves no
  // state to restore.
  if (session_.activePlanId) session_.createdBookmarkIds.push_back(made.value().id);
  session_.actionSummaries.push_back("Added bookmark from " + source.value() + " to " + target.value());
  return readyToolResult(toolSucceeded(call, "Bookmark created with ID " + made.value().id + "."));
}

// Deletes a bookmark after keeping what the undo needs to put it back. The order matters: once
// deleteBookmark has run, the row can no longer be read.
QFuture<AiToolResult> AnnotationToolHandler::removeBookmark(const AiToolCall& call, const AiToolCallContext& context) {
  auto id = AiToolArguments(call.arguments).required("bookmarkId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  if (!tooltext::orThrow(AiToolScope(*db_, context.projectId).contains(AiScopedKind::bookmark, id.value()))) {
    return notFound(call, "Bookmark", id.value());
  }
  if (!bookmarks_) throw std::runtime_error("no bookmark store");
  // The stored row is read straight from the table, the same table the undo inserts into. Should
  // it have gone since the project check, no state is kept and the deletion is still asked for.
  auto row = db_->bookmarksTable().selectOne(database::Query{.where = "id = ?", .args = {id.value()}, .limit = 1});
  if (!row) throwDatabaseError(row.error());
  // One the plan made itself is simply gone after an undo.
  if (row.value() && !listed(session_.createdBookmarkIds, id.value())) {
    const database::BookmarkEntry& b = *row.value();
    // The four keys must stay the same as those bookmark.restore reads in registerWith. Without an
    // active plan rememberBefore returns at once and this JSON is never built.
    rememberBefore(session_, kBookmarkKind, id.value(), [&] {
      return dumpJson(Json{{"sourceDocId", b.sourceDocId},
                           {"targetDocId", b.targetDocId},
                           {"label", b.label},
                           {"createdAt", b.createdAt.toSqlText().valueOr(std::string())}});
    });
  }
  auto removed = bookmarks_->deleteBookmark(id.value());
  // Throwing here keeps the summary free of a removal that did not happen.
  if (!removed) throw std::runtime_error(removed.error().message());
  session_.actionSummaries.push_back("Removed bookmark " + id.value());
  return readyToolResult(toolSucceeded(call, "Bookmark " + id.value() + " removed."));
}

// Adds a comment either to a passage or to the document as a whole. An anchor is looked up only
// when anchorText has content; with no anchor, the comment is stored at document level.
QFuture<AiToolResult> AnnotationToolHandler::addComment(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto documentId = args.required("documentId", AiTextKind::id);
  if (!documentId) return readyToolResult(toolFailed(call, documentId.error()));
  auto body = args.required("body", AiTextKind::text);
  if (!body) return readyToolResult(toolFailed(call, body.error()));
  auto anchorText = args.optional("anchorText", AiTextKind::query);
  if (!anchorText) return readyToolResult(toolFailed(call, anchorText.error()));
  const auto document = tooltext::orThrow(AiToolScope(*db_, context.projectId).document(documentId.value()));
  if (!document) return notFound(call, "Document", documentId.value());
  if (!comments_) throw std::runtime_error("no comment store");

  std::optional<AnchorResult> anchor;
  const std::string quoted = anchorText.value().value_or("");
  // The resolver is needed only for quoted text, so its absence does not stop a document-level
  // comment.
  if (!quoted.empty()) {
    if (!anchors_) throw std::runtime_error("no anchor resolver");
    auto found = anchors_->resolve(documentId.value(), quoted);
    if (!found) throwDatabaseError(found.error());
    anchor = found.value();
  }
  comments::CommentEntity comment;
  // The id is made here, before the write, so the same value can be stored, tracked for the plan
  // and put in the answer without reading the comment back.
  comment.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  comment.documentId = documentId.value();
  if (anchor) {
    comment.anchorNodeId = anchor->nodeId;
    comment.anchorStartOffset = anchor->startOffset;
    comment.anchorEndOffset = anchor->endOffset;
  }
  comment.body = body.value();
  comment.authorName = kAiCommentAuthor;
  comment.createdAt = DateTime::now();
  auto added = comments_->addComment(comment);
  if (!added) throwDatabaseError(added.error());
  // Tracked only after the write succeeded, so undo is not given the id of a comment that was
  // never stored. resolveComment reads this list as well.
  if (session_.activePlanId) session_.createdCommentIds.push_back(comment.id);
  // The wording follows the anchor and not the request, so the answer and the summary tell where
  // the comment was in fact placed.
  const std::string suffix = anchor ? " (anchored to " + inQuotes(quoted) + ")" : std::string(" (document-level)");
  session_.actionSummaries.push_back("Added comment on document " + documentId.value() + suffix);
  return readyToolResult(toolSucceeded(call, "Comment created with ID " + comment.id + suffix + "."));
}

// Marks a comment as resolved, after noting for the undo whether this call is what closes it. A
// comment resolved earlier goes through the same steps and gets the same answer, but no state is
// kept for it.
QFuture<AiToolResult> AnnotationToolHandler::resolveComment(const AiToolCall& call, const AiToolCallContext& context) {
  auto id = AiToolArguments(call.arguments).required("commentId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  if (!tooltext::orThrow(AiToolScope(*db_, context.projectId).contains(AiScopedKind::comment, id.value()))) {
    return notFound(call, "Comment", id.value());
  }
  if (!comments_) throw std::runtime_error("no comment store");
  // A null resolved_at means the comment is open. It has to be read before resolveComment runs,
  // because afterwards the earlier state can no longer be told.
  auto open = db_->connection().selectOne("SELECT resolved_at FROM comments WHERE id = ? LIMIT 1", {id.value()});
  if (!open) throwDatabaseError(database::DatabaseError(open.error()));
  const bool wasOpen = open.value() && (*open.value())["resolved_at"].isNull();
  // Keeping a state for a comment that was already resolved would make the undo open one that
  // someone closed before the plan. One the plan created itself is left out too, as it has no
  // earlier state.
  if (wasOpen && !listed(session_.createdCommentIds, id.value())) {
    // The JSON is only a marker that the comment was open; comment.restore does not read it.
    rememberBefore(session_, kCommentKind, id.value(), [] { return std::string("{\"resolved\":false}"); });
  }
  auto resolved = comments_->resolveComment(id.value());
  if (!resolved) throwDatabaseError(resolved.error());
  session_.actionSummaries.push_back("Resolved comment " + id.value());
  return readyToolResult(toolSucceeded(call, "Comment " + id.value() + " resolved."));
}

// Lists a document's stored snapshots in the order the repository gives them, once the document is
// known to be the project's.
QFuture<AiToolResult> AnnotationToolHandler::listSnapshots(const AiToolCall& call, const AiToolCallContext& context) {
  auto documentId = AiToolArguments(call.arguments).required("documentId", AiTextKind::id);
  if (!documentId) return readyToolResult(toolFailed(call, documentId.error()));
  const auto document = tooltext::orThrow(AiToolScope(*db_, context.projectId).document(documentId.value()));
  if (!document) return notFound(call, "Document", documentId.value());
  if (!snapshots_) throw std::runtime_error("no snapshot store");
  auto kept = snapshots_->getSnapshots(documentId.value());
  if (!kept) throwDatabaseError(kept.error());
  if (kept.value().empty()) return readyToolResult(toolSucceeded(call, "No snapshots found for this document."));
  std::string text;
  for (const binder::SnapshotEntity& s : kept.value()) {
    // The id comes first because restore_snapshot needs it. The time is turned into local time
    // before it is written, and snapshots with isAuto set are marked "[auto]".
    text += "- " + s.id + " | " + inQuotes(s.name) + (s.isAuto ? " [auto]" : "") + " | " +
            s.createdAt.toLocal().toIso8601() + "\n";
  }
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

// Stores a named copy of the document's text in two stages: arguments and project are checked now,
// and the copy is made once the editor's save has finished.
QFuture<AiToolResult> AnnotationToolHandler::createSnapshot(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto documentId = args.required("documentId", AiTextKind::id);
  if (!documentId) return readyToolResult(toolFailed(call, documentId.error()));
  auto name = args.required("name", AiTextKind::name);
  if (!name) return readyToolResult(toolFailed(call, name.error()));
  const auto document = tooltext::orThrow(AiToolScope(*db_, context.projectId).document(documentId.value()));
  if (!document) return notFound(call, "Document", documentId.value());
  if (!snapshots_) throw std::runtime_error("no snapshot store");
  // Without a coordinator there is no save to wait for, and a future already holding true lets
  // both cases run the same continuation.
  QFuture<bool> prepared =
      coordinator_ ? coordinator_->prepareForAiEdit(documentId.value()) : QtFuture::makeReadyFuture(true);
  // The call, the context, the id and the name are captured by value, because the references given
  // to this method may be gone when the save finishes.
  return continueIn(context_.get(), std::move(prepared),
                    [this, call, context, id = documentId.value(), name = name.value()](bool ready) {
                      // A copy without the writer's unsaved words would not be what they see.
                      if (!ready) return toolFailed(call, "Could not save editor state for document " + id);
                      // The first row was read before the save and may hold older text. Reading
                      // again copies the saved words and also notices a document that was deleted
                      // or left the project while waiting.
                      const auto row = tooltext::orThrow(AiToolScope(*db_, context.projectId).document(id));
                      if (!row) return toolFailed(call, notFoundText("Document", id));
                      auto made = snapshots_->createSnapshot(row->content, id, name);
                      if (!made) throwDatabaseError(made.error());
                      return toolSucceeded(call, "Snapshot " + inQuotes(name) + " created with ID " + made.value().id + ".");
                    });
}

// Checks that the snapshot and the document belong together and to the project, waits for the
// editor's save, then leaves the change to writeRestore. The session and the stored text are not
// touched before that.
QFuture<AiToolResult> AnnotationToolHandler::restoreSnapshot(const AiToolCall& call,
                                                             const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto documentId = args.required("documentId", AiTextKind::id);
  if (!documentId) return readyToolResult(toolFailed(call, documentId.error()));
  auto snapshotId = args.required("snapshotId", AiTextKind::id);
  if (!snapshotId) return readyToolResult(toolFailed(call, snapshotId.error()));
  if (!snapshots_) throw std::runtime_error("no snapshot store");
  // Only the document's own snapshot: another's would copy its text across.
  auto snapshot = snapshots_->getSnapshot(snapshotId.value());
  if (!snapshot) throwDatabaseError(snapshot.error());
  // If snapshot s1 was taken of document d2, a call with d1 and s1 is told that s1 was not found,
  // just as if it did not exist.
  if (!snapshot.value() || snapshot.value()->documentId != documentId.value()) {
    return notFound(call, "Snapshot", snapshotId.value());
  }
  const auto document = tooltext::orThrow(AiToolScope(*db_, context.projectId).document(documentId.value()));
  if (!document) return notFound(call, "Document", documentId.value());
  // As in createSnapshot, a missing coordinator counts as ready.
  QFuture<bool> prepared =
      coordinator_ ? coordinator_->prepareForAiEdit(documentId.value()) : QtFuture::makeReadyFuture(true);
  return continueIn(context_.get(), std::move(prepared),
                    [this, call, context, id = documentId.value(), snapshotId = snapshotId.value()](bool ready) {
                      // Restoring now would throw away the writer's unsaved typing.
                      if (!ready) return toolFailed(call, "Could not save editor state for document " + id);
                      // Only ids are passed on, not the rows read above, since the save may have
                      // changed them.
                      return writeRestore(call, context, id, snapshotId);
                    });
}

// Does the restore itself, in an order that must hold: read afresh, keep the current text, write
// the snapshot's text over it, then tell the coordinator. A failure before the write leaves the
// document's text as it was.
AiToolResult AnnotationToolHandler::writeRestore(const AiToolCall& call, const AiToolCallContext& context,
                                                 const std::string& documentId, const std::string& snapshotId) {
  // Both read again: the editor's save ran in between.
  auto snapshot = snapshots_->getSnapshot(snapshotId);
  if (!snapshot) throwDatabaseError(snapshot.error());
  if (!snapshot.value() || snapshot.value()->documentId != documentId) {
    return toolFailed(call, notFoundText("Snapshot", snapshotId));
  }
  const auto row = tooltext::orThrow(AiToolScope(*db_, context.projectId).document(documentId));
  if (!row) return toolFailed(call, notFoundText("Document", documentId));
  const database::DocumentEntry& document = *row;
  // try_emplace keeps the first text of the plan. If one plan restores a document from A to S1 and
  // then to S2, the entry stays A, so undo goes back to before the plan and not to S1.
  if (session_.activePlanId) session_.documentSnapshots.try_emplace(documentId, document.content);
  // This copy is separate from the plan's entry above and is made with or without a plan, so the
  // replaced text can be found among the document's snapshots.
  auto kept = snapshots_->createSnapshot(document.content, documentId, kBeforeRestoreSnapshotName);
  // Never written over without its copy.
  if (!kept) throwDatabaseError(kept.error());
  const std::string& content = snapshot.value()->content;
  // Counted from the snapshot's text, because that is what the document holds after the write; the
  // counts stored with the row would otherwise describe the replaced text.
  const ContentCounts counts = editing::calculateContentCounts(content, std::nullopt);
  auto written =
      database::DocumentOperations(*db_).updateDocumentContent(documentId, content, 1, counts.words, counts.characters);
  if (!written) throwDatabaseError(written.error());
  // Told only after the write succeeded, so that whoever reacts by reading the document finds the
  // restored text.
  if (coordinator_) coordinator_->notifyContentChanged(documentId);
  const std::string& name = snapshot.value()->name;
  // The summary comes last, so a restore that threw on the way leaves no line claiming it
  // happened.
  session_.actionSummaries.push_back("Restored document " + inQuotes(document.title) + " to snapshot " +
                                     inQuotes(name));
  return toolSucceeded(call, "Document restored to snapshot " + inQuotes(name) + ".");
}

}  // namespace tellwick::ai
