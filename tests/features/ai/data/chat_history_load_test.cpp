/*
 * Checks how ChatHistoryRepository loads and clears conversations and how it moves older JSON
 * lists from the preferences into chat_messages. Rows arrive through saveHistory, through the
 * migration or through plain INSERT statements, the last allowing values such as an unreadable
 * time. Results are checked through loadHistory, through SQL on the same connection and, for
 * clearing, through an outside program that opens the database file. Captured log lines show that
 * rejected entries are reported without their text.
 */
#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "features/ai/data/repositories/chat_history_repository.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/outside_programs.h"

namespace tellwick::ai {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Loading, clearing and the move of older preference histories, over an
// encrypted database read back by outside tools with the test's key.
class ChatHistoryLoadTest : public testing::DatabaseTest {
 protected:
  // Only the chat table is created, as nothing else is queried here. The repository is an optional
  // because db() is ready only after the base SetUp.
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().chatMessagesTable());
    chats.emplace(db());
  }

  // All times fall in the same local minute, so second alone decides the order; it must stay
  // within 0 to 59.
  static ChatMessage message(ChatRole role, std::string content, int second) {
    return ChatMessage{.role = role, .content = std::move(content), .timestamp = DateTime::local(2024, 3, 1, 9, 0, second)};
  }
  // Goes around the repository, so id and row_id, the role and the time can be any text or number
  // the test wants.
  void insertRow(const std::string& id, std::int64_t rowId, const std::string& projectId, const std::string& role,
                 const std::string& content, const std::string& timestamp) {
    ASSERT_TRUE(connection().execute(
        "INSERT INTO chat_messages (id, row_id, project_id, role, content, timestamp) VALUES (?, ?, ?, ?, ?, ?)",
        {id, rowId, projectId, role, content, timestamp}));
  }
  static std::vector<std::string> contents(const std::vector<ChatMessage>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.content);
    return out;
  }
  // A failed load is recorded as a test failure and then gives an empty list, so callers can go on
  // without checking.
  std::vector<ChatMessage> loaded(const std::string& projectId) {
    auto history = chats->loadHistory(projectId);
    EXPECT_TRUE(history.ok()) << (history.ok() ? "" : history.error().message());
    return history.ok() ? history.value() : std::vector<ChatMessage>();
  }
  // The query must name its result column n. A failed query or a missing row gives -1, which no
  // COUNT can return.
  std::int64_t rawCount(const std::string& sql) {
    auto row = connection().selectOne(sql);
    return row.ok() && row.value() ? (*row.value())["n"].asInt() : -1;
  }
  // The ids of the project's rows in insertion order.
  std::vector<std::int64_t> rowIds(const std::string& projectId) {
    // rowid is SQLite's own row number, not the row_id column. Sorting by it keeps the ids in the
    // order they were written, so a test can find out whether row_id really grows; sorting by
    // row_id would hide a mistake.
    auto rows = connection().select("SELECT row_id FROM chat_messages WHERE project_id = ? ORDER BY rowid", {projectId});
    std::vector<std::int64_t> out;
    for (const auto& row : rows.value()) out.push_back(row["row_id"].asInt());
    return out;
  }
  // Builds the JSON text of an older history, with user at even and assistant at odd positions.
  // extra is inserted unchanged before the closing bracket, so after a non-empty list it must
  // bring its own comma.
  static std::string legacyList(int count, const std::string& extra = {}) {
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
      if (i > 0) list += ",";
      // The milliseconds always have three digits: message 0 gets .100, message 899 gets .999 and
      // message 900 starts again at .100. Lists of more than 900 messages therefore repeat times.
      list += R"({"role":")" + std::string(i % 2 ? "assistant" : "user") + R"(","content":"Line )" + std::to_string(i) +
              R"(","timestamp":"2024-01-02T03:04:05.)" + std::to_string(100 + i % 900) + "\"}";
    }
    return list + extra + "]";
  }

  InMemoryPreferenceStore preferences;
  std::optional<ChatHistoryRepository> chats;
};

TEST_F(ChatHistoryLoadTest, ASavedConversationLoadsAsRoleContentAndLocalTime) {
  ChatMessage asked = message(ChatRole::assistant, "Shall I rename it?", 2);
  // The tool calls, the label and the tool fields of the answer are set only to show that they do
  // not come back on loading.
  asked.toolCalls = std::vector<AiToolCall>{AiToolCall{.id = "c1", .name = "update_document_title"}};
  asked.providerLabel = "OpenAI";
  ChatMessage answered = message(ChatRole::toolResult, "Renamed.", 3);
  answered.toolCallId = "c1";
  answered.toolName = "update_document_title";
  ASSERT_TRUE(chats->saveHistory("P", {message(ChatRole::user, "Rename chapter one", 1), asked, answered}).ok());

  const std::vector<ChatMessage> history = loaded("P");
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[1], message(ChatRole::assistant, "Shall I rename it?", 2));  // without its tool details
  EXPECT_EQ(history[2], message(ChatRole::toolResult, "Renamed.", 3));
  // Checked on its own, so that the kind of time is covered whatever the equality of messages
  // compares.
  EXPECT_EQ(history[0].timestamp.kind(), DateTime::Kind::Local);
  // A project without rows loads as an empty history, not as an error.
  EXPECT_THAT(loaded("other"), IsEmpty());
}

TEST_F(ChatHistoryLoadTest, RowsFromElsewhereLoadByTimeWithUnreadableOnesLeftOut) {
  // The rows go in neither by time nor by id. The two that share a time are inserted with 21
  // before 20, so the expected order, 20 then 21, can come only from sorting ties by id.
  const std::string megabyte(1024 * 1024, 'm');
  insertRow("30", 30, "P", "user", "third by time", "2024-03-01 08:00:02.000");
  insertRow("10", 10, "P", "narrator", "an unknown role", "2024-03-01 08:00:00.000");
  insertRow("21", 21, "P", "assistant", "same time, higher id", "2024-03-01 08:00:01.000");
  insertRow("20", 20, "P", "assistant", "same time, lower id", "2024-03-01 08:00:01.000");
  // The time cannot be parsed, so this row is left out of the result. Its content is there to show
  // that the log names the row but not what it says.
  insertRow("40", 40, "P", "user", "a secret sentence", "yesterday");
  insertRow("50", 50, "P", "user", "", "2024-03-01 08:00:03.000");
  insertRow("60", 60, "P", "assistant", megabyte, "2024-03-01 08:00:04.000");
  LogCapture log;
  const std::vector<ChatMessage> history = loaded("P");
  EXPECT_THAT(contents(history), ElementsAre("an unknown role", "same time, lower id", "same time, higher id",
                                             "third by time", "", megabyte));
  EXPECT_EQ(history[0].role, ChatRole::system);
  // Exactly one line is expected, so the unknown role, which loads as system, and the empty
  // content must not be logged as problems.
  ASSERT_EQ(log.lines().size(), 1);
  EXPECT_THAT(log.lines()[0].toStdString(), HasSubstr("chat row 40 "));
  EXPECT_THAT(log.lines()[0].toStdString(), Not(HasSubstr("secret")));
}

TEST_F(ChatHistoryLoadTest, ClearingRemovesOnlyTheProjectsRows) {
  ASSERT_TRUE(chats->saveHistory("P", {message(ChatRole::user, "a", 1), message(ChatRole::assistant, "b", 2)}).ok());
  ASSERT_TRUE(chats->saveHistory("Q", {message(ChatRole::user, "c", 1)}).ok());
  ASSERT_TRUE(chats->clearHistory("P").ok());
  // Clearing a project that has no rows counts as success.
  ASSERT_TRUE(chats->clearHistory("nobody").ok());
  // As an outside tool reads the file, with the key on standard input.
  auto counted = testing::runOutsideProgram(
      QStringLiteral("sqlcipher"), {path("tables.db")}, QStringLiteral("sqlcipher"), 30000,
      QByteArray::fromStdString(keyPragma()) +
          "\nselect count(*) from chat_messages where project_id='P';\n"
          "select count(*) from chat_messages where project_id='Q';\n");
  ASSERT_TRUE(counted);
  EXPECT_EQ(counted->output.trimmed().split('\n').mid(counted->output.trimmed().split('\n').size() - 2),
            (QList<QByteArray>{"0", "1"}));
}

TEST_F(ChatHistoryLoadTest, LegacyHistoriesMoveOneKeyAtATime) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, PreferenceValue>> set;
    // Keys that must still be in the preferences after the migration, because their value was
    // refused or is not a history.
    std::vector<std::string> kept;
    std::vector<std::string> gone;
    // The project whose rows are counted. For the panel width it is "panel_width", what remains of
    // the key after "ai_chat_", to show that no such project is made.
    std::string project;
    // Rows the project holds after the case, including those from earlier cases. P stays at 120 in
    // the second case: it already has rows, so the list of three is dropped with its key.
    std::int64_t rows;
    const char* logged;  // or null
  };
  // Two good messages followed by one with an unknown risk. The expected count for R is 0, so a
  // list moves as a whole or not at all.
  const std::string extreme =
      legacyList(2, R"(,{"role":"assistant","content":"x","timestamp":"2024-01-02T03:04:06.000",)"
                    R"("toolCalls":[{"id":"c","name":"delete_document","risk":"extreme"}]})");
  // Each row runs after the ones before it, on the same database.
  const Case cases[] = {
      {"120 messages move whole", {{"ai_chat_P", legacyList(120)}}, {}, {"ai_chat_P"}, "P", 120, nullptr},
      {"a project with rows keeps only its rows", {{"ai_chat_P", legacyList(3)}}, {}, {"ai_chat_P"}, "P", 120, nullptr},
      {"one tool call of an unknown risk moves nothing", {{"ai_chat_R", extreme}}, {"ai_chat_R"}, {}, "R", 0,
       "\"ai_chat_R\""},
      {"an integer is kept and the next key still moves",
       {{"ai_chat_A", std::int64_t{7}}, {"ai_chat_B", legacyList(2)}}, {"ai_chat_A"}, {"ai_chat_B"}, "B", 2,
       "\"ai_chat_A\""},
      {"not JSON is kept, without its text in the log", {{"ai_chat_C", std::string("[{\"content\": \"my secret")}},
       {"ai_chat_C"}, {}, "C", 0, "not JSON"},
      {"a JSON object is kept", {{"ai_chat_D", std::string(R"({"role":"user"})")}}, {"ai_chat_D"}, {}, "D", 0,
       "not a JSON list"},
      {"an empty text only loses its key", {{"ai_chat_E", std::string()}}, {}, {"ai_chat_E"}, "E", 0, nullptr},
      {"the panel width is no history", {{"ai_chat_panel_width", 320.0}}, {"ai_chat_panel_width"}, {}, "panel_width", 0,
       nullptr},
      {"10,000 messages in one go", {{"ai_chat_F", legacyList(10000)}}, {}, {"ai_chat_F"}, "F", 10000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [key, value] : c.set) ASSERT_TRUE(preferences.setValue(key, value).ok());
    // A new capture for each case, so that a line logged by an earlier one cannot satisfy the
    // check below.
    LogCapture log;
    chats->migrateFromSharedPreferences(preferences);
    for (const auto& key : c.kept) EXPECT_TRUE(preferences.containsKey(key)) << key;
    for (const auto& key : c.gone) EXPECT_FALSE(preferences.containsKey(key)) << key;
    EXPECT_EQ(rowIds(c.project).size(), static_cast<std::size_t>(c.rows));
    if (c.logged) {
      EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << log.lines().join('\n').toStdString();
    }
    EXPECT_FALSE(log.contains(QStringLiteral("secret")));
    // The kept keys are tried again at every start; clear them for the next row.
    for (const auto& key : c.kept) {
      // The width stays set for the cases after it, so the migration has to pass over it again.
      if (key != "ai_chat_panel_width") {
        ASSERT_TRUE(preferences.remove(key).ok());
      }
    }
  }
  // The 120 messages of P have the times .100 to .219, all different, so the first one written
  // must also load first.
  EXPECT_EQ(loaded("P").front().content, "Line 0");
  // In every row the text id must be the decimal form of row_id, whichever project or save it came
  // from.
  EXPECT_EQ(rawCount("SELECT COUNT(*) AS n FROM chat_messages WHERE id != CAST(row_id AS TEXT)"), 0);
}

TEST_F(ChatHistoryLoadTest, RowIdsStrictlyIncreaseAcrossTheMoveAndTheNextSave) {
  ASSERT_TRUE(preferences.setString("ai_chat_P", legacyList(30)).ok());
  ASSERT_TRUE(preferences.setString("ai_chat_Q", legacyList(30)).ok());
  chats->migrateFromSharedPreferences(preferences);
  ASSERT_TRUE(chats->saveHistory("S", {message(ChatRole::user, "after the move", 1)}).ok());
  // The ids are joined in the expected order of writing: 30 of P, 30 of Q and the one saved
  // afterwards, 61 in all. The loop below thus also compares across the seams at positions 30 and
  // 60, where a generator that started over would show.
  std::vector<std::int64_t> ids = rowIds("P");
  for (std::int64_t id : rowIds("Q")) ids.push_back(id);
  ids.push_back(rowIds("S").at(0));
  ASSERT_EQ(ids.size(), 61u);
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]) << i;
}

}  // namespace
}  // namespace tellwick::ai
