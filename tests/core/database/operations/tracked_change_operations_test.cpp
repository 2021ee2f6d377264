/*
 * Checks reading, deciding and watching a document's tracked changes on a table in its synced
 * shape. SetUp stores three changes for d1 and one for d2, and the tests compare "id:status"
 * strings read through TrackedChangeOperations. The row of d2 is the control that a decision on d1
 * must leave alone. Where a whole row matters, rawRows bypasses the typed mapping and reads the
 * columns with plain SQL.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/database/operations/tracked_change_operations.h"
#include "core/database/table_test_support.h"

namespace tellwick::database {
namespace {

using ::testing::ElementsAre;
using testing::DatabaseTest;

class TrackedChangeOperationsTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createSyncedShape(db().trackedChangesTable());
    // Two documents, written out of order, as sync may deliver them.
    change("c3", "d1", "pending", DateTime::utc(2026, 1, 3));
    change("c1", "d1", "pending", DateTime::utc(2026, 1, 1));
    change("c2", "d1", "rejected", DateTime::utc(2026, 1, 2));
    change("x1", "d2", "pending", DateTime::utc(2026, 1, 1));
  }
  TrackedChangeOperations ops() { return TrackedChangeOperations(db()); }

  // Every field except id, document, status and time is the same in all rows, so a difference in a
  // result can only come from those four. The insert goes directly to the table, which lets a row
  // start in any status.
  void change(const std::string& id, const std::string& document, const std::string& status, DateTime at) {
    TrackedChangesTableCompanion c;
    c.id = id;
    c.documentId = document;
    c.projectId = std::string("p");
    c.changeType = std::string("insertion");
    c.nodeId = std::string("n1");
    c.offset = std::int64_t{4};
    c.length = std::int64_t{3};
    c.newText = std::string("new");
    c.authorId = std::string("u1");
    c.authorName = std::string("Ada");
    c.revisionPass = std::int64_t{2};
    c.status = status;
    c.createdAt = at;
    auto inserted = db().trackedChangesTable().insert(c);
    ASSERT_TRUE(inserted.ok()) << inserted.error().message();
  }
  // "id:status" of the document's rows, as read.
  std::vector<std::string> statuses(const std::string& document) {
    auto rows = ops().getTrackedChangesForDocument(document);
    EXPECT_TRUE(rows.ok());
    std::vector<std::string> out;
    if (rows.ok()) {
      for (const auto& r : rows.value()) out.push_back(r.id + ":" + r.status);
    }
    return out;
  }
  // Each row becomes one line with a bar after every value and the word null for SQL NULL. The id
  // comes first, which lets a test find a row by the prefix "c2|".
  std::vector<std::string> rawRows() {
    auto rows = connection().select("SELECT * FROM tracked_changes ORDER BY id");
    std::vector<std::string> out;
    for (const auto& row : rows.value()) {
      std::string line;
      for (std::size_t i = 0; i < row.size(); ++i) line += row.at(i).isNull() ? "null|" : row.at(i).asText() + "|";
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(TrackedChangeOperationsTest, ADocumentsChangesComeOldestFirstAndOnlyItsOwn) {
  EXPECT_THAT(statuses("d1"), ElementsAre("c1:pending", "c2:rejected", "c3:pending"));
  EXPECT_THAT(statuses("d2"), ElementsAre("x1:pending"));
}

TEST_F(TrackedChangeOperationsTest, DecidingAllChangesOnlyTheDocumentsPendingRows) {
  const struct {
    const char* name;
    // A pointer to a member function lets accept and reject run through the same steps; the call
    // below binds it to a fresh operations object.
    Result<int, DatabaseError> (TrackedChangeOperations::*decide)(const std::string&) const;
    std::vector<std::string> expected;
  } cases[] = {
      {"accept all", &TrackedChangeOperations::acceptAllTrackedChanges,
       {"c1:accepted", "c2:rejected", "c3:accepted"}},
      {"reject all", &TrackedChangeOperations::rejectAllTrackedChanges,
       {"c1:rejected", "c2:rejected", "c3:rejected"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves c1 and c3 accepted, so they are put back to pending before the next
    // decision. c2 stays rejected throughout and shows that a settled change is not decided again.
    ASSERT_TRUE(connection().execute("UPDATE tracked_changes SET status = 'pending' WHERE id IN ('c1', 'c3')"));
    auto changed = (ops().*c.decide)("d1");
    ASSERT_TRUE(changed.ok());
    // Only c1 and c3 were pending, so the count is 2 of the three rows of d1.
    EXPECT_EQ(changed.value(), 2);
    EXPECT_EQ(statuses("d1"), c.expected);
    EXPECT_THAT(statuses("d2"), ElementsAre("x1:pending"));
  }
}

TEST_F(TrackedChangeOperationsTest, AStatusUpdateWritesTheStatusAlone) {
  const auto before = rawRows();
  auto changed = ops().updateTrackedChangeStatus("c2", "pending");
  ASSERT_TRUE(changed.ok());
  EXPECT_EQ(changed.value(), 1);
  auto after = rawRows();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (before[i].rfind("c2|", 0) == 0) {
      EXPECT_NE(after[i], before[i]);
      std::string expected = before[i];
      // The text "|rejected|" is 10 characters long with its two bars. Replacing just that piece
      // of the old line gives the expected new one, so a change in any other column of the row
      // makes the comparison fail.
      expected.replace(expected.find("|rejected|"), 10, "|pending|");
      EXPECT_EQ(after[i], expected);
    } else {
      EXPECT_EQ(after[i], before[i]);
    }
  }
  // An unknown id is not an error: the update succeeds and changes 0 rows.
  EXPECT_EQ(ops().updateTrackedChangeStatus("gone", "accepted").value(), 0);
}

TEST_F(TrackedChangeOperationsTest, ASyncedRowWithoutStatusOrPassReadsAsPendingInPassOne) {
  // Sync writes only the columns the remote row names (a JSON null as NULL),
  // and the synced table has no defaults to fill the rest.
  ASSERT_TRUE(connection().execute(
      "INSERT INTO tracked_changes (id, document_id, type, node_id, \"offset\", length, author_id, author_name, "
      "status, created_at) VALUES ('s1', 'd1', 'deletion', 'n1', 0, 2, 'u2', 'Bo', NULL, '2026-01-04T00:00:00.000Z')"));
  EXPECT_THAT(statuses("d1"), ElementsAre("c1:pending", "c2:rejected", "c3:pending", "s1:pending"));
  auto rows = ops().getTrackedChangesForDocument("d1");
  ASSERT_TRUE(rows.ok()) << rows.error().message();
  // The new row has the latest date, so it is last in the list. Its revision pass was never
  // written, and the read has to supply 1.
  EXPECT_EQ(rows.value().back().revisionPass, 1);

  std::vector<std::size_t> read;
  Subscription watching = ops().watchTrackedChangesForDocument("d1").listen(
      [&](const std::vector<TrackedChangeRow>& list) { read.push_back(list.size()); });
  // The watch delivers its first list without any write; waiting for it lets the test fail on a
  // timeout rather than on an empty vector.
  ASSERT_TRUE(testing::waitUntil([&] { return read.size() == 1; }));
  EXPECT_EQ(read.back(), 4u);

  // Accept-all decides the row too, since it reads as pending.
  auto accepted = ops().acceptAllTrackedChanges("d1");
  ASSERT_TRUE(accepted.ok());
  // The two pending rows c1 and c3 plus s1 with its NULL status make 3; a plain comparison of the
  // stored status with pending would miss s1.
  EXPECT_EQ(accepted.value(), 3);
  EXPECT_THAT(statuses("d1"), ElementsAre("c1:accepted", "c2:rejected", "c3:accepted", "s1:accepted"));
}

TEST_F(TrackedChangeOperationsTest, TheWatchReportsAgainAfterADecision) {
  std::vector<std::size_t> pending;
  Subscription watching = ops().watchTrackedChangesForDocument("d1").listen([&](const std::vector<TrackedChangeRow>& rows) {
    std::size_t n = 0;
    for (const auto& r : rows) n += r.status == "pending" ? 1 : 0;
    pending.push_back(n);
  });
  ASSERT_TRUE(testing::waitUntil([&] { return pending.size() == 1; }));
  EXPECT_EQ(pending.back(), 2u);
  // The first report must have arrived before this write. Otherwise the list before and the list
  // after the decision could not be told apart by counting reports.
  ASSERT_TRUE(ops().acceptAllTrackedChanges("d1").ok());
  ASSERT_TRUE(testing::waitUntil([&] { return pending.size() == 2; }));
  EXPECT_EQ(pending.back(), 0u);
}

}  // namespace
}  // namespace tellwick::database
