#pragma once

// The tools over a document's annotations: comments, bookmarks and
// snapshots, each reached through the chat's project scope.

#include <QFuture>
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

class AiEditCoordinator;
struct AiToolSessionContext;

class AnnotationToolHandler {
 public:
  AnnotationToolHandler(database::AppDatabase& db, std::shared_ptr<bookmarks::BookmarkRepository> bookmarks,
                        std::shared_ptr<comments::CommentRepository> comments,
                        std::shared_ptr<binder::SnapshotRepository> snapshots,
                        std::shared_ptr<AiEditCoordinator> coordinator, AiToolSessionContext& session);

  // "list_comments": the document's open comments, or all of them with
  // "includeResolved", two lines each.
  QFuture<AiToolResult> listComments(const AiToolCall& call, const AiToolCallContext& context);

 private:
  database::AppDatabase* db_;
  std::shared_ptr<bookmarks::BookmarkRepository> bookmarks_;
  std::shared_ptr<comments::CommentRepository> comments_;
  std::shared_ptr<binder::SnapshotRepository> snapshots_;
  std::shared_ptr<AiEditCoordinator> coordinator_;
  AiToolSessionContext& session_;
};

}  // namespace tellwick::ai
