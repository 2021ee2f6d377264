#pragma once

// The steps every record tool takes alike: finding a record of the chat's
// project, keeping its state before the running plan first changes it, and
// the words of "not found", "created", "updated" and "deleted". One place
// for them, so every tool answers and records the same way.

#include <QFuture>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/data/services/tool_handlers/ai_tool_results.h"
#include "features/ai/data/services/tool_handlers/ai_tool_text.h"
#include "features/ai/domain/models/ai_tool_session_context.h"

namespace tellwick::ai {

// "<thing> not found: <id>", for a missing record and another project's alike.
std::string notFoundText(std::string_view thing, const std::string& id);
QFuture<AiToolResult> notFound(const AiToolCall& call, std::string_view thing, const std::string& id);

// The stored record when it is of the chat's project; none without a project.
template <class Read>
auto ofProject(const std::optional<std::string>& projectId, Read read) -> decltype(tooltext::orThrow(read())) {
  if (!projectId || projectId->empty()) return std::nullopt;
  auto found = tooltext::orThrow(read());
  if (!found || found->projectId != *projectId) return std::nullopt;
  return found;
}

// The project's records, "- <id> | <label> | "<name>"" a line, or `none`
// when it has none; `read` gives them for a project id, `label` a record's
// kind as the list shows it.
template <class Read, class Label>
QFuture<AiToolResult> recordListAnswer(const AiToolCall& call, Read read, const char* none, Label label) {
  auto projectId = AiToolArguments(call.arguments).required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  // The executor has held the id to the chat's project.
  const auto all = tooltext::orThrow(read(projectId.value()));
  if (all.empty()) return readyToolResult(toolSucceeded(call, none));
  std::string text;
  for (const auto& record : all) {
    text += "- " + record.id + " | " + std::string(label(record)) + " | " + inQuotes(record.name) + "\n";
  }
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

// What every create tool reads first, in this order: the project, the name
// and the optional kind (a role or type) under `kindKey`.
struct NewRecordArguments {
  std::string projectId;
  std::string name;
  std::optional<std::string> kind;
};
Result<NewRecordArguments, std::string> newRecordArguments(const AiToolArguments& args, const char* kindKey);

// Keeps "<kind>:<id>" before the running plan's first change of that record;
// `snapshot` runs only then, and keeps nothing when it gives none.
void rememberBefore(AiToolSessionContext& session, std::string_view kind, const std::string& id,
                    const std::function<std::optional<std::string>()>& snapshot);

// The summary line and the answer of a record the call made, changed or
// removed; a made one is kept for the plan's undo. `thing` is capitalised
// ("Timeline event"); the summary writes it in lower case.
QFuture<AiToolResult> createdAnswer(const AiToolCall& call, AiToolSessionContext& session, AiCreatedEntityKind kind,
                                    std::string_view thing, const std::string& name, const std::string& id);
QFuture<AiToolResult> updatedAnswer(const AiToolCall& call, AiToolSessionContext& session, std::string_view thing,
                                    const std::string& name);
QFuture<AiToolResult> deletedAnswer(const AiToolCall& call, AiToolSessionContext& session, std::string_view thing,
                                    const std::string& id);

// The undo's removal and change test of a record kept in a repository:
// `read` gives the stored record or none, `remove` deletes it, and
// `changedMore` says what else than its own stamp keeps it. It is removed
// only while it is of the plan's project; a failed read counts as changed.
template <class Read, class Remove, class ChangedMore>
AiUndoSteps recordUndoSteps(Read read, Remove remove, ChangedMore changedMore) {
  AiUndoSteps steps;
  steps.remove = [read, remove](const std::string& id, const std::string& projectId) {
    auto stored = read(id);
    if (!stored || !stored.value() || stored.value()->projectId != projectId) return false;
    return remove(id).ok();
  };
  steps.changedSince = [read, changedMore](const std::string& id, std::int64_t sinceUs) {
    auto stored = read(id);
    if (!stored) return true;
    if (!stored.value()) return false;
    if (stored.value()->updatedAt.microsecondsSinceEpoch() > sinceUs) return true;
    return changedMore(*stored.value(), id, sinceUs);
  };
  return steps;
}

// The undo's give-back of a changed record from its snapshot: `read` gives
// the stored record, `restored` the record with the snapshot's fields over
// it, `update` writes that back; nothing happens to another project's record.
template <class Read, class Restored, class Update>
std::function<bool(const std::string&, const std::string&, const std::string&)> snapshotRestore(Read read,
                                                                                              Restored restored,
                                                                                              Update update) {
  return [read, restored, update](const std::string& id, const std::string& snapshot, const std::string& projectId) {
    auto json = parseJson(snapshot);
    auto stored = read(id);
    if (!json || !stored || !stored.value() || stored.value()->projectId != projectId) return false;
    auto back = restored(*stored.value(), json.value());
    return back && update(back.value()).ok();
  };
}

}  // namespace tellwick::ai
