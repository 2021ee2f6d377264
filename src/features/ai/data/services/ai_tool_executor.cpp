/*
 * Routes the assistant's tool calls to handlers by name, and undoes what a session of such calls
 * changed. The constructor builds the area handlers over the supplied services and fills two
 * tables: handlers by tool name and undo steps by record type. A call passes from execute through
 * run to its handler, and its result comes back stamped and bounded, with exceptions turned into
 * failed results. Handlers are constructed with the one session_, which startSession empties and
 * endSession hands to the caller. An undo first waits for the editors, one document after another,
 * then writes everything in a single transaction and finally has the panes reload.
 */
#include "features/ai/data/services/ai_tool_executor.h"

#include <exception>

#include <QPromise>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "features/ai/domain/models/ai_session_record.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/bookmarks/data/repositories/bookmark_repository.h"
#include "features/comments/data/comment_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/documents/domain/usecases/stored_content_counts.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/data/services/tool_handlers/ai_tool_results.h"
#include "features/ai/data/services/tool_handlers/annotation_tool_handler.h"
#include "features/ai/data/services/tool_handlers/character_tool_handler.h"
#include "features/ai/data/services/tool_handlers/organization_tool_handler.h"
#include "features/ai/data/services/tool_handlers/relationship_tool_handler.h"
#include "features/ai/data/services/tool_handlers/timeline_tool_handler.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/cross_references/data/repositories/cross_reference_repository.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/idea_boards/data/repositories/idea_board_catalog.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/plotting/data/repositories/plot_point_repository.h"
#include "features/plotting/data/repositories/plotline_repository.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "features/ai/data/services/tool_handlers/document_tool_handler.h"
#include "features/ai/data/services/tool_handlers/scratchpad_tool_handler.h"
#include "features/ai/data/services/tool_handlers/search_tool_handler.h"
#include "features/ai/data/services/tool_handlers/tag_tool_handler.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"
#include "platform/state/continue_in.h"

namespace tellwick::ai {

namespace {

// Named once because run and handles both treat this tool apart from the dispatch table and must
// agree on its name.
constexpr char kUpdateDocumentContent[] = "update_document_content";

// Rethrowing is how the text inside an exception_ptr is reached. The pointer must not be null:
// callers pass the exception they are just handling.
std::string errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// The full error text goes into the result, while the log line leaves it out.
AiToolResult executionFailed(const AiToolCall& call, const std::string& error) {
  // Ids and the tool name only: the error may quote the model's arguments.
  logDebug(QStringLiteral("AiToolExecutor"),
           QStringLiteral("call %1 of %2 failed").arg(QString::fromStdString(call.id), QString::fromStdString(call.name)));
  return toolFailed(call, "Error executing " + call.name + ": " + error);
}

}  // namespace

// Returns the content unchanged when it fits, otherwise a shortened text with the marker at its
// end, the two together staying within the limit. Lengths are UTF-16 units; UTF-8 never needs
// fewer bytes than that, so the first test settles short texts without converting them.
std::string boundToolContent(std::string content) {
  if (content.size() <= kToolResultLimit) return content;  // bytes bound characters from above
  const QString text = QString::fromStdString(content);
  if (static_cast<std::size_t>(text.size()) <= kToolResultLimit) return content;
  const QString marker = QString::fromLatin1(kToolResultTruncation);
  // The marker's length is taken off first. Were the limit 100 and the marker 20 units, room would
  // be 80: a newline at index 79 keeps 80 units, while one at index 80 lies outside the search.
  const qsizetype room = static_cast<qsizetype>(kToolResultLimit) - marker.size();
  // Cut after the last whole line that fits; a single long line is cut where it must.
  const qsizetype lineEnd = text.lastIndexOf(QLatin1Char('\n'), room - 1);
  // Adding one keeps the newline itself, so the marker starts on a fresh line.
  const qsizetype keep = lineEnd >= 0 ? lineEnd + 1 : room;
  return (text.left(keep) + marker).toStdString();
}

AiToolExecutor::AiToolExecutor() : context_(std::make_unique<QObject>()) {}

// Without a database no handler is built and both tables stay empty, so calls answer as unknown
// tools until setHandler adds some. Optional areas are registered only when their services were
// given, which is why handles can differ between two executors.
AiToolExecutor::AiToolExecutor(AiToolExecutorServices services)
    : services_(std::move(services)), context_(std::make_unique<QObject>()) {
  if (!services_.database) return;
  database::AppDatabase& db = *services_.database;
  documents_ = std::make_unique<DocumentToolHandler>(db, services_.snapshots, services_.coordinator,
                                                     services_.binderEdits, session_);
  DocumentToolHandler* documents = documents_.get();
  using Operation = QFuture<AiToolResult> (DocumentToolHandler::*)(const AiToolCall&, const AiToolCallContext&);
  // Binds a tool name to a member function of the document handler. The lambda holds a plain
  // pointer, which is good only while documents_ keeps that handler, so documents_ must not be
  // replaced after this.
  const auto document = [this, documents](const char* name, Operation operation) {
    setProjectHandler(name, [documents, operation](const AiToolCall& call, const AiToolCallContext& context) {
      return (documents->*operation)(call, context);
    });
  };
  // In the catalogue's order; the other areas' tools join as their handlers land.
  document("read_document_content", &DocumentToolHandler::readDocumentContent);
  document("update_document_title", &DocumentToolHandler::updateDocumentTitle);
  // Two names lead to the same operation, so a change to it affects both tools.
  document("rename_document", &DocumentToolHandler::updateDocumentTitle);
  document("update_document_synopsis", &DocumentToolHandler::updateDocumentSynopsis);
  document("create_document", &DocumentToolHandler::createDocument);
  document("update_document_status", &DocumentToolHandler::updateDocumentStatus);
  document("list_documents", &DocumentToolHandler::listDocuments);
  document("read_multiple_documents", &DocumentToolHandler::readMultipleDocuments);
  document("move_document", &DocumentToolHandler::moveDocument);
  document("delete_document", &DocumentToolHandler::deleteDocument);
  document("set_compile_flag", &DocumentToolHandler::setCompileFlag);
  registerDocumentUndo();
  annotations_ = std::make_unique<AnnotationToolHandler>(db, services_.bookmarks, services_.comments,
                                                         services_.snapshots, services_.anchors,
                                                         services_.coordinator, session_);
  annotations_->registerWith(*this);
  search_ = std::make_unique<SearchToolHandler>(db, services_.search, services_.goals);
  search_->registerWith(*this);
  tags_ = std::make_unique<TagToolHandler>(db, services_.tags, session_);
  tags_->registerWith(*this);
  scratchpad_ = std::make_unique<ScratchpadToolHandler>(services_.scratchpad, session_);
  scratchpad_->registerWith(*this);
  // Characters, locations and relationships, with their undo steps.
  if (services_.characters) {
    // Characters and relationships depend on the same supplied character repository; without it
    // neither group of tools exists.
    characters_ = std::make_unique<CharacterToolHandler>(
        db, services_.characters, std::make_shared<locations::LocationRepositoryImpl>(db, services_.worldbuilding),
        session_);
    characters_->registerWith(*this);
    relationships_ = std::make_unique<RelationshipToolHandler>(
        db, services_.characters, std::make_shared<characters::RelationshipRepositoryImpl>(db),
        std::make_shared<cross_references::CrossReferenceRepository>(db), session_);
    relationships_->registerWith(*this);
  }
  // Organizations, idea boards and pins.
  if (services_.ideaBoards) {
    organizations_ = std::make_unique<OrganizationToolHandler>(
        db, std::make_shared<organizations::OrganizationRepositoryImpl>(db, services_.worldbuilding),
        services_.ideaBoards, session_);
    organizations_->registerWith(*this);
  }
  // Timeline events, plotlines, plot points and section types.
  if (services_.plotlines && services_.plotPoints) {
    // Needs both plot repositories: with only one of them the timeline tools are left out as well.
    timeline_ = std::make_unique<TimelineToolHandler>(db, std::make_shared<timeline::TimelineRepository>(db),
                                                      services_.plotlines, services_.plotPoints, session_);
    timeline_->registerWith(*this);
  }
}

// A second registration for a type replaces all of its steps, not just the ones it sets.
void AiToolExecutor::setUndoSteps(const std::string& type, AiUndoSteps steps) { undoSteps_[type] = std::move(steps); }

// Supplies the three steps for records of type "document". They capture the database pointer, so
// the database must outlive this executor's use of them.
void AiToolExecutor::registerDocumentUndo() {
  database::AppDatabase* db = services_.database;
  // Finds the row only if it belongs to the given project. A failed read, a missing row and
  // another project's row all look the same to the callers, which then leave the document alone.
  const auto projectRow = [db](const std::string& id,
                               const std::string& projectId) -> std::optional<database::DocumentEntry> {
    auto row = database::DocumentOperations(*db).getDocumentById(id);
    if (!row || !row.value() || row.value()->projectId != projectId) return std::nullopt;
    return *row.value();
  };
  AiUndoSteps steps;
  // The snapshot is a JSON object that may be partial. A key that is absent leaves its field unset
  // in the change. For synopsis, metadata and parentId, a key that is present but not a string
  // passes on an empty value; for the other fields a wrong type is ignored.
  steps.restore = [db, projectRow](const std::string& id, const std::string& snapshot, const std::string& projectId) {
    const auto row = projectRow(id, projectId);
    auto fields = parseJson(snapshot);
    if (!row || !fields || !fields.value().is_object()) return false;
    const Json& f = fields.value();
    database::DocumentOperations documents(*db);
    // Out of the trash with what its deletion took along, then back in its place.
    if (row->isDeleted && f.value("isDeleted", false) == false && !documents.restoreDocument(id)) return false;
    database::DocumentsTableCompanion change;
    if (f.contains("title") && f["title"].is_string()) change.title = f["title"].get<std::string>();
    if (f.contains("synopsis")) {
      change.synopsis = f["synopsis"].is_string() ? std::optional(f["synopsis"].get<std::string>()) : std::nullopt;
    }
    if (f.contains("status") && f["status"].is_string()) change.status = f["status"].get<std::string>();
    if (f.contains("includeInCompile") && f["includeInCompile"].is_boolean()) {
      change.includeInCompile = f["includeInCompile"].get<bool>();
    }
    if (f.contains("metadata")) {
      change.metadata = f["metadata"].is_string() ? std::optional(f["metadata"].get<std::string>()) : std::nullopt;
    }
    if (f.contains("parentId")) {
      change.parentId = f["parentId"].is_string() ? std::optional(f["parentId"].get<std::string>()) : std::nullopt;
    }
    if (f.contains("sortOrder") && f["sortOrder"].is_number_integer()) change.sortOrder = f["sortOrder"].get<std::int64_t>();
    if (f.contains("depth") && f["depth"].is_number_integer()) change.depth = f["depth"].get<std::int64_t>();
    // The restore itself counts as a change, so from here on changedSince reports this document as
    // newer than the session.
    change.updatedAt = DateTime::nowUtc();
    return documents.updateDocument(id, change).ok();
  };
  // Reports false for a document already in the trash, so the undo does not count it as a change.
  steps.remove = [db, projectRow](const std::string& id, const std::string& projectId) {
    const auto row = projectRow(id, projectId);
    // Into the trash, where the writer can still restore it.
    return row && !row->isDeleted && database::DocumentOperations(*db).softDeleteDocument(id).ok();
  };
  // The comparison is strict: with a session saved at 1000000, a row updated at 1000000 is
  // unchanged and one at 1000001 is changed. A missing or unreadable row also gives false; it then
  // reaches remove, which finds no row and reports false.
  steps.changedSince = [db](const std::string& id, std::int64_t sinceUs) {
    auto row = database::DocumentOperations(*db).getDocumentById(id);
    return row && row.value() && row.value()->updatedAt.microsecondsSinceEpoch() > sinceUs;
  };
  setUndoSteps("document", std::move(steps));
}

// One undo's progress through the record's document contents.
struct AiToolExecutor::Undo {
  // A copy, because the undo goes on after undoSession has returned and the caller's record may be
  // gone by then.
  AiSessionRecord record;
  // Document id and the earlier text to put back.
  std::vector<std::pair<std::string, std::string>> contents;
  // Index of the content whose editor is asked to save next; at the end of the list the writing
  // starts.
  std::size_t next = 0;
  // Created records to take away, decided before anything is written back.
  std::vector<std::pair<std::string, std::string>> removable;
  AiUndoOutcome outcome;
  QPromise<AiUndoOutcome> promise;
};

// Decides which created records may go, then starts the chain of editor waits and returns its
// future. The future always gets an outcome: problems are told through outcome.error, not by an
// exception or a cancelled future.
QFuture<AiUndoOutcome> AiToolExecutor::undoSession(const AiSessionRecord& record) {
  auto undo = std::make_shared<Undo>();
  undo->record = record;
  undo->promise.start();
  QFuture<AiUndoOutcome> answer = undo->promise.future();
  if (!services_.database) {
    undo->outcome.error = "The project's data is not available";
    undo->promise.addResult(undo->outcome);
    undo->promise.finish();
    return answer;
  }
  undo->contents.assign(record.documentSnapshots.begin(), record.documentSnapshots.end());
  const std::int64_t savedUs = record.timestamp.microsecondsSinceEpoch();
  for (const auto& [type, ids] : record.createdEntityIds) {
    auto steps = undoSteps_.find(type);
    if (steps == undoSteps_.end()) continue;  // a kind whose undo is not known here
    for (const std::string& id : ids) {
      // Something the writer changed after the session was saved is kept and counted. This must be
      // settled before any write, since restoring a document sets its updatedAt to now and would
      // make the undo's own work look like the writer's.
      if (steps->second.changedSince && steps->second.changedSince(id, savedUs)) {
        ++undo->outcome.kept;
      } else {
        undo->removable.emplace_back(type, id);
      }
    }
  }
  undoNextContent(undo);
  return answer;
}

// Handles one document per round and calls itself from the continuation. With two contents next
// runs 0, 1, 2, and at 2 the writing begins; a record without contents goes straight to it.
void AiToolExecutor::undoNextContent(const std::shared_ptr<Undo>& undo) {
  if (undo->next >= undo->contents.size()) {
    writeUndo(undo);
    return;
  }
  const std::string id = undo->contents[undo->next].first;
  // Without a coordinator there is no pane to wait for, so a finished future keeps the path below
  // the same.
  QFuture<bool> prepared =
      services_.coordinator ? services_.coordinator->prepareForAiEdit(id) : QtFuture::makeReadyFuture(true);
  continueIn(context_.get(), std::move(prepared), [this, undo, id](QFuture<bool> finished) {
    // A cancelled future may hold no result, and asking for one would then be invalid, so the
    // count is tested first and its absence counts as a refusal.
    const bool ready = finished.resultCount() > 0 && finished.result();
    // One editor that cannot save ends the undo here, before anything has been written.
    if (!ready) {
      undo->outcome.error = "Could not save editor state for document " + id;
      undo->promise.addResult(undo->outcome);
      undo->promise.finish();
      return;
    }
    ++undo->next;
    undoNextContent(undo);
  });
}

// Every editor holding one of the documents has saved: the whole undo is
// written in one transaction, so it lands whole or not at all, and costs one
// commit instead of one per record.
void AiToolExecutor::writeUndo(const std::shared_ptr<Undo>& undo) {
  // Only documents whose text really changed are listed, so panes whose text was already right are
  // not reloaded.
  std::vector<std::string> rewritten;
  // Carries the original message out of the transaction, whose callback can only fail with an
  // SqlError.
  std::optional<std::string> failure;
  auto done = services_.database->connection().transaction([&]() -> Result<void, sql::SqlError> {
    database::DocumentOperations documents(*services_.database);
    for (const auto& [id, earlier] : undo->contents) {
      auto row = documents.getDocumentById(id);
      if (!row) {
        failure = row.error().message();
        return fail(sql::SqlError{.message = *failure});
      }
      // A document that is gone or belongs to another project is skipped without failing the undo,
      // and is not counted.
      if (!row.value() || row.value()->projectId != undo->record.projectId) continue;
      const std::string& current = row.value()->content;
      // Text that already matches needs neither snapshot nor write, yet the document still counts
      // as restored below.
      if (current != earlier) {
        // The writer's later text is kept before it is written over.
        if (services_.snapshots) {
          // If the snapshot cannot be stored, the whole undo is rolled back rather than losing the
          // current text.
          auto kept = services_.snapshots->createSnapshot(current, id, kBeforeAiUndoSnapshotName);
          if (!kept) {
            failure = kept.error().message();
            return fail(sql::SqlError{.message = *failure});
          }
        }
        // The stored word and character counts must describe the text being written, so they are
        // computed from the earlier text.
        const ContentCounts counts = editing::calculateContentCounts(earlier, std::nullopt);
        auto written = documents.updateDocumentContent(id, earlier, 1, counts.words, counts.characters);
        if (!written) {
          failure = written.error().message();
          return fail(sql::SqlError{.message = *failure});
        }
        rewritten.push_back(id);
      }
      ++undo->outcome.documents;
    }
    // Runs inside the same transaction, after the texts. It reports no error, so a step that fails
    // there does not roll back the documents.
    restoreRecords(undo);
    return {};
  });
  if (!done) {
    // The counts gathered so far describe work that was rolled back, so they are cleared before
    // the error is set. When no step left a message, as with a failing commit, the transaction's
    // own message is used.
    undo->outcome = AiUndoOutcome{};
    undo->outcome.error = failure.value_or(done.error().message);
    undo->promise.addResult(undo->outcome);
    undo->promise.finish();
    return;
  }
  // Panes are told only after the commit, so that they load the restored text and not something
  // that could still be rolled back.
  if (services_.coordinator) {
    for (const std::string& id : rewritten) services_.coordinator->notifyContentChanged(id);
  }
  undo->promise.addResult(undo->outcome);
  undo->promise.finish();
}

// Takes back bookmarks and comments, then restores changed records, then removes created ones.
// Removal comes last so that a document moved into a folder the session created is back under its
// old parent before that folder goes to the trash.
void AiToolExecutor::restoreRecords(const std::shared_ptr<Undo>& undo) {
  const AiSessionRecord& record = undo->record;
  // A failing step skips that record only.
  for (const std::string& id : record.createdBookmarkIds) {
    if (services_.bookmarks && services_.bookmarks->deleteBookmark(id)) ++undo->outcome.bookmarks;
  }
  for (const std::string& id : record.createdCommentIds) {
    if (services_.comments && services_.comments->deleteComment(id)) ++undo->outcome.comments;
  }
  for (const auto& [key, snapshot] : record.entitySnapshots) {
    const auto colon = key.find(':');
    // Keys have the form type:id with exactly one colon. "document:42" gives the type "document"
    // and the id "42"; a key with no colon or with two is skipped.
    if (colon == std::string::npos || key.find(':', colon + 1) != std::string::npos) continue;
    auto steps = undoSteps_.find(key.substr(0, colon));
    if (steps == undoSteps_.end() || !steps->second.restore) continue;
    try {
      if (steps->second.restore(key.substr(colon + 1), snapshot, record.projectId)) ++undo->outcome.entityChanges;
    } catch (...) {
    }
  }
  for (const auto& [type, id] : undo->removable) {
    // The lookup cannot miss, because undoSession lists only types it found in undoSteps_ and no
    // entry is erased from there.
    const AiUndoSteps& steps = undoSteps_.at(type);
    try {
      if (steps.remove && steps.remove(id, record.projectId)) ++undo->outcome.entityChanges;
    } catch (...) {
    }
  }
}

void AiToolExecutor::setProjectHandler(const std::string& name, AiToolHandlerFn handler) {
  dispatch_[name] = [handler = std::move(handler)](const AiToolCall& call, const AiToolCallContext& context) {
    // A chat without a project reaches no project's data.
    if (!context.projectId || context.projectId->empty()) return readyToolResult(toolFailed(call, kNoProjectForChatText));
    return handler(call, context);
  };
}

AiToolExecutor::~AiToolExecutor() = default;

// Registers without the project check: such a handler also runs in a chat without a project and
// must cope with an absent projectId itself.
void AiToolExecutor::setHandler(const std::string& name, AiToolHandlerFn handler) {
  dispatch_[name] = std::move(handler);
}

// Failures reach the caller as failed results. A handler can throw before it returns a future or
// fail later through that future, and the two try blocks cover one case each.
QFuture<AiToolResult> AiToolExecutor::execute(const AiToolCall& call, bool allowCustomBlocks,
                                              const std::optional<std::string>& projectId) {
  const AiToolCallContext context{.projectId = projectId, .allowCustomBlocks = allowCustomBlocks};
  QFuture<AiToolResult> running;
  try {
    running = run(call, context);
  } catch (...) {
    return readyToolResult(executionFailed(call, errorText(std::current_exception())));
  }
  // The call is captured by value because the caller's reference may no longer exist when the
  // handler finishes.
  return continueIn(context_.get(), std::move(running), [call](QFuture<AiToolResult> finished) {
    try {
      // Qt marks a future that ended with an exception as cancelled. Waiting on it rethrows that
      // exception into the catch below, while a plain cancellation returns normally and gets its
      // own text.
      if (finished.isCanceled() && finished.resultCount() == 0) {
        finished.waitForFinished();  // rethrows a failure
        return executionFailed(call, "the call was cancelled");
      }
      AiToolResult result = finished.result();
      // Id and name are set here for every finished call, so a handler cannot answer under another
      // call's id.
      result.toolCallId = call.id;
      result.toolName = call.name;
      result.content = boundToolContent(std::move(result.content));
      return result;
    } catch (...) {
      return executionFailed(call, errorText(std::current_exception()));
    }
  });
}

// Checks the project first, then looks for the tool, so a call naming a foreign project is refused
// even when its tool is unknown.
QFuture<AiToolResult> AiToolExecutor::run(const AiToolCall& call, const AiToolCallContext& context) {
  if (call.arguments.is_object()) {
    // A projectId argument is optional and null counts as absent. When given it must equal the
    // chat's own; it can confirm the project but never choose another.
    if (auto asked = call.arguments.find("projectId"); asked != call.arguments.end() && !asked->is_null()) {
      // Values that are not strings are compared by their JSON text, so the number 7 matches a
      // project whose id is "7".
      const std::string id = asked->is_string() ? asked->get<std::string>() : asked->dump();
      if (!context.projectId || context.projectId->empty()) {
        return readyToolResult(toolFailed(call, kNoProjectForChatText));
      }
      if (id != *context.projectId) {
        return readyToolResult(toolFailed(call, "Project not found: " + quotedValue(id)));
      }
    }
  }
  // Tested before the table, so a handler set under this name is reached only when there is no
  // document handler.
  if (call.name == kUpdateDocumentContent && documents_) return documents_->updateDocumentContent(call, context);
  auto found = dispatch_.find(call.name);
  if (found == dispatch_.end()) return readyToolResult(toolFailed(call, "Unknown tool: " + call.name));
  return found->second(call, context);
}

// Has to mirror the lookup in run: a tool reported here is one that run will not answer as
// unknown.
bool AiToolExecutor::handles(const std::string& name) const {
  return dispatch_.contains(name) || (name == kUpdateDocumentContent && documents_);
}

// Lists id, title and type for the project's rows, filtered by project alone. Having no database
// gives an empty list, whereas a failed query gives an error, so callers can tell the two apart.
Result<std::vector<AiBinderDocument>, database::DatabaseError> AiToolExecutor::fetchBinderDocuments(
    const std::string& projectId) const {
  std::vector<AiBinderDocument> documents;
  if (!services_.database) return documents;
  // Creation time and then id break ties between equal sort orders, which keeps the order the same
  // from one call to the next.
  auto rows = services_.database->connection().select(
      "SELECT id, title, document_type FROM documents WHERE project_id = ? "
      "ORDER BY sort_order ASC, created_at ASC, id ASC",
      {projectId});
  if (!rows) return fail(database::DatabaseError(rows.error()));
  documents.reserve(rows.value().size());
  for (const sql::Row& row : rows.value()) {
    documents.push_back({row["id"].asText(), row["title"].asText(), row["document_type"].asText()});
  }
  return documents;
}

// Clearing comes first so that changes left from an earlier plan are not credited to this one. The
// session_ object stays the same one the handlers were constructed with.
void AiToolExecutor::startSession(const std::string& planId) {
  session_.clear();
  session_.activePlanId = planId;
}

// Hands over the changes recorded since startSession; a second call without new work in between
// returns an empty set.
AiSessionChanges AiToolExecutor::endSession() {
  session_.activePlanId.reset();
  // Moved out whole, so the caller owns its own copies and the session starts empty.
  AiSessionChanges changes = std::move(static_cast<AiSessionChanges&>(session_));
  // A moved-from container may still hold something, so only this clear guarantees an empty
  // session.
  session_.clear();
  return changes;
}

}  // namespace tellwick::ai
