// Opening the typed database over the sync layer's connection: the schema
// version and the migration strategy, run once at the first use.

#include "core/database/app_database.h"
#include "core/database/migrations/migration_handler.h"
#include "platform/sql/database.h"

namespace tellwick::database {

std::unique_ptr<AppDatabase> AppDatabase::powersync(sql::Database& connection, LocalOnlyWrites* localOnlyWrites) {
  auto db = std::make_unique<AppDatabase>(connection);
  db->localOnlyWrites_ = localOnlyWrites;
  db->openState_ = OpenState::pending;
  return db;
}

std::unique_ptr<AppDatabase> AppDatabase::powersyncOpened(sql::Database& connection, LocalOnlyWrites* localOnlyWrites,
                                                          const Result<void, DatabaseError>& outcome) {
  auto db = std::make_unique<AppDatabase>(connection);
  db->localOnlyWrites_ = localOnlyWrites;
  if (outcome) {
    db->openState_ = OpenState::open;
  } else {
    db->openFailure_ = outcome.error();
    db->openState_ = OpenState::failed;
  }
  return db;
}

sql::Database& AppDatabase::connection() const {
  // The outcome is kept by ensureOpen(); statements that need it ask there.
  if (openState_ == OpenState::pending) (void)ensureOpen();
  return *connection_;
}

Result<void, DatabaseError> AppDatabase::ensureOpen() const {
  switch (openState_) {
    case OpenState::none:
    case OpenState::opening:  // the strategy's own statements
    case OpenState::open:
      return {};
    case OpenState::failed:
      return fail(*openFailure_);
    case OpenState::pending:
      break;
  }
  openState_ = OpenState::opening;
  auto opened = runMigrationStrategy(const_cast<AppDatabase&>(*this), migrationStrategy());
  if (!opened) {
    openFailure_ = opened.error();
    openState_ = OpenState::failed;
    return opened;
  }
  openState_ = OpenState::open;
  return {};
}

}  // namespace tellwick::database
