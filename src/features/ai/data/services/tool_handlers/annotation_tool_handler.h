#pragma once

// The tools over a document's annotations: comments, bookmarks and
// snapshots, each reached through the chat's project scope. A removed
// bookmark and a resolved comment are kept in the session ("bookmark:<id>",
// "comment:<id>") so that an undo of the plan brings them back.

#include <QFuture>
#include <QObject>
#include <memory>

#include "features/ai/data/services/tool_handlers/ai_tool_scope.h"
#include "features/ai/domain/models/ai_tool_call.h"
#include "features/ai/domain/models/ai_tool_result.h"

namespace tellwick::database {
class AppDatabase;
}
namespace tellwick::binder {
class SnapshotRepository;
}
namespace tellwick::bookmarks {
class BookmarkRepository;
}
namespace tellwick::comments {
class CommentRepository;
}

namespace tellwick::ai {

class AiAnchorResolver;
class AiEditCoordinator;
class AiToolExecutor;
struct AiToolSessionContext;

inline constexpr char kAiCommentAuthor[] = "AI Assistant";
inline constexpr char kBeforeRestoreSnapshotName[] = "Before restore";

class AnnotationToolHandler {
 public:
  AnnotationToolHandler(database::AppDatabase& db, std::shared_ptr<bookmarks::BookmarkRepository> bookmarks,
                        std::shared_ptr<comments::CommentRepository> comments,
                        std::shared_ptr<binder::SnapshotRepository> snapshots,
                        std::shared_ptr<AiAnchorResolver> anchors, std::shared_ptr<AiEditCoordinator> coordinator,
                        AiToolSessionContext& session);
  ~AnnotationToolHandler();
  AnnotationToolHandler(const AnnotationToolHandler&) = delete;
  AnnotationToolHandler& operator=(const AnnotationToolHandler&) = delete;

  // "list_comments": the document's open comments, or all of them with
  // "includeResolved", two lines each.
  QFuture<AiToolResult> listComments(const AiToolCall& call, const AiToolCallContext& context);
  // "direction": "outgoing", "incoming" or "both" (the default); any other
  // value finds nothing.
  QFuture<AiToolResult> listBookmarks(const AiToolCall& call, const AiToolCallContext& context);
  // Both documents of the chat's project; one bookmark per direction of a pair.
  QFuture<AiToolResult> addBookmark(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> removeBookmark(const AiToolCall& call, const AiToolCallContext& context);
  // Anchored to the first node quoting "anchorText", else on the whole document.
  QFuture<AiToolResult> addComment(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> resolveComment(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> listSnapshots(const AiToolCall& call, const AiToolCallContext& context);
  // Both let an open editor save first, and fail when it cannot.
  QFuture<AiToolResult> createSnapshot(const AiToolCall& call, const AiToolCallContext& context);
  // Only a snapshot of the given document, behind a "Before restore" copy.
  QFuture<AiToolResult> restoreSnapshot(const AiToolCall& call, const AiToolCallContext& context);

  // Registers the tools and the undo of "bookmark" and "comment" records.
  void registerWith(AiToolExecutor& executor);

 private:
  AiToolResult writeRestore(const AiToolCall& call, const AiToolCallContext& context, const std::string& documentId,
                            const std::string& snapshotId);

  database::AppDatabase* db_;
  std::shared_ptr<bookmarks::BookmarkRepository> bookmarks_;
  std::shared_ptr<comments::CommentRepository> comments_;
  std::shared_ptr<binder::SnapshotRepository> snapshots_;
  std::shared_ptr<AiAnchorResolver> anchors_;
  std::shared_ptr<AiEditCoordinator> coordinator_;
  AiToolSessionContext& session_;
  // Continuations after an editor's save run only while the handler lives.
  std::unique_ptr<QObject> context_;
};

}  // namespace tellwick::ai
