/*
 * Checks what TimelineRepository writes and how it reads rows that it did not write itself. Many
 * tests go round it with plain SQL, to plant damaged values, to look at single columns or to add
 * triggers that make a write fail halfway. The failure tests then read the rows again to see that
 * a change in several steps is applied whole or not at all. The database is set up for each test,
 * and the repository is made on first use.
 */
#include <gmock/gmock.h>

#include "core/database/app_database.h"
#include "core/database/table_test_support.h"
#include "core/database/tables/timeline_events_table.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "platform/json/json.h"

namespace tellwick::timeline {
namespace {

using ::testing::ElementsAre;

class TimelineRepositoryTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().timelineEventsTable());
  }

  // Returns an empty entity when the write fails, so the caller can go on after the failure has
  // been recorded.
  TimelineEventEntity create(const std::string& title, std::string project = "p1") {
    auto created = repo().createEvent(NewTimelineEvent{.projectId = std::move(project), .title = title});
    EXPECT_TRUE(created.ok());
    return created.ok() ? created.value() : TimelineEventEntity();
  }
  TimelineRepository& repo() {
    if (!repo_) repo_ = std::make_unique<TimelineRepository>(db());
    return *repo_;
  }
  // A column name cannot be bound as a parameter, so it is joined into the text; the id is bound.
  std::string column(const std::string& id, const std::string& name) {
    return rawRow("SELECT " + name + " FROM timeline_events WHERE id = ?", {id})[name].asText();
  }
  // A raw row as another client or an older version wrote it.
  TimelineEventEntity readRaw(const std::string& connections, const std::string& legacy, const std::string& metadata,
                              const std::string& characters) {
    // The location ids are 'x', which is no JSON, so each case also covers a damaged list there.
    // Project 'p9' is used by no other row, which lets the read expect exactly one event.
    auto done = connection().execute(
        "INSERT INTO timeline_events (id, project_id, title, connections_json, connected_event_ids, metadata, "
        "character_ids, location_ids, created_at, updated_at) VALUES ('raw', 'p9', 'R', ?, ?, ?, ?, 'x', "
        "'2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
        {connections, legacy, metadata, characters});
    EXPECT_TRUE(done.ok());
    auto events = repo().getEvents("p9");
    EXPECT_TRUE(events.ok() && events.value().size() == 1);
    // The id 'raw' is the same for each case, so the row has to go before the next insert.
    auto deleted = connection().execute("DELETE FROM timeline_events WHERE id = 'raw'");
    EXPECT_TRUE(deleted.ok());
    return events.ok() && !events.value().empty() ? events.value().front() : TimelineEventEntity();
  }

 private:
  std::unique_ptr<TimelineRepository> repo_;
};

// The labelled connections are read first, and the older id list serves when they yield nothing,
// each id becoming a connection with an empty label. Character ids are judged one by one, so
// ["a",2,"b",null] still gives a and b. Metadata that is not an object reads as {}.
TEST_F(TimelineRepositoryTest, DamagedColumnsReadWithTheirFallbacks) {
  struct Case {
    const char* name;
    const char* connections;
    const char* legacy;
    const char* metadata;
    const char* characters;
    std::vector<TimelineConnection> expectedConnections;
    std::vector<std::string> expectedCharacters;
    const char* expectedMetadata;
  } cases[] = {
      {"an empty list reads the older ids", "[]", R"(["e1","e2"])", "{}", "[]", {{"e1", ""}, {"e2", ""}}, {}, "{}"},
      {"labelled connections win", R"([{"targetId":"e3","label":"after"}])", R"(["zz"])", "{}", "[]", {{"e3", "after"}}, {}, "{}"},
      {"a null label is no label", R"([{"targetId":"e3","label":null}])", "[]", "{}", "[]", {{"e3", ""}}, {}, "{}"},
      {"an element without a text target falls back", R"([{"targetId":4}])", R"(["e1"])", "{}", "[]", {{"e1", ""}}, {}, "{}"},
      {"both damaged give none", "{", "nope", "{}", "[]", {}, {}, "{}"},
      {"metadata of another kind is empty, key order kept", "[]", "[]", "[1]", "[]", {}, {}, "{}"},
      {"metadata keeps its order", "[]", "[]", R"({"z":1,"a":2})", "[]", {}, {}, R"({"z":1,"a":2})"},
      {"ids of other kinds are skipped", "[]", "[]", "{}", R"(["a",2,"b",null])", {}, {"a", "b"}, "{}"},
      {"ids that are no JSON read as none", "[]", "[]", "{}", "not json", {}, {}, "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TimelineEventEntity event = readRaw(c.connections, c.legacy, c.metadata, c.characters);
    EXPECT_EQ(event.connections, c.expectedConnections);
    EXPECT_EQ(event.characterIds, c.expectedCharacters);
    EXPECT_EQ(event.metadataJsonString(), c.expectedMetadata);
    EXPECT_TRUE(event.locationIds.empty());
  }
}

TEST_F(TimelineRepositoryTest, StoredForms) {
  const TimelineEventEntity first = create("First");
  EXPECT_EQ(first.sortOrder, 0);
  EXPECT_EQ(column(first.id, "connections_json"), "[]");
  EXPECT_EQ(column(first.id, "connected_event_ids"), "[]");
  EXPECT_EQ(column(first.id, "metadata"), "{}");
  EXPECT_EQ(rawRow("SELECT is_required FROM timeline_events WHERE id = ?", {first.id})["is_required"].asInt(), 1);

  const TimelineEventEntity target = create("Target");
  // Saving connections fills both columns, the labelled one and the plain id list, so they stay in
  // step for a reader of either.
  ASSERT_TRUE(repo().updateEvent(first.copyWith({.connections = std::vector<TimelineConnection>{{target.id, "after"}}})).ok());
  EXPECT_EQ(column(first.id, "connections_json"), R"([{"targetId":")" + target.id + R"(","label":"after"}])");
  EXPECT_EQ(column(first.id, "connected_event_ids"), R"([")" + target.id + R"("])");
  // An empty label is left out of the JSON altogether. The copy starts from the entity as first
  // created, so the earlier "after" does not come back.
  ASSERT_TRUE(repo().updateEvent(first.copyWith({.connections = std::vector<TimelineConnection>{{target.id, ""}},
                                                 .metadata = Json::parse(R"({"z":1,"a":2})")}))
                  .ok());
  EXPECT_EQ(column(first.id, "connections_json"), R"([{"targetId":")" + target.id + R"("}])");
  EXPECT_EQ(column(first.id, "metadata"), R"({"z":1,"a":2})");

  // Clearing an optional writes NULL; the creation time never changes.
  ASSERT_TRUE(repo().updateEvent(first.copyWith({.plotlineId = std::optional<std::string>("p"), .year = std::optional<std::int64_t>(3)})).ok());
  const TimelineEventEntity read = repo().getEvents("p1").value().front();
  EXPECT_EQ(read.plotlineId, "p");
  // A field that is present but holds an empty optional clears the column; a field left out of
  // copyWith() keeps its value.
  ASSERT_TRUE(repo().updateEvent(read.copyWith({.plotlineId = std::optional<std::string>()})).ok());
  EXPECT_TRUE(rawRow("SELECT plotline_id FROM timeline_events WHERE id = ?", {first.id})["plotline_id"].isNull());
  EXPECT_EQ(repo().getEvents("p1").value().front().createdAt, first.createdAt);

  // Orders 0, 1 and 7 give 8 next; another project starts at 0.
  const TimelineEventEntity third = create("Third");
  ASSERT_TRUE(repo().updateEvent(third.copyWith({.sortOrder = 7})).ok());
  // The next order is the highest plus one. Counting the project's three events would give 3,
  // which is less than the 7 already in use.
  EXPECT_EQ(create("Fourth").sortOrder, 8);
  EXPECT_EQ(create("Elsewhere", "p2").sortOrder, 0);

  // The table's rule on titles is the validation error, and nothing is written.
  auto refused = repo().createEvent(NewTimelineEvent{.projectId = "p1", .title = std::string(501, 'x')});
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(repo().getEvents("p1").value().size(), 4u);
}

// The links to the deleted event stand first in A, twice in B and last in C, so removal must work
// at either end and for repeats, and must keep the remaining links in order.
TEST_F(TimelineRepositoryTest, DeleteRemovesEveryLinkToTheEvent) {
  const TimelineEventEntity gone = create("Gone");
  const TimelineEventEntity other = create("Other");
  const TimelineEventEntity a = create("A"), b = create("B"), c = create("C"), untouched = create("Untouched");
  const auto link = [&](const TimelineEventEntity& from, std::vector<TimelineConnection> to) {
    ASSERT_TRUE(repo().updateEvent(from.copyWith({.connections = std::move(to)})).ok());
  };
  link(a, {{gone.id, "before"}, {other.id, "then"}});
  link(b, {{gone.id, ""}, {gone.id, "again"}});
  link(c, {{other.id, "x"}, {gone.id, ""}});
  link(untouched, {{other.id, "kept"}});
  auto stamp = [&](const TimelineEventEntity& e) { return column(e.id, "updated_at"); };
  // Gives all rows an old time, so that any rewrite shows. Without it, two writes close together
  // could carry the same stamp. Only events that lost a link may get a new one.
  ASSERT_TRUE(connection().execute("UPDATE timeline_events SET updated_at = '2000-01-01T00:00:00.000Z'").ok());

  ASSERT_TRUE(repo().deleteEvent(gone.id).ok());
  std::map<std::string, std::vector<TimelineConnection>> links;
  // Kept in a named vector because value() may refer into the temporary result, which a range-for
  // does not keep alive before C++23.
  const std::vector<TimelineEventEntity> after = repo().getEvents("p1").value();
  for (const TimelineEventEntity& e : after) links[e.title] = e.connections;
  EXPECT_EQ(links.count("Gone"), 0u);
  EXPECT_EQ(links["A"], (std::vector<TimelineConnection>{{other.id, "then"}}));
  EXPECT_TRUE(links["B"].empty());
  EXPECT_EQ(links["C"], (std::vector<TimelineConnection>{{other.id, "x"}}));
  EXPECT_EQ(stamp(untouched), "2000-01-01T00:00:00.000Z");
  EXPECT_EQ(stamp(other), "2000-01-01T00:00:00.000Z");
  EXPECT_NE(stamp(a), "2000-01-01T00:00:00.000Z");
  // Deleting an id that does not exist counts as success.
  EXPECT_TRUE(repo().deleteEvent("no-such-event").ok());

  // A failure before the final delete leaves every row as it was.
  const TimelineEventEntity second = create("Second");
  link(a, {{second.id, "before"}});
  ASSERT_TRUE(connection()
                  .execute("CREATE TRIGGER refuse_delete BEFORE DELETE ON timeline_events BEGIN "
                           "SELECT RAISE(ABORT, 'refused'); END")
                  .ok());
  EXPECT_FALSE(repo().deleteEvent(second.id).ok());
  // The delete comes last and is the step refused, so A's link must be back even if it was taken
  // out earlier in the same call.
  EXPECT_EQ(column(a.id, "connections_json"), R"([{"targetId":")" + second.id + R"(","label":"before"}])");
}

TEST_F(TimelineRepositoryTest, ReorderWritesOneTimeAndOnlyTheProject) {
  const TimelineEventEntity e1 = create("e1"), e2 = create("e2"), e3 = create("e3");
  const TimelineEventEntity foreign = create("foreign", "p2");
  // The list also names an event of another project and an id that does not exist. Both are passed
  // over without failing the call, and the foreign event keeps order 0 although it stands at index
  // 3.
  ASSERT_TRUE(repo().reorderEventsInOrder("p1", {e3.id, e1.id, e2.id, foreign.id, "gone"}).ok());
  const auto titlesOf = [&] {
    std::vector<std::string> titles;
    const std::vector<TimelineEventEntity> events = repo().getEvents("p1").value();
    for (const TimelineEventEntity& e : events) titles.push_back(e.title);
    return titles;
  };
  std::vector<std::string> titles = titlesOf();
  EXPECT_THAT(titles, ElementsAre("e3", "e1", "e2"));
  // All moved rows share one time, so it is taken once for the whole reorder and not for each row.
  EXPECT_EQ(column(e1.id, "updated_at"), column(e3.id, "updated_at"));
  EXPECT_EQ(column(e2.id, "updated_at"), column(e3.id, "updated_at"));
  EXPECT_EQ(repo().getEvents("p2").value().front().sortOrder, 0);

  // A write made to fail leaves the old orders.
  ASSERT_TRUE(connection()
                  .execute("CREATE TRIGGER refuse_order BEFORE UPDATE OF sort_order ON timeline_events "
                           "WHEN NEW.title = 'e2' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                  .ok());
  // The trigger refuses e2 alone, and e1 stands before it in the list. The old order e3, e1, e2
  // can only remain if whatever was written for e1 is undone as well.
  EXPECT_FALSE(repo().reorderEventsInOrder("p1", {e1.id, e2.id, e3.id}).ok());
  EXPECT_THAT(titlesOf(), ElementsAre("e3", "e1", "e2"));
}

TEST_F(TimelineRepositoryTest, TheWatchFollowsWritesOfAnotherWriter) {
  // Declared before the subscription, so the vector is still there for as long as the callback can
  // use it.
  std::vector<std::size_t> sizes;
  Subscription watching = repo().watchEvents("p1").listen([&](const std::vector<TimelineEventEntity>& events) {
    sizes.push_back(events.size());
  });
  // The first delivery has to be in before the other repository writes. Otherwise the empty list
  // could be missed, and the sizes would not be 0 and then 1.
  tellwick::testing::waitUntil([&] { return !sizes.empty(); });
  TimelineRepository(db()).createEvent(NewTimelineEvent{.projectId = "p1", .title = "New"}).value();
  tellwick::testing::waitUntil([&] { return sizes.size() >= 2; });
  EXPECT_THAT(sizes, ElementsAre(0u, 1u));
}

}  // namespace
}  // namespace tellwick::timeline
