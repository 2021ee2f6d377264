// A list over a table reads row by row: a row with a value its column cannot
// hold is left out, noted once with its table, id and column, and counted
// for its project's notice; the other rows show.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/database/operations/comment_operations.h"
#include "core/database/operations/project_document_list.h"
#include "core/database/table_test_support.h"
#include "core/database/tables/row_support.h"
#include "platform/log/debug_log.h"
#include "support/test_support.h"

namespace tellwick::database {

// GoogleTest finds a printer by argument-dependent lookup, which does not look into unnamed
// namespaces. It therefore stands outside the one below; inside it, a failed comparison could not
// use this form.
void PrintTo(const UnreadableRow& r, std::ostream* os) {
  *os << r.table << " " << r.id << " (" << r.column << ", project " << r.projectId << ")";
}

namespace {

using testing::DatabaseTest;

// The record of unreadable rows is reached through free functions, not through the database
// object, so a note could pass from one test to the next. Both ends of the fixture empty it.
class UnreadableRowsTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    forgetUnreadableRows();
  }
  void TearDown() override {
    forgetUnreadableRows();
    DatabaseTest::TearDown();
  }

  // Works on any table because it goes by the table's description: the sample values fill the row
  // and two columns are replaced by name. A table without project_id ignores projectId.
  // insertFull(goals, "g3", "p2") gives a sound row that differs from g1 and g2 in just those
  // columns.
  template <class Table>
  void insertFull(const Table& table, const std::string& id, const std::string& projectId) {
    const TableInfo& info = Table::tableInfo();
    const auto values = testing::fullRowValues(info);
    ColumnMap columns;
    for (std::size_t i = 0; i < info.columns.size(); ++i) {
      const std::string name(info.columns[i].sqlName);
      if (name == "id") columns.add(name, id);
      else if (name == "project_id") columns.add(name, projectId);
      else columns.add(name, values[i]);
    }
    auto inserted = table.insertColumns(columns, InsertMode::insert, [] { return std::string("row"); });
    ASSERT_TRUE(inserted.ok()) << inserted.error().message();
  }

  // Goes around the typed layer with plain SQL, since that layer writes values of the column's
  // kind. SQLite's column types are affinities, so "many" stays text in an INTEGER column and a
  // blob stays a blob. Names cannot be bound as arguments and are quoted into the statement; value
  // and id are bound.
  void damage(const std::string& table, const std::string& column, const sql::Value& value, const std::string& id) {
    ASSERT_TRUE(connection().execute("UPDATE " + sql::quoteIdentifier(table) + " SET " + sql::quoteIdentifier(column) +
                                         " = ? WHERE id = ?",
                                     {value, id}));
  }
};

// A damage of each kind a column can suffer; a NULL only where the column needs a value.
struct Damage {
  const char* name;
  sql::Value value;
  // A plain function pointer is enough because the lambdas below capture nothing. It decides by
  // the column's description, so a new table's columns are picked up without a change here.
  bool (*applies)(const ColumnInfo&);
};

const std::vector<Damage>& damages() {
  static const std::vector<Damage> all = {
      {"a date that is no date", sql::Value("yesterday-ish"), [](const ColumnInfo& c) { return c.kind == ColumnKind::DateTime; }},
      {"an empty date", sql::Value(""), [](const ColumnInfo& c) { return c.kind == ColumnKind::DateTime; }},
      {"a word in a number", sql::Value("many"),
       [](const ColumnInfo& c) { return c.kind == ColumnKind::Integer || c.kind == ColumnKind::Real; }},
      {"a blob in a number", sql::Value(sql::Blob{1, 2}),
       [](const ColumnInfo& c) { return c.kind == ColumnKind::Integer || c.kind == ColumnKind::Real; }},
      {"a required value missing", sql::Value(),
       [](const ColumnInfo& c) { return !c.nullable && c.sqlName != "id"; }},
  };
  return all;
}

// Keeps one sound row in the table and adds a damaged one for each fitting pair of column and
// damage. A required date-time column is tried with a word, an empty text and a NULL, the last one
// only where the table does not repair missing values.
TEST_F(UnreadableRowsTest, EveryTablesListLeavesOutTheDamagedRowAndShowsTheRest) {
  LogCapture log;
  testing::forEachTable(db(), [&](const auto& table) {
    const TableInfo& info = table.tableInfo();
    SCOPED_TRACE(std::string(info.sqlName));
    const auto key = info.indexOfSqlName("id");
    // The return ends the lambda for this table alone; the walk goes on with the next one. A
    // failed ASSERT inside the lambda does the same.
    if (!key || info.columns[*key].kind != ColumnKind::Text) return;  // a table of this device alone
    // The columns carry no rule here, so the UPDATE to NULL in damage() is accepted.
    createSyncedShape(table);
    insertFull(table, "sound", "p1");
    for (const ColumnInfo& column : info.columns) {
      for (const Damage& d : damages()) {
        // project_id stays whole because the expected note below names the row's project.
        if (!d.applies(column) || column.sqlName == "project_id") continue;
        // A table whose reads repair a missing value fails its read instead (its repair runs).
        if (d.value.isNull() && info.missingValuesRepaired) continue;
        SCOPED_TRACE(std::string(column.sqlName) + ": " + d.name);
        insertFull(table, "damaged", "p1");
        damage(std::string(info.sqlName), std::string(column.sqlName), d.value, "damaged");
        // A read of that row alone fails rather than find nothing; a column
        // that reads its default for a NULL is no damage.
        const bool readable = table.selectOne(Query{.where = "id = ?", .args = {"damaged"}}).ok();
        // The row has to go before the next round, which inserts the id "damaged" again under the
        // same primary key.
        if (readable && d.value.isNull()) {
          ASSERT_TRUE(connection().execute("DELETE FROM " + sql::quoteIdentifier(std::string(info.sqlName)) +
                                           " WHERE id = 'damaged'"));
          continue;
        }
        // Can fail only for a value other than NULL: a word or blob that was read as if it fitted.
        EXPECT_FALSE(readable);

        auto rows = table.select();
        ASSERT_TRUE(rows.ok()) << rows.error().message();
        ASSERT_EQ(rows.value().size(), 1u);
        EXPECT_EQ(rows.value()[0].fieldValues()[*info.indexOfSqlName("id")], FieldValue(std::string("sound")));
        // Exactly one note is expected after the list. Its project is the row's own id in the
        // projects table, "p1" where the table has a project_id column, and empty for the others.
        EXPECT_EQ(unreadableRowsNoted(),
                  (std::vector<UnreadableRow>{{std::string(info.sqlName), "damaged", std::string(column.sqlName),
                                               info.sqlName == "projects" ? "damaged" : (table.info().indexOfSqlName("project_id") ? "p1" : "")}}));
        EXPECT_TRUE(log.contains(QString::fromStdString(std::string(info.sqlName) + " row damaged cannot be read (column " +
                                                        std::string(column.sqlName) + ")")));

        ASSERT_TRUE(connection().execute("DELETE FROM " + sql::quoteIdentifier(std::string(info.sqlName)) +
                                         " WHERE id = 'damaged'"));
        // Once sound again (here: gone), a read no longer counts it.
        insertFull(table, "damaged", "p1");
        // Reading the table again is what takes the note away; nothing here calls
        // forgetUnreadableRows().
        ASSERT_TRUE(table.select().ok());
        EXPECT_TRUE(unreadableRowsNoted().empty());
        ASSERT_TRUE(connection().execute("DELETE FROM " + sql::quoteIdentifier(std::string(info.sqlName)) +
                                         " WHERE id = 'damaged'"));
      }
    }
    ASSERT_TRUE(connection().execute("DROP TABLE " + sql::quoteIdentifier(std::string(info.sqlName))));
  });
}

// Reads the same damage three times to show that repeated reads add neither log lines nor
// notifications. g1 is damaged in p1 and g3 in p2, while g2 stays sound.
TEST_F(UnreadableRowsTest, ALeftOutRowIsLoggedOnceAndCountedForItsProject) {
  const auto& goals = db().goals();
  createSyncedShape(goals);
  insertFull(goals, "g1", "p1");
  insertFull(goals, "g2", "p1");
  insertFull(goals, "g3", "p2");
  damage("goals", "created_at", sql::Value("yesterday-ish"), "g1");
  damage("goals", "created_at", sql::Value(""), "g3");

  std::vector<std::size_t> changes;
  auto subscription = unreadableRowsChanged().listen([&](std::size_t n) { changes.push_back(n); });
  LogCapture log;
  for (int read = 0; read < 3; ++read) ASSERT_TRUE(goals.select().ok());
  int lines = 0;
  for (const QString& line : log.lines()) lines += line.contains(QStringLiteral("goals row g1 cannot be read")) ? 1 : 0;
  EXPECT_EQ(lines, 1);
  // The log names the row and column but does not repeat what was stored there.
  EXPECT_FALSE(log.contains(QStringLiteral("yesterday-ish")));
  // The listener receives the running total: 1 for the first damaged row, 2 for the second, then
  // nothing from the second and third reads.
  EXPECT_EQ(changes, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(unreadableRowCount("p1"), 1u);
  EXPECT_EQ(unreadableRowCount("p2"), 1u);
  EXPECT_EQ(unreadableRowsNotice(1), "1 item of this project could not be read and is not shown");
  EXPECT_EQ(unreadableRowsNotice(3), "3 items of this project could not be read and are not shown");
}

TEST_F(UnreadableRowsTest, TheBinderTheTrashAndCommentsShowEveryOtherRow) {
  createSyncedShape(db().documentsTable());
  createSyncedShape(db().comments());
  for (const char* id : {"d1", "d2", "d3"}) insertFull(db().documentsTable(), id, "p1");
  for (const char* id : {"c1", "c2"}) insertFull(db().comments(), id, "p1");
  // Sample values are never null and differ from the defaults, so the rows would come with a
  // parent that names no document and a deletion mark unfit for the binder. This makes all three
  // live and top-level.
  ASSERT_TRUE(connection().execute("UPDATE documents SET is_deleted = 0, parent_id = NULL"));
  ASSERT_TRUE(connection().execute("UPDATE comments SET document_id = 'd1'"));

  ProjectDocumentList binder(db(), "p1", ProjectDocumentList::Columns::withoutContent);
  std::vector<std::vector<DocumentEntry>> seen;
  auto subscription = binder.updates().listen([&](const std::vector<DocumentEntry>& rows) { seen.push_back(rows); });
  ASSERT_TRUE(testing::waitUntil([&] { return !seen.empty(); }));
  ASSERT_EQ(seen.back().size(), 3u);

  damage("documents", "updated_at", sql::Value("yesterday-ish"), "d2");
  // No call asks the binder to read again; the UPDATE on the shared connection must reach its
  // stream. seen is not empty by now, so back() is valid.
  ASSERT_TRUE(testing::waitUntil([&] { return seen.back().size() == 2u; }));
  auto read = binder.read();
  ASSERT_TRUE(read.ok()) << read.error().message();
  std::vector<std::string> ids;
  for (const auto& entry : read.value()) ids.push_back(entry.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"d1", "d3"}));
  // The stream and the direct read have both met d2 by now, yet it counts once.
  EXPECT_EQ(unreadableRowCount("p1"), 1u);

  // In the trash the same.
  ASSERT_TRUE(connection().execute("UPDATE documents SET is_deleted = 1, deleted_at = '2024-03-01T08:30:00.000Z'"));
  auto trash = ProjectDocumentList::readTrash(db(), "p1");
  ASSERT_TRUE(trash.ok()) << trash.error().message();
  // All three documents went to the trash, but d2 still has its damaged updated_at, which leaves
  // two.
  EXPECT_EQ(trash.value().size(), 2u);

  damage("comments", "created_at", sql::Value(""), "c2");
  auto comments = CommentOperations(db()).getCommentsForDocument("d1");
  ASSERT_TRUE(comments.ok()) << comments.error().message();
  ASSERT_EQ(comments.value().size(), 1u);
  EXPECT_EQ(comments.value()[0].id, "c1");
  // One note for d2 and one for c2: reading d2 again through the trash has not added another.
  EXPECT_EQ(unreadableRowsNoted().size(), 2u);
}

}  // namespace
}  // namespace tellwick::database
