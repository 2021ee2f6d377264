/*
 * These tests pin the declared sync schema against literal expectations, then cross-check it
 * against two other descriptions of the same data. Names, order, column counts, types and the
 * index are compared with values written out here. The typed database tables are compared with the
 * schema in both directions, and the JSON form is checked both in samples and against a file named
 * by an environment variable. Since the expectations are literals, a deliberate schema change has
 * to be repeated here.
 */
#include <QFile>
#include <gmock/gmock.h>

#include <set>

#include "core/database/app_database_tables.h"
#include "core/database/tables/table_info.h"
#include "core/sync/sync_schema.h"
#include "platform/json/json.h"

namespace tellwick::sync {
namespace {

using ::testing::ElementsAre;

// Keeps declaration order, which the ordered matcher below and the positional JSON lookups both
// rely on.
std::vector<std::string> tableNames() {
  std::vector<std::string> names;
  for (const SyncTable& table : powerSyncSchema().tables) names.push_back(table.name);
  return names;
}

// ElementsAre compares position by position, so moving a table fails just as adding or dropping
// one does.
TEST(PowerSyncSchemaTest, DeclaresTheFortySevenTablesInTheirOrder) {
  EXPECT_THAT(
      tableNames(),
      ElementsAre("projects", "documents", "project_statuses", "project_labels", "named_styles",
                  "doc_field_definitions", "doc_field_values", "goals", "writing_sessions", "tags", "document_tags",
                  "collections", "plotlines", "plot_points", "applied_templates", "beat_links", "characters",
                  "relationships", "locations", "organizations", "world_elements", "custom_fields", "timeline_events",
                  "calendar_systems", "bookmarks", "series", "series_books", "shared_characters",
                  "shared_character_overrides", "continuity_facts", "export_presets", "export_history", "idea_boards",
                  "idea_board_pins", "idea_board_links", "canvas_drawings", "comments", "scratchpad_entries",
                  "chat_messages", "document_snapshots", "share_links", "external_comments", "notifications",
                  "tracked_changes", "writing_layout_presets", "user_templates", "user_profiles"));
  // A sample of column counts. The implicit id key is not declared as a column, so it is not part
  // of these numbers.
  const struct {
    const char* table;
    std::size_t columns;
  } sizes[] = {{"documents", 27}, {"organizations", 32}, {"projects", 17}, {"user_profiles", 4}};
  for (const auto& size : sizes) {
    // ASSERT leaves the test on a missing table, so the next line never dereferences null.
    ASSERT_NE(powerSyncSchema().table(size.table), nullptr) << size.table;
    EXPECT_EQ(powerSyncSchema().table(size.table)->columns.size(), size.columns) << size.table;
  }
  // No table may be wider than 32 columns, the count given for organizations above. Widening
  // another table to 33 fails here even though its own size is not listed.
  std::size_t largest = 0;
  for (const SyncTable& table : powerSyncSchema().tables) largest = std::max(largest, table.columns.size());
  EXPECT_EQ(largest, 32u);
  // These tables must stay out of the synced schema; a lookup by name gives null for them.
  for (const char* localOnly : {"project_assets", "layout_pages", "layout_elements", "layout_templates",
                                "ai_sessions", "ai_usage_log"}) {
    EXPECT_EQ(powerSyncSchema().table(localOnly), nullptr) << localOnly;
  }
  // Every name in the conflict list must resolve to a declared table, so renaming a table means
  // updating that list too.
  for (const std::string& conflicting : schemaConflictTables()) {
    EXPECT_NE(powerSyncSchema().table(conflicting), nullptr) << conflicting;
  }
}

TEST(PowerSyncSchemaTest, ColumnTypesAndTheOneIndex) {
  // Collects each real column as "table.column". Comparing the whole set catches a column that
  // wrongly became real as well as one that stopped being real.
  std::set<std::string> reals;
  std::vector<SyncIndex> indexes;
  for (const SyncTable& table : powerSyncSchema().tables) {
    EXPECT_EQ(table.column("id"), nullptr) << table.name;  // the implicit key
    for (const SyncColumn& column : table.columns) {
      if (column.type == SyncColumnType::real) reals.insert(table.name + "." + column.name);
    }
    indexes.insert(indexes.end(), table.indexes.begin(), table.indexes.end());
  }
  EXPECT_EQ(reals, (std::set<std::string>{
                       "idea_boards.viewport_x",       "idea_boards.viewport_y",       "idea_boards.viewport_scale",
                       "idea_board_pins.canvas_x",     "idea_board_pins.canvas_y",     "idea_board_pins.canvas_width",
                       "idea_board_pins.canvas_height", "idea_board_pins.rotation",    "canvas_drawings.x",
                       "canvas_drawings.y",            "canvas_drawings.width",        "canvas_drawings.height",
                       "canvas_drawings.end_x",        "canvas_drawings.end_y",        "canvas_drawings.stroke_width",
                       "canvas_drawings.font_size",    "canvas_drawings.rotation"}));
  // Spot checks for columns whose type is easy to mistake: flags such as include_in_compile are
  // integers, while deleted_at is text.
  const struct {
    const char* table;
    const char* column;
    SyncColumnType type;
  } kinds[] = {{"chat_messages", "row_id", SyncColumnType::integer},
               {"timeline_events", "color", SyncColumnType::integer},
               {"documents", "include_in_compile", SyncColumnType::integer},
               {"documents", "deleted_at", SyncColumnType::text},
               {"goals", "notifications_enabled", SyncColumnType::integer}};
  for (const auto& kind : kinds) {
    const SyncColumn* column = powerSyncSchema().table(kind.table)->column(kind.column);
    ASSERT_NE(column, nullptr) << kind.table << "." << kind.column;
    EXPECT_EQ(column->type, kind.type) << kind.table << "." << kind.column;
  }
  // The indexes of all tables were gathered into one list, so this also proves that no other table
  // declares one. Column order within the index counts.
  EXPECT_THAT(indexes, ElementsAre(SyncIndex{"document_tags_unique", {"document_id", "tag_id"}}));
}

// The typed tables and the declared ones agree on every name, both ways.
TEST(PowerSyncSchemaTest, TypedTablesAgreeWithTheDeclaredColumns) {
  std::set<std::string> typedSynced;
  for (const database::TableInfo* info : database::allTableInfos()) {
    const std::string name(info->sqlName);
    const SyncTable* table = powerSyncSchema().table(name);
    // The typed table's synced flag must match presence in the schema, whichever side is wrong.
    EXPECT_EQ(info->synced, table != nullptr) << name;
    if (!table) continue;
    typedSynced.insert(name);
    std::set<std::string> typedColumns;
    for (const database::ColumnInfo& column : info->columns) {
      const std::string columnName(column.sqlName);
      typedColumns.insert(columnName);
      // The id is recorded as typed but not looked up, because the schema leaves it implicit.
      if (columnName == "id") continue;
      // A typed column may also be declared as local to the device's table, as sort_order is in
      // export_presets.
      const bool local = std::any_of(table->localColumns.begin(), table->localColumns.end(),
                                     [&](const SyncColumn& c) { return c.name == columnName; });
      EXPECT_TRUE(table->column(columnName) || local) << name << "." << columnName;
    }
    // The reverse direction: a stored column without a typed counterpart fails here.
    for (const SyncColumn& column : table->storedColumns()) {
      EXPECT_TRUE(typedColumns.contains(column.name)) << name << "." << column.name;
    }
  }
  // Declared tables that no typed table covers. With 47 declared and these 8 untyped, 39 must have
  // been matched above; giving one of the 8 a typed table means removing it from this list.
  std::set<std::string> untyped;
  for (const SyncTable& table : powerSyncSchema().tables) {
    if (!typedSynced.contains(table.name)) untyped.insert(table.name);
  }
  EXPECT_EQ(untyped, (std::set<std::string>{"applied_templates", "beat_links", "world_elements", "custom_fields",
                                            "export_history", "writing_layout_presets", "external_comments",
                                            "user_profiles"}));
  EXPECT_THAT(powerSyncSchema().table("export_presets")->localColumns,
              ElementsAre(SyncColumn{"sort_order", SyncColumnType::integer}));
}

TEST(PowerSyncSchemaTest, TheJsonFormNamesEveryTableColumnTypeAndIndex) {
  const Json dump = schemaJson(powerSyncSchema());
  ASSERT_EQ(dump["tables"].size(), 47u);
  // Positions count from zero in declaration order: 10 is document_tags, 30 export_presets and 32
  // idea_boards. Inserting a table earlier in the schema shifts them.
  const Json& tags = dump["tables"][10];
  EXPECT_EQ(tags["name"], "document_tags");
  // Comparing dumped text fixes the key order and compact spacing as well as the values.
  EXPECT_EQ(dumpJson(tags["indexes"]), R"([{"name":"document_tags_unique","columns":["document_id","tag_id"]}])");
  EXPECT_EQ(dumpJson(dump["tables"][0]["columns"][5]), R"({"name":"target_word_count","type":"integer"})");
  EXPECT_EQ(dumpJson(dump["tables"][30]["local_columns"]), R"([{"name":"sort_order","type":"integer"}])");
  EXPECT_EQ(dumpJson(dump["tables"][32]["columns"][8]), R"({"name":"viewport_x","type":"real"})");
}

// The build writes the schema for the test backend; it must say what the value says.
TEST(PowerSyncSchemaTest, TheBuildsSchemaFileEqualsTheValue) {
  const QString file = qEnvironmentVariable("TELLWICK_SYNC_SCHEMA_JSON");
  // Without the variable there is no file to compare, so a direct run of the binary reports a skip
  // instead of a failure.
  if (file.isEmpty()) GTEST_SKIP() << "run through ctest, which names the build's schema file";
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
  auto parsed = parseJson(in.readAll());
  ASSERT_TRUE(parsed);
  // Both sides are parsed values, so whitespace in the file makes no difference.
  EXPECT_EQ(parsed.value(), schemaJson(powerSyncSchema()));
}

}  // namespace
}  // namespace tellwick::sync
