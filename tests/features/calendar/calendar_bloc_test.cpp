/*
 * Drives a CalendarBloc with events against a repository on a test database and checks the states
 * that come out. The fixture gathers the emitted states in seen_, while loaded() and selectedId()
 * read the current one. Calendars are mostly stored through the repository directly, so the bloc
 * learns of them by a load or by its watch on the list. Loads and watch deliveries are waited for;
 * selections and the failing create are checked right after add.
 */
#include <gmock/gmock.h>

#include "core/database/app_database.h"
#include "core/database/table_test_support.h"
#include "core/database/tables/calendar_systems_table.h"
#include "core/database/tables/series_books_table.h"
#include "features/calendar/bloc/calendar_bloc.h"
#include "features/calendar/data/presets/calendar_presets.h"

namespace tellwick::calendar {
namespace {

class CalendarBlocTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().calendarSystemsTable());
    createTable(db().seriesBooksTable());
    repo_ = std::make_shared<CalendarRepository>(db());
    bloc_ = std::make_unique<CalendarBloc>(repo_);
    // The stream does not replay the state the bloc already holds, so seen_ stays empty until
    // something is emitted.
    states_ = bloc_->stream().listen([this](const CalendarState& s) { seen_.push_back(s); });
  }
  void TearDown() override {
    // The listener writes to seen_, so it is cut off before the bloc goes, and the bloc with its
    // watch goes before the database it reads.
    states_.cancel();
    bloc_.reset();
    DatabaseTest::TearDown();
  }

  CalendarSystemEntity store(const std::string& id, bool isDefault = false) {
    CalendarSystemEntity c = CalendarPresets::gregorian(id, "user-1", std::string("p1"));
    c.name = id;
    c.isDefault = isDefault;
    EXPECT_TRUE(repo_->createCalendarFromEntity(c).ok());
    return c;
  }
  // Null while the bloc is in any other state. The pointer aims into the current state, so take it
  // anew after an event instead of keeping it.
  const CalendarsLoaded* loaded() const { return std::get_if<CalendarsLoaded>(&bloc_->state()); }
  // Waits for the load and for the watch's first list after it.
  void loadAndSettle() {
    bloc_->add(LoadCalendars("p1"));
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded() != nullptr; }));
    QCoreApplication::processEvents();
    // The condition never holds, so this waits out its full time. A first list arriving later
    // could otherwise mix with the events of the test.
    tellwick::testing::waitUntil([] { return false; }, 50);
  }
  std::optional<std::string> selectedId() const {
    return loaded() && loaded()->selectedCalendar ? std::optional(loaded()->selectedCalendar->id) : std::nullopt;
  }

  std::shared_ptr<CalendarRepository> repo_;
  std::unique_ptr<CalendarBloc> bloc_;
  std::vector<CalendarState> seen_;
  Subscription states_;
};

TEST_F(CalendarBlocTest, ALoadListsTheCalendarsWithTheDefaultAndASecondLoadDropsTheSelection) {
  store("a");
  store("b", true);
  loadAndSettle();
  ASSERT_TRUE(loaded());
  EXPECT_EQ(loaded()->calendars.size(), 2u);
  EXPECT_EQ(loaded()->defaultCalendarId, std::optional<std::string>("b"));
  // Nothing is selected yet, so the default is the one shown.
  EXPECT_EQ(loaded()->shownCalendar()->id, "b");
  ASSERT_FALSE(seen_.empty());
  EXPECT_TRUE(std::holds_alternative<CalendarLoading>(seen_.front()));

  bloc_->add(SelectCalendarForView("a"));
  EXPECT_EQ(selectedId(), std::optional<std::string>("a"));
  EXPECT_EQ(loaded()->shownCalendar()->id, "a");
  // An id that is not in the list clears the selection instead of keeping the old one.
  bloc_->add(SelectCalendarForView("missing"));
  EXPECT_EQ(selectedId(), std::nullopt);
  // Selects again, so that the second load has a selection to drop.
  bloc_->add(SelectCalendarForView("a"));
  loadAndSettle();
  EXPECT_EQ(selectedId(), std::nullopt);
}

TEST_F(CalendarBlocTest, UpdatingTheSelectedCalendarReplacesTheSelectionWithTheStoredVersion) {
  store("a");
  const CalendarSystemEntity b = store("b");
  loadAndSettle();
  bloc_->add(SelectCalendarForView("b"));
  bloc_->add(UpdateCalendar(b.copyWith({.name = std::string("Renamed")})));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded() && loaded()->selectedCalendar &&
                                                        loaded()->selectedCalendar->name == "Renamed"; }));
  // The stored version carries the repository's own update time.
  auto stored = repo_->getCalendarsForProject("p1");
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(*loaded()->selectedCalendar, stored.value()[1]);

  // This changes the calendar that is not selected: the list must follow, and the selection must
  // stay as it was.
  bloc_->add(UpdateCalendar(stored.value()[0].copyWith({.name = std::string("Other")})));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded() && loaded()->calendars[0].name == "Other"; }));
  EXPECT_EQ(loaded()->selectedCalendar->name, "Renamed");
}

TEST_F(CalendarBlocTest, ARefreshAfterTheSelectedCalendarWasDeletedByRawSqlClearsIt) {
  store("a");
  store("b");
  loadAndSettle();
  bloc_->add(SelectCalendarForView("b"));
  ASSERT_EQ(selectedId(), std::optional<std::string>("b"));
  // No event is sent here, so the shorter list has to come through the watch, which notices a raw
  // statement too.
  ASSERT_TRUE(connection().execute("DELETE FROM calendar_systems WHERE id = 'b'").ok());
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded() && loaded()->calendars.size() == 1; }));
  EXPECT_EQ(selectedId(), std::nullopt);
  EXPECT_EQ(loaded()->shownCalendar()->id, "a");
}

TEST_F(CalendarBlocTest, AFailingCreateGivesItsPrefixAndACreateBeforeAnyLoadEmitsNothing) {
  bloc_->add(CreateCalendar(CalendarPresets::simpleFantasy("early", "user-1", std::string("p1"))));
  EXPECT_TRUE(std::holds_alternative<CalendarInitial>(bloc_->state()));
  EXPECT_TRUE(seen_.empty());
  // The calendar was stored all the same, though no state told of it.
  EXPECT_EQ(repo_->getCalendarsForProject("p1").value().size(), 1u);

  loadAndSettle();
  // The same id again: the insert fails.
  bloc_->add(CreateCalendar(CalendarPresets::simpleFantasy("early", "user-1", std::string("p1"))));
  const auto* error = std::get_if<CalendarError>(&bloc_->state());
  ASSERT_TRUE(error);
  EXPECT_THAT(error->message, ::testing::StartsWith("Failed to create calendar: "));
  // Something must follow the prefix, so that the cause is not lost.
  EXPECT_GT(error->message.size(), std::string("Failed to create calendar: ").size());
  // Only a new load leaves the error.
  bloc_->add(SelectCalendarForView("early"));
  EXPECT_TRUE(std::holds_alternative<CalendarError>(bloc_->state()));
  loadAndSettle();
  EXPECT_TRUE(loaded());
}

TEST_F(CalendarBlocTest, ClosingEndsTheWatch) {
  store("a");
  loadAndSettle();
  const std::size_t before = seen_.size();
  bloc_->close();
  store("b");
  tellwick::testing::waitUntil([] { return false; }, 100);
  EXPECT_EQ(seen_.size(), before);
}

}  // namespace
}  // namespace tellwick::calendar
