/*
 * Covers the small helpers that tool handlers share for wording their answers, noting changes in
 * the session and reading arguments. One call to an answer helper does two things: it returns the
 * text for the model and adds a summary line to the session. What an undo needs, the ids of
 * created records and the snapshots from before a change, is gathered only while the session has
 * an active plan. The tests therefore look at the session as well as at the returned result.
 */
#include <gmock/gmock.h>

#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/data/services/tool_handlers/ai_tool_record.h"

namespace tellwick::ai {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const AiToolCall kCall{.id = "c1", .name = "tool"};

// Every tool speaks through these, so each kind's words are pinned here as
// the tools have always given them.
TEST(AiToolRecordTest, EachKindIsSummedUpAndAnsweredInItsOwnWords) {
  struct Case {
    const char* thing;
    AiCreatedEntityKind kind;
    std::string created, createdAnswer, updated, updatedAnswer, deleted, deletedAnswer;
  };
  // The thing is passed with a capital, used as it is in answers and in lower case in summaries. A
  // deletion is summed up by id, since the helper is given no name.
  const Case cases[] = {
      {"Character", AiCreatedEntityKind::character, "Created character \"Ann\"",
       "Character \"Ann\" created with ID i1.", "Updated character \"Ann\"", "Character \"Ann\" updated.",
       "Deleted character i1", "Character deleted."},
      {"Timeline event", AiCreatedEntityKind::timelineEvent, "Created timeline event \"Ann\"",
       "Timeline event \"Ann\" created with ID i1.", "Updated timeline event \"Ann\"",
       "Timeline event \"Ann\" updated.", "Deleted timeline event i1", "Timeline event deleted."},
      {"Plot point", AiCreatedEntityKind::plotPoint, "Created plot point \"Ann\"",
       "Plot point \"Ann\" created with ID i1.", "Updated plot point \"Ann\"", "Plot point \"Ann\" updated.",
       "Deleted plot point i1", "Plot point deleted."},
      {"Idea board", AiCreatedEntityKind::ideaBoard, "Created idea board \"Ann\"",
       "Idea board \"Ann\" created with ID i1.", "Updated idea board \"Ann\"", "Idea board \"Ann\" updated.",
       "Deleted idea board i1", "Idea board deleted."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thing);
    AiToolSessionContext session;
    // Without a plan id the created id would not be noted, and the last check of the loop would
    // fail.
    session.activePlanId = "plan";
    const AiToolResult created = createdAnswer(kCall, session, c.kind, c.thing, "Ann", "i1").result();
    const AiToolResult updated = updatedAnswer(kCall, session, c.thing, "Ann").result();
    const AiToolResult deleted = deletedAnswer(kCall, session, c.thing, "i1").result();
    EXPECT_EQ(created.content, c.createdAnswer);
    EXPECT_EQ(updated.content, c.updatedAnswer);
    EXPECT_EQ(deleted.content, c.deletedAnswer);
    EXPECT_TRUE(created.success && updated.success && deleted.success);
    EXPECT_EQ(created.toolCallId, "c1");
    // The three calls share one session, so the summaries come in call order.
    EXPECT_THAT(session.actionSummaries, ElementsAre(c.created, c.updated, c.deleted));
    // Created ids are grouped under the name of their kind. Updating and deleting add nothing
    // here.
    EXPECT_THAT(session.createdEntityIds[std::string(aiCreatedEntityKindName(c.kind))], ElementsAre("i1"));
  }
}

TEST(AiToolRecordTest, WithoutAPlanNothingIsKeptForTheUndo) {
  AiToolSessionContext session;
  (void)createdAnswer(kCall, session, AiCreatedEntityKind::plotline, "Plotline", "Main", "p1");
  bool read = false;
  // The reader is passed as a function so that it runs only when its result is wanted. The flag
  // shows that without a plan it is not called at all.
  rememberBefore(session, "plotline", "p1", [&]() -> std::optional<std::string> {
    read = true;
    return "{}";
  });
  EXPECT_THAT(session.createdEntityIds, IsEmpty());
  EXPECT_THAT(session.entitySnapshots, IsEmpty());
  EXPECT_FALSE(read);
  // The summary is kept even without a plan; only the data for the undo is left out.
  EXPECT_THAT(session.actionSummaries, ElementsAre("Created plotline \"Main\""));
}

TEST(AiToolRecordTest, ThePlansFirstSnapshotOfARecordIsTheOneKept) {
  AiToolSessionContext session;
  session.activePlanId = "plan";
  rememberBefore(session, "plotline", "p1", [] { return std::string("first"); });
  int reads = 0;
  // The key plotline:p1 is already taken, so this reader is not run and "first" stays. A later
  // state would already contain the plan's own changes.
  rememberBefore(session, "plotline", "p1", [&] {
    ++reads;
    return std::string("second");
  });
  // A reader that finds no record leaves no entry, not an empty snapshot.
  rememberBefore(session, "plot_point", "p2", []() -> std::optional<std::string> { return std::nullopt; });
  EXPECT_EQ(reads, 0);
  EXPECT_THAT(session.entitySnapshots, ElementsAre(std::pair<const std::string, std::string>("plotline:p1", "first")));
}

TEST(AiToolRecordTest, MissingRecordsAndEmptyReplacementsAreRefusedInTheToolsWords) {
  const AiToolResult missing = notFound(kCall, "Timeline event", "e9").result();
  EXPECT_FALSE(missing.success);
  EXPECT_EQ(missing.content, "Timeline event not found: e9");
  EXPECT_EQ(notFoundText("Parent document", "d1"), "Parent document not found: d1");

  // One empty text, one usable text and one explicit null, which replacement has to tell apart.
  const Json arguments{{"title", ""}, {"name", "Kept"}, {"nothing", nullptr}};
  const AiToolArguments args(arguments);
  auto title = args.replacement("title", AiTextKind::name);
  ASSERT_FALSE(title);
  // For a name an empty text is an error, so a call cannot blank out a title.
  EXPECT_EQ(title.error(), "Invalid title: must not be empty");
  auto name = args.replacement("name", AiTextKind::name);
  ASSERT_TRUE(name);
  EXPECT_EQ(name.value(), std::optional<std::string>("Kept"));
  auto nothing = args.replacement("nothing", AiTextKind::name);
  ASSERT_TRUE(nothing);
  // Null is accepted but yields no value, unlike the empty title, which is refused.
  EXPECT_FALSE(nothing.value());
  // given asks only whether the key is present, so a null counts and a missing key does not.
  EXPECT_TRUE(args.given("nothing"));
  EXPECT_FALSE(args.given("absent"));
}

}  // namespace
}  // namespace tellwick::ai
