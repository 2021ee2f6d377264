// Start-up's care for files that may hold the writer's only copy: finishing a
// conversion that stopped between its two moves, telling our own older files
// from another program's, and moving an unreadable file aside only after the
// rows it still holds are copied into the new file.

#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/app_database_tables.h"
#include "core/database/migrations/legacy_table_repair.h"
#include "core/database/migrations/migration_handler.h"
#include "core/database/search/search_index.h"
#include "core/database/synced_table_registry.h"
#include "core/database/tables/table_info.h"
#include "core/sync/database_file_set.h"
#include "core/sync/database_set_aside.h"
#include "core/sync/library_page_scan.h"
#include "core/sync/sync_schema.h"
#include "core/sync/sync_service.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace tellwick::sync {

namespace {

void rescueLog(const std::string& line) { logDebug(QString::fromStdString(line)); }

const database::TableInfo* rescueTableInfo(const std::string& name) {
  for (const database::TableInfo* info : database::allTableInfos()) {
    if (info->sqlName == name) return info;
  }
  return nullptr;
}

std::vector<std::string> rescueColumnsOf(sql::Database& db, const std::string& table) {
  std::vector<std::string> columns;
  auto info = db.select("PRAGMA table_info(" + sql::quoteIdentifier(table) + ")");
  if (!info) return columns;
  for (const sql::Row& row : info.value()) columns.push_back(row["name"].asText());
  return columns;
}

std::vector<std::string> rescueTableNames(sql::Database& db) {
  std::vector<std::string> names;
  auto rows = db.select("SELECT name FROM sqlite_master WHERE type = 'table'");
  if (!rows) return names;
  for (const sql::Row& row : rows.value()) names.push_back(row["name"].asText());
  return names;
}

// Every library of ours has had these two since its first version.
constexpr const char* kIdentifyingTables[] = {"projects", "documents"};

bool isCompendiumLinkTable(const std::string& name) {
  return name == "compendium_links" || name == "compendium_links_stale";
}

// Most of the table's columns are columns of our table of that name.
bool laidOutLikeOurs(const database::TableInfo& info, const std::vector<std::string>& columns) {
  if (columns.empty()) return false;
  int known = 0;
  for (const std::string& column : columns) known += info.indexOfSqlName(column) ? 1 : 0;
  return 2 * known > static_cast<int>(columns.size());
}

// Copies what the page scan finds of our tables into the new library.
void salvageByPageScan(sql::Database& target, const QString& source, const std::optional<std::string>& keyMaterial,
                       const std::function<bool(const std::string&)>& isOurs,
                       const std::function<bool(const std::string&)>& wantedTable,
                       const std::function<void(const std::string&, int)>& count) {
  ScanLayouts layouts;
  for (const std::string& table : rescueTableNames(target)) {
    if (!isOurs(table)) continue;
    auto info = target.select("PRAGMA table_info(" + sql::quoteIdentifier(table) + ")");
    if (!info) continue;
    int keys = 0;
    for (const sql::Row& column : info.value()) keys += column["pk"].asInt() > 0 ? 1 : 0;
    std::vector<ScanColumn>& columns = layouts[table];
    for (const sql::Row& column : info.value()) {
      std::string type = column["type"].asText();
      for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      columns.push_back({column["name"].asText(), type, keys == 1 && column["pk"].asInt() == 1 && type == "INTEGER"});
    }
  }
  const std::map<std::string, ScannedTable> scanned = scanLibraryPages(source, keyMaterial, layouts);
  for (const auto& entry : scanned) {
    const std::string& table = entry.first;
    const ScannedTable& found = entry.second;
    if (!wantedTable(table)) continue;
    std::set<std::string> wanted;
    for (const ScanColumn& column : layouts.at(table)) wanted.insert(column.name);
    int copied = 0;
    (void)target.transaction([&]() -> Result<void, sql::SqlError> {
      for (const std::vector<sql::Value>& row : found.rows) {
        std::string columns;
        std::string marks;
        std::vector<sql::Value> values;
        for (std::size_t i = 0; i < row.size(); ++i) {
          if (!wanted.contains(found.columns[i])) continue;
          columns += (columns.empty() ? "" : ", ") + sql::quoteIdentifier(found.columns[i]);
          marks += marks.empty() ? "?" : ", ?";
          values.push_back(row[i]);
        }
        if (columns.empty()) continue;
        if (target.execute("INSERT OR IGNORE INTO " + sql::quoteIdentifier(table) + " (" + columns + ") VALUES (" +
                               marks + ")",
                           values) &&
            target.changes() > 0) {
          ++copied;
        }
      }
      return {};
    });
    rescueLog("Local DB: the page scan gave back " + std::to_string(copied) + " row(s) of " + table);
    count(table, copied);
  }
}

// The recovered projects' word counts come from the documents that came back
// (the stored count was of the whole book), and each is listed with them.
void summarizeRecoveredProjects(sql::Database& target, DatabaseSetAside& counts) {
  const char* live = "COALESCE(d.is_deleted, 0) = 0";
  if (auto counted = target.execute(
          std::string("UPDATE projects SET current_word_count = (SELECT COALESCE(SUM(d.word_count), 0) FROM documents d "
                      "WHERE d.project_id = projects.id AND ") +
          live + " AND COALESCE(d.include_in_compile, 1) = 1)");
      !counted) {
    rescueLog("Local DB: the recovered projects' word counts were not recomputed: " + counted.error().message);
  }
  auto listed = target.select(std::string("SELECT p.title AS title, COUNT(d.id) AS documents FROM projects p "
                                          "LEFT JOIN documents d ON d.project_id = p.id AND ") +
                              live + " GROUP BY p.id ORDER BY p.title COLLATE NOCASE, p.id");
  if (!listed) return;
  for (const sql::Row& row : listed.value()) {
    const QString title = row["title"].isNull() ? QString() : QString::fromStdString(row["title"].asText());
    counts.recoveredProjects.emplace_back(title, static_cast<int>(row["documents"].asInt()));
  }
}

}  // namespace

DatabaseFileOrigin inspectPlaintextDatabaseFile(const QString& path) {
  sql::OpenOptions options;
  options.readOnly = true;
  options.immutable = true;  // a WAL file of another program gets no journal files of ours
  auto opened = sql::Database::open(path, std::nullopt, options);
  if (!opened) return DatabaseFileOrigin::unknown;
  return databaseOriginOf(*opened.value());
}

DatabaseFileOrigin databaseOriginOf(sql::Database& db) {
  // A library of ours: the sync layer's own tables, or (from before them)
  // tables that all carry our names, with projects and documents laid out
  // like ours, or a plain table of our older versions' own, or several of
  // our tables. One lookalike table proves nothing: other programs have a
  // "documents" or a "tags" table too.
  bool anyTable = false;
  bool otherNames = false;
  int laidOut = 0;
  bool olderOwn = false;
  std::set<std::string> identifying(std::begin(kIdentifyingTables), std::end(kIdentifyingTables));
  for (const std::string& table : rescueTableNames(db)) {
    if (table.starts_with("sqlite_")) continue;
    anyTable = true;
    if (table == database::kSyncedTablesRegistry || table == database::kUploadQueueTable) {
      return DatabaseFileOrigin::ours;
    }
    if (table.starts_with("_backup_")) continue;  // what our own recovery keeps
    if (database::SearchIndex::isIndexTable(table)) continue;  // made again wherever it is missing
    if (isCompendiumLinkTable(table)) continue;                 // so is the compendium's link index
    const database::TableInfo* info = rescueTableInfo(table);
    if (!info) {
      otherNames = true;
      continue;
    }
    if (!laidOutLikeOurs(*info, rescueColumnsOf(db, table))) continue;
    ++laidOut;
    identifying.erase(table);
    olderOwn = olderOwn || database::isLegacyRebuildTable(table);
  }
  if (!otherNames && (identifying.empty() || olderOwn || laidOut >= 2)) return DatabaseFileOrigin::ours;
  return anyTable ? DatabaseFileOrigin::otherApplication : DatabaseFileOrigin::unknown;
}

Result<void, SyncError> SyncService::finishInterruptedConversion(const QString& path,
                                                                 const std::optional<std::string>& keyMaterial) {
  if (fileOps->exists(path)) return {};
  const QString backup = plaintextBackupPath(path);
  const QString temp = encryptedMigrationTempPath(path);
  const bool hasBackup = fileOps->exists(backup);
  const bool hasTemp = fileOps->exists(temp);
  if (!hasBackup && !hasTemp) return {};
  rescueLog("Local DB: finishing a conversion that was interrupted between its moves");

  // Journal files still at the path belong to the plaintext file that moved first.
  if (hasBackup) {
    for (const char* suffix : {"-wal", "-shm"}) {
      const QString left = path + QLatin1String(suffix);
      const QString into = backup + QLatin1String(suffix);
      if (QFileInfo::exists(left) && !QFileInfo::exists(into)) {
        if (auto moved = fileOps->rename(left, into); !moved) return moved;
      }
    }
  }

  if (hasTemp && keyMaterial && encryptedDatabaseFactory) {
    std::vector<MovedDatabaseArtifact> moves;
    if (auto moved = moveDatabaseArtifacts(*fileOps, temp, path, moves); !moved) {
      if (auto undo = restoreMovedArtifacts(*fileOps, moves)) return fail(SyncError{*undo, "undo of the copy's move"});
      return moved;
    }
    DatabaseOpenAttempt check = tryOpenEncryptedDatabase(*keyMaterial, path, /*attemptConflictResolution=*/false);
    if (check.database) {
      closeQuietly(check.database.get());
      return {};  // the open that follows deletes the backup once it opens the file
    }
    rescueLog("Local DB: the interrupted conversion's copy does not open with the key: " + check.failureReason);
    if (!hasBackup) {
      // The only copy there is: kept beside the path, never deleted.
      std::vector<MovedDatabaseArtifact> aside;
      const QString target = setAsidePath(path, QString::fromLatin1(kUnreadableSetAsideLabel));
      return moveDatabaseArtifacts(*fileOps, path, target, aside);
    }
    std::vector<MovedDatabaseArtifact> back;
    if (auto returned = moveDatabaseArtifacts(*fileOps, path, temp, back); !returned) return returned;
  }

  if (hasBackup) {
    if (auto restored = restoreDatabaseBackup(*fileOps, backup, path)) {
      return fail(SyncError{kFileSystemErrorType, "could not put the plaintext backup back: " + *restored});
    }
    rescueLog("Local DB: the plaintext backup is back at the database path");
    return {};
  }
  // Only an encrypted copy and no key to try it with: nothing may be made at the path now.
  return fail(SyncError{kDatabaseKeyUnavailableErrorType,
                        "An encrypted copy of the local database waits to be put in place, but its key is not "
                        "available. No file was changed."});
}

DatabaseSetAside SyncService::salvageInto(sql::Database& target, const QString& source,
                                          const std::optional<std::string>& keyMaterial) {
  DatabaseSetAside counts;
  // Journal files our reads make beside the set-aside copy go again after them.
  std::vector<QString> madeByReading;
  for (const char* suffix : {"-wal", "-shm"}) {
    if (!QFileInfo::exists(source + QLatin1String(suffix))) madeByReading.push_back(source + QLatin1String(suffix));
  }
  std::unique_ptr<sql::Database> from;
  sql::OpenOptions options;
  options.readOnly = true;
  options.tolerateDamage = true;
  if (keyMaterial && !keyMaterial->empty()) {
    if (auto opened = sql::Database::open(source, *keyMaterial, options)) from = std::move(opened).value();
  }
  if (!from) {
    if (auto opened = sql::Database::open(source, std::nullopt, options)) from = std::move(opened).value();
  }
  {
    // The local-only tables too, so their rows have somewhere to go.
    database::AppDatabase plain(target);
    (void)database::ensureLocalOnlyTables(plain);
  }
  const std::vector<std::string> present = rescueTableNames(target);
  const std::set<std::string> targetTables(present.begin(), present.end());
  // Our tables: the typed ones and the synced ones without a typed class.
  const auto isOurs = [&](const std::string& table) {
    return (rescueTableInfo(table) || powerSyncSchema().table(table)) && targetTables.contains(table);
  };
  const auto count = [&counts](const std::string& table, int copied) {
    if (table == "projects") counts.projectsRecovered += copied;
    if (table == "documents") counts.documentsRecovered += copied;
    counts.rowsRecovered += copied;
  };
  const std::vector<std::string> tables = from ? rescueTableNames(*from) : std::vector<std::string>{};
  // Tables the file's schema no longer lists, or whose read stopped at a
  // damaged page: their rows may still be on pages of their own.
  std::set<std::string> incomplete;
  for (const std::string& table : present) {
    if (isOurs(table)) incomplete.insert(table);
  }
  for (const std::string& table : tables) {
    if (!isOurs(table)) continue;
    incomplete.erase(table);
    std::set<std::string> wanted;
    for (const std::string& column : rescueColumnsOf(target, table)) wanted.insert(column);
    std::string columns;
    std::string marks;
    for (const std::string& column : rescueColumnsOf(*from, table)) {
      if (!wanted.contains(column)) continue;
      columns += (columns.empty() ? "" : ", ") + sql::quoteIdentifier(column);
      marks += marks.empty() ? "?" : ", ?";
    }
    if (columns.empty()) continue;
    const std::string insert =
        "INSERT OR IGNORE INTO " + sql::quoteIdentifier(table) + " (" + columns + ") VALUES (" + marks + ")";
    int copied = 0;
    Result<void, sql::SqlError> read;
    (void)target.transaction([&]() -> Result<void, sql::SqlError> {
      // Stops at the first damaged page of the table; what came before is kept.
      read = from->selectEach("SELECT " + columns + " FROM " + sql::quoteIdentifier(table), {},
                              [&](const sql::Row& row) {
                                if (target.execute(insert, row.values()) && target.changes() > 0) ++copied;
                              });
      return {};
    });
    if (!read) {
      rescueLog("Local DB: reading " + table + " stopped at a damaged part of the file");
      incomplete.insert(table);
    }
    count(table, copied);
  }
  from.reset();
  for (const QString& file : madeByReading) {
    const QFileInfo made(file);
    // A journal of ours is empty: reads write nothing into it.
    if (made.exists() && (file.endsWith(QLatin1String("-shm")) || made.size() == 0)) QFile::remove(file);
  }
  if (!incomplete.empty()) {
    rescueLog("Local DB: " + std::to_string(incomplete.size()) + " table(s) not read whole" +
              (tables.empty() ? " (the schema cannot be read)" : "") + "; reading the pages one by one");
    salvageByPageScan(target, source, keyMaterial, isOurs,
                      [&](const std::string& table) { return incomplete.contains(table); }, count);
  }
  rescueLog("Local DB: recovered " + std::to_string(counts.rowsRecovered) + " row(s) from the set-aside file");
  if (counts.projectsRecovered > 0) summarizeRecoveredProjects(target, counts);
  return counts;
}

Result<std::unique_ptr<SyncDatabase>, SyncError> SyncService::setAsideAndStartFresh(
    const QString& path, SetAsideCause cause, const std::optional<std::string>& keyMaterial) {
  const QString aside = setAsidePath(path, QString::fromLatin1(cause == SetAsideCause::otherApplication
                                                                   ? kForeignSetAsideLabel
                                                                   : kUnreadableSetAsideLabel));
  bool movedAside = false;
  if (fileOps->exists(path)) {
    std::vector<MovedDatabaseArtifact> moves;
    if (auto moved = moveDatabaseArtifacts(*fileOps, path, aside, moves); !moved) {
      rescueLog("Could not set the unreadable database files aside: " + moved.error().describe());
      // A fresh file must never go over one that could not be moved.
      if (fileOps->exists(path)) return fail(moved.error());
    } else {
      movedAside = true;
    }
  }
  const bool encrypted = keyMaterial && !keyMaterial->empty() && encryptedDatabaseFactory;
  Result<std::unique_ptr<SyncDatabase>, SyncError> fresh = fail(SyncError::state("no database factory"));
  {
    std::unique_ptr<SyncDatabase> handle;
    try {
      handle = encrypted ? encryptedDatabaseFactory(powerSyncSchema(), path, *keyMaterial)
                         : plaintextDatabaseFactory(powerSyncSchema(), path);
    } catch (...) {
      handle.reset();
    }
    if (handle) {
      if (auto initialized = handle->initialize(); initialized) {
        fresh = std::move(handle);
      } else {
        closeQuietly(handle.get());
        fresh = fail(initialized.error());
      }
    } else {
      fresh = fail(SyncError::state("the database factory gave no handle"));
    }
  }
  if (!fresh) {
    rescueLog("PowerSync database reset also failed: " + fresh.error().describe());
    return fresh;
  }
  rescueLog("PowerSync recovered via database reset");
  if (movedAside) {
    DatabaseSetAside report;
    if (cause == SetAsideCause::unreadable) report = salvageInto(fresh.value()->connection(), aside, keyMaterial);
    report.cause = cause;
    report.originalPath = path;
    report.setAsidePath = aside;
    databaseSetAside_ = report;
  }
  startedEncryptedAfterReset_ = encrypted;
  return fresh;
}

}  // namespace tellwick::sync
