/*
 * Reads and saves a project's scratchpad text for two tools and puts the earlier text back on
 * undo. An update first hands the session a snapshot of the current text, then saves the new one
 * and adds a summary. The restore step reads the "content" field of that snapshot and saves it
 * through the same repository. Argument errors become failed results, while a missing or failing
 * store throws.
 */
#include "features/ai/data/services/tool_handlers/scratchpad_tool_handler.h"

#include <stdexcept>

#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/data/services/tool_handlers/ai_tool_record.h"
#include "features/ai/data/services/tool_handlers/ai_tool_results.h"
#include "features/ai/domain/models/ai_tool_session_context.h"
#include "features/scratchpad/data/repositories/scratchpad_repository.h"
#include "platform/json/json.h"

namespace tellwick::ai {

namespace {
// Used both for the snapshot and for the undo steps; the two must match for an update to be
// undone.
constexpr char kScratchpadKind[] = "scratchpad";
}

ScratchpadToolHandler::ScratchpadToolHandler(std::shared_ptr<scratchpad::ScratchpadRepository> scratchpad,
                                             AiToolSessionContext& session)
    : scratchpad_(std::move(scratchpad)), session_(session) {}

// The tool handlers capture this object, so it must outlive their use by the executor.
void ScratchpadToolHandler::registerWith(AiToolExecutor& executor) {
  executor.setProjectHandler("read_scratchpad", [this](const AiToolCall& call, const AiToolCallContext& context) {
    return readScratchpad(call, context);
  });
  executor.setProjectHandler("update_scratchpad", [this](const AiToolCall& call, const AiToolCallContext& context) {
    return updateScratchpad(call, context);
  });
  AiUndoSteps steps;
  // Holds its own share of the repository and not the handler. A scratchpad has no id apart from
  // its project's, so the record's id is a project id and can be compared with the record's
  // project.
  steps.restore = [repository = scratchpad_](const std::string& projectId, const std::string& snapshot,
                                             const std::string& recordProjectId) {
    // Only the record's own project's text.
    if (!repository || projectId != recordProjectId) return false;
    auto fields = parseJson(snapshot);
    // A snapshot without a text in "content" is refused, so a damaged one can't replace the
    // current scratchpad.
    if (!fields || !fields.value().is_object() || !fields.value().contains("content") ||
        !fields.value()["content"].is_string()) {
      return false;
    }
    return repository->saveContent(projectId, fields.value()["content"].get<std::string>()).ok();
  };
  executor.setUndoSteps(kScratchpadKind, std::move(steps));
}

QFuture<AiToolResult> ScratchpadToolHandler::readScratchpad(const AiToolCall& call, const AiToolCallContext&) {
  auto projectId = AiToolArguments(call.arguments).required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  if (!scratchpad_) throw std::runtime_error("no scratchpad store");
  auto content = scratchpad_->getContent(projectId.value());
  if (!content) throw std::runtime_error(content.error().message());
  // Says in words that there is no text, so the answer isn't blank; a scratchpad holding just
  // spaces is returned as it is.
  if (content.value().empty()) return readyToolResult(toolSucceeded(call, "(Scratchpad is empty)"));
  return readyToolResult(toolSucceeded(call, std::move(content).value()));
}

QFuture<AiToolResult> ScratchpadToolHandler::updateScratchpad(const AiToolCall& call, const AiToolCallContext&) {
  const AiToolArguments args(call.arguments);
  auto projectId = args.required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  auto content = args.present("content", AiTextKind::text);
  if (!content) return readyToolResult(toolFailed(call, content.error()));
  if (!scratchpad_) throw std::runtime_error("no scratchpad store");
  // Has to run before the save, which replaces the text to be kept. If the current text can't be
  // read, the throw ends the update here and the scratchpad stays untouched.
  rememberBefore(session_, kScratchpadKind, projectId.value(), [&] {
    auto before = scratchpad_->getContent(projectId.value());
    if (!before) throw std::runtime_error(before.error().message());
    return dumpJson(Json{{"content", before.value()}});
  });
  auto saved = scratchpad_->saveContent(projectId.value(), content.value());
  if (!saved) throw std::runtime_error(saved.error().message());
  // Reached only after a successful save, so a failed update leaves no summary.
  session_.actionSummaries.push_back("Updated scratchpad");
  return readyToolResult(toolSucceeded(call, "Scratchpad updated."));
}

}  // namespace tellwick::ai
