#include "features/ai/data/services/ai_tool_executor.h"

#include <exception>

#include "core/database/app_database.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/ai/data/services/tool_handlers/ai_tool_results.h"
#include "features/ai/data/services/tool_handlers/annotation_tool_handler.h"
#include "features/ai/data/services/tool_handlers/document_tool_handler.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"
#include "platform/state/continue_in.h"

namespace tellwick::ai {

namespace {

constexpr char kUpdateDocumentContent[] = "update_document_content";

std::string errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

AiToolResult executionFailed(const AiToolCall& call, const std::string& error) {
  // Ids and the tool name only: the error may quote the model's arguments.
  logDebug(QStringLiteral("AiToolExecutor"),
           QStringLiteral("call %1 of %2 failed").arg(QString::fromStdString(call.id), QString::fromStdString(call.name)));
  return toolFailed(call, "Error executing " + call.name + ": " + error);
}

}  // namespace

AiToolExecutor::AiToolExecutor() : context_(std::make_unique<QObject>()) {}

AiToolExecutor::AiToolExecutor(AiToolExecutorServices services)
    : services_(std::move(services)), context_(std::make_unique<QObject>()) {
  if (!services_.database) return;
  database::AppDatabase& db = *services_.database;
  documents_ = std::make_unique<DocumentToolHandler>(db, services_.snapshots, services_.coordinator,
                                                     services_.binderHistory, services_.worldbuilding, session_);
  annotations_ = std::make_unique<AnnotationToolHandler>(db, services_.bookmarks, services_.comments,
                                                         services_.snapshots, services_.coordinator, session_);
  AnnotationToolHandler* annotations = annotations_.get();
  dispatch_["list_comments"] = [annotations](const AiToolCall& call, const AiToolCallContext& context) {
    return annotations->listComments(call, context);
  };
}

AiToolExecutor::~AiToolExecutor() = default;

void AiToolExecutor::setHandler(const std::string& name, AiToolHandlerFn handler) {
  dispatch_[name] = std::move(handler);
}

QFuture<AiToolResult> AiToolExecutor::execute(const AiToolCall& call, bool allowCustomBlocks,
                                              const std::optional<std::string>& projectId) {
  const AiToolCallContext context{.projectId = projectId, .allowCustomBlocks = allowCustomBlocks};
  QFuture<AiToolResult> running;
  try {
    running = run(call, context);
  } catch (...) {
    return readyToolResult(executionFailed(call, errorText(std::current_exception())));
  }
  return continueIn(context_.get(), std::move(running), [call](QFuture<AiToolResult> finished) {
    try {
      if (finished.isCanceled() && finished.resultCount() == 0) {
        finished.waitForFinished();  // rethrows a failure
        return executionFailed(call, "the call was cancelled");
      }
      AiToolResult result = finished.result();
      result.toolCallId = call.id;
      result.toolName = call.name;
      return result;
    } catch (...) {
      return executionFailed(call, errorText(std::current_exception()));
    }
  });
}

QFuture<AiToolResult> AiToolExecutor::run(const AiToolCall& call, const AiToolCallContext& context) {
  if (call.arguments.is_object()) {
    if (auto asked = call.arguments.find("projectId"); asked != call.arguments.end() && !asked->is_null()) {
      const std::string id = asked->is_string() ? asked->get<std::string>() : asked->dump();
      if (!context.projectId || id != *context.projectId) {
        return readyToolResult(toolFailed(call, "Project not found: " + id));
      }
    }
  }
  if (call.name == kUpdateDocumentContent && documents_) return documents_->updateDocumentContent(call, context);
  auto found = dispatch_.find(call.name);
  if (found == dispatch_.end()) return readyToolResult(toolFailed(call, "Unknown tool: " + call.name));
  return found->second(call, context);
}

Result<std::vector<AiBinderDocument>, database::DatabaseError> AiToolExecutor::fetchBinderDocuments(
    const std::string& projectId) const {
  std::vector<AiBinderDocument> documents;
  if (!services_.database) return documents;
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

void AiToolExecutor::startSession(const std::string& planId) {
  session_.clear();
  session_.activePlanId = planId;
}

AiSessionChanges AiToolExecutor::endSession() {
  session_.activePlanId.reset();
  // Moved out whole, so the caller owns its own copies and the session starts empty.
  AiSessionChanges changes = std::move(static_cast<AiSessionChanges&>(session_));
  session_.clear();
  return changes;
}

}  // namespace tellwick::ai
