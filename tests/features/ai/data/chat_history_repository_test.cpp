/*
 * Checks which rows saveHistory writes and how row ids are generated. The database comes from the
 * sync layer, so a save shows up twice: in chat_messages and in the queue of pending uploads. The
 * tests drain that queue between saves, which lets them see whether a save touched only the rows
 * that differ and whether a failed one left anything to send. The id tests set the clock by hand,
 * including backwards and past the range that fits into an id.
 */
#include <gmock/gmock.h>

#include <QTimeZone>

#include "core/database/app_database.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "core/sync/upload_queue.h"
#include "features/ai/data/repositories/chat_history_repository.h"
#include "platform/sql/database.h"
#include "platform/time/timer_source.h"
#include "support/test_support.h"

namespace tellwick::ai {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Time stands still until a test assigns us, so two ids can be requested within the same
// microsecond.
class SteppedClock final : public WallClock {
 public:
  qint64 nowUs() const override { return us; }
  qint64 us = 1'700'000'000'000'000;
};

// Over the sync layer's own database, so every row change is queued for upload.
class ChatHistoryRepositoryTest : public testing::TempDirTest {
 protected:
  // The handle must be initialised before its connection is used, and the repository comes last
  // because it takes both the database and the clock.
  void SetUp() override {
    handle_ = sync::plaintextDatabaseFactory(sync::powerSyncSchema(), path("db"));
    ASSERT_TRUE(handle_->initialize());
    db_ = database::AppDatabase::powersync(handle_->connection(), handle_.get());
    ASSERT_TRUE(db_->ensureOpen());
    clock_ = std::make_shared<SteppedClock>();
    chats_.emplace(*db_, clock_);
  }
  // Taken down in reverse order, as the repository works on the database and the database on the
  // handle's connection.
  void TearDown() override {
    chats_.reset();
    db_.reset();
    handle_.reset();
  }
  sql::Database& connection() { return handle_->connection(); }

  // Role, text and time all follow from the message's number, so conversation(1, 51)[0] is the
  // message that would come after conversation(51). The 7 microseconds give each time a part below
  // a millisecond, and toolCallId is a field the table does not keep; neither may make an
  // unchanged message look new.
  static std::vector<ChatMessage> conversation(int count, int from = 0) {
    std::vector<ChatMessage> messages;
    for (int i = from; i < from + count; ++i) {
      messages.push_back({.role = i % 2 == 0 ? ChatRole::user : ChatRole::assistant,
                          .content = "Message " + std::to_string(i),
                          .timestamp = DateTime::local(2024, 3, 1, 9, 0).addSeconds(i).addMicroseconds(7),
                          .toolCallId = "not stored"});
    }
    return messages;
  }
  // The stored contents of the project, oldest first.
  std::vector<std::string> stored(const std::string& projectId = "p") {
    auto rows = connection().select("SELECT content FROM chat_messages WHERE project_id = ? ORDER BY timestamp",
                                    {projectId});
    std::vector<std::string> out;
    for (const auto& row : rows.value()) out.push_back(row["content"].asText());
    return out;
  }
  // The queued uploads as "put"/"remove", then forgets them.
  std::vector<std::string> takeQueued() {
    auto queue = sync::readUploadQueue(connection());
    std::vector<std::string> out;
    for (const auto& entry : queue.value()) {
      // Whatever is not a removal is printed as "put", so an update would not be told apart from
      // an insert.
      out.push_back(std::string(entry.operation == sync::UploadOperation::remove ? "remove " : "put ") + entry.table);
    }
    // Emptying the queue lets the next call report only later changes. Some tests call this just
    // to discard what their preparation queued.
    EXPECT_TRUE(connection().execute("DELETE FROM ps_crud"));
    return out;
  }
  static std::vector<std::string> contents(const std::vector<ChatMessage>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.content);
    return out;
  }

  // Fixes the local time zone, so the times built with DateTime::local do not depend on the
  // machine.
  ScopedLocalTimeZone zone_{3600};
  std::unique_ptr<sync::SyncDatabase> handle_;
  std::unique_ptr<database::AppDatabase> db_;
  std::shared_ptr<SteppedClock> clock_;
  std::optional<ChatHistoryRepository> chats_;
};

TEST_F(ChatHistoryRepositoryTest, TheLast50AreStoredAndAnUnchangedSaveWritesNothing) {
  const auto messages = conversation(51);
  ASSERT_TRUE(chats_->saveHistory("p", messages).ok());
  // Of messages 0 to 50 the first falls outside the limit of 50, so 1 to 50 remain.
  const std::vector<ChatMessage> kept(messages.begin() + 1, messages.end());
  EXPECT_EQ(stored(), contents(kept));
  EXPECT_EQ(takeQueued().size(), 50u);
  auto row = connection().selectOne(
      "SELECT id, row_id, project_id, role, timestamp FROM chat_messages WHERE content = 'Message 1'");
  ASSERT_TRUE(row.ok() && row.value());
  EXPECT_EQ((*row.value())["id"].asText(), std::to_string((*row.value())["row_id"].asInt()));
  EXPECT_EQ((*row.value())["role"].asText(), "assistant");
  EXPECT_TRUE(DateTime::fromSqlText((*row.value())["timestamp"].asText())->isSameInstant(kept[0].timestamp));

  ASSERT_TRUE(chats_->saveHistory("p", kept).ok());
  EXPECT_THAT(takeQueued(), IsEmpty());

  // One reply more: the oldest drops from the front.
  auto longer = kept;
  // With message 51 the list again has 51 entries. Message 1 is removed and message 51 added,
  // while the 49 or more rows between them must not be queued again.
  longer.push_back(conversation(1, 51)[0]);
  ASSERT_TRUE(chats_->saveHistory("p", longer).ok());
  EXPECT_THAT(takeQueued(), ElementsAre("remove chat_messages", "put chat_messages"));
  EXPECT_EQ(stored().front(), "Message 2");
  EXPECT_EQ(stored().back(), "Message 51");
}

TEST_F(ChatHistoryRepositoryTest, EqualMessagesKeepOneRowEachAndOtherProjectsAreUntouched) {
  ASSERT_TRUE(chats_->saveHistory("other", conversation(2)).ok());
  auto twice = conversation(1);
  twice.push_back(twice[0]);
  ASSERT_TRUE(chats_->saveHistory("p", twice).ok());
  EXPECT_THAT(stored(), ElementsAre("Message 0", "Message 0"));
  takeQueued();
  // One of the two equal rows is surplus now. A single removal and no put shows that the other was
  // matched and left in place.
  ASSERT_TRUE(chats_->saveHistory("p", conversation(1)).ok());
  EXPECT_THAT(stored(), ElementsAre("Message 0"));
  EXPECT_THAT(takeQueued(), ElementsAre("remove chat_messages"));
  // A changed role is another message.
  auto asSystem = conversation(1);
  asSystem[0].role = ChatRole::system;
  ASSERT_TRUE(chats_->saveHistory("p", asSystem).ok());
  // One removal and one put: the row is replaced because role is part of what makes two messages
  // the same.
  EXPECT_EQ(takeQueued().size(), 2u);
  ASSERT_TRUE(chats_->saveHistory("p", {}).ok());
  EXPECT_THAT(stored(), IsEmpty());
  EXPECT_THAT(stored("other"), ElementsAre("Message 0", "Message 1"));
}

TEST_F(ChatHistoryRepositoryTest, AFailedInsertLeavesTheEarlierConversation) {
  ASSERT_TRUE(chats_->saveHistory("p", conversation(3, 100)).ok());
  ASSERT_TRUE(connection().execute("CREATE TABLE inserts (n INTEGER)"));
  ASSERT_TRUE(connection().execute("INSERT INTO inserts VALUES (0)"));
  // The counter starts at 0 after the three earlier rows are in, so it counts only inserts of the
  // next save. The 30th is refused after 29 have succeeded, which means that both those inserts
  // and any removals must be rolled back.
  ASSERT_TRUE(connection().execute(
      "CREATE TRIGGER refuse_30th BEFORE INSERT ON chat_messages BEGIN UPDATE inserts SET n = n + 1; "
      "SELECT RAISE(ABORT, 'disk full') WHERE (SELECT n FROM inserts) >= 30; END"));
  // Discards the uploads of the first save, so the empty queue at the end speaks for the failed
  // one alone.
  takeQueued();
  auto saved = chats_->saveHistory("p", conversation(51));
  ASSERT_FALSE(saved.ok());
  EXPECT_THAT(saved.error().message(), ::testing::HasSubstr("disk full"));
  EXPECT_THAT(stored(), ElementsAre("Message 100", "Message 101", "Message 102"));
  EXPECT_THAT(takeQueued(), IsEmpty());
}

TEST_F(ChatHistoryRepositoryTest, RowIdsStrictlyIncreaseWhateverTheClockDoes) {
  const std::int64_t base = clock_->us;
  const struct {
    const char* name;
    std::int64_t us;
  } steps[] = {
      {"first", base},
      {"the same microsecond", base},
      {"a microsecond later", base + 1},
      {"the clock back a second", base - 1'000'000},
      {"2^51 microseconds", std::int64_t{1} << 51},
      {"beyond 2^51", (std::int64_t{1} << 51) + 5'000'000},
  };
  std::int64_t last = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    clock_->us = step.us;
    const std::int64_t id = chats_->generateSyncSafeRowId();
    EXPECT_GT(id, last);
    // The time sits above 12 low bits, so 2^51 microseconds shifted into place would reach bit 63,
    // the sign bit. This check catches an id that turned negative or zero there.
    EXPECT_GT(id, 0);
    // Only the first id is sure to carry the clock's own time; later ones may be the previous id
    // plus one.
    if (last == 0) {
      EXPECT_EQ(id >> 12, base);  // the time part
    }
    last = id;
  }
}

TEST(SyncSafeRowIdsTest, AnEarlierClockGivesThePreviousIdPlusOne) {
  DateTime now = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
  // 4095 fills all 12 low bits, so adding one must carry into the time part instead of wrapping
  // around within the low bits.
  SyncSafeRowIds ids([&now] { return now; }, [] { return 4095; });
  const std::int64_t later = ids.next();
  EXPECT_EQ(later, (now.microsecondsSinceEpoch() << 12) | 4095);
  // Three microseconds back would give an id 12288 lower, so the previous id plus one has to be
  // used.
  now = now.addMicroseconds(-3);
  EXPECT_EQ(ids.next(), later + 1);
  // With only the 2 left of the time, the plain id would be 2 * 4096 + 4095 = 12287, far below the
  // last one, so counting on by one applies again.
  now = DateTime::fromMicrosecondsSinceEpoch((std::int64_t{1} << 51) + 2);  // keeps 2 of its time
  EXPECT_EQ(ids.next(), later + 2);
}

}  // namespace
}  // namespace tellwick::ai
