#pragma once

// The synced-table schema: which tables the sync layer keeps and mirrors to
// the backend. Each table has an implicit "id" text key besides its listed
// columns, which are text, integer or real only, without defaults or checks.

#include <string>
#include <vector>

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

  const SyncColumn* column(const std::string& columnName) const;
};

struct SyncSchema {
  std::vector<SyncTable> tables;

  bool empty() const { return tables.empty(); }
  const SyncTable* table(const std::string& tableName) const;
};

const char* sqlTypeOf(SyncColumnType type);

// Every synced table of the typed database, in its fixed order, with the
// columns the backend has beyond the typed tables (projects.settings_json and
// the export-preset fields) and the document_tags index.
const SyncSchema& powerSyncSchema();

// The tables that older versions created as plain tables of their own, in
// the order their recovery handles them.
const std::vector<std::string>& schemaConflictTables();

}  // namespace tellwick::sync
