#pragma once

// The timeline-event, plotline, plot-point and section-type tools. Every id
// must name a record of the chat's project, of the right kind; numbers are
// finite and in range before they are cut. A changed or deleted row is kept
// whole ("timeline_event:<id>", "plotline:<id>", "plot_point:<id>") so the
// session undo can write it back or put it back with its id.

#include <QFuture>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/ai/data/services/tool_handlers/ai_tool_scope.h"
#include "features/ai/domain/models/ai_tool_call.h"
#include "features/ai/domain/models/ai_tool_result.h"
#include "core/database/tables/database_error.h"
#include "core/database/tables/table_info.h"
#include "features/plotting/domain/entities/plotline_entity.h"
#include "platform/result/result.h"

namespace tellwick::timeline {
class TimelineRepository;
}
namespace tellwick::plotting {
class PlotlineRepository;
class PlotPointRepository;
}  // namespace tellwick::plotting

namespace tellwick::ai {

class AiToolExecutor;
struct AiToolSessionContext;

class TimelineToolHandler {
 public:
  TimelineToolHandler(database::AppDatabase& db, std::shared_ptr<timeline::TimelineRepository> timeline,
                      std::shared_ptr<plotting::PlotlineRepository> plotlines,
                      std::shared_ptr<plotting::PlotPointRepository> plotPoints, AiToolSessionContext& session);

  // The eleven tools and the undo of "timeline_event", "plotline" and "plot_point" records.
  void registerWith(AiToolExecutor& executor);

  QFuture<AiToolResult> createTimelineEvent(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> listTimelineEvents(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> updateTimelineEvent(const AiToolCall& call, const AiToolCallContext& context);
  // The event, and first every event whose connections the deletion rewrites, are kept for the undo.
  QFuture<AiToolResult> deleteTimelineEvent(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> createPlotline(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> listPlotlines(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> updatePlotline(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> deletePlotline(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> upsertPlotPoint(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> deletePlotPoint(const AiToolCall& call, const AiToolCallContext& context);
  // Decodes the metadata as the binder does, so its other keys survive.
  QFuture<AiToolResult> setSectionType(const AiToolCall& call, const AiToolCallContext& context);

  // The type whose name equals the text exactly; subplot for none or any other text.
  static plotting::PlotlineType parsePlotlineType(const std::optional<std::string>& text);

 private:
  // One delete tool: the id looked up in the project, the row kept, then removed.
  struct RowDeletion {
    const char* idKey;
    AiScopedKind kind;
    const char* thing;  // "<thing> not found: <id>", "<thing> deleted."
    const database::TableInfo& table;
    const char* snapshotKind;
    std::function<Result<void, database::DatabaseError>(const std::string&)> remove;
  };
  QFuture<AiToolResult> deleteRow(const AiToolCall& call, const AiToolCallContext& context, const RowDeletion& deletion);
  // Keeps the whole row under "<kind>:<id>" before the session's first change of it.
  void rememberRow(const database::TableInfo& table, const char* kind, const std::string& id);

  database::AppDatabase* db_;
  std::shared_ptr<timeline::TimelineRepository> timeline_;
  std::shared_ptr<plotting::PlotlineRepository> plotlines_;
  std::shared_ptr<plotting::PlotPointRepository> plotPoints_;
  AiToolSessionContext& session_;
};

}  // namespace tellwick::ai
