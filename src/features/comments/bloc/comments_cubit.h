#pragma once

// The comments of the open document, with the panel's view settings, the
// threads derived from the flat list, and the writes with an error text for
// each. The list changes only when the store's watch delivers it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/comments/domain/comment_entity.h"
#include "platform/state/cubit.h"
#include "platform/stream/stream.h"

namespace tellwick::comments {

class CommentRepository;

enum class CommentsStatus { initial, loading, loaded, error };

struct CommentsState {
  CommentsStatus status = CommentsStatus::initial;
  std::vector<CommentEntity> comments;  // the store's merged order
  std::optional<std::string> activeCommentId;
  bool showResolved = true;
  std::optional<std::string> errorMessage;
  std::optional<std::string> replyingToId;

  struct Changes {
    std::optional<CommentsStatus> status{};
    std::optional<std::vector<CommentEntity>> comments{};
    std::optional<std::string> activeCommentId{};
    std::optional<bool> showResolved{};
    std::optional<std::string> errorMessage{};
    std::optional<std::string> replyingToId{};
    bool clearReplyingTo = false;  // wins over replyingToId
  };
  CommentsState copyWith(const Changes& changes) const;

  std::vector<CommentEntity> visibleComments() const;
  std::vector<CommentEntity> topLevelComments() const;
  // Oldest first.
  std::vector<CommentEntity> repliesFor(const std::string& id) const;
  // The id, then each reply followed by its own replies: two levels, no deeper.
  std::vector<std::string> threadIds(const std::string& id) const;
  // Open threads among all comments, shown or not.
  int unresolvedCount() const;

  // Every emitted state is new.
  friend bool operator==(const CommentsState&, const CommentsState&) { return false; }
};

class CommentsCubit : public Cubit<CommentsState> {
 public:
  explicit CommentsCubit(std::shared_ptr<CommentRepository> repository);
  ~CommentsCubit() override;

  void loadComments(const std::string& documentId);
  void addComment(const CommentEntity& comment);
  // No id keeps the current one.
  void setActiveComment(const std::optional<std::string>& id);
  void toggleShowResolved();
  void startReply(const std::string& id);
  void cancelReply();
  void resolveComment(const std::string& id);
  void resolveThread(const std::string& id);
  void unresolveComment(const std::string& id);
  // The comment and every reply below it, deepest first; a comment goes only
  // after all its replies went, so no reply is left without its parent.
  void deleteComment(const std::string& id);

 private:
  void onClose() override;
  void failWith(const char* text);
  // False when a reply of `id` (or `id` itself) could not be deleted.
  bool deleteSubtree(const std::string& id, std::vector<std::string>& visited);

  std::shared_ptr<CommentRepository> repository_;
  Subscription watch_;
};

}  // namespace tellwick::comments
