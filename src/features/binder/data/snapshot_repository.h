#pragma once

// Snapshots of documents as rows of `document_snapshots`. Database failures
// reach the caller unchanged; the callers decide what the user sees.

#include <optional>
#include <string>
#include <vector>

#include "features/binder/data/binder_document_queries.h"
#include "features/binder/domain/entities/snapshot_entity.h"

namespace tellwick {
class PreferenceStore;
}

namespace tellwick::binder {

// The name a compile's automatic snapshot starts with.
inline constexpr char kPreCompileSnapshotPrefix[] = "Pre-compile ";

class SnapshotRepository {
 public:
  // Automatic snapshots kept per document by a prune: this many timed ones,
  // and as many taken before compiles, each kind in a pool of its own.
  static constexpr int kMaxAutoSnapshots = 20;

  explicit SnapshotRepository(database::AppDatabase& db) : db_(&db) {}
  virtual ~SnapshotRepository() = default;
  SnapshotRepository(const SnapshotRepository&) = delete;
  SnapshotRepository& operator=(const SnapshotRepository&) = delete;

  virtual DbResult<SnapshotEntity> createSnapshot(const std::string& content, const std::string& documentId,
                                                  const std::string& name, bool isAuto = false);
  // Newest first.
  virtual DbResult<std::vector<SnapshotEntity>> getSnapshots(const std::string& documentId);
  virtual DbResult<std::optional<SnapshotEntity>> getSnapshot(const std::string& snapshotId);
  virtual DbResult<void> deleteSnapshot(const std::string& snapshotId);
  // Keeps the newest automatic snapshots of the document in each pool, one
  // delete per row (a failure part-way leaves the rest for the next prune), so
  // a run of compiles never pushes the timed snapshots out.
  virtual DbResult<void> pruneAutoSnapshots(const std::string& documentId);

  // Moves the snapshots an earlier release kept under "snapshots_<documentId>"
  // into the table. Each key goes in one transaction, ids already stored are
  // skipped, and the key is removed only after the commit; a key that cannot be
  // moved is logged and stays for the next start. Moved snapshots are manual.
  void migrateFromSharedPreferences(PreferenceStore& preferences);

 private:
  database::AppDatabase* db_;
};

}  // namespace tellwick::binder
