// The 26 manuscript tables: names, keys and required columns as the schema
// gives them, a full row of each through the database, NULL handling, and
// the members particular to some tables.

#include <gtest/gtest.h>

#include <set>
#include <type_traits>
#include <string>
#include <vector>

#include "core/database/table_test_support.h"
#include "core/database/tables/row_support.h"

namespace tellwick::database {
namespace {

using testing::DatabaseTest;

// The raw insert in the layout test spells this same instant out as text, so a change here does
// not reach that statement.
const DateTime kManuscriptMarch = DateTime::utc(2024, 3, 1, 8, 30);

// What one table is expected to declare, held as plain literals. Because nothing here is computed
// from the table definitions, a change to a definition shows up as a mismatch instead of being
// followed silently. The SQL name is the link: the tests pass it to tableNamed and compare what
// comes back.
struct Schema {
  const char* sqlName;
  const char* getter;
  const char* className;
  const char* rowClass;
  const char* companion;  // "" for none
  // False for project_assets and the three layout tables, which the migration test also lists
  // among its local-only tables.
  bool synced;
  bool aliasable;
  // Compared as a list, so the order of the columns in a key counts. Scratchpad_entries is keyed
  // by project_id; the other tables by id.
  std::vector<std::string> primaryKey;  // SQL names
  // One inner list per key. {{"document_id", "tag_id"}} is a single key over two columns, while
  // {{"document_id"}, {"tag_id"}} would be two keys of one column.
  std::vector<std::vector<std::string>> uniqueKeys;
  // These are field names, not the SQL names used for the keys above. In tracked_changes, for
  // instance, the column type is reported as changeType.
  std::vector<std::string> required;  // fields an insert reports missing, in column order
};

// Written from the schema itself, in the order the database declares the tables.
const std::vector<Schema>& manuscriptSchema() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid. The
  // order of the entries is itself tested, so a new table has to go in at the place where the
  // database declares it.
  static const std::vector<Schema> tables = {
      {"projects", "projectsTable", "ProjectsTableTable", "ProjectEntry", "ProjectsTableCompanion", true, true,
       {"id"}, {}, {"id", "title"}},
      {"documents", "documentsTable", "DocumentsTableTable", "DocumentEntry", "DocumentsTableCompanion", true, true,
       {"id"}, {}, {"id", "projectId", "title"}},
      {"goals", "goals", "GoalsTable", "GoalRow", "GoalsCompanion", true, true, {"id"}, {},
       {"id", "type", "targetWords", "startDate", "createdAt", "updatedAt"}},
      {"writing_sessions", "writingSessions", "WritingSessionsTable", "WritingSession", "", true, false, {"id"}, {},
       {"id", "projectId", "startTime", "endTime", "createdAt"}},
      {"comments", "comments", "CommentsTable", "CommentRow", "CommentsCompanion", true, true, {"id"}, {},
       {"id", "documentId", "anchorNodeId", "anchorStartOffset", "anchorEndOffset", "body", "authorName"}},
      {"tags", "tags", "TagsTable", "TagRow", "TagsCompanion", true, true, {"id"}, {}, {"id", "projectId", "name"}},
      {"document_tags", "documentTags", "DocumentTagsTable", "DocumentTagRow", "DocumentTagsCompanion", true, true,
       {"id"}, {{"document_id", "tag_id"}}, {"id", "documentId", "tagId"}},
      {"collections", "collections", "CollectionsTable", "CollectionRow", "CollectionsCompanion", true, true, {"id"},
       {}, {"id", "projectId", "name"}},
      {"bookmarks", "bookmarksTable", "BookmarksTableTable", "BookmarkEntry", "BookmarksTableCompanion", true, true,
       {"id"}, {}, {"id", "sourceDocId", "targetDocId", "createdAt"}},
      {"share_links", "shareLinksTable", "ShareLinksTableTable", "ShareLinkEntry", "ShareLinksTableCompanion", true,
       true, {"id"}, {}, {"id", "projectId", "permissions", "token", "createdBy", "createdAt"}},
      {"notifications", "notificationsTable", "NotificationsTableTable", "NotificationEntry",
       "NotificationsTableCompanion", true, false, {"id"}, {}, {"id", "userId", "type", "title", "createdAt"}},
      {"tracked_changes", "trackedChangesTable", "TrackedChangesTableTable", "TrackedChangeRow",
       "TrackedChangesTableCompanion", true, false, {"id"}, {},
       {"id", "documentId", "changeType", "nodeId", "offset", "length", "authorId", "authorName"}},
      {"scratchpad_entries", "scratchpadTable", "ScratchpadTableTable", "ScratchpadEntry", "", true, false,
       {"project_id"}, {}, {}},
      {"chat_messages", "chatMessagesTable", "ChatMessagesTableTable", "ChatMessageEntry",
       "ChatMessagesTableCompanion", true, true, {"id"}, {},
       {"id", "rowId", "projectId", "role", "content", "timestamp"}},
      {"document_snapshots", "documentSnapshotsTable", "DocumentSnapshotsTableTable", "DocumentSnapshotEntry",
       "DocumentSnapshotsTableCompanion", true, true, {"id"}, {}, {"id", "documentId", "name", "content", "createdAt"}},
      {"user_templates", "userTemplatesTable", "UserTemplatesTableTable", "UserTemplateEntry",
       "UserTemplatesTableCompanion", true, true, {"id"}, {}, {"id", "name", "content", "createdAt", "updatedAt"}},
      {"project_assets", "projectAssetsTable", "ProjectAssetsTableTable", "ProjectAssetRow",
       "ProjectAssetsTableCompanion", false, true, {"id"}, {},
       {"id", "projectId", "fileName", "mimeType", "sizeBytes", "localPath", "createdAt"}},
      {"layout_pages", "layoutPages", "LayoutPagesTable", "LayoutPageRow", "", false, true, {"id"}, {},
       {"id", "documentId", "projectId", "pageNumber", "createdAt", "updatedAt"}},
      {"layout_elements", "layoutElements", "LayoutElementsTable", "LayoutElementRow", "", false, true, {"id"}, {},
       {"id", "pageId", "projectId", "type", "x", "y", "width", "height", "createdAt", "updatedAt"}},
      {"layout_templates", "layoutTemplates", "LayoutTemplatesTable", "LayoutTemplateRow", "", false, true, {"id"},
       {}, {"id", "projectId", "name", "createdAt", "updatedAt"}},
      {"project_statuses", "projectStatusesTable", "ProjectStatusesTableTable", "ProjectStatusEntry", "", true,
       false, {"id"}, {}, {"id", "projectId", "name", "color"}},
      {"project_labels", "projectLabelsTable", "ProjectLabelsTableTable", "ProjectLabelEntry", "", true, false,
       {"id"}, {}, {"id", "projectId", "name", "color"}},
      {"doc_field_definitions", "docFieldDefinitionsTable", "DocFieldDefinitionsTableTable",
       "DocFieldDefinitionEntry", "DocFieldDefinitionsTableCompanion", true, true, {"id"}, {},
       {"id", "projectId", "name", "fieldType"}},
      {"doc_field_values", "docFieldValuesTable", "DocFieldValuesTableTable", "DocFieldValueEntry",
       "DocFieldValuesTableCompanion", true, true, {"id"}, {{"document_id", "field_id"}},
       {"id", "documentId", "fieldId", "projectId"}},
      {"export_presets", "exportPresetsTable", "ExportPresetsTableTable", "ExportPresetEntry",
       "ExportPresetsTableCompanion", true, true, {"id"}, {}, {"id", "projectId", "name", "settingsJson"}},
      {"named_styles", "namedStylesTable", "NamedStylesTableTable", "NamedStyleEntry", "NamedStylesTableCompanion",
       true, true, {"id"}, {}, {"id", "projectId"}},
  };
  return tables;
}

// Picks the tables of the list above out of walks over the whole database. A table takes part in
// these tests once it has an entry there; without one, the walks pass over it. The comparison is
// by content, since a string_view compared with a C string looks at the characters.
bool isManuscript(std::string_view sqlName) {
  for (const auto& t : manuscriptSchema()) {
    if (sqlName == t.sqlName) return true;
  }
  return false;
}

class ManuscriptTablesTest : public DatabaseTest {};

// First compares the relative order of the tables, then looks each one up by name and compares its
// declared facts one by one.
TEST_F(ManuscriptTablesTest, NamesKeysAndDeclaredOrder) {
  std::vector<std::string> declared;
  // Filtering keeps the order of the walk, so other tables may stand between two manuscript tables
  // without upsetting the comparison.
  for (const TableInfo* info : allTableInfos()) {
    if (isManuscript(info->sqlName)) declared.emplace_back(info->sqlName);
  }
  std::vector<std::string> expectedOrder;
  for (const auto& t : manuscriptSchema()) expectedOrder.emplace_back(t.sqlName);
  // A misspelt name in the list also shows here, because the filter then never matches it and the
  // declared side comes out shorter. The check does not stop the test, so the loop below still
  // runs.
  EXPECT_EQ(declared, expectedOrder);

  for (const auto& t : manuscriptSchema()) {
    SCOPED_TRACE(t.sqlName);
    const TableBase* table = db().tableNamed(t.sqlName);
    // This one has to stop the test, because the pointer is dereferenced on the next line.
    ASSERT_NE(table, nullptr);
    const TableInfo& info = table->info();
    EXPECT_EQ(info.getter, t.getter);
    EXPECT_EQ(info.className, t.className);
    EXPECT_EQ(info.rowClass, t.rowClass);
    EXPECT_EQ(info.companion, t.companion);
    EXPECT_EQ(info.synced, t.synced);
    EXPECT_EQ(info.aliasable, t.aliasable);
    // Keys hold column pointers. Turning them into names lets them be compared with the literals,
    // and gives a readable difference on failure.
    std::vector<std::string> key;
    for (const auto* column : table->primaryKey()) key.emplace_back(column->name());
    EXPECT_EQ(key, t.primaryKey);
    std::vector<std::vector<std::string>> unique;
    for (const auto& set : table->uniqueKeys()) {
      // The reference points into the outer vector, which may move its elements when it grows. It
      // is filled before the next set is appended, so it is never used after such a move.
      auto& names = unique.emplace_back();
      for (const auto* column : set) names.emplace_back(column->name());
    }
    EXPECT_EQ(unique, t.uniqueKeys);
    EXPECT_TRUE(table->customConstraints().empty());
  }
}

// The flag passed to validateColumns decides whether absence counts. With true, an insert, an
// empty map must name each required column; with false, an update, the same empty map is
// acceptable because absent columns are simply left unwritten.
TEST_F(ManuscriptTablesTest, AnEmptyInsertReportsExactlyTheRequiredColumns) {
  for (const auto& t : manuscriptSchema()) {
    SCOPED_TRACE(t.sqlName);
    const auto failures = db().tableNamed(t.sqlName)->validateColumns({}, true);
    std::vector<std::string> fields;
    for (const auto& f : failures) {
      fields.push_back(f.field);
      // The wording is pinned exactly, and it is the same for each column, so the field name alone
      // tells two failures apart.
      EXPECT_EQ(f.message, "This value was required, but isn't present");
    }
    // Compared in order as well as in content. For scratchpad_entries both sides are empty,
    // although it has a primary key.
    EXPECT_EQ(fields, t.required);
    EXPECT_TRUE(db().tableNamed(t.sqlName)->validateColumns({}, false).empty());
  }
}

// The callback is a generic lambda, so it is compiled once per table class and the helper sees
// each table with its own row type.
TEST_F(ManuscriptTablesTest, AFullRowOfEveryTableSurvivesTheDatabase) {
  std::size_t visited = 0;
  testing::forEachTable(db(), [&](const auto& table) {
    // Returning here leaves the lambda, not the test; the walk goes on with the next table.
    if (!isManuscript(table.entityName())) return;
    // Without this count, a filter that matched nothing would let the test pass with no row
    // checked. The total must equal the number of entries in the list.
    ++visited;
    testing::expectFullRowRoundTrip(table);
  });
  EXPECT_EQ(visited, manuscriptSchema().size());
}

// NULL (or a missing column) fails the read exactly where the column is not
// nullable, and reads as an empty field where it is.
TEST_F(ManuscriptTablesTest, NullsFailOnlyNonNullableColumns) {
  // An ASSERT inside this lambda returns from the lambda only. A failure therefore skips the
  // remaining columns of that table, and the following tables are still examined.
  testing::forEachTable(db(), [](const auto& table) {
    const TableInfo& info = table.info();
    if (!isManuscript(info.sqlName)) return;
    SCOPED_TRACE(std::string(info.sqlName));
    for (std::size_t i = 0; i < info.columns.size(); ++i) {
      SCOPED_TRACE(std::string(info.columns[i].sqlName));
      // Starting from a full row on each pass keeps column i the one empty value, so a failed read
      // can have no other cause and the column named in the error can be checked.
      auto values = testing::fullRowValues(info);
      values[i] = std::monostate{};
      const auto read = table.map(testing::resultRow(info, values));
      // Other clients' synced rows may lack these: they read as the default.
      const bool readsDefault = info.sqlName == "tracked_changes" &&
                                (info.columns[i].sqlName == "status" || info.columns[i].sqlName == "revision_pass");
      // Tested before the nullable flag, so that the two exceptional columns are judged by their
      // default whatever that flag says.
      if (readsDefault) {
        ASSERT_TRUE(read.ok()) << read.error().message();
        const ColumnDefault& d = info.columns[i].defaultValue;
        // A default is kept as text or as an integer, depending on the kind of the column. The
        // expected value has to be built from the matching member, because a FieldValue holding
        // text never equals one holding a number.
        EXPECT_EQ(read.value().fieldValues()[i],
                  info.columns[i].kind == ColumnKind::Text ? FieldValue{std::string(d.text)} : FieldValue{d.integer});
      } else if (info.columns[i].nullable) {
        ASSERT_TRUE(read.ok()) << read.error().message();
        EXPECT_EQ(read.value().fieldValues()[i], FieldValue{});
      } else {
        // Must come before the error is taken, since a successful read carries none.
        ASSERT_FALSE(read.ok());
        const DatabaseError& error = read.error();
        ASSERT_TRUE(error.is<NullValueError>());
        // The error names the SQL column, unlike the validation failures above, which name the
        // field.
        EXPECT_EQ(error.as<NullValueError>()->column, info.columns[i].sqlName);
      }
    }
  });
}

// Each insert factory takes its required columns as arguments. The test checks that a companion
// made this way passes validation for an insert and holds no column that was not given.
TEST_F(ManuscriptTablesTest, InsertFactoriesTakeTheRequiredColumns) {
  // The companions are of different types and cannot share a list. Their failures and column maps
  // have common types, so both are worked out beforehand and one loop can check them.
  struct Case {
    const char* name;
    std::vector<IntegrityFailure> failures;
    ColumnMap columns;
  };
  const auto& assetsTable = db().projectAssetsTable();
  const auto asset = ProjectAssetsTableCompanion::insert("a1", "p1", "map.png", "image/png", 2048, "/x/a1.png", kManuscriptMarch);
  // The last three arguments are optional. The two default-built Values stay absent, while the
  // final false is a given value and becomes a column. With six required columns, the map for this
  // link has seven entries.
  const auto link = ShareLinksTableCompanion::insert("s1", "p1", "readOnly", "0123abcd", "local_user", kManuscriptMarch,
                                                     Value<std::string>(), Value<DateTime>(), false);
  const auto snapshot = DocumentSnapshotsTableCompanion::insert("1_d1", "d1", "Before compile", "[]", kManuscriptMarch);
  const auto bookmark = BookmarksTableCompanion::insert("b1", "d1", "d2", kManuscriptMarch);
  const auto userTemplate = UserTemplatesTableCompanion::insert("u1", "Scene", "[]", kManuscriptMarch, kManuscriptMarch);
  const auto document = DocumentsTableCompanion::insert("d1", "p1", "Chapter");
  const std::vector<Case> cases = {
      {"project_assets", assetsTable.validateIntegrity(asset, true), asset.toColumns()},
      {"share_links", db().shareLinksTable().validateIntegrity(link, true), link.toColumns()},
      {"document_snapshots", db().documentSnapshotsTable().validateIntegrity(snapshot, true), snapshot.toColumns()},
      {"bookmarks", db().bookmarksTable().validateIntegrity(bookmark, true), bookmark.toColumns()},
      {"user_templates", db().userTemplatesTable().validateIntegrity(userTemplate, true), userTemplate.toColumns()},
      {"documents", db().documentsTable().validateIntegrity(document, true), document.toColumns()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.failures.empty());
    // Nothing beyond what was given: every optional column stays absent.
    const auto* table = db().tableNamed(c.name);
    std::size_t required = 0;
    // Taken from the table's own declaration rather than from the list at the top. For
    // project_assets it comes to seven.
    for (const auto& column : table->info().columns) required += column.required ? 1 : 0;
    // No failures means that each required column is present, so an equal count leaves no room for
    // an extra one. The two checks prove the claim together; neither does so alone.
    EXPECT_EQ(c.columns.size(), required + (std::string(c.name) == "share_links" ? 1 : 0));
  }
  // Shows that the one extra column is the revoked flag, and that a value of false is written
  // rather than taken for absent.
  EXPECT_EQ(link.toColumns().find("is_revoked") != nullptr, true);
  EXPECT_EQ(asset.sizeBytes.value(), 2048);
}

// Follows a deleted project back to life: its row is read, the deletion time is cleared in a copy,
// and the copy replaces the stored row as a whole.
TEST_F(ManuscriptTablesTest, RestoringAProjectWritesEveryColumnBack) {
  const auto& projects = db().projectsTable();
  createTable(projects);
  ASSERT_TRUE(projects
                  .insert({.id = "p1", .title = "Novel", .description = "draft notes", .createdAt = kManuscriptMarch,
                           .updatedAt = kManuscriptMarch, .deletedAt = kManuscriptMarch.addDays(1)})
                  .ok());
  // Assigning nullopt gives the companion a NULL to write, while members left out of the braces
  // are not written at all. The description is emptied here and the title stays "Novel".
  ASSERT_TRUE(projects.update({.description = std::nullopt}, {"id = ?", {"p1"}}).ok());

  const auto row = projects.selectOne({.where = "id = ?", .args = {"p1"}});
  // Two questions in one: whether the query ran, and whether it found a row. Both must hold before
  // the double dereference below.
  ASSERT_TRUE(row.ok() && row.value());
  // The same distinction holds for copyWith: a named nullopt clears the field, and an unnamed
  // field keeps its value.
  const ProjectEntry restored = row.value()->copyWith({.deletedAt = std::nullopt});
  EXPECT_FALSE(restored.deletedAt.has_value());
  EXPECT_EQ(restored.title, "Novel");

  const auto companion = restored.toCompanion();
  EXPECT_TRUE(companion.description.isNull());  // an empty field is a present NULL
  EXPECT_TRUE(companion.deletedAt.isNull());
  EXPECT_FALSE(companion.rowid.present());
  // The id p1 already exists, so a plain insert would fail. SQLite's replace deletes the old row
  // and writes a new one, which means that a column missing from the companion would fall back to
  // its default. That is why the empty fields above must be present as NULL.
  ASSERT_TRUE(projects.insert(companion, InsertMode::insertOrReplace).ok());

  const auto back = projects.select();
  ASSERT_EQ(back.value().size(), 1u);
  // Compares the whole row, and the size check before it shows that the old row was replaced
  // rather than joined by a second one.
  EXPECT_EQ(back.value()[0], restored);
}

// Layout rows are written without a companion, and their empty fields are left out instead of
// being sent as NULL. That is the opposite of the project row above, and it decides what an update
// can change.
TEST_F(ManuscriptTablesTest, LayoutRowsAreWrittenWithoutTheirEmptyFields) {
  const auto& elements = db().layoutElements();
  createTable(elements);
  // Names sixteen fields and leaves contentJson and flowOrder empty, which gives the sixteen
  // columns expected below.
  LayoutElementRow element{.id = "e1", .pageId = "pg1", .projectId = "p1", .type = "textFrame", .x = 10, .y = 20,
                           .width = 100, .height = 50, .rotation = 0, .zIndex = 2, .styleJson = "{\"fontSize\":12}",
                           .locked = false, .visible = true, .opacity = 1.0, .createdAt = kManuscriptMarch, .updatedAt = kManuscriptMarch};
  const auto columns = element.toColumns();
  EXPECT_FALSE(columns.contains("content_json"));
  EXPECT_FALSE(columns.contains("flow_order"));
  EXPECT_TRUE(columns.contains("style_json"));
  EXPECT_EQ(columns.size(), 16u);
  ASSERT_TRUE(elements.insert(element).ok());

  // Updating from a row whose style is now empty leaves the stored style alone.
  LayoutElementRow moved = element;
  moved.x = 15;
  moved.styleJson = std::nullopt;
  // Finds the row by its id and writes the fields that have a value. Here x goes from 10 to 15,
  // while the empty styleJson is not part of the statement. Clearing a stored style therefore
  // cannot be done this way.
  ASSERT_TRUE(elements.updateByKey(moved).ok());
  const auto back = elements.selectOne({.where = "id = ?", .args = {"e1"}});
  ASSERT_TRUE(back.ok() && back.value());
  EXPECT_EQ(back.value()->x, 15);
  EXPECT_EQ(back.value()->styleJson, element.styleJson);
  EXPECT_FALSE(back.value()->contentJson.has_value());
  EXPECT_FALSE(back.value()->flowOrder.has_value());

  // Raw inserts take the defaults of a table created from its definition.
  ASSERT_TRUE(connection()
                  .execute("INSERT INTO layout_elements (id, page_id, project_id, type, x, y, width, height, "
                           "created_at, updated_at) VALUES ('e2', 'pg1', 'p1', 'shapeRect', 0, 0, 1, 1, ?, ?)",
                           {"2024-03-01T08:30:00.000Z", "2024-03-01 08:30:00"})
                  .ok());
  const auto raw = elements.selectOne({.where = "id = ?", .args = {"e2"}});
  ASSERT_TRUE(raw.ok() && raw.value());
  // The statement above goes past the row class, so these values can come from nowhere but the
  // defaults in the table's definition.
  EXPECT_EQ(raw.value()->rotation, 0.0);
  EXPECT_EQ(raw.value()->zIndex, 0);
  EXPECT_FALSE(raw.value()->locked);
  EXPECT_TRUE(raw.value()->visible);
  EXPECT_EQ(raw.value()->opacity, 1.0);
  // The two times were stored in different forms, one with T, milliseconds and Z, the other with a
  // space and no zone. Equality shows that both are read, and that a time without a zone counts as
  // UTC.
  EXPECT_EQ(raw.value()->createdAt, raw.value()->updatedAt);
}

// This table is lenient about absence but not about NULL. The first half checks that rule, the
// second what happens when a row without its values is already stored.
TEST_F(ManuscriptTablesTest, ScratchpadChecksValuesButReportsNothingMissing) {
  const auto& scratchpad = db().scratchpadTable();
  // The key project_id is absent and even an insert does not report it.
  EXPECT_TRUE(scratchpad.validateIntegrity(ColumnMap{{"content", std::string("notes")}}, true).empty());
  // A present NULL is a different matter from an absent column: it is checked, and gives one
  // failure.
  EXPECT_EQ(scratchpad.validateIntegrity(ColumnMap{{"content", std::monostate{}}}, true).size(), 1u);
  // Not aliasable means that the class has no constructor taking an alias name. The extra
  // parentheses keep the commas of the template arguments from splitting the macro's argument.
  EXPECT_FALSE((std::is_constructible_v<ScratchpadTableTable, AppDatabase&, std::optional<std::string>>));

  // As the sync layer keeps it: an id of its own, no NOT NULL. An insert with
  // nothing present writes DEFAULT VALUES, and that row cannot be read: the
  // list leaves it out, a read of it alone fails.
  ASSERT_TRUE(connection().execute("CREATE TABLE scratchpad_entries (id TEXT PRIMARY KEY, project_id, content, "
                                   "updated_at)").ok());
  // SQLite accepts NULL in a primary key that is not an INTEGER one, so this row goes in with all
  // of its columns NULL.
  ASSERT_TRUE(scratchpad.insertColumns({}, InsertMode::insert, [] { return std::string("empty"); }).ok());
  // The record of unreadable rows lives outside the fixture. It is emptied first so that the count
  // below belongs to this read, and again at the end so that nothing is left for later tests.
  forgetUnreadableRows();
  const auto read = scratchpad.select();
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_TRUE(read.value().empty());
  EXPECT_EQ(unreadableRowsNoted().size(), 1u);
  const auto one = scratchpad.selectOne({});
  // With a list, one bad row can be left out and the rest returned. A single read has nothing else
  // to give, so it must fail rather than report that no row was found.
  ASSERT_FALSE(one.ok());
  EXPECT_TRUE(one.error().is<NullValueError>());
  forgetUnreadableRows();
}

TEST_F(ManuscriptTablesTest, RenamedColumnsReadAndWriteUnderTheirSqlNames) {
  // Only these three members are given, so the map must hold exactly three entries, with
  // changeType under the SQL name type.
  const TrackedChangesTableCompanion change{.changeType = "insertion", .offset = 3, .status = "accepted"};
  EXPECT_EQ(change.toColumns(),
            (ColumnMap{{"type", std::string("insertion")}, {"offset", std::int64_t{3}}, {"status", std::string("accepted")}}));
  const auto& changes = db().trackedChangesTable();
  createTable(changes);
  ASSERT_TRUE(changes
                  .insert({.id = "c1", .documentId = "d1", .changeType = "deletion", .nodeId = "n1", .offset = 4,
                           .length = 2, .oldText = "ab", .authorId = "u1", .authorName = "Author"})
                  .ok());
  ASSERT_TRUE(changes.update({.status = "rejected"}, {"document_id = ?", {"d1"}}).ok());
  // Read without the row class, so the names are those of the stored table. The quotes make SQLite
  // take type and offset as column names.
  const auto row = rawRow("SELECT \"type\", \"offset\", status, revision_pass FROM tracked_changes");
  EXPECT_EQ(row["type"].asText(), "deletion");
  EXPECT_EQ(row["offset"].asInt(), 4);
  EXPECT_EQ(row["status"].asText(), "rejected");
  // Never given by the insert or the update, so the 1 is the column's default.
  EXPECT_EQ(row["revision_pass"].asInt(), 1);
  const auto read = changes.select();
  ASSERT_EQ(read.value().size(), 1u);
  // Completes the circle: the value stored under type comes back in changeType.
  EXPECT_EQ(read.value()[0].changeType, "deletion");
  EXPECT_FALSE(read.value()[0].newText.has_value());
}

}  // namespace
}  // namespace tellwick::database
