#pragma once

// A comment store in memory for the state and panel tests: it delivers its
// list on demand and after each add, as the real watch would; writes by an
// id in `failing` fail.

#include <set>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/comments/data/comment_repository.h"

namespace tellwick::comments::testing {

class FakeCommentRepository final : public CommentRepository {
 public:
  std::vector<CommentEntity> comments;
  std::set<std::string> failing;
  std::vector<std::string> deleted;
  std::vector<std::string> resolved;

  void deliver() { out_.add(comments); }
  void deliverError() { out_.addError("boom"); }

  Result<std::vector<CommentEntity>, database::DatabaseError> getCommentsForDocument(const std::string&) override {
    return comments;
  }
  Stream<std::vector<CommentEntity>> watchCommentsForDocument(const std::string&) override { return out_.stream(); }
  Result<CommentEntity, database::DatabaseError> addComment(const CommentEntity& c) override {
    if (failing.count(c.id)) return fail(failure());
    comments.push_back(c);
    deliver();
    return c;
  }
  Result<void, database::DatabaseError> resolveComment(const std::string& id) override {
    if (failing.count(id)) return fail(failure());
    resolved.push_back(id);
    return {};
  }
  Result<void, database::DatabaseError> unresolveComment(const std::string& id) override {
    if (failing.count(id)) return fail(failure());
    return {};
  }
  Result<void, database::DatabaseError> deleteComment(const std::string& id) override {
    if (failing.count(id)) return fail(failure());
    deleted.push_back(id);
    return {};
  }

 private:
  static database::DatabaseError failure() { return database::DatabaseError(database::ArgumentError{"no"}); }
  StreamController<std::vector<CommentEntity>> out_;
};

}  // namespace tellwick::comments::testing
