// The typed table layer, seen through the documents and document-tag tables:
// integrity check texts, CREATE TABLE texts, companions, prefixed reads,
// aliasing and identity, stored forms and the typed statements.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/database/table_test_support.h"

namespace tellwick::database {
namespace {

using testing::DatabaseTest;

const DateTime kMarch = DateTime::utc(2024, 3, 1, 8, 30);

// Sets the three columns an insert cannot do without and leaves the rest absent, so that the
// table's defaults apply. The project is p1 for every document made here.
DocumentsTableCompanion newDocument(std::string id, std::string title = "Chapter 1") {
  return DocumentsTableCompanion::insert(std::move(id), "p1", std::move(title));
}

class TableLayerTest : public DatabaseTest {};

TEST_F(TableLayerTest, IntegrityCheckTexts) {
  const auto& documents = db().documentsTable();
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    const char* name;
    DocumentsTableCompanion value;
    bool isInserting;
    std::vector<IntegrityFailure> expected;
  };
  // Leaving a field out makes it absent, while assigning std::nullopt, as for nullStatus below,
  // makes it a present NULL. The check treats the two differently: absence matters on insert for
  // columns without a default, but a present NULL in a non-nullable column fails on updates too.
  DocumentsTableCompanion withoutTitle{.id = "d1", .projectId = "p1"};
  DocumentsTableCompanion nullStatus = newDocument("d1");
  nullStatus.status = std::nullopt;
  // Title length is measured in UTF-16 units, with 1 to 255 allowed. An emoji takes two, so 127 of
  // them make 254 and pass while 128 make 256 and fail, although neither string has 255
  // characters. Failures are compared as an ordered list, in column order and under the field
  // name, such as projectId, not the SQL name.
  const std::vector<Case> cases = {
      {"missing title on insert", withoutTitle, true, {{"title", "This value was required, but isn't present"}}},
      {"missing title on update", withoutTitle, false, {}},
      {"nothing present on insert", DocumentsTableCompanion{}, true,
       {{"id", "This value was required, but isn't present"},
        {"projectId", "This value was required, but isn't present"},
        {"title", "This value was required, but isn't present"}}},
      {"empty title", newDocument("d1", ""), true, {{"title", "Must at least be 1 characters long."}}},
      {"one unit", newDocument("d1", "x"), true, {}},
      {"255 units", newDocument("d1", repeat("x", 255)), true, {}},
      {"256 units", newDocument("d1", repeat("x", 256)), true, {{"title", "Must at most be 255 characters long."}}},
      {"127 emoji are 254 units", newDocument("d1", repeat(emoji, 127)), true, {}},
      {"128 emoji are 256 units", newDocument("d1", repeat(emoji, 128)), false,
       {{"title", "Must at most be 255 characters long."}}},
      {"null where a default exists", nullStatus, false,
       {{"status", "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted."}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(documents.validateIntegrity(c.value, c.isInserting), c.expected);
  }
}

TEST_F(TableLayerTest, RefusedInsertNamesTheValueAndEveryFailure) {
  createTable(db().documentsTable());
  const DocumentsTableCompanion value{.id = "d1", .projectId = "p1"};
  // The check runs before any SQL is sent, so the error is an InvalidDataError and not an SQL
  // error, and the table stays empty.
  auto inserted = db().documentsTable().insert(value);
  ASSERT_FALSE(inserted.ok());
  ASSERT_TRUE(inserted.error().is<InvalidDataError>());
  EXPECT_EQ(inserted.error().message(), "Sorry, " + value.toString() +
                                            " cannot be used for that because: \n"
                                            "\u2022 title: This value was required, but isn't present\n");
  EXPECT_TRUE(db().documentsTable().select().value().empty());
}

TEST_F(TableLayerTest, CreateTableTexts) {
  // The whole text is compared, so column order, quoting and spacing all count. Because of IF NOT
  // EXISTS, a change to this text has no effect on a table that is already there; an existing
  // database needs its own migration to follow it.
  EXPECT_EQ(db().documentsTable().createTableStatement(),
            "CREATE TABLE IF NOT EXISTS \"documents\" (\"id\" TEXT NOT NULL, \"project_id\" TEXT NOT NULL, "
            "\"parent_id\" TEXT NULL, \"title\" TEXT NOT NULL, \"content\" TEXT NOT NULL DEFAULT '', "
            "\"content_version\" INTEGER NOT NULL DEFAULT 0, \"synopsis\" TEXT NULL, "
            "\"document_type\" TEXT NOT NULL DEFAULT 'chapter', \"icon\" TEXT NULL, \"label\" TEXT NULL, "
            "\"sort_order\" INTEGER NOT NULL DEFAULT 0, \"depth\" INTEGER NOT NULL DEFAULT 0, "
            "\"is_expanded\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_expanded\" IN (0, 1)), "
            "\"is_folder\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_folder\" IN (0, 1)), "
            "\"include_in_compile\" INTEGER NOT NULL DEFAULT 1 CHECK (\"include_in_compile\" IN (0, 1)), "
            "\"status\" TEXT NOT NULL DEFAULT 'draft', \"word_count\" INTEGER NOT NULL DEFAULT 0, "
            "\"character_count\" INTEGER NOT NULL DEFAULT 0, \"target_word_count\" INTEGER NULL, "
            "\"metadata_json\" TEXT NULL, \"content_markdown\" TEXT NOT NULL DEFAULT '', "
            "\"local_version\" INTEGER NOT NULL DEFAULT 1, \"folder_type\" TEXT NULL, "
            "\"is_deleted\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_deleted\" IN (0, 1)), \"deleted_at\" TEXT NULL, "
            "\"created_at\" TEXT NOT NULL DEFAULT (CURRENT_TIMESTAMP), "
            "\"updated_at\" TEXT NOT NULL DEFAULT (CURRENT_TIMESTAMP), \"replaced_content_hash\" TEXT NULL, "
            "PRIMARY KEY (\"id\"));");
  EXPECT_EQ(db().documentTags().createTableStatement(),
            "CREATE TABLE IF NOT EXISTS \"document_tags\" (\"id\" TEXT NOT NULL, \"document_id\" TEXT NOT NULL, "
            "\"tag_id\" TEXT NOT NULL, \"project_id\" TEXT NULL, "
            "\"created_at\" TEXT NOT NULL DEFAULT (CURRENT_TIMESTAMP), PRIMARY KEY (\"id\"), "
            "UNIQUE (\"document_id\", \"tag_id\"));");
}

// SQLCipher takes every table's CREATE TABLE text, twice (IF NOT EXISTS), and
// reads back the columns, types, nullability, defaults and key it describes.
TEST_F(TableLayerTest, EveryTableIsCreatedAsDescribed) {
  for (const TableBase* table : db().allTables()) {
    const TableInfo& info = table->info();
    SCOPED_TRACE(std::string(info.sqlName));
    createTable(*table);
    createTable(*table);
    // This engine has no pragma table functions; the name is our own constant.
    auto columns = connection().select("PRAGMA table_info(" + sql::quoteIdentifier(info.sqlName) + ")");
    ASSERT_TRUE(columns.ok());
    ASSERT_EQ(columns.value().size(), info.columns.size());
    for (std::size_t i = 0; i < info.columns.size(); ++i) {
      const auto& row = columns.value()[i];
      const ColumnInfo& c = info.columns[i];
      EXPECT_EQ(row["name"].asText(), c.sqlName);
      EXPECT_EQ(row["type"].asText(), sqlTypeOf(c.kind));
      EXPECT_EQ(row["notnull"].asInt() != 0, !c.nullable);
      EXPECT_EQ(row["dflt_value"].isNull(), !c.hasDefault());
      const bool inKey = std::find(info.primaryKey.begin(), info.primaryKey.end(), i) != info.primaryKey.end();
      EXPECT_EQ(row["pk"].asInt() != 0, inKey) << c.sqlName;
    }
  }
}

TEST_F(TableLayerTest, CompanionTextFormAndColumnMap) {
  const DocumentsTableCompanion absent;
  EXPECT_EQ(absent.toString(),
            "DocumentsTableCompanion(id: Value.absent(), projectId: Value.absent(), parentId: Value.absent(), "
            "title: Value.absent(), content: Value.absent(), contentVersion: Value.absent(), "
            "synopsis: Value.absent(), documentType: Value.absent(), icon: Value.absent(), "
            "colorLabel: Value.absent(), sortOrder: Value.absent(), depth: Value.absent(), "
            "isExpanded: Value.absent(), isFolder: Value.absent(), includeInCompile: Value.absent(), "
            "status: Value.absent(), wordCount: Value.absent(), characterCount: Value.absent(), "
            "targetWordCount: Value.absent(), metadata: Value.absent(), contentMarkdown: Value.absent(), "
            "localVersion: Value.absent(), folderType: Value.absent(), isDeleted: Value.absent(), "
            "deletedAt: Value.absent(), createdAt: Value.absent(), updatedAt: Value.absent(), "
            "replacedContentHash: Value.absent(), rowid: Value.absent())");
  EXPECT_TRUE(absent.toColumns().empty());

  const DocumentsTableCompanion some{.id = "d1", .colorLabel = "red", .isFolder = true, .metadata = std::nullopt,
                                     .createdAt = kMarch, .rowid = 7};
  // The map uses SQL names, so colorLabel appears as label and metadata as metadata_json. A
  // present NULL stays in the map as std::monostate, whereas an absent column has no entry. rowid
  // is present in the companion but is left out here; it shows up in the text form alone.
  EXPECT_EQ(some.toColumns(), (ColumnMap{{"id", std::string("d1")},
                                         {"label", std::string("red")},
                                         {"is_folder", true},
                                         {"metadata_json", std::monostate{}},
                                         {"created_at", kMarch}}));
  // Seventy characters take in the first two fields and stop inside the name parentId, enough to
  // show a present value next to an absent one.
  EXPECT_EQ(some.toString().substr(0, 70),
            "DocumentsTableCompanion(id: Value(d1), projectId: Value.absent(), pare");
  EXPECT_NE(some.toString().find("isFolder: Value(true)"), std::string::npos);
  EXPECT_NE(some.toString().find("metadata: Value(null)"), std::string::npos);
  EXPECT_NE(some.toString().find("createdAt: Value(2024-03-01 08:30:00.000Z)"), std::string::npos);
  // The second closing bracket ends the companion's text, so this also pins rowid as the last
  // field.
  EXPECT_NE(some.toString().find("rowid: Value(7))"), std::string::npos);
}

TEST_F(TableLayerTest, PrefixedReadsLookUpPrefixedNames) {
  const auto& documents = db().documentsTable();
  const auto values = testing::fullRowValues(DocumentsTableTable::tableInfo());
  const auto row = documents.map(testing::resultRow(DocumentsTableTable::tableInfo(), values, "d"), "d");
  ASSERT_TRUE(row.ok()) << row.error().message();
  // Values are indexed in column order with id at 0, which puts label at 9 and metadata_json at
  // 19. Inserting a column ahead of either one shifts these numbers.
  EXPECT_EQ(row.value().colorLabel, std::get<std::string>(values[9]));
  EXPECT_EQ(row.value().metadata, std::get<std::string>(values[19]));

  // Without the prefix the same result row has no such columns.
  const auto unprefixed = documents.map(testing::resultRow(DocumentsTableTable::tableInfo(), values, "d"));
  // A column that the row does not have reads as NULL, so the failure comes from the first
  // non-nullable column and is a null-value error, with no separate error for a missing name.
  ASSERT_FALSE(unprefixed.ok());
  EXPECT_TRUE(unprefixed.error().is<NullValueError>());
}

TEST_F(TableLayerTest, AliasAndIdentity) {
  auto& documents = db().documentsTable();
  EXPECT_EQ(&documents, &db().documentsTable());

  // SQLite uses the name excluded for the row an upsert could not insert, so this alias lets an
  // expression refer to the incoming values.
  const auto excluded = documents.createAlias("excluded");
  EXPECT_EQ(excluded.entityName(), "documents");
  EXPECT_EQ(excluded.aliasedName(), "excluded");
  EXPECT_EQ(excluded.colorLabel().qualifiedName(), "\"excluded\".\"label\"");
  EXPECT_EQ(documents.colorLabel().qualifiedName(), "\"documents\".\"label\"");
  // The alias is part of a table's identity: the same table under two names is unequal, while two
  // aliases made separately with the same name are equal and therefore must share a hash.
  EXPECT_FALSE(excluded == documents);
  EXPECT_TRUE(excluded == documents.createAlias("excluded"));
  EXPECT_EQ(excluded.hash(), documents.createAlias("excluded").hash());
  // The casts compare the two different table types through their common base.
  EXPECT_FALSE(static_cast<const TableBase&>(db().tags()) == static_cast<const TableBase&>(documents));
  EXPECT_EQ(&documents.column(3), &documents.title());  // built once, then kept
}

TEST_F(TableLayerTest, ReadsConvertStoredValuesByColumnType) {
  const TableInfo& info = DocumentsTableTable::tableInfo();
  struct Case {
    const char* name;
    const char* column;
    sql::Value stored;
    std::optional<FieldValue> expected;  // none: the read fails
    bool nullValue = false;              // the failure is a null-value error
  };
  // Reads are lenient where a value has a clear meaning. Any non-zero integer is true, -3.9 is cut
  // to -3 and not rounded to -4, and "0x1F" is 16 + 15 = 31. Text that cannot be parsed gives a
  // FormatError, while NULL in a non-nullable column gives a NullValueError.
  const std::vector<Case> cases = {
      {"boolean 2 is true", "is_folder", sql::Value(2), FieldValue(true)},
      {"boolean 0 is false", "is_folder", sql::Value(0), FieldValue(false)},
      {"integer from a real, toward zero", "depth", sql::Value(-3.9), FieldValue(std::int64_t{-3})},
      {"integer from a decimal text", "depth", sql::Value("42"), FieldValue(std::int64_t{42})},
      {"integer from a hexadecimal text", "depth", sql::Value("0x1F"), FieldValue(std::int64_t{31})},
      {"integer from other text", "depth", sql::Value("deep"), std::nullopt},
      {"text from an integer", "title", sql::Value(12), FieldValue(std::string("12"))},
      {"date-time from a bad text", "created_at", sql::Value("yesterday"), std::nullopt},
      {"null in a non-nullable column", "is_folder", sql::Value(), std::nullopt, true},
      {"null in a nullable column", "folder_type", sql::Value(), FieldValue()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fully valid row and replaces one stored value, so a failed read can
    // come from that column alone.
    auto values = testing::fullRowValues(info);
    const std::size_t at = *info.indexOfSqlName(c.column);
    sql::Row base = testing::resultRow(info, values);
    std::vector<sql::Value> stored = base.values();
    stored[at] = c.stored;
    const auto read = db().documentsTable().map(
        sql::Row(std::make_shared<sql::Row::Columns>(base.columnNames()), stored));
    // An expected NULL is an optional that holds an empty FieldValue, so it still counts as a
    // successful read; an empty optional means the read must fail.
    ASSERT_EQ(read.ok(), c.expected.has_value()) << (read.ok() ? std::string() : read.error().message());
    if (read.ok()) {
      EXPECT_EQ(read.value().fieldValues()[at], *c.expected);
    } else {
      EXPECT_EQ(read.error().is<NullValueError>(), c.nullValue);
      EXPECT_EQ(read.error().is<FormatError>(), !c.nullValue);
    }
  }
}

TEST_F(TableLayerTest, StoredFormsOfBooleansAndDateTimes) {
  createTable(db().documentsTable());
  auto value = newDocument("d1");
  value.isFolder = true;
  value.createdAt = kMarch.toLocal();  // +01:00 in these tests
  value.updatedAt = kMarch.addMicroseconds(5);
  ASSERT_TRUE(db().documentsTable().insert(value).ok());

  // Read as raw columns to see what is really stored, since the typed read would convert it back
  // and hide the form.
  const auto raw = rawRow("SELECT is_folder, typeof(is_folder) AS t, created_at, updated_at FROM documents");
  EXPECT_EQ(raw["is_folder"], sql::Value(1));
  EXPECT_EQ(raw["t"].asText(), "integer");
  // 08:30 UTC is 09:30 at +01:00. A local time keeps its offset, written after a space, while a
  // UTC time ends in Z. The fraction has three digits unless there are microseconds to keep, in
  // which case it has six, as in the next check.
  EXPECT_EQ(raw["created_at"].asText(), "2024-03-01T09:30:00.000 +01:00");
  EXPECT_EQ(raw["updated_at"].asText(), "2024-03-01T08:30:00.000005Z");

  const auto read = db().documentsTable().selectOne({.where = "id = ?", .args = {"d1"}});
  ASSERT_TRUE(read.ok() && read.value());
  EXPECT_EQ(read.value()->createdAt, kMarch.toLocal());
  EXPECT_EQ(read.value()->updatedAt, kMarch.addMicroseconds(5));
  // Absent columns took the table's defaults.
  EXPECT_EQ(read.value()->status, "draft");
  EXPECT_TRUE(read.value()->isExpanded);
  EXPECT_EQ(read.value()->localVersion, 1);
}

TEST_F(TableLayerTest, LocalOffsetWithSecondsFailsTheWrite) {
  createTable(db().documentsTable());
  // 3601 seconds is an offset of +01:00:01, and the stored form has room for hours and minutes
  // only. The zone has to be in place before toLocal is called below, since that is where the
  // offset enters the value.
  ScopedLocalTimeZone zone(3601);
  auto value = newDocument("d1");
  value.createdAt = kMarch.toLocal();
  const auto inserted = db().documentsTable().insert(value);
  ASSERT_FALSE(inserted.ok());
  ASSERT_TRUE(inserted.error().is<ArgumentError>());
  EXPECT_EQ(inserted.error().message(), "Cannot be mapped to SQL: Invalid UTC offset +01:00:01");
  EXPECT_TRUE(db().documentsTable().select().value().empty());
}

TEST_F(TableLayerTest, JsonForm) {
  const auto entry = db().documentsTable().map(
      testing::resultRow(DocumentsTableTable::tableInfo(), testing::fullRowValues(DocumentsTableTable::tableInfo())));
  ASSERT_TRUE(entry.ok());
  DocumentEntry document = entry.value();
  // JSON times are whole milliseconds since the epoch, rounded down. One microsecond before the
  // epoch becomes -1 and not 0, and 1999 microseconds become 1. The second value is local, which
  // must make no difference to the number.
  document.createdAt = DateTime::fromMicrosecondsSinceEpoch(-1);
  document.updatedAt = DateTime::fromMicrosecondsSinceEpoch(1'999).toLocal();
  document.folderType = std::nullopt;
  const auto json = document.toJson();
  EXPECT_TRUE(json["isFolder"].is_boolean());
  EXPECT_EQ(json["createdAt"], -1);
  EXPECT_EQ(json["updatedAt"], 1);
  EXPECT_TRUE(json["folderType"].is_null());
  // JSON keys are the field names, so this is colorLabel and not the column name label.
  EXPECT_EQ(json["colorLabel"], document.colorLabel.value());
  // The keys keep the column order. Sorted by name, colorLabel would come before id.
  EXPECT_EQ(json.begin().key(), "id");
}

TEST_F(TableLayerTest, StatementsOverColumnMaps) {
  const auto& documents = db().documentsTable();
  createTable(documents);
  ASSERT_TRUE(documents.insert(newDocument("d1")).ok());
  ASSERT_TRUE(documents.insert(newDocument("d2")).ok());

  // Nothing present: nothing runs, nothing changes.
  auto none = documents.update(DocumentsTableCompanion{}, {});
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.value(), 0);

  // Only the present column changes, only on the matched row.
  auto changed = documents.update({.title = "Renamed"}, {"id = ?", {"d2"}});
  ASSERT_TRUE(changed.ok());
  EXPECT_EQ(changed.value(), 1);
  // The key column in the companion selects the row, and the other present columns are what is
  // written. The title of d1 is absent here and has to survive, which is checked below.
  auto byKey = documents.updateByKey({.id = "d1", .wordCount = 12});
  ASSERT_TRUE(byKey.ok());
  EXPECT_EQ(byKey.value(), 1);
  // Rows have no guaranteed order without an ORDER BY, and the checks by index rely on d1 coming
  // before d2.
  auto rows = documents.select({.orderBy = "id"});
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows.value()[0].title, "Chapter 1");
  EXPECT_EQ(rows.value()[0].wordCount, 12);
  EXPECT_EQ(rows.value()[1].title, "Renamed");
  EXPECT_EQ(rows.value()[1].wordCount, 0);

  // An update is checked too: a present NULL fails, nothing is written.
  auto refused = documents.update({.title = std::nullopt}, {"id = ?", {"d1"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().is<InvalidDataError>());

  auto deleted = documents.deleteWhere({"id = ?", {"d2"}});
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(deleted.value(), 1);
  // With no condition selectOne covers the whole table, which holds d1 alone after the delete. It
  // requires at most one match: once d3 is added the same call fails instead of returning the
  // first row.
  auto one = documents.selectOne({});
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one.value()->id, "d1");
  ASSERT_TRUE(documents.insert(newDocument("d3")).ok());
  EXPECT_FALSE(documents.selectOne({}).ok());  // two rows
}

TEST_F(TableLayerTest, UpsertInsertsThenUpdates) {
  const auto& documents = db().documentsTable();
  createTable(documents);
  auto first = documents.upsert(newDocument("d1", "First"));
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.value(), sql::UpsertOutcome::inserted);

  // The same id with a different title and a new word count, so the outcome, the row count and
  // both columns together show that the existing row was changed and no second one was added.
  auto again = newDocument("d1", "Second");
  again.wordCount = 5;
  auto second = documents.upsert(again);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value(), sql::UpsertOutcome::updated);
  const auto rows = documents.select();
  ASSERT_EQ(rows.value().size(), 1u);
  EXPECT_EQ(rows.value()[0].title, "Second");
  EXPECT_EQ(rows.value()[0].wordCount, 5);

  // The insert check runs first.
  EXPECT_TRUE(documents.upsert({.id = "d2"}).error().is<InvalidDataError>());
}

TEST_F(TableLayerTest, InsertModesAndUniqueKeys) {
  const auto& links = db().documentTags();
  createTable(links);
  const DocumentTagsCompanion link{.id = "d1_t1", .documentId = "d1", .tagId = "t1", .createdAt = kMarch};
  ASSERT_TRUE(links.insert(link).ok());
  EXPECT_FALSE(links.insert(link).ok());  // same key

  // The later createdAt makes this row tell itself apart from the stored one. Ignoring it reports
  // 0, and the final check for kMarch shows that the first row was kept and not replaced.
  auto ignored = links.insert({.id = "d1_t1", .documentId = "d1", .tagId = "t1", .createdAt = kMarch.addDays(1)},
                              InsertMode::insertOrIgnore);
  ASSERT_TRUE(ignored.ok());
  EXPECT_EQ(ignored.value(), 0);
  // A second link of the same pair under another id breaks the unique key.
  const auto duplicate = links.insert({.id = "other", .documentId = "d1", .tagId = "t1"});
  ASSERT_FALSE(duplicate.ok());
  // The value itself passes the integrity check, so the refusal comes from the database as an
  // SqlError and not as an InvalidDataError.
  EXPECT_TRUE(duplicate.error().is<sql::SqlError>());

  const auto rows = links.select();
  ASSERT_EQ(rows.value().size(), 1u);
  EXPECT_EQ(rows.value()[0].createdAt, kMarch);
  EXPECT_FALSE(rows.value()[0].projectId.has_value());
}

TEST_F(TableLayerTest, WatchEmitsMappedRowsAndReadErrors) {
  // The table as the sync layer keeps it: no NOT NULL, no defaults.
  std::string create = "CREATE TABLE documents (id TEXT PRIMARY KEY";
  for (const auto& c : DocumentsTableTable::tableInfo().columns) {
    if (c.sqlName != "id") create += ", \"" + std::string(c.sqlName) + "\"";
  }
  ASSERT_TRUE(connection().execute(create + ")").ok());

  const auto& documents = db().documentsTable();
  std::vector<std::vector<DocumentEntry>> seen;
  std::vector<std::string> errors;
  // Both callbacks capture the lists by reference; the lists are declared before the subscription,
  // so they are destroyed after it.
  auto subscription = documents.watch({.where = "project_id = ?", .args = {"p1"}, .orderBy = "id"})
                          .listen([&](const std::vector<DocumentEntry>& rows) { seen.push_back(rows); },
                                  [&](const std::string& error) { errors.push_back(error); });
  // Waiting for the first, empty result before inserting keeps the counts clear: the second
  // emission can then be put down to the insert.
  ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));
  EXPECT_TRUE(seen[0].empty());

  // This table supplies no defaults, so every non-nullable column has to be given a value here or
  // the row could not be read back.
  auto complete = newDocument("d1");
  complete.isExpanded = true;
  complete.isFolder = false;
  complete.includeInCompile = true;
  complete.isDeleted = false;
  complete.content = "";
  complete.contentVersion = 0;
  complete.documentType = "chapter";
  complete.sortOrder = 0;
  complete.depth = 0;
  complete.status = "draft";
  complete.wordCount = 0;
  complete.characterCount = 0;
  complete.contentMarkdown = "";
  complete.localVersion = 1;
  complete.createdAt = kMarch;
  complete.updatedAt = kMarch;
  ASSERT_TRUE(documents.insert(complete).ok());
  ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 2; }));
  ASSERT_EQ(seen[1].size(), 1u);
  EXPECT_EQ(seen[1][0].id, "d1");

  // A row written around the typed layer that it cannot read reaches the error side.
  ASSERT_TRUE(connection().execute("INSERT INTO documents (id, project_id, title) VALUES ('d2', 'p1', 't')").ok());
  ASSERT_TRUE(testing::waitUntil([&] { return !errors.empty(); }));
  EXPECT_NE(errors.back().find("Null check operator used on a null value"), std::string::npos) << errors.back();
  // One unreadable row fails the whole read: d1 is still valid, but no partial list is delivered,
  // so the count stays at two.
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace tellwick::database
