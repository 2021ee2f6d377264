/*
 * Holds the steps shared by tools that work on a stored record. A handler reads its arguments
 * through newRecordArguments, calls rememberBefore ahead of its write, and ends in one of the
 * three answer functions. Those add a line to the session's actionSummaries and return a finished
 * future, while notFound answers without touching the session.
 */
#include "features/ai/data/services/tool_handlers/ai_tool_record.h"

namespace tellwick::ai {

namespace {

std::string lowerFirst(std::string_view thing) {
  std::string text(thing);
  // Only ASCII A to Z is shifted, so "Timeline event" gives "timeline event" and a first byte of a
  // longer UTF-8 character stays as it is. The empty test must come first, since front() on an
  // empty string is undefined.
  if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') {
    text.front() = static_cast<char>(text.front() - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::string notFoundText(std::string_view thing, const std::string& id) {
  return std::string(thing) + " not found: " + id;
}

QFuture<AiToolResult> notFound(const AiToolCall& call, std::string_view thing, const std::string& id) {
  return readyToolResult(toolFailed(call, notFoundText(thing, id)));
}

Result<NewRecordArguments, std::string> newRecordArguments(const AiToolArguments& args, const char* kindKey) {
  // Each failure returns at once, so the caller reports one error at a time.
  auto projectId = args.required("projectId", AiTextKind::id);
  if (!projectId) return fail(projectId.error());
  auto name = args.required("name", AiTextKind::name);
  if (!name) return fail(name.error());
  auto kind = args.optional(kindKey, AiTextKind::name);
  if (!kind) return fail(kind.error());
  return NewRecordArguments{std::move(projectId.value()), std::move(name.value()), std::move(kind.value())};
}

void rememberBefore(AiToolSessionContext& session, std::string_view kind, const std::string& id,
                    const std::function<std::optional<std::string>()>& snapshot) {
  if (!session.activePlanId) return;
  std::string key = std::string(kind) + ":" + id;
  // The first state in a plan wins. If a record goes from A to B to C, the second call finds the
  // key and A stays the state to go back to.
  if (session.entitySnapshots.contains(key)) return;
  if (std::optional<std::string> taken = snapshot()) session.entitySnapshots.emplace(std::move(key), std::move(*taken));
}

QFuture<AiToolResult> createdAnswer(const AiToolCall& call, AiToolSessionContext& session, AiCreatedEntityKind kind,
                                    std::string_view thing, const std::string& name, const std::string& id) {
  // The id is tracked only while a plan is active; the summary line is written either way.
  if (session.activePlanId) session.trackCreatedEntity(kind, id);
  session.actionSummaries.push_back("Created " + lowerFirst(thing) + " " + inQuotes(name));
  return readyToolResult(toolSucceeded(call, std::string(thing) + " " + inQuotes(name) + " created with ID " + id + "."));
}

QFuture<AiToolResult> updatedAnswer(const AiToolCall& call, AiToolSessionContext& session, std::string_view thing,
                                    const std::string& name) {
  session.actionSummaries.push_back("Updated " + lowerFirst(thing) + " " + inQuotes(name));
  return readyToolResult(toolSucceeded(call, std::string(thing) + " " + inQuotes(name) + " updated."));
}

QFuture<AiToolResult> deletedAnswer(const AiToolCall& call, AiToolSessionContext& session, std::string_view thing,
                                    const std::string& id) {
  session.actionSummaries.push_back("Deleted " + lowerFirst(thing) + " " + id);
  return readyToolResult(toolSucceeded(call, std::string(thing) + " deleted."));
}

}  // namespace tellwick::ai
