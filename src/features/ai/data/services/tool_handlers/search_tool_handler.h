#pragma once

// The tools that give the model an overview of the chat's project: project
// search, its facts, its goals and its stored word count.

#include <QFuture>
#include <QObject>
#include <memory>

#include "features/ai/data/services/tool_handlers/ai_tool_scope.h"
#include "features/ai/domain/models/ai_tool_call.h"
#include "features/ai/domain/models/ai_tool_result.h"

namespace tellwick::database {
class AppDatabase;
}
namespace tellwick::find_replace {
class DocumentSearchRepository;
}
namespace tellwick::goals {
class GoalRepository;
}

namespace tellwick::ai {

class AiToolExecutor;

inline constexpr char kSearchTruncation[] = "[Truncated \u2014 more than 100 matches]";
inline constexpr int kSearchMatchLimit = 100;

class SearchToolHandler {
 public:
  SearchToolHandler(database::AppDatabase& db, std::shared_ptr<find_replace::DocumentSearchRepository> search,
                    std::shared_ptr<goals::GoalRepository> goals);
  ~SearchToolHandler();
  SearchToolHandler(const SearchToolHandler&) = delete;
  SearchToolHandler& operator=(const SearchToolHandler&) = delete;

  // Whole documents until more than 100 matches are written; match lines
  // stop short of the result bound, and the "Total:" line always ends it.
  QFuture<AiToolResult> searchProject(const AiToolCall& call, const AiToolCallContext& context);
  // Word totals are estimated from each document's Markdown in workers.
  QFuture<AiToolResult> getProjectInfo(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> listGoals(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> getProjectWordCount(const AiToolCall& call, const AiToolCallContext& context);

  void registerWith(AiToolExecutor& executor);

 private:
  database::AppDatabase* db_;
  std::shared_ptr<find_replace::DocumentSearchRepository> search_;
  std::shared_ptr<goals::GoalRepository> goals_;
  std::unique_ptr<QObject> context_;
};

}  // namespace tellwick::ai
