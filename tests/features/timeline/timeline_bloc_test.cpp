/*
 * Sends events to a TimelineBloc and checks both the state it shows and the rows its repository
 * stores. Events take effect before add() returns; writes by others come in through a watch, after
 * the event loop has turned. A failed change replaces the loaded state with an error state, which
 * only a new load leaves. View settings belong to the loaded state, and a load sets them back to
 * their defaults.
 */
#include "features/timeline/bloc/timeline_bloc.h"

#include <gmock/gmock.h>

#include <QCoreApplication>

#include "core/database/app_database.h"
#include "core/database/table_test_support.h"
#include "core/database/tables/timeline_events_table.h"

namespace tellwick::timeline {
namespace {

using ::testing::ElementsAre;
using tellwick::testing::waitUntil;

class TimelineBlocTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().timelineEventsTable());
    repository = std::make_shared<TimelineRepository>(db());
    bloc = std::make_unique<TimelineBloc>(repository);
  }
  void TearDown() override {
    // Closing comes first, so the bloc has let go before its repository and the database are taken
    // away.
    bloc->close();
    bloc.reset();
    repository.reset();
    DatabaseTest::TearDown();
  }
  // NewTimelineEvent is given no order here, so the wanted one is written by a second update. The
  // id is kept under the title, so titles must differ within a test.
  std::string event(const std::string& title, std::int64_t sortOrder) {
    auto made = repository->createEvent(NewTimelineEvent{.projectId = "p", .title = title});
    EXPECT_TRUE(made.ok());
    EXPECT_TRUE(repository->updateEvent(made.value().copyWith({.sortOrder = sortOrder})).ok());
    ids[title] = made.value().id;
    return made.value().id;
  }
  void load() {
    bloc->add(LoadTimeline("p"));
    ASSERT_TRUE(loaded());
    QCoreApplication::processEvents();
  }
  const TimelineLoaded* loaded() const { return std::get_if<TimelineLoaded>(&bloc->state()); }
  // Sorts a copy, so the result does not depend on how the state happens to arrange its events.
  // Needs a loaded state.
  std::vector<std::string> titlesBySortOrder() const {
    std::vector<TimelineEventEntity> events = loaded()->events;
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
    std::vector<std::string> titles;
    for (const auto& e : events) titles.push_back(e.title);
    return titles;
  }

  std::shared_ptr<TimelineRepository> repository;
  std::unique_ptr<TimelineBloc> bloc;
  std::map<std::string, std::string> ids;
};

TEST_F(TimelineBlocTest, LoadResetsTheViewSettings) {
  bloc->add(SetTimelineZoomLevel(TimelineZoomLevel::sceneDetail));  // before a load: dropped
  EXPECT_TRUE(std::holds_alternative<TimelineInitial>(bloc->state()));
  event("A", 0);
  load();
  EXPECT_EQ(loaded()->zoomLevel, TimelineZoomLevel::chapterLevel);
  EXPECT_EQ(loaded()->trackMode, TimelineTrackMode::byPlotline);
  bloc->add(SetTimelineZoomLevel(TimelineZoomLevel::sceneDetail));
  bloc->add(SetTimelineTrackMode(TimelineTrackMode::byCharacter));
  EXPECT_EQ(loaded()->events.size(), 1u);
  EXPECT_EQ(loaded()->zoomLevel, TimelineZoomLevel::sceneDetail);
  load();
  EXPECT_EQ(loaded()->zoomLevel, TimelineZoomLevel::chapterLevel);
  EXPECT_EQ(loaded()->trackMode, TimelineTrackMode::byPlotline);
}

// The ids passed along are the scope B, D, E, which holds places 1, 3 and 4; A and C are outside
// and must not move. D to 0 makes the scope D, B, E, and dealing these back into the same places
// gives A, D, C, B, E. The new index counts the list with the moved event still in it, so 3 puts B
// after E, and 1 leaves B where it is.
TEST_F(TimelineBlocTest, Reorder) {
  for (const char* title : {"A", "B", "C", "D", "E"}) event(title, std::string("ABCDE").find(title[0]));
  struct Case {
    const char* name;
    const char* moved;
    int newIndex;
    std::vector<std::string> expected;
  } cases[] = {
      {"D to the front of its track", "D", 0, {"A", "D", "C", "B", "E"}},
      {"B after the last", "B", 3, {"A", "D", "C", "E", "B"}},
      {"B to 1 is where it is", "B", 1, {"A", "B", "C", "D", "E"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to A..E.
    ASSERT_TRUE(repository->reorderEventsInOrder("p", {ids["A"], ids["B"], ids["C"], ids["D"], ids["E"]}).ok());
    load();
    int emitted = 0;
    Subscription s = bloc->stream().listen([&](const TimelineState&) { ++emitted; });
    bloc->add(ReorderTimelineEvent(ids[c.moved], c.newIndex, {ids["B"], ids["D"], ids["E"]}));
    EXPECT_EQ(titlesBySortOrder(), c.expected);
    // The wording of the case's name selects this check, so change the two together.
    if (std::string(c.name).find("where it is") != std::string::npos) {
      EXPECT_EQ(emitted, 0);
    }
    const auto stored = repository->getEvents("p").value();
    std::vector<std::string> storedTitles;
    for (const auto& e : stored) storedTitles.push_back(e.title);
    EXPECT_EQ(storedTitles, c.expected);
  }
  // A scope without the moved event, or of one event, does nothing.
  load();
  bloc->add(ReorderTimelineEvent(ids["A"], 0, {ids["B"], ids["D"]}));
  bloc->add(ReorderTimelineEvent(ids["B"], 0, {ids["B"]}));
  EXPECT_EQ(titlesBySortOrder(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));

  // A write made to fail: the old orders stay and the state says so.
  ASSERT_TRUE(connection()
                  .execute("CREATE TRIGGER refuse_order BEFORE UPDATE OF sort_order ON timeline_events "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                  .ok());
  bloc->add(ReorderTimelineEvent(ids["D"], 0, {ids["B"], ids["D"], ids["E"]}));
  const auto* error = std::get_if<TimelineError>(&bloc->state());
  // The state no longer carries events at this point, so the old order is read from the
  // repository, where D is still fourth.
  ASSERT_TRUE(error);
  EXPECT_EQ(error->failure, TimelineFailure::reorder);
  EXPECT_EQ(repository->getEvents("p").value()[3].title, "D");
}

// The target alone decides what counts as a repeat: the second call has another label, yet it is
// dropped and "after" stays. A new target is appended, even with an empty label.
TEST_F(TimelineBlocTest, ConnectingTwiceToOneTargetAddsNothing) {
  event("A", 0);
  event("B", 1);
  event("C", 2);
  load();
  bloc->add(ConnectTimelineEvents(ids["A"], ids["B"], "after"));
  int emitted = 0;
  Subscription s = bloc->stream().listen([&](const TimelineState&) { ++emitted; });
  bloc->add(ConnectTimelineEvents(ids["A"], ids["B"], "other label"));
  EXPECT_EQ(emitted, 0);
  bloc->add(ConnectTimelineEvents(ids["A"], ids["C"], ""));
  EXPECT_EQ(loaded()->events[0].connections,
            (std::vector<TimelineConnection>{{ids["B"], "after"}, {ids["C"], ""}}));
}

TEST_F(TimelineBlocTest, WritesElsewhereArriveAndFailuresAreSaid) {
  load();
  // A second repository on the same database plays the other screen. The timeline was empty when
  // loaded, so the one event can only have come through the watch.
  TimelineRepository(db()).createEvent(NewTimelineEvent{.projectId = "p", .title = "From another screen"}).value();
  ASSERT_TRUE(waitUntil([&] { return loaded() && loaded()->events.size() == 1; }));

  // A title of 501 characters is refused, which is an easy way to make an add fail.
  bloc->add(AddTimelineEvent(NewTimelineEvent{.projectId = "p", .title = std::string(501, 'x')}));
  const auto* error = std::get_if<TimelineError>(&bloc->state());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->failure, TimelineFailure::add);
  EXPECT_FALSE(error->detail.empty());

  // From the error state only a load leads back; a change meanwhile is not shown.
  TimelineRepository(db()).createEvent(NewTimelineEvent{.projectId = "p", .title = "Second"}).value();
  QCoreApplication::processEvents();
  EXPECT_TRUE(std::holds_alternative<TimelineError>(bloc->state()));
  load();
  // The two events are those of the other repository; the refused one was not stored.
  EXPECT_EQ(loaded()->events.size(), 2u);
}

}  // namespace
}  // namespace tellwick::timeline
