/*
 * Writes go to the repository and emit nothing when they succeed; the changed list comes back
 * through the watch that loadComments opens, and a failure emits an error status with a text. Each
 * emission is a copy of the current state with a few fields replaced. The thread queries filter
 * the flat list by parent id and respect showResolved, while deletion walks the full list, so
 * hidden replies go with their parent.
 */
#include "features/comments/bloc/comments_cubit.h"

#include <algorithm>
#include <utility>

#include "features/comments/data/comment_repository.h"

namespace tellwick::comments {

CommentsState CommentsState::copyWith(const Changes& changes) const {
  CommentsState s = *this;
  // An unset change keeps the old value, so passing no id cannot clear one; replyingToId has
  // clearReplyingTo for that. An errorMessage also stays through later copies, so read it together
  // with status.
  if (changes.status) s.status = *changes.status;
  if (changes.comments) s.comments = *changes.comments;
  if (changes.activeCommentId) s.activeCommentId = changes.activeCommentId;
  if (changes.showResolved) s.showResolved = *changes.showResolved;
  if (changes.errorMessage) s.errorMessage = changes.errorMessage;
  if (changes.replyingToId) s.replyingToId = changes.replyingToId;
  if (changes.clearReplyingTo) s.replyingToId.reset();
  return s;
}

std::vector<CommentEntity> CommentsState::visibleComments() const {
  if (showResolved) return comments;
  std::vector<CommentEntity> out;
  std::copy_if(comments.begin(), comments.end(), std::back_inserter(out),
               [](const CommentEntity& c) { return !c.isResolved(); });
  return out;
}

std::vector<CommentEntity> CommentsState::topLevelComments() const {
  std::vector<CommentEntity> out;
  // visibleComments returns a copy, which the loop keeps alive, so moving out of it leaves the
  // state intact.
  for (auto& c : visibleComments()) {
    if (!c.isReply()) out.push_back(std::move(c));
  }
  return out;
}

std::vector<CommentEntity> CommentsState::repliesFor(const std::string& id) const {
  std::vector<CommentEntity> out;
  for (auto& c : visibleComments()) {
    if (c.parentCommentId == id) out.push_back(std::move(c));
  }
  // Stable, so replies with equal times keep the store's order.
  std::stable_sort(out.begin(), out.end(),
                   [](const CommentEntity& a, const CommentEntity& b) { return a.createdAt.isBefore(b.createdAt); });
  return out;
}

std::vector<std::string> CommentsState::threadIds(const std::string& id) const {
  // With replies B and C to A, and D to B, the result is A, B, D, C.
  std::vector<std::string> ids{id};
  for (const auto& reply : repliesFor(id)) {
    ids.push_back(reply.id);
    for (const auto& nested : repliesFor(reply.id)) ids.push_back(nested.id);
  }
  return ids;
}

int CommentsState::unresolvedCount() const {
  return static_cast<int>(std::count_if(comments.begin(), comments.end(), [](const CommentEntity& c) {
    return !c.isResolved() && !c.isReply();
  }));
}

CommentsCubit::CommentsCubit(std::shared_ptr<CommentRepository> repository)
    : Cubit(CommentsState{}), repository_(std::move(repository)) {}

// The watch callbacks hold a bare this, so the subscription must end before the object does.
CommentsCubit::~CommentsCubit() { watch_.cancel(); }

void CommentsCubit::onClose() { watch_.cancel(); }

void CommentsCubit::failWith(const char* text) {
  emitState(state().copyWith({.status = CommentsStatus::error, .errorMessage = std::string(text)}));
}

void CommentsCubit::loadComments(const std::string& documentId) {
  if (isClosed()) return;
  // The previous list stays in the state while loading, since only the status is replaced.
  emitState(state().copyWith({.status = CommentsStatus::loading}));
  // Cancelled before the new watch starts, so the former document can no longer deliver into this
  // state.
  watch_.cancel();
  watch_ = repository_->watchCommentsForDocument(documentId)
               .listen(
                   [this](const std::vector<CommentEntity>& comments) {
                     emitState(state().copyWith({.status = CommentsStatus::loaded, .comments = comments}));
                   },
                   [this](const std::string&) { failWith("Failed to load comments"); });
}

void CommentsCubit::addComment(const CommentEntity& comment) {
  if (!repository_->addComment(comment)) failWith("Failed to add comment");
}

void CommentsCubit::setActiveComment(const std::optional<std::string>& id) {
  emitState(state().copyWith({.activeCommentId = id}));
}

void CommentsCubit::toggleShowResolved() { emitState(state().copyWith({.showResolved = !state().showResolved})); }

void CommentsCubit::startReply(const std::string& id) { emitState(state().copyWith({.replyingToId = id})); }

void CommentsCubit::cancelReply() { emitState(state().copyWith({.clearReplyingTo = true})); }

void CommentsCubit::resolveComment(const std::string& id) {
  if (!repository_->resolveComment(id)) failWith("Failed to resolve comment");
}

void CommentsCubit::resolveThread(const std::string& id) {
  // The ids are collected before the first write, so a list delivered meanwhile does not disturb
  // the loop. It stops at the first failure, and comments resolved by then stay resolved.
  for (const auto& each : state().threadIds(id)) {
    if (!repository_->resolveComment(each)) {
      failWith("Failed to resolve thread");
      return;
    }
  }
}

void CommentsCubit::unresolveComment(const std::string& id) {
  if (!repository_->unresolveComment(id)) failWith("Failed to reopen comment");
}

bool CommentsCubit::deleteSubtree(const std::string& id, std::vector<std::string>& visited) {
  // A reply naming itself, or a cycle of replies, ends the walk.
  if (std::find(visited.begin(), visited.end(), id) != visited.end()) return true;
  visited.push_back(id);
  // Reply ids are copied out before anything is deleted, because a delete may lead to a new list
  // in the state while the recursion is still running.
  std::vector<std::string> replies;
  for (const auto& c : state().comments) {
    if (c.parentCommentId == id && c.id != id) replies.push_back(c.id);
  }
  bool repliesGone = true;
  for (const auto& reply : replies) {
    // A failed reply does not stop its siblings. If B fails under A, its sibling C is still tried,
    // but A is kept.
    if (!deleteSubtree(reply, visited)) repliesGone = false;
  }
  if (!repliesGone) return false;
  if (!repository_->deleteComment(id)) {
    failWith("Failed to delete comment");
    return false;
  }
  return true;
}

void CommentsCubit::deleteComment(const std::string& id) {
  std::vector<std::string> visited;
  deleteSubtree(id, visited);
}

}  // namespace tellwick::comments
