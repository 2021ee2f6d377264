/*
 * Tests the storage of document snapshots: creating, reading in time order, deleting, pruning
 * automatic ones, and moving old entries out of the preference store. Tests that depend on age
 * insert rows directly with chosen times, because `createSnapshot` takes no time argument, and
 * then read the result back through `idsOf`. The migration test looks at the raw table instead, so
 * that it can check the stored flag. A last test covers the JSON form of a single snapshot without
 * a database.
 */
#include "features/binder/data/snapshot_repository.h"

#include <QUuid>
#include <gtest/gtest.h>

#include "core/database/table_test_support.h"
#include "core/database/tables/document_snapshots_table.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::binder {
namespace {

using database::DocumentSnapshotsTableCompanion;

class SnapshotRepositoryTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentSnapshotsTable());
    repository = std::make_unique<SnapshotRepository>(db());
  }

  // A row `minute` minutes into the day, so the order is the minutes' order.
  void insertRow(const std::string& id, const std::string& documentId, int minute, bool isAuto) {
    // Times count from 10:00 UTC, so minute 3 is 10:03. The id doubles as the snapshot's name,
    // which keeps these rows clear of names with a special meaning.
    const DateTime at = DateTime::utc(2024, 1, 5, 10, 0).addSeconds(minute * 60LL);
    ASSERT_TRUE(db().documentSnapshotsTable()
                    .insert(DocumentSnapshotsTableCompanion::insert(id, documentId, id, "c", at, {}, isAuto))
                    .ok());
  }

  // Keeps the order in which `getSnapshots` returned the rows, so callers can check sorting as
  // well as membership.
  std::vector<std::string> idsOf(const std::string& documentId) {
    std::vector<std::string> ids;
    const auto snapshots = repository->getSnapshots(documentId).value();
    for (const SnapshotEntity& s : snapshots) ids.push_back(s.id);
    return ids;
  }

  std::unique_ptr<SnapshotRepository> repository;
};

TEST_F(SnapshotRepositoryTest, CreatedSnapshotsReadBackNewestFirst) {
  const DateTime before = DateTime::now();
  auto created = repository->createSnapshot("{\"version\":1}", "d1", "Draft", true);
  ASSERT_TRUE(created.ok());
  // A random UUID: the sync upload refuses ids of any other form.
  EXPECT_EQ(QUuid::fromString(QString::fromStdString(created->id)).version(), QUuid::Random) << created->id;
  // Leaves out the last argument, and the fresh id must differ from the first one.
  EXPECT_NE(repository->createSnapshot("x", "d1", "Draft").value().id, created->id);
  EXPECT_FALSE(created->createdAt.isBefore(before));
  auto read = repository->getSnapshot(created->id);
  ASSERT_TRUE(read.ok() && read->has_value());
  EXPECT_EQ((*read)->content, "{\"version\":1}");
  EXPECT_TRUE((*read)->isAuto);
  EXPECT_TRUE((*read)->createdAt.isSameInstant(created->createdAt));

  // The rows go in as old, new, mid, so neither insertion order nor alphabetical order, forwards
  // or backwards, would give the expected new, mid, old.
  insertRow("old", "d2", 1, false);
  insertRow("new", "d2", 3, false);
  insertRow("mid", "d2", 2, true);
  EXPECT_EQ(idsOf("d2"), (std::vector<std::string>{"new", "mid", "old"}));
  EXPECT_TRUE(idsOf("nobody").empty());
  // An unknown id is a successful read with an empty optional, not an error.
  EXPECT_FALSE(repository->getSnapshot("missing").value().has_value());

  ASSERT_TRUE(repository->deleteSnapshot("mid").ok());
  // Deleting an id that doesn't exist succeeds and changes nothing.
  ASSERT_TRUE(repository->deleteSnapshot("missing").ok());
  EXPECT_EQ(idsOf("d2"), (std::vector<std::string>{"new", "old"}));
}

TEST_F(SnapshotRepositoryTest, PruneKeepsTheNewestTwentyAutomaticAndEveryManual) {
  // Tests both sides of the limit: with 20 automatic snapshots nothing goes, with 21 just the
  // oldest does. Each round uses its own document id because the rows of both stay in the same
  // table.
  for (int autoCount : {20, 21}) {
    SCOPED_TRACE(autoCount);
    const std::string doc = "doc" + std::to_string(autoCount);
    // Automatic rows start at minute 10 and manual ones at minute 0, so the manual ones are the
    // oldest and would go first if pruning looked at age alone.
    for (int i = 0; i < autoCount; ++i) insertRow(doc + "a" + std::to_string(i), doc, i + 10, true);
    for (int i = 0; i < 3; ++i) insertRow(doc + "m" + std::to_string(i), doc, i, false);
    ASSERT_TRUE(repository->pruneAutoSnapshots(doc).ok());
    const auto ids = idsOf(doc);
    // Both rounds end at 20 automatic plus 3 manual. The count can't tell them apart, so the next
    // check looks for a0, the oldest automatic one.
    EXPECT_EQ(ids.size(), 23u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), doc + "a0"), autoCount == 21 ? 0 : 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), doc + "m0"), 1);
  }
}

TEST_F(SnapshotRepositoryTest, CompileSnapshotsKeepAPoolOfTheirOwn) {
  // Sets the name apart from the id, since the name's prefix is what puts an automatic snapshot in
  // the compile pool.
  const auto insertNamed = [&](const std::string& id, const std::string& name, int minute) {
    const DateTime at = DateTime::utc(2024, 1, 5, 10, 0).addSeconds(minute * 60LL);
    ASSERT_TRUE(
        db().documentSnapshotsTable().insert(DocumentSnapshotsTableCompanion::insert(id, "d", name, "c", at, {}, true)).ok());
  };
  for (int i = 0; i < 20; ++i) insertNamed("t" + std::to_string(i), "Auto-save Jan 5", i);
  // Newer than every timed one: a pool shared with them would take them all.
  for (int i = 0; i < 25; ++i) insertNamed("c" + std::to_string(i), std::string(kPreCompileSnapshotPrefix) + "Jan 5", 100 + i);
  // Each pool is cut to 20 separately. The 20 timed rows stay, while the 25 compile rows lose
  // their five oldest, c0 to c4.
  ASSERT_TRUE(repository->pruneAutoSnapshots("d").ok());
  const auto ids = idsOf("d");
  // The first letter of the id tells the pools apart: t for timed, c for compile.
  EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [](const std::string& id) { return id[0] == 't'; }), 20);
  EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [](const std::string& id) { return id[0] == 'c'; }), 20);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "c4"), 0);  // the oldest compile ones went
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "c5"), 1);
}

// `extra` is spliced in just before the closing brace, so it must be empty or start with a comma.
QString legacyEntry(const char* id, const char* extra) {
  return QStringLiteral(R"({"id":"%1","documentId":"d1","name":"N %1","content":"c","createdAt":"2024-01-05T10:00:00.000"%2})")
      .arg(id, extra);
}

TEST_F(SnapshotRepositoryTest, LegacyPreferenceSnapshotsMoveInAsManualOnes) {
  struct Case {
    const char* name;
    std::string value;
    // Whether the preference key should still be there after the migration. It stays when the
    // value can't be read, so the old data isn't lost, and goes once the entries are stored or
    // when the text is empty.
    bool keyStays;
    std::vector<std::string> ids;
  };
  const std::vector<Case> cases = {
      {"two entries, one automatic",
       QStringLiteral("[%1,%2]").arg(legacyEntry("s1", R"(,"isAuto":true)"), legacyEntry("s2", "")).toStdString(),
       false,
       {"s1", "s2"}},
      {"empty text", "", false, {}},
      {"not a list", R"({"id":"s3"})", true, {}},
      {"not JSON", "snap", true, {}},
      {"an entry without a name", R"([{"id":"s4","documentId":"d1","content":"c","createdAt":"2024-01-05"}])", true,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one table, so rows from the previous case have to go first.
    ASSERT_TRUE(db().connection().execute("DELETE FROM document_snapshots").ok());
    InMemoryPreferenceStore preferences({{"snapshots_d1", c.value}, {"other", std::string("x")}});
    repository->migrateFromSharedPreferences(preferences);
    EXPECT_EQ(preferences.containsKey("snapshots_d1"), c.keyStays);
    EXPECT_TRUE(preferences.containsKey("other"));
    std::vector<std::string> ids;
    // Both migrated entries have the same creation time, so sorting by id gives a fixed order to
    // compare with.
    const auto rows = connection().select("SELECT id, is_auto FROM document_snapshots ORDER BY id").value();
    for (const sql::Row& row : rows) {
      ids.push_back(row["id"].asText());
      // Must be 0 even for s1, whose old entry says it is automatic. As manual snapshots, migrated
      // ones are exempt from pruning.
      EXPECT_EQ(row["is_auto"].asInt(), 0);
    }
    EXPECT_EQ(ids, c.ids);
  }
}

TEST(SnapshotEntityTest, JsonRoundTripAndRequiredFields) {
  const SnapshotEntity snapshot =
      SnapshotEntity::create("body", "d9", "Name", true, DateTime::local(2024, 1, 5, 15, 7, 0, 250));
  // A local time is written without a zone suffix and keeps its milliseconds.
  EXPECT_EQ(snapshot.toJson()["createdAt"], "2024-01-05T15:07:00.250");
  EXPECT_EQ(SnapshotEntity::fromJson(snapshot.toJson()).value(), snapshot);
  // The flag is the one optional field; when it is absent the snapshot reads as manual.
  Json noFlag = snapshot.toJson();
  noFlag.erase("isAuto");
  EXPECT_FALSE(SnapshotEntity::fromJson(noFlag).value().isAuto);
  for (const char* key : {"id", "documentId", "name", "content", "createdAt"}) {
    // Starts from a good copy each time, so the number put in place of a string is the single
    // reason for the failure.
    Json broken = snapshot.toJson();
    broken[key] = 3;
    EXPECT_FALSE(SnapshotEntity::fromJson(broken).ok()) << key;
  }
}

}  // namespace
}  // namespace tellwick::binder
