/*
 * Pins the stored JSON forms of tool calls, session records and chat messages, and the bookkeeping
 * of a tool session. Most tests run a table of cases: a JSON text goes through a type's fromJson,
 * and either the value is checked or the error is searched for a fragment that tells which rule
 * was broken. Forms that are written back are compared as exact text or key by key, so the order
 * of keys and the leaving out of keys are part of the contract. Tests with local timestamps share
 * a fixture that fixes the zone, because the stored text carries no offset.
 */
#include <gmock/gmock.h>

#include <QTimeZone>

#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/domain/entities/chat_message.h"
#include "features/ai/domain/models/ai_action_plan.h"
#include "features/ai/domain/models/ai_session_record.h"

namespace tellwick::ai {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;

// The keys come out in the object's own iteration order, so ElementsAre on the result checks the
// order of writing as well as the set of keys.
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Takes value() without a check, so the text has to parse. The broken cases below are valid JSON
// that breaks a rule of the type, not of the syntax.
Json json(std::string_view text) { return parseJson(text).value(); }

// An absent optional key falls back to a default, while a key that is present with the wrong type
// or an unknown word makes the whole read fail.
TEST(AiToolCallTest, ReadingFillsMissingKeysAndRefusesUnknownNames) {
  auto bare = AiToolCall::fromJson(json(R"j({"id":"c1","name":"list_goals"})j"));
  ASSERT_TRUE(bare) << bare.error();
  // The literal sets only id and name, so equality shows that the defaults of fromJson and those
  // of the struct agree. The lines after it spell out what those defaults are.
  EXPECT_EQ(bare.value(), (AiToolCall{.id = "c1", .name = "list_goals"}));
  EXPECT_EQ(bare.value().risk, AiToolRisk::safe);
  EXPECT_EQ(bare.value().status, AiToolCallStatus::pending);
  EXPECT_EQ(bare.value().arguments, Json::object());
  EXPECT_EQ(bare.value().description, "");

  // The error column is a fragment, not the whole message. A missing or mistyped key is recognised
  // by its name in quotes, so "id" with its quotes does not match a word that merely contains id.
  const struct {
    const char* name;
    const char* json;
    const char* error;  // "" when readable
  } cases[] = {
      {"every key", R"j({"id":"c","name":"n","arguments":{"a":1},"description":"n(a)","risk":"destructive",)j"
                    R"j("status":"succeeded"})j", ""},
      {"an unknown risk", R"j({"id":"c","name":"n","risk":"extreme"})j", "unknown risk"},
      {"an unknown status", R"j({"id":"c","name":"n","status":"done"})j", "unknown status"},
      {"no id", R"j({"name":"n"})j", "\"id\""},
      {"a name that is no text", R"j({"id":"c","name":7})j", "\"name\""},
      {"arguments that are a list", R"j({"id":"c","name":"n","arguments":[]})j", "\"arguments\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = AiToolCall::fromJson(json(c.json));
    if (std::string_view(c.error).empty()) {
      ASSERT_TRUE(read) << read.error();
      // The readable case is written without spaces and with its keys in the order toJson uses, so
      // one string serves as both input and expected output.
      EXPECT_EQ(dumpJson(read.value().toJson()), c.json);
    } else {
      // A failed ASSERT leaves the whole test function, so the cases after it do not run; a failed
      // EXPECT lets the loop go on.
      ASSERT_FALSE(read);
      EXPECT_THAT(read.error(), HasSubstr(c.error));
    }
  }
}

// Leaving the error out of copyWith keeps the old one, so a call that goes from failed back to
// pending still carries its text. The error lives in memory only: toJson has no key for it.
TEST(AiToolCallTest, AnErrorOnceSetStaysAndIsNeverWritten) {
  const AiToolCall call{.id = "c", .name = "n", .status = AiToolCallStatus::executing};
  const AiToolCall failed = call.copyWith(AiToolCallStatus::failed, "Document not found: d1");
  const AiToolCall again = failed.copyWith(AiToolCallStatus::pending);
  EXPECT_EQ(again.status, AiToolCallStatus::pending);
  EXPECT_EQ(again.error, "Document not found: d1");
  EXPECT_THAT(keysOf(again.toJson()), ElementsAre("id", "name", "arguments", "description", "risk", "status"));

  const AiActionPlan plan{.id = "1", .description = "AI wants to make changes", .toolCalls = {call}};
  // nullopt keeps the plan's list, while an empty vector replaces it, as the last check shows. The
  // optional is what tells "unchanged" from "now empty".
  const AiActionPlan approved = plan.copyWith(std::nullopt, AiActionPlanStatus::approved);
  EXPECT_EQ(approved.toolCalls, plan.toolCalls);
  EXPECT_EQ(approved.status, AiActionPlanStatus::approved);
  EXPECT_THAT(plan.copyWith(std::vector<AiToolCall>{}).toolCalls, IsEmpty());
}

// gtest builds a new fixture object for each test, so the zone is held from before the test body
// until after it. The timestamps are compared as local wall time, and the result must not hang on
// the machine's own zone.
class LocalZoneTest : public ::testing::Test {
 protected:
  ScopedLocalTimeZone zone_{3600};
};

using AiSessionRecordTest = LocalZoneTest;

// Fills each field except status, so the "completed" in the written form is the default showing
// through.
TEST_F(AiSessionRecordTest, TheStoredFormHasTheTenKeysAndReadsBack) {
  AiSessionRecord record{.planId = "1765900000000000",
                         .projectId = "p",
                         .timestamp = DateTime::local(2024, 3, 1, 9, 30, 0, 250, 7),
                         .documentSnapshots = {{"d1", R"j({"nodes":[]})j"}},
                         .createdBookmarkIds = {"b1"},
                         .createdCommentIds = {"c1", "c2"},
                         .entitySnapshots = {{"character:m", R"j({"name":"Mara"})j"}},
                         .actionSummaries = {"Updated content of \"One\""},
                         .createdEntityIds = {{"plot_point", {"pp1"}}, {"tag", {"t1", "t2"}}}};
  const Json stored = record.toJson();
  EXPECT_THAT(keysOf(stored), ElementsAre("planId", "projectId", "timestamp", "documentSnapshots",
                                          "createdBookmarkIds", "createdCommentIds", "entitySnapshots",
                                          "actionSummaries", "createdEntityIds", "status"));
  // 250 ms and 7 µs are written as .250007. Without microseconds the fraction shrinks to three
  // digits, as the second timestamp below shows with .250.
  EXPECT_EQ(stored["timestamp"], "2024-03-01T09:30:00.250007");
  EXPECT_EQ(stored["status"], "completed");
  auto read = AiSessionRecord::fromJson(stored);
  ASSERT_TRUE(read) << read.error();
  // Equality over the whole record includes the microseconds, so nothing may be dropped or rounded
  // on the way through the text.
  EXPECT_EQ(read.value(), record);

  record.timestamp = DateTime::local(2024, 3, 1, 9, 30, 0, 250);
  EXPECT_EQ(record.toJson()["timestamp"], "2024-03-01T09:30:00.250");
}

// Snapshots, created ids and status may be absent, but a key that is there must have its proper
// shape: documentSnapshots as a list is refused even though the list is empty.
TEST_F(AiSessionRecordTest, ReadingRules) {
  const struct {
    const char* name;
    const char* json;
    const char* error;  // "" when readable
  } cases[] = {
      {"only the required keys", R"j({"planId":"1","projectId":"p","timestamp":"2024-03-01T09:30:00.000"})j", ""},
      {"undone", R"j({"planId":"1","projectId":"p","timestamp":"2024-03-01T09:30:00","status":"undone"})j", ""},
      {"no plan id", R"j({"projectId":"p","timestamp":"2024-03-01T09:30:00.000"})j", "\"planId\""},
      {"no timestamp", R"j({"planId":"1","projectId":"p"})j", "\"timestamp\""},
      {"a timestamp that is no date", R"j({"planId":"1","projectId":"p","timestamp":"soon"})j", "\"timestamp\""},
      {"an unknown status", R"j({"planId":"1","projectId":"p","timestamp":"2024-03-01","status":"lost"})j",
       "unknown status"},
      {"snapshots that are a list", R"j({"planId":"1","projectId":"p","timestamp":"2024-03-01",)j"
                                    R"j("documentSnapshots":[]})j", "\"documentSnapshots\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = AiSessionRecord::fromJson(json(c.json));
    if (!std::string_view(c.error).empty()) {
      ASSERT_FALSE(read);
      EXPECT_THAT(read.error(), HasSubstr(c.error));
      continue;
    }
    ASSERT_TRUE(read) << read.error();
    // Of the two readable cases only the one named "undone" stores a status. The other has none
    // and falls back to completed, so the case name picks the expected value.
    EXPECT_EQ(read.value().status, std::string_view(c.name) == "undone" ? AiSessionStatus::undone
                                                                         : AiSessionStatus::completed);
    EXPECT_THAT(read.value().documentSnapshots, IsEmpty());
    EXPECT_THAT(read.value().createdEntityIds, IsEmpty());
    // Holds for both readable cases: 09:30:00.000 and 09:30:00 give the same moment, so the
    // fraction is optional when reading.
    EXPECT_EQ(read.value().timestamp, DateTime::local(2024, 3, 1, 9, 30));
  }
}

TEST(AiToolExecutorTest, EndingASessionHandsOverItsChangesAndEmptiesIt) {
  AiToolExecutor executor;
  // Written before a session has started. startSession has to drop it, or it would turn up among
  // the changes of plan-1.
  executor.sessionContext().actionSummaries.push_back("left from before");
  executor.startSession("plan-1");
  // A reference into the executor, not a copy. The writes below therefore reach endSession, and
  // the last checks look through the same reference at the emptied context.
  AiToolSessionContext& session = executor.sessionContext();
  EXPECT_EQ(session.activePlanId, "plan-1");
  EXPECT_THAT(session.actionSummaries, IsEmpty());
  session.documentSnapshots["d1"] = "before";
  session.createdBookmarkIds.push_back("b1");
  session.createdCommentIds.push_back("c1");
  session.entitySnapshots["location:l1"] = "{}";
  // Ids are grouped by the stored name of their kind and keep the order of tracking within a
  // group, hence e1 before e2 in the result.
  session.trackCreatedEntity(AiCreatedEntityKind::timelineEvent, "e1");
  session.trackCreatedEntity(AiCreatedEntityKind::timelineEvent, "e2");
  session.trackCreatedEntity(AiCreatedEntityKind::ideaPin, "p1");
  session.actionSummaries.push_back("Created event");

  const AiSessionChanges changes = executor.endSession();
  EXPECT_THAT(changes.documentSnapshots, ElementsAre(Pair("d1", "before")));
  EXPECT_THAT(changes.createdBookmarkIds, ElementsAre("b1"));
  EXPECT_THAT(changes.createdCommentIds, ElementsAre("c1"));
  EXPECT_THAT(changes.entitySnapshots, ElementsAre(Pair("location:l1", "{}")));
  // idea_pin comes before timeline_event although the pin was tracked last: the groups stand in
  // key order, not in order of creation.
  EXPECT_THAT(changes.createdEntityIds, ElementsAre(Pair("idea_pin", ElementsAre("p1")),
                                                    Pair("timeline_event", ElementsAre("e1", "e2"))));
  EXPECT_THAT(changes.actionSummaries, ElementsAre("Created event"));
  EXPECT_FALSE(session.activePlanId);
  EXPECT_THAT(session.documentSnapshots, IsEmpty());
  EXPECT_THAT(session.createdEntityIds, IsEmpty());
  EXPECT_THAT(session.actionSummaries, IsEmpty());
}

// These names are the keys under createdEntityIds, such as plot_point and tag in the session
// record above. A changed name would no longer match ids already saved under the old one.
TEST(AiToolSessionContextTest, EveryKindHasItsStoredName) {
  const struct {
    AiCreatedEntityKind kind;
    const char* name;
  } cases[] = {{AiCreatedEntityKind::relationship, "relationship"}, {AiCreatedEntityKind::timelineEvent, "timeline_event"},
               {AiCreatedEntityKind::plotline, "plotline"},         {AiCreatedEntityKind::plotPoint, "plot_point"},
               {AiCreatedEntityKind::organization, "organization"}, {AiCreatedEntityKind::ideaBoard, "idea_board"},
               {AiCreatedEntityKind::ideaPin, "idea_pin"},          {AiCreatedEntityKind::tag, "tag"}};
  for (const auto& c : cases) EXPECT_EQ(aiCreatedEntityKindName(c.kind), c.name);
}

using ChatMessageTest = LocalZoneTest;

// An empty call list is written like no list at all, without the key. Inside a call it is
// different: its empty arguments and empty description are written out.
TEST_F(ChatMessageTest, OptionalKeysAreWrittenOnlyWhenPresent) {
  // The 40 ms must come out padded to three digits, as .040.
  const DateTime at = DateTime::local(2024, 3, 1, 9, 30, 5, 40);
  const struct {
    const char* name;
    ChatMessage message;
    const char* json;
  } cases[] = {
      {"plain", {.role = ChatRole::user, .content = "Hi", .timestamp = at},
       R"j({"role":"user","content":"Hi","timestamp":"2024-03-01T09:30:05.040"})j"},
      {"an empty call list", {.role = ChatRole::assistant, .content = "", .timestamp = at, .toolCalls = std::vector<AiToolCall>{}},
       R"j({"role":"assistant","content":"","timestamp":"2024-03-01T09:30:05.040"})j"},
      {"every field",
       {.role = ChatRole::toolResult,
        .content = "ok",
        .timestamp = at,
        .toolCalls = std::vector<AiToolCall>{{.id = "c", .name = "list_goals"}},
        .toolCallId = "c",
        .toolName = "list_goals",
        .providerLabel = "Local · story-model"},
       R"j({"role":"toolResult","content":"ok","timestamp":"2024-03-01T09:30:05.040","toolCalls":[{"id":"c",)j"
       R"j("name":"list_goals","arguments":{},"description":"","risk":"safe","status":"pending"}],"toolCallId":"c",)j"
       R"j("toolName":"list_goals","providerLabel":"Local · story-model"})j"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dumpJson(c.message.toJson()), c.json);
    auto read = ChatMessage::fromJson(json(c.json));
    ASSERT_TRUE(read) << read.error();
    // Compared in stored form and not as messages: the empty call list is never written, so it
    // need not read back as the same optional.
    EXPECT_EQ(read.value().toJson(), c.message.toJson());
  }
}

// The role is read more leniently than the rest: an unknown word becomes system, so the message
// survives. A role that is no text is still refused, as the numeric one below shows.
TEST_F(ChatMessageTest, ReadingRules) {
  auto moderator = ChatMessage::fromJson(json(R"j({"role":"moderator","content":"x","timestamp":"2024-03-01T09:30:00"})j"));
  ASSERT_TRUE(moderator) << moderator.error();
  EXPECT_EQ(moderator.value().role, ChatRole::system);
  EXPECT_EQ(moderator.value().timestamp, DateTime::local(2024, 3, 1, 9, 30));

  const struct {
    const char* name;
    const char* json;
    const char* error;
  } broken[] = {
      {"no content", R"j({"role":"user","timestamp":"2024-03-01"})j", "\"content\""},
      {"a numeric role", R"j({"role":1,"content":"x","timestamp":"2024-03-01"})j", "\"role\""},
      {"a timestamp that is no date", R"j({"role":"user","content":"x","timestamp":"later"})j", "\"timestamp\""},
      {"calls that are no list", R"j({"role":"user","content":"x","timestamp":"2024-03-01","toolCalls":{}})j",
       "\"toolCalls\""},
      {"a call with an unknown risk",
       R"j({"role":"user","content":"x","timestamp":"2024-03-01","toolCalls":[{"id":"c","name":"n","risk":"extreme"}]})j",
       "unknown risk"},
      {"a numeric tool name", R"j({"role":"user","content":"x","timestamp":"2024-03-01","toolName":3})j", "\"toolName\""},
  };
  // A fault inside one stored call refuses the whole message, as the unknown risk shows, and the
  // error of the inner call comes through to the caller.
  for (const auto& c : broken) {
    SCOPED_TRACE(c.name);
    auto read = ChatMessage::fromJson(json(c.json));
    ASSERT_FALSE(read);
    EXPECT_THAT(read.error(), HasSubstr(c.error));
  }
}

}  // namespace
}  // namespace tellwick::ai
