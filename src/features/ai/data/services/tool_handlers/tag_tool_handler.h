#pragma once

// The tag tools: the chat's project's tags, new ones, and their links to
// its documents. Links the plan made or removed are kept in the session
// ("tag_link" created, "tag_link:<documentId>_<tagId>" removed) for undo.

#include <QFuture>
#include <memory>
#include <string>

#include "features/ai/data/services/tool_handlers/ai_tool_scope.h"
#include "features/ai/domain/models/ai_tool_call.h"
#include "features/ai/domain/models/ai_tool_result.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}
namespace tellwick::tags {
class TagRepository;
}

namespace tellwick::ai {

class AiToolExecutor;
struct AiToolSessionContext;

class TagToolHandler {
 public:
  TagToolHandler(database::AppDatabase& db, std::shared_ptr<tags::TagRepository> tags, AiToolSessionContext& session);

  // Of the document when "documentId" is given and not empty, else of the project.
  QFuture<AiToolResult> listTags(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> addTagToDocument(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> removeTagFromDocument(const AiToolCall& call, const AiToolCallContext& context);
  // Refuses a colour the tags feature cannot show.
  QFuture<AiToolResult> createTag(const AiToolCall& call, const AiToolCallContext& context);

  // Registers the tools and the undo of "tag" and "tag_link" records.
  void registerWith(AiToolExecutor& executor);

 private:
  struct LinkCall {
    std::string documentId;
    std::string tagId;
    bool linkedBefore = false;
  };
  // The document and the tag of a link tool, both of the chat's project.
  Result<LinkCall, std::string> linkCall(const AiToolCall& call, const AiToolCallContext& context) const;

  database::AppDatabase* db_;
  std::shared_ptr<tags::TagRepository> tags_;
  AiToolSessionContext& session_;
};

}  // namespace tellwick::ai
