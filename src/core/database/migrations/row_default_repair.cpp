#include "core/database/migrations/row_default_repair.h"

#include <algorithm>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/local_only_writes.h"
#include "core/database/migrations/schema_lookup.h"
#include "platform/sql/database.h"
#include "platform/time/date_time.h"

namespace tellwick::database {

namespace {

struct Rule {
  const char* column;
  const char* condition;
  const char* value;
};

constexpr Rule kProjectRules[] = {
    {"project_type", "project_type IS NULL OR TRIM(project_type) = ''", "'general'"},
    {"current_word_count", "current_word_count IS NULL", "0"},
    {"status", "status IS NULL OR TRIM(status) = ''", "'active'"},
    {"created_at", "created_at IS NULL", "COALESCE(created_at, updated_at, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"},
    {"updated_at", "updated_at IS NULL", "COALESCE(updated_at, created_at, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"},
};

// is_folder comes before the two rules that read it.
constexpr Rule kDocumentRules[] = {
    {"title", "title IS NULL OR TRIM(title) = ''", "'Untitled'"},
    {"content", "content IS NULL", "''"},
    {"content_version", "content_version IS NULL", "0"},
    {"content_markdown", "content_markdown IS NULL", "''"},
    {"sort_order", "sort_order IS NULL", "0"},
    {"depth", "depth IS NULL", "0"},
    {"is_expanded", "is_expanded IS NULL", "1"},
    {"is_folder", "is_folder IS NULL", "0"},
    {"include_in_compile", "include_in_compile IS NULL", "CASE WHEN COALESCE(is_folder, 0) = 1 THEN 0 ELSE 1 END"},
    {"document_type", "document_type IS NULL OR TRIM(document_type) = ''",
     "CASE WHEN COALESCE(is_folder, 0) = 1 THEN 'folder' ELSE 'chapter' END"},
    {"status", "status IS NULL OR TRIM(status) = ''", "'draft'"},
    {"word_count", "word_count IS NULL", "0"},
    {"character_count", "character_count IS NULL", "0"},
    {"local_version", "local_version IS NULL", "1"},
    {"is_deleted", "is_deleted IS NULL", "0"},
    {"created_at", "created_at IS NULL", "COALESCE(created_at, updated_at, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"},
    {"updated_at", "updated_at IS NULL", "COALESCE(updated_at, created_at, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"},
    {"metadata_json", "metadata_json IS NULL", "'{}'"},
};

Result<void, DatabaseError> runRepairStatement(sql::Database& db, const std::string& statement,
                                const std::vector<sql::Value>& args = {}) {
  auto done = db.execute(statement, args);
  if (!done) return fail(DatabaseError(done.error()));
  return {};
}

Result<std::int64_t, DatabaseError> count(sql::Database& db, const std::string& statement) {
  auto row = db.selectOne(statement);
  if (!row) return fail(DatabaseError(row.error()));
  return row.value() ? (*row.value())["cnt"].asInt() : std::int64_t{0};  // a NULL count reads as 0
}

std::string joined(const std::vector<Rule>& rules) {
  std::string conditions;
  for (const Rule& rule : rules) conditions += (conditions.empty() ? "" : " OR ") + std::string(rule.condition);
  return conditions;
}

sql::SqlError stoppedError() {
  constexpr int kInterrupted = 9;  // SQLite's SQLITE_INTERRUPT
  return sql::SqlError{kInterrupted, kInterrupted, "the repair was stopped before it ended", 0};
}

// Rows rewritten per statement: small enough that the progress moves often,
// large enough that the statements cost nothing beside the rows.
constexpr std::int64_t kMendBatchRows = 500;

// One pass over the rows that need any default: each row is rewritten once
// with every missing value set (a pass per column rewrote large rows many
// times). All values read the row as it was; the defaults that read another
// column (is_folder, the two times) give the same values that way. The pass
// goes in batches of rows, each followed by a progress report; a mended row
// no longer matches, so each batch takes the next ones.
Result<void, DatabaseError> mend(AppDatabase& db, const char* table, const std::vector<Rule>& rules,
                                 std::int64_t total) {
  sql::Database& connection = db.connection();
  std::string set;
  for (const Rule& rule : rules) {
    set += (set.empty() ? "" : ", ") + std::string(rule.column) + " = CASE WHEN " + rule.condition + " THEN " +
           rule.value + " ELSE " + rule.column + " END";
  }
  const std::string statement = std::string("UPDATE ") + table + " SET " + set + " WHERE rowid IN (SELECT rowid FROM " +
                                table + " WHERE " + joined(rules) + " LIMIT " + std::to_string(kMendBatchRows) + ")";
  std::int64_t done = 0;
  db.reportRepairProgress(0, total);
  // Bounded by the count: rows that some writer keeps broken cannot hold the open.
  for (std::int64_t batches = total / kMendBatchRows + 1; batches > 0; --batches) {
    // Each batch is one statement, whole or not at all; the rest waits for the next start.
    if (db.stopRequested()) return fail(DatabaseError(stoppedError()));
    auto ran = connection.execute(statement);
    if (!ran) return fail(DatabaseError(ran.error()));
    const std::int64_t changed = connection.changes();
    done += changed;
    db.reportRepairProgress(std::min(done, total), total);
    if (changed < kMendBatchRows || done >= total) break;
  }
  return {};
}

// The partial index of a table's rows that need mending. Its name carries
// the condition's columns: another set makes another index.
std::string mendIndexStatement(const std::string& table, const std::string& condition) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : condition) hash = (hash ^ c) * 16777619u;
  return "CREATE INDEX IF NOT EXISTS tellwick_" + table + "_to_mend_" + std::to_string(hash) + " ON " + table +
         "(id) WHERE " + condition;
}

}  // namespace

Result<void, DatabaseError> repairProjectsTableDefaults(AppDatabase& db) {
  sql::Database& connection = db.connection();
  auto exists = tableExists(connection, "projects");
  if (!exists) return fail(exists.error());
  if (!exists.value()) return {};
  const std::vector<Rule> rules(std::begin(kProjectRules), std::end(kProjectRules));
  const std::string condition = joined(rules);
  // As for documents below: the count at every open (and every load of the
  // home) reads a partial index of the rows to mend, not every project row.
  if (auto columns = tableColumns(connection, "projects"); columns && columns.value().contains("id")) {
    if (auto made = runRepairStatement(connection, mendIndexStatement("projects", condition)); !made) return made;
  }
  auto broken = count(connection, "SELECT COUNT(*) AS cnt FROM projects WHERE " + condition);
  if (!broken) return fail(broken.error());
  if (broken.value() == 0) return {};
  LocalOnlyWriteScope localOnly(db.localOnlyWrites());
  return mend(db, "projects", rules, broken.value());
}

Result<void, DatabaseError> repairDocumentsTableDefaults(AppDatabase& db) {
  sql::Database& connection = db.connection();
  auto exists = tableExists(connection, "documents");
  if (!exists) return fail(exists.error());
  if (!exists.value()) return {};
  auto columns = tableColumns(connection, "documents");
  if (!columns) return fail(columns.error());
  const std::set<std::string>& present = columns.value();
  if (present.empty()) return {};

  LocalOnlyWriteScope localOnly(db.localOnlyWrites());
  // Each delete reads a partial index of exactly its rows, not the whole table.
  if (present.contains("id")) {
    if (auto made = runRepairStatement(connection,
                        "CREATE INDEX IF NOT EXISTS tellwick_documents_without_id ON documents(id) "
                        "WHERE id IS NULL OR TRIM(id) = ''");
        !made) {
      return made;
    }
    if (auto deleted = runRepairStatement(connection, "DELETE FROM documents WHERE id IS NULL OR TRIM(id) = ''"); !deleted) {
      return deleted;
    }
  }
  if (present.contains("project_id")) {
    if (present.contains("id")) {
      if (auto made = runRepairStatement(connection,
                          "CREATE INDEX IF NOT EXISTS tellwick_documents_without_project ON documents(id) "
                          "WHERE project_id IS NULL OR TRIM(project_id) = ''");
          !made) {
        return made;
      }
    }
    if (auto deleted = runRepairStatement(connection, "DELETE FROM documents WHERE project_id IS NULL OR TRIM(project_id) = ''");
        !deleted) {
      return deleted;
    }
  }

  const bool hasFolderFlag = present.contains("is_folder");
  std::vector<Rule> rules;
  for (const Rule& rule : kDocumentRules) {
    if (!present.contains(rule.column)) continue;
    Rule kept = rule;
    // Without is_folder every row counts as a document.
    if (!hasFolderFlag && std::string(rule.column) == "include_in_compile") kept.value = "1";
    if (!hasFolderFlag && std::string(rule.column) == "document_type") kept.value = "'chapter'";
    rules.push_back(kept);
  }
  if (rules.empty()) return {};
  const std::string condition = joined(rules);
  // The rows that need mending are kept in a partial index, so the count at
  // every open reads that index instead of every document's whole text.
  // Its name carries the condition's columns: another set makes another index.
  if (present.contains("id")) {
    if (auto made = runRepairStatement(connection, mendIndexStatement("documents", condition)); !made) return made;
  }
  auto broken = count(connection, "SELECT COUNT(*) AS cnt FROM documents WHERE " + condition);
  if (!broken) return fail(broken.error());
  if (broken.value() == 0) return {};
  return mend(db, "documents", rules, broken.value());
}

namespace {

// A stored time: with a zone that instant, without one a local wall time.
std::optional<DateTime> scratchpadRowTime(const sql::Value& value) {
  if (value.isNull()) return std::nullopt;
  const std::string text = value.asText();
  if (auto parsed = DateTime::parseIso8601(text)) return parsed;
  return DateTime::fromSqlText(text);
}

}  // namespace

Result<void, DatabaseError> deduplicateScratchpadEntries(AppDatabase& db) {
  sql::Database& connection = db.connection();
  auto exists = tableExists(connection, "scratchpad_entries");
  if (!exists) return fail(exists.error());
  if (!exists.value()) return {};
  auto groups = connection.select(
      "SELECT project_id, COUNT(*) AS cnt FROM scratchpad_entries GROUP BY project_id HAVING COUNT(*) > 1");
  if (!groups) return fail(DatabaseError(groups.error()));

  LocalOnlyWriteScope localOnly(db.localOnlyWrites());
  for (const sql::Row& group : groups.value()) {
    const sql::Value& projectId = group["project_id"];
    if (projectId.isNull()) continue;  // entries without a project are never deleted
    // The newest by time, not by text: older versions stored local times without a zone.
    auto rows = connection.select("SELECT id, updated_at FROM scratchpad_entries WHERE project_id = ?", {projectId});
    if (!rows) return fail(DatabaseError(rows.error()));
    std::optional<sql::Value> newestId;
    std::optional<DateTime> newestTime;
    for (const sql::Row& row : rows.value()) {
      const auto time = scratchpadRowTime(row["updated_at"]);
      if (newestId && !(time && (!newestTime || time->isAfter(*newestTime)))) continue;
      newestId = row["id"];
      newestTime = time;
    }
    if (!newestId) continue;
    if (auto deleted = runRepairStatement(connection, "DELETE FROM scratchpad_entries WHERE project_id = ? AND id != ?",
                           {projectId, *newestId});
        !deleted) {
      return deleted;
    }
  }
  return {};
}

}  // namespace tellwick::database
