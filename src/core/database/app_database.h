#pragma once

// The application's typed database over one open connection. It holds one
// table object per table (made on first use of its getter, then kept) and the
// mapped watches its tables hand out. Opening, migration and the query groups
// build on it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/database/app_database_tables.h"
#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::sql {
class Database;
}

namespace tellwick::database {

namespace detail {
struct WatchBridge;
}

class LocalOnlyWrites;

class AppDatabase : public AppDatabaseTables {
 public:
  static constexpr int kSchemaVersion = 41;

  // The connection must outlive the database object.
  explicit AppDatabase(sql::Database& connection);
  ~AppDatabase();
  AppDatabase(const AppDatabase&) = delete;
  AppDatabase& operator=(const AppDatabase&) = delete;

  // Over the sync layer's connection: the migration strategy (schema version,
  // before-open repairs, local-only tables) runs at the first use of the
  // connection. Repairs switch upload recording off through `localOnlyWrites`
  // (may be null). Defined in app_database_open.cpp.
  static std::unique_ptr<AppDatabase> powersync(sql::Database& connection, LocalOnlyWrites* localOnlyWrites);

  // Over the sync layer's connection, when the migration strategy already
  // ran on another connection to the same file (a worker's): its outcome is
  // this database's open, kept as ensureOpen() keeps its own.
  static std::unique_ptr<AppDatabase> powersyncOpened(sql::Database& connection, LocalOnlyWrites* localOnlyWrites,
                                                      const Result<void, DatabaseError>& outcome);

  int schemaVersion() const { return kSchemaVersion; }

  // Runs the migration strategy first when it has not run yet.
  sql::Database& connection() const;

  // Runs the migration strategy once; later calls give its outcome again, so
  // a failed open keeps failing with the same error.
  Result<void, DatabaseError> ensureOpen() const;
  LocalOnlyWrites* localOnlyWrites() const { return localOnlyWrites_; }

  // Told (rows mended so far, rows to mend) while an open-time repair
  // rewrites old rows, batch by batch, so a start can say how far it is.
  // Called between statements; it must not use this database.
  using RepairProgress = std::function<void(std::int64_t done, std::int64_t total)>;
  void setRepairProgress(RepairProgress progress) { repairProgress_ = std::move(progress); }
  void reportRepairProgress(std::int64_t done, std::int64_t total) const {
    if (repairProgress_) repairProgress_(done, total);
  }

  // Asked between an open-time repair's batches (from the thread that runs
  // it): true ends the repair there, each batch before it committed whole.
  void setStopRequested(std::function<bool()> stop) { stopRequested_ = std::move(stop); }
  bool stopRequested() const { return stopRequested_ && stopRequested_(); }

  // Keeps a mapped watch alive as long as the database (see TableBase::watch).
  void keepWatchBridge(std::unique_ptr<detail::WatchBridge> bridge);

 private:
  enum class OpenState { none, pending, opening, open, failed };

  sql::Database* connection_;
  LocalOnlyWrites* localOnlyWrites_ = nullptr;
  RepairProgress repairProgress_;
  std::function<bool()> stopRequested_;
  mutable OpenState openState_ = OpenState::none;  // none: a plain database without the strategy
  mutable std::optional<DatabaseError> openFailure_;
  std::vector<std::unique_ptr<detail::WatchBridge>> watchBridges_;
};

}  // namespace tellwick::database
