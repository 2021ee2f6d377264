#include "features/ai/data/services/tool_handlers/annotation_tool_handler.h"

#include <stdexcept>

#include "features/ai/data/services/tool_handlers/ai_tool_results.h"
#include "features/comments/data/comment_repository.h"
#include "platform/json/json.h"

namespace tellwick::ai {

AnnotationToolHandler::AnnotationToolHandler(database::AppDatabase& db,
                                             std::shared_ptr<bookmarks::BookmarkRepository> bookmarks,
                                             std::shared_ptr<comments::CommentRepository> comments,
                                             std::shared_ptr<binder::SnapshotRepository> snapshots,
                                             std::shared_ptr<AiEditCoordinator> coordinator,
                                             AiToolSessionContext& session)
    : db_(&db),
      bookmarks_(std::move(bookmarks)),
      comments_(std::move(comments)),
      snapshots_(std::move(snapshots)),
      coordinator_(std::move(coordinator)),
      session_(session) {}

QFuture<AiToolResult> AnnotationToolHandler::listComments(const AiToolCall& call, const AiToolCallContext& context) {
  const Json& arguments = call.arguments;
  std::string documentId;
  bool includeResolved = false;
  if (arguments.is_object()) {
    if (auto id = arguments.find("documentId"); id != arguments.end() && id->is_string()) {
      documentId = id->get<std::string>();
    }
    if (auto flag = arguments.find("includeResolved"); flag != arguments.end() && flag->is_boolean()) {
      includeResolved = flag->get<bool>();
    }
  }
  if (documentId.empty()) return readyToolResult(toolFailed(call, "Missing required parameter: documentId"));
  const AiToolScope scope(*db_, context.projectId);
  if (!scope.hasProject()) return readyToolResult(toolFailed(call, kNoProjectForChatText));
  auto document = scope.document(documentId);
  if (!document) throw std::runtime_error(document.error().message());
  if (!document.value()) return readyToolResult(toolFailed(call, "Document not found: " + documentId));
  if (!comments_) throw std::runtime_error("no comment store");

  auto read = comments_->getCommentsForDocument(documentId);
  if (!read) throw std::runtime_error(read.error().message());
  std::string text;
  for (const comments::CommentEntity& comment : read.value()) {
    if (!includeResolved && comment.isResolved()) continue;
    text += "- " + comment.id + " | " + comment.authorName + (comment.isResolved() ? " [RESOLVED]" : "") +
            " | anchor: node=" + comment.anchorNodeId + " offset=" + std::to_string(comment.anchorStartOffset) +
            "-" + std::to_string(comment.anchorEndOffset) + "\n";
    text += "  \"" + comment.body + "\"\n";
  }
  if (text.empty()) return readyToolResult(toolSucceeded(call, "No comments found on this document."));
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

}  // namespace tellwick::ai
