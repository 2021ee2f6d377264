#pragma once

// The synced-table schema: which tables the sync layer keeps and mirrors to
// the backend. Each table has an implicit "id" text key besides its listed
// columns, which are text, integer or real only, without defaults or checks.

#include <string>
#include <vector>

#include "platform/json/json_fwd.h"

namespace tellwick::sync {

enum class SyncColumnType { text, integer, real };

struct SyncColumn {
  std::string name;
  SyncColumnType type = SyncColumnType::text;
  friend bool operator==(const SyncColumn&, const SyncColumn&) = default;
};

struct SyncIndex {
  std::string name;
  std::vector<std::string> columns;
  friend bool operator==(const SyncIndex&, const SyncIndex&) = default;
};

struct SyncTable {
  std::string name;
  std::vector<SyncColumn> columns;  // without "id"
  std::vector<SyncIndex> indexes;
  // Columns of this device only: created with the table, never queued or uploaded.
  std::vector<SyncColumn> localColumns;

  const SyncColumn* column(const std::string& columnName) const;
  // The declared columns, then the local ones.
  std::vector<SyncColumn> storedColumns() const;
};

struct SyncSchema {
  std::vector<SyncTable> tables;

  bool empty() const { return tables.empty(); }
  const SyncTable* table(const std::string& tableName) const;
};

const char* sqlTypeOf(SyncColumnType type);

// The indexes the sync layer keeps for its own reads (a project's rows, a
// document's), beside the declared ones.
std::vector<SyncIndex> lookupIndexesOf(const SyncTable& table);

// The 47 synced tables in their fixed order, with the document_tags index.
const SyncSchema& powerSyncSchema();

// {"tables": [{"name", "columns": [{"name", "type"}], "indexes": [{"name",
// "columns"}], "local_columns": [...]}]}, types "text", "integer", "real".
Json schemaJson(const SyncSchema& schema);

// The tables that older versions created as plain tables of their own, in
// the order their recovery handles them.
const std::vector<std::string>& schemaConflictTables();

}  // namespace tellwick::sync
