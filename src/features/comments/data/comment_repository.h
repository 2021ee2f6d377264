#pragma once

// The comments of a document: the local table, merged with the read-only
// table of outside reviewers when the synced schema has one. The outside
// table's columns vary, so the store probes it once and reads what it finds.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/comments/domain/comment_entity.h"
#include "platform/result/result.h"
#include "platform/sql/row.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::comments {

class CommentRepository {
 public:
  virtual ~CommentRepository() = default;

  virtual Result<std::vector<CommentEntity>, database::DatabaseError> getCommentsForDocument(
      const std::string& documentId) = 0;
  // Each call is its own run: its own timer, subscription and last list.
  virtual Stream<std::vector<CommentEntity>> watchCommentsForDocument(const std::string& documentId) = 0;
  virtual Result<CommentEntity, database::DatabaseError> addComment(const CommentEntity& comment) = 0;
  // Writes by id touch the local table only; an outside comment's id
  // matches nothing.
  virtual Result<void, database::DatabaseError> resolveComment(const std::string& id) = 0;
  virtual Result<void, database::DatabaseError> unresolveComment(const std::string& id) = 0;
  virtual Result<void, database::DatabaseError> deleteComment(const std::string& id) = 0;
};

class CommentRepositoryImpl final : public CommentRepository {
 public:
  static constexpr int kPollIntervalMs = 30'000;
  using Clock = std::function<DateTime()>;  // local now

  explicit CommentRepositoryImpl(database::AppDatabase& db, int pollIntervalMs = kPollIntervalMs,
                                 Clock clock = {});
  ~CommentRepositoryImpl() override;

  Result<std::vector<CommentEntity>, database::DatabaseError> getCommentsForDocument(
      const std::string& documentId) override;
  Stream<std::vector<CommentEntity>> watchCommentsForDocument(const std::string& documentId) override;
  Result<CommentEntity, database::DatabaseError> addComment(const CommentEntity& comment) override;
  Result<void, database::DatabaseError> resolveComment(const std::string& id) override;
  Result<void, database::DatabaseError> unresolveComment(const std::string& id) override;
  Result<void, database::DatabaseError> deleteComment(const std::string& id) override;

  // Whether the outside table is read (probed on first need, then kept; a
  // failed read switches it off for the session).
  bool externalCommentsSupported();
  // Count, then "id|resolved ms|start;" per comment: what a watcher reacts to.
  static std::string commentSignature(const std::vector<CommentEntity>& comments);

 private:
  struct ExternalSupport {
    bool supported = false;
    std::set<std::string> columns;  // lower case
  };
  struct WatchRun;

  const ExternalSupport& externalSupport();
  std::vector<CommentEntity> externalCommentsForDocument(const std::string& documentId);
  CommentEntity externalRowToEntity(const sql::Row& row);
  void emitMerged(const std::shared_ptr<WatchRun>& run);

  database::AppDatabase* db_;
  int pollIntervalMs_;
  Clock clock_;
  std::optional<ExternalSupport> support_;
  std::uint64_t madeIds_ = 0;
};

}  // namespace tellwick::comments
