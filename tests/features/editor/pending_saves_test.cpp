#include <gmock/gmock.h>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/editor/data/pending_saves.h"
#include "platform/time/timer_source.h"
#include "features/editor/fake_editor_timers.h"

namespace tellwick::editing {
namespace {

TEST(PendingSavesTest, RetriesWithGrowingDelaysUntilStored) {
  auto timers = std::make_shared<FakeEditorTimers>();
  std::vector<qint64> attempts;
  bool accept = false;
  // The write function's result drives the queue: false keeps the save and plans another attempt,
  // true drops it.
  PendingSaves saves(
      [&](const PendingSave&) {
        attempts.push_back(timers->nowMs());
        return accept;
      },
      timers);
  saves.add({.documentId = "d1", .content = "words", .wordCount = 1, .characterCount = 5});
  EXPECT_TRUE(saves.hasPending());
  // The delay doubles from 1500 to 24000 and then stays at 30000 instead of reaching 48000. The
  // attempts expected below are the running sums, such as 1500 + 3000 = 4500.
  timers->advance(1500 + 3000 + 6000 + 12000 + 24000 + 30000 + 30000);
  EXPECT_THAT(attempts, ::testing::ElementsAre(1500, 4500, 10500, 22500, 46500, 76500, 106500));
  accept = true;
  timers->advance(30000);
  EXPECT_FALSE(saves.hasPending());
  const auto tried = attempts.size();
  timers->advance(120000);
  EXPECT_EQ(attempts.size(), tried);
}

TEST(PendingSavesTest, TakeHandsBackTheLatestContentAndStopsRetrying) {
  auto timers = std::make_shared<FakeEditorTimers>();
  int writes = 0;
  PendingSaves saves([&](const PendingSave&) { return ++writes, false; }, timers);
  saves.add({.documentId = "d1", .content = "first"});
  // A second add for the same document replaces the waiting content, so take returns this one.
  saves.add({.documentId = "d1", .content = "second", .wordCount = 1, .characterCount = 6});
  const auto taken = saves.take("d1");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->content, "second");
  EXPECT_FALSE(saves.take("d1"));
  EXPECT_FALSE(saves.hasPending());
  timers->advance(60000);
  EXPECT_EQ(writes, 0);
}

class DocumentContentWriterTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    database::DocumentsTableCompanion c;
    c.id = "d1";
    c.projectId = "p1";
    c.title = "Ch 1";
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  std::string storedContent() {
    auto row = database::DocumentOperations(db()).getDocumentById("d1");
    return row.ok() && row.value() ? row.value()->content : "<none>";
  }
};

TEST_F(DocumentContentWriterTest, StoresOnceTheFaultClearsAndCountsAGoneRowAsFailed) {
  auto timers = std::make_shared<FakeEditorTimers>();
  PendingSaves saves(documentContentWriter(db()), timers);
  // The trigger stands for a passing storage fault: updates fail until it is dropped.
  ASSERT_TRUE(connection()
                  .execute("CREATE TRIGGER refuse BEFORE UPDATE ON documents BEGIN SELECT RAISE(ABORT, 'disk'); END")
                  .ok());
  saves.add({.documentId = "d1", .content = "kept words", .wordCount = 2, .characterCount = 10});
  timers->advance(1500);
  EXPECT_TRUE(saves.hasPending());
  EXPECT_EQ(storedContent(), "");
  ASSERT_TRUE(connection().execute("DROP TRIGGER refuse").ok());
  // The second attempt comes 3000 after the first, which failed at 1500.
  timers->advance(3000);
  EXPECT_FALSE(saves.hasPending());
  EXPECT_EQ(storedContent(), "kept words");

  const auto write = documentContentWriter(db());
  // No row has this id, so nothing could be stored, and the writer must report that as a failure.
  EXPECT_FALSE(write({.documentId = "gone", .content = "x"}));
}

}  // namespace
}  // namespace tellwick::editing
