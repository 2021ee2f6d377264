/*
 * Mends rows of the two board tables in place, with plain SQL put together from small rule tables.
 * Each public repair hands one table description to repair(), which checks that the table exists,
 * reads its columns and runs mendRows() in a transaction with upload recording off. Rows that
 * cannot be identified or placed are deleted first, then each rule fills one column where its
 * condition holds. The two error tests tell callers which read failures call for a repair and
 * another read.
 */
#include "core/database/migrations/board_pin_repair.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/local_only_writes.h"
#include "core/database/migrations/schema_lookup.h"
#include "platform/sql/database.h"

namespace tellwick::database {

namespace {

// All three texts are pasted into SQL as they stand, so a text value carries its own quotes. The
// condition serves twice: as one part of the count and as the WHERE of the column's own UPDATE.
struct PinRepairRule {
  const char* column;
  const char* condition;
  const char* value;
};

// The order counts for a row with neither time stamp: created_at first takes the current time,
// then the updated_at rule copies it, so both end up equal.
constexpr PinRepairRule kBoardRules[] = {
    {"title", "title IS NULL OR TRIM(title) = ''", "'Untitled'"},
    {"description", "description IS NULL", "''"},
    {"sort_order", "sort_order IS NULL", "0"},
    {"view_mode", "view_mode IS NULL OR TRIM(view_mode) = ''", "'masonry'"},
    {"created_at", "created_at IS NULL", "COALESCE(created_at, updated_at, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"},
    {"updated_at", "updated_at IS NULL", "COALESCE(updated_at, created_at, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"},
};

constexpr PinRepairRule kPinRules[] = {
    {"caption", "caption IS NULL", "''"},
    {"notes", "notes IS NULL", "''"},
    {"sort_order", "sort_order IS NULL", "0"},
    {"z_index", "z_index IS NULL", "0"},
    {"rotation", "rotation IS NULL", "0.0"},
    {"created_at", "created_at IS NULL", "COALESCE(created_at, updated_at, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"},
    {"updated_at", "updated_at IS NULL", "COALESCE(updated_at, created_at, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"},
};

struct RepairedTable {
  const char* table;
  const char* ownerColumn;  // rows without it are deleted
  std::vector<PinRepairRule> rules;
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A table that refuses writes (a view) is left as it is.
bool isUnwritable(const sql::SqlError& error) {
  // This relies on the wording of SQLite's message; if that changed, a view would turn from a
  // skipped table into a failed repair.
  const std::string text = lower(error.message);
  return text.find("cannot modify") != std::string::npos || text.find("is a view") != std::string::npos;
}

Result<void, sql::SqlError> mendRows(sql::Database& db, const RepairedTable& target, const std::set<std::string>& present) {
  const std::string table = target.table;
  if (present.contains("id")) {
    if (auto r = db.execute("DELETE FROM " + table + " WHERE id IS NULL OR TRIM(id) = ''"); !r) return r;
  }
  if (present.contains(target.ownerColumn)) {
    const std::string owner = target.ownerColumn;
    if (auto r = db.execute("DELETE FROM " + table + " WHERE " + owner + " IS NULL OR TRIM(" + owner + ") = ''"); !r) {
      return r;
    }
  }
  std::vector<const PinRepairRule*> rules;
  std::string conditions;
  for (const PinRepairRule& rule : target.rules) {
    // A rule for a column the table lacks would make the joined count fail for the other rules
    // too.
    if (!present.contains(rule.column)) continue;
    rules.push_back(&rule);
    conditions += (conditions.empty() ? "" : " OR ") + std::string(rule.condition);
  }
  if (conditions.empty()) return {};
  // One count over all conditions spares a table with nothing missing an UPDATE for each rule.
  auto counted = db.selectOne("SELECT COUNT(*) AS cnt FROM " + table + " WHERE " + conditions);
  if (!counted) return fail(counted.error());
  if (!counted.value() || (*counted.value())["cnt"].asInt() == 0) return {};  // a NULL count reads as 0
  for (const PinRepairRule* rule : rules) {
    if (auto r = db.execute("UPDATE " + table + " SET " + rule->column + " = " + rule->value + " WHERE " +
                            rule->condition);
        !r) {
      return r;
    }
  }
  return {};
}

Result<void, DatabaseError> repair(AppDatabase& app, const RepairedTable& target) {
  sql::Database& db = app.connection();
  auto exists = tableExists(db, target.table);
  if (!exists) return fail(exists.error());
  if (!exists.value()) return {};
  auto columns = tableColumns(db, target.table);
  if (!columns) return fail(columns.error());
  if (columns.value().empty()) return {};
  // Opened before the transaction and closed after it on every way out, so the deletes and updates
  // all fall inside.
  LocalOnlyWriteScope localOnly(app.localOnlyWrites());
  auto done = db.transaction([&] { return mendRows(db, target, columns.value()); });
  if (done || isUnwritable(done.error())) return {};
  return fail(DatabaseError(done.error()));
}

// The fragments must be lower case: the text they are looked for in is lowered first, so one with
// a capital would never match.
constexpr std::string_view kNullReadTexts[] = {
    "null check operator used on a null value", "type 'null' is not a subtype", "cannot read properties of null",
    "cannot read property", "null is not an object",
};

}  // namespace

Result<void, DatabaseError> repairBoardsTableDefaults(AppDatabase& db) {
  static const RepairedTable boards{"idea_boards", "project_id", {std::begin(kBoardRules), std::end(kBoardRules)}};
  return repair(db, boards);
}

Result<void, DatabaseError> repairPinsTableDefaults(AppDatabase& db) {
  static const RepairedTable pins{"idea_board_pins", "board_id", {std::begin(kPinRules), std::end(kPinRules)}};
  return repair(db, pins);
}

bool isBoardNullabilityReadError(const DatabaseError& error) {
  return error.is<NullValueError>() || isBoardNullabilityReadErrorText(error.message());
}

bool isBoardNullabilityReadErrorText(const std::string& text) {
  const std::string lowered = lower(text);
  return std::any_of(std::begin(kNullReadTexts), std::end(kNullReadTexts),
                     [&](std::string_view fragment) { return lowered.find(fragment) != std::string::npos; });
}

Result<void, DatabaseError> runBoardAndPinRepairs(AppDatabase& db) {
  if (auto boards = repairBoardsTableDefaults(db); !boards) return boards;
  return repairPinsTableDefaults(db);
}

}  // namespace tellwick::database
