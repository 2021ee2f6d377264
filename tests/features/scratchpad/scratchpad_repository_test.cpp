/*
 * Runs the scratchpad repository against a real table and an in-memory preference store. Texts
 * live in table rows per project, while the tip flag and the older texts live under preference
 * keys, and the migration moves the latter into the table. The clock and the id source are passed
 * in as callbacks on fixture members, so tests can predict ids and times. Some rows are written
 * past the repository to set up states that its own saves would not create.
 */
#include "features/scratchpad/data/repositories/scratchpad_repository.h"

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::scratchpad {
namespace {

using ::testing::ElementsAre;

// The ids have the shape of a UUID because the migration takes a preference key for an old text
// only when its suffix has that shape.
constexpr char kProject[] = "0b6f8c5e-3d2a-4c1b-9e7f-1a2b3c4d5e6f";
constexpr char kOther[] = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";

class ScratchpadRepositoryTest : public tellwick::testing::DatabaseTest {
 protected:
  // The base class must run first because the table and the repository are built on its database.
  // Both callbacks read the members at the moment of the call, so a test can move the clock
  // between two saves.
  void SetUp() override {
    DatabaseTest::SetUp();
    createSyncedShape(db().scratchpadTable());
    repository = std::make_unique<ScratchpadRepository>(db(), preferences, [this] { return now; },
                                                        [this] { return "id-" + std::to_string(++ids); });
  }
  // The repository goes before the database it was built on.
  void TearDown() override {
    repository.reset();
    DatabaseTest::TearDown();
  }

  // Inserts directly so that a test can choose the id and the exact time text. A failed assertion
  // here leaves only this helper, not the calling test.
  void row(const std::string& id, const std::string& project, const std::string& content, const std::string& time) {
    ASSERT_TRUE(connection().execute("INSERT INTO scratchpad_entries (id, project_id, content, updated_at) "
                                     "VALUES (?, ?, ?, ?)",
                                     {sql::Value(id), sql::Value(project), sql::Value(content), sql::Value(time)}));
  }
  // Renders each row as id=content@time, sorted by id, so one comparison covers which row was
  // written, its text and its time.
  std::vector<std::string> stored(const std::string& project) {
    std::vector<std::string> out;
    auto rows = connection().select("SELECT id, content, updated_at FROM scratchpad_entries WHERE project_id = ? "
                                    "ORDER BY id",
                                    {sql::Value(project)});
    EXPECT_TRUE(rows.ok());
    for (const auto& r : rows.value()) {
      out.push_back(r["id"].asText() + "=" + r["content"].asText() + "@" + r["updated_at"].asText());
    }
    return out;
  }
  std::string read(const std::string& project) {
    auto content = repository->getContent(project);
    EXPECT_TRUE(content.ok());
    // The marker keeps a failed read apart from a project whose text is empty.
    return content.ok() ? content.value() : std::string("<failed>");
  }

  InMemoryPreferenceStore preferences;
  DateTime now = DateTime::utc(2025, 6, 1, 12, 0, 0);
  int ids = 0;
  std::unique_ptr<ScratchpadRepository> repository;
};

TEST_F(ScratchpadRepositoryTest, SavesInsertOnceThenUpdateInPlaceWithUtcTimes) {
  EXPECT_EQ(read(kProject), "");
  ASSERT_TRUE(repository->saveContent(kProject, "first"));
  now = now.addSeconds(5);
  ASSERT_TRUE(repository->saveContent(kProject, "second"));
  // The id is still id-1 with the later time, so the second save changed the row instead of adding
  // one.
  EXPECT_THAT(stored(kProject), ElementsAre("id-1=second@2025-06-01T12:00:05.000Z"));
  EXPECT_EQ(read(kProject), "second");
  // An empty text is stored, not deleted.
  ASSERT_TRUE(repository->saveContent(kProject, ""));
  EXPECT_THAT(stored(kProject), ElementsAre("id-1=@2025-06-01T12:00:05.000Z"));
  EXPECT_EQ(read(kProject), "");
}

TEST_F(ScratchpadRepositoryTest, TwoRowsReadTheLaterByTimeAndClearRemovesBoth) {
  // 12:30 local at +01:00 is 11:30 UTC: earlier than 12:00Z although its text sorts after it.
  row("a", kProject, "older local", "2025-05-01T12:30:00.000");
  row("b", kProject, "newer utc", "2025-05-01T12:00:00.000Z");
  row("c", kOther, "other project", "2025-05-01T12:00:00.000Z");
  // Sorting by the stored text would put 12:30 after 12:00Z and show the wrong row. The times have
  // to be compared as moments.
  EXPECT_EQ(read(kProject), "newer utc");
  // The save updates the row the read showed.
  ASSERT_TRUE(repository->saveContent(kProject, "typed"));
  EXPECT_THAT(stored(kProject), ElementsAre("a=older local@2025-05-01T12:30:00.000",
                                            "b=typed@2025-06-01T12:00:00.000Z"));
  // Clearing must remove every row of the project. If only the newer one went, the next read would
  // bring back "older local".
  ASSERT_TRUE(repository->clearContent(kProject));
  EXPECT_TRUE(stored(kProject).empty());
  EXPECT_EQ(read(kProject), "");
  EXPECT_EQ(read(kOther), "other project");
}

TEST_F(ScratchpadRepositoryTest, AnUpdateThatChangesNothingIsAFailedSave) {
  row("a", kProject, "kept", "2025-05-01T12:00:00.000Z");
  // The trigger makes SQLite skip the row without raising an error, so the statement succeeds with
  // no row changed. A save that looked only at the statement's success would report the text as
  // stored.
  ASSERT_TRUE(connection().execute("CREATE TRIGGER hold BEFORE UPDATE ON scratchpad_entries "
                                   "BEGIN SELECT RAISE(IGNORE); END"));
  EXPECT_FALSE(repository->saveContent(kProject, "lost?").ok());
  EXPECT_THAT(stored(kProject), ElementsAre("a=kept@2025-05-01T12:00:00.000Z"));
}

TEST_F(ScratchpadRepositoryTest, TipFlagIsPerProject) {
  EXPECT_FALSE(repository->hasTipBeenShown(kProject));
  repository->markTipShown(kProject);
  EXPECT_TRUE(repository->hasTipBeenShown(kProject));
  EXPECT_FALSE(repository->hasTipBeenShown(kOther));
  EXPECT_TRUE(preferences.containsKey(std::string("scratchpad_tip_seen_") + kProject));
}

TEST_F(ScratchpadRepositoryTest, LegacyTextsMoveIntoEmptyProjectsOnly) {
  const std::string withText = "11111111-2222-4333-8444-555555555555";
  // A row with empty text counts as an empty project, so the old text may fill it.
  row("a", kOther, "", "2025-05-01T12:00:00.000Z");
  row("b", withText, "stored", "2025-05-01T12:00:00.000Z");
  ASSERT_TRUE(preferences.setString(std::string("scratchpad_") + kProject, "legacy notes"));
  ASSERT_TRUE(preferences.setString(std::string("scratchpad_") + kOther, "into the empty row"));
  // This project already has a text, which wins. The old text is not merged in, and its key goes
  // all the same.
  ASSERT_TRUE(preferences.setString("scratchpad_" + withText, "dropped"));
  // This key starts with the same prefix as the old texts but holds a flag, so the migration must
  // pass over it.
  ASSERT_TRUE(preferences.setBool(std::string("scratchpad_tip_seen_") + kProject, true));
  ASSERT_TRUE(preferences.setString("scratchpad_layout", "wide"));
  ASSERT_TRUE(preferences.setString("scratchpad_not-a-uuid", "another feature's"));

  repository->migrateFromSharedPreferences();

  // The moved text gets its id and time from the injected sources, like an ordinary save.
  EXPECT_THAT(stored(kProject), ElementsAre("id-1=legacy notes@2025-06-01T12:00:00.000Z"));
  EXPECT_EQ(read(kOther), "into the empty row");
  EXPECT_EQ(read(withText), "stored");
  // All three old texts are gone from the preferences, and the three keys that are not texts of a
  // project remain.
  EXPECT_THAT(preferences.keys(), ElementsAre(std::string("scratchpad_layout"), std::string("scratchpad_not-a-uuid"),
                                              std::string("scratchpad_tip_seen_") + kProject));
  // Nothing is left to move a second time.
  repository->migrateFromSharedPreferences();
  EXPECT_EQ(stored(kProject).size(), 1u);
}

TEST_F(ScratchpadRepositoryTest, ALegacyKeyThatCannotBeWrittenStays) {
  ASSERT_TRUE(preferences.setString(std::string("scratchpad_") + kProject, "legacy notes"));
  // Without the table the write must fail. The key may go only after a successful write, or the
  // sole copy of the text would be lost.
  ASSERT_TRUE(connection().execute("DROP TABLE scratchpad_entries"));
  repository->migrateFromSharedPreferences();
  EXPECT_TRUE(preferences.containsKey(std::string("scratchpad_") + kProject));
}

}  // namespace
}  // namespace tellwick::scratchpad
