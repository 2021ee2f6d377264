#pragma once

// A bench's database: a new encrypted file in a temporary folder with every
// table, then the application's open steps (its indexes among them), which a
// database made over a bare connection does not run by itself. A bench that
// measures reads the application makes needs those indexes to measure them.

#include <QTemporaryDir>
#include <memory>
#include <string>

#include "core/database/app_database.h"
#include "core/database/migrations/migration_handler.h"
#include "core/database/tables/table_base.h"
#include "platform/sql/database.h"

namespace tellwick::bench {

struct AppLibrary {
  QTemporaryDir dir;
  std::unique_ptr<sql::Database> connection;
  std::unique_ptr<database::AppDatabase> db;
  // Why it did not open or fill; empty while all went well.
  std::string error;

  explicit AppLibrary(const char* fileName) {
    auto opened = sql::Database::open(dir.filePath(fileName), std::string(kKey));
    if (!opened) {
      error = opened.error().describe();
      return;
    }
    connection = std::move(opened).value();
    db = std::make_unique<database::AppDatabase>(*connection);
    for (const database::TableBase* table : db->allTables()) (void)table->createTable();
    if (!database::runBeforeOpenSequence(*db)) error = "the open sequence failed";
  }

 private:
  static constexpr const char* kKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ";
};

}  // namespace tellwick::bench
