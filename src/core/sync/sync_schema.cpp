#include "core/sync/sync_schema.h"

#include <algorithm>

#include "core/database/app_database_tables.h"
#include "core/database/tables/table_info.h"

namespace tellwick::sync {

namespace {

SyncColumnType syncTypeOf(database::ColumnKind kind) {
  switch (kind) {
    case database::ColumnKind::Integer:
    case database::ColumnKind::Boolean:
      return SyncColumnType::integer;
    case database::ColumnKind::Real:
      return SyncColumnType::real;
    case database::ColumnKind::Text:
    case database::ColumnKind::DateTime:
      return SyncColumnType::text;
  }
  return SyncColumnType::text;
}

void addMissing(SyncTable& table, std::vector<SyncColumn> extra) {
  for (auto& column : extra) {
    if (!table.column(column.name)) table.columns.push_back(std::move(column));
  }
}

SyncSchema build() {
  SyncSchema schema;
  for (const database::TableInfo* info : database::allTableInfos()) {
    if (!info->synced) continue;
    SyncTable table{std::string(info->sqlName), {}, {}};
    for (const database::ColumnInfo& column : info->columns) {
      if (column.sqlName == "id") continue;  // the implicit key
      table.columns.push_back({std::string(column.sqlName), syncTypeOf(column.kind)});
    }
    if (table.name == "projects") addMissing(table, {{"settings_json", SyncColumnType::text}});
    if (table.name == "export_presets") {
      addMissing(table, {{"description", SyncColumnType::text},
                         {"category", SyncColumnType::text},
                         {"is_built_in", SyncColumnType::integer},
                         {"is_default", SyncColumnType::integer},
                         {"icon_name", SyncColumnType::text}});
    }
    if (table.name == "document_tags") table.indexes.push_back({"document_tags_unique", {"document_id", "tag_id"}});
    // A project's rows, and a document's, are found without reading the whole table.
    for (const char* key : {"project_id", "document_id", "source_doc_id", "target_doc_id"}) {
      if (table.column(key)) table.indexes.push_back({"idx_" + table.name + "_" + key, {key}});
    }
    schema.tables.push_back(std::move(table));
  }
  return schema;
}

}  // namespace

const SyncColumn* SyncTable::column(const std::string& columnName) const {
  const auto found =
      std::find_if(columns.begin(), columns.end(), [&](const SyncColumn& c) { return c.name == columnName; });
  return found == columns.end() ? nullptr : &*found;
}

const SyncTable* SyncSchema::table(const std::string& tableName) const {
  const auto found =
      std::find_if(tables.begin(), tables.end(), [&](const SyncTable& t) { return t.name == tableName; });
  return found == tables.end() ? nullptr : &*found;
}

const char* sqlTypeOf(SyncColumnType type) {
  switch (type) {
    case SyncColumnType::text:
      return "TEXT";
    case SyncColumnType::integer:
      return "INTEGER";
    case SyncColumnType::real:
      return "REAL";
  }
  return "TEXT";
}

const SyncSchema& powerSyncSchema() {
  static const SyncSchema schema = build();
  return schema;
}

const std::vector<std::string>& schemaConflictTables() {
  static const std::vector<std::string> tables{
      "series",           "series_books",          "shared_characters", "shared_character_overrides",
      "continuity_facts", "calendar_systems",      "organizations",     "project_statuses",
      "project_labels",   "doc_field_definitions", "doc_field_values",  "user_templates",
      "named_styles"};
  return tables;
}

}  // namespace tellwick::sync
