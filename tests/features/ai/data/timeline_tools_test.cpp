/*
 * Runs AI tool calls for timeline events, plotlines, plot points and section types, then checks
 * both the reply text and the rows read back through the repositories. SetUp fills two projects,
 * so a call for pA can be tried with ids that exist but belong to pB. The undo tests put their
 * calls between startSession and endSession, turn the returned changes into a record with recordOf
 * and pass that to undoPlan. Rows seeded or edited straight through a repository stand for work
 * done outside the recorded plan.
 */
#include <gmock/gmock.h>

#include "features/ai/data/ai_tools_test_support.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/domain/models/ai_session_record.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/plotting/data/repositories/plot_point_repository_impl.h"
#include "features/plotting/data/repositories/plotline_repository_impl.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "support/outside_programs.h"

namespace tellwick::ai {
namespace {

using plotting::PlotlineType;
using timeline::TimelineEventEntity;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Project pA holds two scenes, a folder, characters "7" and "8" and a
// plotline; pB holds its own scene, character and plotline.
class TimelineToolsTest : public tooltest::AiToolsTest {
 protected:
  // The base SetUp comes first because the repositories and seed rows below depend on what it
  // prepares. A failed ASSERT here makes GoogleTest skip the test body, so no test runs on
  // half-filled projects.
  void SetUp() override {
    AiToolsTest::SetUp();
    timelineRepo = std::make_shared<timeline::TimelineRepository>(db());
    plotlineRepo = std::make_shared<plotting::PlotlineRepositoryImpl>(db());
    pointRepo = std::make_shared<plotting::PlotPointRepositoryImpl>(db());
    addDocument("s1", "", "pA", "Scene one");
    addDocument("s2", "", "pA", "Scene two");
    // The folder gives the plot point cases an id that exists but is not a scene.
    addFolder("f1", "Act");
    addDocument("sb", "", "pB", "Their scene");
    characters::CharacterRepositoryImpl people(db(), worldbuilding);
    // The ids "7" and "8" look like numbers on purpose: a test sends them as the JSON integers 7
    // and 8 and expects the strings back. "c9" exists too, but in pB, so a call for pA has to
    // refuse it.
    for (const auto& [id, project] : std::vector<std::pair<std::string, std::string>>{{"7", "pA"}, {"8", "pA"}, {"c9", "pB"}}) {
      characters::CharacterEntity c;
      c.id = id;
      c.projectId = project;
      c.name = "Person " + id;
      c.createdAt = DateTime::local(2024, 1, 1, 9, 0);
      c.updatedAt = c.createdAt;
      ASSERT_TRUE(people.createCharacter(c).ok());
    }
    for (const auto& [id, project] : std::vector<std::pair<std::string, std::string>>{{"p1", "pA"}, {"p9", "pB"}}) {
      // The colour differs from the "#4CAF50" that create_plotline gives by default, so the undo
      // test can tell a restored p1 from one made anew with defaults.
      plotting::PlotlineEntity p{.id = id, .projectId = project, .name = "Line " + id, .color = "#112233"};
      p.createdAt = DateTime::local(2024, 1, 1, 9, 0);
      p.updatedAt = p.createdAt;
      ASSERT_TRUE(plotlineRepo->createPlotline(p).ok());
    }
  }
  // A refused call comes back as an ordinary result, with success false and the reason in content,
  // so tests can check the two separately.
  AiToolResult tool(const std::string& name, Json arguments) { return run(call(name, std::move(arguments))); }

  // Reads the events of pA afresh on each call, so an entity fetched before a tool ran must be
  // fetched again to see the change. An unknown id records a failure without stopping the test and
  // yields a default entity.
  TimelineEventEntity event(const std::string& id) {
    // The named copy keeps the events alive for the whole loop, whatever value() hands back.
    const std::vector<TimelineEventEntity> events = timelineRepo->getEvents("pA").value();
    for (const TimelineEventEntity& e : events) {
      if (e.id == id) return e;
    }
    ADD_FAILURE() << "no event " << id;
    return {};
  }
  // Seeds an event through the repository instead of a tool. Leaving out the year gives an undated
  // event, which the listing puts last.
  std::string newEvent(const std::string& title, std::optional<std::int64_t> year = std::nullopt) {
    return timelineRepo->createEvent(timeline::NewTimelineEvent{.projectId = "pA", .title = title, .year = year})
        .value()
        .id;
  }
  // Replaces the whole metadata text, valid JSON or not. The function returns void because
  // ASSERT_TRUE needs that; a failure leaves this helper but not the calling test.
  void setMetadata(const std::string& id, const std::string& metadata) {
    database::DocumentsTableCompanion change;
    change.metadata = metadata;
    ASSERT_TRUE(database::DocumentOperations(db()).updateDocument(id, change).ok());
  }


  std::shared_ptr<timeline::TimelineRepository> timelineRepo;
  std::shared_ptr<plotting::PlotlineRepositoryImpl> plotlineRepo;
  std::shared_ptr<plotting::PlotPointRepositoryImpl> pointRepo;
};

TEST_F(TimelineToolsTest, EventsAreCreatedUpdatedAndListedDatedFirst) {
  // The arguments are loose in two ways: the year is a fraction and the character ids are numbers.
  // The year is cut, not rounded, so 1203.6 is stored as 1203 and not 1204, and 7 and 8 are stored
  // as "7" and "8".
  const AiToolResult made = tool("create_timeline_event", {{"projectId", "pA"},
                                                           {"title", "Siege"},
                                                           {"year", 1203.6},
                                                           {"month", 2},
                                                           {"characterIds", Json::array({7, 8})},
                                                           {"plotlineId", "p1"},
                                                           {"linkedDocumentId", "s1"}});
  const std::string siege = createdId(made);
  EXPECT_EQ(made.content, "Timeline event \"Siege\" created with ID " + siege + ".");
  EXPECT_EQ(event(siege).year, 1203);
  EXPECT_THAT(event(siege).characterIds, ElementsAre("7", "8"));
  // No description was sent; it is stored as empty text.
  EXPECT_EQ(event(siege).description, "");

  // Only the title is sent. Fields missing from an update must keep their stored values, which the
  // checks on the re-read event confirm one by one.
  EXPECT_EQ(tool("update_timeline_event", {{"eventId", siege}, {"title", "The Siege"}}).content,
            "Timeline event \"The Siege\" updated.");
  const TimelineEventEntity kept = event(siege);
  EXPECT_EQ(kept.year, 1203);
  EXPECT_EQ(kept.month, 2);
  EXPECT_EQ(kept.plotlineId, "p1");
  EXPECT_EQ(kept.linkedDocumentId, "s1");
  EXPECT_THAT(kept.characterIds, ElementsAre("7", "8"));
  // Null and an empty list mean different things here: null is refused, while an empty list clears
  // the characters.
  EXPECT_EQ(tool("update_timeline_event", {{"eventId", siege}, {"characterIds", nullptr}}).content,
            "Error executing update_timeline_event: characterIds must be a list, not null");
  EXPECT_TRUE(tool("update_timeline_event", {{"eventId", siege}, {"characterIds", Json::array()}}).success);
  EXPECT_TRUE(event(siege).characterIds.empty());

  // Calendars may have many months and long ones.
  const std::string odd =
      createdId(tool("create_timeline_event", {{"projectId", "pA"}, {"title", "Odd"}, {"month", 12}, {"day", 400}}));
  EXPECT_EQ(event(odd).month, 12);
  EXPECT_EQ(event(odd).day, 400);
  // Removed so that the listing below holds just the three events it spells out.
  ASSERT_TRUE(tool("delete_timeline_event", {{"eventId", odd}}).success);
  const std::string undated = newEvent("Undated");
  const std::string founding = newEvent("Founding", 12);
  // The order comes from the dates, not from creation: Founding was made last but year 12 comes
  // before 1203, and the undated event follows both. The title shown for the siege is the updated
  // one.
  EXPECT_EQ(tool("list_timeline_events", {{"projectId", "pA"}}).content,
            "- " + founding + " | \"Year 12\" | \"Founding\"\n- " + siege + " | \"Year 1203\" | \"The Siege\"\n- " +
                undated + " | \"No date\" | \"Undated\"\n");
}

TEST_F(TimelineToolsTest, BadArgumentsAnswerTheirTextsAndChangeNothing) {
  // One existing event makes the later count meaningful: 0 would reveal a stray delete and 2 a
  // stray create.
  newEvent("Flood");
  const std::optional<std::string> metadata = row("s1").metadata;
  struct Case {
    const char* tool;
    Json arguments;
    std::string expected;
  };
  const Json base = {{"projectId", "pA"}, {"title", "T"}};
  // Works on a copy of base, so each case differs from a valid call by one argument and no bad
  // value leaks into the next case.
  const auto with = [&base](const char* key, Json value) {
    Json arguments = base;
    arguments[key] = std::move(value);
    return arguments;
  };
  // The 5000 ids all name the valid character 7, so the count alone causes that refusal. Ids from
  // the other project ("c9", "p9", "sb") get the same "not found" text as ids that do not exist,
  // and the folder f1 is no scene either. Month may be 0 but day starts at 1. A colour needs the
  // right number of digits, so "#12345" fails, and section types are case-sensitive, so "Foreword"
  // fails where "foreword" is accepted.
  const std::vector<Case> cases = {
      {"create_timeline_event", with("characterIds", Json(std::vector<int>(5000, 7))),
       "Invalid characterIds: more than 1000 elements"},
      {"create_timeline_event", with("characterIds", Json::array({nullptr})),
       "Invalid characterIds: every element must be an id, not null"},
      {"create_timeline_event", with("characterIds", Json::array({"c9"})), "Character not found: c9"},
      {"create_timeline_event", with("locationIds", Json::array({"nowhere"})), "Location not found: nowhere"},
      {"create_timeline_event", with("year", 1e300), "Invalid year: must be a whole number from -1000000000 to 1000000000"},
      {"create_timeline_event", with("year", -1e12), "Invalid year: must be a whole number from -1000000000 to 1000000000"},
      {"create_timeline_event", with("month", -1), "Invalid month: must be a whole number from 0 to 99"},
      {"create_timeline_event", with("day", 0), "Invalid day: must be a whole number from 1 to 999"},
      {"create_timeline_event", with("plotlineId", "p9"), "Plotline not found: p9"},
      {"create_timeline_event", with("linkedDocumentId", "sb"), "Document not found: sb"},
      {"update_timeline_event", {{"eventId", "zz"}, {"title", "X"}}, "Timeline event not found: zz"},
      {"delete_timeline_event", {{"eventId", "zz"}}, "Timeline event not found: zz"},
      {"create_plotline", {{"projectId", "pA"}, {"name", "N"}, {"color", "red"}}, "Invalid color: red"},
      {"create_plotline", {{"projectId", "pA"}, {"name", "N"}, {"color", "#12345"}}, "Invalid color: #12345"},
      {"create_plotline", {{"projectId", "pA"}, {"name", "N"}, {"type", std::string(10000, 't')}},
       "Invalid type: longer than 255 characters"},
      {"update_plotline", {{"plotlineId", "p9"}, {"name", "Mine"}}, "Plotline not found: p9"},
      {"delete_plotline", {{"plotlineId", "p9"}}, "Plotline not found: p9"},
      {"upsert_plot_point", {{"projectId", "pA"}, {"sceneId", "f1"}, {"plotlineId", "p1"}}, "Document not found: f1"},
      {"upsert_plot_point", {{"projectId", "pA"}, {"sceneId", "sb"}, {"plotlineId", "p1"}}, "Document not found: sb"},
      {"upsert_plot_point", {{"projectId", "pA"}, {"sceneId", "s1"}, {"plotlineId", "p9"}}, "Plotline not found: p9"},
      {"delete_plot_point", {{"plotPointId", "zz"}}, "Plot point not found: zz"},
      {"set_section_type", {{"documentId", "sb"}, {"sectionType", "foreword"}}, "Document not found: sb"},
      {"set_section_type", {{"documentId", "s1"}, {"sectionType", "Foreword"}},
       "Invalid sectionType: Foreword. Must be one of: none, chapter, scene, beat, part, prologue, epilogue, "
       "interlude, asIs, halfTitle, titlePage, copyrightPage, dedication, epigraph, foreword, appendix, "
       "acknowledgments, aboutAuthor, alsoBy, glossary, colophon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const AiToolResult result = tool(c.tool, c.arguments);
    EXPECT_FALSE(result.success);
    // The whole text is compared, so rewording a message in a handler means changing the table
    // too.
    EXPECT_EQ(result.content, c.expected);
  }
  // The counts match the seeded rows: the Flood event, plotline p1 and no plot points.
  EXPECT_EQ(timelineRepo->getEvents("pA").value().size(), 1u);
  EXPECT_EQ(plotlineRepo->getPlotlinesForProject("pA").value().size(), 1u);
  EXPECT_TRUE(pointRepo->getPlotPointsForProject("pA").value().empty());
  EXPECT_EQ(row("s1").metadata, metadata);
  // The table aims both a rename to "Mine" and a delete at p9, so finding its old name shows that
  // neither took effect.
  EXPECT_EQ(plotlineRepo->getPlotlineById("p9").value()->name, "Line p9");
}

TEST_F(TimelineToolsTest, UndoBringsBackADeletedEventAndTheConnectionsToIt) {
  const std::string target = newEvent("Storm");
  std::vector<std::string> others;
  for (const char* title : {"Before", "After"}) {
    const std::string id = newEvent(title);
    // The connections are stored before the session starts, so they are not part of the plan; undo
    // has to restore them only because the delete removes them.
    ASSERT_TRUE(timelineRepo->updateEvent(event(id).copyWith({.connections = std::vector<timeline::TimelineConnection>{
                                                                  {.targetId = target, .label = "leads to"}}}))
                    .ok());
    others.push_back(id);
  }
  executor->startSession("plan");
  EXPECT_EQ(tool("delete_timeline_event", {{"eventId", target}}).content, "Timeline event deleted.");
  const AiSessionRecord record = recordOf(executor->endSession());
  // Shows that the delete really strips connections from other events. Without this, the checks
  // after the undo could pass on links that were never touched.
  EXPECT_TRUE(event(others[0]).connections.empty());

  const AiUndoOutcome outcome = undoPlan(record);
  EXPECT_EQ(outcome.error, std::nullopt);
  EXPECT_EQ(event(target).title, "Storm");
  for (const std::string& id : others) {
    // Exactly one connection is expected, so an undo that added a duplicate would fail. ASSERT
    // also stops the test before an empty list is indexed.
    ASSERT_EQ(event(id).connections.size(), 1u);
    EXPECT_EQ(event(id).connections[0].targetId, target);
    EXPECT_EQ(event(id).connections[0].label, "leads to");
  }
}

TEST_F(TimelineToolsTest, PlotlinesAndPlotPointsAreMadeReplacedAndGivenBack) {
  // With only a name given, the plotline gets its defaults: subplot, "#4CAF50" and sort order 0,
  // although p1 is already in the project.
  const std::string plain = createdId(tool("create_plotline", {{"projectId", "pA"}, {"name", "Heist"}}));
  const auto made = plotlineRepo->getPlotlineById(plain).value().value();
  EXPECT_EQ(made.type, PlotlineType::subplot);
  EXPECT_EQ(made.color, "#4CAF50");
  EXPECT_EQ(made.sortOrder, 0);
  // Neither spelling is refused; both are stored as subplot, the same type a call without one
  // gets.
  for (const char* type : {"Romance", "romance "}) {
    SCOPED_TRACE(type);
    const std::string id = createdId(tool("create_plotline", {{"projectId", "pA"}, {"name", "Love"}, {"type", type}}));
    EXPECT_EQ(plotlineRepo->getPlotlineById(id).value()->type, PlotlineType::subplot);
  }

  executor->startSession("first");
  const AiToolResult first =
      tool("upsert_plot_point", {{"projectId", "pA"}, {"sceneId", "s1"}, {"plotlineId", "p1"}, {"synopsis", "Meet"}});
  const AiSessionChanges one = executor->endSession();
  // Skips the three characters of "ID " and takes 36, the length of a UUID with its hyphens. If
  // "ID " were absent, npos + 3 would wrap to 2 and the comparison below would fail.
  const std::string id = first.content.substr(first.content.find("ID ") + 3, 36);
  EXPECT_EQ(first.content, "Created plot point with ID " + id + ".");
  EXPECT_THAT(one.createdEntityIds.at("plot_point"), ElementsAre(id));

  executor->startSession("second");
  // The same scene and plotline as before, so the call updates the existing point and keeps its id
  // instead of making a second one.
  EXPECT_EQ(tool("upsert_plot_point", {{"projectId", "pA"}, {"sceneId", "s1"}, {"plotlineId", "p1"}, {"synopsis", "Part"}})
                .content,
            "Updated plot point with ID " + id + ".");
  const AiSessionRecord second = recordOf(executor->endSession());
  // An update must not be recorded as a creation, or undo could delete the point instead of giving
  // it back its synopsis "Meet".
  EXPECT_TRUE(second.createdEntityIds.empty());
  EXPECT_EQ(pointRepo->getPlotPointsForProject("pA").value().size(), 1u);
  EXPECT_EQ(undoPlan(second).error, std::nullopt);
  EXPECT_EQ(pointRepo->getPlotPoint("s1", "p1").value()->synopsis, "Meet");

  executor->startSession("third");
  EXPECT_EQ(tool("delete_plotline", {{"plotlineId", "p1"}}).content, "Plotline deleted.");
  const AiSessionRecord third = recordOf(executor->endSession());
  // The outer value() opens the result of the query, and has_value() then asks whether a row was
  // found: a missing plotline is not an error.
  EXPECT_FALSE(plotlineRepo->getPlotlineById("p1").value().has_value());
  EXPECT_EQ(undoPlan(third).error, std::nullopt);
  EXPECT_EQ(plotlineRepo->getPlotlineById("p1").value()->name, "Line p1");
  EXPECT_EQ(plotlineRepo->getPlotlineById("p1").value()->color, "#112233");
  // The plot point on p1 must be there after the undo with the id from the first session, not as a
  // new point for the same pair.
  EXPECT_EQ(pointRepo->getPlotPoint("s1", "p1").value()->id, id);
}

TEST_F(TimelineToolsTest, ASectionTypeIsWrittenInItsPlaceAndTheRestOfTheMetadataKept) {
  // A missing before stands for a document without metadata. The after text is compared exactly,
  // so key order counts as well as values.
  struct Case {
    const char* name;
    std::optional<std::string> before;
    const char* given;
    std::string after;
  };
  const std::string compendium = R"({"ttrpgType":"item","fields":{"weight":"2 lb"},"sectionType":"appendix"})";
  const std::vector<Case> cases = {
      {"none keeps its place", R"({"sectionType":"foreword","a":1})", "none", R"({"sectionType":null,"a":1})"},
      {"a new key goes last", R"({"a":1,"b":2})", "foreword", R"({"a":1,"b":2,"sectionType":"foreword"})"},
      {"a list starts afresh", "[1]", "foreword", R"({"sectionType":"foreword"})"},
      {"an object encoded twice", dumpJson(Json(compendium)), "glossary",
       R"({"ttrpgType":"item","fields":{"weight":"2 lb"},"sectionType":"glossary"})"},
      {"the offered spelling", std::nullopt, "copyright", R"({"sectionType":"copyrightPage"})"},
      {"no metadata", std::nullopt, "acknowledgements", R"({"sectionType":"acknowledgments"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share s2, so the metadata is also reset when a case has none; otherwise the
    // previous result would carry over.
    if (c.before) setMetadata("s2", *c.before);
    else setMetadata("s2", "");
    const AiToolResult result = tool("set_section_type", {{"documentId", "s2"}, {"sectionType", c.given}});
    EXPECT_EQ(result.content, std::string("Section type set to \"") + c.given + "\".");
    EXPECT_EQ(row("s2").metadata, c.after);
  }
  // Five million characters beside the key must survive the rewrite uncut.
  setMetadata("s2", dumpJson(Json{{"notes", std::string(5000000, 'n')}, {"b", 2}}));
  ASSERT_TRUE(tool("set_section_type", {{"documentId", "s2"}, {"sectionType", "dedication"}}).success);
  EXPECT_EQ(parseJson(row("s2").metadata.value())->at("notes").get<std::string>().size(), 5000000u);
  setMetadata("s2", R"({"a":1,"b":2})");
  ASSERT_TRUE(tool("set_section_type", {{"documentId", "s2"}, {"sectionType", "foreword"}}).success);
  // Has jq read the stored text, so key order is confirmed by a second parser. keys_unsorted lists
  // the keys as they stand, where keys would sort them, and -c prints them on one line. The test
  // needs jq to be available.
  auto keys = tellwick::testing::runOutsideProgram(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral("keys_unsorted")},
                                                   QStringLiteral("jq"), 30000,
                                                   QByteArray::fromStdString(row("s2").metadata.value()));
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->output.trimmed().toStdString(), R"(["a","b","sectionType"])");
  // This refusal must leave "foreword" in place, since the undo check below expects to return to
  // it.
  EXPECT_THAT(tool("set_section_type", {{"documentId", "s2"}, {"sectionType", "tableOfContents"}}).content,
              StartsWith("Invalid sectionType: tableOfContents. Must be one of: none, chapter,"));

  executor->startSession("plan");
  ASSERT_TRUE(tool("set_section_type", {{"documentId", "s2"}, {"sectionType", "epigraph"}}).success);
  const AiSessionRecord record = recordOf(executor->endSession());
  EXPECT_EQ(undoPlan(record).error, std::nullopt);
  // Undo returns to the metadata as it was when the session began, so "foreword" from the earlier
  // call outside the session stays.
  EXPECT_EQ(row("s2").metadata, R"({"a":1,"b":2,"sectionType":"foreword"})");
}

TEST_F(TimelineToolsTest, CreatedRecordsGoUnlessTheWriterChangedThemSince) {
  executor->startSession("plan");
  const std::string kept = createdId(tool("create_timeline_event", {{"projectId", "pA"}, {"title", "Kept"}}));
  const std::string gone = createdId(tool("create_timeline_event", {{"projectId", "pA"}, {"title", "Gone"}}));
  const std::string line = createdId(tool("create_plotline", {{"projectId", "pA"}, {"name", "Short"}}));
  ASSERT_TRUE(tool("upsert_plot_point", {{"projectId", "pA"}, {"sceneId", "s2"}, {"plotlineId", "p1"}}).success);
  const AiSessionRecord record = recordOf(executor->endSession());
  // The writer retitles one event after the plan.
  ASSERT_TRUE(timelineRepo->updateEvent(event(kept).copyWith({.title = std::string("Kept by the writer")})).ok());

  const AiUndoOutcome outcome = undoPlan(record);
  EXPECT_EQ(outcome.error, std::nullopt);
  // Counts the created records that undo left alone: here just the retitled event, while the other
  // event, the plotline and the plot point are removed.
  EXPECT_EQ(outcome.kept, 1);
  std::vector<std::string> titles;
  const std::vector<TimelineEventEntity> left = timelineRepo->getEvents("pA").value();
  for (const TimelineEventEntity& e : left) titles.push_back(e.title);
  // A single title proves both halves: the edited event stays with the new wording and "Gone" is
  // deleted.
  EXPECT_THAT(titles, ElementsAre("Kept by the writer"));
  EXPECT_FALSE(plotlineRepo->getPlotlineById(line).value().has_value());
  EXPECT_FALSE(pointRepo->getPlotPoint("s2", "p1").value().has_value());
  EXPECT_FALSE(gone.empty());
}

TEST_F(TimelineToolsTest, EveryToolOfTheseAreasReachesItsHandler) {
  // The list is kept by hand, so a new tool in these areas is covered only once its name is added
  // here.
  const std::vector<std::string> names = {
      "create_character", "read_character", "list_characters", "update_character", "create_location",
      "read_location", "list_locations", "update_location", "create_relationship", "list_relationships",
      "delete_relationship", "list_entity_references", "create_timeline_event", "list_timeline_events",
      "update_timeline_event", "delete_timeline_event", "create_plotline", "list_plotlines", "update_plotline",
      "delete_plotline", "upsert_plot_point", "delete_plot_point", "set_section_type", "create_organization",
      "list_organizations", "read_organization", "update_organization", "delete_organization", "list_idea_boards",
      "create_idea_board", "create_idea_pin"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const AiToolResult result = tool(name, Json::object());
    EXPECT_FALSE(result.success);
    // With no arguments, a reply about a missing parameter shows that the name led to code that
    // checks its input. Only the start is matched because the parameter named after it depends on
    // the tool.
    EXPECT_THAT(result.content, StartsWith("Missing required parameter: "));
  }
}

}  // namespace
}  // namespace tellwick::ai
