/*
 * Drives the comments cubit over an in-memory repository and checks the state it derives and the
 * writes it sends. Lists flow from repo->comments through deliver() into the cubit's state, while
 * resolve and delete calls flow back and are recorded as ids. Those recorded writes do not alter
 * the fake's list, so the state keeps its comments after a deletion. Checks follow deliver()
 * without waiting, so a list has to reach the cubit within that call.
 */
#include <gmock/gmock.h>


#include "core/database/tables/database_error.h"
#include "features/comments/bloc/comments_cubit.h"
#include "features/comments/data/comment_repository.h"
#include "features/comments/fake_comment_repository.h"

namespace tellwick::comments {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The minute sets the age among siblings: r1 at minute 1 is older than r2 at minute 5, although r2
// comes first in the stored list.
CommentEntity comment(const std::string& id, const std::string& parent = {}, bool resolved = false, int minute = 0) {
  CommentEntity c;
  c.id = id;
  c.documentId = "doc";
  c.createdAt = DateTime::utc(2024, 5, 1, 10, minute);
  if (!parent.empty()) c.parentCommentId = parent;
  if (resolved) c.resolvedAt = DateTime::utc(2024, 5, 2);
  return c;
}

class CommentsCubitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    repo = std::make_shared<testing::FakeCommentRepository>();
    // root ── r1 (resolved) ── r11 ── r111
    //      └─ r2
    // open (a second open thread), done (a resolved thread with an open reply)
    repo->comments = {comment("root"),      comment("r2", "root", false, 5), comment("r1", "root", true, 1),
                      comment("r11", "r1"), comment("r111", "r11"),          comment("open"),
                      comment("done", {}, true), comment("late", "done")};
    cubit = std::make_unique<CommentsCubit>(repo);
    // The fake sends nothing on subscription, so the list is delivered by hand once the watch is
    // set up.
    cubit->loadComments("doc");
    repo->deliver();
  }
  std::shared_ptr<testing::FakeCommentRepository> repo;
  std::unique_ptr<CommentsCubit> cubit;
};

TEST_F(CommentsCubitTest, DerivedThreadsAndCounts) {
  const CommentsState& s = cubit->state();
  EXPECT_EQ(s.status, CommentsStatus::loaded);
  EXPECT_TRUE(s.showResolved);
  EXPECT_EQ(s.unresolvedCount(), 2);  // root and open; done's open reply does not count
  EXPECT_EQ(s.topLevelComments().size(), 3u);
  // Oldest reply first; two levels below the root, never three.
  EXPECT_THAT(s.threadIds("root"), ElementsAre("root", "r1", "r11", "r2"));

  cubit->toggleShowResolved();
  // Hiding the resolved r1 takes its open reply r11 out of the view as well.
  EXPECT_THAT(cubit->state().threadIds("root"), ElementsAre("root", "r2"));
  EXPECT_EQ(cubit->state().unresolvedCount(), 2);
}

TEST_F(CommentsCubitTest, ViewSettings) {
  cubit->setActiveComment(std::string("open"));
  // A null id does not clear the active comment; "open" stays active.
  cubit->setActiveComment(std::nullopt);
  EXPECT_EQ(cubit->state().activeCommentId, std::optional<std::string>("open"));
  cubit->startReply("root");
  EXPECT_EQ(cubit->state().replyingToId, std::optional<std::string>("root"));
  cubit->cancelReply();
  EXPECT_FALSE(cubit->state().replyingToId);
  // When a new value and the clear flag are both given, the clear flag wins.
  auto s = cubit->state().copyWith({.replyingToId = std::string("x"), .clearReplyingTo = true});
  EXPECT_FALSE(s.replyingToId);
}

TEST_F(CommentsCubitTest, ResolvingAThreadWithResolvedHiddenSkipsResolvedReplies) {
  cubit->toggleShowResolved();
  cubit->resolveThread("root");
  // r11 is open but sits under the hidden r1, so it is not resolved either: only what the thread
  // currently shows is touched.
  EXPECT_THAT(repo->resolved, ElementsAre("root", "r2"));
}

TEST_F(CommentsCubitTest, DeleteTakesTheWholeSubtreeDeepestFirst) {
  cubit->toggleShowResolved();  // hidden replies go too
  cubit->deleteComment("root");
  // Siblings go in stored order, not by age, so r2 precedes r1's branch. Each reply goes before
  // its parent, so a halt midway leaves no reply without one.
  EXPECT_THAT(repo->deleted, ElementsAre("r2", "r111", "r11", "r1", "root"));
}

TEST_F(CommentsCubitTest, DeleteEndsAtSelfRepliesAndCycles) {
  // p and q answer each other. Deleting p has to take q first and then stop on meeting p again, or
  // the walk would never end.
  repo->comments = {comment("self", "self"), comment("p", "q"), comment("q", "p")};
  repo->deliver();
  cubit->deleteComment("self");
  cubit->deleteComment("p");
  EXPECT_THAT(repo->deleted, ElementsAre("self", "q", "p"));
}

TEST_F(CommentsCubitTest, AFailedReplyDeletionKeepsItsParent) {
  repo->failing = {"r11"};
  cubit->deleteComment("root");
  // r2 and r111 went; r11 failed, so r1 and root stay.
  EXPECT_THAT(repo->deleted, ElementsAre("r2", "r111"));
  EXPECT_EQ(cubit->state().status, CommentsStatus::error);
  EXPECT_EQ(cubit->state().errorMessage, std::optional<std::string>("Failed to delete comment"));
}

TEST_F(CommentsCubitTest, FailuresShowTheirTextUntilTheNextList) {
  struct Case {
    const char* text;
    std::function<void(CommentsCubit&)> act;
  };
  const std::vector<Case> cases = {
      {"Failed to add comment", [](CommentsCubit& c) { c.addComment(comment("bad")); }},
      {"Failed to resolve comment", [](CommentsCubit& c) { c.resolveComment("bad"); }},
      {"Failed to resolve thread", [](CommentsCubit& c) { c.resolveThread("bad"); }},
      {"Failed to reopen comment", [](CommentsCubit& c) { c.unresolveComment("bad"); }},
      {"Failed to delete comment", [](CommentsCubit& c) { c.deleteComment("bad"); }},
  };
  repo->failing = {"bad"};
  // A failed write leaves the eight comments in place beside the error. The delivery at the end of
  // each round brings back the loaded status, so every case starts from the same state.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    c.act(*cubit);
    EXPECT_EQ(cubit->state().status, CommentsStatus::error);
    EXPECT_EQ(cubit->state().errorMessage, std::optional<std::string>(c.text));
    EXPECT_EQ(cubit->state().comments.size(), 8u);
    repo->deliver();
    EXPECT_EQ(cubit->state().status, CommentsStatus::loaded);
  }
  repo->deliverError();
  EXPECT_EQ(cubit->state().errorMessage, std::optional<std::string>("Failed to load comments"));
}

}  // namespace
}  // namespace tellwick::comments
