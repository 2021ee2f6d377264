/*
 * Checks the store of AI session records by comparing two views of it: what the service returns or
 * logs, and what plain SQL finds in the ai_sessions row of a project. A row holds one JSON list
 * with the newest record first, so most checks read the list's order of plan ids. Tests that plant
 * a row by hand do so before they create the service, because a service goes on using the list it
 * holds in memory. The last checks read the row through the sqlcipher shell and jq, which pins the
 * stored key order as a format others rely on.
 */
#include <gmock/gmock.h>

#include <QDir>

#include "core/database/migrations/migration_handler.h"
#include "core/database/table_test_support.h"
#include "features/ai/data/services/ai_session_service.h"
#include "platform/log/debug_log.h"
#include "platform/paths/app_paths.h"
#include "support/outside_programs.h"

namespace tellwick::ai {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

class AiSessionServiceTest : public testing::DatabaseTest {
 protected:
  // The base set-up has to come first, since the local-only tables are added to the database it
  // provides.
  void SetUp() override {
    DatabaseTest::SetUp();
    ASSERT_TRUE(database::ensureLocalOnlyTables(db()).ok());
  }

  // Every record carries the same timestamp, so the order seen in a stored list can only come from
  // the order of saving. The snapshot text starts with "Chapter text", which the failed-write test
  // looks for in the log.
  static AiSessionRecord record(const std::string& planId, const std::string& projectId = "p") {
    return AiSessionRecord{.planId = planId,
                           .projectId = projectId,
                           .timestamp = DateTime::local(2024, 3, 1, 9, 30),
                           .documentSnapshots = {{"d1", "Chapter text before plan " + planId}}};
  }
  // The stored list, as plan ids, newest first; "(no row)" without a row.
  std::vector<std::string> storedPlans(const std::string& projectId = "p") {
    auto row = connection().selectOne("SELECT records_json FROM ai_sessions WHERE project_id = ?", {projectId});
    // A failed query and a missing row give the same marker, so a test that expects "(no row)"
    // cannot tell the two apart.
    if (!row.ok() || !row.value()) return {"(no row)"};
    std::vector<std::string> plans;
    // The row must hold a readable list here: value() is taken without a check, so call this only
    // after the service or a test has written valid JSON.
    const Json list = parseJson((*row.value())["records_json"].asText()).value();
    for (const Json& element : list) {
      plans.push_back(element["planId"].get<std::string>());
    }
    return plans;
  }
  // Writes past the service, so that a test can plant text the service would not produce. REPLACE
  // lets a loop plant one case after another under the same project. A failed ASSERT leaves only
  // this helper, and the calling test runs on.
  void store(const std::string& projectId, const std::string& recordsJson) {
    ASSERT_TRUE(connection().execute(
        "INSERT OR REPLACE INTO ai_sessions (project_id, records_json, updated_at) VALUES (?, ?, 'x')",
        {projectId, recordsJson}));
  }
};

TEST_F(AiSessionServiceTest, TheTenNewestAreKeptNewestFirstInTheProjectsRow) {
  AiSessionService sessions(db());
  EXPECT_THAT(storedPlans(), ElementsAre("(no row)"));
  sessions.saveSession(record("1"));
  EXPECT_THAT(storedPlans(), ElementsAre("1"));  // the first save makes the row
  // With the first save this makes eleven records, one more than is kept, so "1" drops off the
  // end.
  for (int i = 2; i <= 11; ++i) sessions.saveSession(record(std::to_string(i)));
  EXPECT_THAT(storedPlans(), ElementsAreArray({"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}));
  // Another service reads the same list back from the row.
  AiSessionService later(db());
  // This save must first load the ten stored records. A service that began with an empty list
  // would leave only "12" in the row.
  later.saveSession(record("12"));
  EXPECT_THAT(storedPlans(), ElementsAreArray({"12", "11", "10", "9", "8", "7", "6", "5", "4", "3"}));
  // No plain file holds the records.
  EXPECT_FALSE(QDir(applicationSupportDir()).exists(QStringLiteral("ai_sessions")));
}

TEST_F(AiSessionServiceTest, AnyProjectIdIsJustAKeyOfTheTable) {
  AiSessionService sessions(db());
  // The ids hold a relative path, a quote followed by SQL, and a plain letter. Each must come back
  // under exactly its own text, and the final count of 3 shows that the table survived and that no
  // two ids fell together.
  for (const char* project : {"../../x", "p'; DROP TABLE ai_sessions; --", "p"}) {
    sessions.saveSession(record("1", project));
    EXPECT_THAT(storedPlans(project), ElementsAre("1")) << project;
  }
  EXPECT_EQ(rawRow("SELECT COUNT(*) AS n FROM ai_sessions")["n"].asInt(), 3);
}

TEST_F(AiSessionServiceTest, AnUnreadableRowIsLoggedAndTheNextSaveReplacesIt) {
  const struct {
    const char* name;
    const char* stored;
    const char* logged;
  } cases[] = {
      {"not JSON", "[{\"planId\": \"secret chapter text", "not JSON"},
      {"not a list", R"j({"planId":"0"})j", "not a list"},
      {"a record without a project", R"j([{"planId":"0","timestamp":"2024-03-01"}])j", "\"projectId\""},
      {"an unknown status", R"j([{"planId":"0","projectId":"p","timestamp":"2024-03-01","status":"gone"}])j",
       "unknown status"},
  };
  // Each case fails at a later stage of reading: parsing the text, expecting a list, finding the
  // required fields, and knowing the status name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store("p", c.stored);
    LogCapture log;
    // A new service for each case, so that no list held from the case before can stand in for the
    // planted row.
    AiSessionService sessions(db());
    sessions.saveSession(record("1"));
    // Exactly one line: the failed load is logged once, and the save that follows it succeeds
    // without a word.
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_THAT(log.lines()[0].toStdString(), HasSubstr("Failed to load AI sessions for p: "));
    EXPECT_THAT(log.lines()[0].toStdString(), HasSubstr(c.logged));
    // Only the first case stores the word "secret". It shows that a parse error is reported
    // without quoting the stored text.
    EXPECT_THAT(log.lines()[0].toStdString(), ::testing::Not(HasSubstr("secret")));
    // The planted records are gone, not merged: the list starts again from the record just saved.
    EXPECT_THAT(storedPlans(), ElementsAre("1"));
  }
}

TEST_F(AiSessionServiceTest, AFailedWriteIsLoggedAndTheRecordStaysInMemory) {
  AiSessionService sessions(db());
  sessions.saveSession(record("1"));
  // The trigger aborts each insert into the table, and ABORT undoes the statement, so the row
  // written for plan "1" stays as it was.
  ASSERT_TRUE(connection().execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON ai_sessions BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  LogCapture log;
  sessions.saveSession(record("2"));
  EXPECT_TRUE(log.contains(QStringLiteral("Failed to write AI sessions for p: "))) << log.lines().join('\n').toStdString();
  // The record being written contains this text, so the failure message must not carry the record
  // or the statement's values.
  EXPECT_FALSE(log.contains(QStringLiteral("Chapter text")));
  EXPECT_THAT(storedPlans(), ElementsAre("1"));
  ASSERT_TRUE(connection().execute("DROP TRIGGER refuse"));
  // The service writes its whole list each time, so this one save also brings "2", which the
  // refused write had left only in memory.
  sessions.saveSession(record("3"));
  EXPECT_THAT(storedPlans(), ElementsAre("3", "2", "1"));
}

// The stored row as outside tools read it: the sqlcipher shell with the
// test's key, then jq over records_json.
TEST_F(AiSessionServiceTest, TheRowsKeysComeInOrderForOutsideTools) {
  AiSessionService sessions(db());
  sessions.saveSession(record("1"));
  // The key goes in on standard input, never on a command line.
  auto stored = testing::runOutsideProgram(QStringLiteral("sqlcipher"), {path("tables.db")}, QStringLiteral("sqlcipher"),
                                           30000,
                                           QByteArray::fromStdString(keyPragma()) +
                                               "\nSELECT records_json FROM ai_sessions WHERE project_id = 'p';\n");
  ASSERT_TRUE(stored);
  // The shell may print lines of its own before the query's result, so only the last line goes to
  // jq. That relies on the JSON being stored on one line. The filter is keys_unsorted because jq's
  // plain keys would sort the names and hide the stored order.
  auto keys = testing::runOutsideProgram(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral(".[0] | keys_unsorted")},
                                         QStringLiteral("jq"), 30000, stored->output.trimmed().split('\n').last());
  ASSERT_TRUE(keys);
  // The record filled only the first four fields, yet all ten keys are there: empty lists and maps
  // are written too.
  EXPECT_EQ(keys->output.trimmed(),
            R"j(["planId","projectId","timestamp","documentSnapshots","createdBookmarkIds","createdCommentIds",)j"
            R"j("entitySnapshots","actionSummaries","createdEntityIds","status"])j");
}

// What undo reads and marks: the first record of a plan, whose status the
// stored row then carries for outside tools.
TEST_F(AiSessionServiceTest, MarkingUndoneChangesOnlyAKnownPlansFirstRecord) {
  // A list written by hand in which plan "2" appears twice.
  store("P", "[" + dumpJson(record("2", "P").toJson()) + "," + dumpJson(record("1", "P").toJson()) + "," +
                 dumpJson(record("2", "P").copyWith(AiSessionStatus::active).toJson()) + "]");
  AiSessionService sessions(db());
  ASSERT_TRUE(sessions.getSession("P", "2"));
  // The two records of plan "2" differ only in status, completed in the first and active in the
  // last, so the status tells which one was picked.
  EXPECT_EQ(sessions.getSession("P", "2")->status, AiSessionStatus::completed);  // the first is taken
  EXPECT_FALSE(sessions.getSession("P", "9"));
  EXPECT_FALSE(sessions.getSession("elsewhere", "2"));

  // updated_at is part of the compared text, so even a rewrite with identical JSON would show, as
  // long as it replaced the planted 'x'.
  auto storedRow = [this] {
    const sql::Row row = rawRow("SELECT records_json, updated_at FROM ai_sessions WHERE project_id = 'P'");
    return row["records_json"].asText() + " at " + row["updated_at"].asText();
  };
  const std::string rowBefore = storedRow();
  sessions.markUndone("P", "unknown");
  EXPECT_EQ(storedRow(), rowBefore);
  EXPECT_EQ(sessions.getSession("P", "1")->status, AiSessionStatus::completed);

  sessions.markUndone("P", "2");
  const AiSessionRecord undone = *sessions.getSession("P", "2");
  // Comparing the whole record shows that the status is the only field that changed.
  EXPECT_EQ(undone, record("2", "P").copyWith(AiSessionStatus::undone));
  EXPECT_THAT(storedPlans("P"), ElementsAre("2", "1", "2"));

  auto stored = testing::runOutsideProgram(QStringLiteral("sqlcipher"), {path("tables.db")}, QStringLiteral("sqlcipher"),
                                           30000,
                                           QByteArray::fromStdString(keyPragma()) +
                                               "\nselect records_json from ai_sessions where project_id='P';\n");
  ASSERT_TRUE(stored);
  const QByteArray json = stored->output.trimmed().split('\n').last();
  auto jq = [&](const char* filter) {
    auto run = testing::runOutsideProgram(QStringLiteral("jq"), {QStringLiteral("-c"), QString::fromLatin1(filter)},
                                          QStringLiteral("jq"), 30000, json);
    // A failed run yields a text that matches no expected value, so it shows up as a mismatch
    // instead of a dereferenced empty result.
    return run ? run->output.trimmed() : QByteArray("(jq failed)");
  };
  EXPECT_EQ(jq(".[0].status"), "\"undone\"");
  // The later record of plan "2" keeps its active status, so marking stops at the first match.
  EXPECT_EQ(jq("[.[] | .status]"), R"(["undone","completed","active"])");
  EXPECT_EQ(jq(".[0] | keys_unsorted"),
            R"j(["planId","projectId","timestamp","documentSnapshots","createdBookmarkIds","createdCommentIds",)j"
            R"j("entitySnapshots","actionSummaries","createdEntityIds","status"])j");
}

}  // namespace
}  // namespace tellwick::ai
