#include "core/database/app_database.h"

#include "core/database/tables/table_base.h"

namespace tellwick::database {

AppDatabase::AppDatabase(sql::Database& connection) : AppDatabaseTables(*this), connection_(&connection) {}

// Watches go first: their streams end while the tables still exist.
AppDatabase::~AppDatabase() { watchBridges_.clear(); }

void AppDatabase::keepWatchBridge(std::unique_ptr<detail::WatchBridge> bridge) {
  watchBridges_.push_back(std::move(bridge));
}

}  // namespace tellwick::database
