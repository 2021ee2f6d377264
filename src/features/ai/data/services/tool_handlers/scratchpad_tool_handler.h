#pragma once

// The scratchpad tools: the chat's project's free text, read and replaced.
// The text before the plan's first change is kept ("scratchpad:<projectId>")
// so that an undo of the plan writes it back.

#include <QFuture>
#include <memory>

#include "features/ai/data/services/tool_handlers/ai_tool_scope.h"
#include "features/ai/domain/models/ai_tool_call.h"
#include "features/ai/domain/models/ai_tool_result.h"

namespace tellwick::scratchpad {
class ScratchpadRepository;
}

namespace tellwick::ai {

class AiToolExecutor;
struct AiToolSessionContext;

class ScratchpadToolHandler {
 public:
  ScratchpadToolHandler(std::shared_ptr<scratchpad::ScratchpadRepository> scratchpad, AiToolSessionContext& session);

  QFuture<AiToolResult> readScratchpad(const AiToolCall& call, const AiToolCallContext& context);
  // An empty "content" empties it.
  QFuture<AiToolResult> updateScratchpad(const AiToolCall& call, const AiToolCallContext& context);

  // Registers the tools and the undo of "scratchpad" records.
  void registerWith(AiToolExecutor& executor);

 private:
  std::shared_ptr<scratchpad::ScratchpadRepository> scratchpad_;
  AiToolSessionContext& session_;
};

}  // namespace tellwick::ai
